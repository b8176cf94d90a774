#pragma once
// The acquisition half of a download through the program's own link, without the dialog:
// open, probe, settings, samples, conversion, close. Tests and the benchmark drive it.

#include "logger/sampledownload.h"

#include <QString>

namespace tez::sim {

enum class Outcome { PortNotOpened, NoAnswer, UnknownType, GaveUp, Done };

// Runs one download from the logger on COM Setup.CommPort; `blockMode` picks the fast reader.
Outcome DownloadRun(bool blockMode, const DownloadProgress& progress = {});

// Writes `folder`/ComPorts.cfg naming `device` as COM `number`.
bool PointComPort(const QString& folder, int number, const QString& device);

} // namespace tez::sim

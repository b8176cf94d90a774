#pragma once
// The acquisition half of a download through the program's own road, without the dialog, for
// the tests and the benchmark: the setup file is written first so that the road rereads it.

#include "logger/rundownload.h"

#include <QString>

namespace tez::sim {

using Outcome = AcquireOutcome;

// Writes the setup with the fast reader chosen or not and without the wheel question, then
// downloads the run from the logger on COM Setup.CommPort.
Outcome DownloadRun(bool blockMode, const DownloadProgress& progress = {});
// The two halves of DownloadRun, for a caller that times the download alone.
void PrepareDownload(bool blockMode);
Outcome DownloadPrepared(const DownloadProgress& progress = {});

// Writes `folder`/ComPorts.cfg naming `device` as COM `number`.
bool PointComPort(const QString& folder, int number, const QString& device);

} // namespace tez::sim

#pragma once
// The logged run on the wire: the sample record of each data type, the byte and block readers
// that fetch it into RunData, and the conversion of raw periods into rpm and speed.

#include "core/records.h"

#include <QString>

#include <array>
#include <functional>

namespace tez {

// What a data type means for a download.
struct DataTypeShape {
    int sampleCount = 0; // 0: the type cannot be downloaded
    int timeZero = 0;
    int recordLength = 0;   // bytes of one sample on the wire
    int mappedChannels = 0; // analog channels mapped through lookup tables
};
DataTypeShape ShapeOf(int dataType);

// The raw engine, input-shaft and output-shaft periods of the samples being downloaded.
struct RawPeriods {
    std::array<Long, MaxSamples + 1> Engine{}; // 1..2520
    std::array<Long, MaxSamples + 1> Input{};
    std::array<Long, MaxSamples + 1> Output{};
    void clear();
};

// One field of a sample record on the wire.
struct WireField {
    enum Kind { Engine, Input, Output, Wheel, Events, Analog, Aux, Exhaust, Unused };
    Kind kind;
    int width;     // 1 or 2 bytes (2: most significant byte first)
    int index = 0; // channel 1..8 of Analog and Exhaust
};
// The fields of one sample record of `dataType`, in wire order (empty for an unknown type).
const std::vector<WireField>& RecordFields(int dataType);

// Called after each sample (byte reader) or block (block reader) with the sample number and
// the status text, once the next trigger (the next block's triggers) is on its way: it may
// paint without holding back the line.
using DownloadProgress = std::function<void(int sample, const QString& text)>;
QString DownloadProgressText(int sample, int sampleCount);

// Readers of samples 1..SampleCount of DataType into RunData (every sample cleared first) and
// `raw`. On a give-up they beep, tell the user the logger stopped responding, close the port,
// leave OperationCancelled True and return false. With no checksum on the line, a reply lost or
// added shifts every later sample; the readers find it by counting the bytes at the end, tell
// the user that the run was damaged in transfer and give up the same way.
bool Byte_Download(RawPeriods& raw, const DownloadProgress& progress = {});
bool Block_Download(RawPeriods& raw, const DownloadProgress& progress = {});

// Ends a download the logger stopped answering: beep, the message, the port closed,
// OperationCancelled True. Returns false, for the reader to hand on.
bool GiveUpDownload();

// Rpm and speed of samples 1..SampleCount from `raw` and the setup's corrections and wheel
// diameter; sets PeakSpeed.
void ConvertSamples(const RawPeriods& raw);
// Replaces the readings of "Mapped Input" channels by their lookup-table values over the
// channel's factor (a reading outside 0..255, or a factor of 0, keeps the raw byte).
void MapAnalogChannels();

// The conversion rules, one reading at a time.
Integer EngineRpmOf(Long period, double correction);
Integer OutputRpmOf(Long period, double correction);
Long SpeedOf(Long wheelPeriod, double wheelDiameter, double correction);

} // namespace tez

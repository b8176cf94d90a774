#include "downloaddriver.h"

#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/seriallink.h"
#include "platform/comportmap.h"

#include <QDir>
#include <QFile>

namespace tez::sim {

Outcome DownloadRun(bool blockMode, const DownloadProgress& progress) {
    static RawPeriods raw;
    OperationCancelled = false;
    DataType = 0;
    OpenComPort();
    if (OperationCancelled)
        return Outcome::PortNotOpened;
    CommPort().setInputLength(1);
    if (!ProbeLogger()) {
        ReportNoReply();
        CloseComPort();
        return Outcome::NoAnswer;
    }
    ReadLoggerSettings();
    const auto shape = ShapeOf(DataType);
    SampleCount = static_cast<Integer>(shape.sampleCount);
    TrailerC.TimeZero = static_cast<Integer>(shape.timeZero);
    if (SampleCount <= 1) {
        CloseComPort();
        return Outcome::UnknownType;
    }
    const bool ok = blockMode ? Block_Download(raw, progress) : Byte_Download(raw, progress);
    if (!ok)
        return Outcome::GaveUp;
    ConvertSamples(raw);
    MapAnalogChannels();
    CloseComPort();
    return OperationCancelled ? Outcome::GaveUp : Outcome::Done;
}

bool PointComPort(const QString& folder, int number, const QString& device) {
    QFile f(QDir(folder).filePath(QLatin1String(platform::ComPortMapFile)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    f.write(QStringLiteral("COM%1=%2\n").arg(number).arg(device).toUtf8());
    return true;
}

} // namespace tez::sim

/*
 * Runs a download through AcquireRun with no dialog. PrepareDownload edits the global Setup and
 * calls WriteSetup before DownloadPrepared acquires. PointComPort writes a one-line COM port map
 * into a folder.
 */
#include "downloaddriver.h"

#include "core/setupfile.h"
#include "core/state.h"
#include "platform/comportmap.h"

#include <QDir>
#include <QFile>

namespace tez::sim {

void PrepareDownload(bool blockMode) {
    Setup.DownloadMode[1] = blockMode ? True : False;
    Setup.DisableWheelPrompt = 1;
    WriteSetup();
}

Outcome DownloadPrepared(const DownloadProgress& progress) {
    // Static, so every call in the process reuses this one buffer.
    static RawPeriods raw;
    AcquireView view;
    view.progress = progress;
    return AcquireRun(raw, view);
}

Outcome DownloadRun(bool blockMode, const DownloadProgress& progress) {
    PrepareDownload(blockMode);
    return DownloadPrepared(progress);
}

bool PointComPort(const QString& folder, int number, const QString& device) {
    QFile f(QDir(folder).filePath(QLatin1String(platform::ComPortMapFile)));
    // Truncate means the map ends up naming only this one port.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    f.write(QStringLiteral("COM%1=%2\n").arg(number).arg(device).toUtf8());
    return true;
}

} // namespace tez::sim

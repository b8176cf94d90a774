#include "core/logo.h"

#include "core/fileio.h"
#include "core/state.h"

#include <QBuffer>
#include <QImageReader>

namespace tez {

namespace {

// A logo is a small picture; a file far larger is none.
constexpr qint64 MaxLogoFileSize = 16 * 1024 * 1024;

} // namespace

QString LogoFilePath() {
    return AppFolder + (Setup.VehicleType == 1 ? QStringLiteral("/Tezcar.dll")
                                               : QStringLiteral("/Tezbike.dll"));
}

QPixmap LoadLogo() {
    // Read as any file from outside: a plain file, bounded, never a pipe waited on.
    QByteArray bytes;
    if (!ReadWholeFile(LogoFilePath(), &bytes, MaxLogoFileSize))
        return QPixmap();
    QBuffer buffer(&bytes);
    // The files carry a foreign extension, so the picture format is told from the content.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace tez

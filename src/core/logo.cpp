#include "core/logo.h"

#include "core/state.h"

#include <QImageReader>

namespace tez {

QString LogoFilePath() {
    return AppFolder + (Setup.VehicleType == 1 ? QStringLiteral("/Tezcar.dll")
                                               : QStringLiteral("/Tezbike.dll"));
}

QPixmap LoadLogo() {
    // The files carry a foreign extension, so the picture format is told from the content.
    QImageReader reader(LogoFilePath());
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace tez

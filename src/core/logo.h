#pragma once
// The logo picture of the application folder: a car or a bike by the setup's vehicle type.

#include <QPixmap>
#include <QString>

namespace tez {

// AppFolder + "/Tezcar.dll" when Setup.VehicleType is 1, else AppFolder + "/Tezbike.dll".
QString LogoFilePath();
// The logo picture; a null pixmap when the file is missing or not a picture.
QPixmap LoadLogo();

} // namespace tez

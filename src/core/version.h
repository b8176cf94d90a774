#pragma once
// The program's version text, shown by the start-up window, the main window and the about box.

#include <QString>

namespace tez {

// "Version " major "." minor revision, with nothing between minor and revision (3, 4, 1 give
// "Version 3.41").
QString VersionText(int major, int minor, int revision);
// The version text of this build.
QString VersionText();

} // namespace tez

#include "core/version.h"

namespace tez {

QString VersionText(int major, int minor, int revision) {
    // Minor and revision are joined with no separator: 3, 4, 1 give "Version 3.41".
    return QStringLiteral("Version %1.%2%3").arg(major).arg(minor).arg(revision);
}

QString VersionText() {
    return VersionText(TEZ_VERSION_MAJOR, TEZ_VERSION_MINOR, TEZ_VERSION_PATCH);
}

} // namespace tez

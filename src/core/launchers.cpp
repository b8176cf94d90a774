#include "core/launchers.h"

namespace tez {

Launchers& launchers() {
    static Launchers l;
    return l;
}

} // namespace tez

#pragma once
// Window designs give positions and sizes in twips; widgets take pixels.

#include "platform/twips.h"

#include <QRect>

namespace tez {

inline QRect TwipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

} // namespace tez

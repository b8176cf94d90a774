#pragma once
// Window geometry is laid out in twips, the unit of the window designs: the one conversion to
// the pixels widgets take.

#include <QRect>

namespace tez {

inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(double twips) {
    return static_cast<int>(twips >= 0 ? (twips / TwipsPerPixel + 0.5)
                                       : (twips / TwipsPerPixel - 0.5));
}
constexpr int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// A place in a window design: left, top, width and height in twips.
struct TwipsBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

inline QRect TwipsRect(double left, double top, double width, double height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}
inline QRect TwipsRect(const TwipsBox& box) {
    return TwipsRect(box.left, box.top, box.width, box.height);
}

} // namespace tez

#pragma once
// Window geometry is laid out in twips, the unit of the original window designs.

namespace tez {

inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(double twips) {
    return static_cast<int>(twips >= 0 ? (twips / TwipsPerPixel + 0.5) : (twips / TwipsPerPixel - 0.5));
}
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }

} // namespace tez

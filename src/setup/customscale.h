#pragma once
// The custom scale dialog as a plain value: two whole-number multipliers of the graph window's
// size, and OK sizing the graph's canvas from them.

#include "core/records.h"
#include "setup/graphlink.h"

#include <QString>

#include <functional>

namespace tez::setupform {

inline constexpr int MaxScaleX = 15; // Slider1: 1..15
inline constexpr int MaxScaleY = 6;  // Slider2: 1..6

// Canvas allowances of the custom scale (twips): the canvas is this much narrower and lower
// than the graph window at multiplier 1.
inline constexpr double CustomWidthAllowance = 265;
inline constexpr double CustomHeightAllowance = 2225;

struct CustomScaleForm {
    int Slider1 = 1, Slider2 = 1;
    QString Label4 = QStringLiteral("1"), Label5 = QStringLiteral("1"); // Label1(4), Label1(5)
};

// Form_Load: the sliders at the multipliers last confirmed; a stored multiplier outside a
// slider's range shows at its nearer end (0, in a setup never through this dialog, as 1). The
// value labels show the sliders' values.
CustomScaleForm LoadCustomScale(const SetupRecord& setup);
// The sliders' change handlers: the value label beside the slider follows it.
void Slider1_Change(CustomScaleForm& form);
void Slider2_Change(CustomScaleForm& form);

struct CanvasTwips {
    double width = 0, height = 0;
    bool operator==(const CanvasTwips&) const = default;
};
// The largest canvas side (twips): what the graph's canvas can keep an image of.
double MaxCanvasTwips();
// The canvas for a graph window of W x H twips (outer size) and the two multipliers, held
// between one pixel and the largest canvas side either way.
CanvasTwips CustomScaleCanvas(double W, double H, int scaleX, int scaleY);

// OKButton_Click: sizes the graph's canvas, captions its scale menu "&Graph Scale(Custom)" and
// keeps the multipliers in the setup; nothing is redrawn. `hourglass` is on meanwhile.
void OKButton_Click(const CustomScaleForm& form, SetupRecord& setup, GraphLink& graph,
                    const std::function<void(bool)>& hourglass = {});

} // namespace tez::setupform

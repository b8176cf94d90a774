#pragma once
// The averages over a span dragged with the right mouse button: the marks the release draws on
// the canvas and the texts it writes into the legend and the time label.

#include "core/records.h"
#include "core/run.h"
#include "graph/readouts.h"

#include <QString>

#include <array>
#include <optional>

namespace tez::graph {

struct CanvasLine {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const CanvasLine&) const = default;
};

// Colour of the cursor line and of the span marks: light red, or dark red when the graph's
// background is light red itself.
Long MarkColour(Long graphBackColour);

// What the release of a span drag draws on the canvas's screen layer (the press turned the kept
// image off), in this order: the three lines in `drawStyle`, then `text` in `fontSize` with its
// top-left corner at (textX, textY) in the same colour; then the font size goes back to
// `fontSizeAfter`. Printing the word leaves the canvas's drawing position at its left edge
// (x = 0), where the cursor keys step from next.
struct SpanMarks {
    Long colour = 0;
    int drawStyle = 2; // dotted; solid again after the lines
    std::array<CanvasLine, 3> lines{};
    float textX = 0;
    float textY = 600;
    QString text = QStringLiteral("AVERAGE");
    int fontSize = 25;
    int fontSizeAfter = 7;
    float drawingXAfter = 0;
};
// The marks of a span pressed at `start` and released at `release` (canvas x, either order).
SpanMarks SpanMarksFor(float start, float release, Long graphBackColour);

// What the span's averages change. With `inRange` false nothing is written: the window beeps
// when `beep` says so and gives the canvas the focus.
struct SpanReadout {
    bool inRange = false;
    bool beep = false;
    std::optional<QString> time; // LoggerTime
    LegendTexts shown;           // the shown run's labels: averages over the span
    // The overlay labels: the overlay run at the sample aligned with the cursor (not averaged),
    // when an overlay is given and that sample lies within 1..sampleCount. Making them sets
    // RoCoSOverlay to True, as the cursor readout of the overlay does.
    std::optional<LegendTexts> overlay;
};

// The averages of every channel of `shown` over the span between canvas x `start` and
// `release` (either order): the positions left, left + 1, ... up to right, each rounded to the
// nearest sample (halves to even). `cursorSample` is where the data-type-20 exhausts and the
// overlay are read; `overlay` is the overlay run while one is shown, else null.
SpanReadout SpanAverages(const Run& shown, const Run* overlay, float start, float release,
                         int cursorSample);

} // namespace tez::graph

#pragma once
// The graph canvas: a drawing surface with a user scale, a kept image held as drawn primitives,
// a screen-only layer, and a current drawing position that lines and printed text move.

#include "core/records.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace tez {

// Colour value &H00BBGGRR, or a system colour when the top bit is set, as a QColor.
QColor ColourFromValue(Long value);
// A system colour (top bit set) resolved to its plain &H00BBGGRR value; a plain colour as it is.
// System colours 10 (window border, the graph window's background) and 15 (3-D face) resolve to
// the classic light grey &HC8D0D4; window 5 to white; texts 8 and 18 to black.
Long ResolveColour(Long value);

class Trend : public QWidget {
    Q_OBJECT
public:
    // Line styles of DrawStyle: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
    enum Style : std::uint8_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4 };
    enum Pointer { PointerDefault = 0, PointerArrow = 1, PointerHourglass = 11 };
    static constexpr int DrawModeCopyPen = 13;
    // Above this many pixels either way the canvas refuses to keep an image (there is no
    // sensible picture to keep, and painter coordinates lose precision beyond it).
    static constexpr int MaxKeptPixels = 32767;

    // One drawn primitive in user coordinates. A polyline's points are points[first] onward.
    struct Primitive {
        enum Kind : std::uint8_t { Polyline, Box, FilledBox, Text } kind = Polyline;
        std::uint8_t style = Solid;
        std::uint8_t width = 1;
        float fontSize = 0; // text only
        std::uint32_t colour = 0;
        std::uint32_t first = 0; // into points (polyline, box corners, text position)
        std::uint32_t count = 0; // points used
        std::uint32_t text = 0;  // into texts (text only)
        float minX = 0, minY = 0, maxX = 0, maxY = 0; // bounds, for drawing the visible part
    };
    struct Point {
        float x, y;
    };
    // What a layer holds; a full redraw fills the kept one, the cursor marks the screen one.
    struct Layer {
        std::vector<Primitive> prims;
        std::vector<Point> points;
        std::vector<QString> texts;
        void clear();
        std::size_t bytes() const;
    };
    // A line segment as read back by tests and tools (polylines expanded).
    struct Segment {
        float x1, y1, x2, y2;
        Long colour;
        int style, width;
    };
    struct BoxRead {
        float x1, y1, x2, y2;
        Long colour;
        bool filled;
    };
    struct TextRead {
        float x, y;
        QString text;
        Long colour;
        float fontSize;
    };

    explicit Trend(QWidget* parent = nullptr);

    // --- Scale ---
    void setScale(double left, double top, double right, double bottom);
    double scaleLeft() const { return left_; }
    double scaleTop() const { return top_; }
    double scaleRight() const { return right_; }
    double scaleBottom() const { return bottom_; }
    double scaleWidth() const { return right_ - left_; }

    // --- Drawing state ---
    void setAutoRedraw(bool on) { autoRedraw_ = on; }
    bool autoRedraw() const { return autoRedraw_; }
    void setDrawStyle(int style) { drawStyle_ = std::uint8_t(style < 0 || style > 4 ? 0 : style); }
    int drawStyle() const { return drawStyle_; }
    void setDrawWidth(int width) {
        drawWidth_ = std::uint8_t(width < 1 ? 1 : width > 255 ? 255 : width);
    }
    int drawWidth() const { return drawWidth_; }
    void setDrawMode(int mode) { drawMode_ = mode; }
    int drawMode() const { return drawMode_; }
    void setForeColour(Long colour) { foreColour_ = colour; }
    Long foreColour() const { return foreColour_; }
    void setFontSize(float size) { fontSize_ = size > 0 ? size : fontSize_; }
    float fontSize() const { return fontSize_; }
    // Setting the background clears the canvas, as a picture box does.
    void setBackColour(Long colour);
    Long backColour() const { return backColour_; }
    void setMousePointer(int code);
    int mousePointer() const { return mousePointer_; }

    // --- Current position ---
    double currentX() const { return curX_; }
    double currentY() const { return curY_; }
    void setCurrentX(double x) { curX_ = x; }
    void setCurrentY(double y) { curY_ = y; }
    void setCurrent(double x, double y) { curX_ = x, curY_ = y; }

    // --- Drawing ---
    // Line from the current position to (x, y); the position moves to (x, y).
    void lineTo(double x, double y, Long colour);
    // Line from (x1, y1) to (x2, y2); the position moves to (x2, y2).
    void line(double x1, double y1, double x2, double y2, Long colour);
    // Outline or filled box between two corners; the position moves to (x2, y2).
    void box(double x1, double y1, double x2, double y2, Long colour, bool filled = false);
    // Text with its top-left at the current position, in the fore colour and font size; the
    // position moves to the left edge of the next text line.
    void print(const QString& text);
    // Height of one text line at the current font size, in user units.
    double textHeight() const;
    double textWidth(const QString& text) const;
    // Clears both layers; the position returns to (0, 0).
    void cls();
    // Repaints from the kept image: whatever was drawn on the screen only is gone. Only the
    // pixels those marks covered are repainted; the kept image shows unchanged elsewhere.
    void refresh();
    // False when the canvas is too large to keep an image of (the memory-error case).
    bool canKeepImage() const;

    // --- Reading back ---
    const Layer& keptLayer() const { return kept_; }
    const Layer& screenLayer() const { return screen_; }
    std::vector<Segment> segments(bool screen = false) const;
    std::vector<BoxRead> boxes(bool screen = false) const;
    std::vector<TextRead> texts(bool screen = false) const;
    // Bytes that the canvas holds for its picture (both layers and the viewport cache).
    std::size_t memoryBytes() const;

    // A point of the canvas in pixels, in user units.
    QPointF toUser(const QPointF& pixel) const;

    // Draws the given part of the canvas (widget pixels) with the painter's origin at the
    // canvas's top-left. Only primitives touching the part are drawn.
    void renderPart(QPainter& painter, const QRect& part) const;
    // The pixels a drawn primitive of a layer covers, with room for its pen.
    QRect pixelBounds(const Layer& layer, const Primitive& primitive) const;

signals:
    // Mouse events with the button mask (1 left, 2 right, 4 middle), the modifier mask (1 Shift,
    // 2 Ctrl, 4 Alt) and the pointer's position in user units.
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void mouseMove(int buttons, int shift, double x, double y);
    // A key pressed on the canvas: the Qt key and the modifier mask.
    void keyDown(int key, int shift);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The canvas shows no mark of having the focus: taking it or losing it repaints nothing.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Layer& target() { return autoRedraw_ ? kept_ : screen_; }
    // After a primitive was added: a kept one means the whole picture, a screen-only one only
    // its own pixels.
    void changed();
    // The whole canvas, once the drawing routine has returned to the event loop.
    void repaintLater();
    void repaintWhole();
    void repaintPart(const QRect& part);
    void addSegment(double x1, double y1, double x2, double y2, Long colour);
    void renderLayer(QPainter& p, const Layer& layer, const QRectF& userPart) const;
    // The kept image drawn into the cache, over the part of the canvas the cache holds.
    void renderCache(bool scaled);
    QPointF toPixel(double x, double y) const;
    QRectF userRectOf(const QRect& part) const;
    double pxPerUnitX() const;
    double pxPerUnitY() const;

    double left_ = 0, top_ = 1100, right_ = 2521, bottom_ = 0;
    bool autoRedraw_ = false;
    std::uint8_t drawStyle_ = Solid;
    std::uint8_t drawWidth_ = 1;
    int drawMode_ = DrawModeCopyPen;
    Long foreColour_ = 0;
    Long backColour_ = 0xFFFFFF;
    float fontSize_ = 7;
    int mousePointer_ = PointerDefault;
    double curX_ = 0, curY_ = 0;
    Layer kept_;
    Layer screen_;
    // The kept image rendered for the last painted part only, never for the whole canvas.
    mutable QImage cache_;
    mutable QRect cacheRect_;
    mutable bool cacheValid_ = false;
    // A repaint of the whole canvas is asked for and not yet done; parts need no asking then.
    bool repaintPending_ = false;
};

} // namespace tez

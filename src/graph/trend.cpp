#include "graph/trend.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace tez {

namespace {

// A trace is kept as polylines of at most this many points, so that drawing a small part of a
// wide canvas skips the chunks that lie outside it.
constexpr std::uint32_t ChunkPoints = 64;
// A picture of at least this many pixels is drawn in stripes side by side, at most this many.
constexpr qint64 ParallelPixels = 256 * 1024;
constexpr int MaxStripes = 4;
// How far beside its stripe a primitive may lie and still reach into it (pen widths).
constexpr int StripeReach = 16;

QFont canvasFont(float pointSize) {
    QFont f;
    // Points at 96 pixels an inch, the screen the drawing sizes were made for.
    f.setPixelSize(std::max(1, int(std::lround(pointSize * 96.0 / 72.0))));
    return f;
}

Qt::PenStyle penStyle(int style, int width) {
    // Broken styles only exist for one-pixel lines, as on the original drawing surface.
    if (width > 1)
        return Qt::SolidLine;
    switch (style) {
    case Trend::Dash:
        return Qt::DashLine;
    case Trend::Dot:
        return Qt::DotLine;
    case Trend::DashDot:
        return Qt::DashDotLine;
    case Trend::DashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

int buttonMask(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
           (b & Qt::MiddleButton ? 4 : 0);
}

int shiftMask(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

Long ResolveColour(Long value) {
    if (value >= 0)
        return value;
    switch (value & 0xFF) {
    case 5: // window background
        return 0xFFFFFF;
    case 8:  // window text
    case 18: // button text
        return 0;
    default: // 10 window border, 15 3-D face and the rest: the classic light grey
        return 0xC8D0D4;
    }
}

QColor ColourFromValue(Long value) {
    const auto v = std::uint32_t(ResolveColour(value));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void Trend::Layer::clear() {
    prims.clear();
    points.clear();
    texts.clear();
}

std::size_t Trend::Layer::bytes() const {
    std::size_t n = prims.capacity() * sizeof(Primitive) + points.capacity() * sizeof(Point) +
                    texts.capacity() * sizeof(QString);
    for (const QString& t : texts)
        n += std::size_t(t.capacity()) * sizeof(QChar);
    return n;
}

Trend::Trend(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // the pointer readout follows the pointer without a button
}

void Trend::setScale(double left, double top, double right, double bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    cacheValid_ = false;
    // A new scale comes before the redraw that fills it: both reach the screen together.
    repaintLater();
}

void Trend::setBackColour(Long colour) {
    backColour_ = colour;
    cls();
}

void Trend::setMousePointer(int code) {
    mousePointer_ = code;
    if (code == PointerHourglass)
        setCursor(Qt::WaitCursor);
    else if (code == PointerArrow)
        setCursor(Qt::ArrowCursor);
    else
        unsetCursor();
}

void Trend::changed() {
    if (autoRedraw_) {
        // The screen shows the kept image again at the next repaint, without the screen-only
        // marks.
        screen_.clear();
        cacheValid_ = false;
        repaintLater();
    } else if (!screen_.prims.empty()) {
        repaintPart(pixelBounds(screen_, screen_.prims.back()));
    }
}

void Trend::repaintLater() {
    // A redraw adds thousands of lines and repaints parts of the window as it goes (its progress
    // bar): a kept image reaches the screen once the drawing routine has returned to the event
    // loop, so that nothing repaints a half-drawn picture. One pending repaint serves them all.
    if (!repaintPending_ && isVisible()) {
        repaintPending_ = true;
        // The loading frame and the progress bar paint themselves while the redraw goes on, and
        // such a paint takes every part of the window that waits for one along: the canvas
        // takes no part until its new picture is whole.
        setUpdatesEnabled(false);
        QMetaObject::invokeMethod(this, &Trend::repaintWhole, Qt::QueuedConnection);
    }
}

void Trend::repaintWhole() {
    if (!updatesEnabled())
        setUpdatesEnabled(true);
    if (repaintPending_)
        update();
}

void Trend::repaintPart(const QRect& part) {
    // A whole repaint on its way covers the part already.
    if (!repaintPending_ && isVisible())
        update(part);
}

QRect Trend::pixelBounds(const Layer& layer, const Primitive& pr) const {
    const double kx = pxPerUnitX(), ky = pxPerUnitY();
    if (kx == 0 || ky == 0)
        return rect();
    QRectF r;
    if (pr.kind == Primitive::Text) {
        const QFontMetricsF m(canvasFont(pr.fontSize));
        const QPointF at = toPixel(pr.minX, pr.minY);
        r = m.boundingRect(layer.texts[pr.text]).translated(at.x(), at.y() + m.ascent());
        r |= QRectF(at, QSizeF(m.horizontalAdvance(layer.texts[pr.text]), m.height()));
    } else {
        r = QRectF(toPixel(pr.minX, pr.minY), toPixel(pr.maxX, pr.maxY)).normalized();
    }
    // The pen reaches half its width past the line, a one-pixel outline one pixel past its
    // corner; two more pixels each way leave room for how the line is rounded to pixels.
    const int pad = pr.width + 2;
    return r.toAlignedRect().adjusted(-pad, -pad, pad, pad);
}

void Trend::addSegment(double x1, double y1, double x2, double y2, Long colour) {
    Layer& l = target();
    const Point a{float(x1), float(y1)}, b{float(x2), float(y2)};
    const auto c = std::uint32_t(colour);
    if (!l.prims.empty()) {
        Primitive& p = l.prims.back();
        if (p.kind == Primitive::Polyline && p.colour == c && p.style == drawStyle_ &&
            p.width == drawWidth_ && p.count < ChunkPoints) {
            const Point& last = l.points[p.first + p.count - 1];
            if (last.x == a.x && last.y == a.y && p.first + p.count == l.points.size()) {
                l.points.push_back(b);
                ++p.count;
                p.minX = std::min(p.minX, b.x);
                p.maxX = std::max(p.maxX, b.x);
                p.minY = std::min(p.minY, b.y);
                p.maxY = std::max(p.maxY, b.y);
                changed();
                return;
            }
        }
    }
    Primitive p;
    p.kind = Primitive::Polyline;
    p.style = drawStyle_;
    p.width = drawWidth_;
    p.colour = c;
    p.first = std::uint32_t(l.points.size());
    p.count = 2;
    p.minX = std::min(a.x, b.x);
    p.maxX = std::max(a.x, b.x);
    p.minY = std::min(a.y, b.y);
    p.maxY = std::max(a.y, b.y);
    l.points.push_back(a);
    l.points.push_back(b);
    l.prims.push_back(p);
    changed();
}

void Trend::lineTo(double x, double y, Long colour) {
    addSegment(curX_, curY_, x, y, colour);
    curX_ = x;
    curY_ = y;
}

void Trend::line(double x1, double y1, double x2, double y2, Long colour) {
    addSegment(x1, y1, x2, y2, colour);
    curX_ = x2;
    curY_ = y2;
}

void Trend::box(double x1, double y1, double x2, double y2, Long colour, bool filled) {
    Layer& l = target();
    Primitive p;
    p.kind = filled ? Primitive::FilledBox : Primitive::Box;
    p.style = drawStyle_;
    p.width = drawWidth_;
    p.colour = std::uint32_t(colour);
    p.first = std::uint32_t(l.points.size());
    p.count = 2;
    p.minX = float(std::min(x1, x2));
    p.maxX = float(std::max(x1, x2));
    p.minY = float(std::min(y1, y2));
    p.maxY = float(std::max(y1, y2));
    l.points.push_back({float(x1), float(y1)});
    l.points.push_back({float(x2), float(y2)});
    l.prims.push_back(p);
    curX_ = x2;
    curY_ = y2;
    changed();
}

double Trend::pxPerUnitX() const {
    const double w = right_ - left_;
    return w == 0 ? 0 : width() / w;
}

double Trend::pxPerUnitY() const {
    const double h = bottom_ - top_;
    return h == 0 ? 0 : height() / h;
}

QPointF Trend::toPixel(double x, double y) const {
    return QPointF((x - left_) * pxPerUnitX(), (y - top_) * pxPerUnitY());
}

double Trend::textHeight() const {
    const double k = pxPerUnitY();
    return k == 0 ? 0 : QFontMetricsF(canvasFont(fontSize_)).height() / std::abs(k);
}

double Trend::textWidth(const QString& text) const {
    const double k = pxPerUnitX();
    return k == 0 ? 0 : QFontMetricsF(canvasFont(fontSize_)).horizontalAdvance(text) / std::abs(k);
}

void Trend::print(const QString& text) {
    Layer& l = target();
    Primitive p;
    p.kind = Primitive::Text;
    p.colour = std::uint32_t(foreColour_);
    p.fontSize = fontSize_;
    p.first = std::uint32_t(l.points.size());
    p.count = 1;
    p.text = std::uint32_t(l.texts.size());
    p.minX = p.maxX = float(curX_);
    p.minY = p.maxY = float(curY_);
    l.points.push_back({float(curX_), float(curY_)});
    l.texts.push_back(text);
    l.prims.push_back(p);
    // The next text line starts at the left edge, one line further down the canvas.
    const double down = bottom_ < top_ ? -1.0 : 1.0;
    curX_ = left_;
    curY_ += down * textHeight();
    changed();
}

void Trend::cls() {
    kept_.clear();
    screen_.clear();
    curX_ = 0;
    curY_ = 0;
    cacheValid_ = false;
    repaintLater();
}

void Trend::refresh() {
    // The kept image is unchanged: only the pixels of the marks that go need painting anew.
    for (const Primitive& p : screen_.prims)
        repaintPart(pixelBounds(screen_, p));
    screen_.clear();
}

bool Trend::canKeepImage() const {
    return width() <= MaxKeptPixels && height() <= MaxKeptPixels;
}

std::vector<Trend::Segment> Trend::segments(bool screen) const {
    const Layer& l = screen ? screen_ : kept_;
    std::vector<Segment> out;
    for (const Primitive& p : l.prims) {
        if (p.kind != Primitive::Polyline)
            continue;
        for (std::uint32_t k = 1; k < p.count; ++k) {
            const Point& a = l.points[p.first + k - 1];
            const Point& b = l.points[p.first + k];
            out.push_back({a.x, a.y, b.x, b.y, Long(p.colour), p.style, p.width});
        }
    }
    return out;
}

std::vector<Trend::BoxRead> Trend::boxes(bool screen) const {
    const Layer& l = screen ? screen_ : kept_;
    std::vector<BoxRead> out;
    for (const Primitive& p : l.prims) {
        if (p.kind != Primitive::Box && p.kind != Primitive::FilledBox)
            continue;
        const Point& a = l.points[p.first];
        const Point& b = l.points[p.first + 1];
        out.push_back({a.x, a.y, b.x, b.y, Long(p.colour), p.kind == Primitive::FilledBox});
    }
    return out;
}

std::vector<Trend::TextRead> Trend::texts(bool screen) const {
    const Layer& l = screen ? screen_ : kept_;
    std::vector<TextRead> out;
    for (const Primitive& p : l.prims) {
        if (p.kind != Primitive::Text)
            continue;
        const Point& a = l.points[p.first];
        out.push_back({a.x, a.y, l.texts[p.text], Long(p.colour), p.fontSize});
    }
    return out;
}

std::size_t Trend::memoryBytes() const {
    return kept_.bytes() + screen_.bytes() + std::size_t(cache_.sizeInBytes());
}

void Trend::renderLayer(QPainter& p, const Layer& layer, const QRectF& userPart) const {
    const double kx = pxPerUnitX(), ky = pxPerUnitY();
    if (kx == 0 || ky == 0)
        return;
    // Text reaches right of and below its anchor; allow for a long label in pixels.
    const double textReachX = 400 / std::abs(kx), textReachY = 60 / std::abs(ky);
    const float ux0 = float(userPart.left()), ux1 = float(userPart.right());
    const float uy0 = float(userPart.top()), uy1 = float(userPart.bottom());
    QPointF buffer[ChunkPoints];
    QPen pen;
    pen.setCosmetic(true);
    for (const Primitive& pr : layer.prims) {
        float minX = pr.minX, maxX = pr.maxX, minY = pr.minY, maxY = pr.maxY;
        if (pr.kind == Primitive::Text) {
            maxX += float(textReachX);
            minY -= float(textReachY);
            maxY += float(textReachY);
        }
        if (maxX < ux0 || minX > ux1 || maxY < uy0 || minY > uy1)
            continue;
        const QColor colour = ColourFromValue(Long(pr.colour));
        switch (pr.kind) {
        case Primitive::Polyline: {
            pen.setColor(colour);
            pen.setWidth(pr.width);
            pen.setStyle(penStyle(pr.style, pr.width));
            p.setPen(pen);
            for (std::uint32_t k = 0; k < pr.count; ++k) {
                const Point& q = layer.points[pr.first + k];
                buffer[k] = QPointF((q.x - left_) * kx, (q.y - top_) * ky);
            }
            p.drawPolyline(buffer, int(pr.count));
            break;
        }
        case Primitive::Box:
        case Primitive::FilledBox: {
            const Point& a = layer.points[pr.first];
            const Point& b = layer.points[pr.first + 1];
            const QRectF r = QRectF(toPixel(a.x, a.y), toPixel(b.x, b.y)).normalized();
            if (pr.kind == Primitive::FilledBox) {
                p.fillRect(r, colour);
            } else if (pr.width == 1 && (r.width() <= 2 || r.height() <= 2)) {
                // A one-pixel outline this narrow has no inside: fill what it would cover.
                p.fillRect(r.adjusted(0, 0, 1, 1), colour);
            } else {
                pen.setColor(colour);
                pen.setWidth(pr.width);
                pen.setStyle(penStyle(pr.style, pr.width));
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            break;
        }
        case Primitive::Text: {
            const Point& a = layer.points[pr.first];
            const QFont f = canvasFont(pr.fontSize);
            p.setFont(f);
            p.setPen(colour);
            const QPointF at = toPixel(a.x, a.y);
            p.drawText(QPointF(at.x(), at.y() + QFontMetricsF(f).ascent()), layer.texts[pr.text]);
            break;
        }
        }
    }
}

QRectF Trend::userRectOf(const QRect& part) const {
    const double kx = pxPerUnitX(), ky = pxPerUnitY();
    // A couple of pixels wider all round, so that lines on the edge of the part are drawn.
    const QRectF px = QRectF(part).adjusted(-2, -2, 2, 2);
    const double xa = left_ + px.left() / kx, xb = left_ + px.right() / kx;
    const double ya = top_ + px.top() / ky, yb = top_ + px.bottom() / ky;
    return QRectF(QPointF(std::min(xa, xb), std::min(ya, yb)),
                  QPointF(std::max(xa, xb), std::max(ya, yb)));
}

void Trend::renderPart(QPainter& painter, const QRect& part) const {
    painter.save();
    painter.setClipRect(part);
    painter.fillRect(part, ColourFromValue(backColour_));
    if (pxPerUnitX() != 0 && pxPerUnitY() != 0) {
        const QRectF user = userRectOf(part);
        renderLayer(painter, kept_, user);
        renderLayer(painter, screen_, user);
    }
    painter.restore();
}

void Trend::paintEvent(QPaintEvent* event) {
    const QRegion shown = visibleRegion();
    // A paint of a part only (an uncovered corner) leaves the rest of a changed picture to the
    // whole repaint still on its way.
    if ((shown - event->region()).isEmpty())
        repaintPending_ = false;
    const bool scaled = pxPerUnitX() != 0 && pxPerUnitY() != 0;
    QRect visible = shown.boundingRect().united(event->rect());
    if (!cacheValid_ || cacheRect_ != visible) {
        // Only the part on screen is rendered and cached, so memory follows the viewport, not
        // the size of the canvas; the screen-only layer is drawn over the cached picture.
        cacheRect_ = visible;
        if (cache_.size() != cacheRect_.size())
            cache_ = QImage(cacheRect_.size(), QImage::Format_RGB32);
        renderCache(scaled);
        cacheValid_ = true;
    }
    QPainter p(this);
    // A cursor step repaints two thin strips far apart: copy those, not the span between them,
    // each under a clip of its own rectangle (the painter copies an image fastest that way).
    for (const QRect& r : event->region()) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), cache_, r.translated(-cacheRect_.topLeft()));
    }
    if (scaled && !screen_.prims.empty()) {
        p.setClipRegion(event->region());
        renderLayer(p, screen_, userRectOf(event->rect()));
    }
}

void Trend::renderCache(bool scaled) {
    const QColor back = ColourFromValue(backColour_);
    const qint64 pixels = qint64(cacheRect_.width()) * cacheRect_.height();
    const int stripes =
        pixels < ParallelPixels ? 1 : std::min(MaxStripes, QThread::idealThreadCount());
    if (stripes <= 1) {
        QPainter cp(&cache_);
        cp.translate(-cacheRect_.topLeft());
        cp.fillRect(cacheRect_, back);
        if (scaled)
            renderLayer(cp, kept_, userRectOf(cacheRect_));
        return;
    }
    // A picture of the whole viewport is tens of thousands of line segments: its vertical stripes
    // are drawn side by side on the processor's cores, each into the same image under a clip of
    // its own. Every painter sees the same image size, so each line falls on the same pixels as
    // when the picture is drawn in one go; the paint returns when every stripe is done.
    uchar* const bits = cache_.bits();
    const QSize size = cache_.size();
    const qsizetype bytesPerLine = cache_.bytesPerLine();
    const QRect part = cacheRect_;
    const auto drawStripe = [this, bits, size, bytesPerLine, part, back, scaled, stripes](int i) {
        const int x0 = part.left() + part.width() * i / stripes;
        const int x1 = part.left() + part.width() * (i + 1) / stripes;
        const QRect stripe(x0, part.top(), x1 - x0, part.height());
        QImage view(bits, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32);
        QPainter cp(&view);
        cp.translate(-part.topLeft());
        cp.setClipRect(stripe);
        cp.fillRect(stripe, back);
        // A line just beside the stripe still reaches into it with its pen.
        if (scaled)
            renderLayer(cp, kept_, userRectOf(stripe.adjusted(-StripeReach, 0, StripeReach, 0)));
    };
    static QThreadPool pool;
    pool.setMaxThreadCount(MaxStripes);
    QSemaphore done;
    for (int i = 1; i < stripes; ++i)
        pool.start([&drawStripe, &done, i] {
            drawStripe(i);
            done.release();
        });
    drawStripe(0);
    done.acquire(stripes - 1);
}

QPointF Trend::toUser(const QPointF& pixel) const {
    const double kx = pxPerUnitX(), ky = pxPerUnitY();
    return QPointF(kx == 0 ? left_ : left_ + pixel.x() / kx,
                   ky == 0 ? top_ : top_ + pixel.y() / ky);
}

void Trend::mousePressEvent(QMouseEvent* event) {
    const QPointF u = toUser(event->position());
    emit mouseDown(buttonMask(event->button()), shiftMask(event->modifiers()), u.x(), u.y());
}

void Trend::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF u = toUser(event->position());
    emit mouseUp(buttonMask(event->button()), shiftMask(event->modifiers()), u.x(), u.y());
}

void Trend::mouseMoveEvent(QMouseEvent* event) {
    const QPointF u = toUser(event->position());
    emit mouseMove(buttonMask(event->buttons()), shiftMask(event->modifiers()), u.x(), u.y());
}

void Trend::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), shiftMask(event->modifiers()));
}

// A widget repaints itself whole when it takes or loses the focus. The graph window takes it
// back each time a dialog over it closes, a moment after the redraw the dialog asked for, so
// the whole canvas would reach the screen twice.
void Trend::focusInEvent(QFocusEvent* event) {
    event->accept();
}

void Trend::focusOutEvent(QFocusEvent* event) {
    event->accept();
}

void Trend::resizeEvent(QResizeEvent* event) {
    cacheValid_ = false;
    QWidget::resizeEvent(event);
}

} // namespace tez

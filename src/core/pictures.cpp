/*
 * Draws the toolbar button pictures and the program's own icon with QPainter on transparent
 * pixmaps. ToolbarPicture chooses a drawing by its key string on a fixed 32-pixel pixmap, using
 * two helpers for ruled sheets and a down arrow, and gives an empty icon for a key it does not
 * know. ProgramIcon draws in the same 32-unit space and scales it to whatever size is asked for.
 */
#include "core/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tez {

namespace {

// ToolbarPicture writes every coordinate in this 32-unit space without scaling, so changing Size
// alone would crop or shrink its drawings.
constexpr int Size = 32; // drawn at twice the button's size, so it stays sharp when scaled

// Rule lines start 6 below the top edge, repeat every 5 and stop before 3 above the bottom, inset
// 4 from each side; a sheet at y 2 with height 27 (bottom 29) gets lines at 8, 13, 18 and 23.
void drawPage(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(fill);
    p.drawRect(r);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    for (double y = r.top() + 6; y < r.bottom() - 3; y += 5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// The shaft is 8 wide and runs from top to 9 above bottom, where a head 20 wide narrows to its
// point at bottom; for DownloadData (top 12, bottom 30) the head begins at 21.
void drawArrowDown(QPainter& p, double cx, double top, double bottom, const QColor& c) {
    QPainterPath path;
    path.moveTo(cx - 4, top);
    path.lineTo(cx + 4, top);
    path.lineTo(cx + 4, bottom - 9);
    path.lineTo(cx + 10, bottom - 9);
    path.lineTo(cx, bottom);
    path.lineTo(cx - 10, bottom - 9);
    path.lineTo(cx - 4, bottom - 9);
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(c);
    p.drawPath(path);
}

} // namespace

// An unknown key returns before the pixmap is used, so callers get a null icon rather than a blank
// picture.
QIcon ToolbarPicture(const QString& key) {
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("OpenDataFile")) {
        // An open folder with a trace on the sheet inside.
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(2, 9, 26, 19));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 4, 20, 18));
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawPolyline(QPolygonF({{8, 18}, {12, 12}, {16, 15}, {20, 7}, {24, 9}}));
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(245, 210, 100));
        p.drawPolygon(QPolygonF({{2, 28}, {7, 15}, {31, 15}, {27, 28}}));
    } else if (key == QLatin1String("TimeGraph")) {
        // Bars of track times.
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(3, 3), QPointF(3, 29));
        p.drawLine(QPointF(3, 29), QPointF(30, 29));
        const QColor bars[] = {QColor(40, 90, 200), QColor(40, 160, 70), QColor(210, 60, 40)};
        const double heights[] = {14, 21, 10};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(bars[i]);
            // Bars are 6 wide at steps of 8 from x 7, and each rises from 28 so it rests on the
            // axis at 29; the first, 14 high, spans 14 to 28.
            p.drawRect(QRectF(7 + i * 8, 28 - heights[i], 6, heights[i]));
        }
    } else if (key == QLatin1String("DownloadData")) {
        // The logger box with an arrow coming out of it.
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(70, 70, 80));
        p.drawRoundedRect(QRectF(4, 2, 24, 11), 2, 2);
        p.setBrush(QColor(120, 230, 120));
        p.drawRect(QRectF(8, 5, 8, 4));
        drawArrowDown(p, 16, 12, 30, QColor(40, 120, 220));
    } else if (key == QLatin1String("PitRun")) {
        // A rev counter.
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        // Qt angles are sixteenths of a degree, counterclockwise from three o'clock: this red zone
        // runs from 30 below to 30 above the right side.
        p.drawArc(QRectF(6, 6, 20, 20), -30 * 16, 60 * 16);
        p.setPen(QPen(Qt::black, 2.5));
        p.drawLine(QPointF(16, 16), QPointF(25, 9));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
    } else if (key == QLatin1String("EnterRunInfo")) {
        // A note with a pencil.
        drawPage(p, QRectF(4, 2, 20, 27), QColor(255, 250, 200));
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(QColor(240, 180, 40));
        p.drawPolygon(QPolygonF({{28, 8}, {31, 11}, {19, 26}, {15, 28}, {16, 23}}));
    } else if (key == QLatin1String("CopyData")) {
        // Two sheets.
        drawPage(p, QRectF(3, 2, 17, 21), Qt::white);
        drawPage(p, QRectF(12, 9, 17, 21), QColor(220, 235, 255));
    } else if (key == QLatin1String("DeleteData")) {
        // A sheet struck out.
        drawPage(p, QRectF(6, 2, 20, 27), Qt::white);
        p.setPen(QPen(QColor(210, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 6), QPointF(27, 27));
        p.drawLine(QPointF(27, 6), QPointF(5, 27));
    } else if (key == QLatin1String("Help")) {
        // A question mark in a blue disc.
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(QColor(40, 100, 210));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        return QIcon();
    }
    // Painting is ended before the pixmap is wrapped in the icon, so the icon gets the finished
    // drawing.
    p.end();
    return QIcon(pm);
}

QPixmap ProgramIcon(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With size 64 the factor is 2, so the 32-unit coordinates below fill the whole pixmap.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    // Chequered flag.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            p.setPen(Qt::NoPen);
            // (r + c) % 2 alternates the squares, starting with white at the top left.
            p.setBrush((r + c) % 2 ? Qt::black : Qt::white);
            p.drawRect(QRectF(9 + c * 4, 7 + r * 4, 4, 4));
        }
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(9, 7), QPointF(9, 25));
    // Rev-counter arc.
    p.setPen(QPen(QColor(230, 40, 30), 2.5));
    // From -150 degrees with a 120-degree counterclockwise sweep, the arc ends at -30 and passes
    // through the bottom of the disc.
    p.drawArc(QRectF(5, 5, 22, 22), -150 * 16, 120 * 16);
    return pm;
}

} // namespace tez

#include "graph/trend.h"

#include <QFocusEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace tez;

namespace {

// A canvas of 1100 x 1100 pixels with one user unit a pixel each way (y up).
struct Canvas : ::testing::Test {
    Trend t;
    void SetUp() override {
        t.resize(1100, 1100);
        t.setScale(0, 1100, 1100, 0);
        t.setBackColour(0);
        t.setAutoRedraw(true);
    }
};

TEST_F(Canvas, LinesMoveTheCurrentPositionAndReadBackSegmentBySegment) {
    t.setCurrent(0, 0);
    t.lineTo(1, 100, 0xFF);
    t.lineTo(2, 200, 0xFF);
    t.setDrawStyle(Trend::Dot);
    t.lineTo(3, 300, 0xFF); // another style: a new polyline, still joined to the last point
    t.line(10, 10, 20, 30, 0x00FF00);
    EXPECT_EQ(t.currentX(), 20);
    EXPECT_EQ(t.currentY(), 30);
    const auto s = t.segments();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].x1, 0);
    EXPECT_EQ(s[0].y2, 100);
    EXPECT_EQ(s[1].x1, 1);
    EXPECT_EQ(s[1].y2, 200);
    EXPECT_EQ(s[2].style, Trend::Dot);
    EXPECT_EQ(s[2].x1, 2);
    EXPECT_EQ(s[3].colour, 0x00FF00);
    EXPECT_EQ(s[3].x1, 10);
    EXPECT_EQ(t.keptLayer().prims.size(), 3u); // the first two lines share one polyline
}

TEST_F(Canvas, ScreenOnlyDrawingVanishesAtTheNextRepaintFromTheKeptImage) {
    t.line(0, 500, 1100, 500, 0xFF);
    t.setAutoRedraw(false);
    t.line(300, 1100, 300, 0, 0xFF); // a cursor line
    EXPECT_EQ(t.segments().size(), 1u);
    EXPECT_EQ(t.segments(true).size(), 1u);
    t.refresh();
    EXPECT_EQ(t.segments(true).size(), 0u);
    EXPECT_EQ(t.segments().size(), 1u);

    t.line(400, 1100, 400, 0, 0xFF);
    t.setAutoRedraw(true);
    t.line(0, 0, 10, 10, 0xFF); // the kept image changed: the next repaint shows it alone
    EXPECT_EQ(t.segments(true).size(), 0u);
    t.cls();
    EXPECT_TRUE(t.segments().empty());
    EXPECT_EQ(t.currentX(), 0);
    EXPECT_EQ(t.currentY(), 0);
}

TEST_F(Canvas, PrintedTextMovesToTheStartOfTheNextLine) {
    t.setForeColour(0xFFFFFF);
    t.setFontSize(7);
    t.setCurrent(150, 600);
    t.print(" 3000 Rpm");
    const auto texts = t.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, " 3000 Rpm");
    EXPECT_EQ(texts[0].x, 150);
    EXPECT_EQ(texts[0].y, 600);
    EXPECT_EQ(texts[0].colour, 0xFFFFFF);
    EXPECT_EQ(texts[0].fontSize, 7);
    EXPECT_EQ(t.currentX(), 0);
    EXPECT_GT(t.textHeight(), 5);
    EXPECT_DOUBLE_EQ(t.currentY(), 600 - t.textHeight());
}

TEST_F(Canvas, BoxesAndPaintingTheVisiblePart) {
    t.box(100, 1096, 101, 1088, 0xFF0000);
    t.box(200, 100, 300, 200, 0x0000FF, true);
    const auto b = t.boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b[0].filled);
    EXPECT_TRUE(b[1].filled);
    EXPECT_EQ(t.currentX(), 300);

    QImage img(1100, 1100, QImage::Format_RGB32);
    QPainter p(&img);
    t.renderPart(p, img.rect());
    p.end();
    EXPECT_EQ(img.pixelColor(250, 1100 - 150), QColor(255, 0, 0)); // the filled box, red
    EXPECT_EQ(img.pixelColor(600, 600), QColor(0, 0, 0));          // the background
}

TEST_F(Canvas, PaintsTheScreenLayerOverTheKeptImageUntilTheNextRefresh) {
    t.setDrawWidth(3);
    t.line(0, 550, 1100, 550, 0x00FF00); // kept: a green line across the middle
    t.setAutoRedraw(false);
    t.line(300, 1100, 300, 0, 0x0000FF); // screen only: a red cursor line
    QImage img = t.grab().toImage();
    EXPECT_EQ(img.pixelColor(300, 200), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(700, 550), QColor(0, 255, 0));
    t.refresh();
    img = t.grab().toImage();
    EXPECT_EQ(img.pixelColor(300, 200), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(700, 550), QColor(0, 255, 0));
}

TEST_F(Canvas, MouseAndKeysReportUserUnits) {
    t.setScale(0, 1100, 2200, 0); // two samples a pixel across
    QSignalSpy down(&t, &Trend::mouseDown), up(&t, &Trend::mouseUp), keys(&t, &Trend::keyDown);
    QTest::mousePress(&t, Qt::RightButton, Qt::ShiftModifier, QPoint(100, 100));
    QTest::mouseRelease(&t, Qt::LeftButton, Qt::ControlModifier, QPoint(550, 1100 - 300));
    QTest::keyClick(&t, Qt::Key_Left, Qt::AltModifier);
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(down[0][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(down[0][2].toDouble(), 200);
    EXPECT_DOUBLE_EQ(down[0][3].toDouble(), 1000);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0][0].toInt(), 1);
    EXPECT_EQ(up[0][1].toInt(), 2);
    EXPECT_DOUBLE_EQ(up[0][2].toDouble(), 1100);
    EXPECT_DOUBLE_EQ(up[0][3].toDouble(), 300);
    ASSERT_FALSE(keys.isEmpty()); // the Alt key itself comes first
    EXPECT_EQ(keys.last()[0].toInt(), int(Qt::Key_Left));
    EXPECT_EQ(keys.last()[1].toInt(), 4);
}

// A canvas shown in a window, with what it paints recorded and what reached the screen grabbed.
struct ShownCanvas : ::testing::Test, QObject {
    QWidget window;
    Trend* t = new Trend(&window);
    QWidget* progress = new QWidget(&window); // another part of the window, under the canvas
    QRegion painted;                          // canvas pixels painted since the last clear
    int paints = 0;

    void SetUp() override {
        window.resize(600, 440);
        t->setGeometry(0, 0, 600, 400);
        progress->setGeometry(0, 400, 600, 40);
        t->setScale(0, 1100, 600, 0); // one sample a pixel across
        t->setBackColour(0);
        t->installEventFilter(this);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        t->setAutoRedraw(true);
        for (int x = 0; x < 600; x += 3)
            t->lineTo(x, (x * 37) % 1000, 0x00FF00);
        settle();
        clear();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == t && e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return false;
    }
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void clear() {
        painted = QRegion();
        paints = 0;
    }
    // What the window shows now, as flushed to the screen.
    QImage screen() const {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The canvas from its kept image and screen layer, painted whole.
    QImage whole() const { return t->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // A cursor line as the graph draws it: screen only, from the top to the bottom.
    void cursorAt(int x) {
        t->setAutoRedraw(false);
        t->refresh();
        t->setDrawStyle(Trend::DashDotDot);
        t->line(x, 1100, x, 0, 0x0000FF);
        t->setDrawStyle(Trend::Solid);
    }
    // The column of pixels at x, top to bottom.
    static QRegion column(int x) { return QRegion(x, 0, 1, 400); }
};

TEST_F(ShownCanvas, ACursorStepRepaintsOnlyTheStripsOfTheOldAndTheNewLine) {
    cursorAt(100);
    settle();
    EXPECT_TRUE(painted.contains(column(100).boundingRect()));
    EXPECT_LT(painted.boundingRect().width(), 12);

    for (const int next : {101, 400, 399}) {
        clear();
        const QRegion oldStrip =
            QRegion(t->pixelBounds(t->screenLayer(), t->screenLayer().prims.back()));
        cursorAt(next);
        const QRegion newStrip =
            QRegion(t->pixelBounds(t->screenLayer(), t->screenLayer().prims.back()));
        settle();
        // Both lines' columns are painted, nothing outside their two thin strips.
        EXPECT_EQ(painted, (oldStrip + newStrip) & t->rect()) << next;
        EXPECT_LT(oldStrip.boundingRect().width(), 12);
        EXPECT_EQ(paints, 1) << next;
        // The screen shows exactly the canvas painted whole: the old line gone, the new one on
        // the traces.
        EXPECT_EQ(screen().copy(t->geometry()), whole()) << next;
    }
}

TEST_F(ShownCanvas, ARedrawReachesTheScreenOnceWhenTheDrawingIsDone) {
    cursorAt(200);
    settle();
    clear();
    t->setAutoRedraw(true);
    t->cls();
    for (int x = 0; x < 600; x += 2) {
        t->lineTo(x, (x * 53) % 1000, 0xFFFF00);
        if (x == 300) // another part of the window repaints itself half-way (a progress bar)
            progress->repaint();
    }
    EXPECT_EQ(paints, 0); // nothing of the half-drawn picture was painted
    settle();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(painted, QRegion(t->rect()));
    EXPECT_EQ(screen().copy(t->geometry()), whole());

    // A corner of the canvas painted before the whole repaint comes (uncovered, say) does not
    // stand for the whole: the rest of the new picture still reaches the screen.
    t->cls();
    for (int x = 0; x < 600; x += 2)
        t->lineTo(x, (x * 71) % 1000, 0xFF00FF);
    t->repaint(QRect(0, 0, 20, 20));
    settle();
    EXPECT_EQ(screen().copy(t->geometry()), whole());
}

TEST_F(ShownCanvas, TakingOrLosingTheFocusRepaintsNothing) {
    // The graph window gives the canvas the focus back each time a dialog over it closes.
    t->setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 3; ++i) {
        clear();
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(t, &in);
        settle();
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(t, &out);
        settle();
        EXPECT_EQ(paints, 0) << i;
    }
}

TEST(CanvasPicture, IsTheSameDrawnInStripesAsDrawnWhole) {
    // Large enough to be drawn in stripes side by side: every broken line, wide line, box and
    // text crossing a stripe's edge must fall on the pixels it falls on when drawn in one go.
    Trend t;
    t.resize(1200, 800);
    t.setScale(0, 1100, 1361, 0);
    t.setBackColour(0);
    t.setAutoRedraw(true);
    for (int trace = 0; trace < 12; ++trace) {
        t.setDrawStyle(trace % 5);
        t.setDrawWidth(trace % 4 == 3 ? 3 : 1);
        t.setCurrent(0, 0);
        for (int i = 1; i <= 1360; ++i)
            t.lineTo(i + 0.5 * trace, 500 + 400 * std::sin(i / (40.0 + 7 * trace)),
                     Long(0x102030 * (trace + 1)));
    }
    t.setDrawStyle(Trend::Solid);
    t.setDrawWidth(1);
    for (int i = 1; i <= 1360; i += 3)
        t.box(i - 1, 1096, i, 1088, 0xFF0000);
    t.box(330, 900, 700, 800, 0x00FF00);
    t.setForeColour(0xFFFFFF);
    for (const double x : {330.0, 338.0, 675.0, 1015.0}) {
        t.setCurrent(x, 1026);
        t.print(" 12 Seconds across");
    }

    QImage whole(t.size(), QImage::Format_RGB32);
    QPainter p(&whole);
    t.renderPart(p, whole.rect());
    p.end();
    EXPECT_EQ(t.grab().toImage().convertToFormat(QImage::Format_RGB32), whole);
}

TEST(CanvasMemory, DoesNotGrowWithTheCanvasSize) {
    std::size_t bytes[2];
    const int widths[2] = {1000, 30000};
    for (int k = 0; k < 2; ++k) {
        Trend t;
        t.resize(widths[k], widths[k] / 2);
        t.setScale(0, 1100, 2521, 0);
        t.setAutoRedraw(true);
        for (int i = 1; i <= 2520; ++i)
            t.lineTo(i, (i * 37) % 1000, 0xFFFF);
        const QImage part = t.grab(QRect(widths[k] / 2, widths[k] / 8, 400, 300)).toImage();
        EXPECT_EQ(part.width(), 400);
        bytes[k] = t.memoryBytes();
        EXPECT_LT(bytes[k], std::size_t(2) << 20) << widths[k];
    }
    EXPECT_LT(bytes[1], bytes[0] * 2);
}

TEST(CanvasLimits, RefusesToKeepAnImageBeyondItsSize) {
    Trend t;
    t.resize(Trend::MaxKeptPixels, 100);
    EXPECT_TRUE(t.canKeepImage());
    t.resize(Trend::MaxKeptPixels + 1, 100);
    EXPECT_FALSE(t.canKeepImage());
}

TEST(Colours, ValuesAndSystemColours) {
    EXPECT_EQ(ColourFromValue(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColourFromValue(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ResolveColour(0x123456), 0x123456);
    EXPECT_EQ(ResolveColour(Long(0x8000000A)), 0xC8D0D4);
    EXPECT_EQ(ResolveColour(Long(0x80000005)), 0xFFFFFF);
    EXPECT_EQ(ResolveColour(Long(0x80000008)), 0);
}

} // namespace

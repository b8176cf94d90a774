/*
 * Shows a resizable window that plots up to 25 loaded runs as rows of coloured tick marks at their
 * 60 ft, 330 ft, 660 ft, 1000 ft and ET times, with a movable time cursor and a seconds readout.
 * TimeGraph builds its controls from a twips table, puts a TimeGraphSurface inside Frame1 and adds
 * a column of run-name labels. Form_Load then loads the list, draws, zeroes the cursor and lays
 * out the window. The surface paints from the shared TimesNames, TimesValues and TimesCount and
 * hands mouse and key input back to the form, where GraphLine checks each cursor time. g_timeGraph
 * tracks the open window so OpenTimeGraph reuses it.
 */
#include "runtools/timegraph.h"

#include "core/launchers.h"
#include "core/qenwin32.h"
#include "core/runinfo.h"
#include "core/state.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace tez {

namespace {

// The outer size beyond the client area, as the layout rules count the window's size.
constexpr int BorderWidthTwips = 120;
constexpr int BorderHeightTwips = 405;
// The outer design size; the constructor's initial client size subtracts the border allowances
// from it.
constexpr int DesignWidthTwips = 15000;
constexpr int DesignHeightTwips = 7500;
constexpr int FrameLeft = 1680;
constexpr int FrameTop = 240;
// The frame holds the surface plus the 250-twip scroll bar beneath it.
constexpr int FrameHeight = TimeGraphSurfaceHeight + 250;
constexpr int Rows = 25;

// The series in drawing order: times array, mark colour, legend label and caption.
struct Series {
    QColor colour;
    // legend colours the label text while colour paints the marks; only the 1000 Ft series has
    // different values.
    QColor legend;
    const char* label;
    const char* caption;
    // hover is the tooltip prefix for the series, and its leading spaces are part of the text.
    const char* hover;
};
const Series TimeSeries[5] = {
    {QColor(255, 0, 255), QColor(255, 0, 255), "Label2", "60 Ft", "60 Time:"},
    {QColor(0, 255, 0), QColor(0, 255, 0), "Label6", "330 Ft", "         330 Time:"},
    {QColor(255, 0, 0), QColor(255, 0, 0), "Label3", "660 Ft", "          660 Time:"},
    {QColor(0, 255, 255), QColor(160, 255, 255), "Label7", "1000 Ft", "          1000 Time:"},
    {QColor(0, 0, 255), QColor(0, 0, 255), "Label4", "ET", "           ET:"},
};
const QColor CursorColour(128, 128, 0); // brown
const QColor SurfaceBack(0, 0, 0);
const QColor SurfaceFore(255, 255, 255);

double UnitX() {
    // Divides by 15 twips per pixel, so one hundredth of a second spans UnitX pixels and one run
    // row spans UnitY.
    return TimeGraphTwipsPerUnit / 15.0; // pixels a hundredth of a second
}
double UnitY() {
    return TimeGraphRowTwips / 15.0; // pixels a row
}

// The runs drawn: entries 1 .. TimesCount - 1 of the loaded list, at most 25.
int DrawnRuns() {
    // The loop stops at TimesCount or at 25: TimesCount 10 gives 9 runs, 40 gives 25 and 1 gives
    // none.
    int runs = 0;
    for (int i = 1; i != TimesCount && i <= Rows; ++i)
        runs = i;
    return runs;
}

// The five legend labels start at the same spot; Form_Resize spreads them across the frame width.
const kit::Control TimeGraphControls[] = {
    {.kind = kit::Kind::Label,
     .name = "Label8",
     .caption = "sec:",
     .place = {120, FrameTop, 1500, 210}},
    {.kind = kit::Kind::Frame,
     .name = "Frame1",
     .place = {FrameLeft, FrameTop, DesignWidthTwips - 1800, FrameHeight}},
    {.kind = kit::Kind::HScrollBar,
     .name = "HScroll1",
     .place = {0, TimeGraphSurfaceHeight, DesignWidthTwips - 1800, 250},
     .in = "Frame1"},
    {.kind = kit::Kind::Label,
     .name = "Label2",
     .caption = "60 Ft",
     .place = {FrameLeft, 6300, 900, 255},
     .style = kit::Bold},
    {.kind = kit::Kind::Label,
     .name = "Label6",
     .caption = "330 Ft",
     .place = {FrameLeft, 6300, 900, 255},
     .style = kit::Bold},
    {.kind = kit::Kind::Label,
     .name = "Label3",
     .caption = "660 Ft",
     .place = {FrameLeft, 6300, 900, 255},
     .style = kit::Bold},
    {.kind = kit::Kind::Label,
     .name = "Label7",
     .caption = "1000 Ft",
     .place = {FrameLeft, 6300, 900, 255},
     .style = kit::Bold},
    {.kind = kit::Kind::Label,
     .name = "Label4",
     .caption = "ET",
     .place = {FrameLeft, 6300, 900, 255},
     .style = kit::Bold},
    {.kind = kit::Kind::Frame, .name = "Frame2", .place = {4000, 6600, 2400, 330}},
    {.kind = kit::Kind::Label,
     .name = "Label1",
     .caption = "Time:",
     .place = {90, 40, 600, 255},
     .in = "Frame2"},
    {.kind = kit::Kind::Label,
     .name = "Time_Label",
     .caption = "0.00",
     .place = {720, 40, 900, 255},
     .in = "Frame2",
     .style = kit::RightAligned | kit::Bold},
    {.kind = kit::Kind::Label,
     .name = "Label5",
     .caption = "sec",
     .place = {1700, 40, 600, 255},
     .in = "Frame2"},
    {.kind = kit::Kind::Button,
     .name = "PrintGraph",
     .caption = "Print",
     .place = {120, 6600, 1215, 375}},
    {.kind = kit::Kind::Button,
     .name = "BUT_Close",
     .caption = "Close",
     .place = {13560, 6600, 1215, 375}},
};

} // namespace

// The drawing surface: grid, seconds and every run's marks, with the cursor over them.
class TimeGraphSurface : public QWidget {
public:
    TimeGraphSurface(TimeGraph* form, QWidget* parent) : QWidget(parent), form_(form) {
        setObjectName(QStringLiteral("Graph"));
        setFocusPolicy(Qt::StrongFocus);
        // The surface is the full width of all the seconds and is wider than the frame; the scroll
        // bar moves it.
        setFixedSize(twipsToPixels(TimeGraphSurfaceWidth), twipsToPixels(TimeGraphSurfaceHeight));
        // paintEvent fills the whole rectangle first, so Qt need not clear the background.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), SurfaceBack);
        const double ux = UnitX(), uy = UnitY();
        p.setPen(SurfaceFore);
        // One horizontal line per row, from row 1 to row 25.
        for (int i = 1; i <= Rows; ++i)
            p.drawLine(QPointF(0, i * uy), QPointF(width(), i * uy));
        // A line every 100 hundredths from 1 s to 19 s, each labelled just left of it with its
        // whole second; t = 300 draws "3" at x = 290 × ux.
        for (int t = 100; t <= 1900; t += 100) {
            const QFontMetrics fm(p.font());
            p.drawText(QPointF((t - 10) * ux, fm.ascent()), QString::number(t / 100));
            p.drawLine(QPointF(t * ux, uy), QPointF(t * ux, 31 * uy));
        }
        const int runs = DrawnRuns();
        for (int i = 1; i <= runs; ++i) {
            for (std::size_t s = 0; s < 5; ++s) {
                // TimesValues[s][i] is run i's series s in hundredths, and 0 draws nothing. Run
                // i's mark spans rows i to i + 1, next to its name label.
                const int t = TimesValues[s][std::size_t(i)];
                if (t == 0)
                    continue;
                p.setPen(QPen(TimeSeries[s].colour, 2));
                p.drawLine(QPointF(t * ux, i * uy), QPointF(t * ux, (i + 1) * uy));
            }
        }
        p.setPen(QPen(CursorColour, 1, Qt::DashDotDotLine));
        // The cursor is drawn at the last accepted time, not at a rejected CursorTime.
        const double x = form_->drawnCursor() * ux;
        p.drawLine(QPointF(x, 0), QPointF(x, 31 * uy));
    }
    void mousePressEvent(QMouseEvent* e) override {
        setFocus();
        // The pixel x is relative to the surface, which has already moved with the scroll, so
        // dividing by UnitX gives the absolute hundredths.
        form_->Graph_MouseDown(e->position().x() / UnitX());
    }
    void keyPressEvent(QKeyEvent* e) override { form_->Graph_KeyDown(e->key(), e->modifiers()); }
    // Returning false keeps Tab from moving focus off the surface.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TimeGraph* form_;
};

QString TimesHoverText(const std::array<Integer, 5>& hundredths) {
    QString text;
    for (std::size_t s = 0; s < 5; ++s)
        text += QString::fromLatin1(TimeSeries[s].hover) + SignText(hundredths[s] / 100.0);
    return text;
}

int CursorKeyStep(int key, Qt::KeyboardModifiers modifiers) {
    int sign = 0;
    if (key == Qt::Key_Right)
        sign = 1;
    else if (key == Qt::Key_Left)
        sign = -1;
    else
        return 0;
    // Only Shift, Ctrl and Alt count. Shift steps 100, Ctrl 50 and Alt 10 hundredths; none, or a
    // mix such as Shift+Ctrl, steps 2. Keys other than Left and Right return 0.
    const Qt::KeyboardModifiers shifts =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int step = 2;
    if (shifts == Qt::ShiftModifier)
        step = 100;
    else if (shifts == Qt::ControlModifier)
        step = 50;
    else if (shifts == Qt::AltModifier)
        step = 10;
    return sign * step;
}

TimeGraphLayout TimeGraphGeometry(int W, int H) {
    // Takes the outer size in twips; every result is twips clamped at 0. Example W = 15000: frame
    // 13200, legend step 2640, legends at 1680, 4320, 6960, 9600 and 12240, readout at 6540, Close
    // at 13560.
    TimeGraphLayout l;
    l.frameWidth = std::max(W - 1800, 0);
    // FrameHeight - 250 is TimeGraphSurfaceHeight, so the scroll bar sits right under the surface.
    l.scrollTop = FrameHeight - 250;
    l.scrollWidth = l.frameWidth;
    // A frame wider than the surface leaves nothing to scroll.
    l.scrollMaximum = std::max(TimeGraphSurfaceWidth - l.frameWidth, 0);
    l.closeLeft = std::max(W - 1440, 0);
    l.closeTop = std::max(H - 915, 0);
    l.printTop = l.closeTop;
    const int s = int(RoundEven(l.frameWidth / 5.0));
    l.legendLeft[0] = FrameLeft;
    for (std::size_t k = 1; k < 5; ++k)
        l.legendLeft[k] = l.legendLeft[k - 1] + s;
    l.legendTop = std::max(H - 1090, 0);
    l.readoutLeft = std::max(l.legendLeft[2] - 420, 0);
    l.readoutTop = std::max(H - 795, 0);
    return l;
}

namespace {
// A QPointer clears itself when the window is deleted, so current() never returns a deleted
// window.
QPointer<TimeGraph> g_timeGraph;
} // namespace

TimeGraph* TimeGraph::current() {
    return g_timeGraph.data();
}

TimeGraph::TimeGraph() : QWidget(nullptr) {
    g_timeGraph = this;
    setWindowTitle(QStringLiteral("TIME GRAPH"));
    kit::MakeControls(this, TimeGraphControls);
    QWidget* frame = kit::Find(this, "Frame1");
    Graph = new TimeGraphSurface(this, frame);
    Graph->move(0, 0);
    // Lowering the surface within Frame1 keeps the scroll bar above it.
    Graph->lower();
    HScroll1 = kit::Find<QScrollBar>(this, "HScroll1");
    // Scroll values are in twips, as HScroll1_Change converts them, so one arrow click moves 150
    // twips.
    HScroll1->setSingleStep(150);
    Time_Label = kit::Find<QLabel>(this, "Time_Label");
    for (const Series& s : TimeSeries) {
        auto* l = kit::Find<QLabel>(this, s.label);
        kit::SetColours(l, SurfaceBack, s.legend);
        l->setAlignment(Qt::AlignCenter);
    }
    // 25 name labels, object names Date with index 0 to 24; label i lines up with run i + 1's row.
    // The event filter turns their double clicks into Date_DblClick.
    for (int i = 0; i < Rows; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(kit::ElementName("Date", i));
        label->setGeometry(
            TwipsRect(120, FrameTop + (i + 1) * TimeGraphRowTwips, 1500, TimeGraphRowTwips));
        QFont small = label->font();
        small.setPointSizeF(7);
        label->setFont(small);
        label->installEventFilter(this);
        Date[std::size_t(i)] = label;
    }
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(kit::Find<QPushButton>(this, "BUT_Close"), &QPushButton::clicked, this,
            [this] { BUT_Close_Click(); });
    connect(kit::Find<QPushButton>(this, "PrintGraph"), &QPushButton::clicked, this,
            [this] { PrintGraph_Click(); });
    resize(twipsToPixels(DesignWidthTwips - BorderWidthTwips),
           twipsToPixels(DesignHeightTwips - BorderHeightTwips));
    // The minimum height still leaves room for the frame and the controls below it.
    setMinimumSize(twipsToPixels(4000), twipsToPixels(FrameTop + FrameHeight + 1200));
    Form_Load();
}

TimeGraph::~TimeGraph() {
    // The global is cleared only while it still points at this window, so a newer registration is
    // kept.
    if (g_timeGraph.data() == this)
        g_timeGraph = nullptr;
}

void TimeGraph::Form_Load() {
    // The list must be loaded before drawing, and the cursor zeroed before GraphLine updates the
    // readout; the layout comes last.
    LoadTimesList();
    Draw_TimeGraph();
    CursorTime = 0;
    GraphLine();
    Form_Resize();
}

void TimeGraph::Draw_TimeGraph() {
    const int runs = DrawnRuns();
    for (int i = 1; i <= runs; ++i) {
        // Label i - 1 shows run i's trimmed name, with all five of its times as the tooltip.
        QLabel* name = Date[std::size_t(i - 1)];
        name->setText(TimesNames[std::size_t(i)].text().trimmed());
        std::array<Integer, 5> times{};
        for (std::size_t s = 0; s < 5; ++s)
            times[s] = TimesValues[s][std::size_t(i)];
        name->setToolTip(TimesHoverText(times));
    }
    Graph->update();
}

void TimeGraph::GraphLine() {
    // An out-of-range time beeps and leaves both the readout and drawn_ alone, so drawn_ always
    // holds an accepted time between 0 and TimeGraphCursorLimit.
    if (CursorTime < 0 || CursorTime > TimeGraphCursorLimit) {
        Beep();
        return;
    }
    Time_Label->setText(FormatNumber(CursorTime / 100.0, QStringLiteral("##0.00")));
    drawn_ = CursorTime;
    Graph->update();
}

void TimeGraph::Graph_MouseDown(double x) {
    // The value is clamped to the 16-bit range before the conversion, so far clicks cannot
    // overflow; a time past the limit then beeps in GraphLine.
    CursorTime = Integer(std::clamp<std::int64_t>(RoundEven(x), -32768, 32767));
    GraphLine();
}

void TimeGraph::Graph_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const int step = CursorKeyStep(key, modifiers);
    if (step == 0)
        return;
    // Keys step from drawn_, not from CursorTime: at 0, Left gives -2, which beeps, and the next
    // key starts again from 0.
    CursorTime = Integer(drawn_ + step);
    GraphLine();
}

void TimeGraph::HScroll1_Change() {
    // The surface slides left by the scroll value inside the frame, which clips it.
    Graph->move(-twipsToPixels(HScroll1->value()), 0);
    GraphLine();
}

void TimeGraph::Form_Resize() {
    // The border allowance is added back so TimeGraphGeometry works on the outer size, like the
    // design figures.
    const int W = pixelsToTwips(width()) + BorderWidthTwips;
    const int H = pixelsToTwips(height()) + BorderHeightTwips;
    const TimeGraphLayout l = TimeGraphGeometry(W, H);
    QWidget* frame = kit::Find(this, "Frame1");
    frame->resize(twipsToPixels(l.frameWidth), frame->height());
    HScroll1->setGeometry(0, twipsToPixels(l.scrollTop), twipsToPixels(l.scrollWidth),
                          HScroll1->height());
    HScroll1->setMaximum(l.scrollMaximum);
    // One page is the visible frame width, at least 1.
    HScroll1->setPageStep(std::max(l.frameWidth, 1));
    auto place = [](QWidget* w, int left, int top) {
        w->move(twipsToPixels(left), twipsToPixels(top));
    };
    place(kit::Find(this, "BUT_Close"), l.closeLeft, l.closeTop);
    QWidget* print = kit::Find(this, "PrintGraph");
    // Print keeps its left edge; only its top follows the window height.
    place(print, pixelsToTwips(print->x()), l.printTop);
    for (std::size_t k = 0; k < 5; ++k)
        place(kit::Find(this, TimeSeries[k].label), l.legendLeft[k], l.legendTop);
    place(kit::Find(this, "Frame2"), l.readoutLeft, l.readoutTop);
    // Focus returns to the surface so the arrow keys keep moving the cursor.
    Graph->setFocus();
}

void TimeGraph::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void TimeGraph::Form_Unload() {
    // unloaded_ makes sure the return to the opener happens only once.
    if (unloaded_)
        return;
    unloaded_ = true;
    // Opened from the data graph, closing brings that window back; otherwise the main window steps
    // back.
    if (TimeGraphFromGraph) {
        if (launchers().dataGraph)
            launchers().dataGraph(); // the hidden graph window shows itself again
    } else if (QenWin32* main = QenWin32::instance()) {
        kit::StepBack(main);
    }
}

void TimeGraph::closeEvent(QCloseEvent* e) {
    Form_Unload();
    e->accept();
}

void TimeGraph::BUT_Close_Click() {
    close();
}

void TimeGraph::Date_DblClick(int index) {
    // Label index i names run i + 1, so labels past the last loaded run ignore double clicks.
    if (index + 1 >= TimesCount)
        return;
    // This window closes before the data graph opens, with GraphOpenedWithRun cleared.
    close();
    if (QenWin32* main = QenWin32::instance())
        kit::StepAside(main);
    GraphOpenedWithRun = false;
    if (launchers().dataGraph)
        launchers().dataGraph();
}

void TimeGraph::PrintGraph_Click() {
    PrintWindowImage(*this, QStringLiteral("The form could not be printed. "));
}

bool TimeGraph::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < Rows; ++i)
            if (watched == Date[std::size_t(i)]) {
                Date_DblClick(i);
                // Returning true consumes the double click.
                return true;
            }
    }
    return QWidget::eventFilter(watched, e);
}

void OpenTimeGraph() {
    // An open window is reused rather than duplicated.
    TimeGraph* w = TimeGraph::current();
    if (!w) {
        w = new TimeGraph();
        // Deleting on close runs the destructor, which clears g_timeGraph, so the next open builds
        // a new window.
        w->setAttribute(Qt::WA_DeleteOnClose); // unloaded when it closes
        // Only a newly built window is centred on the primary screen; a reused one keeps its
        // place.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect place = w->frameGeometry();
            place.moveCenter(screen->availableGeometry().center());
            w->move(place.topLeft());
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace tez

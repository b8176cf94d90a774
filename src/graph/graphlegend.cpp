/*
 * Builds and drives the graph window's legend panel. Rows lists 25 channels: nine fixed ones, then
 * analog k and exhaust k in pairs for k 1..8, each with its twips place and setup fields. The
 * constructor turns each row into a button, a ClickLabel readout and an overlay twin, and records
 * them as a Channel whose place in channels_ is its channel number. The show and set methods then
 * recolour, resize and refill these widgets by that number. ReadoutOf and overlayLabel find a
 * channel's text or twin from the same order, so Rows, ReadoutOf's table and the channel-number
 * helpers must keep one order.
 */
#include "graph/graphlegend.h"

#include "core/state.h"
#include "platform/twips.h"
#include "platform/windowkit.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

namespace tez::graph {

namespace {

using Trace = GraphDrawing::Trace;
using OverlayLabel = GraphWindowControls::OverlayLabel;
using WindowControl = GraphWindowControls::Control;

// Background for switched-off labels, turned into a colour by ColourFromValue like the setup's
// colours.
constexpr Long SystemBackColour = Long(0x8000000A);
// Every button and label is this many twips high while rows sit 240 apart, so neighbouring rows
// overlap by 15 twips.
constexpr double RowHeight = 255;
// Readout labels: their width alone, and with an overlay twin beside them.
constexpr double LabelWidth = 1455, TyreLabelWidth = 1700;
// In the overlay layout a readout shrinks to this width and its twin starts that far right of it,
// so the pair takes about the full label's place: 730 + 730 = 1460 against 1455, and 850 + 850 =
// 1700 for tyre growth.
constexpr double SharedWidth = 730, TyreSharedWidth = 850;

// One row of the legend: its switch, its readout label and the overlay's twin, and where the
// setup keeps the channel's colour and switch.
struct Row {
    const char* button;
    int buttonIndex; // element of the button array; -1 for a single button
    QString caption;
    double left, top, buttonWidth;
    const char* label;
    const char* overlay;
    int index; // element of the label arrays (analog and exhaust k); -1 for single labels
    Trace trace;
    Long* colour;
    Flag* visible;
};

// The legend's rows in channel order.
std::vector<Row> Rows() {
    // The rows hold pointers into the global setup record, so colour and switch changes go
    // straight to it.
    SetupRecord& s = Setup;
    std::vector<Row> rows = {
        {"Label10", 0, "Eng. RPM", 240, 240, 1095, "Rpm", "OverlayRpm", -1, Trace::Engine,
         &s.EngineColour, &s.EngineVisible},
        {"Label10", 1, "Clutch RPM", 240, 480, 1095, "Clutch", "OverlayClutch", -1, Trace::Clutch,
         &s.ClutchColour, &s.ClutchVisible},
        {"Label10", 2, "Input RPM", 240, 720, 1095, "InputRpm", "OverlayInputRpm", -1, Trace::Input,
         &s.InputColour, &s.InputVisible},
        {"Label10", 3, "Output RPM", 240, 960, 1095, "OutPutRpm", "OverlayOutputRpm", -1,
         Trace::Pinion, &s.OutputColour, &s.OutputVisible},
        {"Label13", -1, "Input Slip %", 240, 1200, 1095, "Slip", "OverlaySlip", -1, Trace::Slip,
         &s.SlipColour, &s.SlipVisible},
        {"Label16", -1, "Drive Ratio:1", 240, 1440, 1095, "Ratio", "OverlayRatio", -1, Trace::Ratio,
         &s.RatioColour, &s.RatioVisible},
        {"Label17", -1, "MPH", 2880, 240, 975, "Mph", "OverlayMph", -1, Trace::Mph, &s.MphColour,
         &s.MphVisible},
        {"Label18", -1, "RoCoS", 5400, 240, 975, "RoCoS", "OverlayRoCoS", -1, Trace::RoCoS,
         &s.RoCoSColour, &s.RoCoSVisible},
        {"Label20", -1, "Tyre Growth", 8040, 240, 1095, "Tyre_Growth", "OverlayTyreGrowth", -1,
         Trace::TyreGrowth, &s.TyreGrowthColour, &s.TyreGrowthVisible},
    };
    // Analog k and exhaust k are pushed as a pair, which makes analog k channel 9 + 2(k - 1) and
    // exhaust k the next one, as AnalogChannel and ExhaustChannel assume. They fill four-row
    // columns: k = 5 starts again at top 720, in the 5400 column for analog and the 9960 column
    // for exhaust.
    for (int k = 1; k <= 8; ++k) {
        // The setup arrays are indexed by k itself, not by k - 1.
        const auto i = std::size_t(k);
        const double top = 720 + 240 * ((k - 1) % 4);
        rows.push_back({"Text_Analog", k, QStringLiteral("Analog %1").arg(k),
                        k <= 4 ? 2880.0 : 5400.0, top, 975, "Analog", "OverlayAnalog", k,
                        Trace::Analog, &s.AnalogColour[i], &s.AnalogVisible[i]});
        rows.push_back({"Label9", k, QStringLiteral("%1:").arg(k), k <= 4 ? 8040.0 : 9960.0, top,
                        375, "Exhaust", "OverlayExhaust", k, Trace::Exhaust, &s.ExhaustColour[i],
                        &s.ExhaustVisible[i]});
    }
    return rows;
}
// Channels 0..8 are the single rows listed first in Rows.
constexpr int FixedChannels = 9;

// The run's readout of a channel: the fixed channels' in the legend's order, then analog and
// exhaust k.
const std::optional<QString>& ReadoutOf(const LegendTexts& t, int c,
                                        const GraphLegend::Channel& ch) {
    using Text = std::optional<QString> LegendTexts::*;
    // Indexed by channel number, so this order must match the first nine rows of Rows.
    static constexpr Text Fixed[] = {
        &LegendTexts::Rpm,       &LegendTexts::Clutch, &LegendTexts::InputRpm,
        &LegendTexts::OutPutRpm, &LegendTexts::Slip,   &LegendTexts::Ratio,
        &LegendTexts::Mph,       &LegendTexts::RoCoS,  &LegendTexts::TyreGrowth};
    if (c < int(std::size(Fixed)))
        return t.*Fixed[c];
    // Past the fixed channels the text comes from the analog or exhaust array at the channel's own
    // k.
    const auto k = std::size_t(ch.index);
    return ch.trace == Trace::Analog ? t.Analog[k] : t.Exhaust[k];
}

// A cursor step changes a few readouts; a label whose text stays is not touched (no repaint).
void SetText(QLabel* label, const std::optional<QString>& text) {
    // No text (nullopt) leaves the label as it was, while an empty string clears it.
    if (text && label->text() != *text)
        label->setText(*text);
}

// The channel number of analog or exhaust k (1..8).
int AnalogChannel(int k) {
    // Example: k = 3 gives 9 + 2 * 2 = 13, and its exhaust is channel 14.
    return FixedChannels + 2 * (k - 1);
}
int ExhaustChannel(int k) {
    return AnalogChannel(k) + 1;
}

} // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // Only a left-button release inside the label counts, so pressing and then dragging off
    // cancels the click; a disabled (switched-off) label reports nothing.
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

GraphLegend::GraphLegend(QWidget* client, std::function<void(int)> labelClicked,
                         std::function<void(int)> buttonClicked) {
    // The panel is a child of the client area and the parent of every legend widget made below, so
    // they are destroyed with it.
    panel_ = new QFrame(client);
    panel_->setObjectName(QStringLiteral("Frame2"));
    panel_->setAutoFillBackground(true);
    {
        // The legend's grid of twips was laid out for a small dialog font.
        QFont f = panel_->font();
        f.setPointSizeF(8);
        panel_->setFont(f);
    }

    // The switches first, then each readout label over its overlay twin.
    const std::vector<Row> rows = Rows();
    // The buttons are made in a first pass so that buttons[c] matches rows[c] and channels_[c] in
    // the second pass.
    std::vector<QPushButton*> buttons;
    for (const Row& r : rows) {
        auto* b =
            kit::Make<QPushButton>(panel_, {.kind = kit::Kind::Button,
                                            .name = r.button,
                                            .place = {r.left, r.top, r.buttonWidth, RowHeight},
                                            .index = r.buttonIndex});
        b->setText(r.caption);
        b->setFocusPolicy(Qt::NoFocus);
        buttons.push_back(b);
    }
    for (std::size_t c = 0; c < rows.size(); ++c) {
        const Row& r = rows[c];
        const bool tyre = r.trace == Trace::TyreGrowth;
        // The readout starts 30 twips after its switch: for the engine row that is 240 + 1095 + 30
        // = 1365, with its twin at 1365 + 730 = 2095.
        const double labelLeft = r.left + r.buttonWidth + 30;
        const double shared = tyre ? TyreSharedWidth : SharedWidth;
        // The tyre-growth twin sits after its wider label.
        auto* twin =
            kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                       .name = r.overlay,
                                       .place = {labelLeft + shared, r.top, shared, RowHeight},
                                       .index = r.index});
        // Created after its twin so that it stacks above it; at full width (1455) it covers nearly
        // all of the twin's span.
        auto* label = new ClickLabel(panel_);
        label->setObjectName(kit::ElementName(r.label, r.index));
        label->setGeometry(TwipsRect(labelLeft, r.top, LabelWidth, RowHeight));
        label->setCursor(Qt::PointingHandCursor);

        // For single channels the row's index of -1 is stored as 0 here.
        const Channel ch{.button = buttons[c],
                         .label = label,
                         .overlay = twin,
                         .colour = r.colour,
                         .visible = r.visible,
                         .trace = r.trace,
                         .index = Integer(std::max(r.index, 0))};
        // Each handler receives the channel number. The connections use the panel as their
        // context, so they end when the panel is destroyed.
        const int number = int(c);
        QObject::connect(label, &ClickLabel::clicked, panel_,
                         [labelClicked, number] { labelClicked(number); });
        QObject::connect(ch.button, &QPushButton::clicked, panel_,
                         [buttonClicked, number] { buttonClicked(number); });
        channels_.push_back(ch);
    }

    exhaustHeading_ = kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                                 .name = "Label15",
                                                 .caption = "Exhaust Temps Deg F",
                                                 .place = {8040, 480, 3000, RowHeight}});
    loggerTime_ = kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                             .name = "LoggerTime",
                                             .caption = "Time: 00.00 sec",
                                             .place = {2880, 480, 2400, RowHeight}});

    struct TimeRow {
        const char *caption, *captionName, *valueName;
    };
    const TimeRow times[] = {
        {"60 ft=", "Label3", "Text_60FootTime"},      {"330 ft=", "Label19", "Text_330FootTime"},
        {"660 ft=", "Label4", "Text_660FootTime"},    {"660 Mph=", "Label5", "Text_660FootSpeed"},
        {"1000 ft=", "Label22", "Text_1000FootTime"}, {"ET=", "Label6", "Text_ET"}};
    // The six track times run down one column at tops 240 to 1440, with right-aligned captions at
    // 11900 against their values at 12850.
    for (std::size_t i = 0; i < 6; ++i) {
        const double top = 240 + 240 * double(i);
        timeCaptions_[i] = kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                                      .name = times[i].captionName,
                                                      .caption = times[i].caption,
                                                      .place = {11900, top, 900, RowHeight},
                                                      .style = kit::RightAligned});
        timeValues_[i] = kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                                    .name = times[i].valueName,
                                                    .place = {12850, top, 1000, RowHeight}});
    }
    // The pointer readout is as tall as six rows (1455), sits beside the track times and wraps its
    // text from the top left.
    pointer_ = kit::Make<QLabel>(panel_, {.kind = kit::Kind::Label,
                                          .name = "Label_DataChanel",
                                          .place = {13900, 240, 2400, 1455},
                                          .style = kit::WordWrap});
    pointer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void GraphLegend::showSwitches(Long graphBack) {
    for (const Channel& ch : channels_) {
        const bool on = *ch.visible != 0;
        for (QLabel* l : {static_cast<QLabel*>(ch.label), ch.overlay}) {
            // A switched-off label is filled too, in the window's colour: the overlay's twin
            // lies under it once the overlay is gone and must not show through.
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, ColourFromValue(on ? graphBack : SystemBackColour));
            l->setPalette(p);
            // Disabling also stops the label's clicks, so a switched-off channel's colour cannot
            // be picked from its readout.
            l->setEnabled(on);
        }
    }
}

// Only the active and inactive groups are set, so a disabled (switched-off) label keeps the
// palette's disabled text colour.
void GraphLegend::setTextColour(QLabel* label, Long colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, ColourFromValue(colour));
    p.setColor(QPalette::Inactive, QPalette::WindowText, ColourFromValue(colour));
    label->setPalette(p);
}

// Unlike showSwitches, this puts every readout on the graph's background whatever its switch,
// leaves the twins alone and keeps each label's enabled state.
void GraphLegend::showColours(Long graphBack) {
    for (const Channel& ch : channels_) {
        QPalette p = ch.label->palette();
        p.setColor(QPalette::Window, ColourFromValue(graphBack));
        ch.label->setPalette(p);
        setTextColour(ch.label, *ch.colour);
        ch.label->setAutoFillBackground(true);
    }
}

void GraphLegend::showOverlayLayout(bool overlay) {
    for (const Channel& ch : channels_) {
        const bool tyre = ch.trace == Trace::TyreGrowth;
        const double width =
            overlay ? (tyre ? TyreSharedWidth : SharedWidth) : (tyre ? TyreLabelWidth : LabelWidth);
        // Every cursor step asks for the layout; only a change of it moves anything.
        const int pixels = twipsToPixels(width);
        if (ch.label->width() != pixels) {
            ch.label->resize(pixels, ch.label->height());
            // Raised after the resize so that the label stays above the twin it now sits beside
            // or, at full width, covers.
            ch.label->raise();
        }
    }
    for (std::size_t i = 0; i < 6; ++i) {
        timeCaptions_[i]->setVisible(!overlay);
        timeValues_[i]->setVisible(!overlay);
    }
}

// Channel c's text comes from ReadoutOf; a channel with no text keeps its label unchanged.
void GraphLegend::showReadouts(const LegendTexts& t) {
    for (std::size_t c = 0; c < channels_.size(); ++c)
        SetText(channels_[c].label, ReadoutOf(t, int(c), channels_[c]));
}

void GraphLegend::showOverlayReadouts(const LegendTexts& t) {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const Channel& ch = channels_[c];
        const std::optional<QString>& text = ReadoutOf(t, int(c), ch);
        // An overlay sample without engine rpm leaves its slip readout as it was.
        if (ch.trace == Trace::Slip && (!text || text->isEmpty()))
            continue;
        SetText(ch.overlay, text);
    }
}

void GraphLegend::setLoggerTime(const std::optional<QString>& text) {
    SetText(loggerTime_, text);
}

// The buttons, the exhaust heading and the pointer readout are left as they are.
void GraphLegend::clear() {
    clearTrackTimes();
    loggerTime_->clear();
    for (const Channel& ch : channels_) {
        ch.label->clear();
        ch.overlay->clear();
    }
}

// The texts come in row order from 60 ft to ET, the same order setTrackTimes takes back.
std::array<QString, 6> GraphLegend::trackTimes() const {
    std::array<QString, 6> times;
    for (std::size_t i = 0; i < 6; ++i)
        times[i] = timeValues_[i]->text();
    return times;
}

void GraphLegend::setTrackTimes(const std::array<QString, 6>& times) {
    for (std::size_t i = 0; i < 6; ++i)
        timeValues_[i]->setText(times[i]);
}

void GraphLegend::clearTrackTimes() {
    for (QLabel* l : timeValues_)
        l->clear();
}

void GraphLegend::setAnalogCaption(int channel, const QString& text) {
    // The caption is cut at the first code-0 character, so "Boost" followed by zeros shows as
    // "Boost". Channels outside 1..8 are ignored.
    const qsizetype end = text.indexOf(QChar(0));
    if (channel >= 1 && channel <= 8)
        channels_[std::size_t(AnalogChannel(channel))].button->setText(end < 0 ? text
                                                                               : text.left(end));
}

void GraphLegend::setExhaustHeading(const QString& text) {
    exhaustHeading_->setText(text);
}

bool GraphLegend::setPointerText(const QString& text) {
    // An unchanged text returns false without touching the label, so it costs no repaint.
    if (pointer_->text() == text)
        return false;
    pointer_->setText(text);
    return true;
}

QString GraphLegend::pointerText() const {
    return pointer_->text();
}

void GraphLegend::setPointerVisible(bool visible) {
    pointer_->setVisible(visible);
}

void GraphLegend::setControlVisible(WindowControl control, int index, bool visible) {
    using C = WindowControl;
    // The heading belongs to no channel, so it is handled before the channel lookup.
    if (control == C::ExhaustHeading) {
        exhaustHeading_->setVisible(visible);
        return;
    }
    const bool analog =
        control == C::AnalogButton || control == C::AnalogLabel || control == C::OverlayAnalogLabel;
    const bool exhaust = control == C::ExhaustButton || control == C::ExhaustLabel ||
                         control == C::OverlayExhaustLabel;
    // Analog and exhaust controls with k outside 1..8 are ignored.
    if ((analog || exhaust) && (index < 1 || index > 8))
        return;
    // Every other control is taken to belong to channel 1, the clutch.
    const Channel& ch = channel(analog    ? AnalogChannel(index)
                                : exhaust ? ExhaustChannel(index)
                                          : 1);
    // Buttons and labels pick those widgets; any other control of the channel, such as an overlay
    // label, switches its twin.
    QWidget* w = ch.overlay;
    if (control == C::AnalogButton || control == C::ExhaustButton || control == C::ClutchButton)
        w = ch.button;
    else if (control == C::AnalogLabel || control == C::ExhaustLabel || control == C::ClutchLabel)
        w = ch.label;
    w->setVisible(visible);
}

bool GraphLegend::isClutchLabelVisible() const {
    // isHidden reflects only the label's own hide flag, so this is true while the label is not
    // hidden even if the panel is.
    return !channel(1).label->isHidden();
}

QWidget* GraphLegend::overlayLabel(OverlayLabel label, int index) const {
    // Indexed by the OverlayLabel value, so this order must follow that enumeration rather than
    // the legend's order: here Mph comes before Ratio and Slip.
    const Trace traces[] = {Trace::Engine,     Trace::Clutch, Trace::Input,  Trace::Pinion,
                            Trace::Mph,        Trace::Ratio,  Trace::Slip,   Trace::RoCoS,
                            Trace::TyreGrowth, Trace::Analog, Trace::Exhaust};
    const Trace trace = traces[int(label)];
    const bool perChannel = trace == Trace::Analog || trace == Trace::Exhaust;
    // Analog and exhaust twins also need k in 1..8; any other k gives nullptr.
    if (perChannel && (index < 1 || index > 8))
        return nullptr;
    // The first channel with the trace, and for analog or exhaust the same k, gives the twin; each
    // fixed trace occurs only once.
    for (const Channel& ch : channels_)
        if (ch.trace == trace && (!perChannel || ch.index == index))
            return ch.overlay;
    return nullptr;
}

void GraphLegend::setOverlayLabelColour(OverlayLabel label, int index, Long colour) {
    // Every twin is made as a QLabel, so the cast holds; a missing twin changes nothing.
    if (auto* l = static_cast<QLabel*>(overlayLabel(label, index)))
        setTextColour(l, colour);
}

} // namespace tez::graph

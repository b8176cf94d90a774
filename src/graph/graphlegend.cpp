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

constexpr Long SystemBackColour = Long(0x8000000A);
constexpr double RowHeight = 255;
// Readout labels: their width alone, and with an overlay twin beside them.
constexpr double LabelWidth = 1455, TyreLabelWidth = 1700;
constexpr double SharedWidth = 730, TyreSharedWidth = 850;

// One row of the legend: its switch, its readout label and the overlay's twin.
struct Row {
    const char* button;
    const char* caption;
    double left, top, buttonWidth;
    const char* label;
    const char* overlay;
    Trace trace;
};

const Row FixedRows[] = {
    {"Label10", "Eng. RPM", 240, 240, 1095, "Rpm", "OverlayRpm", Trace::Engine},
    {"Label10", "Clutch RPM", 240, 480, 1095, "Clutch", "OverlayClutch", Trace::Clutch},
    {"Label10", "Input RPM", 240, 720, 1095, "InputRpm", "OverlayInputRpm", Trace::Input},
    {"Label10", "Output RPM", 240, 960, 1095, "OutPutRpm", "OverlayOutputRpm", Trace::Pinion},
    {"Label13", "Input Slip %", 240, 1200, 1095, "Slip", "OverlaySlip", Trace::Slip},
    {"Label16", "Drive Ratio:1", 240, 1440, 1095, "Ratio", "OverlayRatio", Trace::Ratio},
    {"Label17", "MPH", 2880, 240, 975, "Mph", "OverlayMph", Trace::Mph},
    {"Label18", "RoCoS", 5400, 240, 975, "RoCoS", "OverlayRoCoS", Trace::RoCoS},
    {"Label20", "Tyre Growth", 8040, 240, 1095, "Tyre_Growth", "OverlayTyreGrowth",
     Trace::TyreGrowth},
};
constexpr int FixedChannels = 9;

// Where each setup field of a channel lives.
struct SetupFields {
    Long* colour;
    Flag* visible;
};
SetupFields FixedFields(int c) {
    SetupRecord& s = Setup;
    const SetupFields f[] = {
        {&s.EngineColour, &s.EngineVisible},
        {&s.ClutchColour, &s.ClutchVisible},
        {&s.InputColour, &s.InputVisible},
        {&s.OutputColour, &s.OutputVisible},
        {&s.SlipColour, &s.SlipVisible},
        {&s.RatioColour, &s.RatioVisible},
        {&s.MphColour, &s.MphVisible},
        {&s.RoCoSColour, &s.RoCoSVisible},
        {&s.TyreGrowthColour, &s.TyreGrowthVisible},
    };
    return f[c];
}

// The run's readout of a channel.
const std::optional<QString>& ReadoutOf(const LegendTexts& t, const GraphLegend::Channel& ch) {
    switch (ch.trace) {
    case Trace::Engine:
        return t.Rpm;
    case Trace::Clutch:
        return t.Clutch;
    case Trace::Input:
        return t.InputRpm;
    case Trace::Pinion:
        return t.OutPutRpm;
    case Trace::Slip:
        return t.Slip;
    case Trace::Ratio:
        return t.Ratio;
    case Trace::Mph:
        return t.Mph;
    case Trace::RoCoS:
        return t.RoCoS;
    case Trace::TyreGrowth:
        return t.TyreGrowth;
    case Trace::Analog:
        return t.Analog[std::size_t(ch.index)];
    case Trace::Exhaust:
        break;
    }
    return t.Exhaust[std::size_t(ch.index)];
}

void SetText(QLabel* label, const std::optional<QString>& text) {
    if (text)
        label->setText(*text);
}

// The channel number of analog or exhaust k (1..8).
int AnalogChannel(int k) {
    return FixedChannels + 2 * (k - 1);
}
int ExhaustChannel(int k) {
    return AnalogChannel(k) + 1;
}

} // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

GraphLegend::GraphLegend(QWidget* client, std::function<void(int)> labelClicked,
                         std::function<void(int)> buttonClicked) {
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
    std::vector<Row> rows(std::begin(FixedRows), std::end(FixedRows));
    std::vector<int> buttonIndex = {0, 1, 2, 3, -1, -1, -1, -1, -1};
    std::vector<QString> captions;
    for (int k = 1; k <= 8; ++k) {
        const double top = 720 + 240 * ((k - 1) % 4);
        rows.push_back({"Text_Analog", nullptr, k <= 4 ? 2880.0 : 5400.0, top, 975, "Analog",
                        "OverlayAnalog", Trace::Analog});
        rows.push_back({"Label9", nullptr, k <= 4 ? 8040.0 : 9960.0, top, 375, "Exhaust",
                        "OverlayExhaust", Trace::Exhaust});
        buttonIndex.push_back(k);
        buttonIndex.push_back(k);
        captions.push_back(QStringLiteral("Analog %1").arg(k));
        captions.push_back(QStringLiteral("%1:").arg(k));
    }
    for (std::size_t c = 0; c < rows.size(); ++c) {
        const Row& r = rows[c];
        const kit::Control button{.kind = kit::Kind::Button,
                                  .name = r.button,
                                  .place = {r.left, r.top, r.buttonWidth, RowHeight},
                                  .index = buttonIndex[c]};
        kit::MakeControls(panel_, {&button, 1});
        auto* b = kit::Find<QPushButton>(panel_, r.button, buttonIndex[c]);
        b->setText(r.caption ? QString::fromLatin1(r.caption)
                             : captions[c - std::size_t(FixedChannels)]);
        b->setFocusPolicy(Qt::NoFocus);
    }
    for (std::size_t c = 0; c < rows.size(); ++c) {
        const Row& r = rows[c];
        const bool perChannel = c >= std::size_t(FixedChannels);
        const int index = perChannel ? buttonIndex[c] : -1;
        const bool tyre = r.trace == Trace::TyreGrowth;
        const double labelLeft = r.left + r.buttonWidth + 30;
        // The tyre-growth twin sits after its wider label.
        const kit::Control twin{.kind = kit::Kind::Label,
                                .name = r.overlay,
                                .place = {labelLeft + (tyre ? TyreSharedWidth : SharedWidth), r.top,
                                          tyre ? TyreSharedWidth : SharedWidth, RowHeight},
                                .index = index};
        kit::MakeControls(panel_, {&twin, 1});
        auto* label = new ClickLabel(panel_);
        label->setObjectName(kit::ElementName(r.label, index));
        label->setGeometry(TwipsRect(labelLeft, r.top, LabelWidth, RowHeight));
        label->setCursor(Qt::PointingHandCursor);

        Channel ch;
        ch.button = kit::Find<QPushButton>(panel_, r.button, buttonIndex[c]);
        ch.label = label;
        ch.overlay = kit::Find<QLabel>(panel_, r.overlay, index);
        ch.trace = r.trace;
        if (perChannel) {
            const auto k = std::size_t(index);
            ch.index = Integer(index);
            const bool analog = r.trace == Trace::Analog;
            ch.colour = analog ? &Setup.AnalogColour[k] : &Setup.ExhaustColour[k];
            ch.visible = analog ? &Setup.AnalogVisible[k] : &Setup.ExhaustVisible[k];
        } else {
            const SetupFields f = FixedFields(int(c));
            ch.colour = f.colour;
            ch.visible = f.visible;
        }
        const int number = int(c);
        QObject::connect(label, &ClickLabel::clicked, panel_,
                         [labelClicked, number] { labelClicked(number); });
        QObject::connect(ch.button, &QPushButton::clicked, panel_,
                         [buttonClicked, number] { buttonClicked(number); });
        channels_.push_back(ch);
    }

    const kit::Control texts[] = {
        {.kind = kit::Kind::Label,
         .name = "Label15",
         .caption = "Exhaust Temps Deg F",
         .place = {8040, 480, 3000, RowHeight}},
        {.kind = kit::Kind::Label,
         .name = "LoggerTime",
         .caption = "Time: 00.00 sec",
         .place = {2880, 480, 2400, RowHeight}},
    };
    kit::MakeControls(panel_, texts);
    exhaustHeading_ = kit::Find<QLabel>(panel_, "Label15");
    loggerTime_ = kit::Find<QLabel>(panel_, "LoggerTime");

    struct TimeRow {
        const char *caption, *captionName, *valueName;
    };
    const TimeRow times[] = {
        {"60 ft=", "Label3", "Text_60FootTime"},      {"330 ft=", "Label19", "Text_330FootTime"},
        {"660 ft=", "Label4", "Text_660FootTime"},    {"660 Mph=", "Label5", "Text_660FootSpeed"},
        {"1000 ft=", "Label22", "Text_1000FootTime"}, {"ET=", "Label6", "Text_ET"}};
    for (std::size_t i = 0; i < 6; ++i) {
        const double top = 240 + 240 * double(i);
        const kit::Control pair[] = {
            {.kind = kit::Kind::Label,
             .name = times[i].captionName,
             .caption = times[i].caption,
             .place = {11900, top, 900, RowHeight},
             .style = kit::RightAligned},
            {.kind = kit::Kind::Label,
             .name = times[i].valueName,
             .place = {12850, top, 1000, RowHeight}},
        };
        kit::MakeControls(panel_, pair);
        timeCaptions_[i] = kit::Find<QLabel>(panel_, times[i].captionName);
        timeValues_[i] = kit::Find<QLabel>(panel_, times[i].valueName);
    }
    const kit::Control pointer{.kind = kit::Kind::Label,
                               .name = "Label_DataChanel",
                               .place = {13900, 240, 2400, 1455},
                               .style = kit::WordWrap};
    kit::MakeControls(panel_, {&pointer, 1});
    pointer_ = kit::Find<QLabel>(panel_, "Label_DataChanel");
    pointer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void GraphLegend::showSwitches(Long graphBack) {
    for (const Channel& ch : channels_) {
        const bool on = *ch.visible != 0;
        for (QLabel* l : {static_cast<QLabel*>(ch.label), ch.overlay}) {
            l->setAutoFillBackground(on);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, ColourFromValue(on ? graphBack : SystemBackColour));
            l->setPalette(p);
            l->setEnabled(on);
        }
    }
}

void GraphLegend::setTextColour(QLabel* label, Long colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, ColourFromValue(colour));
    p.setColor(QPalette::Inactive, QPalette::WindowText, ColourFromValue(colour));
    label->setPalette(p);
}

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
        ch.label->resize(twipsToPixels(width), ch.label->height());
        ch.label->raise();
    }
    for (std::size_t i = 0; i < 6; ++i) {
        timeCaptions_[i]->setVisible(!overlay);
        timeValues_[i]->setVisible(!overlay);
    }
}

void GraphLegend::showReadouts(const LegendTexts& t) {
    for (const Channel& ch : channels_)
        SetText(ch.label, ReadoutOf(t, ch));
}

void GraphLegend::showOverlayReadouts(const LegendTexts& t) {
    for (const Channel& ch : channels_) {
        const std::optional<QString>& text = ReadoutOf(t, ch);
        // An overlay sample without engine rpm leaves its slip readout as it was.
        if (ch.trace == Trace::Slip && (!text || text->isEmpty()))
            continue;
        SetText(ch.overlay, text);
    }
}

void GraphLegend::setLoggerTime(const std::optional<QString>& text) {
    SetText(loggerTime_, text);
}

void GraphLegend::clear() {
    clearTrackTimes();
    loggerTime_->clear();
    for (const Channel& ch : channels_) {
        ch.label->clear();
        ch.overlay->clear();
    }
}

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
    const qsizetype end = text.indexOf(QChar(0));
    if (channel >= 1 && channel <= 8)
        channels_[std::size_t(AnalogChannel(channel))].button->setText(end < 0 ? text
                                                                               : text.left(end));
}

void GraphLegend::setExhaustHeading(const QString& text) {
    exhaustHeading_->setText(text);
}

bool GraphLegend::setPointerText(const QString& text) {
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
    const bool k = index >= 1 && index <= 8;
    QWidget* w = nullptr;
    switch (control) {
    case WindowControl::AnalogButton:
        w = k ? channel(AnalogChannel(index)).button : nullptr;
        break;
    case WindowControl::AnalogLabel:
        w = k ? channel(AnalogChannel(index)).label : nullptr;
        break;
    case WindowControl::OverlayAnalogLabel:
        w = k ? channel(AnalogChannel(index)).overlay : nullptr;
        break;
    case WindowControl::ExhaustButton:
        w = k ? channel(ExhaustChannel(index)).button : nullptr;
        break;
    case WindowControl::ExhaustLabel:
        w = k ? channel(ExhaustChannel(index)).label : nullptr;
        break;
    case WindowControl::OverlayExhaustLabel:
        w = k ? channel(ExhaustChannel(index)).overlay : nullptr;
        break;
    case WindowControl::ExhaustHeading:
        w = exhaustHeading_;
        break;
    case WindowControl::ClutchButton:
        w = channel(1).button;
        break;
    case WindowControl::ClutchLabel:
        w = channel(1).label;
        break;
    case WindowControl::OverlayClutchLabel:
        w = channel(1).overlay;
        break;
    }
    if (w)
        w->setVisible(visible);
}

bool GraphLegend::isClutchLabelVisible() const {
    return !channel(1).label->isHidden();
}

QWidget* GraphLegend::overlayLabel(OverlayLabel label, int index) const {
    const Trace traces[] = {Trace::Engine,     Trace::Clutch, Trace::Input,  Trace::Pinion,
                            Trace::Mph,        Trace::Ratio,  Trace::Slip,   Trace::RoCoS,
                            Trace::TyreGrowth, Trace::Analog, Trace::Exhaust};
    const Trace trace = traces[int(label)];
    const bool perChannel = trace == Trace::Analog || trace == Trace::Exhaust;
    if (perChannel && (index < 1 || index > 8))
        return nullptr;
    for (const Channel& ch : channels_)
        if (ch.trace == trace && (!perChannel || ch.index == index))
            return ch.overlay;
    return nullptr;
}

void GraphLegend::setOverlayLabelColour(OverlayLabel label, int index, Long colour) {
    if (auto* l = static_cast<QLabel*>(overlayLabel(label, index)))
        setTextColour(l, colour);
}

} // namespace tez::graph

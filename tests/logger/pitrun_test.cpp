// The pit-run window over a port in memory: its layout by data type, Start and Stop, closing
// it while the stream runs, and a device that vanishes under the stream.
#include "captions.h"
#include "core/window_fixture.h"

#include "core/analogtables.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/pitrun.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <limits>
#include <map>

using namespace tez;
using platform::MsgIcon;

namespace {

const QString Note = QStringLiteral("NOTE:   The On Board Computer WILL NOT record a run\r\n"
                                    "unless Reset (Switched Off then On again).\r\n\r\n"
                                    "This is not required to start a pit run again.");

class PitRunWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetCommPort(port);
        tez::Setup.CommPort = 2;
        tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = 1;
        tez::Setup.PinionCorrection = tez::Setup.SpeedCorrection = 1;
        tez::Setup.WheelDiameter = 26;
        for (int i = 1; i <= 8; ++i) {
            tez::Setup.UseOnPitRun[static_cast<size_t>(i)] = 1;
            tez::Setup.AFactor[static_cast<size_t>(i)] = 1;
            tez::Setup.AnalogName[static_cast<size_t>(i)].set(QStringLiteral("Chan %1").arg(i));
        }
        // A stream the test never stops is a failure, not a test that never ends: a minute of
        // the loop's own waits on the port's clock.
        QObject::connect(&guard, &QTimer::timeout, [this] {
            PitRun* w = kit::Single<PitRun>::current();
            if (!w || !w->running() || port->clock < 60000000)
                return;
            ADD_FAILURE() << "the stream ran on: the test never stopped it";
            button(*w, "Command1")->click();
        });
        guard.start(0);
    }
    void TearDown() override {
        guard.stop();
        kit::Single<PitRun>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCommPort(nullptr);
        WindowTest::TearDown();
    }
    PitRun& open(int dataType) {
        tez::Setup.DataType = static_cast<Integer>(dataType);
        ShowPitRun(&opener);
        opener.hide(); // as the main window does
        return *kit::Single<PitRun>::current();
    }
    QString text(const char* name, int index = -1) {
        return kit::Find<QLabel>(kit::Single<PitRun>::current(), name, index)->text();
    }
    bool shown(const PitRun& w, const char* name, int index = -1) {
        return !kit::Find<QWidget>(&w, name, index)->isHidden();
    }
    QPushButton* button(const PitRun& w, const char* name) {
        return kit::Find<QPushButton>(&w, name);
    }
    static QByteArray record(int sample, int length) {
        QByteArray r(length, char(0));
        r[0] = char(sample >> 8);
        r[1] = char(sample & 0xFF);
        r[2] = char(15000 >> 8); // engine period: 1000 rpm
        r[3] = char(15000 & 0xFF);
        r[10] = char(sample * 37); // not used: whatever the logger leaves there
        r[11] = char(sample);      // analog 1
        return r;
    }

    QWidget opener;
    std::shared_ptr<platform::FakeSerialPort> port = std::make_shared<platform::FakeSerialPort>();
    QTimer guard;
};

} // namespace

TEST_F(PitRunWindow, LayoutByTheSetupsDataType) {
    struct Case {
        int type;
        int analogs;  // channels shown
        bool exhaust; // the exhaust group
    };
    const Case cases[] = {{12, 4, false}, {17, 8, false}, {20, 6, true}, {23, 8, true},
                          {25, 8, true},  {32, 8, true},  {43, 8, true}};
    for (const Case& c : cases) {
        PitRun& w = open(c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Pit Run"));
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(shown(w, "Analog", i), i <= c.analogs) << i;
            EXPECT_EQ(shown(w, "Text_Analog", i), i <= c.analogs) << i;
            EXPECT_EQ(shown(w, "Graph_Analog", i), i <= c.analogs) << i;
            EXPECT_EQ(shown(w, "T", i), c.exhaust) << i;
        }
        EXPECT_EQ(shown(w, "Temps_Label"), c.exhaust);
        EXPECT_EQ(shown(w, "Graph_Temps"), c.exhaust);
        EXPECT_TRUE(button(w, "Command1")->isEnabled());
        EXPECT_EQ(text("Text_Analog", 2), QStringLiteral("Chan 2  "));
        w.close();
        EXPECT_TRUE(opener.isVisible());
        EXPECT_EQ(kit::Single<PitRun>::current(), nullptr);
    }
    EXPECT_TRUE(fakes.messageBox->shown.empty());

    // A channel left off the pit run is hidden whatever the data type.
    tez::Setup.UseOnPitRun[2] = 0;
    PitRun& w = open(43);
    EXPECT_FALSE(shown(w, "Analog", 2));
    EXPECT_TRUE(shown(w, "Analog", 3));
    w.close();
}

TEST_F(PitRunWindow, DataTypesWithoutAPitRunSayNotAvailable) {
    for (int type : {8, 29}) {
        PitRun& w = open(type);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text,
                  QStringLiteral("This is not available for your data loger type"));
        EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Pit Run Canceled"));
        EXPECT_EQ(fakes.messageBox->shown[0].icon, MsgIcon::Critical);
        EXPECT_FALSE(button(w, "Command1")->isEnabled());
        button(w, "BTN_Ok")->click();
        EXPECT_TRUE(opener.isVisible());
        EXPECT_FALSE(port->isOpen());
        fakes.messageBox->shown.clear();
    }
}

TEST_F(PitRunWindow, StartShowsTheStreamAndStopEndsIt) {
    PitRun& w = open(32);
    QString seen;
    // The logger streams once "P" has gone out; the window is looked at once it shows a sample,
    // however long the machine takes to show it.
    bool fed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!fed && port->written.endsWith('P')) {
            // The first is shown once the numbers of those after it tell where records begin.
            port->incoming += record(7, 46) + record(8, 46) + record(9, 46) + record(10, 46);
            fed = true;
        }
        if (text("LineNumber").trimmed().isEmpty() || !seen.isEmpty())
            return;
        seen = text("LineNumber");
        EXPECT_EQ(text("ERpm"), QStringLiteral("1000"));
        EXPECT_EQ(text("Analog", 1), QStringLiteral("7"));
        EXPECT_EQ(button(w, "Command1")->text(), QStringLiteral("Stop"));
        button(w, "Command1")->click();
    });
    watch.start(0);
    button(w, "Command1")->click(); // returns when the stream has ended
    watch.stop();
    EXPECT_EQ(seen, QStringLiteral(" 7"));
    EXPECT_EQ(port->written, QByteArray("Pp"));
    EXPECT_EQ(port->inputLength(), 46);
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(button(w, "Command1")->text(), QStringLiteral("Start"));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, Note);
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Info"));
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_FALSE(w.running());

    // A new pit run starts at once, with the 28-byte record of a smaller data type.
    tez::Setup.DataType = 25;
    QTimer stopOnceStarted;
    QObject::connect(&stopOnceStarted, &QTimer::timeout, [&] {
        if (port->written == QByteArray("PpP") && w.running())
            button(w, "Command1")->click();
    });
    stopOnceStarted.start(0);
    button(w, "Command1")->click();
    stopOnceStarted.stop();
    EXPECT_EQ(port->written, QByteArray("PpPp"));
    EXPECT_EQ(port->inputLength(), 28);
}

TEST_F(PitRunWindow, LongMappedValueKeepsItsLeadingDigitsInItsLabel) {
    // A mapped input's table value between two calibration points has 15 digits.
    AnalogTables[1].fill(0);
    AnalogTables[1][7] = 200.0 + 1.0 / 3;
    AnalogTables[1][8] = 123456789012.5;
    ASSERT_TRUE(SaveAnalogTable(QStringLiteral("Analog1.Dat"), 1));
    tez::Setup.AnalogType[1] = 2;
    PitRun& w = open(32);
    auto* label = kit::Find<QLabel>(&w, "Analog", 1);
    const QRect place = label->geometry();
    std::vector<QString> seen;
    auto whole = [label] {
        return label->fontMetrics().horizontalAdvance(label->text()) <=
               label->contentsRect().width() -
                   label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    };
    std::vector<bool> fitted;
    // Each record is looked at once the window shows it, however long that takes, and the
    // stream stops after the second.
    bool fed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!fed) {
            if (port->written.endsWith('P')) {
                port->incoming += record(7, 46) + record(8, 46) + record(9, 46) + record(10, 46);
                fed = true;
            }
            return;
        }
        const QString sample = text("LineNumber");
        if (sample != QStringLiteral(" 7") && sample != QStringLiteral(" 8"))
            return;
        if (seen.size() == (sample == QStringLiteral(" 7") ? 0u : 1u)) {
            seen.push_back(text("Analog", 1));
            fitted.push_back(whole());
            if (seen.size() == 2)
                button(w, "Command1")->click();
        }
    });
    watch.start(0);
    button(w, "Command1")->click();
    ASSERT_EQ(seen.size(), 2u);
    // As many decimals as the readout holds, rounded; never the tail of the number alone.
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("200.3"))) << seen[0].toStdString();
    EXPECT_LT(seen[0].size(), 16);
    EXPECT_NEAR(seen[0].toDouble(), 200.0 + 1.0 / 3, 0.01);
    // Too wide even as a whole number: fewer digits, as an exponent, in the label's own width,
    // which never grows over the channel's name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1(\\.\\d+)?E\\+11$")).match(seen[1]).hasMatch())
        << seen[1].toStdString();
    EXPECT_EQ(fitted, (std::vector<bool>{true, true}));
    EXPECT_EQ(label->geometry(), place);
}

TEST_F(PitRunWindow, ReadoutsOfAnySizeReadAsTheirValueInTheNarrowestLabel) {
    // A mapped input's table values, tiny, huge, negative and not finite, each shown in the
    // narrowest readout: whole, with fewer digits, or as marks, and never cut.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {1.23456789012345E-07,
                             -9.8765E-07,
                             1.23456789012346E+15,
                             -1.23456789012346E+15,
                             1e-300,
                             9.6e-6,
                             -1.7976931348623157e308,
                             4.94065645841247E-324,
                             123456789012.5,
                             -0.000123456789,
                             -200.0 - 2.0 / 3,
                             std::numeric_limits<double>::quiet_NaN(),
                             inf,
                             -inf};
    constexpr int count = static_cast<int>(std::size(values));
    AnalogTables[1].fill(0);
    for (int k = 0; k < count; ++k)
        AnalogTables[1][static_cast<size_t>(k + 1)] = values[k];
    ASSERT_TRUE(SaveAnalogTable(QStringLiteral("Analog1.Dat"), 1));
    tez::Setup.AnalogType[1] = 2;
    PitRun& w = open(12);
    auto* label = kit::Find<QLabel>(&w, "Analog", 1);
    // The narrowest of the readouts.
    for (QLabel* other : {kit::Find<QLabel>(&w, "T", 1), kit::Find<QLabel>(&w, "ERpm"),
                          kit::Find<QLabel>(&w, "Mph"), kit::Find<QLabel>(&w, "LineNumber")})
        ASSERT_LE(label->width(), other->width());
    // Record k carries the reading k: records are fed four ahead of the one shown, so the window
    // shows each (a record is shown once the next has begun, and the first once a byte of the
    // fourth has shown where the numbers run).
    std::map<int, QString> seen;
    int sent = 0;
    port->sendWhileWaiting = [&]() -> QByteArray {
        if (!port->written.endsWith('P'))
            return {};
        const int shown = text("LineNumber").trimmed().toInt();
        if (shown > 0 && !seen.count(shown))
            seen[shown] = text("Analog", 1);
        if (sent >= count + 3 || sent >= shown + 4)
            return {};
        ++sent;
        return record(sent, 28);
    };
    QTimer stopOnceSeen;
    QObject::connect(&stopOnceSeen, &QTimer::timeout, [&] {
        if (seen.size() >= static_cast<size_t>(count) && w.running())
            button(w, "Command1")->click();
    });
    stopOnceSeen.start(0);
    button(w, "Command1")->click();
    stopOnceSeen.stop();
    const QFontMetrics metrics(label->font());
    const int room =
        label->contentsRect().width() - metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    for (int k = 1; k <= count; ++k) {
        const double v = values[k - 1];
        ASSERT_TRUE(seen.count(k)) << k;
        const QString t = seen[k];
        SCOPED_TRACE(::testing::Message() << v << " shown as " << t.toStdString());
        EXPECT_LE(metrics.horizontalAdvance(t), room) << "cut";
        if (std::isnan(v)) {
            EXPECT_EQ(t, QStringLiteral("NaN"));
            continue;
        }
        if (std::isinf(v)) {
            EXPECT_EQ(t, v > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf"));
            continue;
        }
        if (t.count(QLatin1Char('#')) == t.size()) {
            // Marks only where even one digit with its exponent does not fit.
            EXPECT_GT(metrics.horizontalAdvance(QString::asprintf("%.0E", v)), room);
            continue;
        }
        // Its value to the last digit shown: within half a unit of that digit (worked out past
        // the range of a double, which "-2E+308" lies beyond).
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+(\\.\\d+)?(E[+-]\\d{2,3})?$"))
                        .match(t)
                        .hasMatch());
        const qsizetype e = t.indexOf(QLatin1Char('E'));
        const QString mantissa = e < 0 ? t : t.left(e);
        double digits = 0;
        ASSERT_TRUE(IsStrictNumber(mantissa, &digits));
        const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : static_cast<int>(mantissa.size() - point - 1);
        const int exponent = e < 0 ? 0 : t.mid(e + 1).toInt();
        const long double shown = digits * std::pow(10.0L, exponent);
        const long double halfUnit = 0.5L * std::pow(10.0L, exponent - decimals);
        EXPECT_LE(std::fabs(shown - static_cast<long double>(v)), halfUnit * (1 + 1e-9L));
    }
    EXPECT_EQ(port->written, QByteArray("Pp"));
}

TEST_F(PitRunWindow, ClosingWhileStreamingStopsItAndTouchesNoDeletedWindow) {
    PitRun& w = open(12);
    QTimer closeOnceStarted;
    QObject::connect(&closeOnceStarted, &QTimer::timeout, [&] {
        if (!port->written.endsWith('P'))
            return;
        closeOnceStarted.stop();
        w.close();
        // The window goes while the loop still runs below this turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        port->incoming += record(1, 28) + record(2, 28) + record(3, 28); // must reach no window
    });
    closeOnceStarted.start(0);
    button(w, "Command1")->click();
    EXPECT_EQ(kit::Single<PitRun>::current(), nullptr);
    EXPECT_EQ(port->written, QByteArray("Pp"));
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(opener.isVisible());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, Note);
}

TEST_F(PitRunWindow, StartDropsWhatAStoppedStreamLeftInTheLine) {
    PitRun& w = open(12);
    // Two whole records and the start of a third of the stream stopped before reach the port
    // after its discard at opening; the new stream follows "P".
    port->arriveAt(port->clock + 1, record(50, 28) + record(51, 28) + record(52, 28).left(11));
    QString first, analog;
    bool fed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!fed && port->written.endsWith('P')) {
            port->arriveAt(port->clock + 3000,
                           record(60, 28) + record(61, 28) + record(62, 28) + record(63, 28));
            fed = true;
        }
        if (!first.isEmpty() || text("LineNumber").isEmpty())
            return;
        first = text("LineNumber");
        analog = text("Analog", 1);
        button(w, "Command1")->click();
    });
    watch.start(0);
    button(w, "Command1")->click();
    watch.stop();
    EXPECT_EQ(first, QStringLiteral(" 60"));
    EXPECT_EQ(analog, QStringLiteral("60"));
    EXPECT_EQ(port->written, QByteArray("Pp"));
}

TEST_F(PitRunWindow, VanishedDeviceEndsTheStreamWithAMessageAndClosesThePort) {
    PitRun& w = open(43);
    QTimer::singleShot(10, [&] { port->deviceFailed = true; });
    button(w, "Command1")->click();
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(w.running());
    EXPECT_EQ(button(w, "Command1")->text(), QStringLiteral("Start"));
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        QStringLiteral("The On Board Computer is no longer connected.")));
    EXPECT_EQ(fakes.messageBox->shown[1].text, Note);
}

TEST_F(PitRunWindow, PortThatDoesNotOpenLeavesTheWindowStopped) {
    port->failOpenWith = platform::PortOpenError::NoDevice;
    PitRun& w = open(25);
    button(w, "Command1")->click();
    EXPECT_EQ(button(w, "Command1")->text(), QStringLiteral("Start"));
    EXPECT_TRUE(port->written.isEmpty());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Communications Error"));
}

TEST_F(PitRunWindow, EveryCaptionIsShownWhole) {
    const char* names[] = {"Throttle", "Boost", "Oil Temp", "Fuel Prs",
                           "Lambda",   "Water", "Battery",  "Gear Pos"};
    for (int i = 1; i <= 8; ++i)
        tez::Setup.AnalogName[static_cast<size_t>(i)].set(QString::fromLatin1(names[i - 1]));
    for (const int type : {12, 20, 43}) {
        PitRun& w = open(type);
        ExpectCaptionsFit(w);
        w.close();
    }
}

// make-demo: creates a demo application folder: a setup file, the two logo pictures and the Data
// folder, so the program can be started in it straight away.
//
//   make-demo FOLDER

#include "core/setupfile.h"
#include "core/state.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

using namespace tez;

namespace {

// A colour value as the setup file keeps it: red in the low byte.
Long Rgb(int r, int g, int b) {
    return Long(r | (g << 8) | (b << 16));
}

void FillDemoSetup(SetupRecord& s) {
    s = SetupRecord{};
    s.EngineColour = Rgb(255, 0, 0);
    s.InputColour = Rgb(0, 160, 0);
    s.OutputColour = Rgb(0, 0, 255);
    s.ClutchColour = Rgb(255, 128, 0);
    s.MphColour = Rgb(128, 0, 128);
    const Long analog[] = {Rgb(0, 128, 128), Rgb(128, 128, 0), Rgb(192, 0, 192),   Rgb(0, 96, 192),
                           Rgb(96, 64, 0),   Rgb(0, 192, 96),  Rgb(160, 160, 160), Rgb(64, 64, 64)};
    const Long exhaust[] = {Rgb(200, 40, 40),  Rgb(200, 120, 40), Rgb(200, 200, 40),
                            Rgb(120, 200, 40), Rgb(40, 200, 120), Rgb(40, 200, 200),
                            Rgb(40, 120, 200), Rgb(120, 40, 200)};
    for (int i = 1; i <= 8; ++i) {
        s.AnalogColour[i] = analog[i - 1];
        s.ExhaustColour[i] = exhaust[i - 1];
    }
    s.SlipColour = Rgb(0, 128, 255);
    s.RatioColour = Rgb(255, 0, 128);
    s.RoCoSColour = Rgb(128, 64, 0);
    s.TyreGrowthColour = Rgb(0, 64, 128);
    s.GraphBackColour = Rgb(255, 255, 255);

    s.DriverName.set(QStringLiteral("Demo Rider"));
    s.SerialNo = 1234;
    const char* names[] = {"Throttle", "Boost", "Oil Temp", "Fuel Prs",
                           "Lambda",   "Water", "Analog 7", "Analog 8"};
    for (int i = 1; i <= 8; ++i) {
        s.AnalogName[i].set(QString::fromLatin1(names[i - 1]));
        s.AFactor[i] = 1.0f;
        s.Zero[i] = 0.0f;
        s.Decimals[i] = 0;
        s.AnalogType[i] = 0;
        s.RangeLow[i] = 0;
    }
    s.AnalogVisible[1] = True;
    s.AnalogVisible[2] = True;
    s.UseOnPitRun[1] = 1;
    s.UseOnPitRun[2] = 1;

    s.CommPort = 1;
    s.NumberOfGears = 5;
    const double ratios[] = {2.50, 1.85, 1.45, 1.20, 1.00};
    for (int i = 1; i <= 5; ++i)
        s.GearRatio[i] = ratios[i - 1];
    s.GearRatio6 = 0;
    s.Weight = 250;
    s.WheelDiameter = 24.5f;
    s.RearWheelDiameter = 26.0;
    s.PinionTeeth = 15;
    s.CrownTeeth = 42;
    s.EngineCorrection = 1.0f;
    s.ClutchCorrection = 1.0f;
    s.PinionCorrection = 1.0f;
    s.SpeedCorrection = 1.0f;
    s.FlowRange = 1.0f;

    s.EngineVisible = True;
    s.ClutchVisible = True;
    s.InputVisible = True;
    s.OutputVisible = True;
    s.MphVisible = True;

    const char* info[] = {"Track",    "Lane",           "Weather", "Tyre Pressure", "Jetting",
                          "Ignition", "Clutch Setting", "Fuel",    "Notes",         "Crew"};
    for (int i = 1; i <= 10; ++i)
        s.InfoName[i].set(QString::fromLatin1(info[i - 1]));

    s.MaxRpmIndex = 6; // 12000 rpm
    s.GraphResolution = 4;
    s.DataType = 43;
    s.GraphScaleMode = 0;
    s.CustomScaleX = 1;
    s.CustomScaleY = 1;
    s.VehicleType = 0; // bike
    s.DownloadMode[0] = True;
    for (auto& m : s.ChannelMagnify)
        m = 1;
}

// The logo: the program's name over a drawing of a drag bike or a dragster.
QImage DrawLogo(bool car) {
    QImage img(472, 224, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, img.height());
    sky.setColorAt(0, QColor(20, 30, 70));
    sky.setColorAt(1, QColor(80, 110, 170));
    p.fillRect(img.rect(), sky);
    // Track and its lane line.
    p.fillRect(QRect(0, 170, img.width(), 54), QColor(60, 60, 60));
    p.setPen(QPen(QColor(240, 240, 240), 3, Qt::DashLine));
    p.drawLine(0, 200, img.width(), 200);

    QFont title(QStringLiteral("Sans"));
    title.setBold(true);
    title.setPixelSize(54);
    p.setFont(title);
    p.setPen(QColor(255, 200, 40));
    p.drawText(QRect(0, 4, img.width(), 64), Qt::AlignCenter, QStringLiteral("TEZ"));
    QFont sub = title;
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 62, img.width(), 22), Qt::AlignCenter,
               car ? QStringLiteral("DATA ACQUISITION  -  CAR")
                   : QStringLiteral("DATA ACQUISITION  -  BIKE"));

    p.setPen(QPen(Qt::black, 3));
    if (car) {
        // A long dragster: slim body, big rear slicks, small front wheels, a wing.
        p.setBrush(QColor(200, 30, 30));
        QPainterPath body;
        body.moveTo(60, 160);
        body.lineTo(330, 150);
        body.lineTo(400, 130);
        body.lineTo(400, 165);
        body.lineTo(60, 170);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRect(380, 96, 46, 10)); // wing
        p.drawLine(400, 106, 400, 132);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QPoint(360, 158), 30, 30);
        p.drawEllipse(QPoint(80, 172), 10, 10);
    } else {
        // A drag bike: two wheels, a long swing arm and a wheelie bar.
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QPoint(150, 160), 26, 26);
        p.drawEllipse(QPoint(330, 160), 30, 30);
        p.setBrush(QColor(40, 120, 220));
        QPainterPath tank;
        tank.moveTo(170, 120);
        tank.lineTo(250, 110);
        tank.lineTo(290, 125);
        tank.lineTo(250, 140);
        tank.lineTo(180, 140);
        tank.closeSubpath();
        p.drawPath(tank);
        p.drawLine(150, 160, 185, 115); // forks
        p.drawLine(240, 145, 330, 160); // swing arm
        p.drawLine(330, 160, 420, 168); // wheelie bar
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(424, 170), 5, 5);
    }
    return img;
}

bool SavePicture(const QImage& image, const QString& path) {
    // The program reads these by content; their names come from the logger's older software.
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    // Drawing text needs a font database; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder + QStringLiteral("/Data"))) {
        std::fprintf(stderr, "make-demo: cannot create %s/Data\n", qPrintable(folder));
        return 1;
    }

    AppFolder = folder;
    FillDemoSetup(Setup);
    if (!WriteSetup()) {
        std::fprintf(stderr, "make-demo: cannot write %s/Tez.Cfg\n", qPrintable(folder));
        return 1;
    }
    if (!SavePicture(DrawLogo(false), folder + QStringLiteral("/Tezbike.dll")) ||
        !SavePicture(DrawLogo(true), folder + QStringLiteral("/Tezcar.dll"))) {
        std::fprintf(stderr, "make-demo: cannot write the logo pictures in %s\n",
                     qPrintable(folder));
        return 1;
    }
    std::printf("Demo folder ready: %s\n", qPrintable(folder));
    return 0;
}

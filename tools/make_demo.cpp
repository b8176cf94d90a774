// make-demo: creates a demo application folder: a setup file, the two logo pictures and the Data
// folder, so the program can be started in it straight away.
//
//   make-demo FOLDER

#include "demoruns.h"

#include "core/setupfile.h"
#include "core/state.h"
#include "platform/folderlock.h"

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
    // The tool writes the folder's setup as the program does: never while the program runs.
    if (platform::folderLocks().take(folder).hold == platform::FolderHold::HeldElsewhere) {
        std::fprintf(stderr, "make-demo: the program is running in %s\n", qPrintable(folder));
        return 1;
    }
    demo::FillDemoSetup(Setup);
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

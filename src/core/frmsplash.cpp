#include "core/frmsplash.h"

#include "core/logo.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "core/version.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace tez {

namespace {

const kit::Control SplashControls[] = {
    {.kind = kit::Kind::Picture, .name = "Image1", .place = {120, 240, 7080, 3360}},
    {.kind = kit::Kind::Label, .name = "lblVersion", .place = {120, 3720, 3840, 285}},
    {.kind = kit::Kind::TextBox,
     .name = "txtPassword",
     .place = {4920, 3720, 2325, 285},
     .style = kit::Password},
    // Right-aligned against the box, so a wider face than the design's grows to the left.
    {.kind = kit::Kind::Label,
     .name = "lblLabels",
     .caption = "&Password:",
     .place = {3180, 3720, 1680, 285},
     .index = 1,
     .style = kit::RightAligned},
    {.kind = kit::Kind::Button,
     .name = "cmdOK",
     .caption = "OK",
     .place = {4920, 4200, 1140, 360},
     .style = kit::DefaultButton},
    {.kind = kit::Kind::Button,
     .name = "cmdCancel",
     .caption = "Cancel",
     .place = {6120, 4200, 1140, 360}},
};

} // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twipsToPixels(7440), twipsToPixels(4800));

    kit::MakeControls(this, SplashControls);
    Image1 = kit::Find<QLabel>(this, "Image1");
    Image1->setScaledContents(true);
    lblVersion = kit::Find<QLabel>(this, "lblVersion");
    txtPassword = kit::Find<QLineEdit>(this, "txtPassword");
    lblLabels1 = kit::Find<QLabel>(this, "lblLabels", 1);
    lblLabels1->setBuddy(txtPassword);
    cmdOK = kit::Find<QPushButton>(this, "cmdOK");
    cmdCancel = kit::Find<QPushButton>(this, "cmdCancel");
    cmdCancel->setAutoDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);

    connect(cmdOK, &QPushButton::clicked, this, &frmSplash::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSplash::cmdCancel_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);

    Form_Load();
}

void frmSplash::Form_Load() {
    // A missing or unreadable logo leaves the picture area empty, without a word.
    const QPixmap logo = LoadLogo();
    if (!logo.isNull())
        Image1->setPixmap(logo);

    lblVersion->setText(VersionText());

    waiting_ = !Setup.Password.isEmpty() && Setup.PasswordOnStart != 0;
    if (waiting_) {
        txtPassword->setFocus();
        return;
    }
    lblLabels1->hide();
    txtPassword->hide();
    cmdOK->hide();
    cmdCancel->hide();
    Timer1->start();
}

void frmSplash::cmdOK_Click() {
    if (PasswordMatches(txtPassword->text(), Setup.Password)) {
        // A password kept in an older, cheaper form is stored in today's form while it is at
        // hand; a failed save is told by WriteSetup and does not stop the log-in. Only over a
        // setup file that reads whole: a damaged one is the setup dialog's to replace.
        SetupRecord onDisk;
        if (PasswordNeedsRestoring(Setup.Password) && !ReadSetupFile(onDisk) &&
            onDisk.Password == Setup.Password) {
            Setup.Password = PasswordDigest(txtPassword->text());
            WriteSetup();
        }
        loginSucceeded_ = true;
        hide();
        return;
    }
    MsgBox(QStringLiteral("Invalid Password, try again!"), platform::MsgButtons::OK,
           platform::MsgIcon::None, QStringLiteral("Login"));
    // The next typing replaces the wrong password.
    txtPassword->setFocus();
    txtPassword->selectAll();
}

void frmSplash::cmdCancel_Click() {
    loginSucceeded_ = false;
    hide();
}

void frmSplash::Timer1_Timer() {
    Timer1->stop();
    loginSucceeded_ = true;
    hide();
}

void frmSplash::keyPressEvent(QKeyEvent* e) {
    // Esc is the Cancel button's key; while the window only shows the logo (Cancel hidden) it
    // does nothing, so the window closes by its timer alone.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (cmdCancel->isVisible() && cmdCancel->isEnabled())
            cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmSplash::paintEvent(QPaintEvent* e) {
    // Without a title bar the window draws its own raised border.
    QDialog::paintEvent(e);
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void frmSplash::showEvent(QShowEvent* e) {
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - rect().center());
    }
    QDialog::showEvent(e);
}

} // namespace tez

/*
 * Builds the about box from a table of controls, then fills in what the table cannot hold: the
 * icon picture, a red title and the version text. The constructor stores the version label before
 * calling Form_Load, which writes into it; OK closes the dialog.
 */
#include "core/about.h"

#include "core/pictures.h"
#include "core/version.h"
#include "platform/windowkit.h"

#include <QLabel>
#include <QPushButton>

namespace tez {

namespace {

// The constructor finds these controls by name, so renaming one here means renaming its lookup
// too.
const kit::Control AboutControls[] = {
    {.kind = kit::Kind::Picture, .name = "pic_icon", .place = {120, 120, 480, 480}},
    {.kind = kit::Kind::Label,
     .name = "Label1",
     .caption = "TEZ DATA  AQUISITION SYSTEM",
     .place = {600, 150, 2895, 285}},
    {.kind = kit::Kind::Label,
     .name = "Label_Version",
     .place = {120, 840, 3855, 285},
     .style = kit::Bold | kit::Centred},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .caption = "OK",
     .place = {1560, 1890, 972, 375},
     .style = kit::DefaultButton},
};

} // namespace

About::About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(twipsToPixels(4215), twipsToPixels(2760));

    kit::MakeControls(this, AboutControls);
    kit::Find<QLabel>(this, "pic_icon")->setPixmap(ProgramIcon(twipsToPixels(480)));
    auto* title = kit::Find<QLabel>(this, "Label1");
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    title->setPalette(red);
    // Must be set before Form_Load below, which writes through this pointer.
    Label_Version = kit::Find<QLabel>(this, "Label_Version");
    connect(kit::Find<QPushButton>(this, "Command1"), &QPushButton::clicked, this,
            &About::Command1_Click);

    Form_Load();
}

void About::Form_Load() {
    Label_Version->setText(VersionText());
}

void About::Command1_Click() {
    // Ends the modal run as accepted.
    accept();
}

} // namespace tez

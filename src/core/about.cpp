#include "core/about.h"

#include "core/pictures.h"
#include "core/twipsrect.h"
#include "core/version.h"

#include <QLabel>
#include <QPushButton>

namespace tez {

About::About(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(twipsToPixels(4215), twipsToPixels(2760));

    pic_icon = new QLabel(this);
    pic_icon->setGeometry(TwipsRect(120, 120, 480, 480));
    pic_icon->setPixmap(ProgramIcon(twipsToPixels(480)));

    Label1 = new QLabel(QStringLiteral("TEZ DATA  AQUISITION SYSTEM"), this);
    Label1->setGeometry(TwipsRect(600, 150, 2895, 285));
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    Label_Version = new QLabel(this);
    Label_Version->setGeometry(TwipsRect(120, 840, 3855, 285));
    Label_Version->setAlignment(Qt::AlignCenter);
    QFont bold = Label_Version->font();
    bold.setBold(true);
    Label_Version->setFont(bold);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(TwipsRect(1560, 1890, 972, 375));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &About::Command1_Click);

    Form_Load();
}

void About::Form_Load() {
    Label_Version->setText(VersionText());
}

void About::Command1_Click() {
    accept();
}

} // namespace tez

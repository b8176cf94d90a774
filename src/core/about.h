#pragma once
// The about box: the program's title, version and icon.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tez {

class About : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();

    QLabel* Label1;
    QLabel* Label_Version;
    QLabel* pic_icon;
    QPushButton* Command1;
};

} // namespace tez

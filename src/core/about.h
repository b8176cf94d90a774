#pragma once
// The about box: the program's title, version and icon.

#include <QDialog>

class QLabel;

namespace tez {

class About : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();

private:
    QLabel* Label_Version = nullptr;
};

} // namespace tez

#pragma once
// The unit conversion window: one value at a time between an imperial unit and its metric
// partner, converted in either direction on every key released in its value boxes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tez::calc {

class Conversions : public QDialog {
    Q_OBJECT
public:
    explicit Conversions(QWidget* parent = nullptr);
    ~Conversions() override;

    // The open window, or null.
    static Conversions* current();

    void Form_Load();
    void Command1_Click(int index);
    void Label2_Change(int index);
    void Text1_KeyUp(int index, int keyCode, int shift);
    void Cancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void setLabel2(int index, const QString& caption);

    QLineEdit* Text1[2] = {};
    QLabel* Label2[2] = {};
    QLabel* Label3 = nullptr;
    QPushButton* Cancel = nullptr;
};

// Shows the window modeless (the main window's and the graph's openers); an open window only
// comes to the front and keeps its conversion and values.
void OpenConversions();
// Shows the window modally with its close button captioned "Ok" (the run information form). A
// window left open modeless is closed first: a modal form would leave it unusable behind.
void ShowConversionsModal(QWidget* parent);

} // namespace tez::calc

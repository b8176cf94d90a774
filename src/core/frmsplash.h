#pragma once
// The start-up window: logo and version for three seconds, or the log-in password when asked.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tez {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // True after a correct password or the timer; false until then and after Cancel.
    bool LoginSucceeded() const { return loginSucceeded_; }
    // Timed: only logo and version, closed by Timer1. Waiting: the password is asked.
    bool IsWaitingForPassword() const { return waiting_; }

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void Timer1_Timer();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QLabel* Image1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLabels1 = nullptr; // element 1 of lblLabels: "&Password:"
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* Timer1 = nullptr;

    bool loginSucceeded_ = false;
    bool waiting_ = false;
};

} // namespace tez

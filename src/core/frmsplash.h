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

    QLabel* Image1;
    QLabel* lblVersion;
    QLabel* lblLabels1; // "&Password:"
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QTimer* Timer1;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool loginSucceeded_ = false;
    bool waiting_ = false;
};

} // namespace tez

#pragma once
// The copy and e-mail window "Copy": stored runs chosen from the run index, copied to a folder
// or sent as attachments of a mail.

#include "core/browser.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tez {

class Copy : public QDialog {
public:
    explicit Copy(QWidget* parent = nullptr);

    // Sets the window up for copying (false) or for e-mail (true), as its opener does.
    void SetUpFor(bool email);
    bool emailMode() const;

    void Data_File();
    void But_Browse_Click();
    void But_Copy_Click();
    void But_Cancel_Click();
    void File_List_DblClick();
    void Text_Destination_LostFocus();

private:
    void copyFiles();
    void sendFiles();
    void setCopying(bool on);

    QListWidget* File_List = nullptr;
    QListWidget* Path_List = nullptr;
    QLabel* Copy_Label = nullptr;
    QLineEdit* Text_Destination = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* But_Browse = nullptr;
    QPushButton* But_Copy = nullptr;
    // The volumes seen while the window is open, and the folder typed or browsed to with the
    // device it lay on then.
    DestinationVolumes volumes_;
};

// Shows "Copy" modally in copy or e-mail mode.
void ShowCopy(QWidget* parent, bool email);

} // namespace tez

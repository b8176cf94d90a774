/*
 * The Copy dialog lists the runs of the run index and either copies the chosen ones to a folder or
 * sends them as mail attachments. The constructor builds the controls from a table and fills two
 * parallel lists: File_List shows descriptions, while the hidden Path_List holds the index file
 * name for the same row. SetUpFor must run before the dialog is shown, as ShowCopy does, because
 * it alone picks the mode, and emailMode() reads that mode back from the Copy button's caption. A
 * copy passes row numbers and names to CopyRuns, whose callbacks switch the window into its
 * copying state and deselect each row once it is done.
 */
#include "runtools/copyform.h"

#include "core/browser.h"
#include "core/numtext.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/services.h"
#include "platform/windowkit.h"
#include "runtools/copyrules.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

using kit::Kind;

// File_List, Path_List and Copy_Label share one place: the label covers the list while files are
// copied, and Path_List is never shown. The buttons sit low enough to clear the note box of e-mail
// mode.
const kit::Control CopyControls[] = {
    {.kind = Kind::Label, .name = "Label2", .caption = "Files:", .place = {120, 120, 5350, 255}},
    {.kind = Kind::ListBox, .name = "File_List", .place = {120, 375, 5350, 1695}},
    {.kind = Kind::ListBox,
     .name = "Path_List",
     .place = {120, 375, 5350, 1695},
     .style = kit::Hidden},
    {.kind = Kind::Label,
     .name = "Copy_Label",
     .place = {120, 375, 5350, 1695},
     .style = kit::Hidden | kit::WordWrap | kit::Centred | kit::Sunken},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "Destination:",
     .place = {120, 2220, 1095, 255}},
    {.kind = Kind::TextBox,
     .name = "Text_Destination",
     .place = {1215, 2175, 4255, 315},
     .style = kit::AnyText},
    {.kind = Kind::Label,
     .name = "Email_Text_label",
     .caption = "Add Text (Optional)",
     .place = {120, 2160, 5350, 255},
     .style = kit::Hidden},
    {.kind = Kind::TextBox,
     .name = "Text1",
     .place = {120, 2415, 5350, 2415},
     .style = kit::Hidden | kit::MultiLine | kit::AnyText},
    {.kind = Kind::Button,
     .name = "But_Browse",
     .caption = "Browse",
     .place = {1215, 4980, 1215, 375},
     .style = kit::Hidden},
    {.kind = Kind::Button,
     .name = "But_Copy",
     .caption = "Copy",
     .place = {2640, 4980, 1215, 375},
     .style = kit::DefaultButton},
    {.kind = Kind::Button,
     .name = "But_Cancel",
     .caption = "Cancel",
     .place = {4065, 4980, 1215, 375}},
};

// Sizes are in twips. The height fits the e-mail layout with its note box; copy mode shrinks it to
// 3850.
constexpr int FormWidth = 5700;
constexpr int FormHeight = 5850;

} // namespace

Copy::Copy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Copy"));
    setWindowTitle(QStringLiteral("Data File Copy"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(twipsToPixels(FormWidth), twipsToPixels(FormHeight));
    kit::MakeControls(this, CopyControls);
    File_List = kit::Find<QListWidget>(this, "File_List");
    // Several runs can be chosen at once; SelectedRows gathers them.
    File_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Path_List = kit::Find<QListWidget>(this, "Path_List");
    Copy_Label = kit::Find<QLabel>(this, "Copy_Label");
    Text_Destination = kit::Find<QLineEdit>(this, "Text_Destination");
    Text1 = kit::Find<QPlainTextEdit>(this, "Text1");
    But_Browse = kit::Find<QPushButton>(this, "But_Browse");
    But_Copy = kit::Find<QPushButton>(this, "But_Copy");

    connect(But_Browse, &QPushButton::clicked, this, [this] { But_Browse_Click(); });
    connect(But_Copy, &QPushButton::clicked, this, [this] { But_Copy_Click(); });
    connect(kit::Find<QPushButton>(this, "But_Cancel"), &QPushButton::clicked, this,
            [this] { But_Cancel_Click(); });
    connect(File_List, &QListWidget::itemDoubleClicked, this, [this] { File_List_DblClick(); });
    kit::OnLostFocus(Text_Destination, [this] { Text_Destination_LostFocus(); });
    // A folder typed is chosen as it is typed: the copy goes only to the device it lay on then.
    connect(Text_Destination, &QLineEdit::textEdited, this, [this](const QString& text) {
        // CopyDestination trims the text, drops trailing slashes and resolves a relative folder
        // under the program's folder; an empty result records nothing.
        if (const QString typed = CopyDestination(text); !typed.isEmpty())
            volumes_.typed(typed);
    });
    // A destination typed under a volume mounted now is meant for that volume.
    volumes_.saw(platform::volumeList().volumes());
    Data_File();
}

void Copy::SetUpFor(bool email) {
    if (!email) {
        // Copy mode has no note box, so the form shrinks and the three buttons move up to 2880
        // twips.
        setFixedSize(twipsToPixels(FormWidth), twipsToPixels(3850));
        But_Browse->show();
        for (QWidget* b : {static_cast<QWidget*>(But_Browse), static_cast<QWidget*>(But_Copy),
                           kit::Find<QWidget>(this, "But_Cancel")})
            b->move(b->x(), twipsToPixels(2880));
        return;
    }
    setWindowTitle(QStringLiteral("Email Files"));
    kit::Find<QLabel>(this, "Label2")->setText(QStringLiteral("Select Attachments"));
    But_Copy->setText(QStringLiteral("Send"));
    kit::Find<QWidget>(this, "Label1")->hide();
    Text_Destination->hide();
    kit::Find<QWidget>(this, "Email_Text_label")->show();
    Text1->show();
}

// The mode lives only in the button caption, so the text set in SetUpFor and the one compared here
// must stay equal.
bool Copy::emailMode() const {
    return But_Copy->text() == QStringLiteral("Send");
}

void Copy::Data_File() {
    File_List->clear();
    Path_List->clear();
    std::vector<RunIndexRecord> records;
    // Each record adds one row to both lists, so one row number indexes both; only the description
    // is trimmed here.
    ReadRunIndex(&records);
    for (const RunIndexRecord& r : records) {
        File_List->addItem(RTrim(r.Description.text()));
        Path_List->addItem(r.FileName.text());
    }
    if (File_List->count() > 0)
        File_List->setCurrentRow(File_List->count() - 1, QItemSelectionModel::NoUpdate);
}

void Copy::But_Browse_Click() {
    QString folder;
    // A cancelled browse leaves the box as it was; volumes_ lets the browser record the device of
    // the chosen folder.
    if (BrowseForFolder(this, QString(), &folder, &volumes_))
        Text_Destination->setText(folder);
}

void Copy::Text_Destination_LostFocus() {
    Text_Destination->setText(RTrim(Text_Destination->text()));
}

void Copy::File_List_DblClick() {
    // In copy mode a double click copies only once a destination has been typed; in e-mail mode it
    // sends at once.
    if (!Text_Destination->text().isEmpty() || emailMode())
        But_Copy_Click();
}

void Copy::But_Copy_Click() {
    if (emailMode())
        sendFiles();
    else
        copyFiles();
}

void Copy::But_Cancel_Click() {
    reject();
}

namespace {

// Rows come out in ascending order, which is the order CopyRuns copies them in.
std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

QStringList Names(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

// The Cancel button is not touched here.
void Copy::setCopying(bool on) {
    File_List->setVisible(!on);
    Copy_Label->setVisible(on);
    Text_Destination->setEnabled(!on);
    But_Copy->setEnabled(!on);
    But_Browse->setEnabled(!on);
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void Copy::copyFiles() {
    QString destination = Text_Destination->text();
    // A lone "/" is kept. CopyRuns cleans the path further through CopyDestination.
    if (destination.size() > 1 && destination.endsWith(QLatin1Char('/'))) {
        destination.chop(1);
        Text_Destination->setText(destination);
    }
    // An empty list ends the copy without a message.
    if (File_List->count() == 0)
        return;
    const std::vector<int> rows = SelectedRows(File_List);
    if (rows.empty()) {
        MsgBox(QStringLiteral("No File's Selected."), MsgButtons::OK, MsgIcon::Critical,
               QStringLiteral("File Error"));
        return;
    }
    if (destination.isEmpty()) {
        MsgBox(QStringLiteral("No Destination Path Entered."), MsgButtons::OK, MsgIcon::Critical,
               QStringLiteral("Error"));
        return;
    }
    // The copying state begins with the first file, after the destination check's question.
    CopyRuns(Names(Path_List), rows, destination,
             {[this](const QString& text) {
                  // The first progress call switches to the copying state, so a destination
                  // question or refusal before any file leaves the list on screen. repaint()
                  // paints now, because the copy gives the event loop no turn.
                  if (!Copy_Label->isVisible())
                      setCopying(true);
                  Copy_Label->setText(text);
                  Copy_Label->repaint();
              },
              [this](int row) { File_List->item(row)->setSelected(false); }},
             volumes_);
    // The state is restored however CopyRuns ended; rows still selected are the runs not done.
    setCopying(false);
}

void Copy::sendFiles() {
    setCursor(Qt::WaitCursor);
    QApplication::processEvents(); // the window repaints before the mail program starts
    // SendRunsMail reports left-out entries and a missing mail program itself, so its result is
    // not checked.
    SendRunsMail(Names(Path_List), SelectedRows(File_List), Text1->toPlainText());
    unsetCursor();
    accept(); // whatever happened
}

void ShowCopy(QWidget* parent, bool email) {
    Copy dialog(parent);
    dialog.SetUpFor(email);
    // The dialog lives on the stack and is destroyed when ShowCopy returns; its result is unused.
    kit::ExecModal(dialog);
}

} // namespace tez

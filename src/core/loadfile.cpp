#include "core/loadfile.h"

#include "core/fileio.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/services.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

using Chooser = kit::Single<LoadFile>;

// The chooser is resizable: its layout places the controls, and the list grows with it.
const kit::Control ChooserControls[] = {
    {.kind = kit::Kind::Label, .name = "Label1", .caption = "&File To Load:"},
    {.kind = kit::Kind::ListBox, .name = "Files_List"},
    {.kind = kit::Kind::ListBox, .name = "Path_List", .style = kit::Hidden},
    {.kind = kit::Kind::Label, .name = "Discription", .style = kit::Sunken},
    {.kind = kit::Kind::Button, .name = "BTN_Ok", .caption = "OK", .style = kit::DefaultButton},
    {.kind = kit::Kind::Button, .name = "BTN_Cancel", .caption = "Cancel"},
};

// The run file name an index entry's file-name text names.
QString RunNameOf(const QString& pathText) {
    return RTrim(pathText).right(12);
}

// Removes a run's file only when it is a file right inside the Data folder: never a folder,
// never anything a damaged index could point to elsewhere (those are left alone and count as
// gone with their entry). False, with the reason, only when a run file could not be removed.
bool RemoveRunFile(const QString& path, QString* reason) {
    const QFileInfo fi(path);
    // Never the index itself: a damaged entry may name it ("TezData.Ini", or a name whose info
    // file's is).
    if (!IsSafeRunFileName(fi.fileName()) || fi.fileName() == QFileInfo(RunIndexPath()).fileName())
        return true;
    if (QFileInfo(fi.absolutePath()).canonicalFilePath() !=
        QFileInfo(DataFolder()).canonicalFilePath())
        return true;
    // A file that is not there is removed all the same: a set of changes still to be finished
    // may be about to put it in place, and the removal stops that.
    if (fi.isFile() || (fi.isSymLink() && !fi.isDir()) || !fi.exists())
        return RemoveFile(path, reason);
    return true;
}

// The index records of the lists' entries, in list order.
// The index record of a row as the lists show it.
RunIndexRecord RecordOfRow(const QListWidget* files, const QListWidget* paths, int row) {
    RunIndexRecord r;
    r.Description.set(files->item(row)->text());
    r.FileName.set(paths->item(row)->text());
    return r;
}

void TellFileError(const QString& title, const QString& text) {
    MsgBox(text, MsgButtons::OK, MsgIcon::Critical, title);
}

} // namespace

LoadFile& LoadFile::instance() {
    return Chooser::open();
}

bool LoadFile::exists() {
    return Chooser::current() != nullptr;
}

void LoadFile::Unload() {
    if (LoadFile* chooser = Chooser::current()) {
        chooser->Form_Unload();
        Chooser::unload();
    }
}

void LoadFile::PrepareFor(LoadFileOpener opener) {
    LoadFile& f = instance();
    const bool deleting =
        opener == LoadFileOpener::MainDelete || opener == LoadFileOpener::GraphDelete;
    LoadFileMode = deleting ? True : False;
    switch (opener) {
    case LoadFileOpener::MainDelete:
    case LoadFileOpener::GraphDelete:
        f.BTN_Ok->setText(QStringLiteral("Delete"));
        f.setWindowTitle(QStringLiteral("Delete File"));
        break;
    case LoadFileOpener::MainEditInfo:
        f.BTN_Ok->setText(QStringLiteral("Edit"));
        f.setWindowTitle(QStringLiteral("Load Info File"));
        break;
    case LoadFileOpener::GraphLoad:
        f.BTN_Ok->setText(QStringLiteral("Load"));
        f.setWindowTitle(QStringLiteral("Load Data File"));
        break;
    case LoadFileOpener::GraphOverlay:
        f.BTN_Ok->setText(QStringLiteral("Load"));
        f.setWindowTitle(QStringLiteral("Load Overlay File"));
        break;
    }
    // The chooser is shared: every opener sets the prompt, or a delete's would stay on.
    f.Label1->setText(deleting ? QStringLiteral("File To Delete")
                               : QStringLiteral("&File To Load:"));
    f.BTN_Ok->setDefault(!deleting);
    f.BTN_Cancel->setDefault(deleting);
    OperationCancelled = false;
}

LoadFile::LoadFile() : QDialog(nullptr) {
    setObjectName(QStringLiteral("LoadFile"));
    setWindowTitle(QStringLiteral("Load File"));
    setModal(true);

    kit::MakeControls(this, ChooserControls);
    Label1 = kit::Find<QLabel>(this, "Label1");
    Files_List = kit::Find<QListWidget>(this, "Files_List");
    Path_List = kit::Find<QListWidget>(this, "Path_List");
    Discription = kit::Find<QLabel>(this, "Discription");
    BTN_Ok = kit::Find<QPushButton>(this, "BTN_Ok");
    BTN_Cancel = kit::Find<QPushButton>(this, "BTN_Cancel");

    // Entries are shown without the blanks that pad a description; every row has the same
    // height, so the list is sized without laying out each of thousands of rows.
    Files_List->setUniformItemSizes(true);
    Files_List->setTextElideMode(Qt::ElideRight);
    Label1->setBuddy(Files_List);
    Discription->setTextFormat(Qt::PlainText); // a description is never markup
    Discription->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Enter presses the opener's default button only, never the one that has the focus.
    BTN_Ok->setAutoDefault(false);
    BTN_Cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTN_Ok);
    buttons->addWidget(BTN_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Files_List, 1);
    layout->addWidget(Discription);
    layout->addLayout(buttons);
    resize(twipsToPixels(7200), twipsToPixels(4800));

    connect(BTN_Ok, &QPushButton::clicked, this, [this] { BTN_Ok_Click(); });
    connect(BTN_Cancel, &QPushButton::clicked, this, [this] { BTN_Cancel_Click(); });
    connect(Files_List, &QListWidget::currentRowChanged, this, [this] { Files_List_Click(); });
    connect(Files_List, &QListWidget::itemDoubleClicked, this, [this] { Files_List_DblClick(); });
    Files_List->viewport()->installEventFilter(this);

    Form_Load();
}

void LoadFile::ShowModal(QWidget* over) {
    // The chooser belongs to no window, as the main window and the graph share it: it stands in
    // front of the window that opens it.
    winId();
    if (QWindow* handle = windowHandle()) {
        QWidget* opener = over ? over->window() : nullptr;
        handle->setTransientParent(opener && opener->isVisible() ? opener->windowHandle()
                                                                 : nullptr);
    }
    // A chooser left minimised is shown, not shown minimised.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Shown through the kit, so that only a key pressed in it answers it: an Escape that closed
    // the statistics on its press, and whose release never reached the X server, stays held
    // there and repeats into the chooser; taken as presses, its repeats cancelled the chooser
    // the moment it came on the screen, before anyone could see it.
    kit::ExecModal(*this);
}

void LoadFile::Form_Load() {
    Data_File();
}

void LoadFile::Form_Activate() {
    Files_List->setFocus();
}

void LoadFile::Form_Unload() {
    OperationCancelled = true;
}

void LoadFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void LoadFile::closeEvent(QCloseEvent* event) {
    // Closed by its window frame: the chooser is unloaded, and built anew when next used.
    Form_Unload();
    event->accept();
    Chooser::unload();
}

void LoadFile::reject() {
    BTN_Cancel_Click();
}

bool LoadFile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Files_List->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            int shift = 0;
            if (me->modifiers() & Qt::ShiftModifier)
                shift |= 1;
            if (me->modifiers() & Qt::ControlModifier)
                shift |= 2;
            if (me->modifiers() & Qt::AltModifier)
                shift |= 4;
            const QPointF p = me->position();
            // The rename is of the entry under the pointer: it is selected first. A right
            // click below the last entry renames nothing.
            const int row = Files_List->row(Files_List->itemAt(p.toPoint()));
            if (row < 0)
                return true;
            Files_List->setCurrentRow(row);
            Files_List_Click();
            Files_List_MouseDown(2, shift, p.x() * TwipsPerPixel, p.y() * TwipsPerPixel);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString LoadFile::FilesListText() const {
    const QListWidgetItem* item = Files_List->currentItem();
    return item && Files_List->currentRow() >= 0 ? item->text() : QString();
}

int LoadFile::SelectedRow() const {
    return Files_List->currentRow();
}

int LoadFile::RunCount() const {
    return Files_List->count();
}

QString LoadFile::DescriptionText() const {
    return Discription->text();
}

QString LoadFile::RunFileNameAt(int row) const {
    const QListWidgetItem* item = row >= 0 ? Path_List->item(row) : nullptr;
    return item ? RunNameOf(item->text()) : QString();
}

void LoadFile::SelectRun(int row) {
    Files_List->setCurrentRow(row);
    Files_List_Click();
}

void LoadFile::SelectLast() {
    SelectRun(Files_List->count() - 1);
}

void LoadFile::Data_File() {
    Files_List->clear();
    Path_List->clear();
    Discription->setText(QString());
    indexBytes_ = QByteArray();
    indexBytesHeld_ = false;
    QStringList descriptions, names;
    {
        QByteArray bytes;
        ReadRunIndexBytes(&bytes);
        RunIndexListTexts(bytes, &descriptions, &names);
        if (const qsizetype count = bytes.size() / RunIndexRecordSize; count > 0)
            DataIndex[1] = RunIndexRecordFromBytes(bytes, (count - 1) * RunIndexRecordSize);
    } // the index's bytes are let go before the entries are made
    // Added in one go: one insertion for the list, not one per run.
    Files_List->addItems(descriptions);
    Path_List->addItems(names);
    SelectLast();
}

void LoadFile::HoldIndexBytes() {
    // The index read here is the one this change replaces: runs added to it since the lists
    // were filled (by anything outside the program) keep their entries after the listed ones,
    // whatever this chooser writes.
    QByteArray bytes;
    const bool read = ReadRunIndexBytes(&bytes);
    if (indexBytesHeld_) {
        if (read && bytes != indexBytes_)
            indexBytes_ += RunIndexRecordsNotIn(bytes, indexBytes_);
        return;
    }
    const int count = Files_List->count();
    // The index file itself, when it holds exactly the runs listed (it always does unless
    // something outside the program changed it since the lists were filled).
    bool same = read && Path_List->count() == count &&
                bytes.size() == qsizetype(count) * RunIndexRecordSize;
    if (same) {
        QStringList descriptions, names;
        RunIndexListTexts(bytes, &descriptions, &names);
        for (int k = 0; same && k < count; ++k)
            same = Files_List->item(k)->text() == descriptions[k] &&
                   Path_List->item(k)->text() == names[k];
    }
    if (!same) {
        // Else the index is what the lists show, as the racer sees it, and the runs added
        // meanwhile.
        QByteArray listed;
        listed.reserve(qsizetype(count) * RunIndexRecordSize);
        for (int k = 0; k < count && k < Path_List->count(); ++k)
            listed += RunIndexRecordToBytes(RecordOfRow(Files_List, Path_List, k));
        listed += RunIndexRecordsNotIn(bytes, listed);
        bytes = std::move(listed);
    }
    indexBytes_ = std::move(bytes);
    indexBytesHeld_ = true;
}

void LoadFile::Files_List_Click() {
    const int row = Files_List->currentRow();
    Path_List->setCurrentRow(row);
    Discription->setText(FilesListText());
}

void LoadFile::Files_List_DblClick() {
    Files_List_Click();
    BTN_Ok_Click();
}

void LoadFile::BTN_Ok_Click() {
    const int row = Files_List->currentRow();
    const QString name = RunFileNameAt(row);
    DataFilePath = DataFolder() + QLatin1Char('/') + name;
    InfoFilePath = InfoPathFor(DataFilePath);

    if (LoadFileMode == False) {
        // A damaged index entry naming a file outside Data is not handed on.
        // (An entry whose description is all blanks is still a run: the row counts.)
        if (row < 0 || !IsSafeRunFileName(name))
            OperationCancelled = true;
        hide();
        return;
    }

    if (row < 0)
        return; // nothing listed, nothing to delete
    // The run named in the box is the one deleted, wherever the selection and the paths have
    // moved while the box stood.
    const QString entry = Path_List->item(row)->text();
    const QString data = DataFilePath, info = InfoFilePath;
    const MsgResult answer = MsgBox(
        QStringLiteral("Are you sure you want to Delete:           \r\n") + RTrim(FilesListText()),
        MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Warning"));
    if (answer != MsgResult::Yes)
        return;
    const int at =
        row < Path_List->count() && Path_List->item(row)->text() == entry ? row : RowOfEntry(entry);
    if (at < 0)
        return; // gone from the list meanwhile: nothing else is deleted in its place
    DataFilePath = data;
    InfoFilePath = info;
    DeleteFile(at);
    Files_List->setFocus();
}

int LoadFile::RowOfEntry(const QString& pathText) const {
    for (int k = 0; k < Path_List->count(); ++k)
        if (Path_List->item(k)->text() == pathText)
            return k;
    return -1;
}

void LoadFile::BTN_Cancel_Click() {
    OperationCancelled = true;
    hide();
}

void LoadFile::DeleteFile(int row) {
    if (row < 0 || row >= Path_List->count() || row >= Files_List->count())
        return;
    QString error;
    DeleteRow(row, &error);
    if (!error.isEmpty())
        TellFileError(QStringLiteral("Delete Error"), error);
}

void LoadFile::DeleteRow(int row, QString* error) {
    // Told by DeleteFile.
    const auto TellFileError = [&](const QString&, const QString& text) { *error = text; };
    HoldIndexBytes();
    if (qsizetype(row + 1) * RunIndexRecordSize > indexBytes_.size())
        return;
    const QString name = RunFileNameAt(row);

    // The index goes first: while it cannot be written nothing is removed, so the index and
    // the files always agree (both kept, or both gone).
    const qsizetype at = qsizetype(row) * RunIndexRecordSize;
    const QByteArray record = indexBytes_.mid(at, RunIndexRecordSize);
    indexBytes_.remove(at, RunIndexRecordSize);
    QString why;
    if (!WriteRunIndexBytes(indexBytes_, &why)) {
        indexBytes_.insert(at, record);
        TellFileError(QStringLiteral("Delete Error"),
                      QStringLiteral("The run could not be deleted: the run index could not be "
                                     "written.\r\n\r\n") +
                          why + QStringLiteral("\r\n\r\nThe run and its files are kept."));
        return;
    }
    if (IsSafeRunFileName(name)) {
        if (!RemoveRunFile(DataFilePath, &why)) {
            QString restoreWhy;
            indexBytes_.insert(at, record);
            if (WriteRunIndexBytes(indexBytes_, &restoreWhy)) {
                TellFileError(QStringLiteral("Delete Error"),
                              QStringLiteral("The run could not be deleted: its file ") +
                                  DataFilePath + QStringLiteral(" could not be removed.\r\n\r\n") +
                                  why + QStringLiteral("\r\n\r\nThe run stays listed."));
                return;
            }
            TellFileError(QStringLiteral("Delete Error"),
                          QStringLiteral("The run's file ") + DataFilePath +
                              QStringLiteral(" could not be removed (") + why +
                              QStringLiteral("), and the run index could not be put back (") +
                              restoreWhy +
                              QStringLiteral(").\r\n\r\nThe file is still in the Data folder "
                                             "but the run is no longer listed."));
        } else if (!RemoveRunFile(InfoFilePath, &why)) {
            TellFileError(QStringLiteral("Delete Error"),
                          QStringLiteral("The run is deleted, but its info file ") + InfoFilePath +
                              QStringLiteral(" could not be removed.\r\n\r\n") + why);
        }
    }
    delete Files_List->takeItem(row);
    delete Path_List->takeItem(row);
    SelectLast();
}

bool LoadFile::RewriteIndexRow(int row, QString* reason) {
    const qsizetype at = qsizetype(row) * RunIndexRecordSize;
    if (row < 0 || at + RunIndexRecordSize > indexBytes_.size())
        return false;
    const QByteArray before = indexBytes_.mid(at, RunIndexRecordSize);
    indexBytes_.replace(at, RunIndexRecordSize,
                        RunIndexRecordToBytes(RecordOfRow(Files_List, Path_List, row)));
    if (WriteRunIndexBytes(indexBytes_, reason))
        return true;
    indexBytes_.replace(at, RunIndexRecordSize, before);
    return false;
}

void LoadFile::Files_List_MouseDown(int button, int shift, double x, double y) {
    const int row = Files_List->currentRow();
    if (button != 2 || row < 0)
        return;
    if (row < 0 || row >= Path_List->count())
        return;
    const QString entry = Files_List->item(row)->text();
    const qsizetype colon = entry.indexOf(QLatin1Char(':')); // -1 when there is none
    const QString prompt = QStringLiteral("\r\nEnter the new file description for.\r\n\r\n") +
                           RTrim(entry) + QStringLiteral("\r\n\r\n\r\nRun Number     Description");
    const QString suggestion = RTrim(entry.mid(colon + 2));
    QString answer = InputBox(prompt, QStringLiteral("Edit File Description"), suggestion);
    while (!answer.isEmpty() && answer.front() == QLatin1Char(' '))
        answer.remove(0, 1);
    if (!(Val(answer) > 0))
        return;

    QString error;
    RenameRow(row, entry, answer, &error);
    if (!error.isEmpty())
        TellFileError(QStringLiteral("Rename Error"), error);
}

void LoadFile::RenameRow(int row, const QString& entry, const QString& answer, QString* error) {
    // Told by Files_List_MouseDown.
    const auto TellFileError = [&](const QString&, const QString& text) { *error = text; };
    const qsizetype colon = entry.indexOf(QLatin1Char(':')); // -1 when there is none
    const QString name = RunFileNameAt(row);
    const QString runPath = DataFolder() + QLatin1Char('/') + name;
    HoldIndexBytes(); // the index as it was, before the entry changes
    Files_List->item(row)->setText(RTrim(entry.left(colon + 1) + QLatin1Char(' ') + answer));
    QString why;
    if (!RewriteIndexRow(row, &why)) {
        Files_List->item(row)->setText(entry);
        TellFileError(QStringLiteral("Rename Error"),
                      QStringLiteral("The run could not be renamed: the run index could not be "
                                     "written.\r\n\r\n") +
                          why + QStringLiteral("\r\n\r\nNothing was changed."));
        return;
    }
    SelectLast();

    QString title;
    if (!IsSafeRunFileName(name) || !ReadRunTitle(runPath, &title))
        return;
    const qsizetype run = title.indexOf(QStringLiteral("Run:")); // -1 when there is none
    const QString newTitle =
        (title.left(run + 4) + QLatin1Char(' ') + answer.left(41) + QLatin1Char('#'))
            .left(MaxTitleLength);
    if (WriteRunTitle(runPath, newTitle, &why))
        return;
    // The run file keeps its old title: so does the index, or the two would disagree.
    Files_List->item(row)->setText(entry);
    QString restoreWhy;
    const bool restored = RewriteIndexRow(row, &restoreWhy);
    SelectLast();
    TellFileError(QStringLiteral("Rename Error"),
                  QStringLiteral("The run could not be renamed: its file ") + runPath +
                      QStringLiteral(" could not be written.\r\n\r\n") + why +
                      (restored ? QStringLiteral("\r\n\r\nNothing was changed.")
                                : QStringLiteral("\r\n\r\nThe run index keeps the new name but "
                                                 "could not be put back: ") +
                                      restoreWhy));
}

} // namespace tez

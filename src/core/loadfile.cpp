#include "core/loadfile.h"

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

#include <vector>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

LoadFile* theChooser = nullptr;

// The run file name an index entry's file-name text names.
QString RunNameOf(const QString& pathText) {
    return RTrim(pathText).right(12);
}

// Removes a run's file only when it is a file right inside the Data folder: never a folder,
// never anything a damaged index could point to elsewhere.
void RemoveRunFile(const QString& path) {
    const QFileInfo fi(path);
    if (!IsSafeRunFileName(fi.fileName()))
        return;
    if (QFileInfo(fi.absolutePath()).canonicalFilePath() !=
        QFileInfo(DataFolder()).canonicalFilePath())
        return;
    if (fi.isFile() || (fi.isSymLink() && !fi.isDir()))
        QFile::remove(path);
}

} // namespace

bool IsSafeRunFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QStringLiteral(".."));
}

LoadFile& LoadFile::instance() {
    if (theChooser && theChooser->unloaded_) {
        theChooser->deleteLater();
        theChooser = nullptr;
    }
    if (!theChooser) {
        theChooser = new LoadFile;
        theChooser->Form_Load();
    }
    return *theChooser;
}

bool LoadFile::exists() {
    return theChooser && !theChooser->unloaded_;
}

void LoadFile::Unload() {
    if (!theChooser)
        return;
    LoadFile* chooser = theChooser;
    theChooser = nullptr;
    if (!chooser->unloaded_)
        chooser->Form_Unload();
    chooser->hide();
    chooser->deleteLater();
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
    if (opener == LoadFileOpener::MainDelete)
        f.Label1->setText(QStringLiteral("File To Delete"));
    f.BTN_Ok->setDefault(!deleting);
    f.BTN_Cancel->setDefault(deleting);
    OperationCancelled = false;
}

LoadFile::LoadFile() : QDialog(nullptr) {
    setObjectName(QStringLiteral("LoadFile"));
    setWindowTitle(QStringLiteral("Load File"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("&File To Load:"), this);
    Files_List = new QListWidget(this);
    Files_List->setObjectName(QStringLiteral("Files_List"));
    // Entries carry their record's trailing blanks; there is nothing to scroll to.
    Files_List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label1->setBuddy(Files_List);
    Path_List = new QListWidget(this);
    Path_List->setObjectName(QStringLiteral("Path_List"));
    Path_List->hide();
    Discription = new QLabel(this);
    Discription->setObjectName(QStringLiteral("Discription"));
    Discription->setFrameShape(QFrame::Panel);
    Discription->setFrameShadow(QFrame::Sunken);
    Discription->setTextFormat(Qt::PlainText); // a description is never markup
    Discription->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BTN_Ok = new QPushButton(QStringLiteral("OK"), this);
    BTN_Ok->setObjectName(QStringLiteral("BTN_Ok"));
    BTN_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BTN_Cancel->setObjectName(QStringLiteral("BTN_Cancel"));
    BTN_Ok->setAutoDefault(false);
    BTN_Cancel->setAutoDefault(false);
    BTN_Ok->setDefault(true);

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
}

void LoadFile::ShowModal() {
    exec();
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
    unloaded_ = true;
    event->accept();
    hide();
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
            Files_List_MouseDown(2, shift, p.x() * TwipsPerPixel, p.y() * TwipsPerPixel);
            return true; // a right click renames the selected entry and selects nothing
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString LoadFile::FilesListText() const {
    const QListWidgetItem* item = Files_List->currentItem();
    return item && Files_List->currentRow() >= 0 ? item->text() : QString();
}

void LoadFile::SelectLast() {
    Files_List->setCurrentRow(Files_List->count() - 1);
    Files_List_Click();
}

void LoadFile::Data_File() {
    Files_List->clear();
    Path_List->clear();
    Discription->setText(QString());
    std::vector<RunIndexRecord> records;
    ReadRunIndex(&records);
    for (const RunIndexRecord& r : records) {
        DataIndex[1] = r;
        Files_List->addItem(r.Description.text());
        Path_List->addItem(r.FileName.text());
    }
    SelectLast();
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
    const QString name =
        row >= 0 && row < Path_List->count() ? RunNameOf(Path_List->item(row)->text()) : QString();
    DataFilePath = DataFolder() + QLatin1Char('/') + name;
    InfoFilePath = InfoPathFor(DataFilePath);

    if (LoadFileMode == False) {
        // A damaged index entry naming a file outside Data is not handed on.
        if (Discription->text().isEmpty() || !IsSafeRunFileName(name))
            OperationCancelled = true;
        hide();
        return;
    }

    if (row < 0)
        return; // nothing listed, nothing to delete
    const MsgResult answer = MsgBox(
        QStringLiteral("Are you sure you want to Delete:           \r\n") + RTrim(FilesListText()),
        MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Warning"));
    if (answer == MsgResult::Yes) {
        DeleteFile();
        Files_List->setFocus();
    }
}

void LoadFile::BTN_Cancel_Click() {
    OperationCancelled = true;
    hide();
}

void LoadFile::DeleteFile() {
    const int row = Files_List->currentRow();
    if (row < 0)
        return;
    if (IsSafeRunFileName(RunNameOf(Path_List->item(row)->text()))) {
        RemoveRunFile(DataFilePath);
        RemoveRunFile(InfoFilePath);
    }
    delete Files_List->takeItem(row);
    delete Path_List->takeItem(row);
    RewriteIndexFromLists();
    SelectLast();
}

void LoadFile::RewriteIndexFromLists() {
    std::vector<RunIndexRecord> records;
    for (int k = 0; k < Files_List->count() && k < Path_List->count(); ++k) {
        RunIndexRecord r;
        r.Description.set(Files_List->item(k)->text());
        r.FileName.set(Path_List->item(k)->text());
        records.push_back(r);
    }
    WriteRunIndex(records);
}

void LoadFile::Files_List_MouseDown(int button, int shift, double x, double y) {
    if (button != 2 || Discription->text().isEmpty())
        return;
    const int row = Files_List->currentRow();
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

    const QString name = RunNameOf(Path_List->item(row)->text());
    const QString runPath = DataFolder() + QLatin1Char('/') + name;
    Files_List->item(row)->setText(entry.left(colon + 1) + QLatin1Char(' ') + answer);
    RewriteIndexFromLists();
    SelectLast();

    QString title;
    if (!IsSafeRunFileName(name) || !ReadRunTitle(runPath, &title))
        return;
    const qsizetype run = title.indexOf(QStringLiteral("Run:")); // -1 when there is none
    const QString newTitle =
        (title.left(run + 4) + QLatin1Char(' ') + answer.left(41) + QLatin1Char('#'))
            .left(MaxTitleLength);
    WriteRunTitle(runPath, newTitle);
}

} // namespace tez

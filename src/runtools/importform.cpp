#include "runtools/importform.h"

#include "core/browser.h"
#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/services.h"
#include "platform/windowkit.h"
#include "runtools/dosfile.h"
#include "runtools/importrules.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>

namespace tez {

namespace {

using kit::Kind;

const kit::Control ImportControls[] = {
    {.kind = Kind::Label,
     .name = "LAB_Drives",
     .caption = "Dri&ves:",
     .place = {120, 120, 3000, 255}},
    {.kind = Kind::ComboBox, .name = "Drive_Dos", .place = {120, 375, 3000, 315}},
    {.kind = Kind::Label, .name = "Label3", .caption = "Path:", .place = {120, 3975, 600, 255}},
    {.kind = Kind::Label, .name = "LAB_CurrentDir", .place = {720, 3975, 8880, 255}},
    {.kind = Kind::ListBox, .name = "Dir_Dos", .place = {120, 810, 3000, 3015}},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "Import File Name/s",
     .place = {3240, 120, 2400, 255}},
    {.kind = Kind::ListBox, .name = "Files_Dos", .place = {3240, 375, 2400, 3450}},
    {.kind = Kind::Label,
     .name = "Label2",
     .caption = "TEZ Data File List",
     .place = {5760, 120, 3840, 255}},
    {.kind = Kind::ListBox, .name = "Data_Files_List", .place = {5760, 375, 3840, 3450}},
    {.kind = Kind::Label,
     .name = "Label_FileName",
     .place = {120, 4335, 9480, 255},
     .style = kit::Bold},
    {.kind = Kind::Frame,
     .name = "Import_Ind",
     .caption = "Importing File:",
     .place = {120, 4680, 7080, 1215},
     .style = kit::Hidden},
    {.kind = Kind::Label,
     .name = "Import_Name",
     .place = {120, 300, 6840, 255},
     .in = "Import_Ind"},
    {.kind = Kind::ProgressBar,
     .name = "Import_Bar",
     .place = {120, 660, 5880, 375},
     .in = "Import_Ind"},
    {.kind = Kind::Label,
     .name = "Import_Percent",
     .caption = "0%",
     .place = {6120, 720, 840, 255},
     .in = "Import_Ind"},
    {.kind = Kind::Button,
     .name = "Butten_Import",
     .caption = "Import",
     .place = {7440, 4800, 2160, 375},
     .style = kit::DefaultButton},
    {.kind = Kind::Button,
     .name = "Butten_Cancel",
     .caption = "Exit",
     .place = {7440, 5400, 2160, 375}},
};

} // namespace

Import::Import(QWidget* parent, const QString& folder) : QDialog(parent) {
    setObjectName(QStringLiteral("Import"));
    setWindowTitle(QStringLiteral("Import Dos Data"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(twipsToPixels(9735), twipsToPixels(6075));
    kit::MakeControls(this, ImportControls);
    Files_Dos = kit::Find<QListWidget>(this, "Files_Dos");
    Files_Dos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Data_Files_List = kit::Find<QListWidget>(this, "Data_Files_List");
    Label_FileName = kit::Find<QLabel>(this, "Label_FileName");
    Import_Ind = kit::Find<QGroupBox>(this, "Import_Ind");
    Import_Name = kit::Find<QLabel>(this, "Import_Name");
    Import_Bar = kit::Find<QProgressBar>(this, "Import_Bar");
    Import_Percent = kit::Find<QLabel>(this, "Import_Percent");
    kit::Find<QLabel>(this, "LAB_Drives")->setBuddy(kit::Find<QComboBox>(this, "Drive_Dos"));

    connect(Files_Dos, &QListWidget::itemClicked, this, [this] { Files_Dos_Click(); });
    connect(Files_Dos, &QListWidget::itemDoubleClicked, this, [this] { Butten_Import_Click(); });
    connect(kit::Find<QPushButton>(this, "Butten_Import"), &QPushButton::clicked, this,
            [this] { Butten_Import_Click(); });
    connect(kit::Find<QPushButton>(this, "Butten_Cancel"), &QPushButton::clicked, this,
            [this] { Butten_Cancel_Click(); });
    Form_Load(folder);
}

bool Import::ownRunFiles() const {
    return SettingsChanged;
}

void Import::Form_Load(const QString& folder) {
    const bool own = ownRunFiles();
    if (own)
        setWindowTitle(QStringLiteral("Import Windows Data"));
    // The folder shown in capitals, as the DOS software named its files; the real path is
    // kept apart, since a Linux folder's name is not the same in capitals.
    picker_ = new FolderPicker(
        this, kit::Find<QComboBox>(this, "Drive_Dos"), kit::Find<QListWidget>(this, "Dir_Dos"),
        Files_Dos, kit::Find<QLabel>(this, "LAB_CurrentDir"),
        own ? QStringList{QStringLiteral("*.??d")} : QStringList{QStringLiteral("QEN*")}, true);
    picker_->changed = [this] { Label_FileName->clear(); };
    picker_->setFolder(folder.isEmpty() ? AppFolder : folder);
    Data_File();
}

void Import::Data_File() {
    Data_Files_List->clear();
    std::vector<RunIndexRecord> records;
    ReadRunIndex(&records);
    for (const RunIndexRecord& r : records)
        Data_Files_List->addItem(RTrim(r.Description.text()));
}

void Import::Files_Dos_Click() {
    if (!ownRunFiles() || !Files_Dos->currentItem())
        return;
    QString title;
    if (ReadRunTitle(QDir(picker_->folder()).filePath(Files_Dos->currentItem()->text()), &title) &&
        title.contains(QLatin1Char('#')))
        Label_FileName->setText(DescriptionFromTitle(title));
}

void Import::beginFile(const QString& source) {
    Import_Name->setText(source);
    Import_Bar->reset();
    lastPercent_.clear();
    if (ownRunFiles()) {
        Import_Bar->setRange(0, 1);
        Import_Bar->setValue(1);
        Import_Bar->setFormat(QStringLiteral("Copying File Please Wait"));
        Import_Bar->setTextVisible(true);
        Import_Percent->hide();
        setCursor(Qt::WaitCursor);
    } else {
        Import_Bar->setTextVisible(false);
        Import_Percent->setText(QStringLiteral("0%"));
        Import_Percent->show();
        setCursor(Qt::WaitCursor);
    }
    Import_Ind->show();
    // The box that asked for the run date has only just closed over the lists, and the read
    // that follows gives the event loop no turn.
    kit::RepaintWhenUncovered(this);
}

void Import::showSample(int k, int count) {
    const QString percent = DosProgressText(k, count);
    if (percent == lastPercent_)
        return; // the bar moves by whole percents; nothing new to paint between them
    lastPercent_ = percent;
    Import_Bar->setRange(0, count);
    Import_Bar->setValue(k);
    Import_Percent->setText(percent);
    // The whole window, not only the frame: the reading gives the event loop no turn, and the
    // place of the box just closed (the run date) is uncovered only once the window manager
    // has taken the box's frame away, after the repaint before the reading.
    repaint();
}

void Import::endFile() {
    Import_Ind->hide();
    unsetCursor();
}

void Import::Butten_Import_Click() {
    if (!Files_Dos->currentItem() && Files_Dos->selectedItems().isEmpty())
        return;
    // The import gives the event loop a turn while it paints (an assistive tool's second press
    // may come then): the file being imported is still selected, and would be imported twice.
    if (importing_) {
        Beep();
        return;
    }
    const QScopedValueRollback<bool> busy(importing_, true);
    const ImportProgress ui{[this](const QString& s) { beginFile(s); },
                            [this](int k, int count) { showSample(k, count); },
                            [this] { endFile(); }};
    const int count = Files_Dos->count();
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = Files_Dos->item(i);
        if (!item || !item->isSelected())
            continue;
        QString target;
        const ImportResult r =
            ImportFile(ownRunFiles(), picker_->folder(), item->text(), ui, &target);
        if (r == ImportResult::Stop)
            break; // this file and the rest stay selected
        item->setSelected(false);
        if (r == ImportResult::Imported)
            lastImported_ = target;
        if (LoadFile::exists())
            LoadFile::instance().Data_File();
        Data_File();
    }
    endFile();
}

void Import::Butten_Cancel_Click() {
    reject();
}

QString RunImport(QWidget* parent) {
    Import dialog(parent);
    kit::ExecModal(dialog);
    return dialog.lastImported();
}

void ShowImport(QWidget* parent) {
    const QString imported = RunImport(parent);
    // The run just stored opens in the graph under its own index description and channel
    // names, as the run chooser would show it.
    if (!imported.isEmpty() && launchers().dataGraphWithRun)
        launchers().dataGraphWithRun(imported);
}

} // namespace tez

#include "runtools/importrules.h"

#include "core/fileio.h"
#include "core/helpers.h"
#include "core/loadfile.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/filesystem.h"
#include "platform/services.h"
#include "runtools/dosfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

QString ImportDateText(const QDate& date) {
    return FormatDate(QDateTime(date, QTime()), QStringLiteral("ddd dd mmm yyyy"));
}

bool ParseRunDate(const QString& answer, QDate* date) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[-/.]\\s*(\\d{1,2})\\s*[-/.]\\s*(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(answer);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 30 ? 2000 : 1900;
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    *date = d;
    return true;
}

QString DosTargetName(const QDate& runDate, const QString& dosFileName) {
    const QString digits = dosFileName.right(3);
    static const QRegularExpression three(QStringLiteral("^[0-9]{3}$"));
    if (!runDate.isValid() || !three.match(digits).hasMatch())
        return QString();
    return FormatDate(QDateTime(runDate, QTime()), QStringLiteral("yymmdd")) +
           FormatNumber(digits.toInt() / 100.0, QStringLiteral("00.00\\d"));
}

QString DosRunTitle(const QString& header, const QString& description) {
    return (header + QStringLiteral(" Date:") + RTrim(description) + QLatin1Char('#'))
        .left(MaxTitleLength);
}

std::optional<QDate> AskRunDate(const QString& entry, const QDate& created) {
    const MsgResult same =
        MsgBox(QStringLiteral("This File was created on: ") + ImportDateText(created) +
                   QStringLiteral("\r\n\r\nIs this the date of the Run ?"),
               MsgButtons::YesNo, MsgIcon::Question,
               QStringLiteral("File Date for [ ") + entry + QStringLiteral(" ]"));
    if (same == MsgResult::Yes)
        return created;
    const QString proposal = FormatDate(QDateTime(created, QTime()), QStringLiteral("dd-mm-yyyy"));
    for (;;) {
        const QString answer = InputBox(QStringLiteral("What is the correct date ?"),
                                        QStringLiteral("Run Date"), proposal);
        if (answer.isEmpty())
            return std::nullopt;
        QDate d;
        if (ParseRunDate(answer, &d))
            return d;
        MsgBox(QStringLiteral(" You need to enter the date as DD-MM-YYYY \r\n\r\n 8 July 2009 "
                              "(08-07-2009)\r\n\r\n Please try again."),
               MsgButtons::OK, MsgIcon::Critical, QStringLiteral("Run Date"));
    }
}

std::optional<QString> AskRunNumber(const QString& source, const QString& runDateText) {
    const QString prompt = RTrim(source).toUpper() +
                           QStringLiteral("\r\n\r\n\r\nEnter Run Number for: ") + runDateText +
                           QStringLiteral("\r\n");
    for (;;) {
        const QString answer = InputBox(prompt, QStringLiteral("QEN Dos Import"), source.right(3));
        if (answer.isEmpty())
            return std::nullopt;
        if (LeadingNumber(answer) > 0)
            return answer;
        MsgBox(QStringLiteral("You must enter a number first then the description.\r\n"
                              "E.g.    \"5 Western Nationals\"  or just  \"5\""),
               MsgButtons::OK, MsgIcon::Critical, QStringLiteral("Error"));
    }
}

bool AskOverwrite(const QString& entry) {
    return MsgBox(QStringLiteral("(") + entry +
                      QStringLiteral(")  File already in Data Base.\r\n\r\n            Do you "
                                     "want to overwrite it?\r\n"),
                  MsgButtons::YesNo, MsgIcon::None, QStringLiteral("WARNING")) == MsgResult::Yes;
}

qint64 MaxRunFileSize() {
    return LargestRunFile;
}

bool DataIndexWithEntry(std::vector<RunIndexRecord>* records, QString* before) {
    const QString name = RTrim(DataIndex[1].FileName.text()).right(12);
    if (!ReadRunIndex(records) &&
        TheJournal().look(RunIndexPath()).kind != platform::FileKind::Missing)
        return false;
    if (before) {
        before->clear();
        for (const RunIndexRecord& r : *records)
            if (RTrim(r.FileName.text()).right(12) == name) {
                *before = RTrim(r.Description.text());
                break;
            }
    }
    std::erase_if(*records, [&](const RunIndexRecord& r) {
        return RTrim(r.FileName.text()).right(12) == name;
    });
    records->push_back(DataIndex[1]);
    if (!GraphOpenedWithRun)
        ExchangeSortByDateKey(*records);
    return true;
}

namespace {

// Notes hold 61 records of 400 bytes; a file of another program may hold more, never this much.
constexpr qint64 MaxInfoFileSize = 1024 * 1024;

void Refuse(const QString& text, MsgIcon icon = MsgIcon::Critical) {
    MsgBox(text, MsgButtons::OK, icon);
}

// What an import stores: the run file, its notes and its index entry.
struct ImportedRun {
    QString target;                  // the run file in the Data folder
    QByteArray bytes;                // its bytes
    std::optional<QByteArray> notes; // its info file; none for a run without notes
    QString fileName;                // the index entry
    QString description;
};

// Stores the run, its notes and its index entry as one step: after a failure, and after the
// program was stopped at any moment (once the next start has finished what was under way),
// the Data folder holds either the run that was there before, whole, or the new one, whole.
bool StoreRun(const ImportedRun& run) {
    DataIndex[1].FileName.set(run.fileName);
    DataIndex[1].Description.set(run.description);
    const QString info = InfoPathFor(run.target);
    // A set of changes an earlier import or notes save could not finish is settled before the
    // index is read; one that can no longer be finished is given up and told, once.
    const QString earlier = SettlePendingChanges();
    if (!earlier.isEmpty())
        Refuse(earlier, MsgIcon::Exclamation);
    std::vector<RunIndexRecord> records;
    if (!MakePath(DataFolder())) {
        Refuse(QStringLiteral("The run could not be written to ") + run.target +
               QStringLiteral(":\r\nThe folder ") + DataFolder() +
               QStringLiteral(" could not be made."));
        return false;
    }
    QString entryBefore;
    if (!DataIndexWithEntry(&records, &entryBefore)) {
        Refuse(QStringLiteral("The run index ") + RunIndexPath() +
               QStringLiteral(" could not be read.\r\nThe run has not been imported."));
        return false;
    }
    QByteArray index;
    for (const RunIndexRecord& r : records)
        index.append(RunIndexRecordToBytes(r));

    // The index is renamed first: once any file of the run is in place its entry is, so a set
    // cut short never leaves a run in Data that the index does not list.
    std::vector<FileChange> changes = {{RunIndexPath(), index}, {run.target, run.bytes}};
    // The new run never keeps the notes of the run it replaces: a run without notes leaves an
    // empty info file in their place, which reads as no notes.
    if (run.notes)
        changes.push_back({info, *run.notes});
    else if (TheJournal().look(info).kind != platform::FileKind::Missing)
        changes.push_back({info, QByteArray()});

    QString failed;
    QString why;
    QString told;
    const QString description = RTrim(DataIndex[1].Description.text());
    const ChangeResult result =
        ReplaceFilesTogether(changes, &failed, &why, &told,
                             {.what = QStringLiteral("the import of ") + description,
                              .runFile = run.target,
                              .entry = description,
                              .entryBefore = entryBefore});
    if (!told.isEmpty())
        Refuse(told, MsgIcon::Exclamation);
    switch (result) {
    case ChangeResult::Done:
        return true;
    case ChangeResult::Unfinished:
        // The file named is the one whose rename still failed; what happens to the set next is
        // what the next import, notes save or start does with a list it cannot finish.
        Refuse(QStringLiteral("The import of ") + run.target +
               QStringLiteral(" was cut short:\r\n") + failed + QStringLiteral("\r\n") + why +
               QStringLiteral("\r\nIt will be finished the next time the program can replace "
                              "that file (it tries again at every start, import and notes "
                              "save); an import or notes save that still cannot finish it gives "
                              "it up and says so."));
        return false;
    case ChangeResult::NothingChanged:
        break;
    }
    if (failed == info)
        Refuse(QStringLiteral("The run's notes could not be written to ") + info +
               QStringLiteral(":\r\n") + why +
               QStringLiteral("\r\nThe run has not been imported."));
    else if (IsPendingChangesPath(failed))
        Refuse(QStringLiteral("The list of renames ") + failed +
               QStringLiteral(" could not be written:\r\n") + why +
               QStringLiteral("\r\nThe run has not been imported."));
    else if (failed == RunIndexPath())
        Refuse(QStringLiteral("The run index could not be written:\r\n") + why +
               QStringLiteral("\r\nThe run has not been imported."));
    else
        Refuse(QStringLiteral("The run could not be written to ") + run.target +
               QStringLiteral(":\r\n") + why);
    return false;
}

// Whether a run is stored at `target`, or is to be once a waiting set has put it in place.
bool StoredRunThere(const QString& target) {
    return QFileInfo::exists(TheJournal().versionOf(target));
}

bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Refuses a source whose name the run index could not hold safely.
bool NameRefused(const QString& entry) {
    if (IsSafeRunFileName(entry) && entry.size() <= 12)
        return false;
    Refuse(QLatin1Char('"') + entry +
           QStringLiteral("\" cannot be the name of a stored run: it holds a path separator or "
                          "\"..\", or is longer than 12 characters.\r\nIt has not been "
                          "imported."));
    return true;
}

ImportResult ImportOwnRunFile(const QString& source, const QString& entry, const ImportProgress& ui,
                              QString* stored) {
    if (NameRefused(entry))
        return ImportResult::Skipped;
    const QString target = DataFolder() + QLatin1Char('/') + entry;
    // Importing the Data folder's own file onto itself would replace it by itself at best.
    if (SameFile(source, target)) {
        Refuse(RTrim(source).toUpper() +
               QStringLiteral("\r\n\r\nis already the stored run of the Data folder.\r\nImport "
                              "runs from another folder."));
        return ImportResult::Skipped;
    }
    // A file larger than any run is no run, as one larger than a run of its own data type is:
    // refused alike, and before it is read whole.
    const auto refuseCorrupt = [&] {
        Refuse(RTrim(source).toUpper() + QStringLiteral("\r\n\r\nIs Corrupt or Not a Tez Data "
                                                        "File\r\nand can't be imported."),
               MsgIcon::Exclamation);
        return ImportResult::Skipped;
    };
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isFile() && sourceInfo.size() > MaxRunFileSize())
        return refuseCorrupt();
    QByteArray bytes;
    if (!ReadWholeFile(source, &bytes, MaxRunFileSize())) {
        Refuse(QStringLiteral("File Not Found"), MsgIcon::None);
        return ImportResult::Skipped;
    }
    // A run the readers refuse, or whose title is damaged, could never be opened. One that ends
    // before its last sample opens with the missing samples as zeros, but stored here it would
    // be listed as a whole run.
    Run run;
    QString title;
    if (ReadRunFile(source, &run) != RunReadResult::Ok || !ReadRunTitle(source, &title) ||
        bytes.size() < qsizetype(run.SampleCount + 1) * RunSlotSize + 33)
        return refuseCorrupt();
    // The run's notes travel with it; a run without notes has none to copy.
    const QString notesSource = InfoPathFor(source);
    std::optional<QByteArray> notes;
    if (QFileInfo::exists(notesSource)) {
        notes.emplace();
        if (!ReadWholeFile(notesSource, &*notes, MaxInfoFileSize)) {
            Refuse(RTrim(notesSource).toUpper() +
                       QStringLiteral("\r\n\r\nThe notes of this run cannot be read\r\nand the "
                                      "run can't be imported."),
                   MsgIcon::Exclamation);
            return ImportResult::Skipped;
        }
    }
    if (StoredRunThere(target) && !AskOverwrite(entry))
        return ImportResult::Skipped;

    if (ui.begin)
        ui.begin(source);
    const bool ok = StoreRun({.target = target,
                              .bytes = bytes,
                              .notes = notes,
                              .fileName = entry,
                              .description = DescriptionFromTitle(title)});
    if (ui.end)
        ui.end();
    if (!ok)
        return ImportResult::Skipped;
    if (stored)
        *stored = target;
    return ImportResult::Imported;
}

QDate CreationDate(const QString& path) {
    const QFileInfo fi(path);
    const QDateTime born = fi.birthTime();
    return (born.isValid() ? born : fi.lastModified()).date();
}

ImportResult ImportDosFile(const QString& source, const QString& entry, const ImportProgress& ui,
                           QString* stored) {
    if (!QFileInfo(source).isFile()) {
        Refuse(RTrim(source).toUpper() + QStringLiteral("    Is not a QEN Dos Data File"));
        return ImportResult::Skipped;
    }
    if (QFileInfo(source).size() > MaxDosFileSize) {
        Refuse(RTrim(source).toUpper() +
               QStringLiteral("\r\n\r\nis too large to be a QEN Dos Data File.\r\nIt has not "
                              "been imported."));
        return ImportResult::Skipped;
    }
    if (DosTargetName(QDate(2000, 1, 1), entry).isEmpty()) {
        Refuse(RTrim(source).toUpper() +
               QStringLiteral("\r\n\r\ndoes not end in a three-digit run number.\r\nIt has not "
                              "been imported."));
        return ImportResult::Skipped;
    }
    // A file that cannot be imported is refused before the user is asked anything about it.
    if (const DosRead check = ReadDosFile(source, Setup); !check.ok) {
        Show(check.failure);
        return ImportResult::Skipped;
    }
    const std::optional<QDate> date = AskRunDate(entry, CreationDate(source));
    if (!date)
        return ImportResult::Stop;
    const QString runDate = ImportDateText(*date);
    const QString name = DosTargetName(*date, entry);
    const QString target = DataFolder() + QLatin1Char('/') + name;
    if (StoredRunThere(target) && !AskOverwrite(entry))
        return ImportResult::Skipped;

    if (ui.begin)
        ui.begin(source);
    DosRead read = ReadDosFile(source, Setup, ui.sample);
    if (ui.end)
        ui.end();
    if (!read.ok) {
        Show(read.failure);
        return ImportResult::Skipped;
    }
    if (read.corrupt)
        Show(DosCorruptWarning());

    const std::optional<QString> answer = AskRunNumber(source, runDate);
    if (!answer)
        return ImportResult::Skipped; // nothing written, the stored run of that name kept
    DataIndex[1].Description.set(runDate + QStringLiteral(" Run: ") + *answer);
    read.run.Title = DosRunTitle(read.header, DataIndex[1].Description.text());

    if (!StoreRun({.target = target,
                   .bytes = RunFileBytes(read.run),
                   .notes = std::nullopt,
                   .fileName = name,
                   .description = DataIndex[1].Description.text()}))
        return ImportResult::Skipped;
    if (stored)
        *stored = target;
    return ImportResult::Imported;
}

} // namespace

ImportResult ImportFile(bool ownRunFile, const QString& folder, const QString& entry,
                        const ImportProgress& ui, QString* target) {
    const QString source = QDir(folder).filePath(entry);
    return ownRunFile ? ImportOwnRunFile(source, entry, ui, target)
                      : ImportDosFile(source, entry, ui, target);
}

} // namespace tez

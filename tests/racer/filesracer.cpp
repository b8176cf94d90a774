// A copy of the program's file work in a process of its own, for the tests of two copies in one
// application folder:
//   filesracer import APP SOURCE ENTRY...  imports each run file ENTRY of SOURCE; of one given
//                                          as +ENTRY it then saves the notes, with an ET of the
//                                          run's number in seconds
//   filesracer hold APP                    holds the folder's lock, says "held" and waits to be
//                                          killed
// Prints "imported ENTRY" for each run told imported and "saved ENTRY" for each notes save
// told saved, and every message the program would have shown; ends with 0 when all went well.
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "platform/folderlock.h"
#include "runtools/importrules.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {

int Import(const QString& source, const QStringList& entries) {
    tez::platform::FakeServices fakes;
    int failures = 0;
    for (QString entry : entries) {
        const bool notes = entry.startsWith(QLatin1Char('+'));
        if (notes)
            entry.remove(0, 1);
        QString target;
        if (tez::ImportFile(true, source, entry, {}, &target) != tez::ImportResult::Imported) {
            ++failures;
            continue;
        }
        std::printf("imported %s\n", qPrintable(entry));
        std::fflush(stdout);
        if (!notes)
            continue;
        tez::DataFilePath = target;
        tez::InfoFilePath = tez::InfoPathFor(target);
        tez::RunInfoTexts form;
        // The run number is the entry's last two digits: its ET is that many seconds.
        form.fields[tez::RunInfoTexts::ET] = entry.right(3).left(2) + QStringLiteral(".5");
        form.fields[tez::RunInfoTexts::Notes] = QStringLiteral("notes of ") + entry;
        QString told;
        if (tez::SaveRunInfo(form, &told) && told.isEmpty())
            std::printf("saved %s\n", qPrintable(entry));
        else
            ++failures;
        std::fflush(stdout);
    }
    for (const auto& box : fakes.messageBox->shown) {
        std::printf("told: %s\n", qPrintable(box.text));
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

int Hold() {
    const tez::platform::FolderLockHold hold(tez::AppFolder);
    if (!hold)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    tez::AppFolder = QDir(args[2]).absolutePath();
    if (args[1] == QStringLiteral("import") && args.size() >= 4)
        return Import(args[3], args.mid(4));
    if (args[1] == QStringLiteral("hold"))
        return Hold();
    return 2;
}

// A copy of the program's file work in a process of its own, for the tests of copies in one
// application folder and of sets of changes another user's copy changes files under:
//   filesracer start APP                   starts the program in APP, as its main() does, with
//                                          the log-in passed; says "running" and waits to be
//                                          killed, or says what it was told and ends with 3
//   filesracer hold APP                    holds APP as the program does, says "held" and
//                                          waits to be killed
//   filesracer import APP SOURCE ENTRY...  imports each run file ENTRY of SOURCE; of one given
//                                          as +ENTRY it then saves the notes, with an ET of the
//                                          run's number in seconds
// Prints "imported ENTRY" for each run told imported and "saved ENTRY" for each notes save
// told saved, and every message the program would have shown ("told: ..."); ends with 0 when
// all went well.
#include "core/frmsplash.h"
#include "core/qenwin32.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "platform/folderlock.h"
#include "runtools/importrules.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {

int Tell(const tez::platform::FakeServices& fakes) {
    int told = 0;
    for (const auto& box : fakes.messageBox->shown) {
        std::printf("told: %s\n", qPrintable(QString(box.text).replace("\r\n", "|")));
        ++told;
    }
    std::fflush(stdout);
    return told;
}

[[noreturn]] void WaitToBeKilled(const char* said) {
    std::printf("%s\n", said);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int Start(const QString& folder) {
    tez::platform::FakeServices fakes;
    fakes.processor->type = 586;
    if (!QDir::setCurrent(folder))
        return 2;
    const std::unique_ptr<tez::QenWin32> window =
        tez::Main([](tez::frmSplash& s) { s.Timer1_Timer(); });
    Tell(fakes);
    if (!window)
        return 3;
    WaitToBeKilled("running");
}

int Hold(const QString& folder) {
    if (tez::platform::folderLocks().take(folder).hold != tez::platform::FolderHold::Held)
        return 1;
    WaitToBeKilled("held");
}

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
    failures += Tell(fakes);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString folder = QDir(args[2]).absolutePath();
    if (args[1] == QStringLiteral("start"))
        return Start(folder);
    tez::AppFolder = folder;
    if (args[1] == QStringLiteral("import") && args.size() >= 4)
        return Import(args[3], args.mid(4));
    if (args[1] == QStringLiteral("hold"))
        return Hold(folder);
    return 2;
}

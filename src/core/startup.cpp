#include "core/startup.h"

#include "core/fileio.h"
#include "core/frmsplash.h"
#include "core/qenwin32.h"
#include "core/runfile.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/folderlock.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QDir>
#include <QTimer>

namespace tez {

using namespace platform;

QString ProcessorQuestionText(int processorType) {
    return QStringLiteral("Your Computer CPU is a : %1\r\n"
                          "This Software Requires PENTIUM 233MMX or Better to run Properly\r\n"
                          "\r\n"
                          "            Do You want to try and run TEZ anyway ?")
        .arg(processorType);
}

QString AlreadyRunningText(const QString& folder) {
    return QStringLiteral("The program is already running in the folder\r\n") +
           QDir::toNativeSeparators(folder) +
           QStringLiteral("\r\n\r\nOnly one copy of it can work in a folder at a time: this "
                          "one ends.");
}

QString NoLocksText(const QString& folder, const QString& why) {
    return QStringLiteral("The program cannot keep other copies of it out of the folder\r\n") +
           QDir::toNativeSeparators(folder) + QStringLiteral("\r\n(") + why +
           QStringLiteral(").\r\n\r\nIt runs, but start no other copy of it in this folder "
                          "while it does.");
}

bool TakeAppFolder() {
    const FolderHoldResult taken = folderLocks().take(AppFolder);
    switch (taken.hold) {
    case FolderHold::Held:
        return true;
    case FolderHold::HeldElsewhere:
        MsgBox(AlreadyRunningText(AppFolder), MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    case FolderHold::NoLocks:
        MsgBox(NoLocksText(AppFolder, taken.why.text), MsgButtons::OK, MsgIcon::Exclamation);
        return true;
    }
    return true;
}

std::unique_ptr<QenWin32> Main(const std::function<void(frmSplash&)>& whileSplashShown) {
    const int processorType = services().processor ? services().processor->processorType() : 586;
    if (processorType < 586) {
        Beep();
        if (MsgBox(ProcessorQuestionText(processorType), MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("Processor Requirement !")) == MsgResult::No)
            return nullptr;
    }

    AppFolder = QDir::currentPath();
    // One copy of the program works in a folder at a time: before any file there is read.
    if (!TakeAppFolder())
        return nullptr;
    // A save cut short (the program killed in the middle of one) leaves its temporary file
    // beside a file that is still whole: clutter. A set of files replaced together (an
    // import, the run notes) is finished, so that no run is left half old, half new; one that
    // can no longer be, as a file of it has changed since, is told.
    if (const QString told = RepairCutShortSaves(); !told.isEmpty())
        MsgBox(told, MsgButtons::OK, MsgIcon::Exclamation);
    if (services().help)
        services().help->setHelpFile(AppFolder + QStringLiteral("/Tez.hlp"));

    // A missing or unreadable setup file is handled inside: message, setup dialog, then on.
    ReadSetup();

    bool loggedIn = false;
    {
        frmSplash splash;
        if (whileSplashShown)
            QTimer::singleShot(0, &splash,
                               [&splash, &whileSplashShown] { whileSplashShown(splash); });
        kit::ExecModal(splash);
        loggedIn = splash.LoginSucceeded();
    }
    if (!loggedIn)
        return nullptr;

    auto window = std::make_unique<QenWin32>();
    window->show();
    return window;
}

} // namespace tez

#include "core/startup.h"

#include "core/fileio.h"
#include "core/frmsplash.h"
#include "core/qenwin32.h"
#include "core/runfile.h"
#include "core/setupfile.h"
#include "core/state.h"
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

std::unique_ptr<QenWin32> Main(const std::function<void(frmSplash&)>& whileSplashShown) {
    const int processorType = services().processor ? services().processor->processorType() : 586;
    if (processorType < 586) {
        Beep();
        if (MsgBox(ProcessorQuestionText(processorType), MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("Processor Requirement !")) == MsgResult::No)
            return nullptr;
    }

    AppFolder = QDir::currentPath();
    // A save cut short (the program killed in the middle of one) leaves its temporary file
    // beside a file that is still whole: clutter. A set of files replaced together (an
    // import, the run notes) is finished, so that no run is left half old, half new.
    RepairCutShortSaves();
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

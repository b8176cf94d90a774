#pragma once
// The platform services the program uses, one instance each, swapped for fakes by tests.

#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/system.h"

#include <memory>

namespace tez::platform {

struct Services {
    std::shared_ptr<MessageBoxService> messageBox;
    std::shared_ptr<InputBoxService> inputBox;
    std::shared_ptr<BeepService> beep;
    std::shared_ptr<ProcessorInfo> processor;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<HelpService> help;
    std::shared_ptr<PrinterService> printer;
};

// The services in force; the Qt ones unless a test installed others.
Services& services();
// Installs the Qt implementations (the program does this at start).
void installQtServices();

} // namespace tez::platform

namespace tez {

// The program's title, shown on a message box that has no title of its own.
inline constexpr const char* ProgramTitle = "TEZ";

// A message box in the program's usual shape; an empty title becomes the program title.
platform::MsgResult MsgBox(const QString& text,
                           platform::MsgButtons buttons = platform::MsgButtons::OK,
                           platform::MsgIcon icon = platform::MsgIcon::None,
                           const QString& title = QString(), int defaultButton = 1);
// An input box; Cancel gives "".
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());
void Beep();
QDateTime Now();

} // namespace tez

/*
 * Keeps the single set of platform services, fills it with the Qt implementations, and routes the
 * program's message box, input box, beep and clock helpers through it. Each helper checks its
 * service first: with none installed, a message box answers Cancel, an input box gives an empty
 * text, a beep does nothing and the time comes from Qt directly.
 */
#include "platform/services.h"

#include "platform/qt_printer.h"
#include "platform/qt_services.h"

namespace tez::platform {

Services& services() {
    // Built on the first call and shared by every caller after it.
    static Services s;
    return s;
}

void installQtServices() {
    auto& s = services();
    s.messageBox = std::make_shared<QtMessageBox>();
    s.inputBox = std::make_shared<QtInputBox>();
    s.beep = std::make_shared<QtBeep>();
    s.processor = std::make_shared<HostProcessorInfo>();
    s.clock = std::make_shared<SystemClock>();
    s.help = std::make_shared<QtHelp>();
    s.printer = std::make_shared<QtPrinter>();
}

} // namespace tez::platform

namespace tez {

using namespace platform;

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 int defaultButton) {
    MsgBoxRequest r{text, buttons, icon, title.isEmpty() ? QString(ProgramTitle) : title,
                    defaultButton};
    if (!services().messageBox)
        return MsgResult::Cancel;
    return services().messageBox->show(r);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (!services().inputBox)
        return QString();
    return services().inputBox->ask(prompt, title.isEmpty() ? QString(ProgramTitle) : title,
                                    defaultText);
}

void Beep() {
    if (services().beep)
        services().beep->beep();
}

QDateTime Now() {
    return services().clock ? services().clock->now() : QDateTime::currentDateTime();
}

} // namespace tez

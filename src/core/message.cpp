/*
 * Shows a Message as an OK box, beeping first when its beep flag is set.
 */
#include "core/message.h"

#include "platform/services.h"

namespace tez {

void Show(const Message& message) {
    if (message.beep)
        Beep();
    MsgBox(message.text, platform::MsgButtons::OK, message.icon, message.title,
           message.defaultButton);
}

} // namespace tez

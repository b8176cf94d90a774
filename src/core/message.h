#pragma once
// A message box described as a value: routines that must not reach into windows say what went
// wrong with one, and their caller shows it.

#include "platform/dialogs.h"

#include <QString>

namespace tez {

struct Message {
    QString text;
    platform::MsgIcon icon = platform::MsgIcon::None;
    QString title{};       // empty: the program's title
    int defaultButton = 1; // of an OK box: 2 asks for the second button as the default
    bool beep = false;     // a beep goes before the box
};

// Beeps when asked and shows the message in an OK box.
void Show(const Message& message);

} // namespace tez

#pragma once
// The checks that the setup dialogs run when an entry box loses the focus, and the live
// final-drive ratio: plain functions on the box texts.

#include <QString>

namespace tez::setupform {

// What a lost-focus check asks the window to do. An accepted entry asks for nothing and the
// box keeps its text exactly as typed.
struct EntryCheck {
    bool accepted = true;
    bool beep = false;
    QString text;           // the box's new text when not accepted
    bool focusBack = false; // the focus goes back into the box
};

// Engine, clutch, pinion and speed corrections: a number from 1 to 5, else beep, "1", focus back.
EntryCheck CheckCorrection(const QString& text);
// Serial number: its leading number must give a whole number from 1 to 32767 (the field is
// 16 bits), else the box is emptied and keeps the focus, without a beep.
EntryCheck CheckSerialNumber(const QString& text);
// Magnify box: a number from 0 to 50 (fractions pass), else beep, "0", focus back.
EntryCheck CheckMagnify(const QString& text);

// Label_Diff_Ratio: "Ratio = " and crown / pinion as "#0.00" when both leading numbers are
// above 0; otherwise the label keeps `previous`.
QString DiffRatioCaption(const QString& crownText, const QString& pinionText,
                         const QString& previous);

} // namespace tez::setupform

#pragma once
// A channel's magnify and raise-scale values as the setup dialog's Graph page and the display
// options show them: box and list contents to stored bytes and back, and "Restore Defaults".

#include "core/records.h"

#include <QString>

#include <array>

namespace tez::setupform {

inline constexpr int ChannelCount = 25; // the display channel plan 0..24
inline constexpr int RaiseStep = 20;    // one list entry lifts the zero line 20 graph units
inline constexpr int RaiseEntries = 11; // "0%" .. "10%"

// Text of a magnify box for a stored ChannelMagnify: the entered value (stored - 1), "0" for 0.
QString MagnifyText(Byte stored);
// ChannelMagnify for a box text: its number + 1 rounded, kept within 1..255.
Byte MagnifyStored(const QString& text);

// Raise-scale list entry for a stored ChannelOffset; -1 (no entry) for 220 and above.
int RaiseEntryFor(Byte storedOffset);
// ChannelOffset for the list: the chosen entry times 20. A list whose text was typed and names
// an entry stores that entry; any other text keeps `previous` when it is a value the list can
// show (rounded down to its step), else 0. Always one of 0, 20 .. 200.
Byte RaiseStored(int entry, const QString& typedText, Byte previous);

// "Restore Defaults" of the magnify tab: every box "0", slip "8", drive ratio "50", tyre
// growth "10".
void RestoreMagnifyDefaults(std::array<QString, ChannelCount>& boxes);
// "Restore Defaults" of the raise tab: exhaust k gets entry k - 1, every other channel "0%".
void RestoreRaiseDefaults(std::array<int, ChannelCount>& entries);

} // namespace tez::setupform

/*
 * Converts between what the Graph page's magnify boxes and raise lists show and the bytes stored
 * for each channel, and fills the boxes and lists with their defaults.
 */
#include "setup/channelscale.h"

#include "core/numtext.h"
#include "setup/setuplists.h"

#include <algorithm>

namespace tez::setupform {

QString MagnifyText(Byte stored) {
    return stored == 0 ? QStringLiteral("0") : QString::number(int(stored) - 1);
}

Byte MagnifyStored(const QString& text) {
    // For example, "7" gives 8, and "-5" gives -4, which is clamped to 1. So MagnifyText shows a
    // stored 1 as "0", the same as a stored 0.
    const std::int64_t v = RoundEven(LeadingNumber(text) + 1.0);
    return Byte(std::clamp<std::int64_t>(v, 1, 255));
}

int RaiseEntryFor(Byte storedOffset) {
    // Integer division rounds down: a stored 45 gives entry 2, and a stored 220 gives 11, which is
    // past the last entry.
    const int entry = storedOffset / RaiseStep;
    return entry < RaiseEntries ? entry : -1;
}

Byte RaiseStored(int entry, const QString& typedText, Byte previous) {
    // Fallback order: the chosen entry, then typed text that matches a list entry, then the
    // previous byte, then 0.
    if (entry < 0 || entry >= RaiseEntries)
        entry = int(RaiseScaleEntries().indexOf(typedText.trimmed()));
    if (entry < 0)
        entry = RaiseEntryFor(previous);
    return Byte(entry < 0 ? 0 : entry * RaiseStep);
}

void RestoreMagnifyDefaults(std::array<QString, ChannelCount>& boxes) {
    boxes.fill(QStringLiteral("0"));
    boxes[Chan::Slip] = QStringLiteral("8");
    boxes[Chan::Ratio] = QStringLiteral("50");
    boxes[Chan::TyreGrowth] = QStringLiteral("10");
}

void RestoreRaiseDefaults(std::array<int, ChannelCount>& entries) {
    entries.fill(0);
    for (int k = 1; k <= 8; ++k)
        entries[Chan::Exhaust1 + k - 1] = k - 1;
}

} // namespace tez::setupform

#pragma once
// The logger settings write: the wire values of the settings dialog's boxes, their range check
// in its fixed order, the 32-byte block they make and the write itself ("S", guard, block).

#include "core/records.h"
#include "logger/loggersettings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tez {

// --- Wire values ------------------------------------------------------------------------------

// The pulse period in 4-microsecond ticks of an rpm: Fix(60 / (rpm x 0.000004)) for 1 rpm or
// more, 0 below. Empty when the period does not fit the logger's 16-bit word (below 229 rpm).
std::optional<std::uint16_t> PeriodOfRpm(double rpm);
// Hundredths of a second of a time, truncated: Fix(seconds x 100); empty beyond 16 bits.
std::optional<std::uint16_t> HundredthsOf(double seconds);
// A teeth count as its byte: rounded, halves to the even neighbour; empty beyond 0..255.
std::optional<Byte> TeethByte(double teeth);

// The memory code as the settings dialog shows it ("32k", "128k", "512k", "60k" for 1 to 4),
// "" for other codes. (The firmware code shows as the run title has it, FirmwareText.)
QString MemoryTypeText(int code);

// --- The entry boxes ----------------------------------------------------------------------------

// The dialog's eleven entry boxes, in the order the range check takes them.
enum class ObcBox {
    RecordOnRpm,
    CrankTeeth,
    ClutchTeeth,
    PreLaunchRpm,
    ShiftRpm1,
    ShiftRpm2,
    ShiftRpm3,
    ShiftRpm4,
    ShiftTime2,
    ShiftTime3,
    ShiftTime4,
};
inline constexpr int ObcBoxCount = 11;
using ObcTexts = std::array<QString, ObcBoxCount>; // indexed by ObcBox

// The object name of a box ("Label_RoRpm", "Label_GR1"...).
const char* ObcBoxName(ObcBox box);
// The text a refused box passes to the range message ("Record on RPM. Range 0 or 229 to 65000"...).
QString ObcRangeText(ObcBox box);
// What a box is filled with from the logger's settings, on load and when it is set back: its
// text, the number that text shows and the logger's own wire value it stands for (period,
// hundredths or teeth byte). The rpm boxes show the rpm of the logger's periods in full, not
// the record's 16-bit rpm.
struct ObcFill {
    QString text;
    double shown = 0;
    std::uint16_t wire = 0;
};
using ObcFills = std::array<ObcFill, ObcBoxCount>; // indexed by ObcBox
ObcFill ObcReportedFill(ObcBox box, const LoggerSettingsRecord& s, const ReportedWords& words);
inline QString ObcReportedText(ObcBox box, const LoggerSettingsRecord& s,
                               const ReportedWords& words) {
    return ObcReportedFill(box, s, words).text;
}
// True when the logger model has no shift light: the frame is hidden and its boxes hold "0".
bool ModelWithoutShiftLight(int modelNo);
// The fills of the dialog's eleven boxes: what the logger reported, except that the boxes of the
// shift-light frame hold "0" (and stand for 0) on a model without a shift light.
ObcFills ObcLoadFills(const LoggerSettingsRecord& s, const ReportedWords& words, int modelNo);

// The boxes refused by the range check, in check order. A box that still stands for its fill
// (the logger's own value, shown as it reported it) is never refused: what the dialog shows
// can be saved as shown. Any other box is refused when its number is out of its range, or when
// it is in range but its wire value cannot be sent (an rpm below 229 whose period exceeds 16
// bits, teeth that round to 256). Rpm and time boxes must hold a number and nothing else; teeth
// boxes are read by their leading number, none counting as 0.
std::vector<ObcBox> RefusedBoxes(const ObcTexts& boxes, const ObcFills& fills);

// The identity the logger reported, sent back as it was.
struct LoggerIdentity {
    Byte dataType = 0;
    Byte model = 0;
    Byte firmware = 0;
    Byte memory = 0;
    Integer serial = 0;
};
// The identity in the shared variables (DataType, LoggerModelNo, ...).
LoggerIdentity ReportedIdentity();

// The 32-byte settings block of boxes that passed the range check. `pprPositions` are the
// selected positions of the four pick-up lists (-1 for none): the codes sent are position + 1.
// A box that still stands for its fill sends the wire value it was filled with, so a block
// saved unchanged goes back as it came; an edited box goes out as its number converts.
std::array<Byte, 32> SettingsBlockOf(const LoggerIdentity& id,
                                     const std::array<int, 4>& pprPositions, const ObcTexts& boxes,
                                     const ObcFills& fills);

// --- The write --------------------------------------------------------------------------------

enum class WriteOutcome {
    Written,  // every byte sent and every reply came
    NoAnswer, // a reply did not come: the write stopped there, the settings may not be stored
};

// The settings write on the open port: one byte drained (nothing waiting is no fault), "S",
// the eight guard bytes and the 32 bytes of the block, each as one exchange. Stops at the first
// reply that does not come. Leaves the port open.
WriteOutcome WriteLoggerSettings(const std::array<Byte, 32>& block);

} // namespace tez

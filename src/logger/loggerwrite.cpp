/*
 * Turns the settings dialog's eleven boxes into the logger's wire values and back. ObcLoadFills
 * gives each box its fill from what the logger reported. RefusedBoxes checks the edited texts
 * against the rule table, which must keep the order of ObcBox. SettingsBlockOf then packs the
 * identity, the pick-up codes and the box values into the 32-byte block, and WriteLoggerSettings
 * sends it after the command and the guard bytes. A box that still stands for its fill passes both
 * steps unchanged, so an untouched setting goes back as the exact word it came as.
 */
#include "logger/loggerwrite.h"

#include "core/numtext.h"
#include "core/state.h"
#include "logger/loggerwire.h"
#include "logger/seriallink.h"

namespace tez {

// Traced: 1000 rpm gives Fix(60 / 0.004) = 15000 ticks; 229 rpm gives 65502, which fits, while 228
// rpm gives 65789 and is empty. The negated test also sends NaN to period 0.
std::optional<std::uint16_t> PeriodOfRpm(double rpm) {
    if (!(rpm >= 1))
        return std::uint16_t(0);
    const double period = Fix(60.0 / (rpm * 0.000004));
    if (period > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(period);
}

// For example, 1.5 s gives 150. Times of 655.36 s and up exceed 65535 and are empty, and so is any
// negative time.
std::optional<std::uint16_t> HundredthsOf(double seconds) {
    const double h = Fix(seconds * 100.0);
    if (h < 0 || h > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(h);
}

// 2.5 rounds to 2 and 3.5 to 4; 255.5 rounds to 256 and is empty.
std::optional<Byte> TeethByte(double teeth) {
    const std::int64_t n = RoundEven(teeth);
    if (n < 0 || n > 255)
        return std::nullopt;
    return static_cast<Byte>(n);
}

QString MemoryTypeText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("32k");
    case 2:
        return QStringLiteral("128k");
    case 3:
        return QStringLiteral("512k");
    case 4:
        return QStringLiteral("60k");
    default:
        return {};
    }
}

namespace {

enum class Reading { Rpm, Teeth, Time };

struct BoxRule {
    const char* name;
    const char* rangeText;
    Reading reading;
};

// One rule per box, indexed by the ObcBox value, so the rows must follow the enum's order exactly.
const BoxRule Rules[ObcBoxCount] = {
    {"Label_RoRpm", "Record on RPM. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_GR1", "Motorcycle Crankshaft Reduction Gear teeth. Range 1 to 255", Reading::Teeth},
    {"Label_GR2", "Motorcycle Clutch Bracket Reduction Gear teeth. Range 1 to 255", Reading::Teeth},
    {"Label_PreStartRPM", "Pre Lounch RPM threshhold. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_MR1", "Shift Light threshhold. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_MR2", "Shift Light threshhold changes. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_MR3", "Shift Light threshhold changes. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_MR4", "Shift Light threshhold changes. Range 0 or 229 to 65000", Reading::Rpm},
    {"Label_MT2", "Shift Light threshhold changes sec", Reading::Time},
    {"Label_MT3", "Shift Light threshhold changes sec", Reading::Time},
    {"Label_MT4", "Shift Light threshhold changes sec", Reading::Time},
};

const BoxRule& rule(ObcBox box) {
    return Rules[static_cast<int>(box)];
}

// The number a box holds for its wire value: teeth by their leading number, the others only
// when the whole text is one (empty when it is not).
std::optional<double> boxNumber(ObcBox box, const QString& text) {
    if (rule(box).reading == Reading::Teeth)
        return LeadingNumber(text);
    double v = 0;
    if (!IsStrictNumber(text, &v))
        return std::nullopt;
    return v;
}

bool accepted(ObcBox box, const QString& text, const ObcFill& fill) {
    // The fill test comes first, so an unchanged box passes even outside its range: period 230
    // fills the box with 65217 rpm, which is accepted as shown.
    if (BoxStandsFor(text, fill.text, fill.shown))
        return true;
    const std::optional<double> n = boxNumber(box, text);
    if (!n)
        return false;
    const double v = *n;
    switch (rule(box).reading) {
    case Reading::Rpm:
        // Below 1 rpm the period is 0; from 1 to 228 rpm it takes more than 16 bits (the
        // slowest the word holds, period 65535, is 228.9 rpm): the range the message names.
        return v >= 0 && v < 65001 && PeriodOfRpm(v).has_value();
    case Reading::Teeth:
        // Teeth of 255.5 lie below 256 but round to 256, so the TeethByte test refuses them.
        return v > 0 && v < 256 && TeethByte(v).has_value();
    case Reading::Time:
        // Staying below 655 keeps the hundredths at 65499 or less.
        return v >= 0 && v < 655 && HundredthsOf(v).has_value();
    }
    return false;
}

// High byte first: 15000 (0x3A98) goes out as 0x3A, then 0x98.
void put16(std::array<Byte, 32>& b, int at, std::uint16_t v) {
    b[static_cast<size_t>(at)] = static_cast<Byte>(v >> 8);
    b[static_cast<size_t>(at + 1)] = static_cast<Byte>(v & 0xFF);
}

} // namespace

const char* ObcBoxName(ObcBox box) {
    return rule(box).name;
}

QString ObcRangeText(ObcBox box) {
    return QString::fromLatin1(rule(box).rangeText);
}

namespace {

// An rpm box's fill of a period the logger reported: its rpm in full, also above 65000 (the
// periods up to 230), which the box holds as the logger's own value.
ObcFill rpmFill(std::uint16_t period) {
    // Period 15000 fills the box with "1000", which stands for wire 15000; period 230 gives 65217.
    const Long rpm = RpmOfPeriod(period);
    return {PlainText(double(rpm)), double(rpm), period};
}

ObcFill teethFill(Byte teeth) {
    return {PlainText(teeth), double(teeth), teeth};
}

// A stage time's fill: the seconds in single precision, as the settings record holds them.
ObcFill timeFill(std::uint16_t hundredths) {
    // 150 hundredths fill the box with 1.5, held as a float before it is shown.
    const auto seconds = static_cast<float>(hundredths / 100.0);
    return {PlainTextSingle(seconds), double(seconds), hundredths};
}

// PreLaunchRpm counts as part of the frame; only the record-on rpm and the two teeth boxes lie
// outside it.
bool inShiftLightFrame(ObcBox b) {
    return b != ObcBox::RecordOnRpm && b != ObcBox::CrankTeeth && b != ObcBox::ClutchTeeth;
}

} // namespace

ObcFill ObcReportedFill(ObcBox box, const LoggerSettingsRecord& s, const ReportedWords& w) {
    // shiftPeriod and shiftTime are read from index 1 and 2 up; stage 1 has no time box, and
    // SettingsBlockOf sends 0 for it.
    switch (box) {
    case ObcBox::RecordOnRpm:
        return rpmFill(w.recordOnPeriod);
    case ObcBox::CrankTeeth:
        return teethFill(s.CrankTeeth);
    case ObcBox::ClutchTeeth:
        return teethFill(s.ClutchTeeth);
    case ObcBox::PreLaunchRpm:
        return rpmFill(w.preLaunchPeriod);
    case ObcBox::ShiftRpm1:
        return rpmFill(w.shiftPeriod[1]);
    case ObcBox::ShiftRpm2:
        return rpmFill(w.shiftPeriod[2]);
    case ObcBox::ShiftRpm3:
        return rpmFill(w.shiftPeriod[3]);
    case ObcBox::ShiftRpm4:
        return rpmFill(w.shiftPeriod[4]);
    case ObcBox::ShiftTime2:
        return timeFill(w.shiftTime[2]);
    case ObcBox::ShiftTime3:
        return timeFill(w.shiftTime[3]);
    case ObcBox::ShiftTime4:
        return timeFill(w.shiftTime[4]);
    }
    return {};
}

bool ModelWithoutShiftLight(int modelNo) {
    return modelNo == 22 || modelNo > 25;
}

ObcFills ObcLoadFills(const LoggerSettingsRecord& s, const ReportedWords& w, int modelNo) {
    const bool noShiftLight = ModelWithoutShiftLight(modelNo);
    ObcFills fills;
    for (int k = 0; k < ObcBoxCount; ++k) {
        const auto b = static_cast<ObcBox>(k);
        // On such a model, each frame box shows "0" and stands for wire 0, so an untouched box
        // sends 0 rather than the logger's word.
        fills[static_cast<size_t>(k)] = noShiftLight && inShiftLightFrame(b)
                                            ? ObcFill{QStringLiteral("0"), 0, 0}
                                            : ObcReportedFill(b, s, w);
    }
    return fills;
}

std::vector<ObcBox> RefusedBoxes(const ObcTexts& boxes, const ObcFills& fills) {
    std::vector<ObcBox> refused;
    // Boxes are checked in enum order, so the refused list comes out in that order.
    for (int k = 0; k < ObcBoxCount; ++k) {
        const auto box = static_cast<ObcBox>(k);
        if (!accepted(box, boxes[static_cast<size_t>(k)], fills[static_cast<size_t>(k)]))
            refused.push_back(box);
    }
    return refused;
}

LoggerIdentity ReportedIdentity() {
    // The shared identity values are narrowed to bytes; the serial keeps its Integer width.
    return {static_cast<Byte>(DataType), static_cast<Byte>(LoggerModelNo),
            static_cast<Byte>(FirmwareCode), static_cast<Byte>(MemoryCode), LoggerSerial};
}

std::array<Byte, 32> SettingsBlockOf(const LoggerIdentity& id,
                                     const std::array<int, 4>& pprPositions, const ObcTexts& boxes,
                                     const ObcFills& fills) {
    // Each box's wire value: the fill's while the box stands for it, else its number converted.
    auto wire = [&](ObcBox b, auto convert) {
        const QString& text = boxes[static_cast<size_t>(b)];
        const ObcFill& fill = fills[static_cast<size_t>(b)];
        // BoxValue gets the fill and a fallback that converts the box's number. An unreadable
        // number counts as 0, and a value that does not convert is sent as 0, which is why the
        // block expects boxes that RefusedBoxes has passed.
        return BoxValue(text, fill.text, fill.wire, fill.shown, [&] {
            return static_cast<std::uint16_t>(convert(boxNumber(b, text).value_or(0)).value_or(0));
        });
    };
    auto period = [&](ObcBox b) { return wire(b, PeriodOfRpm); };
    auto hundredths = [&](ObcBox b) { return wire(b, HundredthsOf); };
    // A teeth wire value is at most 255, from the fill's byte or from TeethByte, so the cast to
    // Byte keeps it whole.
    auto teeth = [&](ObcBox b) { return static_cast<Byte>(wire(b, TeethByte)); };
    std::array<Byte, 32> b{};
    b[0] = id.dataType;
    b[1] = id.model;
    b[2] = id.firmware;
    b[3] = id.memory;
    // Pick-up codes are position + 1: position -1 (none) sends 0, and position 2 sends 3.
    for (int k = 0; k < 4; ++k)
        b[static_cast<size_t>(4 + k)] = static_cast<Byte>(
            pprPositions[static_cast<size_t>(k)] < 0 ? 0
                                                     : pprPositions[static_cast<size_t>(k)] + 1);
    // The serial's low 16 bits go into bytes 8 and 9, high byte first.
    put16(b, 8, static_cast<std::uint16_t>(id.serial));
    put16(b, 10, period(ObcBox::RecordOnRpm));
    b[12] = teeth(ObcBox::CrankTeeth);
    b[13] = teeth(ObcBox::ClutchTeeth);
    put16(b, 14, period(ObcBox::PreLaunchRpm));
    put16(b, 16, period(ObcBox::ShiftRpm1));
    put16(b, 18, 0); // the first stage starts at once
    put16(b, 20, period(ObcBox::ShiftRpm2));
    put16(b, 22, hundredths(ObcBox::ShiftTime2));
    put16(b, 24, period(ObcBox::ShiftRpm3));
    put16(b, 26, hundredths(ObcBox::ShiftTime3));
    put16(b, 28, period(ObcBox::ShiftRpm4));
    put16(b, 30, hundredths(ObcBox::ShiftTime4));
    return b;
}

WriteOutcome WriteLoggerSettings(const std::array<Byte, 32>& block) {
    // A byte left over from the settings read is dropped; nothing waiting is the usual case.
    ReceiveByte();
    // The command goes out through SendByte; only the guard and block bytes are checked for a
    // reply.
    TxByte = CmdSettingsWrite;
    SendByte(1);
    auto exchange = [](Byte b) {
        TxByte = b;
        // A reply counts as come when the receive time-out counter did not move during the
        // exchange.
        const long before = ReceiveTimeOuts();
        ExchangeByte();
        return ReceiveTimeOuts() == before;
    };
    // The guard goes before the block; returning at the first silent byte leaves the rest unsent.
    for (Byte g : SettingsWriteGuard)
        if (!exchange(g))
            return WriteOutcome::NoAnswer;
    for (Byte b : block)
        if (!exchange(b))
            return WriteOutcome::NoAnswer;
    return WriteOutcome::Written;
}

} // namespace tez

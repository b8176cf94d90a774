#include "logger/loggersettings.h"

#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"

namespace tez {

ReportedWords LoggerReportedWords;

Long RpmOfPeriod(std::uint16_t period) {
    return period == 0 ? 0 : static_cast<Long>(RoundEven(60.0 / (period * 0.000004)));
}

namespace {

// The read gives up at its first time-out: a logger that fell silent would otherwise cost one
// time-out for every byte of the block still to come. Later fields keep what they held.
long timeOutsAtStart = 0;
bool gaveUp() {
    return ReceiveTimeOuts() != timeOutsAtStart;
}

Byte exchanged(Byte current) {
    if (gaveUp())
        return current;
    ExchangeByte();
    return RxByte;
}

// The record's 16-bit rpm, and the period itself beside it.
Integer periodRpm(Integer current, std::uint16_t& reported) {
    if (gaveUp())
        return current;
    ReceiveRpm();
    reported = static_cast<std::uint16_t>(RxWord);
    return static_cast<Integer>(RxRpm);
}

float hundredths(float current, std::uint16_t& reported) {
    if (gaveUp())
        return current;
    ReceiveWord();
    reported = static_cast<std::uint16_t>(RxWord);
    return static_cast<float>(RxWord / 100.0);
}

} // namespace

void ReadLoggerSettings() {
    TxByte = CmdDump;
    timeOutsAtStart = ReceiveTimeOuts();
    ExchangeByte(); // the dump's first reply carries nothing
    DataType = exchanged(DataType);
    LoggerModelNo = exchanged(LoggerModelNo);
    FirmwareCode = exchanged(FirmwareCode);
    MemoryCode = exchanged(MemoryCode);
    auto& s = LoggerSettings;
    auto& w = LoggerReportedWords;
    s.EnginePpr = exchanged(s.EnginePpr);
    s.InputPpr = exchanged(s.InputPpr);
    s.OutputPpr = exchanged(s.OutputPpr);
    s.FrontWheelPpr = exchanged(s.FrontWheelPpr);
    if (!gaveUp()) {
        ReceiveWord();
        LoggerSerial = Wrap16(RxWord);
        if (LoggerSerial == 0)
            LoggerSerial = Setup.SerialNo;
    }
    RpmFactor = 1.0;
    s.RecordOnRpm = periodRpm(s.RecordOnRpm, w.recordOnPeriod);
    s.CrankTeeth = exchanged(s.CrankTeeth);
    s.ClutchTeeth = exchanged(s.ClutchTeeth);
    s.PreLaunchRpm = periodRpm(s.PreLaunchRpm, w.preLaunchPeriod);
    s.ShiftRpm1 = periodRpm(s.ShiftRpm1, w.shiftPeriod[1]);
    s.ShiftTime1 = hundredths(s.ShiftTime1, w.shiftTime[1]);
    s.ShiftRpm2 = periodRpm(s.ShiftRpm2, w.shiftPeriod[2]);
    s.ShiftTime2 = hundredths(s.ShiftTime2, w.shiftTime[2]);
    s.ShiftRpm3 = periodRpm(s.ShiftRpm3, w.shiftPeriod[3]);
    s.ShiftTime3 = hundredths(s.ShiftTime3, w.shiftTime[3]);
    s.ShiftRpm4 = periodRpm(s.ShiftRpm4, w.shiftPeriod[4]);
    s.ShiftTime4 = hundredths(s.ShiftTime4, w.shiftTime[4]);
}

} // namespace tez

#include "logger/loggersettings.h"

#include "core/state.h"
#include "logger/seriallink.h"

namespace tez {

namespace {

Byte exchanged() {
    ExchangeByte();
    return RxByte;
}

Integer periodRpm() {
    ReceiveRpm();
    return static_cast<Integer>(RxRpm);
}

float hundredths() {
    ReceiveWord();
    return static_cast<float>(RxWord / 100.0);
}

} // namespace

void ReadLoggerSettings() {
    TxByte = CmdDump;
    ExchangeByte(); // the dump's first reply carries nothing
    DataType = exchanged();
    LoggerModelNo = exchanged();
    FirmwareCode = exchanged();
    MemoryCode = exchanged();
    auto& s = LoggerSettings;
    s.EnginePpr = exchanged();
    s.InputPpr = exchanged();
    s.OutputPpr = exchanged();
    s.FrontWheelPpr = exchanged();
    ReceiveWord();
    LoggerSerial = Wrap16(RxWord);
    if (LoggerSerial == 0)
        LoggerSerial = Setup.SerialNo;
    RpmFactor = 1.0;
    s.RecordOnRpm = periodRpm();
    s.CrankTeeth = exchanged();
    s.ClutchTeeth = exchanged();
    s.PreLaunchRpm = periodRpm();
    s.ShiftRpm1 = periodRpm();
    s.ShiftTime1 = hundredths();
    s.ShiftRpm2 = periodRpm();
    s.ShiftTime2 = hundredths();
    s.ShiftRpm3 = periodRpm();
    s.ShiftTime3 = hundredths();
    s.ShiftRpm4 = periodRpm();
    s.ShiftTime4 = hundredths();
}

} // namespace tez

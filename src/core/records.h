#pragma once
// The records shared by every subsystem: the setup, a logger's settings, a run's samples and
// trailers. Plain data; their byte layouts are written field by field by the file code.

#include "core/numtext.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tez {

using Integer = std::int16_t; // 16-bit signed
using Long = std::int32_t;    // 32-bit signed
using Byte = std::uint8_t;
using Flag = std::int16_t; // 0 false, -1 true

inline constexpr Flag True = -1;
inline constexpr Flag False = 0;
inline bool isSet(Flag f) {
    return f == True;
}

// The whole software setup, stored in Tez.Cfg. Arrays declared "(1 To n)" are indexed from 1
// here too: element 0 is unused and never written.
struct SetupRecord {
    Long Reserved0 = 0;
    Long EngineColour = 0;
    Long InputColour = 0;
    Long OutputColour = 0;
    Long ClutchColour = 0;
    Long MphColour = 0;
    std::array<Long, 9> AnalogColour{};  // 1..8
    std::array<Long, 9> ExhaustColour{}; // 1..8
    Long SlipColour = 0;
    Long RatioColour = 0;
    Long RoCoSColour = 0;
    FixedText<25> DriverName;
    Integer SerialNo = 0;
    std::array<FixedText<8>, 9> AnalogName{}; // 1..8
    std::array<float, 9> AFactor{};           // 1..8
    std::array<float, 9> Zero{};              // 1..8
    Integer CommPort = 0;
    Integer NumberOfGears = 0;
    std::array<double, 6> GearRatio{}; // 1..5
    float Weight = 0;
    float WheelDiameter = 0;
    float PinionTeeth = 0;
    float CrownTeeth = 0;
    float EngineCorrection = 0;
    float ClutchCorrection = 0;
    float PinionCorrection = 0;
    Flag EngineVisible = 0;
    Flag InputVisible = 0;
    Flag OutputVisible = 0;
    Flag RoCoSVisible = 0;
    Flag RatioVisible = 0;
    Flag SlipVisible = 0;
    std::array<Flag, 9> AnalogVisible{};  // 1..8
    std::array<Flag, 9> ExhaustVisible{}; // 1..8
    Flag MphVisible = 0;
    std::array<FixedText<17>, 11> InfoName{}; // 1..10
    std::array<Byte, 9> Decimals{};           // 1..8
    Long Reserved1 = 0;
    Flag ClutchVisible = 0;
    double RearWheelDiameter = 0;
    Byte MaxRpmIndex = 0;
    Byte GraphResolution = 0;
    std::array<Byte, 9> AnalogType{}; // 1..8
    float FlowRange = 0;
    float SpeedCorrection = 0;
    Integer DataType = 0;
    std::array<Byte, 9> UseOnPitRun{}; // 1..8
    Flag ExhaustUnit = 0;
    Integer GraphScaleMode = 0;
    Long GraphBackColour = 0;
    double GearRatio6 = 0;
    Byte DisableDatePrompt = 0;
    Byte DisableWheelPrompt = 0;
    Byte PasswordOnStart = 0;
    QByteArray Password; // the stored form (digest text, or an older file's clear password)
    Byte CustomScaleX = 0;
    Byte CustomScaleY = 0;
    Byte VehicleType = 0;
    Byte FuelType = 0;
    std::array<Byte, 7> Reserved2{};
    std::array<Byte, 9> SensorModel{}; // 1..8
    Flag TyreGrowthVisible = 0;
    Long TyreGrowthColour = 0;
    Byte GridStyle = 0;
    Byte OverlayStyle = 0;
    Byte OverlayColours = 0;
    std::array<Byte, 25> ChannelOffset{};  // 0..24, display channel plan
    std::array<Byte, 25> ChannelMagnify{}; // 0..24, display channel plan
    std::array<Integer, 9> RangeLow{};     // 1..8
    std::array<Byte, 25> ChannelSmooth{};  // 0..24, smoothing plan
    std::array<Flag, 2> DownloadMode{};    // 0..1; element 1 set = two samples per exchange
};

// Display channel plan of ChannelOffset and ChannelMagnify.
namespace Chan {
inline constexpr int Engine = 0, Clutch = 1, Input = 2, Output = 3, Slip = 4, Ratio = 5, RoCoS = 6,
                     Speed = 7, Analog1 = 8, Exhaust1 = 16, TyreGrowth = 24;
}
// Smoothing plan of ChannelSmooth.
namespace Smooth {
inline constexpr int Engine = 0, Clutch = 1, Input = 2, Slip = 3, Ratio = 4, Speed = 5, RoCoS = 6,
                     Output = 7, TyreGrowth = 8, Exhaust1 = 9, Analog1 = 17;
}

// The logger's own settings as stored in slot 2 of a run file (34 bytes).
struct LoggerSettingsRecord {
    Byte EnginePpr = 0;
    Byte InputPpr = 0;
    Byte OutputPpr = 0;
    Byte FrontWheelPpr = 0;
    Integer RecordOnRpm = 0;
    Byte CrankTeeth = 0;
    Byte ClutchTeeth = 0;
    Integer PreLaunchRpm = 0;
    Integer ShiftRpm1 = 0;
    float ShiftTime1 = 0;
    Integer ShiftRpm2 = 0;
    float ShiftTime2 = 0;
    Integer ShiftRpm3 = 0;
    float ShiftTime3 = 0;
    Integer ShiftRpm4 = 0;
    float ShiftTime4 = 0;
};

// One logged sample (33 bytes in a file).
struct RunSample {
    Integer Index = 0;
    Integer EngineRpm = 0;
    Integer InputRpm = 0;
    Integer OutputRpm = 0;
    Long Speed = 0;               // 1/200 mph
    Byte Events = 0;              // 1 trans brake, 2 wide open throttle, 4 shift light, 8 two-step
    std::array<Byte, 9> Analog{}; // 1..8
    Long Aux = 0;
    std::array<Byte, 9> Exhaust{}; // 1..8, 4 degrees Celsius per unit
};

namespace Event {
inline constexpr Byte TransBrake = 1, WideOpenThrottle = 2, ShiftLight = 4, TwoStep = 8;
}

struct RunTrailerA {
    std::array<float, 6> GearRatio{};         // 1..5
    std::array<FixedText<8>, 9> AnalogName{}; // 1..8
};

struct AnalogCalibration {
    Byte Decimals = 0;
    float Factor = 0;
    float Zero = 0;
};

struct RunTrailerB {
    std::array<AnalogCalibration, 9> AnalogCal{}; // 1..8
    float RearTyreDiameter = 0;
    float CrownTeeth = 0;
    float PinionTeeth = 0;
};

struct RunTrailerC {
    std::array<Byte, 9> AnalogType{}; // 1..8
    std::array<Byte, 4> Reserved{};
    Integer GearCount = 0;
    float GearRatio6 = 0;
    Integer TimeZero = 0;
};

inline constexpr int MaxSamples = 2520;

// One stored run in the run index TezData.Ini (240 bytes).
struct RunIndexRecord {
    FixedText<80> FileName;     // the run file's name; readers use its last 12 characters
    FixedText<160> Description; // date, " Run: " and the run title
};

// One run in the times list TezTimes (44 bytes); times in hundredths of a second.
struct TimesRecord {
    Long Key = 0; // the run's date key
    FixedText<30> Name;
    Integer Time60Ft = 0;
    Integer Time330Ft = 0;
    Integer Time660Ft = 0;
    Integer Time1000Ft = 0;
    Integer TimeET = 0;
};

} // namespace tez

#pragma once
// The fixed entries of the setup dialog's lists and the logger model table that the dialog's
// layout, its Save and the display options follow.

#include <QString>
#include <QStringList>

namespace tez::setupform {

// List entries, numbered from 0 in this order.
QStringList AnalogTypeEntries();    // Analog_Type
QStringList SensorModelEntries();   // Sensor_Combo
QStringList FuelEntries();          // Fuel_Combo
QStringList GearCountEntries();     // Number_Of_Gears
QStringList DecimalsEntries();      // Decimals
QStringList LoggerModelEntries();   // D_Modal
QStringList ComPortEntries();       // ComPort: entry k is port k + 1
QStringList VehicleTypeEntries();   // Vehicle_Type
QStringList MaxRpmEntries();        // MaxRpm
QStringList ResolutionEntries();    // G_Res
QStringList ExhaustUnitEntries();   // Exhaust
QStringList LineStyleEntries();     // GridStyle and OverlayStyle
QStringList OverlayColourEntries(); // OverlayColours
QStringList RaiseScaleEntries();    // ComboScale(0..24): "0%" .. "10%"

// One logger model of D_Modal.
struct LoggerModel {
    const char* caption;
    int dataType;
    int analogChannels; // channels 1..n are shown and laid out
    bool exhaustFrame;  // the Graph page's EGT frame is shown
};

inline constexpr int ModelCount = 7;
inline constexpr int BatteryModelEntry = 3; // "QEN 22 or TEZ": channel 6 is the battery
inline constexpr LoggerModel LoggerModels[ModelCount] = {
    {"QEN 8", 8, 4, false},         {"QEN 12", 12, 4, false},    {"QEN 17", 17, 8, false},
    {"QEN 22 or TEZ", 20, 6, true}, {"QEN 23, 25", 25, 8, true}, {"QEN 32", 32, 8, true},
    {"QEN 35, 43", 43, 8, true},
};

// The D_Modal entry of a stored data type; -1 for a type no entry stands for (0, 23, 29 ...).
int ModelEntryForDataType(int dataType);
// The data type stored for an entry; -1 when the entry is none.
int DataTypeForModelEntry(int entry);
// Analog channels laid out for an entry. With no entry selected all eight channels stay shown,
// so all eight are laid out.
int AnalogChannelsForModelEntry(int entry);
// The EGT frame is hidden only for the three models without exhaust inputs.
bool ExhaustFrameForModelEntry(int entry);

// GraphResolution by G_Res entry ("High" 1, "Med" 4, "Low" 8) and back: a stored value other
// than 1 and 4 shows "Low".
int ResolutionForEntry(int entry); // -1 for no entry
int ResolutionEntryFor(int graphResolution);

} // namespace tez::setupform

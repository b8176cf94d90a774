/*
 * Builds the fixed entries of the setup dialog's drop-down lists, either from literal strings or
 * from counting loops, and translates between list positions and stored values. The logger model
 * entries, their data types, channel counts and EGT frame flags all come from the single
 * LoggerModels table, so a model's entry number is its index in that table. The graph resolution
 * entries and stored resolutions are mapped in both directions.
 */
#include "setup/setuplists.h"

namespace tez::setupform {

namespace {
// Converts the literals in the order given, so entry k of the result is literal k. An empty
// initializer list gives an empty list.
QStringList fromLatin1(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* s : items)
        l << QString::fromLatin1(s);
    return l;
}
// Guards every lookup into LoggerModels. The entry -1 (nothing selected) and any entry at or
// beyond ModelCount both fail.
bool validModelEntry(int entry) {
    return entry >= 0 && entry < ModelCount;
}
} // namespace

QStringList AnalogTypeEntries() {
    return fromLatin1({"Custum Input", "Exhaust Input", "Mapped Input", "TEZ Lambda Sensor",
                       "TEZ Pressure Sensor"});
}

QStringList SensorModelEntries() {
    return fromLatin1({"None Selected",        "HM0100  0-100 psi",   "HM0200  0-200 psi",
                       "HM0300  0-300 psi",    "HM0500  0-500 psi",   "HM1000  0-1000 psi",
                       "HM2000  0-2000 psi",   "HM3000  0-3000 psi",  "HS0005  0-5 psi",
                       "HS0010  0-10 psi",     "HS0025  0-25 psi",    "HS0050  0-50 psi",
                       "HS0100  0-100 psi",    "HS0150  0-150 psi",   "HS0200  0-200 psi",
                       "HS0250  0-250 psi",    "tez 0015  0-15 psi",  "tez 0050  0-50 psi",
                       "tez 0100  0-100 psi",  "tez 0200  0-200 psi", "tez 0500  0-500 psi",
                       "tez 1500  0-1500 psi", "tez 2000  0-2000 psi"});
}

QStringList FuelEntries() {
    return fromLatin1({"Unleaded Petrol", "Propane", "Methanol", "Ethanol", "Lambda"});
}

QStringList GearCountEntries() {
    return fromLatin1({"1", "2", "3", "4", "5", "6"});
}

QStringList DecimalsEntries() {
    return fromLatin1({"0", "1", "2"});
}

// Follows the LoggerModels order, so the list entry k is the same k that the lookup functions
// below take.
QStringList LoggerModelEntries() {
    QStringList l;
    for (const LoggerModel& m : LoggerModels)
        l << QString::fromLatin1(m.caption);
    return l;
}

QStringList ComPortEntries() {
    QStringList l;
    // Sixteen entries, "COM1" to "COM16": entry k names port k + 1, so entry 0 is COM1 and entry
    // 15 is COM16.
    for (int k = 1; k <= 16; ++k)
        l << QStringLiteral("COM%1").arg(k);
    return l;
}

QStringList VehicleTypeEntries() {
    return fromLatin1({"BIKE", "CAR"});
}

QStringList MaxRpmEntries() {
    QStringList l;
    // Twelve entries from 6000 to 17000 in steps of 1000; for example, entry 3 is "9000".
    for (int rpm = 6000; rpm <= 17000; rpm += 1000)
        l << QString::number(rpm);
    return l;
}

QStringList ResolutionEntries() {
    return fromLatin1({"High", "Med", "Low"});
}

QStringList ExhaustUnitEntries() {
    return fromLatin1({"Deg C", "Deg F"});
}

QStringList LineStyleEntries() {
    return fromLatin1({"Solid", "Dashs", "Dots", "Dash Dot Dash", "Dash Dot Dot"});
}

QStringList OverlayColourEntries() {
    return fromLatin1({"Same as Graph", "Invert of Graph"});
}

QStringList RaiseScaleEntries() {
    QStringList l;
    // Eleven entries, "0%" to "10%", so entry p stands for p percent.
    for (int p = 0; p <= 10; ++p)
        l << QStringLiteral("%1%").arg(p);
    return l;
}

int ModelEntryForDataType(int dataType) {
    // Linear scan that returns the first entry whose data type matches. Data type 20 gives entry
    // 3, while a type no model stores gives -1.
    for (int k = 0; k < ModelCount; ++k)
        if (LoggerModels[k].dataType == dataType)
            return k;
    return -1;
}

int DataTypeForModelEntry(int entry) {
    return validModelEntry(entry) ? LoggerModels[entry].dataType : -1;
}

int AnalogChannelsForModelEntry(int entry) {
    // Any entry outside the table, including -1, falls back to eight channels.
    return validModelEntry(entry) ? LoggerModels[entry].analogChannels : 8;
}

bool ExhaustFrameForModelEntry(int entry) {
    // Without a valid entry the EGT frame stays shown.
    return validModelEntry(entry) ? LoggerModels[entry].exhaustFrame : true;
}

int ResolutionForEntry(int entry) {
    switch (entry) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 2:
        return 8;
    default:
        return -1;
    }
}

// Anything other than 1 or 4 lands on entry 2. A stored 8, 0 or 3 all show "Low", and
// ResolutionForEntry(2) then gives 8. Entries 0 to 2 survive the round trip unchanged, but a
// stored 3 comes back as 8.
int ResolutionEntryFor(int graphResolution) {
    return graphResolution == 1 ? 0 : graphResolution == 4 ? 1 : 2;
}

} // namespace tez::setupform

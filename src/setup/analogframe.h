#pragma once
// The analog channel frame of the setup dialog as a plain value: what each input kind shows,
// the pressure sensors' full scales, the calibration read from and stored into the setup, and
// the lookup table of a "Mapped Input" channel computed from its ten voltage points.

#include "core/records.h"
#include "platform/dialogs.h"
#include "setup/setupform.h"

#include <QString>

#include <array>
#include <optional>

namespace tez::setupform {

// Input kinds: entries of Analog_Type, stored in SetupRecord.AnalogType.
namespace AnalogKind {
inline constexpr int Custom = 0, Exhaust = 1, Mapped = 2, Lambda = 3, Pressure = 4;
}

// Frame widths (twips): the mapped kind uncovers the voltage points at the frame's right.
inline constexpr int MappedFrameWidth = 5625;
inline constexpr int PlainFrameWidth = 2485;

using LookupTable = std::array<double, 256>;

// The full-scale text the pressure sensor of Sensor_Combo entry `model` sets on "Ok" ("" for
// an entry that is not in the list).
QString SensorFullScale(int model);

// Table entry of voltage point i (1..10, i x 0.5 V): the whole part of i x 25.5.
int PointEntry(int i);

// The table of a mapped channel from the values at its ten voltage points (`points[1..10]`;
// `points[0]` is ignored: 0 V reads 0). Every entry, 0 included, comes from these points alone.
LookupTable ComputeLookupTable(const std::array<double, 11>& points);

// The table file of channel n ("Analog1.Dat" .. "Analog8.Dat").
QString AnalogTableFile(int channel);

// Which controls of the frame an input kind shows.
struct AnalogLayout {
    int width = PlainFrameWidth;
    bool decimals = false;    // Decimals_Text, Decimals
    bool sensorLabel = false; // SensorLabel
    QString sensorLabelText;  // its caption when shown
    bool fuel = false;        // Fuel_Combo
    bool sensor = false;      // Sensor_Combo
    bool range = false;       // AFactor_Text(0), RangeText1, AFactor_Text(1), AFactor
    bool zero = false;        // Zero_Text, Zero
    bool points() const { return width == MappedFrameWidth; } // Label31, Label32, Text9
};
AnalogLayout LayoutForKind(int kind);

// The frame Analog_Setup while it edits one channel.
struct AnalogFrame {
    bool open = false;
    int channel = 0;    // 1..8
    QString Txt_Analog; // "Analog n Name:"
    QString Analog;     // the channel name
    int Analog_Type = -1;
    int Decimals = -1;
    int Sensor_Combo = -1;
    int Fuel_Combo = -1;
    QString RangeText1; // low end of the range
    QString AFactor;    // full scale
    QString Zero;
    int SmoothOption = 0;
    std::array<QString, 11> Text9{}; // 1..10: the value at i x 0.5 V
    AnalogLayout layout;
    // The work table: this channel's table as read when the frame opened, computed anew by
    // "Ok" for a mapped channel. It never holds another channel's values.
    LookupTable table{};
};

// AnalogSetup_Click(n): opens the frame on channel n (1..8) from the dialog's button captions
// and the setup; switches the dialog's other controls off. Loads the channel's table file into
// the work row (AnalogTables row 1) and creates none: a missing file reads as all zeros, a
// short one as zeros past its end.
AnalogFrame OpenAnalogFrame(SetupForm& form, int channel, const SetupRecord& setup);

// Analog_Type_Click: lays the frame out for the chosen kind; the lambda sensor's fixed scale is
// put into its boxes (their change handler runs as for a typed change).
void Analog_Type_Click(AnalogFrame& frame);
// AFactor_Change: the 5.0 V point follows the full scale.
void AFactor_Change(AnalogFrame& frame);

// What "Ok" did.
struct AnalogStoreResult {
    bool stored = false; // the frame closed with the channel stored
    // Shown when the table file could not be written: nothing is stored and the frame stays
    // open, so the user can try again or cancel.
    std::optional<platform::MsgBoxRequest> message;
};

// Command2_Click ("Ok"): the pressure sensor's range, the mapped channel's full scale and
// table, then the channel into `setup` and its button caption into `form`; the work table is
// written to the channel's file (through AnalogTables row 1, the setup dialog's work row),
// and the frame closes.
AnalogStoreResult Command2_Click(AnalogFrame& frame, SetupForm& form, SetupRecord& setup);
// Command1_Click ("Cancel"): closes the frame; nothing stored, no file written.
void Command1_Click(AnalogFrame& frame, SetupForm& form);

} // namespace tez::setupform

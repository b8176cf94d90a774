/*
 * Builds the two records the setup dialog tests load and save, prints QStrings readably in test
 * failures, and renders a loaded form as a map from control names to what each control would show.
 * Both records give most fields distinct nonzero values, the reserved ones included, so a
 * byte-for-byte round trip shows any field a save drops or alters. Tests take the records by
 * value, edit copies and compare SetupToBytes results, while Describe only reads the form.
 */
#pragma once
// Setups the setup dialog tests load and save: a bike with a "QEN 22 or TEZ" logger and an
// active start-up password, and a car with a "QEN 35, 43" logger and no password.

#include "core/quick_digests.h"
#include "core/records.h"
#include "core/setupfile.h"
#include "setup/setupform.h"
#include "setup/setuplists.h"

#include <QMap>
#include <QString>

#include <ostream>

// Readable failures: texts are printed as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tez::testing {

inline SetupRecord BikeSetup() {
    SetupRecord s;
    // Reserved fields get distinct nonzero values, so a save that zeroes or moves them changes the
    // bytes.
    s.Reserved0 = 0x01020304;
    s.EngineColour = 0xFF;
    s.GraphBackColour = 0xFFFFFF;
    s.DriverName.set(QStringLiteral("Sam Rider"));
    s.SerialNo = 12;
    // Entry 0 stays empty because channels are numbered 1 to 8 and index 0 is never set.
    const char* names[] = {"",     "Oil Pres", "Boost",  "Throttle", "Lambda",
                           "Fuel", "Battery",  "Spare7", "Spare8"};
    for (int n = 1; n <= 8; ++n) {
        s.AnalogName[n].set(QString::fromLatin1(names[n]));
        // Channel n gets factor 0.5n, decimals n % 3 and pit run n % 2; for channel 3 that is 1.5,
        // 0 and 1.
        s.AFactor[n] = 0.5f * float(n);
        s.Decimals[n] = Byte(n % 3);
        s.UseOnPitRun[n] = Byte(n % 2);
    }
    // The battery channel as a saved "QEN 22 or TEZ" setup holds it.
    s.AnalogType[6] = 0;
    // These replace the loop's values for channel 6, factor 3.0 and decimals 0, with the 0.1 and 1
    // the battery rule stores.
    s.AFactor[6] = 0.1f;
    s.Decimals[6] = 1;
    s.Zero[6] = 0;
    s.CommPort = 2;
    s.NumberOfGears = 6;
    // Index 0 is unused, GearRatio holds ratios 1 to 5, and the sixth is GearRatio6.
    s.GearRatio = {0, 2.58, 1.86, 1.48, 1.26, 1.13};
    s.GearRatio6 = 1.04;
    s.Weight = 180.5f;
    s.WheelDiameter = 24.5f;
    s.PinionTeeth = 15;
    s.CrownTeeth = 41;
    s.EngineCorrection = 1.05f;
    s.ClutchCorrection = 1;
    s.PinionCorrection = 1.1f;
    s.SpeedCorrection = 2.5f;
    // Stored as 100 divided by 255, the way a typed flow range of 100 is stored.
    s.FlowRange = float(100.0 / 255.0);
    s.RearWheelDiameter = 26.25;
    s.MaxRpmIndex = 8;
    s.GraphResolution = 4;
    s.ExhaustUnit = True;
    s.DataType = 20;
    s.VehicleType = 0;
    s.GridStyle = 2;
    s.OverlayStyle = 3;
    s.OverlayColours = 1;
    for (int i = 0; i < 25; ++i) {
        // Offsets cycle through multiples of 20 from 0 to 200, each a whole list entry. Magnify is
        // 1 + (2i % 51), which runs from 1 at row 0 to 49 at row 24.
        s.ChannelOffset[i] = Byte((i % 11) * 20);
        s.ChannelMagnify[i] = Byte(1 + (i * 2) % 51);
        s.ChannelSmooth[i] = Byte(i % 2);
    }
    s.DisableDatePrompt = 1;
    s.DisableWheelPrompt = 0;
    s.DownloadMode = {False, True};
    s.PasswordOnStart = 1;
    // The password in force is a digest of "Secret1", which the password tests type as the old
    // password.
    s.Password = PasswordDigest(QStringLiteral("Secret1"));
    s.Reserved2 = {1, 2, 3, 4, 5, 6, 7};
    return s;
}

inline SetupRecord CarSetup() {
    SetupRecord s;
    s.DriverName.set(QStringLiteral("Alexandra Quarter-Mile"));
    s.SerialNo = 4021;
    const char* names[] = {"",      "Oil",   "Fuel Prs", "Boost", "TPS",
                           "AFR 1", "AFR 2", "Trans T",  "Water"};
    for (int n = 1; n <= 8; ++n) {
        s.AnalogName[n].set(QString::fromLatin1(names[n]));
        s.UseOnPitRun[n] = 1;
    }
    // Channel 6 gets a factor other than the battery's 0.1, so a save with the battery model
    // visibly changes it.
    s.AFactor[6] = 3.25f; // not the battery: the model is "QEN 35, 43"
    s.CommPort = 16;
    s.NumberOfGears = 3;
    s.GearRatio = {0, 2.48, 1.48, 1.0, 0, 0};
    s.GearRatio6 = 0;
    s.Weight = 3150;
    s.WheelDiameter = 28;
    s.PinionTeeth = 11;
    s.CrownTeeth = 43;
    s.EngineCorrection = 1;
    s.ClutchCorrection = 1.25f;
    s.PinionCorrection = 1;
    s.SpeedCorrection = 1.02f;
    s.FlowRange = 0;
    s.RearWheelDiameter = 32.5;
    s.MaxRpmIndex = 3;
    s.GraphResolution = 1;
    s.ExhaustUnit = False;
    s.DataType = 43;
    s.VehicleType = 1;
    s.GridStyle = 0;
    s.OverlayStyle = 4;
    s.OverlayColours = 0;
    for (int i = 0; i < 25; ++i) {
        // Offsets run the other way: row 0 gets (24 % 11) * 20 = 40, row 5 gets 160 and row 24
        // gets 0.
        s.ChannelOffset[i] = Byte(((24 - i) % 11) * 20);
        s.ChannelMagnify[i] = 1;
    }
    // Three rows differ from the default 1; 51 is also what a typed magnify of 50 stores.
    s.ChannelMagnify[Chan::Slip] = 9;
    s.ChannelMagnify[Chan::Ratio] = 51;
    s.ChannelMagnify[Chan::TyreGrowth] = 11;
    s.DisableDatePrompt = 0;
    s.DisableWheelPrompt = 1;
    s.DownloadMode = {True, False};
    // No start-up password is set, and Password keeps the record's initial value.
    s.PasswordOnStart = 0;
    return s;
}

// What the window would show: every control's text, list entries by their caption ("" for no
// entry), check values as digits and shown controls as "shown"/"hidden".
inline QMap<QString, QString> Describe(const setupform::SetupForm& f) {
    using namespace setupform;
    QMap<QString, QString> m;
    // Maps a list index to its caption; -1 or any index past the entries gives "", as for no
    // entry.
    auto list = [&](const char* name, const QStringList& entries, int entry) {
        m[QString::fromLatin1(name)] = entry >= 0 && entry < entries.size() ? entries[entry] : "";
    };
    auto shown = [](bool v) { return v ? QStringLiteral("shown") : QStringLiteral("hidden"); };
    m["Driver"] = f.Driver;
    m["DriverNo"] = f.DriverNo;
    list("D_Modal", LoggerModelEntries(), f.D_Modal);
    list("ComPort", ComPortEntries(), f.ComPort);
    list("Vehicle_Type", VehicleTypeEntries(), f.Vehicle_Type);
    // The two option values are written as digits, so fast download alone reads "01".
    m["OptionDownloadMode"] =
        QStringLiteral("%1%2").arg(int(f.OptionDownloadMode[0])).arg(int(f.OptionDownloadMode[1]));
    m["Date_Prompt"] = QString::number(f.Date_Prompt);
    m["SpeedWheel_Prompt"] = QString::number(f.SpeedWheel_Prompt);
    m["Label_DriverNumber"] = f.Label_DriverNumber;
    m["Weight_Label"] = f.Weight_Label;
    m["Pinion_Label"] = f.Pinion_Label;
    m["Pteeth_Label"] = f.Pteeth_Label;
    m["Cteeth_Label"] = f.Cteeth_Label;
    m["Check_Password"] = QString::number(f.Check_Password);
    m["Check_Password.enabled"] = f.checkPasswordEnabled ? "1" : "0";
    // Each password box is shown as its visibility followed by its text.
    m["OPassword"] = shown(f.oPasswordVisible) + " " + f.OPassword;
    m["NPassword"] = shown(f.nPasswordVisible) + " " + f.NPassword;
    m["VPassword"] = shown(f.vPasswordVisible) + " " + f.VPassword;
    list("G_Res", ResolutionEntries(), f.G_Res);
    list("Exhaust", ExhaustUnitEntries(), f.Exhaust);
    list("MaxRpm", MaxRpmEntries(), f.MaxRpm);
    list("GridStyle", LineStyleEntries(), f.GridStyle);
    list("OverlayStyle", LineStyleEntries(), f.OverlayStyle);
    list("OverlayColours", OverlayColourEntries(), f.OverlayColours);
    m["FrameExhaust"] = shown(f.exhaustFrameVisible);
    m["Weight_F"] = f.Weight_F;
    m["Wheel"] = f.Wheel;
    m["RWheel"] = f.RWheel;
    m["FlowRange"] = f.FlowRange;
    m["Engine_Correction"] = f.Engine_Correction;
    m["Clutch_Correction"] = f.Clutch_Correction;
    m["Pinion_Correction"] = f.Pinion_Correction;
    m["Speed_Correction"] = f.Speed_Correction;
    m["Crown_F"] = f.Crown_F;
    m["Pinion_F"] = f.Pinion_F;
    m["Label_Diff_Ratio"] = f.Label_Diff_Ratio;
    m["Gears"] = f.Gears;
    list("Number_Of_Gears", GearCountEntries(), f.gearEditor.count);
    QString ratios, rows;
    // Gear rows 1 to 6 are joined with "|", with their visibility as six 0/1 digits; analog
    // channels 1 to 8 and the 25 channel rows below are rendered the same way.
    for (int g = 1; g <= 6; ++g) {
        ratios += (g > 1 ? "|" : "") + f.gears[g].ratio;
        rows += f.gears[g].visible ? "1" : "0";
    }
    m["Ratios"] = ratios;
    m["RatioRows"] = rows;
    QString names, pit, groups;
    for (int n = 1; n <= 8; ++n) {
        names += (n > 1 ? "|" : "") + f.analog[n].name;
        pit += QString::number(f.analog[n].pitRun);
        groups += f.analog[n].visible ? "1" : "0";
    }
    m["AnalogSetup"] = names;
    m["Analog_Check"] = pit;
    m["AnalogGroups"] = groups;
    QString magnify, scale, boxes, labels;
    for (int i = 0; i < 25; ++i) {
        magnify += (i > 0 ? "|" : "") + f.rows[i].magnify;
        scale += (i > 0 ? "|" : "") + f.rows[i].scaleText;
        boxes += f.rows[i].magnifyVisible ? "1" : "0";
        labels += f.rows[i].labelVisible ? "1" : "0";
    }
    m["Text_Magnify"] = magnify;
    m["ComboScale"] = scale;
    m["Text_Magnify.shown"] = boxes;
    m["Label_Magnify.shown"] = labels;
    return m;
}

} // namespace tez::testing

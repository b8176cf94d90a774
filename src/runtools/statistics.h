#pragma once
// Run statistics: the smallest, largest and average value of every logged channel over the
// pass (time zero to time zero plus the ET), the track times, the top speed and an estimate of
// the rear-wheel horsepower; computed once over a run and shown in a modal window.

#include "core/launchers.h"
#include "core/run.h"

#include <QDialog>

#include <array>
#include <cstdint>

namespace tez {

// One channel over the range; `count` readings went into it (0: no value to show).
struct ChannelStatistics {
    Integer min = 0;
    Integer max = 0;
    Integer average = 0;
    int count = 0;
};

struct RunStatistics {
    int StartSample = 0; // first sample of the range
    int EndSample = 0;   // last sample of the range, inclusive; below StartSample: no range
    Long MaxSpeed = 0;   // 1/200 mph
    ChannelStatistics Engine, Input, Output;
    std::array<ChannelStatistics, 9> Analog{};  // 1..8, raw readings
    std::array<ChannelStatistics, 9> Exhaust{}; // 1..8, raw readings
    int samples() const { return EndSample >= StartSample ? EndSample - StartSample + 1 : 0; }
};

// The statistics of `run` from its time zero to time zero plus `et` seconds (the whole run
// from time zero when `et` is not above 0), the range kept inside the run's samples. Data
// type 20 carries its eight exhaust temperatures in turn in analog 7, the channel in bits 4 to
// 6 of the events; each channel then averages over the samples that carried it.
RunStatistics CalculateStatistics(const Run& run, double et);

// Every text of the window, from the run, its statistics, the setup in force (decimals, fuel,
// weight, exhaust unit) and what the graph window shows.
struct StatisticsTexts {
    QString caption;
    std::array<std::array<QString, 3>, 3> rpm; // engine, input, output: min, max, average
    std::array<QString, 9> analogName;         // 1..8
    std::array<std::array<QString, 3>, 9> analog;
    std::array<std::array<QString, 3>, 9> exhaust;
    std::array<bool, 9> analogShown{};
    bool exhaustShown = false;
    std::array<QString, 6> times; // 60 ft, 330 ft, 660 ft, 660 ft speed, 1000 ft, ET
    QString maxMph;
    QString horsepower;
};
StatisticsTexts StatisticsDisplay(const Run& run, const GraphReadings& graph);

// The estimated rear-wheel horsepower of a vehicle of `weight` over an ET of `et` seconds,
// whole horsepower as text; "" without a weight or an ET.
QString EstimatedHorsepower(double weight, double et);

class Statistics : public QDialog {
    Q_OBJECT

public:
    Statistics(const GraphReadings& graph, QWidget* parent = nullptr);

    void Form_Load();
    void Buttin_Info_Click();
    void Print_Button_Click();
    void BUT_Close_Click();

private:
    GraphReadings graph_;
};

// The statistics of the shown run, shown modally over the graph window.
void ShowStatistics(QWidget* graph, const GraphReadings& shown);

} // namespace tez

#pragma once
// The pit-run window: the logger's live readings streamed while the racer works in the pits.
// Modeless; its opener hides itself meanwhile and is shown again when the window unloads.

#include "logger/pitstream.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace tez {

class PitRun : public QWidget {
    Q_OBJECT

public:
    explicit PitRun(QWidget* opener = nullptr);
    ~PitRun() override;

    void Form_Load();
    void Type17(bool show);
    void Type12(bool show);
    // Start, or Stop while the stream runs; Start returns only when the stream has ended.
    void Command1_Click();
    void Pit_Loop();
    void Reset_Note();
    void BTN_Ok_Click();
    void Form_Unload();

    // True while the stream runs (the button reads "Stop").
    bool running() const { return running_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Ends a running stream: "p", the port closed, the note. Whatever ended it.
    void StopStream();
    void showReadout(const PitReadout& r);
    void setChannelVisible(int channel, bool show);

    QPointer<QWidget> opener_;
    QPushButton* Command1 = nullptr;
    QLabel* LineNumber = nullptr;
    QLabel* ERpm = nullptr;
    QLabel* CRpm = nullptr;
    QLabel* PRpm = nullptr;
    QLabel* Mph = nullptr;
    std::array<QLabel*, 9> Text_Analog{}; // 1..8
    std::array<QLabel*, 9> Analog{};
    std::array<QWidget*, 9> Graph_Analog{};
    std::array<QLabel*, 9> Text_T{};
    std::array<QLabel*, 9> T{};
    QLabel* Temps_Label = nullptr;
    QWidget* Graph_Temps = nullptr;
    bool running_ = false;
    bool unloaded_ = false;
};

// Shows the pit-run window (the one there is, or a new one) for `opener`, which hides itself.
void ShowPitRun(QWidget* opener);

} // namespace tez

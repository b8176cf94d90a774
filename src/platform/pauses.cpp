#include "platform/pauses.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace tez::kit {

namespace {

// The simulated clock in force (tests only) and the pauses waiting on it; the window thread's.
SimulatedPauses* simulated = nullptr;
std::vector<AfterPause*>& simulatedWaits() {
    static std::vector<AfterPause*> waits;
    return waits;
}
void forget(AfterPause* pause) {
    auto& waits = simulatedWaits();
    waits.erase(std::remove(waits.begin(), waits.end(), pause), waits.end());
}

} // namespace

AfterPause::AfterPause(QObject* owner, int ms, std::function<void()> handler)
    : QObject(owner), ms_(ms), handler_(std::move(handler)) {}

AfterPause::~AfterPause() {
    forget(this);
}

void AfterPause::restart() {
    stop();
    if (simulated) {
        simulated_ = true;
        deadline_ = simulated->now_ + ms_;
        simulatedWaits().push_back(this);
        return;
    }
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { end(); });
    }
    timer_->start(ms_);
}

void AfterPause::stop() {
    if (timer_)
        timer_->stop();
    if (simulated_) {
        simulated_ = false;
        forget(this);
    }
}

bool AfterPause::waiting() const {
    return simulated_ || (timer_ && timer_->isActive());
}

void AfterPause::end() {
    stop();
    handler_();
}

SimulatedPauses::SimulatedPauses() : before_(simulated) {
    simulated = this;
}

SimulatedPauses::~SimulatedPauses() {
    // Waits on this clock end with it, unrun.
    for (AfterPause* pause : std::vector<AfterPause*>(simulatedWaits()))
        pause->stop();
    simulated = before_;
}

void SimulatedPauses::advance(int ms) {
    const long long until = now_ + ms;
    for (;;) {
        // The next pause to end by then; a handler may start or stop pauses.
        AfterPause* next = nullptr;
        for (AfterPause* pause : simulatedWaits())
            if (pause->deadline_ <= until && (!next || pause->deadline_ < next->deadline_))
                next = pause;
        if (!next)
            break;
        now_ = std::max(now_, next->deadline_);
        next->end();
    }
    now_ = until;
}

int SimulatedPauses::waiting() const {
    return int(simulatedWaits().size());
}

} // namespace tez::kit

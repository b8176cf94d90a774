#pragma once
// Beside the window kit: a wait for a pause in the user's typing, measured on the system's timers
// in the program and on a simulated clock in tests, and slow work run aside on a worker thread
// with its answer brought back to the window's thread.

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

class QTimer;

namespace tez::kit {

// Runs `handler` once `ms` have passed since the last restart(): a key restarts it, so the
// handler runs when the typing has paused. Owned by `owner`; stop() forgets a wait.
class AfterPause : public QObject {
public:
    AfterPause(QObject* owner, int ms, std::function<void()> handler);
    ~AfterPause() override;
    void restart();
    void stop();
    // True while a wait runs.
    bool waiting() const;

private:
    friend class SimulatedPauses;
    void end();

    int ms_;
    std::function<void()> handler_;
    QTimer* timer_ = nullptr;
    bool simulated_ = false; // the wait runs on a simulated clock
    long long deadline_ = 0; // its end there, in milliseconds
};

// For tests: while one lives, pauses started are measured on its clock, which moves only by
// advance(); nothing a test checks then depends on how busy the machine is.
class SimulatedPauses {
public:
    SimulatedPauses();
    ~SimulatedPauses();
    SimulatedPauses(const SimulatedPauses&) = delete;
    SimulatedPauses& operator=(const SimulatedPauses&) = delete;

    // Moves the clock on and runs the handler of every pause that has ended, in the order of
    // their ends.
    void advance(int ms);
    // Pauses waiting on this clock.
    int waiting() const;

private:
    friend class AfterPause;
    long long now_ = 0;
    SimulatedPauses* before_ = nullptr;
};

// Runs `work` on a worker thread and then `done` with its answer on `receiver`'s thread, while
// the window goes on answering. When `receiver` is gone by then, the answer is dropped. `work`
// must touch nothing another thread changes: give it copies.
template <class R>
void RunAside(QObject* receiver, std::function<R()> work, std::function<void(R)> done) {
    auto* watcher = new QFutureWatcher<R>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)] {
                         if (watcher->future().resultCount() > 0)
                             done(watcher->result());
                         watcher->deleteLater();
                     });
    auto promise = std::make_shared<QPromise<R>>();
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace tez::kit

// The wait for a pause in typing, on the simulated clock, and work run aside with its answer
// brought back to the window's thread.
#include "platform/pauses.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <string>

using namespace tez;

TEST(Pauses, AHandlerRunsOnceTheRestartsHavePausedForItsLength) {
    kit::SimulatedPauses clock;
    QObject owner;
    std::string ran;
    auto* a = new kit::AfterPause(&owner, 250, [&] { ran += 'a'; });
    auto* b = new kit::AfterPause(&owner, 100, [&] { ran += 'b'; });

    a->restart();
    clock.advance(200);
    a->restart(); // a key: the wait starts again
    clock.advance(200);
    EXPECT_EQ(ran, "");
    EXPECT_TRUE(a->waiting());
    b->restart();
    clock.advance(100); // a ends at 450, b at 500: in that order
    EXPECT_EQ(ran, "ab");
    EXPECT_FALSE(a->waiting());
    EXPECT_EQ(clock.waiting(), 0);
    clock.advance(1000);
    EXPECT_EQ(ran, "ab") << "once a pause";

    a->restart();
    a->stop();
    clock.advance(1000);
    EXPECT_EQ(ran, "ab");
    a->restart();
    delete a; // a wait of a pause gone ends with it
    clock.advance(1000);
    EXPECT_EQ(ran, "ab");
}

TEST(Pauses, WorkAsideAnswersOnTheReceiversThreadOrNotAtAll) {
    QObject receiver;
    QThread* answeredOn = nullptr;
    QThread* workedOn = nullptr;
    int answer = 0;
    kit::RunAside<int>(
        &receiver,
        [&] {
            workedOn = QThread::currentThread();
            return 42;
        },
        [&](int a) {
            answeredOn = QThread::currentThread();
            answer = a;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != 0; }, 60000));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(answeredOn, receiver.thread());
    EXPECT_NE(workedOn, receiver.thread());

    // A receiver gone before the answer: the answer is dropped.
    bool dropped = true;
    {
        QObject gone;
        kit::RunAside<int>(
            &gone, [] { return 1; }, [&](int) { dropped = false; });
    }
    QThreadPool::globalInstance()->waitForDone(60000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dropped);
}

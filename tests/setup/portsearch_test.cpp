// "Find Comm Port" over ports in memory: where the logger is, what the user answers, ports
// that are missing or answer something else, and what the search leaves behind.

#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"
#include "port_bench.h"
#include "setup/portsearch.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

using namespace tez;
using namespace tez::setupform;
using platform::MsgResult;
using tez::testing::PortBench;

namespace {

// All sixteen ports exist by default. Shared state is reset at both ends so that values such as
// DataType, RxByte and OperationCancelled set by one test do not reach the next one.
class PortSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        for (int n = 1; n <= 16; ++n)
            bench->present.insert(n);
        // The bench is installed as the comm port the search opens, reconfigures and probes for
        // each number.
        SetCommPort(bench);
    }
    void TearDown() override {
        SetCommPort(nullptr);
        ResetSharedState();
    }

    // searching(true) is recorded as "off" because the buttons go off while the search runs;
    // hourglass(true) becomes "hourglass".
    int search() {
        return FindLoggerPort(
            {.searching = [this](bool on) { events << (on ? "off" : "on"); },
             .hourglass = [this](bool on) { events << (on ? "hourglass" : "pointer"); }});
    }
    QStringList titles() const {
        QStringList t;
        for (const auto& m : fakes.messageBox->shown)
            t << m.title;
        return t;
    }

    std::shared_ptr<PortBench> bench = std::make_shared<PortBench>();
    platform::FakeServices fakes;
    QStringList events; // buttons "off"/"on", "hourglass"/"pointer", in order
};

TEST_F(PortSearch, LoggerOnPortThreeAcceptedAtOnce) {
    bench->answers[3] = PresenceAnswer;
    // The first Yes starts the search, the second accepts the port found.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    EXPECT_EQ(search(), 3);
    // Probing stops at the first port that answers, so ports 4 to 16 are never touched.
    EXPECT_EQ(bench->probed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bench->opened, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(bench->isOpen());
    // The bench's close empties incoming, so the trailing byte the logger sends does not remain
    // after the search.
    EXPECT_TRUE(bench->incoming.isEmpty());
    EXPECT_EQ(bench->settings, "9600,N,8,1");
    EXPECT_EQ(bench->inputLength(), 1);
    // One probe byte is written to each probed port: three ports, three bytes.
    EXPECT_EQ(bench->written, QByteArray(3, 'Q'));

    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    const auto& start = fakes.messageBox->shown[0];
    EXPECT_EQ(start.text, "Plug in the Logger Download Cable and Turn the Logger ON\r\n\r\n"
                          "                        Dow you want to continue ?\r\n");
    EXPECT_EQ(start.title, "Find Logger Comm Port !");
    EXPECT_EQ(start.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(start.icon, platform::MsgIcon::None);
    const auto& found = fakes.messageBox->shown[1];
    EXPECT_EQ(found.text, "Do you want to use this Comm Port?\r\n");
    EXPECT_EQ(found.title, "Logger Found on Comm Port: 3");
    EXPECT_EQ(found.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(found.icon, platform::MsgIcon::None);
    // The buttons go off for the probing only, and the pointer is normal while the user is
    // asked.
    EXPECT_EQ(events, (QStringList{"off", "hourglass", "pointer", "on"}));
}

TEST_F(PortSearch, DecliningTheLoggerSearchesOnAndEndsNotFound) {
    bench->answers[3] = PresenceAnswer;
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No};
    DataType = 20; // a known logger: each silent port's time-out sets OperationCancelled
    EXPECT_EQ(search(), 0);
    std::vector<int> all;
    for (int n = 1; n <= 16; ++n)
        all.push_back(n);
    // After No, every port through 16 is still probed, and none of the others answers.
    EXPECT_EQ(bench->probed, all);
    EXPECT_EQ(titles(), (QStringList{"Find Logger Comm Port !", "Logger Found on Comm Port: 3",
                                     "CANT FIND THE LOGGER"}));
    const auto& last = fakes.messageBox->shown.back();
    EXPECT_EQ(last.text, "Check that the Logger is Powered up and the Download Cable is Plugged "
                         "In.\r\n\r\n\r\nIf this is already Dune try switching the Logger Off "
                         "for 10 seconds\r\nthen bask ON or Try a different Comm Port on your "
                         "PC. \r\n");
    EXPECT_EQ(last.buttons, platform::MsgButtons::OK);
    EXPECT_EQ(last.icon, platform::MsgIcon::Critical);
    // The answer of the declined port is not taken for the next ones'.
    EXPECT_EQ(RxByte, 0);
    // The search leaves OperationCancelled false, although each silent port's time-out set it
    // during the search.
    EXPECT_FALSE(OperationCancelled);
    EXPECT_FALSE(bench->isOpen());
    EXPECT_EQ(events, (QStringList{"off", "hourglass", "pointer", "on"}));
}

TEST_F(PortSearch, NoToTheFirstBoxProbesNothing) {
    fakes.messageBox->answers = {MsgResult::No};
    // Set beforehand to show that the search does not touch it when the user declines at once.
    OperationCancelled = true; // not the search's to change when it never starts
    EXPECT_EQ(search(), 0);
    EXPECT_TRUE(bench->opened.empty());
    EXPECT_TRUE(bench->written.isEmpty());
    EXPECT_EQ(titles(), QStringList{"Find Logger Comm Port !"});
    // No hook is called when the search never starts.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(OperationCancelled);
}

TEST_F(PortSearch, AWrongAnswerCountsAsSilent) {
    // Port 2 returns the probe byte itself and port 5 returns zero. Both are passed over like
    // silent ports, so the search goes on to port 9.
    bench->answers[2] = CmdPresence; // a looped-back cable echoes the probe
    bench->answers[5] = 0x00;
    bench->answers[9] = PresenceAnswer;
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    EXPECT_EQ(search(), 9);
    EXPECT_EQ(titles(), (QStringList{"Find Logger Comm Port !", "Logger Found on Comm Port: 9"}));
}

TEST_F(PortSearch, MissingPortsArePassedOverWithoutWaiting) {
    // Only ports 4 and 12 exist, so the others fail to open and are never probed.
    bench->present = {4, 12};
    bench->answers[12] = PresenceAnswer;
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    DataType = 43;
    EXPECT_EQ(search(), 12);
    EXPECT_EQ(bench->opened, (std::vector<int>{4, 12}));
    EXPECT_EQ(bench->probed, (std::vector<int>{4, 12}));
    // Only the one silent port that exists cost a receive time-out.
    EXPECT_GE(bench->clock, TimeLimit(PollsPerByte));
    EXPECT_LT(bench->clock, 2 * TimeLimit(PollsPerByte));
    EXPECT_FALSE(OperationCancelled);
}

TEST_F(PortSearch, NoPortAtAllEndsWithTheCriticalBoxAtOnce) {
    // With no port present, nothing opens, so nothing is written and nothing waits.
    bench->present.clear();
    fakes.messageBox->answers = {MsgResult::Yes};
    EXPECT_EQ(search(), 0);
    EXPECT_TRUE(bench->written.isEmpty());
    EXPECT_EQ(bench->waits, 0);
    EXPECT_EQ(titles(), (QStringList{"Find Logger Comm Port !", "CANT FIND THE LOGGER"}));
    // Even with nothing found, the buttons and pointer go through the same off/on cycle.
    EXPECT_EQ(events, (QStringList{"off", "hourglass", "pointer", "on"}));
}

TEST_F(PortSearch, WorksWithoutHooks) {
    bench->answers[1] = PresenceAnswer;
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    // Both hooks are left empty here; the search runs and still returns the port.
    EXPECT_EQ(FindLoggerPort(), 1);
}

} // namespace

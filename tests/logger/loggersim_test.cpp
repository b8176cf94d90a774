// The logger simulator's side of the protocol, without a line.
#include "loggermodel.h"

#include <gtest/gtest.h>

using namespace tez::sim;

namespace {
std::string feed(LoggerModel& m, const std::string& bytes) {
    std::string out;
    for (char c : bytes)
        out += m.receive(static_cast<std::uint8_t>(c));
    return out;
}
LoggerSettingsBlock type(int t) {
    LoggerSettingsBlock s;
    s.dataType = static_cast<std::uint8_t>(t);
    return s;
}
} // namespace

TEST(LoggerModel, ProbeDumpAndWrite) {
    LoggerModel m(type(20));
    EXPECT_EQ(feed(m, "Q"), std::string(1, static_cast<char>(PresenceAnswer)));
    const std::string dump = feed(m, std::string(33 + 2 * 16, 'D'));
    EXPECT_EQ(dump.substr(1, 32), m.settings().bytes());
    EXPECT_EQ(dump.substr(33), m.sampleMemory().substr(0, 32));
    // A probe ends the dump; a new "D" starts it again from the top.
    feed(m, "Q");
    EXPECT_EQ(feed(m, "DD")[1], 20);

    // A wrong guard byte ends the write before anything changes.
    feed(m, "S");
    feed(m, std::string(1, static_cast<char>(WriteGuard[0])) + "x");
    feed(m, std::string(32, '\x01'));
    EXPECT_TRUE(m.writtenBlocks().empty());

    auto block = m.settings();
    block.serial = 777;
    feed(m, "S");
    const std::string guard(WriteGuard.begin(), WriteGuard.end());
    EXPECT_EQ(feed(m, guard), guard); // each byte echoed
    EXPECT_EQ(feed(m, block.bytes()), block.bytes());
    ASSERT_EQ(m.writtenBlocks().size(), 1u);
    EXPECT_EQ(m.settings().serial, 777);
}

TEST(LoggerModel, Misbehaviours) {
    Misbehaviour f;
    f.dropByte = 2;
    f.addByte = 4;
    LoggerModel m(type(12), f);
    const std::string all = feed(m, std::string(6, 'D'));
    EXPECT_EQ(all.size(), 6u); // one lost, one added
    EXPECT_EQ(all[3], '\0');   // the added byte

    Misbehaviour mute;
    mute.muteAfter = 3;
    LoggerModel quiet(type(12), mute);
    EXPECT_EQ(feed(quiet, std::string(10, 'D')).size(), 3u);

    Misbehaviour wrong;
    wrong.wrongPresence = true;
    LoggerModel liar(type(12), wrong);
    EXPECT_NE(feed(liar, "Q"), std::string(1, static_cast<char>(PresenceAnswer)));
}

TEST(LoggerModel, RunLooksLikeAPass) {
    for (int t : DataTypes()) {
        const auto info = InfoOf(t);
        LoggerModel m(type(t));
        EXPECT_EQ(m.sampleMemory().size(),
                  static_cast<size_t>(info.sampleCount) * static_cast<size_t>(info.recordLength));
        const auto& run = m.run();
        // Staged on the trans brake before time zero, off it and at full throttle after.
        EXPECT_TRUE(run[static_cast<size_t>(info.timeZero - 10)].events & 1);
        EXPECT_FALSE(run[static_cast<size_t>(info.timeZero + 10)].events & 1);
        EXPECT_TRUE(run[static_cast<size_t>(info.timeZero + 10)].events & 2);
        int topGear = 0;
        for (const auto& s : run)
            topGear = std::max(topGear, s.gear);
        EXPECT_EQ(topGear, 5) << t;
    }
}

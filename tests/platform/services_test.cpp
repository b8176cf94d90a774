/*
 * Checks the service calls against FakeServices, which puts in fake message boxes, input boxes,
 * beeps and help while in scope and puts the earlier ones back when it ends. It also checks the
 * twips-to-pixels conversion at fifteen twips a pixel.
 */
#include "platform/fake/fakes.h"
#include "platform/services.h"
#include "platform/twips.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::platform;

namespace {

TEST(Services, MessageBoxWithoutATitleShowsTheProgramTitle) {
    FakeServices fakes;
    MsgBox("one");
    // The arguments are the text, the buttons, the icon, the title and the default button.
    MsgBox("two", MsgButtons::YesNo, MsgIcon::Question, "Data Warning", 2);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, "TEZ");
    EXPECT_EQ(fakes.messageBox->shown[0].buttons, MsgButtons::OK);
    EXPECT_EQ(fakes.messageBox->shown[1].title, "Data Warning");
    EXPECT_EQ(fakes.messageBox->shown[1].icon, MsgIcon::Question);
    EXPECT_EQ(fakes.messageBox->shown[1].defaultButton, 2);
}

// Scripted answers are used up in order; once none are left, each box answers with the first
// button of its set.
TEST(Services, ScriptedAnswersComeInOrderThenTheFirstButton) {
    FakeServices fakes;
    fakes.messageBox->answers = {MsgResult::No, MsgResult::Cancel};
    EXPECT_EQ(MsgBox("a", MsgButtons::YesNoCancel), MsgResult::No);
    EXPECT_EQ(MsgBox("b", MsgButtons::YesNoCancel), MsgResult::Cancel);
    EXPECT_EQ(MsgBox("c", MsgButtons::YesNoCancel), MsgResult::Yes);
    EXPECT_EQ(MsgBox("d", MsgButtons::RetryCancel), MsgResult::Retry);
}

TEST(Services, InputBoxCancelGivesAnEmptyAnswer) {
    FakeServices fakes;
    fakes.inputBox->answers = {"", "Run 7"};
    // An empty scripted answer stands for Cancel, and an empty title falls back to the program
    // title.
    EXPECT_EQ(InputBox("Title of run?", "", "x"), ""); // cancelled
    EXPECT_EQ(InputBox("Title of run?", "Download"), "Run 7");
    EXPECT_EQ(InputBox("Again?", "", "kept"), "kept"); // no answer left: OK on the default
    ASSERT_EQ(fakes.inputBox->asked.size(), 3u);
    EXPECT_EQ(fakes.inputBox->asked[0].title, "TEZ");
    EXPECT_EQ(fakes.inputBox->asked[1].title, "Download");
}

TEST(Services, FakesArePutBackWhenTheTestEnds) {
    const auto before = services().messageBox;
    {
        FakeServices fakes;
        EXPECT_EQ(services().messageBox, fakes.messageBox);
        Beep();
        EXPECT_EQ(fakes.beep->count, 1);
    }
    EXPECT_EQ(services().messageBox, before);
}

TEST(Twips, FifteenAPixel) {
    // Conversion rounds to the nearest pixel and mirrors for negatives: 7/15 gives 0, 8/15 gives
    // 1, -8/15 gives -1, and 9600/15 gives 640.
    const std::pair<double, int> rows[] = {{0, 0},      {15, 1},   {7, 0},  {8, 1},
                                           {9600, 640}, {-15, -1}, {-8, -1}};
    for (const auto& [twips, pixels] : rows)
        EXPECT_EQ(twipsToPixels(twips), pixels) << twips;
    EXPECT_EQ(pixelsToTwips(640), 9600);
}

} // namespace

// The proposed run number, the title check, the run header and the new run's file name.
#include "core/state.h"
#include "logger/runnaming.h"

#include <gtest/gtest.h>

using namespace tez;

namespace {

// Every case uses this as the save time, so a last run dated Fri 10 Jul 2009 counts as a run of
// the same day and a Thu 09 Jul 2009 run does not.
const QDateTime Friday(QDate(2009, 7, 10), QTime(14, 32, 50));

TEST(RunNaming, ProposalFollowsTheLastRunOfTheDay) {
    struct Row {
        const char* last;
        const char* proposal;
    };
    // Today's run 5 gives " 6 " and run 0.5 gives " 1.5 ", each with spaces on both sides. Today's
    // header without a number gives " 1 ". An empty last run, yesterday's run or text with no run
    // number gives "1 " with no leading space.
    for (const Row& r :
         {Row{"", "1 "}, Row{"Fri 10 Jul 2009 Run: 5 Western Nationals", " 6 "},
          Row{"Fri 10 Jul 2009 Run: 0.5 test", " 1.5 "},
          Row{"Thu 09 Jul 2009 Run: 5 Western Nationals", "1 "},
          Row{"Fri 10 Jul 2009 Run: Western Nationals", " 1 "}, Row{"no run number here", "1 "}}) {
        SCOPED_TRACE(r.last);
        EXPECT_EQ(ProposedRunTitle(QString::fromLatin1(r.last), Friday),
                  QString::fromLatin1(r.proposal));
    }
}

// Leading spaces are allowed, and so are "0.5" and a '#' straight after the number. An empty
// title, a title with no number, zero and a negative number are refused.
TEST(RunNaming, TitleMustStartWithARunNumberAboveZero) {
    for (const char* yes : {"1", " 7 Finals", "0.5 Western Nationals", "3#"})
        EXPECT_TRUE(IsRunTitle(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "Western Nationals", "0", "-3 back", "0 zero"})
        EXPECT_FALSE(IsRunTitle(QString::fromLatin1(no))) << no;
}

TEST(RunNaming, HeaderAndFileNameComeFromTheSaveTime) {
    EXPECT_EQ(MakeRunHeader(Friday, QStringLiteral("3 Western Nationals")),
              QStringLiteral(" Date:Fri 10 Jul 2009 Run: 3 Western Nationals#"));
    // The title is 200 characters long, and the header keeps only its first 130 before the closing
    // '#'.
    const QString longTitle = QStringLiteral("9 ") + QString(198, QLatin1Char('x'));
    EXPECT_EQ(MakeRunHeader(Friday, longTitle), QStringLiteral(" Date:Fri 10 Jul 2009 Run: ") +
                                                    longTitle.left(130) + QLatin1Char('#'));
    AppFolder = QStringLiteral("/apps/tez");
    // The file name comes from the save time, two digits each for year, month, day and hour, then
    // the minutes after the dot and a "d". It is placed in the Data folder under AppFolder.
    EXPECT_EQ(NewRunFilePath(Friday), QStringLiteral("/apps/tez/Data/09071014.32d"));
    // AppFolder is shared state, so it is cleared to keep it out of later tests.
    AppFolder.clear();
}

} // namespace

#include "core/run_fixture.h"
#include "core/runindex.h"

#include <QFileInfo>

using namespace tez;
using namespace tez::test;

TEST(RunIndexRecordBytes, FileNameAndDescriptionPadded) {
    RunIndexRecord r;
    r.FileName.set("09071014.05d");
    r.Description.set("Fri 10 Jul 2009 Run: 5 Test");
    const QByteArray b = RunIndexRecordToBytes(r);
    ASSERT_EQ(b.size(), 240);
    EXPECT_EQ(b.left(80), QByteArray("09071014.05d") + QByteArray(68, ' '));
    EXPECT_EQ(b.mid(80), QByteArray("Fri 10 Jul 2009 Run: 5 Test") + QByteArray(133, ' '));
    const RunIndexRecord back = RunIndexRecordFromBytes(b);
    EXPECT_EQ(back.FileName, r.FileName);
    EXPECT_EQ(back.Description, r.Description);
}

TEST(RunDateKeyTest, KeysOfDescriptions) {
    struct Case {
        const char* description;
        Long key;
    } cases[] = {
        {"Fri 10 Jul 2009 Run: 5 Test", 2009071005},
        {"Fri 10 Jul 2009 Run: 12 x", 2009071012},
        {"Fri 10 Jul 2009 Run: 5 T", 2009071005},
        {"Mon 01 Dec 2025 Run: 1", 2025120101},
        {"Fri 10 Jul 2009 Run: 150 late", 2009071150}, // runs into the day digits
        {"Sat 11 Jul 2009 Run: 49", 2009071149},
        {"Fri 10 Jul 2009 Run: 1234", 2009071123}, // only 3 characters count
        {"Fri 10 Jul 2009 Run 5", 2009071010},     // no "Run: ": characters 5 to 7
        {"Fri 10 jul 2009 Run: 5", 200905},        // not a month name: the year alone
        {"Fri 10 Xyz 2009 Run: 7", 200907},
        {"Fri 10 Jul 2009 Run: x", 2009071000},
        {"Fri 10 Jul 2009 Run: 1E2 Final", 2009071001}, // no exponent: run 1
        {"Fri 10 Jul 2009 Run: 9e1", 2009071009},
        {"", 0},
    };
    for (const Case& c : cases) {
        RunDateKey(c.description);
        EXPECT_EQ(DateKey, c.key) << c.description;
    }
}

class RunIndexTest : public RunFolderTest {
protected:
    void add(const char* name, const char* description, bool sort) {
        DataIndex[1].FileName.set(name);
        DataIndex[1].Description.set(description);
        GraphOpenedWithRun = !sort;
        ASSERT_TRUE(AddToDataIndex());
    }
    QStringList names() {
        std::vector<RunIndexRecord> records;
        ReadRunIndex(&records);
        QStringList out;
        for (const auto& r : records)
            out << r.FileName.trimmed();
        return out;
    }
};

TEST_F(RunIndexTest, AppendOrderAndSortOrder) {
    struct Step {
        const char* name;
        const char* description;
        bool sort;
        const char* expected; // file names after the step, in file order
    } steps[] = {
        {"A", "Fri 10 Jul 2009 Run: 5 a", true, "A"},
        {"B", "Fri 10 Jul 2009 Run: 5 b", false, "A B"},
        // Not sorted: stays last though older.
        {"O", "Fri 03 Jul 2009 Run: 9 old", false, "A B O"},
        // Sorted: oldest first, equal keys A and B compared directly keep their order.
        {"C", "Fri 10 Jul 2009 Run: 3 c", true, "O C A B"},
        // Run 150 of the 10th sorts after run 49 of the 11th.
        {"L", "Fri 10 Jul 2009 Run: 150", true, "O C A B L"},
        {"N", "Sat 11 Jul 2009 Run: 49", true, "O C A B N L"},
        {"Y", "Wed 01 Jan 2025 Run: 1", true, "O C A B N L Y"},
    };
    for (const Step& s : steps) {
        add(s.name, s.description, s.sort);
        EXPECT_EQ(names().join(' '), s.expected) << s.name;
    }
    // After a sort both buffer elements hold the last pair compared.
    EXPECT_EQ(DataIndex[1].FileName.trimmed(), "L");
    EXPECT_EQ(DataIndex[2].FileName.trimmed(), "Y");
    EXPECT_EQ(QFileInfo(RunIndexPath()).size(), 7 * 240);
}

TEST_F(RunIndexTest, EqualKeysMovedByAnExchangeEndReversed) {
    add("A", "Fri 10 Jul 2009 Run: 5 a", false);
    add("B", "Fri 10 Jul 2009 Run: 5 b", false);
    add("C", "Fri 10 Jul 2009 Run: 3 c", true);
    EXPECT_EQ(names().join(' '), "C B A");
}

TEST_F(RunIndexTest, MissingIndexAndFolderAreCreated) {
    QDir(AppFolder + "/Data").removeRecursively();
    add("09071014.05d", "Fri 10 Jul 2009 Run: 5", true);
    EXPECT_EQ(names(), QStringList{"09071014.05d"});
}

#include "core/run_fixture.h"
#include "core/runindex.h"
#include "pipe_wait.h"
#include "platform/filesystem.h"

#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <iterator>
#include <random>

#include <sys/stat.h>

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

// The chooser's texts read straight off an index's bytes are those of its records.
TEST(RunIndexRecordBytes, ListTextsAreTheRecordsTexts) {
    struct Case {
        const char* what;
        QByteArray name, description; // the fields' bytes, padded to their widths below
        char pad;
    };
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    const Case cases[] = {
        {"plain", "09071014.05d", "Fri 10 Jul 2009 Run: 5 Test", ' '},
        {"every byte but 0", everyByte.left(80), everyByte.mid(80, 160), ' '},
        {"high bytes only", "\x80\x81\x9F", "Run: 5 \x80\x8D\x9D\x9F\xA0\xFF", ' '},
        {"blanks inside, trailing blanks dropped", "a b", "  a  b", ' '},
        {"all blanks", "", "", ' '},
        {"code-0 filler stays", "x", "Run: 1", '\0'},
        {"blanks after code 0", "x", QByteArray("Run: 1\0\0", 8), ' '},
    };
    QByteArray bytes;
    std::vector<RunIndexRecord> records;
    for (const Case& c : cases) {
        const QByteArray name = c.name.leftJustified(80, c.pad, true);
        const QByteArray description = c.description.leftJustified(160, c.pad, true);
        bytes += name + description;
        records.push_back(RunIndexRecordFromBytes(name + description));
    }
    QStringList descriptions, names;
    RunIndexListTexts(bytes + QByteArray(100, 'x'), &descriptions, &names); // a cut record: none
    ASSERT_EQ(descriptions.size(), qsizetype(std::size(cases)));
    ASSERT_EQ(names.size(), qsizetype(std::size(cases)));
    for (std::size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(descriptions[qsizetype(k)], RTrim(records[k].Description.text()))
            << cases[k].what;
        EXPECT_EQ(names[qsizetype(k)], records[k].FileName.text()) << cases[k].what;
    }
}

TEST(RunFileNames, OnlyANameTheSystemHoldsWhole) {
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {"09071014.05d", true},
        {"TezData.Ini", true}, // a name the system holds; the chooser guards the index itself
        {"", false},
        {".", false},
        {"..", false},
        {"../x.05d", false},
        {"a/b", false},
        {"a\\b", false},
        {QString("TezData.Ini") + QChar(0), false},
        {QString(12, QChar(0)), false},
        {QString("0907") + QChar(0) + "1014.05d", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeRunFileName(c.name), c.safe) << c.name.toStdString();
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

TEST(RunDateKeyTest, AnIndexRecordsKeyIsTheKeyOfItsDescription) {
    // Descriptions put together from pieces the rules look for, in any order, with bytes of every
    // kind between them (those above 127 included).
    static const char* const pieces[] = {"Fri ", "10 ", "Jul ", "2009 ", "Run: ", "5",   "150",
                                         " ",    "1",   "Xyz",  "jul",   "Run",   "1E2", "x"};
    std::mt19937 rng(7);
    for (int k = 0; k < 3000; ++k) {
        QByteArray bytes;
        const int count = int(rng() % 9);
        for (int i = 0; i < count; ++i) {
            if (rng() % 5 == 0)
                bytes.append(char(rng() % 256));
            else
                bytes.append(pieces[rng() % std::size(pieces)]);
        }
        RunIndexRecord r;
        for (std::size_t i = 0; i < r.Description.bytes.size(); ++i)
            r.Description.bytes[i] = i < std::size_t(bytes.size())
                                         ? std::uint8_t(bytes[qsizetype(i)])
                                         : std::uint8_t(k % 3 ? ' ' : 0);
        ASSERT_EQ(DateKeyOf(r), DateKeyOf(r.Description.text())) << bytes.toHex().toStdString();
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

namespace {

// The index sort as it was first written, record by record: every pair read, both keys worked
// out, and the two records exchanged in the file when the first key is greater. The reference
// for the order, ties included, and for what the buffer and DateKey hold afterwards.
void ReferenceExchangeSort(std::vector<RunIndexRecord>& records) {
    const std::size_t n = records.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            DataIndex[1] = records[i];
            DataIndex[2] = records[j];
            RunDateKey(DataIndex[1].Description.text());
            const Long keyI = DateKey;
            RunDateKey(DataIndex[2].Description.text());
            if (keyI > DateKey) {
                records[i] = DataIndex[2];
                records[j] = DataIndex[1];
            }
        }
    }
}

// A run of a few days and few run numbers, so that many keys are equal, with now and then one
// of the odd descriptions the key rules cover.
RunIndexRecord RandomRun(std::mt19937& rng, int serial) {
    static const char* const days[] = {"Fri 10 Jul 2009", "Sat 11 Jul 2009", "Sun 12 Jul 2009",
                                       "Mon 01 Dec 2025"};
    static const char* const odd[] = {"Fri 10 Jul 2009 Run: 150 late", "Fri 10 jul 2009 Run: 5",
                                      "Fri 10 Jul 2009 Run 5", "", "Fri 10 Jul 2009 Run: x"};
    RunIndexRecord r;
    r.FileName.set(QStringLiteral("%1.00d").arg(serial, 8, 10, QLatin1Char('0')));
    if (rng() % 10 == 0) {
        r.Description.set(odd[rng() % std::size(odd)]);
    } else {
        r.Description.set(QStringLiteral("%1 Run: %2 t%3")
                              .arg(days[rng() % std::size(days)])
                              .arg(1 + rng() % 4)
                              .arg(serial));
    }
    return r;
}

QStringList NamesOf(const std::vector<RunIndexRecord>& records) {
    QStringList out;
    for (const auto& r : records)
        out << r.FileName.trimmed();
    return out;
}

} // namespace

TEST_F(RunIndexTest, ASortedAddGivesTheExchangeSortsOrderTiesIncluded) {
    // The index in the shapes it takes: in no order at all (only downloads, which append
    // unsorted), or as it usually is, sorted once with up to five downloads after it. Few days
    // and run numbers, so most keys have many equals before and after them.
    enum class Shape { Unsorted, SortedThenDownloads };
    struct Case {
        unsigned seed;
        Shape shape;
        int least, spread; // runs in the index before the add
        int laterAdds;     // sorted adds one after another, the way imports add runs
    };
    std::vector<Case> cases = {{1, Shape::Unsorted, 100, 200, 8},
                               {2, Shape::Unsorted, 100, 200, 0},
                               {3, Shape::Unsorted, 100, 200, 0},
                               {4, Shape::Unsorted, 100, 200, 0}};
    for (unsigned seed = 11; seed <= 22; ++seed)
        cases.push_back({seed, Shape::SortedThenDownloads, 40, 120, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::mt19937 rng(c.seed);
        std::vector<RunIndexRecord> index;
        const int size = c.least + int(rng() % unsigned(c.spread));
        for (int k = 0; k < size; ++k)
            index.push_back(RandomRun(rng, k));
        int downloads = 0;
        if (c.shape == Shape::SortedThenDownloads) {
            ReferenceExchangeSort(index);
            downloads = int(c.seed % 6); // none up to five
            for (int k = 0; k < downloads; ++k)
                index.push_back(RandomRun(rng, size + k));
        }
        ASSERT_TRUE(WriteRunIndex(index));
        const RunIndexRecord added = RandomRun(rng, size + downloads);

        std::vector<RunIndexRecord> expected = index;
        expected.push_back(added);
        ReferenceExchangeSort(expected);
        const RunIndexRecord expected1 = DataIndex[1], expected2 = DataIndex[2];
        const Long expectedKey = DateKey;

        DataIndex[1] = added;
        GraphOpenedWithRun = false;
        ASSERT_TRUE(AddToDataIndex());
        EXPECT_EQ(names(), NamesOf(expected));
        // The sort's working records and key are left as the sort of before left them.
        EXPECT_EQ(RunIndexRecordToBytes(DataIndex[1]), RunIndexRecordToBytes(expected1));
        EXPECT_EQ(RunIndexRecordToBytes(DataIndex[2]), RunIndexRecordToBytes(expected2));
        EXPECT_EQ(DateKey, expectedKey);

        for (int k = 1; k <= c.laterAdds; ++k) {
            const RunIndexRecord next = RandomRun(rng, size + downloads + k);
            expected.push_back(next);
            ReferenceExchangeSort(expected);
            DataIndex[1] = next;
            ASSERT_TRUE(AddToDataIndex());
            ASSERT_EQ(names(), NamesOf(expected)) << "add " << k;
        }
    }
}

TEST_F(RunIndexTest, UnsortedAppendWritesOneRecordAfterTheLastWholeOne) {
    add("A", "Fri 10 Jul 2009 Run: 5 a", false);
    add("B", "Fri 10 Jul 2009 Run: 4 b", false);
    // Appended in place: the file is the same file, one record longer.
    std::filesystem::create_hard_link(RunIndexPath().toStdString(),
                                      (AppFolder + "/index-link").toStdString());
    add("C", "Thu 09 Jul 2009 Run: 1 c", false);
    EXPECT_EQ(names().join(' '), "A B C");
    EXPECT_EQ(QFileInfo(AppFolder + "/index-link").size(), 3 * 240);
    EXPECT_EQ(DataIndex[2].FileName.trimmed(), "B"); // the last record counted

    // A record cut short by an append cut short is no record; the next append drops it.
    {
        QFile f(RunIndexPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(100, 'x'));
    }
    add("D", "Thu 09 Jul 2009 Run: 2 d", false);
    EXPECT_EQ(names().join(' '), "A B C D");
    EXPECT_EQ(QFileInfo(RunIndexPath()).size(), 4 * 240);
}

// Anything but a file at the index's name, or a file larger than any index, reads as no index:
// the chooser lists nothing, a pipe is never waited on, a sparse file of 400 GB is refused by its
// size; and an append, sorted or not, never replaces it with the new run alone.
TEST_F(RunIndexTest, AnythingButAFileOfAnIndexIsNoIndexAndIsLeftAsItIs) {
    const QString path = RunIndexPath();
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
        {"a sparse file of 400 GB",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(RunIndexRecordToBytes(RunIndexRecord{}));
             ASSERT_TRUE(f.resize(qint64(400) * 1024 * 1024 * 1024));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool sort : {true, false}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
            c.make();
            const platform::FileEntry before = platform::LookAt(path);
            bool read = true, added = true;
            std::vector<RunIndexRecord> records(1);
            EXPECT_TRUE(test::ReturnsWithoutAWriter(path, [&] {
                read = ReadRunIndex(&records);
                DataIndex[1].FileName.set("09071014.05d");
                DataIndex[1].Description.set("Fri 10 Jul 2009 Run: 5");
                GraphOpenedWithRun = !sort;
                added = AddToDataIndex();
            }));
            EXPECT_FALSE(read);
            EXPECT_TRUE(records.empty());
            EXPECT_FALSE(added);
            const platform::FileEntry after = platform::LookAt(path);
            EXPECT_EQ(after.kind, before.kind);
            EXPECT_EQ(after.size, before.size);
        }
    }
}

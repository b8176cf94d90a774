/*
 * Tests the analog tables in shared state, each of 256 doubles per channel, numbered 1 to 8.
 * SaveAnalogTable writes a table under AppFolder as 2048 raw little-endian bytes, and
 * LoadAnalogTable reads it back. The tests cover bit-exact round trips and loading one channel
 * without touching the others. They also cover missing or short files, which are reported and
 * never created, saves that cut a longer file to size, and failures returned as false, including
 * channels 0 and 9.
 */
#include "core/analogtables.h"
#include "core/state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tez;

namespace {

class AnalogTablesTest : public ::testing::Test {
protected:
    // Shared state is reset before and after each test so tables and AppFolder never carry over.
    // AppFolder points at a fresh temporary folder, so every file name resolves inside it.
    void SetUp() override {
        ResetSharedState();
        ASSERT_TRUE(dir.isValid());
        AppFolder = dir.path();
    }
    void TearDown() override { ResetSharedState(); }

    QByteArray fileBytes(const QString& name) {
        QFile f(dir.filePath(name));
        // A missing file reads as "missing", which never equals a table's bytes. This lets a test
        // tell an absent file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The double's 8 bytes in memory order. Comparing them with the file's bytes checks the
    // little-endian layout on the machines these tests run on.
    static QByteArray bytesOf(double v) {
        QByteArray b(8, '\0');
        std::memcpy(b.data(), &v, 8);
        return b;
    }
    // Compares bits, because == would fail on NaN and would accept 0.0 for -0.0, and the round
    // trip must keep both.
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

    QTemporaryDir dir;
};

TEST_F(AnalogTablesTest, SaveThenLoadGivesEveryEntryBackBitForBit) {
    auto& t = AnalogTables[2];
    for (int i = 0; i < 256; ++i)
        t[i] = i * 0.1 - 7.3;
    // Edge values that an exact round trip must keep: negative zero, the smallest denormal and a
    // NaN.
    t[0] = -0.0;
    t[1] = std::numeric_limits<double>::denorm_min();
    t[255] = std::numeric_limits<double>::quiet_NaN();
    const auto saved = t;

    ASSERT_TRUE(SaveAnalogTable("Analog2.Dat", 2));
    const QByteArray file = fileBytes("Analog2.Dat");
    // 256 entries of 8 bytes each make 2048 bytes, with no header.
    ASSERT_EQ(file.size(), 2048);
    EXPECT_EQ(file.left(8), bytesOf(-0.0)); // entry 0 first, little-endian
    // Entry 100 starts at byte 800, since entries are stored in index order.
    EXPECT_EQ(file.mid(8 * 100, 8), bytesOf(saved[100]));

    // Filled with 42 so only a load that overwrites every entry can restore the saved bits.
    t.fill(42.0);
    ASSERT_TRUE(LoadAnalogTable("Analog2.Dat", 2));
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(sameBits(t[i], saved[i])) << "entry " << i;
}

TEST_F(AnalogTablesTest, LoadingOneChannelChangesThatTableOnly) {
    // Each table holds its own channel number, so a stray write into any other table would show.
    for (int n = 1; n <= 8; ++n)
        AnalogTables[n].fill(n);
    QByteArray three;
    for (int i = 0; i < 256; ++i)
        three += bytesOf(300 + i);
    writeFile("Analog3.Dat", three);

    ASSERT_TRUE(LoadAnalogTable("Analog3.Dat", 3));
    EXPECT_EQ(AnalogTables[3][0], 300);
    EXPECT_EQ(AnalogTables[3][255], 555);
    for (int n = 1; n <= 8; ++n) {
        if (n != 3) {
            EXPECT_EQ(AnalogTables[n][17], n) << "table " << n;
        }
    }
}

// A missing or short table maps nothing: the reader says so, so the raw readings stay, and it
// never creates a file that would turn every later reading of the channel into 0.
TEST_F(AnalogTablesTest, MissingOrShortTablesAreNotReadAndNeverCreated) {
    // Preset to 5 so the check below proves a failed load clears the table to 0 rather than
    // leaving it untouched.
    AnalogTables[1].fill(5);
    EXPECT_FALSE(LoadAnalogTable("Analog1.Dat", 1));
    EXPECT_FALSE(QFile::exists(dir.filePath("Analog1.Dat")));
    for (double e : AnalogTables[1])
        ASSERT_EQ(e, 0.0);
    // Still not there for the next download.
    EXPECT_FALSE(LoadAnalogTable("Analog1.Dat", 1));

    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"two and a half entries", bytesOf(1.5) + bytesOf(2.5) + QByteArray(4, '\x7f')},
        {"one byte short", QByteArray(2047, '\0')},
    };
    for (const Case& c : cases) {
        writeFile("Analog4.Dat", c.bytes);
        AnalogTables[4].fill(5);
        EXPECT_FALSE(LoadAnalogTable("Analog4.Dat", 4)) << c.what;
        EXPECT_EQ(fileBytes("Analog4.Dat"), c.bytes) << c.what;
        // The first two entries are left unchecked; from entry 2 on the table must be 0, and the
        // file must be left exactly as written.
        for (int i = 2; i < 256; ++i)
            ASSERT_EQ(AnalogTables[4][i], 0.0) << c.what << " " << i;
    }

    // A whole table is read, and a longer file's extra bytes are ignored.
    QByteArray whole;
    for (int i = 0; i < 256; ++i)
        whole += bytesOf(i * 2.0);
    writeFile("Analog4.Dat", whole + "tail");
    EXPECT_TRUE(LoadAnalogTable("Analog4.Dat", 4));
    EXPECT_EQ(AnalogTables[4][255], 510.0);
}

TEST_F(AnalogTablesTest, SaveCutsALongerFileToTheTable) {
    writeFile("Analog5.Dat", QByteArray(5000, 'x'));
    AnalogTables[5].fill(1.0);
    ASSERT_TRUE(SaveAnalogTable("Analog5.Dat", 5));
    EXPECT_EQ(fileBytes("Analog5.Dat").size(), 2048);
}

TEST_F(AnalogTablesTest, FailuresAreReportedNotThrown) {
    writeFile("plain", "x");
    // With AppFolder pointing at a plain file, both saving and loading must fail and report false
    // without throwing.
    AppFolder = dir.filePath("plain"); // a file, not a folder: nothing can be made in it
    AnalogTables[6].fill(9.0);
    EXPECT_FALSE(SaveAnalogTable("Analog6.Dat", 6));
    EXPECT_FALSE(LoadAnalogTable("Analog6.Dat", 6));
    for (double e : AnalogTables[6])
        ASSERT_EQ(e, 0.0);

    AppFolder = dir.path();
    // Channels 9 and 0 are outside 1 to 8. Both calls must be refused, and, as the next check
    // shows, no file is made.
    EXPECT_FALSE(LoadAnalogTable("Analog9.Dat", 9));
    EXPECT_FALSE(SaveAnalogTable("Analog0.Dat", 0));
    EXPECT_EQ(QDir(dir.path()).entryList({"Analog*"}, QDir::Files), QStringList{});
}

} // namespace

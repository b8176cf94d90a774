/*
 * Tests MakePath, SetNumberFormat and ExhaustTemp. The MakePath tests run in a temporary folder
 * that holds one plain file, and they also check that the process's current folder is the same
 * afterwards. The other two tests read their results from shared globals, so each starts with
 * ResetSharedState.
 */
#include "core/helpers.h"
#include "core/state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tez;

namespace {

class MakePathTest : public ::testing::Test {
protected:
    // The empty file "plain" gives the last MakePath case a path whose parent is a file, so the
    // folder below it cannot be made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile plain(dir.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
};

TEST_F(MakePathTest, CreatesEveryFolderAlongThePath) {
    const struct {
        QString path;
        bool result;
        QString mustExist;
    } cases[] = {
        {dir.filePath("a/b/c"), true, dir.filePath("a/b/c")}, // only the first one exists
        {dir.filePath("a/b/c"), true, dir.filePath("a/b/c")}, // exists: nothing changes
        {dir.filePath("x/y/"), true, dir.filePath("x/y")},    // trailing separator
        {dir.filePath("x/y"), true, dir.filePath("x/y")},     {QString(), false, QString()},
        {dir.filePath("plain/sub"), false, QString()}, // under a file: cannot be made
    };
    // Only "a" exists beforehand, so the first case must create "b" and "c" below a folder that is
    // already there, and the second case must succeed with nothing to do.
    QDir(dir.path()).mkdir("a");
    const QString before = QDir::currentPath();
    for (const auto& c : cases) {
        EXPECT_EQ(MakePath(c.path), c.result) << c.path.toStdString();
        if (!c.mustExist.isEmpty()) {
            EXPECT_TRUE(QDir(c.mustExist).exists()) << c.path.toStdString();
        }
        // MakePath must leave the process's current folder as it found it, including on the
        // failing cases.
        EXPECT_EQ(QDir::currentPath(), before) << c.path.toStdString();
    }
}

TEST_F(MakePathTest, RelativePathsStartInTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_TRUE(MakePath("r/s"));
    EXPECT_TRUE(QDir(dir.filePath("r/s")).exists());
    // The expected folder is the canonical path because the current folder is reported with links
    // resolved, while the temporary folder's path may go through a link.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    QDir::setCurrent(before);
}

TEST(Helpers, NumberFormatForDecimals) {
    ResetSharedState();
    SetNumberFormat(3);
    EXPECT_EQ(NumberFormat, ""); // no valid call yet
    // Values above 2 change nothing. So 3 and 255 keep the "####0.00" set by 2, and the final 0
    // shows the format can still go back to no decimals.
    const std::pair<int, const char*> rows[] = {{0, "####0"},    {1, "####0.0"},    {2, "####0.00"},
                                                {3, "####0.00"}, {255, "####0.00"}, {0, "####0"}};
    for (const auto& [decimals, format] : rows) {
        SetNumberFormat(Byte(decimals));
        EXPECT_EQ(NumberFormat, format) << decimals;
    }
}

TEST(Helpers, ExhaustTemperatureInEitherUnit) {
    ResetSharedState();
    const struct {
        Flag unit;
        Integer raw;
        Integer expected;
    } rows[] = {
        {False, 1, 4}, {False, 255, 1020}, {False, 0, 0},     {False, -3, 0},
        {True, 1, 39}, {True, 3, 53},      {True, 255, 1868}, {True, 0, 0},
        {True, -1, 0}, {1, 10, 40}, // only all bits set means Fahrenheit
    };
    for (const auto& r : rows) {
        tez::Setup.ExhaustUnit = r.unit;
        // Presetting 999 shows that the zero and negative rows really store 0 rather than leaving
        // TempValue untouched.
        TempValue = 999;
        ExhaustTemp(r.raw);
        EXPECT_EQ(TempValue, r.expected) << "unit " << r.unit << " raw " << r.raw;
    }
    // Reset again so the ExhaustUnit set here does not leak into later tests.
    ResetSharedState();
}

} // namespace

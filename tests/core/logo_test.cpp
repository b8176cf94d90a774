// The logo picture of the application folder: read as any file from outside, never waited on.
#include "core/logo.h"

#include "core/run_fixture.h"
#include "pipe_wait.h"

#include <QImage>

#include <functional>

#include <sys/stat.h>

namespace tez {
namespace {

class LogoTest : public test::RunFolderTest {};

// Each case puts a different kind of entry at the logo path; only a saved picture should load as a
// non-null image.
TEST_F(LogoTest, APictureIsShownAndAnythingElseAtItsNameIsNone) {
    const QString path = LogoFilePath();
    const struct {
        const char* what;
        std::function<void()> make;
        bool shown;
    } cases[] = {
        {"a picture",
         [&] {
             QImage image(4, 3, QImage::Format_RGB32);
             image.fill(Qt::red);
             ASSERT_TRUE(image.save(path, "BMP"));
         },
         true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         false},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"no picture", [&] { writeAll(path, "not a picture"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear both a file and a folder left by the previous case, since mkfifo and mkpath fail
        // when the path already exists.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make();
        QImage logo;
        // The load must satisfy test::ReturnsWithoutAWriter for every case, the pipe included.
        EXPECT_TRUE(test::ReturnsWithoutAWriter(path, [&] { logo = LoadLogo().toImage(); }));
        EXPECT_EQ(!logo.isNull(), c.shown);
        if (c.shown) {
            // The 4 by 3 size made above shows the saved picture itself was read.
            EXPECT_EQ(logo.size(), QSize(4, 3));
        }
    }
}

} // namespace
} // namespace tez

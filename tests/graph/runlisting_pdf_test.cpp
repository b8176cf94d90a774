// The listing and the window print through the real printer code, into PDF files.
#include "core/state.h"
#include "graph/graphprint.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fakes.h"
#include "platform/qt_printer.h"
#include "runfixture.h"
#include "testbound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::graph;
using namespace tez::platform;

namespace {

// Pages of a PDF file: its page objects (not the page tree nodes).
int PdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString pdf = QString::fromLatin1(f.readAll());
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    return int(pdf.count(page));
}

// The text of one page as pdftotext lays it out. Its result is waited for: it takes well under
// a second, and the bound only turns a tool that never ends into a failure of its own, a quarter
// of the bound on the whole test, so that it comes before the test programs' watchdog. After a
// tool that hung, the other pages are not waited for.
QString PdfPageText(const QString& path, int page) {
    static bool toolHung = false;
    if (toolHung) {
        ADD_FAILURE() << "pdftotext not run for page " << page << ": it hung before";
        return QString();
    }
    const int hungToolMilliseconds = TestBoundSeconds() * 1000 / 4;
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    if (!p.waitForFinished(hungToolMilliseconds)) {
        ADD_FAILURE() << "pdftotext did not finish: " << p.errorString().toStdString();
        toolHung = true;
        p.kill();
        p.waitForFinished(hungToolMilliseconds);
        return QString();
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first and last times of a page's rows: layout A's rows begin with two times.
struct PageRows {
    int page;
    int count;
    QString first, last;
};

struct PdfCase {
    int type;
    int pages;
    std::vector<PageRows> rows;
};

class RunListingPdf : public ::testing::TestWithParam<PdfCase> {};

TEST_P(RunListingPdf, PrintsTheWindowAndTheListingToPdfFiles) {
    const PdfCase c = GetParam();
    FakeServices fakes; // records the boxes; the printer is the real one
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Kept for looking at when asked for.
    const QString keep = qEnvironmentVariable("TEZ_KEEP_PRINTS");
    if (!keep.isEmpty())
        dir.setAutoRemove(false);
    const QString file = dir.filePath(QStringLiteral("type%1.pdf").arg(c.type));
    auto printer = std::make_shared<QtPrinter>();
    printer->setPdfFile(file);
    services().printer = printer;

    ResetSharedState();
    fixture::MakeShownRun(c.type);
    const QString caption =
        QStringLiteral("Data File:  Sat 07 Mar 2026 Run: %1 type %2").arg(3).arg(c.type);
    QLabel window(QStringLiteral("The graph window as it is shown"));
    window.setWindowTitle(caption);
    window.resize(640, 400);

    PrintGraphCommand(PrintChoice::ScreenAndData, window, ShownRunListing(caption));

    // No error, and the user is told where both documents went.
    const QString listing = dir.filePath(QStringLiteral("type%1-2.pdf").arg(c.type));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text,
              QStringLiteral("Printed to the PDF files:\r\n") + file + "\r\n" + listing);
    EXPECT_EQ(PdfPageCount(file), 1);
    EXPECT_EQ(PdfPageCount(listing), c.pages);
    if (!keep.isEmpty())
        for (const QString& f : {file, listing})
            QFile::copy(f, keep + QLatin1Char('/') + QFileInfo(f).fileName());

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the pages' text is not read";
    for (const PageRows& r : c.rows) {
        SCOPED_TRACE(r.page);
        const QString text = PdfPageText(listing, r.page);
        EXPECT_TRUE(text.simplified().contains(caption.simplified())); // the text tool joins blanks
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Time +Eng +CRpm +PRpm"))));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page: +%1\\b").arg(r.page))));
        QStringList rows;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.contains(QRegularExpression(QStringLiteral("^\\s*-?\\d+\\.\\d\\d\\s"))))
                rows << line.simplified();
        ASSERT_EQ(rows.size(), r.count);
        EXPECT_TRUE(rows.first().startsWith(r.first + QLatin1Char(' ')))
            << rows.first().toStdString();
        EXPECT_TRUE(rows.last().startsWith(r.last + QLatin1Char(' '))) << rows.last().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, RunListingPdf,
                         ::testing::Values(PdfCase{12,
                                                   19,
                                                   {{1, 68, "-1.59", "-0.25"},
                                                    {2, 68, "-0.23", "1.11"},
                                                    {19, 36, "22.89", "23.59"}}},
                                           PdfCase{43,
                                                   20,
                                                   {{1, 68, "-1.59", "-0.92"},
                                                    {2, 68, "-0.91", "-0.24"},
                                                    {20, 68, "11.33", "12.00"}}}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// Each print of the command tells its own failure, and a failure leaves nothing behind that a
// later print would take over: the window's picture and the listing on a full disk, then both
// again with room.
TEST(PrintCommandPdf, FailuresAreToldAndTheNextPrintIsWhole) {
    FakeServices fakes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("print.pdf"));
    auto printer = std::make_shared<QtPrinter>();
    printer->setPdfFile(file);
    services().printer = printer;
    ResetSharedState();
    fixture::MakeShownRun(12);
    QLabel window(QStringLiteral("The graph window"));
    window.setWindowTitle(QStringLiteral("Data File"));
    window.resize(320, 200);

    const struct {
        PrintChoice choice;
        QStringList errors;
    } cases[] = {
        {PrintChoice::Screen, {"Error Printing Graph. "}},
        {PrintChoice::Data, {"Error Printing Text. "}},
        {PrintChoice::ScreenAndData,
         {"Error Printing Graph & Text. ", "Error Printing Graph & Text. "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.choice));
        fakes.messageBox->shown.clear();
        {
            platform::FakeFileSystemScope fs;
            fs->freeBytes = 0;
            PrintGraphCommand(c.choice, window, ShownRunListing(QStringLiteral("Data File")));
        }
        QStringList shown;
        for (const auto& box : fakes.messageBox->shown)
            shown << box.text;
        EXPECT_EQ(shown, c.errors);
        EXPECT_FALSE(QFile::exists(file));

        fakes.messageBox->shown.clear();
        PrintGraphCommand(c.choice, window, ShownRunListing(QStringLiteral("Data File")));
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith("Printed to the PDF file"));
        EXPECT_GE(PdfPageCount(file), 1);
        QFile::remove(file);
        QFile::remove(dir.filePath(QStringLiteral("print-2.pdf")));
    }
}

} // namespace

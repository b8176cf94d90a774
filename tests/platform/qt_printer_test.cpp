#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fakes.h"
#include "platform/filesystem.h"
#include "platform/qt_printer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace tez::platform;

namespace {

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prints a short listing of one page on the printer; true when every step said it worked.
bool PrintListing(QtPrinter& printer, const QString& name) {
    auto doc = printer.openDocument(name);
    if (!doc)
        return false;
    bool ok = doc->setScale(0, 0, 240, 290);
    for (int i = 0; ok && i < 40; ++i)
        ok = doc->setPosition(10, 5 + i * 7) &&
             doc->print(QStringLiteral("Line %1 of the listing").arg(i));
    return doc->endDoc() && ok;
}

// Limits the size of any file this process writes, as a disk that fills up would: the PDF
// writer's own writes are cut short without a word. Undone when the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

TEST(QtPrinter, PdfDocumentsKeepTheirOwnFilesAndADiscardedOneLeavesNone) {
    FakeServices fakes;
    QTemporaryDir dir;
    const QString file = dir.filePath("print.pdf");
    QtPrinter printer;
    printer.setPdfFile(file);
    ASSERT_TRUE(printer.choose(nullptr, "job"));

    auto first = printer.openDocument("first");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->setScale(0, 0, 240, 290));
    EXPECT_TRUE(first->setPosition(10, 20));
    EXPECT_TRUE(first->print("one"));
    EXPECT_EQ(first->currentX(), 0); // the next line's start
    EXPECT_GT(first->currentY(), 20);
    EXPECT_TRUE(first->newPage());
    EXPECT_EQ(first->page(), 2);
    EXPECT_EQ(std::make_pair(first->currentX(), first->currentY()), std::make_pair(0.0, 0.0));
    EXPECT_TRUE(first->endDoc());

    auto second = printer.openDocument("second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page(), 1);
    EXPECT_TRUE(second->print("two"));
    second->killDoc();
    EXPECT_TRUE(second->endDoc()); // after a discard, nothing more happens

    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(dir.filePath("print-2.pdf")));
    EXPECT_EQ(printer.pdfFiles(), QStringList{file});
    printer.finish();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "Printed to the PDF file:\r\n" + file);
}

// Any name the system takes can be printed to, the longest too: the file written aside for it
// cannot add its ending to the whole name.
TEST(QtPrinter, APdfNameOf255BytesIsPrintedTo) {
    FakeServices fakes;
    QTemporaryDir dir;
    const QString name = QString(251, QLatin1Char('p')) + ".pdf";
    const QString file = dir.filePath(name);
    QtPrinter printer;
    printer.setPdfFile(file);
    ASSERT_TRUE(printer.choose(nullptr, "job"));
    EXPECT_TRUE(PrintListing(printer, "long"));
    EXPECT_TRUE(PdfIsWhole(Contents(file)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    EXPECT_EQ(printer.pdfFiles(), QStringList{file});
}

TEST(QtPrinter, AFileThatCannotBeWrittenGivesNoDocument) {
    FakeServices fakes;
    QtPrinter printer;
    printer.setPdfFile("/nonexistent-folder/sub/print.pdf");
    ASSERT_TRUE(printer.choose(nullptr, "job"));
    EXPECT_FALSE(printer.openDocument("listing"));
    printer.finish();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

// A print that fails (the PDF writer cut at its end by a full disk, which it does not tell
// itself, or the whole PDF refused by a full folder) is told, leaves the file at that name as it
// was (or none) and nothing of its own in the folder, and the next print starts afresh, whole.
TEST(QtPrinter, AFailedPrintLeavesTheFileAsItWasAndTheNextPrintIsWhole) {
    FakeServices fakes;
    QLabel window("a window");
    window.resize(200, 100);
    for (const QByteArray& before : {QByteArray(), QByteArray("the user's earlier print")}) {
        SCOPED_TRACE(before.isEmpty() ? "no file before" : "a file before");
        QTemporaryDir dir;
        const QString file = dir.filePath("kept.pdf");
        if (!before.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        const QStringList folder = before.isEmpty() ? QStringList() : QStringList{"kept.pdf"};
        QtPrinter printer;
        printer.setPdfFile(file);
        printer.setTellWhereFilesWent(false);
        const struct {
            const char* what;
            std::function<bool()> print;
        } prints[] = {
            {"listing", [&] { return PrintListing(printer, "listing"); }},
            {"window", [&] { return printer.printWindow(window, "window"); }},
            {"discarded listing",
             [&] {
                 auto doc = printer.openDocument("dropped");
                 doc->print("part");
                 doc->killDoc();
                 doc->endDoc();
                 return false;
             }},
        };
        for (const auto& p : prints) {
            SCOPED_TRACE(p.what);
            // The disk is full: the writer's own file is cut, and so would the replace be.
            {
                ASSERT_TRUE(printer.choose(nullptr, "job"));
                const FileSizeLimit limit(3000);
                ASSERT_TRUE(limit.ok());
                EXPECT_FALSE(p.print());
            }
            EXPECT_EQ(QFile::exists(file) ? Contents(file) : QByteArray(), before);
            EXPECT_TRUE(printer.pdfFiles().isEmpty());
            // The folder is full through the file layer: the whole PDF cannot be put in place.
            {
                ASSERT_TRUE(printer.choose(nullptr, "job"));
                FakeFileSystemScope fs;
                fs->freeBytes = 100;
                EXPECT_FALSE(p.print());
            }
            EXPECT_EQ(QFile::exists(file) ? Contents(file) : QByteArray(), before);
            EXPECT_EQ(
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                folder);
        }
        // The next print, to another folder, starts afresh and is whole; then one over the file.
        QTemporaryDir good;
        const QString second = good.filePath("second.pdf");
        printer.setPdfFile(second);
        ASSERT_TRUE(printer.choose(nullptr, "job"));
        EXPECT_TRUE(PrintListing(printer, "whole"));
        EXPECT_TRUE(PdfIsWhole(Contents(second)));
        EXPECT_GT(Contents(second).size(), 1000);
        EXPECT_EQ(printer.pdfFiles(), QStringList{second});
        printer.setPdfFile(file);
        ASSERT_TRUE(printer.choose(nullptr, "job"));
        EXPECT_TRUE(printer.printWindow(window, "window"));
        EXPECT_TRUE(PdfIsWhole(Contents(file)));
    }
}

TEST(QtPrinter, WholePdfCheck) {
    FakeServices fakes;
    QTemporaryDir dir;
    QtPrinter printer;
    printer.setPdfFile(dir.filePath("w.pdf"));
    ASSERT_TRUE(printer.choose(nullptr, "job"));
    ASSERT_TRUE(PrintListing(printer, "whole"));
    const QByteArray pdf = Contents(dir.filePath("w.pdf"));
    ASSERT_TRUE(PdfIsWhole(pdf));
    const qsizetype xref = pdf.lastIndexOf("\nxref") + 1;
    const QByteArray badOffset = pdf.left(pdf.lastIndexOf("startxref")) + "startxref\n12\n%%EOF\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } broken[] = {
        {"empty", QByteArray()},
        {"cut before the table", pdf.left(xref)},
        {"cut in the trailer", pdf.left(pdf.lastIndexOf("trailer") + 4)},
        {"no %%EOF", pdf.left(pdf.lastIndexOf("%%EOF"))},
        {"offset that points elsewhere", badOffset},
        {"not a PDF", "PK" + pdf.mid(2)},
    };
    for (const auto& b : broken)
        EXPECT_FALSE(PdfIsWhole(b.bytes)) << b.what;
}

} // namespace

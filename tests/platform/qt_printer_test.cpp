#include "platform/fake/fakes.h"
#include "platform/qt_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tez::platform;

namespace {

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

TEST(QtPrinter, AFileThatCannotBeWrittenGivesNoDocument) {
    FakeServices fakes;
    QtPrinter printer;
    printer.setPdfFile("/nonexistent-folder/sub/print.pdf");
    ASSERT_TRUE(printer.choose(nullptr, "job"));
    EXPECT_FALSE(printer.openDocument("listing"));
    printer.finish();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

} // namespace

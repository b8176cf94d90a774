#pragma once
// The printer through Qt: the system's print dialog (its printers, or a PDF file) and QPrinter.

#include "platform/printer.h"

#include <QStringList>

#include <memory>

class QPrinter;

namespace tez::platform {

class QtPrinter : public PrinterService {
public:
    QtPrinter();
    ~QtPrinter() override;

    bool choose(QWidget* parent, const QString& jobName) override;
    std::unique_ptr<PrintDevice> openDocument(const QString& name) override;
    bool printWindow(QWidget& window, const QString& name) override;
    void finish() override;

    // Prints every document to this PDF file without asking (a second document of the same
    // command gets "-2" before the extension, and so on); an empty path asks again.
    void setPdfFile(const QString& path) { presetPdf_ = path; }
    // The PDF files written since the last choose().
    QStringList pdfFiles() const { return pdfFiles_; }
    // Whether finish() tells the user about the PDF files (the program does; tools need not).
    void setTellWhereFilesWent(bool tell) { tell_ = tell; }

private:
    // Points the printer at the next file name when it prints to PDF; false when it cannot.
    bool prepareOutput();

    std::unique_ptr<QPrinter> printer_;
    QString presetPdf_;
    QString chosenPdf_; // the file the user chose, before numbering
    QStringList pdfFiles_;
    bool tell_ = true;
};

} // namespace tez::platform

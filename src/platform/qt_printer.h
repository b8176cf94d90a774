#pragma once
// The printer through Qt: the system's print dialog (its printers, or a PDF file) and QPrinter.

#include "platform/printer.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class QPrinter;

namespace tez::platform {

// True when `pdf` is a whole PDF file: its header, and a trailer whose startxref points at the
// cross-reference table, ended by %%EOF. A file cut short by a full disk has no such end.
bool PdfIsWhole(const QByteArray& pdf);

// Every document prints on a printer of its own, set up as the user chose: nothing of an
// earlier document, failed or not, carries over. A PDF document is made aside, checked whole,
// and only then put in place of the chosen file through the file layer's safe replace; a failed
// or discarded one leaves the file that was there as it was.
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

    struct Job;

private:
    // A fresh printer for one document, set up as chosen; null when it cannot be made.
    std::unique_ptr<Job> startJob(const QString& name);
    // Ends the job: a PDF is checked and put in place. False when the document did not reach
    // its printer or file whole.
    bool finishJob(Job& job, bool painted);

    std::unique_ptr<QPrinter> printer_; // the user's choice; documents print on copies of it
    QString presetPdf_;
    QString chosenPdf_; // the file the user chose, before numbering
    QStringList pdfFiles_;
    bool tell_ = true;
};

} // namespace tez::platform

#include "platform/qt_printer.h"

#include "platform/filesystem.h"
#include "platform/privatefolders.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QWidget>

#include <cctype>
#include <functional>

namespace tez::platform {

namespace {

// The printer's text face: a plain proportional sans serif of the widths the listing's fixed
// columns and heading blanks were laid out for (Liberation Sans has those widths), or the
// nearest the system has. A wider face runs the columns into each other.
QStringList PrinterFamilies() {
    static const QStringList families = [] {
        QStringList found;
        for (const char* name : {"Liberation Sans", "Arial", "DejaVu Sans Condensed"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(name)))
                found << QString::fromLatin1(name);
        return found << QStringLiteral("DejaVu Sans");
    }();
    return families;
}

QFont PrinterFont(double points) {
    QFont f;
    f.setFamilies(PrinterFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

// The largest PDF the program reads back to check: a listing or a window's picture is far
// smaller.
constexpr qint64 kLargestPdf = 512LL * 1024 * 1024;

// The dialog keeps the options of a CUPS printer's own page under this engine property.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

// One document's printer and, for a PDF, the private folder it is written in before it is
// checked and put in place.
struct QtPrinter::Job {
    std::unique_ptr<QPrinter> printer;
    QString target;  // the PDF file chosen; empty for a real printer
    QString scratch; // the private folder
    QString file() const { return scratch + QStringLiteral("/print.pdf"); }
    ~Job() {
        if (!scratch.isEmpty())
            QDir(scratch).removeRecursively();
    }
};

namespace {

// One document on a QPrinter of its own. Coordinates are user units mapped onto the printable
// area.
class QtPrintDevice : public PrintDevice {
public:
    QtPrintDevice(std::unique_ptr<QtPrinter::Job> job,
                  std::function<bool(QtPrinter::Job&, bool)> onEnd)
        : job_(std::move(job)), printer_(*job_->printer), onEnd_(std::move(onEnd)) {}
    ~QtPrintDevice() override {
        // A document dropped without being ended still goes out, as a finished job would.
        if (!ended_)
            endDoc();
    }

    bool begin() {
        if (!painter_.begin(&printer_))
            return false;
        painter_.setRenderHint(QPainter::Antialiasing, false);
        const double dpi = printer_.resolution();
        // Lines about as fine as one dot of a 300 dpi printer.
        pen_ = QPen(Qt::black, std::max(1.0, dpi / 300.0));
        // Until a scale is set, units are twips from the printable area's top left.
        at_.scaled(0, 0);
        unitX_ = unitY_ = dpi / 1440.0;
        return true;
    }

    bool setFontSize(double points) override {
        if (!(points > 0))
            return false;
        fontSize_ = points;
        return true;
    }

    bool setScale(double left, double top, double right, double bottom) override {
        if (right == left || bottom == top)
            return false;
        const QRectF area = printableArea();
        at_.scaled(left, top);
        unitX_ = area.width() / (right - left);
        unitY_ = area.height() / (bottom - top);
        return true;
    }

    bool setPosition(double x, double y) override {
        at_.moveTo(x, y);
        return true;
    }
    double currentX() const override { return at_.x; }
    double currentY() const override { return at_.y; }

    bool print(const QString& text) override {
        if (!painter_.isActive())
            return false;
        const QFont font = PrinterFont(fontSize_);
        painter_.setFont(font);
        const QFontMetricsF fm(font, &printer_);
        const QPointF where = map(at_.x, at_.y);
        painter_.setPen(Qt::black);
        painter_.drawText(QPointF(where.x(), where.y() + fm.ascent()), text);
        at_.nextLine(fm.height() / unitY_);
        return true;
    }

    bool line(double x1, double y1, double x2, double y2) override {
        if (!painter_.isActive())
            return false;
        painter_.setPen(pen_);
        painter_.drawLine(map(x1, y1), map(x2, y2));
        at_.moveTo(x2, y2);
        return true;
    }

    bool newPage() override {
        if (!painter_.isActive() || !printer_.newPage())
            return false;
        at_.nextPage();
        return true;
    }

    int page() const override { return at_.page; }

    bool endDoc() override {
        if (ended_)
            return result_;
        ended_ = true;
        const bool painted = painter_.isActive() && painter_.end();
        result_ = onEnd_(*job_, painted);
        job_.reset();
        return result_;
    }

    void killDoc() override {
        if (ended_)
            return;
        ended_ = true;
        result_ = true; // nothing more to do
        printer_.abort();
        if (painter_.isActive())
            painter_.end();
        // A PDF never reached the chosen file: its private folder goes with the job.
        job_.reset();
    }

private:
    // The printable area in device units; the painter's origin is its top left.
    QRectF printableArea() const {
        return printer_.pageLayout().paintRectPixels(printer_.resolution()).toRectF();
    }
    QPointF map(double x, double y) const {
        return {(x - at_.left) * unitX_, (y - at_.top) * unitY_};
    }

    std::unique_ptr<QtPrinter::Job> job_;
    QPrinter& printer_; // the job's; the painter has ended before the job goes
    std::function<bool(QtPrinter::Job&, bool)> onEnd_;
    QPainter painter_;
    QPen pen_;
    double fontSize_ = 10;
    double unitX_ = 1, unitY_ = 1;
    PrintPosition at_;
    bool ended_ = false;
    bool result_ = false;
};

// A fresh file in the user's documents folder, named by the time so no earlier print is lost.
QString DefaultPdfName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QStringLiteral("/TEZ print ") +
           Now().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")) + QStringLiteral(".pdf");
}

} // namespace

bool PdfIsWhole(const QByteArray& pdf) {
    if (!pdf.startsWith("%PDF-"))
        return false;
    // The end: "startxref", the table's offset, "%%EOF" and at most a line end or two.
    const QByteArray tail = pdf.right(1024);
    const qsizetype eof = tail.lastIndexOf("%%EOF");
    if (eof < 0 || !tail.mid(eof + 5).trimmed().isEmpty())
        return false;
    const qsizetype sx = tail.lastIndexOf("startxref");
    if (sx < 0 || sx > eof)
        return false;
    bool ok = false;
    const qint64 at = tail.mid(sx + 9, eof - sx - 9).trimmed().toLongLong(&ok);
    if (!ok || at <= 0 || at >= pdf.size())
        return false;
    // A cross-reference table, or a cross-reference stream's object.
    const QByteArray there = pdf.mid(at, 32);
    if (there.startsWith("xref"))
        return pdf.lastIndexOf("trailer") > at;
    return !there.isEmpty() && std::isdigit(static_cast<unsigned char>(there[0])) &&
           there.contains(" obj");
}

QtPrinter::QtPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrinter::~QtPrinter() = default;

bool QtPrinter::choose(QWidget* parent, const QString& jobName) {
    pdfFiles_.clear();
    printer_->setDocName(jobName);
    if (!presetPdf_.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        chosenPdf_ = presetPdf_;
        return true;
    }
    // With no printer on the system the dialog starts on a PDF file the user can keep or change.
    if (QPrinterInfo::availablePrinterNames().isEmpty() ||
        printer_->outputFormat() == QPrinter::PdfFormat) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(DefaultPdfName());
    }
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // Documents print whole: no page range, no selection.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (kit::ExecModal(dialog) != QDialog::Accepted)
        return false;
    chosenPdf_.clear();
    if (printer_->outputFormat() == QPrinter::PdfFormat) {
        chosenPdf_ = printer_->outputFileName();
        if (chosenPdf_.isEmpty())
            chosenPdf_ = DefaultPdfName();
        if (!chosenPdf_.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            chosenPdf_ += QStringLiteral(".pdf");
    }
    return true;
}

std::unique_ptr<QtPrinter::Job> QtPrinter::startJob(const QString& name) {
    auto job = std::make_unique<Job>();
    const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
    if (pdf) {
        if (chosenPdf_.isEmpty())
            return nullptr;
        // Each document of one command keeps its own file, so the second does not overwrite
        // the first.
        QString target = chosenPdf_;
        const QFileInfo fi(chosenPdf_);
        for (int n = 2; pdfFiles_.contains(target); ++n)
            target = fi.path() + QLatin1Char('/') + fi.completeBaseName() +
                     QStringLiteral("-%1.").arg(n) + fi.suffix();
        job->target = target;
        // A folder that is missing or cannot be written fails the document before it starts.
        const QFileInfo folder(QFileInfo(target).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return nullptr;
        // The document is written in a folder only this user can enter; the chosen file is
        // touched only once the document is whole.
        // Folders of prints cut short (the program killed during one) go once they are old.
        const QString prefix = QStringLiteral("tez-print-");
        RemoveOldPrivateFolders(QDir::tempPath(), prefix, QDateTime::currentDateTime(), 3600);
        job->scratch = MakePrivateFolder(QDir::tempPath(), prefix);
        if (job->scratch.isEmpty())
            return nullptr;
    }
    // A printer of the document's own: a failed document's state (the PDF writer keeps a
    // write failure for good) never reaches the next one.
    auto& p = job->printer;
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (pdf) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(job->file());
    } else {
        p->setPrinterName(printer_->printerName());
        const QVariant cups = printer_->printEngine()->property(kCupsOptions);
        if (cups.isValid())
            p->printEngine()->setProperty(kCupsOptions, cups);
    }
    p->setPageLayout(printer_->pageLayout());
    p->setCopyCount(printer_->copyCount());
    p->setCollateCopies(printer_->collateCopies());
    p->setDuplex(printer_->duplex());
    p->setColorMode(printer_->colorMode());
    p->setPageOrder(printer_->pageOrder());
    p->setFullPage(printer_->fullPage());
    p->setPaperSource(printer_->paperSource());
    p->setCreator(printer_->creator());
    p->setDocName(name);
    return job;
}

bool QtPrinter::finishJob(Job& job, bool painted) {
    if (!painted || job.printer->printerState() == QPrinter::Error)
        return false;
    if (job.target.isEmpty())
        return true;
    // The PDF writer does not report a failed write: the file is read back and must be whole.
    QByteArray bytes;
    if (!BoundedRead(job.file(), kLargestPdf, &bytes) || !PdfIsWhole(bytes))
        return false;
    if (!SafeReplace(job.target, bytes))
        return false;
    pdfFiles_ << job.target;
    return true;
}

std::unique_ptr<PrintDevice> QtPrinter::openDocument(const QString& name) {
    auto job = startJob(name);
    if (!job)
        return nullptr;
    auto device = std::make_unique<QtPrintDevice>(
        std::move(job), [this](Job& j, bool painted) { return finishJob(j, painted); });
    if (!device->begin()) {
        device->killDoc();
        return nullptr;
    }
    return device;
}

bool QtPrinter::printWindow(QWidget& window, const QString& name) {
    const QPixmap picture = window.grab();
    if (picture.isNull())
        return false;
    const auto job = startJob(name);
    if (!job)
        return false;
    QPrinter& printer = *job->printer;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The window at its size on the screen, made smaller only when the page cannot hold it.
    const double dpi = printer.resolution();
    const QRectF area = printer.pageLayout().paintRectPixels(int(dpi)).toRectF();
    const QSizeF logical = QSizeF(picture.size()) / picture.devicePixelRatio();
    QSizeF size(logical.width() / window.logicalDpiX() * dpi,
                logical.height() / window.logicalDpiY() * dpi);
    const double fit = std::min({1.0, area.width() / size.width(), area.height() / size.height()});
    size *= fit;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRectF(QPointF(0, 0), size), picture, QRectF(picture.rect()));
    return finishJob(*job, painter.end());
}

void QtPrinter::finish() {
    if (!tell_ || pdfFiles_.isEmpty())
        return;
    const QString text = (pdfFiles_.size() == 1 ? QStringLiteral("Printed to the PDF file:")
                                                : QStringLiteral("Printed to the PDF files:")) +
                         QStringLiteral("\r\n") + pdfFiles_.join(QStringLiteral("\r\n"));
    MsgBox(text, MsgButtons::OK, MsgIcon::Information, QStringLiteral("Print"));
}

} // namespace tez::platform

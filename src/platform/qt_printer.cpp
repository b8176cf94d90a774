#include "platform/qt_printer.h"

#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QWidget>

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

// One document on a QPrinter. Coordinates are user units mapped onto the printable area.
class QtPrintDevice : public PrintDevice {
public:
    QtPrintDevice(QPrinter& printer, std::function<void(bool)> onEnd)
        : printer_(printer), onEnd_(std::move(onEnd)) {}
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
        scaleLeft_ = 0;
        scaleTop_ = 0;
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
        scaleLeft_ = left;
        scaleTop_ = top;
        unitX_ = area.width() / (right - left);
        unitY_ = area.height() / (bottom - top);
        x_ = left;
        y_ = top;
        return true;
    }

    bool setPosition(double x, double y) override {
        x_ = x;
        y_ = y;
        return true;
    }
    double currentX() const override { return x_; }
    double currentY() const override { return y_; }

    bool print(const QString& text) override {
        if (!painter_.isActive())
            return false;
        const QFont font = PrinterFont(fontSize_);
        painter_.setFont(font);
        const QFontMetricsF fm(font, &printer_);
        const QPointF at = map(x_, y_);
        painter_.setPen(Qt::black);
        painter_.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
        x_ = scaleLeft_;
        y_ += fm.height() / unitY_;
        return true;
    }

    bool line(double x1, double y1, double x2, double y2) override {
        if (!painter_.isActive())
            return false;
        painter_.setPen(pen_);
        painter_.drawLine(map(x1, y1), map(x2, y2));
        x_ = x2;
        y_ = y2;
        return true;
    }

    bool newPage() override {
        if (!painter_.isActive() || !printer_.newPage())
            return false;
        ++page_;
        x_ = scaleLeft_;
        y_ = scaleTop_;
        return true;
    }

    int page() const override { return page_; }

    bool endDoc() override {
        if (ended_)
            return true;
        ended_ = true;
        const bool ok = painter_.isActive() && painter_.end();
        onEnd_(ok);
        return ok;
    }

    void killDoc() override {
        if (ended_)
            return;
        ended_ = true;
        printer_.abort();
        if (painter_.isActive())
            painter_.end();
        // A file printer cannot take a job back: the part written is removed instead.
        if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
            QFile::remove(printer_.outputFileName());
    }

private:
    // The printable area in device units; the painter's origin is its top left.
    QRectF printableArea() const {
        return printer_.pageLayout().paintRectPixels(printer_.resolution()).toRectF();
    }
    QPointF map(double x, double y) const {
        return {(x - scaleLeft_) * unitX_, (y - scaleTop_) * unitY_};
    }

    QPrinter& printer_;
    std::function<void(bool)> onEnd_;
    QPainter painter_;
    QPen pen_;
    double fontSize_ = 10;
    double scaleLeft_ = 0, scaleTop_ = 0, unitX_ = 1, unitY_ = 1;
    double x_ = 0, y_ = 0;
    int page_ = 1;
    bool ended_ = false;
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
    if (dialog.exec() != QDialog::Accepted)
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

bool QtPrinter::prepareOutput() {
    if (printer_->outputFormat() != QPrinter::PdfFormat)
        return true;
    if (chosenPdf_.isEmpty())
        return false;
    // Each document of one command keeps its own file, so the second does not overwrite the first.
    QString name = chosenPdf_;
    const QFileInfo fi(chosenPdf_);
    for (int n = 2; pdfFiles_.contains(name); ++n)
        name = fi.path() + QLatin1Char('/') + fi.completeBaseName() +
               QStringLiteral("-%1.").arg(n) + fi.suffix();
    printer_->setOutputFileName(name);
    return true;
}

std::unique_ptr<PrintDevice> QtPrinter::openDocument(const QString& name) {
    if (!prepareOutput())
        return nullptr;
    printer_->setDocName(name);
    const QString file =
        printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
    auto device = std::make_unique<QtPrintDevice>(*printer_, [this, file](bool ok) {
        if (ok && !file.isEmpty())
            pdfFiles_ << file;
    });
    if (!device->begin())
        return nullptr;
    return device;
}

bool QtPrinter::printWindow(QWidget& window, const QString& name) {
    const QPixmap picture = window.grab();
    if (picture.isNull() || !prepareOutput())
        return false;
    printer_->setDocName(name);
    QPainter painter;
    if (!painter.begin(printer_.get()))
        return false;
    // The window at its size on the screen, made smaller only when the page cannot hold it.
    const double dpi = printer_->resolution();
    const QRectF area = printer_->pageLayout().paintRectPixels(int(dpi)).toRectF();
    const QSizeF logical = QSizeF(picture.size()) / picture.devicePixelRatio();
    QSizeF size(logical.width() / window.logicalDpiX() * dpi,
                logical.height() / window.logicalDpiY() * dpi);
    const double fit = std::min({1.0, area.width() / size.width(), area.height() / size.height()});
    size *= fit;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(QRectF(QPointF(0, 0), size), picture, QRectF(picture.rect()));
    if (!painter.end())
        return false;
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        pdfFiles_ << printer_->outputFileName();
    return true;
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

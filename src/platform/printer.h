#pragma once
// The printer: one print document as a device of pages in user units, and the service that asks
// where to print and opens documents there (the system's printers or a PDF file).

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace tez::platform {

// One print document. Every operation but killDoc() reports whether it worked; after a failure
// the caller discards the document (killDoc() then endDoc()).
class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // Font size in points of the text printed from now on.
    virtual bool setFontSize(double points) = 0;
    // Maps the printable area of every page to these user coordinates (left and top edge,
    // right and bottom edge), whatever the paper size.
    virtual bool setScale(double left, double top, double right, double bottom) = 0;
    // The print position in user coordinates; a fresh page starts it at the top left.
    virtual bool setPosition(double x, double y) = 0;
    virtual double currentX() const = 0;
    virtual double currentY() const = 0;
    // Prints the text with its top left at the print position; the position then moves to
    // the start of the next line.
    virtual bool print(const QString& text) = 0;
    virtual bool line(double x1, double y1, double x2, double y2) = 0;
    virtual bool newPage() = 0;
    // The page being printed, counted from 1 in each document.
    virtual int page() const = 0;
    // Ends the document: the job goes to the printer.
    virtual bool endDoc() = 0;
    // Discards what the document printed so far; endDoc() afterwards does nothing.
    virtual void killDoc() = 0;
};

// The print position and page of a document, moved as every print device moves them: a scale or
// a fresh page puts the position at the top left of the scale, a line leaves it at the line's
// end, a printed text at the start of the next line.
struct PrintPosition {
    double left = 0, top = 0; // the scale's top left
    double x = 0, y = 0;
    int page = 1;

    void scaled(double scaleLeft, double scaleTop) {
        left = scaleLeft;
        top = scaleTop;
        x = scaleLeft;
        y = scaleTop;
    }
    void moveTo(double toX, double toY) {
        x = toX;
        y = toY;
    }
    void nextLine(double height) {
        x = left;
        y += height;
    }
    void nextPage() {
        ++page;
        x = left;
        y = top;
    }
};

// Where documents go. A print command asks once (choose()), then opens its documents.
class PrinterService {
public:
    virtual ~PrinterService() = default;

    // Asks the user which printer to print on (the system's print dialog, which also offers a
    // PDF file); false when the user cancels.
    virtual bool choose(QWidget* parent, const QString& jobName) = 0;
    // Starts a document on the chosen printer; null when it cannot be started.
    virtual std::unique_ptr<PrintDevice> openDocument(const QString& name) = 0;
    // Prints the picture of a window as it is shown, as one document of one page; on a failure
    // nothing of it is printed.
    virtual bool printWindow(QWidget& window, const QString& name) = 0;
    // Ends the print command: the user is told where documents printed to files went.
    virtual void finish() = 0;
};

} // namespace tez::platform

namespace tez {

// Prints a window's picture on a printer the user chooses; when that fails, `failureText` is
// shown in a box with only an OK button. A cancelled choice prints nothing and says nothing.
void PrintWindowImage(QWidget& window, const QString& failureText);

} // namespace tez

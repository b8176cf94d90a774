#pragma once
// A printer in memory for unit tests: records every call of every document and fails on request.

#include "platform/printer.h"

#include <vector>

namespace tez::platform {

// One recorded call. `op` names the operation ("fontSize", "scale", "position", "print",
// "line", "newPage", "endDoc", "killDoc", "openDocument", "printWindow"); numbers and text as
// given; `page` is the page the call happened on; `x`, `y` the print position before it.
struct PrintCall {
    QString op;
    double a = 0, b = 0, c = 0, d = 0;
    QString text;
    int page = 0;
    double x = 0, y = 0;
    int document = 0; // 1 for the first document of the printer, and so on
};

class FakePrinter : public PrinterService {
public:
    bool choose(QWidget* parent, const QString& jobName) override;
    std::unique_ptr<PrintDevice> openDocument(const QString& name) override;
    bool printWindow(QWidget& window, const QString& name) override;
    void finish() override { ++finished; }

    // Every call on the printer and its documents, in order.
    std::vector<PrintCall> calls;
    // The call number (1 for the first recorded call) that fails; 0 fails none. A failing
    // openDocument gives no document, a failing printWindow prints nothing.
    int failAtCall = 0;
    // The operation that fails every time it is called ("" for none).
    QString failOp;
    bool cancelChoice = false; // choose() answers as if the user pressed Cancel
    int chosen = 0;            // choose() calls
    int finished = 0;          // finish() calls
    int documents = 0;         // documents opened

    // Texts printed, with their position and page, for easy checks.
    struct Text {
        QString text;
        double x, y;
        int page;
        int document;
    };
    std::vector<Text> texts(int document = 0) const;
    std::vector<PrintCall> ops(const QString& op, int document = 0) const;

    // Records a call; false when it is the one told to fail.
    bool record(PrintCall call);
};

} // namespace tez::platform

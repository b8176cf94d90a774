/*
 * In-memory printer for tests. Every operation of the printer and of each document it opens
 * becomes a PrintCall appended to calls, and record() decides whether that call fails by its
 * position in the list or by its name. Documents are FakePrintDevice objects that hold their
 * printer, a document number and a PrintPosition that moves only when a call succeeds. texts() and
 * ops() filter the recorded calls afterwards.
 */
#include "platform/fake/fake_printer.h"

namespace tez::platform {

namespace {

PrintCall Call(const char* op, double a = 0, double b = 0, double c = 0, double d = 0) {
    PrintCall r;
    r.op = QString::fromLatin1(op);
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    return r;
}

class FakePrintDevice : public PrintDevice {
public:
    FakePrintDevice(FakePrinter& printer, int document) : p_(printer), doc_(document) {}

    bool setFontSize(double points) override { return rec(Call("fontSize", points)); }
    bool setScale(double left, double top, double right, double bottom) override {
        // A failed call still stays in the log, but the position does not move.
        if (!rec(Call("scale", left, top, right, bottom)))
            return false;
        at_.scaled(left, top);
        return true;
    }
    bool setPosition(double x, double y) override {
        if (!rec(Call("position", x, y)))
            return false;
        at_.moveTo(x, y);
        return true;
    }
    double currentX() const override { return at_.x; }
    double currentY() const override { return at_.y; }
    bool print(const QString& text) override {
        PrintCall c = Call("print");
        c.text = text;
        if (!rec(c))
            return false;
        at_.nextLine(3); // a line of text at size 8 on the listing's scale
        return true;
    }
    bool line(double x1, double y1, double x2, double y2) override {
        if (!rec(Call("line", x1, y1, x2, y2)))
            return false;
        at_.moveTo(x2, y2);
        return true;
    }
    bool newPage() override {
        if (!rec(Call("newPage")))
            return false;
        at_.nextPage();
        return true;
    }
    int page() const override { return at_.page; }
    bool endDoc() override {
        // A second endDoc succeeds without being recorded. After endDoc, every call through rec()
        // fails unrecorded.
        if (ended_)
            return true;
        const bool ok = rec(Call("endDoc"));
        // ended_ is set even when the endDoc call itself failed, so the document counts as closed
        // either way.
        ended_ = true;
        return ok;
    }
    // killDoc after endDoc does nothing. Before endDoc, the discard is appended directly rather
    // than through record(), so failAtCall and failOp cannot make it fail. It still takes a place
    // in the call numbering that failAtCall counts.
    void killDoc() override {
        if (ended_)
            return;
        ended_ = true;
        PrintCall c = Call("killDoc");
        c.page = at_.page;
        c.document = doc_;
        p_.calls.push_back(c); // a discard never fails
    }

private:
    bool rec(PrintCall c) {
        if (ended_)
            return false;
        // Stamps the page and position as they stand before the call, so x and y show where the
        // operation started.
        c.page = at_.page;
        c.x = at_.x;
        c.y = at_.y;
        c.document = doc_;
        return p_.record(c);
    }

    FakePrinter& p_;
    int doc_;
    PrintPosition at_;
    bool ended_ = false;
};

} // namespace

bool FakePrinter::record(PrintCall call) {
    calls.push_back(call);
    // The call is kept even when it fails. With failAtCall 3, the third call recorded on this
    // printer fails, counted across the printer and all its documents.
    return !((failAtCall > 0 && int(calls.size()) == failAtCall) ||
             (!failOp.isEmpty() && call.op == failOp));
}

bool FakePrinter::choose(QWidget*, const QString&) {
    ++chosen;
    return !cancelChoice;
}

std::unique_ptr<PrintDevice> FakePrinter::openDocument(const QString& name) {
    PrintCall c = Call("openDocument");
    c.text = name;
    // The number is set before record, so a failing open is logged with the number it would have
    // had. documents counts up only on success, so the next open reuses that number.
    c.document = documents + 1;
    if (!record(c))
        return nullptr;
    ++documents;
    return std::make_unique<FakePrintDevice>(*this, documents);
}

bool FakePrinter::printWindow(QWidget&, const QString& name) {
    PrintCall c = Call("printWindow");
    c.text = name;
    return record(c);
}

std::vector<FakePrinter::Text> FakePrinter::texts(int document) const {
    std::vector<Text> r;
    // Document 0 selects the texts of every document.
    for (const PrintCall& c : calls)
        if (c.op == QLatin1String("print") && (document == 0 || c.document == document))
            r.push_back({c.text, c.x, c.y, c.page, c.document});
    return r;
}

std::vector<PrintCall> FakePrinter::ops(const QString& op, int document) const {
    std::vector<PrintCall> r;
    for (const PrintCall& c : calls)
        if (c.op == op && (document == 0 || c.document == document))
            r.push_back(c);
    return r;
}

} // namespace tez::platform

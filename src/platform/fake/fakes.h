#pragma once
// Scriptable stand-ins for the platform services: tests queue answers and read back what was shown.

#include "platform/fake/fake_printer.h"
#include "platform/services.h"

#include <deque>
#include <functional>
#include <vector>

namespace tez::platform {

class FakeMessageBox : public MessageBoxService {
public:
    MsgResult show(const MsgBoxRequest& request) override;
    // Answers are used in order; with none left, the box's first button is the answer.
    std::deque<MsgResult> answers;
    std::vector<MsgBoxRequest> shown;
    // Runs while a box is on screen: what the world does meanwhile.
    std::function<void(const MsgBoxRequest&)> whileShown;
};

class FakeInputBox : public InputBoxService {
public:
    struct Request {
        QString prompt, title, defaultText;
    };
    QString ask(const QString& prompt, const QString& title, const QString& defaultText) override;
    // Answers in order; with none left the default text is taken (as if OK was pressed).
    std::deque<QString> answers;
    std::vector<Request> asked;
    // Runs while a box is on screen: what the world does meanwhile.
    std::function<void(const Request&)> whileAsked;
};

class FakeBeep : public BeepService {
public:
    void beep() override { ++count; }
    int count = 0;
};

class FakeProcessor : public ProcessorInfo {
public:
    int processorType() override { return type; }
    int type = 586;
};

class FakeClock : public Clock {
public:
    QDateTime now() override { return time; }
    QDateTime time{QDate(2026, 3, 7), QTime(14, 5, 9)};
};

class FakeHelp : public HelpService {
public:
    void setHelpFile(const QString& path) override { file = path; }
    QString helpFile() const override { return file; }
    void showIndex() override { calls.push_back(QStringLiteral("index")); }
    void showContext(int id) override { calls.push_back(QStringLiteral("context %1").arg(id)); }
    void showKeyboard() override { calls.push_back(QStringLiteral("keyboard")); }
    void showHelpOnHelp() override { calls.push_back(QStringLiteral("help on help")); }
    QString file;
    std::vector<QString> calls;
};

// Installs a fresh set of fakes for the life of the object and puts back what was there before.
class FakeServices {
public:
    FakeServices();
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    std::shared_ptr<FakeMessageBox> messageBox = std::make_shared<FakeMessageBox>();
    std::shared_ptr<FakeInputBox> inputBox = std::make_shared<FakeInputBox>();
    std::shared_ptr<FakeBeep> beep = std::make_shared<FakeBeep>();
    std::shared_ptr<FakeProcessor> processor = std::make_shared<FakeProcessor>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeHelp> help = std::make_shared<FakeHelp>();
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();

private:
    Services saved_;
};

} // namespace tez::platform

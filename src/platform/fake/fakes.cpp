/*
 * Records every message box and input box the code under test raises, answers from queues the test
 * fills, and installs a set of fakes as the services for one object's lifetime.
 */
#include "platform/fake/fakes.h"

namespace tez::platform {

MsgResult FakeMessageBox::show(const MsgBoxRequest& request) {
    shown.push_back(request);
    // Runs after the request is recorded, so the hook already finds it in shown.
    if (whileShown)
        whileShown(request);
    if (!answers.empty()) {
        const MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    // With no queued answer, the box's first button answers: YesNoCancel gives Yes, RetryCancel
    // gives Retry.
    switch (request.buttons) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel:
        return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore:
        return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo:
        return MsgResult::Yes;
    case MsgButtons::RetryCancel:
        return MsgResult::Retry;
    }
    return MsgResult::OK;
}

QString FakeInputBox::ask(const QString& prompt, const QString& title, const QString& defaultText) {
    asked.push_back({prompt, title, defaultText});
    if (whileAsked)
        whileAsked(asked.back());
    if (!answers.empty()) {
        QString r = answers.front();
        answers.pop_front();
        return r;
    }
    return defaultText;
}

// saved_ copies the services before any fake goes in, so the destructor restores exactly what was
// there.
FakeServices::FakeServices() : saved_(services()) {
    auto& s = services();
    s.messageBox = messageBox;
    s.inputBox = inputBox;
    s.beep = beep;
    s.processor = processor;
    s.clock = clock;
    s.help = help;
    s.printer = printer;
}

FakeServices::~FakeServices() {
    services() = saved_;
}

} // namespace tez::platform

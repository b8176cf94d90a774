#pragma once
// The processor class check, the clock and the help viewer: small services of the host system.

#include <QDateTime>
#include <QString>

namespace tez::platform {

class ProcessorInfo {
public:
    virtual ~ProcessorInfo() = default;
    // The processor class as 386, 486, 586...: every processor this program can run on now
    // is of the 586 class or later.
    virtual int processorType() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void setHelpFile(const QString& path) = 0;
    virtual QString helpFile() const = 0;
    virtual void showIndex() = 0;
    virtual void showContext(int contextId) = 0;
    virtual void showKeyboard() = 0; // the "Keyboard" topic
    virtual void showHelpOnHelp() = 0;
};

} // namespace tez::platform

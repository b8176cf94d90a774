#include "logger/seriallink.h"

#include "core/numtext.h"
#include "core/state.h"
#include "platform/qt_serialport.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <grp.h>
#include <sys/stat.h>

namespace tez {

Long RxHigh = 0;
Long RxLow = 0;

namespace {

std::shared_ptr<platform::SerialPort>& portHolder() {
    static std::shared_ptr<platform::SerialPort> port;
    return port;
}

int pollMicroseconds = DefaultPollMicroseconds;
long receiveTimeOuts = 0;
qint64 lastServe = 0; // on the port's clock

void eventLoopTurn() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Serves the event loop when its time has come (`overdueOnly`: only when it is far behind,
// for a wait that already has what it waits for and must not delay the reply). Returns the
// time now.
qint64 serveIfDue(platform::SerialPort& port, bool overdueOnly) {
    const qint64 now = port.clockMicroseconds();
    const qint64 since = now - lastServe;
    if (since < 0 || since >= (overdueOnly ? 10 : 1) * qint64(ServeMicroseconds)) {
        eventLoopTurn();
        lastServe = port.clockMicroseconds();
        return lastServe;
    }
    return now;
}

// Sleeps on the port until `done` holds or `limit` microseconds have passed, serving the event
// loop every ServeMicroseconds. `done` is tested before every sleep, so bytes that the event
// loop took into the port's buffer are never slept through.
template <typename Done> bool waitUntil(qint64 limit, Done done) {
    auto& port = CommPort();
    qint64 now = serveIfDue(port, true);
    if (done())
        return true;
    const qint64 deadline = now + limit;
    for (;;) {
        if (!port.isOpen() || port.failed())
            return false;
        now = serveIfDue(port, false);
        if (done())
            return true;
        if (now >= deadline)
            return false;
        const qint64 sleep = std::min(deadline, lastServe + ServeMicroseconds) - now;
        port.waitForActivity(static_cast<int>(std::clamp<qint64>(sleep, 1, ServeMicroseconds)));
        if (done())
            return true;
    }
}

} // namespace

platform::SerialPort& CommPort() {
    auto& p = portHolder();
    if (!p)
        p = std::make_shared<platform::QtSerialPort>();
    return *p;
}

void SetCommPort(std::shared_ptr<platform::SerialPort> port) {
    portHolder() = std::move(port);
    lastServe = 0;
}

void SetPollLength(int microseconds) {
    pollMicroseconds = microseconds < 0 ? 0 : microseconds;
}
int PollLength() {
    return pollMicroseconds;
}
qint64 TimeLimit(int polls) {
    return static_cast<qint64>(polls) * pollMicroseconds;
}

void PollTurn() {
    eventLoopTurn();
    CommPort().waitForActivity(pollMicroseconds);
}

bool WaitForBytes(int count, int polls) {
    auto& port = CommPort();
    return waitUntil(TimeLimit(polls), [&port, count] { return port.bytesWaiting() >= count; });
}

bool WaitForDrain(int polls) {
    auto& port = CommPort();
    return waitUntil(TimeLimit(polls), [&port] { return port.bytesToWrite() <= 0; });
}

bool QuietWith(int expected) {
    auto& port = CommPort();
    // Waiting for more than expected: true only if it never comes.
    const bool more =
        waitUntil(QuietMicroseconds, [&port, expected] { return port.bytesWaiting() > expected; });
    return !more && port.bytesWaiting() == expected;
}

DeviceAccess DeviceAccessOf(const QString& device) {
    DeviceAccess a;
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return a;
    a.known = true;
    a.mode = st.st_mode & 07777;
    a.groupId = st.st_gid;
    if (const group* g = ::getgrgid(st.st_gid))
        a.group = QString::fromLocal8Bit(g->gr_name);
    return a;
}

QString PermissionAdvice(const QString& device, const DeviceAccess& access) {
    const bool groupMayUse = access.known && (access.mode & S_IRGRP) && (access.mode & S_IWGRP);
    const bool rootsGroup = access.groupId == 0 || access.group == QLatin1String("root");
    if (groupMayUse && !rootsGroup && !access.group.isEmpty())
        return QStringLiteral("This user may not use %1. Add the user to the group \"%2\" that "
                              "owns it (for example: sudo usermod -aG %2 $USER), then log out "
                              "and in again.")
            .arg(device, access.group);
    return QStringLiteral("This user has no permission to read and write %1.").arg(device);
}

QString OpenErrorText(int portNumber, platform::PortOpenError error, const QString& device) {
    QString text =
        QStringLiteral("Error Opening Com%1\r\n\r\nPlease fix and try again!").arg(portNumber);
    if (error == platform::PortOpenError::Permission)
        text += QStringLiteral("\r\n\r\n") + PermissionAdvice(device, DeviceAccessOf(device));
    return text;
}

void OpenComPort() {
    auto& port = CommPort();
    if (auto* qt = dynamic_cast<platform::QtSerialPort*>(&port))
        qt->setMapFolder(AppFolder);
    port.setPortNumber(Setup.CommPort);
    port.setSettings(QLatin1String(LoggerLineSettings));
    port.setInputLength(0);
    if (!port.isOpen())
        port.open();
    CheckCommEvent();
    if (port.isOpen() && port.bytesWaiting() > 0)
        port.read(); // read length 0: everything left from an earlier conversation
    if (!port.isOpen()) {
        MsgBox(OpenErrorText(Setup.CommPort, port.openError(), port.deviceName()),
               platform::MsgButtons::OK, platform::MsgIcon::Critical,
               QStringLiteral("Communications Error"));
        OperationCancelled = true;
    }
}

void CloseComPort() {
    auto& port = CommPort();
    if (port.isOpen())
        port.close();
}

void CheckCommEvent() {
    QString text;
    switch (CommPort().lastEvent()) {
    case platform::CommEvent::Break:
        text = QStringLiteral("Break Received");
        break;
    case platform::CommEvent::CTSTimeout:
        text = QStringLiteral("CTS Timeout");
        break;
    case platform::CommEvent::DSRTimeout:
        text = QStringLiteral("DSR Timeout");
        break;
    case platform::CommEvent::Overrun:
        text = QStringLiteral("Overrun Error");
        break;
    case platform::CommEvent::CDTimeout:
        text = QStringLiteral("Carrier Detect Timeout");
        break;
    case platform::CommEvent::RxOverflow:
        text = QStringLiteral("Receive Buffer Overflow");
        break;
    case platform::CommEvent::TxFull:
        text = QStringLiteral("Transmit Buffer Full");
        break;
    default:
        return;
    }
    MsgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
           QStringLiteral("Communications Error"));
}

void SendByte(int count) {
    auto& port = CommPort();
    const QByteArray one(1, static_cast<char>(TxByte));
    for (int n = 0; n < count; ++n) {
        if (!port.write(one))
            return; // a closed or dead port takes nothing: the reply's time-out tells the caller
        // Each byte leaves before the next one is written; a line that never drains (a hung
        // adapter) is given up after as long as a receive time-out.
        WaitForDrain(PollsPerDrain);
    }
}

void SendBytes(int count) {
    if (count <= 0)
        return;
    if (CommPort().write(QByteArray(count, static_cast<char>(TxByte))))
        WaitForDrain(PollsPerDrain);
}

void ReceiveByte() {
    auto& port = CommPort();
    if (WaitForBytes(1, PollsPerByte)) {
        const QByteArray got = port.read();
        if (!got.isEmpty()) {
            RxByte = static_cast<Byte>(got.at(0));
            return;
        }
    }
    // Nothing came in time, or the port failed (an unplugged adapter will bring nothing more).
    ++receiveTimeOuts;
    if (DataType != 0)
        OperationCancelled = true;
}

long ReceiveTimeOuts() {
    return receiveTimeOuts;
}

void ExchangeByte() {
    SendByte(1);
    ReceiveByte();
}

void ReceiveWord() {
    ExchangeByte();
    RxHigh = static_cast<Long>(RxByte) * 256;
    ExchangeByte();
    RxLow = RxByte;
    RxWord = RxHigh + RxLow;
}

void ReceiveRpm() {
    ReceiveWord();
    const double t = (RxHigh + RxLow) * 0.000004;
    // Periods of 1 to 457 ticks are beyond 32767 rpm: they are held at the largest value.
    RxRpm = t > 0 ? RoundToInt16Clamped(60.0 / t * RpmFactor) : 0;
}

bool ProbeLogger() {
    RxByte = 0;
    TxByte = CmdPresence;
    SendByte(1);
    ReceiveByte();
    return RxByte == PresenceAnswer;
}

} // namespace tez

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
// How long the link expects a byte to take on the line: the line's time, until a sleep through
// that time finds every byte there already (a line faster than the logger's, as a test's logger
// on a pseudo-terminal is): then half as long each time, back to the line's time as soon as
// bytes trickle in.
qint64 paceMicroseconds = ByteLineMicroseconds;
// How late the link's sleeps through a block's line time have lately ended, on the port's clock:
// the next such sleep asks for that much less (up to half a byte time before the first byte has
// come, up to a byte time once bytes flow and the last one's time is less sure), so that it
// still ends before the last byte is there on a machine that wakes its sleepers late.
qint64 sleepLateness = 0;
// How long after `n` byte times the last byte of a block asked for has lately come, from the
// start of a wait for `n` bytes of which none had come: a byte time on a line whose logger
// replies when a trigger has crossed it (the trigger's own time), less on a logger that answers
// sooner. Learnt from each block, so the sleep ends before the last byte whatever the logger's
// timing.
qint64 lastByteLag = ByteLineMicroseconds;

void eventLoopTurn() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Serves the event loop when it has waited `after` microseconds or more since its last turn.
// Returns the time now.
qint64 serveAfter(platform::SerialPort& port, qint64 after) {
    const qint64 now = port.clockMicroseconds();
    const qint64 since = now - lastServe;
    if (since < 0 || since >= after) {
        eventLoopTurn();
        lastServe = port.clockMicroseconds();
        return lastServe;
    }
    return now;
}

// Learns from a block waited for from its first byte: its last byte came `lag` after the
// block's byte times (when the wait on the port took it), or before `lag` (when a sleep found the
// block whole). A sleep that found it whole without ending late ended too late for this logger:
// the lag drops to half a byte time before that sleep's end. Once the lag is 0 and a sleep still
// finds its block whole, the line is faster than the logger's (as a test's logger on a
// pseudo-terminal is): the pace halves.
void learnLastByte(qint64 lag, bool foundBySleep, bool sleptOnTime) {
    if (!foundBySleep)
        lastByteLag += (std::clamp<qint64>(lag, 0, 2 * ByteLineMicroseconds) - lastByteLag) / 4;
    else if (!sleptOnTime)
        return;
    else if (lastByteLag <= 0)
        paceMicroseconds /= 2;
    else
        lastByteLag = std::clamp<qint64>(lag - paceMicroseconds / 2, 0, lastByteLag);
}

// Waits until `done` holds or the link has waited `limit` microseconds, serving the event loop
// every ServeMicroseconds. `missing` tells how many bytes the wait still needs (0: it waits for
// something else). While more than one is missing, the link sleeps until the last of them is
// about to come (the bytes cross the line one after another, a byte time each) and only then
// waits on the port, which wakes it the moment that byte is there: a block costs two wake-ups,
// one for the sleep and one for its last byte, not one a byte, and is taken as soon as it is
// whole. A single reply is waited for on the port at once.
//
// Only the time the link slept counts toward the limit, and each sleep at most as long as it
// asked for: time the process was kept from running (a busy machine) does not use up the time
// the logger is given, and before giving up the link looks once more at what the device holds.
// A reply that came while the process could not look is taken, not reported missing. A clock
// that does not move while nothing comes (a test's clock while its logger is held up) cannot
// keep a wait going for ever: after StillSleeps such sleeps in a row the wait ends. The
// system's clock moves through every sleep, so the program itself never meets that bound.
template <typename Done, typename Missing>
bool waitUntil(qint64 limit, Done done, Missing missing) {
    auto& port = CommPort();
    serveAfter(port, 10 * qint64(ServeMicroseconds));
    if (done())
        return true;
    qint64 waited = 0;
    // The last sleep brought bytes, or some were there when the wait began: the rest follow at
    // the line's pace.
    bool flowing = port.bytesWaiting() > 0;
    int still = 0; // sleeps in a row that brought nothing and left the clock where it was
    // A block waited for from its first byte, timed to learn when its last one comes.
    const qint64 start = port.clockMicroseconds();
    const int startMissing = flowing ? 0 : missing();
    const qint64 startPace = paceMicroseconds;
    for (;;) {
        if (!port.isOpen() || port.failed())
            return false;
        const int more = missing();
        // The event loop's turn is not put between the last byte on its way and the wait on the
        // port that takes it; it comes after the block, still within twice its interval.
        const bool lastOnItsWay = flowing && more == 1;
        const qint64 now =
            serveAfter(port, lastOnItsWay ? 2 * qint64(ServeMicroseconds - ByteLineMicroseconds)
                                          : qint64(ServeMicroseconds));
        if (done())
            return true;
        if (waited >= limit || still >= StillSleeps) {
            port.waitForActivity(0);
            return done();
        }
        const qint64 serveAt = lastServe + ServeMicroseconds;
        // Sleep until the last byte but one has come and the last has not. Before the first
        // byte has come, the last is due lastByteLag after the block's byte times from the
        // wait's start, and the sleep ends half a byte time before that; once bytes flow (or
        // that time has passed) the next is on its way, and the last comes less than `more`
        // byte times from now.
        qint64 lineTime = 0;
        bool toLastByte = false; // the sleep is timed on when the block's last byte is due
        if (more > 1) {
            if (!flowing && startMissing > 1) {
                lineTime = start + startMissing * startPace + lastByteLag - paceMicroseconds / 2 -
                           std::min(sleepLateness, paceMicroseconds / 2) - now;
                toLastByte = lineTime > 0;
            }
            if (lineTime <= 0)
                lineTime = std::max<qint64>(qint64(more - 1) * paceMicroseconds -
                                                std::min(sleepLateness, paceMicroseconds),
                                            0);
        }
        // A sleep that would end shortly after the event loop's turn is not cut for it: the
        // turn comes at the wake-up, at most one more interval late. Nor is a wait on the port
        // cut just before a reply on its way can be there: that would be a wake-up of its own.
        qint64 length = lineTime > 0 && now + lineTime <= serveAt + ServeMicroseconds
                            ? lineTime
                            : serveAt - now;
        if (lineTime == 0)
            length = std::max<qint64>(length, 2 * ByteLineMicroseconds);
        length = std::clamp<qint64>(std::min(length, limit - waited), 1, 2 * ServeMicroseconds);
        // A wait whose clock stands still is not spun through in a few microseconds either.
        if (still > 0)
            length = std::max<qint64>(length, 2 * ByteLineMicroseconds);
        const qint64 before = port.clockMicroseconds();
        const int had = port.bytesWaiting();
        const int hadToWrite = port.bytesToWrite();
        if (lineTime > 0)
            port.sleepThrough(static_cast<int>(length));
        else
            port.waitForActivity(static_cast<int>(length));
        const qint64 lasted = port.clockMicroseconds() - before;
        waited += std::clamp<qint64>(lasted, 0, length);
        if (lineTime > 0)
            sleepLateness +=
                (std::clamp<qint64>(lasted - length, 0, ByteLineMicroseconds) - sleepLateness) / 8;
        flowing = port.bytesWaiting() > had;
        still = lasted != 0 || flowing || port.bytesToWrite() != hadToWrite ? 0 : still + 1;
        if (done()) {
            // Only a sleep timed on the last byte's due time, or the wait on the port that took
            // that byte, tells when it came.
            if (startMissing > 1 && (lineTime == 0 || toLastByte))
                learnLastByte(port.clockMicroseconds() - start - startMissing * startPace,
                              lineTime > 0, lasted < length + paceMicroseconds / 2);
            return true;
        }
        if (flowing)
            paceMicroseconds = ByteLineMicroseconds;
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
    paceMicroseconds = ByteLineMicroseconds;
    sleepLateness = 0;
    lastByteLag = ByteLineMicroseconds;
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
    return waitUntil(
        TimeLimit(polls), [&port, count] { return port.bytesWaiting() >= count; },
        [&port, count] { return count - port.bytesWaiting(); });
}

bool WaitForDrain(int polls) {
    auto& port = CommPort();
    return waitUntil(
        TimeLimit(polls), [&port] { return port.bytesToWrite() <= 0; }, [] { return 0; });
}

bool QuietWith(int expected) {
    auto& port = CommPort();
    // Waiting for more than expected: true only if it never comes.
    const bool more = waitUntil(
        QuietMicroseconds, [&port, expected] { return port.bytesWaiting() > expected; },
        [] { return 0; });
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
    paceMicroseconds = ByteLineMicroseconds;
    lastByteLag = ByteLineMicroseconds;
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

void ExchangeByte(const std::function<void()>& whileReplyComes) {
    SendByte(1);
    if (whileReplyComes)
        whileReplyComes();
    ReceiveByte();
}

void ReceiveWord(const std::function<void()>& whileReplyComes) {
    ExchangeByte(whileReplyComes);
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

const QString NoReplyText =
    QStringLiteral("The On Board Computer has not replied. Possible reasons are:\r\n"
                   "\r\n"
                   "    (1)..Plug into incorrect IBM Comm Port.\r\n"
                   "    (2)..Download cable not plugged into On Board Computer.\r\n"
                   "    (3)..Download cable not plugged into the IBM Comm Port plug.\r\n"
                   "    (4)..On Board Computer not Swiched on.\r\n");

const QString StoppedRespondingText = QStringLiteral("The On Board Computer Stopped Responding\r\n"
                                                     "           Fix and try again!");

void TellLinkFault(const QString& text, const QString& title) {
    Beep();
    MsgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Critical, title);
}

bool ProbeLogger() {
    RxByte = 0;
    TxByte = CmdPresence;
    SendByte(1);
    ReceiveByte();
    return RxByte == PresenceAnswer;
}

} // namespace tez

#include "logger/seriallink.h"

#include "core/numtext.h"
#include "core/state.h"
#include "platform/qt_serialport.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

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

void eventLoopTurn() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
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
}

void SetPollLength(int microseconds) {
    pollMicroseconds = microseconds < 0 ? 0 : microseconds;
}
int PollLength() {
    return pollMicroseconds;
}

void PollTurn() {
    eventLoopTurn();
    CommPort().waitForActivity(pollMicroseconds);
}

bool WaitForBytes(int count, int polls) {
    auto& port = CommPort();
    for (int poll = 0;; ++poll) {
        if (port.bytesWaiting() >= count)
            return true;
        if (poll >= polls || !port.isOpen() || port.failed())
            return false;
        PollTurn();
    }
}

int BytesAfterQuiet() {
    auto& port = CommPort();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.nsecsElapsed() / 1000 < QuietMicroseconds && port.isOpen() && !port.failed())
        PollTurn();
    return port.bytesWaiting();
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
        // adapter) is given up after as many polls as a receive time-out.
        for (int poll = 0; poll < PollsPerDrain && port.bytesToWrite() > 0; ++poll)
            PollTurn();
    }
}

void ReceiveByte() {
    auto& port = CommPort();
    for (int poll = 0; poll < PollsPerByte; ++poll) {
        if (port.bytesWaiting() > 0) {
            const QByteArray got = port.read();
            if (!got.isEmpty()) {
                RxByte = static_cast<Byte>(got.at(0));
                return;
            }
        }
        // A port that failed (an unplugged adapter) will bring nothing more: the logger has
        // stopped answering, and waiting out the polls would only keep the user waiting.
        if (!port.isOpen() || port.failed())
            break;
        PollTurn();
    }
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

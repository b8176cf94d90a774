#pragma once
// The byte-level link to the logger: one port, one byte out and one byte in, poll-counted waits.

#include "core/records.h"
#include "logger/loggerwire.h"
#include "platform/serialport.h"

#include <functional>
#include <memory>

namespace tez {

// Command letters: the first byte of each conversation with the logger.
inline constexpr Byte CmdPresence = 0x51;      // "Q": presence probe
inline constexpr Byte CmdDump = 0x44;          // "D": settings read, then the sample dump
inline constexpr Byte CmdSettingsWrite = 0x53; // "S": settings write
inline constexpr Byte CmdPitRunStart = 0x50;   // "P": start of the live stream
inline constexpr Byte CmdPitRunStop = 0x70;    // "p": end of the live stream

// PresenceAnswer and SettingsWriteGuard, the firmware's fixed bytes, are in loggerwire.h.

// The line settings of the logger.
inline constexpr const char* LoggerLineSettings = "9600,N,8,1";

// Time limits of the waits, as counts of polls of DefaultPollMicroseconds each: 2 s for one
// byte, 8 s for a block of the fast sample read, whatever the machine and its load. A wait
// sleeps on the port until what it waits for has come (or the limit has passed) instead of
// polling; tests shorten the poll length, never the counts. Only time the link spent asleep
// counts toward a limit, each sleep at most as long as it asked for, so a process kept from
// running by a busy machine does not use up the logger's time.
inline constexpr int PollsPerByte = 8000;   // receive time-out of one byte
inline constexpr int PollsPerBlock = 32000; // time-out of a block of the fast sample read
inline constexpr int PollsPerDrain = 8000;  // bound of the wait for sent bytes to leave
inline constexpr int DefaultPollMicroseconds = 250;
// The most sleeps in a row one wait takes while its clock stands still and nothing comes. The
// system's clock moves through every sleep; a test's clock stands still while its logger is held
// up, and a logger stuck for good must end the wait rather than hang the test.
inline constexpr int StillSleeps = 1000;
// While the link waits, the event loop is served this often (once a screen frame), so windows
// repaint and the progress moves; never between a reply and the trigger that follows it. A
// sleep through a block's line time that ends within one more interval is not cut for it, so
// the event loop waits at most twice this long.
inline constexpr int ServeMicroseconds = 16000;
// The time one byte takes on the logger's line: a start bit, 8 data bits and a stop bit at
// 9600 baud.
inline constexpr int ByteLineMicroseconds = 1042;

// Link variables beside the shared ones (TxByte, RxByte, RxWord, RxRpm, RpmFactor).
extern Long RxHigh; // first byte of the last word, times 256
extern Long RxLow;  // second byte of the last word

// The one port of the program; a Qt serial port unless a test installed another.
platform::SerialPort& CommPort();
// Installs `port` as the one port (nullptr puts a fresh Qt serial port back).
void SetCommPort(std::shared_ptr<platform::SerialPort> port);

// The length in time of one poll (tests shorten it; the counts stay).
void SetPollLength(int microseconds);
int PollLength();
// The time limit of `polls` polls, in microseconds.
qint64 TimeLimit(int polls);

// Gives the event loop a turn and then waits up to one poll length for the port.
void PollTurn();

// Waits until at least `count` bytes are waiting, for at most the time of `polls` polls; false
// when they did not come (at once when the port is closed or failed).
bool WaitForBytes(int count, int polls);
// Waits until the bytes written have left, for at most the time of `polls` polls.
bool WaitForDrain(int polls);
// How long the line must stay quiet before a download trusts that nothing more is coming: long
// enough for a byte held back by a USB adapter's latency timer.
inline constexpr int QuietMicroseconds = 50000;
// True when, after the line stayed quiet for QuietMicroseconds, exactly `expected` bytes are
// waiting (false as soon as more come).
bool QuietWith(int expected);

void OpenComPort();
void CloseComPort();
void CheckCommEvent();
void SendByte(int count);
// Sends `count` copies of TxByte in one write (the triggers of a block) and waits for them to
// leave.
void SendBytes(int count);
void ReceiveByte();
// How many receives have timed out since the program started: a caller compares the count
// before and after a run of exchanges to learn whether every reply came.
long ReceiveTimeOuts();
// One exchange: SendByte(1), then ReceiveByte(). `whileReplyComes` runs once the trigger is
// written, while its reply is on its way: what a reader does between two replies (showing its
// progress) then costs the line nothing.
void ExchangeByte(const std::function<void()>& whileReplyComes = {});
// Two exchanges giving a word, most significant byte first; `whileReplyComes` runs as the
// first one's does.
void ReceiveWord(const std::function<void()>& whileReplyComes = {});
void ReceiveRpm();

// Sends the presence probe and tells whether the logger answered it. RxByte is cleared first,
// so an answer left from an earlier probe cannot pass for a new one.
bool ProbeLogger();

// What the user is told when no logger answered the presence probe, and when the logger
// stopped answering part-way through an operation.
extern const QString NoReplyText;
extern const QString StoppedRespondingText;
// Beeps and tells the user of a fault on the link in a critical box with only OK; `title`
// names the operation it ended ("Download Error !", "Configure Error !").
void TellLinkFault(const QString& text, const QString& title);

// Who may use a device, as the file system says.
struct DeviceAccess {
    bool known = false; // false: the device could not be looked at
    unsigned mode = 0;  // permission bits
    QString group;
    unsigned groupId = 0;
};
DeviceAccess DeviceAccessOf(const QString& device);
// What to tell a user who may not open `device`: joining the device's group is advised only when
// that group may read and write it and is not root's; otherwise the user has no permission.
QString PermissionAdvice(const QString& device, const DeviceAccess& access);

// The "Error Opening Com" message for the port's last failed opening.
QString OpenErrorText(int portNumber, platform::PortOpenError error, const QString& device);

} // namespace tez

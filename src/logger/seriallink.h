#pragma once
// The byte-level link to the logger: one port, one byte out and one byte in, poll-counted waits.

#include "core/records.h"
#include "logger/loggerwire.h"
#include "platform/serialport.h"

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

// Waits are counted in polls; each failed poll gives the event loop a turn and then waits
// PollLength, so a time-out lasts the same on every machine without keeping a core busy.
inline constexpr int PollsPerByte = 8000;   // receive time-out of one byte
inline constexpr int PollsPerBlock = 32000; // time-out of a block of the fast sample read
inline constexpr int PollsPerDrain = 8000;  // bound of the wait for a sent byte to leave
inline constexpr int DefaultPollMicroseconds = 250;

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

// Gives the event loop a turn and then waits one poll length for the port.
void PollTurn();

void OpenComPort();
void CloseComPort();
void CheckCommEvent();
void SendByte(int count);
void ReceiveByte();
// How many receives have timed out since the program started: a caller compares the count
// before and after a run of exchanges to learn whether every reply came.
long ReceiveTimeOuts();
void ExchangeByte();
void ReceiveWord();
void ReceiveRpm();

// Sends the presence probe and tells whether the logger answered it. RxByte is cleared first,
// so an answer left from an earlier probe cannot pass for a new one.
bool ProbeLogger();

// The "Error Opening Com" message for the port's last failed opening.
QString OpenErrorText(int portNumber, platform::PortOpenError error, const QString& device);

} // namespace tez

#pragma once
// The serial port the program talks to the logger through: the operations of a classic
// communications control (port number, line settings, read length, buffer counts, events).

#include <QByteArray>
#include <QString>

namespace tez::platform {

// Communications events a port can report since it was opened (0 = none).
namespace CommEvent {
inline constexpr int None = 0, Break = 1001, CTSTimeout = 1002, DSRTimeout = 1003, Frame = 1004,
                     Overrun = 1006, CDTimeout = 1007, RxOverflow = 1008, RxParity = 1009,
                     TxFull = 1010;
}

// Why a port did not open.
enum class PortOpenError { None, NoDevice, Permission, InUse, Other };

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // COM number 1..16; takes effect at the next open.
    virtual void setPortNumber(int number) = 0;
    virtual int portNumber() const = 0;
    // Line settings as "9600,N,8,1"; applied at once when open, else at the next open.
    virtual void setSettings(const QString& settings) = 0;
    // How many waiting bytes one read() takes; 0 = all of them.
    virtual void setInputLength(int length) = 0;
    virtual int inputLength() const = 0;

    // Opens the device of the port number; false leaves the port closed, openError() says why.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual PortOpenError openError() const = 0;
    // The device the port number resolves to ("" when none).
    virtual QString deviceName() const = 0;

    // Bytes received and not yet read.
    virtual int bytesWaiting() = 0;
    // Bytes written and not yet gone to the line.
    virtual int bytesToWrite() = 0;
    // Takes up to inputLength() waiting bytes (all of them for 0), oldest first.
    virtual QByteArray read() = 0;
    // Queues bytes for sending; false when the port cannot take them.
    virtual bool write(const QByteArray& bytes) = 0;
    // The last communications event since opening (CommEvent), 0 for none.
    virtual int lastEvent() = 0;
    // True once the device failed while open (an unplugged adapter): nothing more will arrive.
    virtual bool failed() const = 0;

    // Sleeps until received data can be read (or written data has left), the device fails, or
    // the given time has passed. Bytes arriving are taken into the port at once, so a wait
    // that returns early has something new for bytesWaiting() or bytesToWrite(). A time of 0
    // does not sleep: it takes in what the device holds now.
    virtual void waitForActivity(int microseconds) = 0;
    // Sleeps the given time whatever arrives (bytes wait in the device meanwhile), then takes
    // in what the device holds: one wake-up for bytes that need that long on the line.
    virtual void sleepThrough(int microseconds) = 0;
    // The clock the link's time limits are measured on, in microseconds.
    virtual qint64 clockMicroseconds() const = 0;
    // True when the device granted the low latency asked for at the last open (a USB adapter
    // then passes each received byte on at once instead of holding it for its latency timer).
    virtual bool lowLatency() const = 0;
};

} // namespace tez::platform

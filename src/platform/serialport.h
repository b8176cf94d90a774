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

    // Waits for the given time, returning early when data arrives or leaves. A wait that finds
    // nothing to do always lasts its whole time, so polls built on it have a fixed length.
    virtual void waitForActivity(int microseconds) = 0;
};

} // namespace tez::platform

#include "setup/portsearch.h"

#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/qt_serialport.h"
#include "platform/services.h"

namespace tez::setupform {

namespace {

// Ends the probing part of the search however it is left.
class Searching {
public:
    explicit Searching(const PortSearchHooks& h) : h_(h) {
        if (h_.searching)
            h_.searching(true);
        hourglass(true);
    }
    ~Searching() {
        hourglass(false);
        CloseComPort();
        OperationCancelled = false;
        if (h_.searching)
            h_.searching(false);
    }
    // The pointer is switched only when it changes, so each hourglass is undone once.
    void hourglass(bool on) {
        if (on != busy_ && h_.hourglass)
            h_.hourglass(on);
        busy_ = on;
    }

private:
    const PortSearchHooks& h_;
    bool busy_ = false;
};

bool confirmed() {
    const QString text =
        QStringLiteral("Plug in the Logger Download Cable and Turn the Logger ON\r\n\r\n"
                       "                        Dow you want to continue ?\r\n");
    return MsgBox(text, platform::MsgButtons::YesNo, platform::MsgIcon::None,
                  QStringLiteral("Find Logger Comm Port !")) == platform::MsgResult::Yes;
}

bool useThisPort(int port) {
    return MsgBox(QStringLiteral("Do you want to use this Comm Port?\r\n"),
                  platform::MsgButtons::YesNo, platform::MsgIcon::None,
                  QStringLiteral("Logger Found on Comm Port: %1").arg(port)) ==
           platform::MsgResult::Yes;
}

void notFound() {
    MsgBox(QStringLiteral("Check that the Logger is Powered up and the Download Cable is "
                          "Plugged In.\r\n\r\n\r\nIf this is already Dune try switching the "
                          "Logger Off for 10 seconds\r\nthen bask ON or Try a different Comm "
                          "Port on your PC. \r\n"),
           platform::MsgButtons::OK, platform::MsgIcon::Critical,
           QStringLiteral("CANT FIND THE LOGGER"));
}

} // namespace

int FindLoggerPort(const PortSearchHooks& hooks) {
    if (!confirmed()) {
        CloseComPort();
        return 0;
    }
    Searching search(hooks);

    auto& port = CommPort();
    // The COM numbers name devices through the map in the application folder, so an adapter
    // or the simulator is found like a built-in port.
    if (auto* qt = dynamic_cast<platform::QtSerialPort*>(&port))
        qt->setMapFolder(AppFolder);
    port.setSettings(QLatin1String(LoggerLineSettings));
    port.setInputLength(0);
    port.setInputLength(1);

    for (int number = 1; number <= SearchedPorts; ++number) {
        port.setPortNumber(number);
        if (!port.isOpen())
            port.open();
        // A port that does not exist or is busy cannot answer: no time is spent waiting on it.
        if (port.isOpen()) {
            TxByte = CmdPresence;
            SendByte(1);
            ReceiveByte();
            if (RxByte == PresenceAnswer) {
                port.read(); // one more waiting byte, if any, is discarded
                search.hourglass(false);
                if (useThisPort(number))
                    return number;
            }
        }
        RxByte = 0;
        CloseComPort();
    }
    search.hourglass(false);
    notFound();
    return 0;
}

} // namespace tez::setupform

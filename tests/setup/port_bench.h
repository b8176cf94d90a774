#pragma once
// Sixteen COM numbers on one in-memory port object, for the port search: some ports exist, some
// answer the presence probe with a byte, and the bench records which were opened and probed.

#include "core/records.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tez::testing {

class PortBench : public platform::FakeSerialPort {
public:
    PortBench() {
        device = [this](unsigned char c) {
            probed.push_back(portNumber());
            if (onProbe)
                onProbe(portNumber());
            const auto a = answers.find(portNumber());
            if (c != CmdPresence || a == answers.end())
                return QByteArray();
            // The logger sends a second byte after its answer; the search discards it.
            return QByteArray(1, char(a->second)) + QByteArray(1, char(0x0D));
        };
    }
    bool open() override {
        failOpenWith = present.count(portNumber()) ? platform::PortOpenError::None
                                                   : platform::PortOpenError::NoDevice;
        const bool ok = FakeSerialPort::open();
        if (ok)
            opened.push_back(portNumber());
        return ok;
    }
    void close() override {
        FakeSerialPort::close();
        incoming.clear(); // a closed device keeps nothing for the next port
    }

    std::set<int> present;
    std::map<int, Byte> answers;
    std::vector<int> opened, probed;
    // Called as each port is probed, while the search runs.
    std::function<void(int port)> onProbe;
};

} // namespace tez::testing

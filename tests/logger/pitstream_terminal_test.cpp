// The pit run's stream loop on the program's real serial port, reading a pseudo-terminal into
// which the streams of the table are written as a line delivers them: a byte at a time, each
// taken by its own read, and in chunks of 4096 bytes. Every readout must be a record the logger
// sent.
#include "downloaddriver.h"
#include "linktest.h"
#include "logger/pitstream.h"
#include "logger/pitstreams.h"

#include "core/state.h"
#include "platform/fake/fakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tez;

namespace {

// A pseudo-terminal: the test writes to its master what the port reads from its slave.
class Terminal {
public:
    Terminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open beside the port's own: it asks how much the port has not read yet.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~Terminal() {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }
    int unread() const {
        int n = 0;
        return ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
    }
    qsizetype write(const char* bytes, qsizetype n) const {
        const ssize_t w = ::write(master_, bytes, static_cast<size_t>(n));
        return w > 0 ? static_cast<qsizetype>(w) : 0;
    }

private:
    int master_ = -1, slave_ = -1;
    QString path_;
};

class PitStreamOnATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        AppFolder = dir.path();
        linktest::UseRealLink(3);
        for (int i = 1; i <= 8; ++i) {
            tez::Setup.UseOnPitRun[static_cast<size_t>(i)] = 1;
            tez::Setup.AFactor[static_cast<size_t>(i)] = 1;
        }
    }
    void TearDown() override { linktest::ReleaseLink(); }

    QTemporaryDir dir;
    platform::FakeServices fakes;
};

// What a readout shows, as one text.
QByteArray Shows(const PitReadout& r) {
    QStringList parts{r.sample, r.engine, r.clutch, r.pinion, r.mph};
    for (const auto& a : r.analog)
        parts << a.value_or(QStringLiteral("-"));
    for (const auto& t : r.exhaust)
        parts << t.value_or(QStringLiteral("-"));
    return parts.join(QLatin1Char('|')).toUtf8();
}

} // namespace

TEST_F(PitStreamOnATerminal, EveryReadoutIsARecordTheLoggerSentWhateverTheLineDoes) {
    int streams = 0;
    for (const pitstreams::Stream& s : pitstreams::Table()) {
        if (!s.onPty)
            continue;
        const int length = pitstreams::RecordLength(s.dataType);
        tez::Setup.DataType = static_cast<Integer>(s.dataType);
        std::vector<QByteArray> sent;
        for (const QByteArray& r : s.sent)
            sent.push_back(Shows(ReadPitRecord(r)));
        for (const qsizetype chunk : {qsizetype(1), qsizetype(4096)}) {
            SCOPED_TRACE(s.name + (chunk == 1 ? ", a byte at a time" : ", in 4096-byte chunks"));
            Terminal line;
            ASSERT_TRUE(line.ok());
            ASSERT_TRUE(sim::PointComPort(dir.path(), 3, line.path()));
            OperationCancelled = false;
            OpenComPort();
            ASSERT_FALSE(OperationCancelled);
            CommPort().setInputLength(length);
            // The loop asks whether to stop before and after every pass: the line is fed then,
            // once the port has taken everything written before. Once all is in, two passes
            // that show nothing more end it.
            qsizetype fed = 0;
            long passes = 0, quiet = 0, readouts = 0, lastReadouts = 0;
            const long most = 64 * (s.line.size() + 1000);
            std::vector<QByteArray> shown;
            const StreamEnd end = PitLoop(
                [&] {
                    if (++passes > most)
                        return true;
                    const bool idle = line.unread() == 0 && CommPort().bytesWaiting() == 0;
                    if (idle && fed < s.line.size()) {
                        fed += line.write(s.line.constData() + fed,
                                          std::min(chunk, s.line.size() - fed));
                        return false;
                    }
                    if (!idle || fed < s.line.size())
                        return false;
                    quiet = readouts == lastReadouts ? quiet + 1 : 0;
                    lastReadouts = readouts;
                    return quiet > 4;
                },
                [&](const PitReadout& r) {
                    ++readouts;
                    shown.push_back(Shows(r));
                });
            CloseComPort();
            EXPECT_EQ(end, StreamEnd::Stopped);
            ASSERT_LE(passes, most) << "the stream never ended";
            const pitstreams::Judged j = pitstreams::Judge(sent, s.touched, shown);
            EXPECT_GT(j.shown, 0);
            EXPECT_EQ(j.wrong, 0) << "readouts of no record the logger sent";
            if (chunk == 1 && s.counting && s.within > 0) {
                EXPECT_GT(j.firstAfter, s.touched);
                EXPECT_LE(j.firstAfter, s.touched + s.within);
            }
            if (HasFailure())
                return;
        }
        ++streams;
    }
    EXPECT_GT(streams, 0);
}

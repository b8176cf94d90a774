#include "core/setupfile.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/launchers.h"
#include "core/state.h"
#include "platform/filesystem.h"
#include "platform/services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace tez {

namespace {

const char* const kSetupFileName = "Tez.Cfg";

// Longest file worth reading: the fixed part plus the longest password the length field allows.
constexpr qint64 kMaxSetupFileSize = 737 + 65535;

// Stored digests start with a control code that no text box lets the user type, so an older
// file's clear password can never be taken for a digest. The form is
//   \x01PBKDF2-SHA256$<rounds>$<salt, hex>$<key, hex>
// (120 bytes at 600000 rounds; the field's length is stored with it), so the rounds can grow
// without a new form. Files of older versions hold one salted SHA-256 round:
//   \x01SHA256$<salt, hex>$<digest, hex>
constexpr char kDigestStart = '\x01';
const QByteArray kPbkdf2Marker = QByteArrayLiteral("\x01PBKDF2-SHA256$");
const QByteArray kSingleRoundMarker = QByteArrayLiteral("\x01SHA256$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// More rounds than this would hold the log-in for minutes: a file asking for them is damaged.
constexpr qint64 kMostPasswordRounds = 100'000'000;

// Visits every field of the record in file order. `v` is called with each numeric field, each
// fixed text and, through v.password(), the one variable-length text. Arrays declared from 1
// skip their unused element 0.
template <typename Record, typename Visitor> void visitFields(Record& s, Visitor& v) {
    auto from1 = [&](auto& arr, int last) {
        for (int i = 1; i <= last; ++i)
            v(arr[i]);
    };
    auto from0 = [&](auto& arr) {
        for (auto& e : arr)
            v(e);
    };
    v(s.Reserved0);
    v(s.EngineColour);
    v(s.InputColour);
    v(s.OutputColour);
    v(s.ClutchColour);
    v(s.MphColour);
    from1(s.AnalogColour, 8);
    from1(s.ExhaustColour, 8);
    v(s.SlipColour);
    v(s.RatioColour);
    v(s.RoCoSColour);
    v(s.DriverName);
    v(s.SerialNo);
    from1(s.AnalogName, 8);
    from1(s.AFactor, 8);
    from1(s.Zero, 8);
    v(s.CommPort);
    v(s.NumberOfGears);
    from1(s.GearRatio, 5);
    v(s.Weight);
    v(s.WheelDiameter);
    v(s.PinionTeeth);
    v(s.CrownTeeth);
    v(s.EngineCorrection);
    v(s.ClutchCorrection);
    v(s.PinionCorrection);
    v(s.EngineVisible);
    v(s.InputVisible);
    v(s.OutputVisible);
    v(s.RoCoSVisible);
    v(s.RatioVisible);
    v(s.SlipVisible);
    from1(s.AnalogVisible, 8);
    from1(s.ExhaustVisible, 8);
    v(s.MphVisible);
    from1(s.InfoName, 10);
    from1(s.Decimals, 8);
    v(s.Reserved1);
    v(s.ClutchVisible);
    v(s.RearWheelDiameter);
    v(s.MaxRpmIndex);
    v(s.GraphResolution);
    from1(s.AnalogType, 8);
    v(s.FlowRange);
    v(s.SpeedCorrection);
    v(s.DataType);
    from1(s.UseOnPitRun, 8);
    v(s.ExhaustUnit);
    v(s.GraphScaleMode);
    v(s.GraphBackColour);
    v(s.GearRatio6);
    v(s.DisableDatePrompt);
    v(s.DisableWheelPrompt);
    v(s.PasswordOnStart);
    v.password(s.Password);
    v(s.CustomScaleX);
    v(s.CustomScaleY);
    v(s.VehicleType);
    v(s.FuelType);
    from0(s.Reserved2);
    from1(s.SensorModel, 8);
    v(s.TyreGrowthVisible);
    v(s.TyreGrowthColour);
    v(s.GridStyle);
    v(s.OverlayStyle);
    v(s.OverlayColours);
    from0(s.ChannelOffset);
    from0(s.ChannelMagnify);
    from1(s.RangeLow, 8);
    from0(s.ChannelSmooth);
    from0(s.DownloadMode);
}

struct Writer {
    ByteWriter w;
    template <typename T> void operator()(const T& field) { w.put(field); }
    void password(const QByteArray& p) {
        // The length field holds 16 bits; nothing the program stores comes near that.
        const QByteArray text = p.left(0xFFFF);
        w.put(std::uint16_t(text.size()));
        w.putBytes(text);
    }
};

// Stops at the first field that runs past the end: that field and every later one keep what
// they held, as a read that fails part-way leaves them.
struct Reader {
    explicit Reader(const QByteArray& b) : r(b) {}
    ByteReader r;
    template <typename T> void operator()(T& field) {
        if (r.failed())
            return;
        T v{};
        r.get(v);
        if (!r.failed())
            field = v;
    }
    void password(QByteArray& p) {
        if (r.failed())
            return;
        const auto length = r.get<std::uint16_t>();
        if (r.failed())
            return;
        QByteArray text = r.getBytes(length);
        if (!r.failed())
            p = text;
    }
};

QString setupFilePath() {
    return QDir(AppFolder).filePath(QString::fromLatin1(kSetupFileName));
}

void openSetupDialog() {
    // Until a setup dialog is installed the program goes on with what Setup holds.
    if (launchers().setupSoftware)
        launchers().setupSoftware();
}

QByteArray sha256(const QByteArray& salt, const QString& password) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(RTrim(password).toUtf8());
    return h.result();
}

QByteArray pbkdf2(const QByteArray& salt, qint64 rounds, const QString& password) {
    const QByteArray text = RTrim(password).toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), int(rounds), EVP_sha256(), kKeyBytes,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return QByteArray();
    return key;
}

bool isDigest(const QByteArray& stored) {
    return stored.startsWith(kDigestStart);
}

bool isHex(const QByteArray& text, qsizetype bytes) {
    if (text.size() != 2 * bytes)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A stored digest taken apart; `ok` is false when it is not one of the forms above.
struct StoredDigest {
    bool ok = false;
    bool singleRound = false;
    qint64 rounds = 0;
    QByteArray salt, key;
};

StoredDigest parseDigest(const QByteArray& stored) {
    StoredDigest d;
    if (stored.startsWith(kSingleRoundMarker)) {
        const QList<QByteArray> parts = stored.mid(kSingleRoundMarker.size()).split('$');
        if (parts.size() != 2 || parts[0].isEmpty() || parts[0].size() > 2 * 64 ||
            !isHex(parts[0], parts[0].size() / 2) || !isHex(parts[1], kKeyBytes))
            return d;
        d.singleRound = true;
        d.rounds = 1;
        d.salt = QByteArray::fromHex(parts[0]);
        d.key = QByteArray::fromHex(parts[1]);
        d.ok = true;
        return d;
    }
    if (!stored.startsWith(kPbkdf2Marker))
        return d;
    const QList<QByteArray> parts = stored.mid(kPbkdf2Marker.size()).split('$');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 9 || parts[0][0] == '0')
        return d;
    for (const char c : parts[0])
        if (c < '0' || c > '9')
            return d;
    d.rounds = parts[0].toLongLong();
    if (d.rounds > kMostPasswordRounds || !isHex(parts[1], kSaltBytes) ||
        !isHex(parts[2], kKeyBytes))
        return d;
    d.salt = QByteArray::fromHex(parts[1]);
    d.key = QByteArray::fromHex(parts[2]);
    d.ok = true;
    return d;
}

} // namespace

QByteArray SetupToBytes(const SetupRecord& s) {
    Writer w;
    visitFields(s, w);
    return w.w.bytes();
}

bool SetupFromBytes(const QByteArray& bytes, SetupRecord& s) {
    Reader r(bytes);
    visitFields(s, r);
    return !r.r.failed();
}

std::optional<Message> ReadSetupFile(SetupRecord& setup) {
    // Only a plain file is read, and no more of it than a setup can hold: a folder, a pipe or a
    // device at its name cannot be opened as the setup, and is never waited on.
    QByteArray bytes;
    const platform::FileResult read =
        TheJournal().readPart(setupFilePath(), 0, kMaxSetupFileSize, &bytes);
    // A file that opened but whose bytes could not be read is damaged; any other failure is a
    // file that is not there to be opened.
    const bool readFailed = !read && read.error == EIO;
    if (!read && !readFailed)
        return Message{
            QStringLiteral("      Tez.CfgG file not found\r\n\r\n"
                           "You will have to fix the Setup before downloading data. \r\n"),
            platform::MsgIcon::Critical, QString(), 1, true};

    // A file too short for the whole record, or whose password runs past its end, is corrupt;
    // bytes after the record are ignored.
    // A stored password that is neither clear text nor a digest the program can check would
    // lock every password out; the file is damaged like any other whose fields do not hold, and
    // the damaged field is dropped so that the setup dialog can set a new password.
    bool ok = !readFailed && SetupFromBytes(bytes, setup);
    if (!StoredPasswordIsWhole(setup.Password)) {
        setup.Password.clear();
        ok = false;
    }

    // A magnification of 0 would flatten the channel's trace.
    for (auto& m : setup.ChannelMagnify)
        if (m < 1)
            m = 1;

    if (!ok)
        return Message{QStringLiteral("    Your Tez.Cfg file is CORRUPT\r\n\r\n"
                                      "You Will have to Setup Tez again. \r\n"),
                       platform::MsgIcon::Critical, QString(), 1, true};
    return std::nullopt;
}

void ReadSetup() {
    if (const auto failure = ReadSetupFile(Setup)) {
        Show(*failure);
        openSetupDialog();
    }
}

bool WriteSetup() {
    // A password still held in the clear from an older file is stored as a digest from now on.
    if (!Setup.Password.isEmpty() && !isDigest(Setup.Password))
        Setup.Password = PasswordDigest(FromCp1252(Setup.Password));

    // The new setup goes to a temporary file beside the old one, which is replaced only once
    // the new one is complete: a failed save leaves the old setup as it was.
    const QString path = setupFilePath();
    const QByteArray bytes = SetupToBytes(Setup);
    QString reason;
    const bool ok = ReplaceFile(path, bytes, &reason);
    if (!ok) {
        Beep();
        MsgBox(QStringLiteral("The setup could not be saved to Tez.Cfg.\r\n\r\n%1\r\n%2\r\n\r\n"
                              "The setup file on disk has not been changed.")
                   .arg(QDir::toNativeSeparators(path), reason),
               platform::MsgButtons::OK, platform::MsgIcon::Critical);
    }
    return ok;
}

int PasswordRounds = kPasswordRounds;

QByteArray PasswordDigest(const QString& password) {
    if (RTrim(password).isEmpty())
        return QByteArray();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    for (auto& b : salt)
        b = char(QRandomGenerator::system()->bounded(256));
    const qint64 rounds = std::clamp<qint64>(PasswordRounds, 1, kMostPasswordRounds);
    return kPbkdf2Marker + QByteArray::number(rounds) + '$' + salt.toHex() + '$' +
           pbkdf2(salt, rounds, password).toHex();
}

bool PasswordMatches(const QString& typed, const QByteArray& stored) {
    if (!isDigest(stored))
        return RTrim(typed) == RTrim(FromCp1252(stored));
    const StoredDigest d = parseDigest(stored);
    if (!d.ok)
        return false;
    const QByteArray key = d.singleRound ? sha256(d.salt, typed) : pbkdf2(d.salt, d.rounds, typed);
    // Compared in constant time: how long a refusal takes says nothing of how close it came.
    return key.size() == d.key.size() &&
           CRYPTO_memcmp(key.constData(), d.key.constData(), size_t(key.size())) == 0;
}

bool StoredPasswordIsWhole(const QByteArray& stored) {
    return !isDigest(stored) || parseDigest(stored).ok;
}

bool PasswordNeedsRestoring(const QByteArray& stored) {
    if (stored.isEmpty())
        return false;
    if (!isDigest(stored))
        return true;
    const StoredDigest d = parseDigest(stored);
    return d.ok && (d.singleRound || d.rounds < PasswordRounds);
}

} // namespace tez

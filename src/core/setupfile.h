#pragma once
// Reading and writing the setup file Tez.Cfg, and the log-in password's stored form.

#include "core/message.h"
#include "core/records.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tez {

// The setup record's exact file bytes (737 + password length).
QByteArray SetupToBytes(const SetupRecord& s);
// Fills `s` from file bytes; false when the bytes are not a whole record (fields read before
// the failure stay set, as a failed read leaves them).
bool SetupFromBytes(const QByteArray& bytes, SetupRecord& s);

// Fills `setup` from AppFolder/Tez.Cfg. Nothing when it was read whole; otherwise the message
// that says why (missing, or corrupt: the fields read before the fault stay set).
std::optional<Message> ReadSetupFile(SetupRecord& setup);
// Start-up and the download: fills Setup from the file; when it cannot be read tells the user
// and opens the setup dialog, so that the setup is fixed before it is used.
void ReadSetup();
// Replaces AppFolder/Tez.Cfg with Setup; returns false (after telling the user) when it could not.
bool WriteSetup();

// Rounds of the key derivation in a new password digest. The program keeps the default; a test
// may lower it to stay quick. Each digest records its own rounds, so any count logs in.
constexpr int kPasswordRounds = 600'000;
extern int PasswordRounds;

// The stored form of a password typed in the setup dialog ("" stays "": no password): a salted
// PBKDF2-HMAC-SHA256 digest of PasswordRounds rounds.
QByteArray PasswordDigest(const QString& password);
// True when the typed text matches the stored form (a digest, an older version's single-round
// digest, or an older file's clear text). A damaged digest matches nothing.
bool PasswordMatches(const QString& typed, const QByteArray& stored);
// False when the stored form claims to be a digest but is none the program can check.
bool StoredPasswordIsWhole(const QByteArray& stored);
// True when a matching password should be stored again in today's form: clear text, a
// single-round digest, or fewer rounds than new digests take.
bool PasswordNeedsRestoring(const QByteArray& stored);

} // namespace tez

/*
 * Gives each test a temporary application folder with a Data subfolder. Shared state is reset and
 * the loader unloaded before and after each test, so no test inherits another's run.
 */
#pragma once
// A temporary application folder with fresh shared state and fake services.

#include "core/loadfile.h"
#include "core/state.h"
#include "platform/fake/fakes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace tez::test {

class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        LoadFile::Unload();
        ASSERT_TRUE(dir.isValid());
        // Later path helpers and the code under test find files through AppFolder.
        AppFolder = dir.path();
        QDir(AppFolder).mkpath(QStringLiteral("Data"));
    }
    void TearDown() override {
        LoadFile::Unload();
        ResetSharedState();
    }
    QString dataPath(const QString& name) const { return AppFolder + "/Data/" + name; }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        // An unreadable or missing file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    platform::FakeServices fakes;
};

inline QByteArray Hex(const char* text) {
    // Spaces are stripped so expected bytes can be grouped by field in the tests.
    return QByteArray::fromHex(QByteArray(text).replace(" ", ""));
}

} // namespace tez::test

#pragma once
// A temporary application folder with fresh shared state and fake services, and a graph-window
// stand-in that records what the run readers show.

#include "core/loadfile.h"
#include "core/runview.h"
#include "core/state.h"
#include "platform/fake/fakes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace tez::test {

class RecordingRunView : public RunView {
public:
    QString caption() const override { return caption_; }
    void setCaption(const QString& c) override { caption_ = c; }
    void setAnalogCaption(int channel, const QString& text) override { analog[channel] = text; }
    void setRunScale(int right) override { scaleRight = right; }
    void beginLoading(bool showPanel) override {
        ++loadings;
        panelShown = showPanel;
    }
    void setTimeLabel(int label, const QString& text) override { timeLabels[label] = text; }

    QString caption_ = QStringLiteral("Data Graph");
    std::map<int, QString> analog;
    std::map<int, QString> timeLabels;
    int scaleRight = 0;
    int loadings = 0;
    bool panelShown = false;
};

class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        LoadFile::Unload();
        ASSERT_TRUE(dir.isValid());
        AppFolder = dir.path();
        QDir(AppFolder).mkpath(QStringLiteral("Data"));
    }
    void TearDown() override {
        LoadFile::Unload();
        setRunView(nullptr);
        ResetSharedState();
    }
    QString dataPath(const QString& name) const { return AppFolder + "/Data/" + name; }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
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
    return QByteArray::fromHex(QByteArray(text).replace(" ", ""));
}

} // namespace tez::test

#pragma once
// A clean start for window tests: fake services, a simulated clock for pauses in typing, fresh
// shared state, no window openers, and a temporary application folder that is the current folder
// for the test's length.

#include "core/launchers.h"
#include "core/quick_digests.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "platform/pauses.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        tez::ResetSharedState();
        tez::launchers() = {};
        saved_ = QDir::currentPath();
        ASSERT_TRUE(folder.isValid());
        QDir::setCurrent(folder.path());
        tez::AppFolder = QDir::currentPath();
    }
    void TearDown() override {
        QDir::setCurrent(saved_);
        tez::launchers() = {};
        tez::ResetSharedState();
    }

    tez::platform::FakeServices fakes;
    // Pauses in typing end only when a test moves this clock on.
    tez::kit::SimulatedPauses pauses;
    QTemporaryDir folder;

private:
    QString saved_;
};

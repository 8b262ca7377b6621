// Helpers of the host-bridge tests: a fresh simulated host with the
// plug-in's texts and a loaded core store, and the main window closed again
// after every test.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "kmainwindowqt.h"
#include "kvaldrune.h"
#include "testcontrol.h"
#include "valdrune_test_env.h"

namespace hostbridge_test {

// Lets posted events and deferred deletes run.
inline void Deliver()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Closes the main window, as the user does, and lets it go.
inline void CloseMainWindow()
{
    if (ValdruneQt::mainWindow)
        ValdruneQt::mainWindow->close();
    Deliver();
}

class StoreTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ValdruneQt::Valdrune::ResetForTests();
        ValdruneQt::Valdrune::Init();
    }

    void TearDown() override
    {
        CloseMainWindow();
        ValdruneQt::Valdrune::ResetForTests();
        PluginTest::TearDown();
    }
};

} // namespace hostbridge_test

// Common set-up of the plug-in's tests: a fresh simulated host with its own
// settings root, and the plug-in's module handle with its string table; and
// the running of what was posted and deleted later.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "kfunctions.h"
#include "kresources.h"
#include "pshell.h"
#include "testcontrol.h"

namespace valdrune_test {

// Runs what was posted and deleted later, a few rounds deep.
inline void FlushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Gives every test a clean simulation, an empty settings root and the
// plug-in's texts.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::test::ResetAll();
        platform::test::SetShellLaunchEnabled(false);
        m_Root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_Root->isValid());
        platform::test::SetSettingsRoot(m_Root->path().toStdWString());
        ValdruneQt::hInstance = platform::RegisterModule(L"Valdrune");
        ASSERT_GT(ValdruneQt::InstallLanguageResources(ValdruneQt::hInstance), 0);
    }

    void TearDown() override
    {
        ValdruneQt::hInstance = nullptr;
        m_Root.reset();
    }

    QString RootPath() const { return m_Root->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_Root;
};

} // namespace valdrune_test

// Set-up of the key engine's tests: a store with a profile over the
// "QWERTY US" layout, a few shortcuts, the host window in front, the driven
// clock and the hooks installed; the numbered messages posted to the
// recipient are collected instead of handled.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QVector>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "khookprocs.h"
#include "kinputguards.h"
#include "kkeythread.h"
#include "krecipienteventqt.h"
#include "kvaldrune.h"
#include "kxmlfunctionqt.h"
#include "kxmllayoutqt.h"
#include "kxmloptionsqt.h"
#include "kxmlprofileqt.h"
#include "pmax.h"
#include "testcontrol.h"
#include "valdrune_test_env.h"

namespace engine_test {

using namespace ValdruneQt;
namespace pt = platform::test;

struct Posted {
    int code;
    int v1, v2, v3, v4;
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p)
{
    return os << "{" << p.code << ": " << p.v1 << ", " << p.v2 << ", " << p.v3 << ", " << p.v4 << "}";
}

// Collects the numbered messages posted to the recipient; they are not
// handled further.
class PostedCollector : public QObject {
public:
    explicit PostedCollector(bool consume = true) : m_Consume(consume)
    {
        EnsureRecipient();
        Recipient()->installEventFilter(this);
    }
    ~PostedCollector() override
    {
        if (Recipient())
            Recipient()->removeEventFilter(this);
    }
    QVector<Posted> Take()
    {
        QCoreApplication::sendPostedEvents(Recipient(), EventWMWithParameters::EventType);
        QVector<Posted> taken;
        taken.swap(m_Posted);
        return taken;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != EventWMWithParameters::EventType)
            return false;
        auto* message = static_cast<EventWMWithParameters*>(event);
        m_Posted.append({message->code, message->value1.toInt(), message->value2.toInt(), message->value3.toInt(),
                         message->value4.toInt()});
        return m_Consume;
    }

private:
    bool m_Consume;
    QVector<Posted> m_Posted;
};

// Key ids of the shipped "QWERTY US" layout.
constexpr int kKeyIdA = 45;      // 'A'
constexpr int kKeyIdS = 46;      // 'S'
constexpr int kKeyIdD = 47;      // 'D'
constexpr int kKeyIdF = 48;      // 'F'
constexpr int kKeyIdNumpad5 = 97; // VK_NUMPAD5

class EngineTest : public valdrune_test::PluginTest {
public:
    void SetUp() override
    {
        PluginTest::SetUp();
        Valdrune::ResetForTests();
        resentKeys.clear();
        passNextKeyDown = false;
        passNextKeyUp = false;
        prevModifiers = 3;
        InstallLayouts();
        WriteHostHotkeys();
        Valdrune::Init();
        m_Host = platform::CreateStandInWindow(L"HostMainWindow", L"Host", nullptr);
        pt::SetMainWindowHandle(m_Host);
        SetForegroundWindow(m_Host);
        SetFocus(m_Host);
        SelectProfile(QStringLiteral("1700000000999"));
        AddShortcut("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", FUNCTION_KIND_CONTEXT);
        AddShortcut("cccccccccccccccccccccccccccccccc", FUNCTION_KIND_CLASSIC);
        AddShortcut("ffffffffffffffffffffffffffffffff", FUNCTION_KIND_CONTEXT, true);
        Assign(kKeyIdA, 'A', "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        Assign(kKeyIdS, 'S', "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        Assign(kKeyIdD, 'D', "cccccccccccccccccccccccccccccccc");
        Assign(kKeyIdF, 'F', "ffffffffffffffffffffffffffffffff");
        Assign(kKeyIdNumpad5, VK_NUMPAD5, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        m_Posted = std::make_unique<PostedCollector>();
        m_Posted->Take();
        pt::UseDrivenClock(true);
        InstallHooks();
        pt::ClearKeyLogs();
        pt::ClearDeliveredMessages();
    }

    void TearDown() override
    {
        // Workers sleep on the clock: let them see real time before the
        // hooks' removal waits for them.
        pt::UseDrivenClock(false);
        UninstallHooks();
        viFormDlg = nullptr;
        SetVisualInterfaceWindowHandle(nullptr);
        m_Posted.reset();
        Valdrune::ResetForTests();
        resentKeys.clear();
        PluginTest::TearDown();
    }

    static void InstallLayouts()
    {
        const QString shipped = QStringLiteral(TEST_SOURCE_DIR "/../resources/layouts");
        const QString target = Valdrune::GetLayoutsDir();
        QDir().mkpath(target);
        for (const QString& name : QDir(shipped).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped + "/" + name, target + name));
    }

    // The host binds Ctrl+G, plain H and plain 'A' with Alt.
    void WriteHostHotkeys()
    {
        const QString path = RootPath() + "/hotkeys.kbdx";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ADSK_KBD>\n"
                   "  <shortcut fVirt=\"11\" accleleratorKey=\"71\" actionID=\"1\" actionTableID=\"0\" />\n"
                   "  <shortcut fVirt=\"3\" accleleratorKey=\"72\" actionID=\"2\" actionTableID=\"0\" />\n"
                   "  <shortcut fVirt=\"3\" accleleratorKey=\"83\" actionID=\"3\" actionTableID=\"0\" />\n"
                   "</ADSK_KBD>\n");
        file.close();
        pt::SetKeyboardFile(path.toStdWString());
    }

    void SelectProfile(const QString& time)
    {
        auto* profile = new XmlProfileQt();
        profile->SetProperty("name", "Engine " + time);
        profile->SetProperty("time", time);
        profile->SetProperty("layout", "QWERTY US");
        ASSERT_TRUE(Valdrune::AddProfile(profile));
        Valdrune::SetSelectedProfile(profile);
        const QString layoutFile = Valdrune::GetLayoutNames().value("QWERTY US");
        Valdrune::SetCurrentLayout(Valdrune::GetLayouts().value(layoutFile));
        ASSERT_NE(Valdrune::GetCurrentLayout(), nullptr);
    }

    static void AddShortcut(const QString& id, int kind, bool forceVi = false)
    {
        auto* function = new XmlFunctionQt();
        function->SetProperty("id", id);
        function->SetProperty("name", "Shortcut " + id.left(4));
        function->SetDependent(kind);
        function->SetForceVi(forceVi);
        ASSERT_TRUE(Valdrune::AddFunction(function));
    }

    static void Assign(int keyId, int vk, const QString& functionId)
    {
        ASSERT_TRUE(Valdrune::GetSelectedProfile()->SetAssignment(keyId, vk, functionId, 0));
    }

    static void SetOverride(bool on)
    {
        Valdrune::GetOptions()->SetOptionActiveByTitle(
            "general", "Override Existing Max Shortcut if a Shortcut is assigned to key", on);
        ASSERT_EQ(Valdrune::GetOptions()->GetOptionActive("general", "override"), on);
    }

    // Lets every worker either finish or wait on the clock again.
    static void Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mKeyThread && mKeyThread->RunningWorkers() > pt::ClockWaiters() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    // Runs the queued input through the hooks.
    static void Pump()
    {
        platform::PumpInput();
        Settle();
    }

    // Moves the clock on in steps of one millisecond... of ten, so that
    // every poll of the worker sees its own moment.
    static void Advance(DWORD milliseconds, DWORD step = 10)
    {
        while (milliseconds) {
            const DWORD now = std::min(milliseconds, step);
            pt::AdvanceClock(now);
            Settle();
            milliseconds -= now;
        }
    }

    QVector<Posted> Take() { return m_Posted->Take(); }

    // Gesture messages only (tap and pop-up).
    QVector<Posted> TakeGestures()
    {
        QVector<Posted> gestures;
        for (const Posted& p : Take())
            if (p.code == WM_KEY_TAP || p.code == WM_SHOW_VISUAL_INTERFACE || p.code == WM_TIMER_HIDE_VISUAL_INTERFACE_DLG)
                gestures.append(p);
        return gestures;
    }

    // Every key the host holds down now.
    static std::vector<int> KeysDownInHost()
    {
        std::vector<int> down;
        for (int vk = 1; vk < 256; ++vk)
            if (GetAsyncKeyState(vk) < 0 && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
                down.push_back(vk);
        return down;
    }

    // Key messages of a key that reached the host's windows.
    static std::vector<UINT> HostKeyMessages(int vk)
    {
        std::vector<UINT> messages;
        for (const MSG& m : pt::DeliveredMessages(nullptr))
            if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN ||
                 m.message == WM_SYSKEYUP) &&
                int(m.wParam) == vk)
                messages.push_back(m.message == WM_SYSKEYDOWN ? WM_KEYDOWN
                                                              : m.message == WM_SYSKEYUP ? WM_KEYUP : m.message);
        return messages;
    }

    HWND m_Host = nullptr;
    std::unique_ptr<PostedCollector> m_Posted;
};

} // namespace engine_test

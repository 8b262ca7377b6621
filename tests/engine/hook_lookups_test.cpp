// The keyboard hook keeps the answers of its settings lookups between
// events: every edit made between two keys is seen by the second one.
#include <QDomElement>

#include "engine_test_env.h"

namespace engine_test {
namespace {

class HookLookupsTest : public EngineTest {
public:
    // Taps the key; true when it was taken (nothing reached the host and
    // one gesture was counted), false when it went on to the host.
    bool Taken(int vk)
    {
        pt::ClearDeliveredMessages();
        pt::TapKey(vk);
        Pump();
        Advance(350);
        const std::vector<UINT> host = HostKeyMessages(vk);
        const QVector<Posted> gestures = TakeGestures();
        if (host.empty() && gestures.size() == 1)
            return true;
        EXPECT_EQ(host.size(), 2u) << "neither taken nor passed whole";
        EXPECT_TRUE(gestures.isEmpty());
        return false;
    }
};

const QString kIdA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");

TEST_F(HookLookupsTest, ProfileEditsBetweenKeysAreSeen)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    ASSERT_TRUE(Taken('A'));
    ASSERT_TRUE(profile->RemoveAssignment(kKeyIdA));
    EXPECT_FALSE(Taken('A')) << "removed assignment";
    Assign(kKeyIdA, 'A', kIdA);
    EXPECT_TRUE(Taken('A')) << "assigned again";
    profile->SetFunctionOfKey(kKeyIdA, QStringLiteral("dddddddddddddddddddddddddddddddd"));
    EXPECT_FALSE(Taken('A')) << "assignment names a shortcut that is not loaded";
    profile->SetAssignmentFunction(kKeyIdA, kIdA);
    EXPECT_TRUE(Taken('A')) << "assignment names the shortcut again";
}

TEST_F(HookLookupsTest, ADirectDomEditFollowedByInvalidateLookupsIsSeen)
{
    XmlProfileQt* profile = Valdrune::GetSelectedProfile();
    ASSERT_TRUE(Taken('A'));
    QDomElement assignment;
    const QDomNodeList list = profile->GetDocument().elementsByTagName("assignment");
    for (int i = 0; i < list.size(); ++i)
        if (list.item(i).toElement().attribute("key_id").toInt() == kKeyIdA)
            assignment = list.item(i).toElement();
    ASSERT_FALSE(assignment.isNull());
    assignment.setAttribute("function", "dddddddddddddddddddddddddddddddd");
    profile->InvalidateLookups();
    EXPECT_FALSE(Taken('A'));
    assignment.setAttribute("function", kIdA);
    profile->InvalidateLookups();
    EXPECT_TRUE(Taken('A'));
}

TEST_F(HookLookupsTest, ShortcutAndStoreEditsBetweenKeysAreSeen)
{
    ASSERT_TRUE(Taken('A'));
    XmlFunctionQt* shortcut = Valdrune::GetFunctionById(kIdA);
    ASSERT_NE(shortcut, nullptr);
    // The shortcut's id changes: the assignment names no loaded shortcut.
    ASSERT_TRUE(shortcut->SetProperty("id", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"));
    EXPECT_FALSE(Taken('A')) << "id changed";
    ASSERT_TRUE(shortcut->SetProperty("id", kIdA));
    EXPECT_TRUE(Taken('A')) << "id back";

    // The shortcut is removed from the store: the key goes to the host.
    Valdrune::RemoveFunction(shortcut);
    EXPECT_FALSE(Taken('A')) << "shortcut removed";
    AddShortcut(kIdA, FUNCTION_KIND_CONTEXT);
    EXPECT_TRUE(Taken('A')) << "a shortcut with that id is loaded again";

    // Another profile, without assignments, is selected.
    XmlProfileQt* first = Valdrune::GetSelectedProfile();
    SelectProfile("1700000000444");
    ASSERT_NE(Valdrune::GetSelectedProfile(), first);
    EXPECT_FALSE(Taken('A')) << "a profile without the key";
    Valdrune::SetSelectedProfile(first);
    EXPECT_TRUE(Taken('A')) << "the first profile again";
}

TEST_F(HookLookupsTest, ForceViSetBetweenKeysOpensThePopup)
{
    ASSERT_TRUE(Taken('A'));
    XmlFunctionQt* shortcut = Valdrune::GetFunctionById(kIdA);
    ASSERT_NE(shortcut, nullptr);
    ASSERT_TRUE(shortcut->SetForceVi(true));
    pt::ClearDeliveredMessages();
    pt::PressKey('A');
    Pump();
    const QVector<Posted> posted = Take();
    bool shown = false;
    for (const Posted& p : posted)
        shown = shown || (p.code == WM_SHOW_VISUAL_INTERFACE && p.v2 == 'A');
    EXPECT_TRUE(shown);
    pt::ReleaseKey('A');
    Pump();
    Advance(350);
}

} // namespace
} // namespace engine_test

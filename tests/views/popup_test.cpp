// The visual-interface pop-up against the stand-in scene: what it shows for
// each context, what its press buttons send, and how it ends.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../handler/handler_support.h"
#include "kbuttonforvisualinerfaceqt.h"
#include "kcatalogue.h"
#include "khookprocs.h"
#include "kinputguards.h"
#include "kvisualinerfacebuttonqt.h"
#include "kvisualinterfaceform.h"

namespace views_test {
namespace {

using namespace ValdruneQt;
using handler_test::HandlerTest;
using handler_test::Variant;
namespace pt = platform::test;

// Drives the pop-up the way the program does: a show message is posted to the recipient, the
// posted events are flushed, and the live form is then read through its buttons. The form takes
// its content from the shortcut on the key and from the scene at delivery, so a test sets both up
// before it calls Open. The form pointer viFormDlg and the published window handle are globals
// shared with the key hook, so every test has to leave them cleared.
class PopupTest : public HandlerTest {
protected:
    void TearDown() override
    {
        // A test that stopped at a failed assertion may still have its form open, and the next
        // test's show message would then re-target that form instead of making a new one.
        if (VisualInterfaceForm* form = VisualInterfaceForm::Live())
            form->TimerDestroy();
        // Deferred deletes wait for an event loop to take them, and none runs here, so they are
        // sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        viFormDlg = nullptr;
        SetVisualInterfaceWindowHandle(nullptr);
        // The base goes last, so the form is destroyed while whatever the base set up is still in
        // place.
        HandlerTest::TearDown();
    }

    // A context shortcut on Q with one variant per context and two
    // "Override Mode" variants.
    XmlFunctionQt* AssignContextShortcut()
    {
        // The scripts are added first, then the map is rebuilt, and only then are they assigned,
        // so the variants refer to scripts that the map already holds.
        const QString a = AddScript("objects-1");
        const QString b = AddScript("vertex-2");
        const QString c = AddScript("edge-1");
        const QString d = AddScript("over-1");
        const QString e = AddScript("over-3");
        RebuildCustomScriptsMap();
        // The fourth value of a row is its press count: the vertex row's 2 appears as press_2, the
        // last row's 3 as press_3_override. The fifth equals the default mask of Open. No row uses
        // press 4, so both of its buttons stay hidden.
        return Assign('Q', FUNCTION_KIND_CONTEXT,
                      {{INPUT_TYPE_NO_MODIFIER, MODE_NAME_OBJECTS, 1, 1, 3, handler_test::Script(a)},
                       {INPUT_TYPE_EDITABLE_POLY, MODE_NAME_VERTEX, 3, 2, 3, handler_test::Script(b)},
                       {INPUT_TYPE_EDIT_POLY, MODE_NAME_EDGE, 1, 1, 3, handler_test::Script(c)},
                       {INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, 1, 3, handler_test::Script(d)},
                       {INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, 3, 3, handler_test::Script(e)}});
    }

    // Returns null when the message opened no form, so callers assert on the result before using
    // it. If a form is already open, the same one comes back, re-targeted.
    static VisualInterfaceForm* Open(int vk, int mask = 3)
    {
        RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 0, vk, mask, 0);
        FlushPosted();
        return VisualInterfaceForm::Live();
    }

    static QString Text(VisualInterfaceForm* form, const QString& type)
    {
        // The cast is dereferenced unchecked, so type must name a button that is itself a
        // QPushButton, as input, mode, selection and key are.
        return qobject_cast<QPushButton*>(form->GetButton(type))->text();
    }

    static VisualInerfaceButtonQt* Press(VisualInterfaceForm* form, const QString& type)
    {
        // Gives null for a type that is missing or is not a press button.
        return qobject_cast<VisualInerfaceButtonQt*>(form->GetButton(type));
    }

    // The visible press buttons of the form, by type.
    static QStringList VisiblePresses(VisualInterfaceForm* form)
    {
        QStringList shown;
        // Regular presses come before overrides, each by rising count. Tests compare the joined
        // list, so this order is part of what they expect.
        for (const char* type : {"press_1", "press_2", "press_3", "press_4", "press_1_override",
                                    "press_2_override", "press_3_override", "press_4_override"}) {
            // isHidden asks about the button's own state, while isVisible would also be false
            // whenever a parent is not shown.
            if (!Press(form, type)->isHidden())
                shown << QString(type) + "=" + Press(form, type)->GetText();
        }
        return shown;
    }
};

TEST_F(PopupTest, TheGridMakesFifteenButtonsWithThePressCountsAndPictures)
{
    AssignContextShortcut();
    VisualInterfaceForm* form = Open('Q');
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), "visualInterfaceForm");
    // Four press counts with a regular and an override button each make eight; the seven types
    // checked after the loop bring the total to fifteen.
    for (int p = 1; p <= 4; ++p) {
        VisualInerfaceButtonQt* regular = Press(form, QStringLiteral("press_%1").arg(p));
        // The word override is special only after a member declarator, so it can name a variable
        // here.
        VisualInerfaceButtonQt* override = Press(form, QStringLiteral("press_%1_override").arg(p));
        ASSERT_TRUE(regular && override) << p;
        EXPECT_EQ(regular->GetPress(), p);
        EXPECT_FALSE(regular->IsOverride());
        EXPECT_EQ(regular->GetPictureName(), QStringLiteral("Valdrune_0%1.png").arg(p));
        EXPECT_TRUE(override->IsOverride());
        EXPECT_EQ(override->GetPictureName(), "Valdrune_Over.png");
        // The name alone would pass with a missing image; a non-null pixmap shows that the picture
        // was really loaded.
        EXPECT_FALSE(override->GetPicture()->pixmap(Qt::ReturnByValue).isNull());
    }
    for (const char* type : {"input", "mode", "selection", "key", "alt", "ctrl", "shift"})
        EXPECT_NE(form->GetButton(type), nullptr) << type;
    // The object name is "pushButton_" followed by the type, so style sheets and findChild can
    // reach a button by it.
    EXPECT_EQ(form->findChild<QWidget*>("pushButton_press_3_override"), form->GetButton("press_3_override"));
}

// One row of the context table: scene builds the selection, and the other fields are the label
// texts and visible presses expected for it.
struct ContextCase {
    const char* name;
    std::function<void()> scene;
    QString input;
    QString mode;
    int selection;
    QStringList presses;
};

TEST_F(PopupTest, ThePopUpShowsTheVariantsOfEachContextOfTheScene)
{
    AssignContextShortcut();
    // Override variants are expected in every context, even with nothing selected. They are
    // appended last because VisiblePresses lists them after the regular ones.
    const QStringList overrides = {"press_1_override=over-1", "press_3_override=over-3"};
    // The first row matches the input and mode of the objects-1 variant, yet press_1 stays hidden
    // because the selection count is 0. One selected object is enough to show it.
    const ContextCase cases[] = {
        {"nothing selected", [] {}, INPUT_TYPE_NO_MODIFIER, MODE_NAME_OBJECTS, 0, overrides},
        {"one plain object",
         [] { pt::SetNodeSelected(pt::AddNode(L"Box", pt::NewPlainObject()), true); },
         INPUT_TYPE_NO_MODIFIER, MODE_NAME_OBJECTS, 1, QStringList{"press_1=objects-1"} + overrides},
        {"Editable Poly, five vertices",
         [] {
             MNMesh mesh = pt::MakeGrid(4, 2);
             // The selection is made on the mesh before the object is built from it, so the new
             // poly starts with five selected vertices.
             pt::SelectVertices(mesh, {0, 1, 2, 3, 4});
             Object* poly = pt::NewEditablePoly(mesh);
             pt::SetNodeSelected(pt::AddNode(L"Poly", poly), true);
             pt::SetSubObjectLevel(poly, POLY_LEVEL_VERTEX);
             pt::SetModifyPanelObject(poly);
         },
         INPUT_TYPE_EDITABLE_POLY, MODE_NAME_VERTEX, 5, QStringList{"press_2=vertex-2"} + overrides},
        {"Edit Poly, one edge",
         [] {
             Modifier* editPoly = pt::NewEditPolyModifier();
             INode* node = pt::AddNode(L"Poly", pt::NewEditablePoly(pt::MakeGrid(2, 2)));
             pt::SetNodeSelected(node, true);
             pt::ApplyModifier(node, editPoly);
             // MeshOf needs the modifier and its node together, so the edge can be selected only
             // after ApplyModifier.
             pt::SelectEdges(*pt::MeshOf(editPoly, node), {0});
             pt::SetSubObjectLevel(editPoly, POLY_LEVEL_EDGE);
             pt::SetModifyPanelObject(editPoly);
         },
         INPUT_TYPE_EDIT_POLY, MODE_NAME_EDGE, 1, QStringList{"press_1=edge-1"} + overrides},
    };
    for (const ContextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, nodes selected by the previous row would count in this one.
        pt::ResetScene();
        c.scene();
        VisualInterfaceForm* form = Open('Q');
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Text(form, "input"), c.input);
        EXPECT_EQ(Text(form, "mode"), c.mode);
        EXPECT_EQ(Text(form, "selection"), QString::number(c.selection));
        EXPECT_EQ(Text(form, "key"), "Q");
        // Joined into one std::string, a mismatch prints both whole lists in the failure message.
        EXPECT_EQ(VisiblePresses(form).join(" | ").toStdString(), c.presses.join(" | ").toStdString());
        // The pop-up is ended by its own message, and the next row then gets a fresh form rather
        // than the old one re-targeted.
        RecipientEventQt::postEventWMWithParameters(WM_TIMER_HIDE_VISUAL_INTERFACE_DLG, 0, 0, 0, 0);
        FlushPosted();
        EXPECT_EQ(viFormDlg, nullptr);
    }
}

// With nothing in the modify panel but Editable Polys selected, the context
// and the level come from their common object.
TEST_F(PopupTest, WithoutAnEditedObjectTheCommonObjectGivesLevelAndCount)
{
    AssignContextShortcut();
    for (int i = 0; i < 2; ++i) {
        MNMesh mesh = pt::MakeGrid(4, 2);
        pt::SelectVertices(mesh, {0, 1, 2, 3});
        Object* poly = pt::NewEditablePoly(mesh);
        pt::SetNodeSelected(pt::AddNode(L"Poly", poly), true);
        pt::SetSubObjectLevel(poly, POLY_LEVEL_VERTEX);
    }
    // With no object in the modify panel, level and count can come only from the selected nodes.
    pt::SetModifyPanelObject(nullptr);
    VisualInterfaceForm* form = Open('Q');
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(form, "input"), INPUT_TYPE_EDITABLE_POLY);
    EXPECT_EQ(Text(form, "mode"), MODE_NAME_VERTEX);
    // Both polys have four selected vertices, and the label reads 4, not the sum 8.
    EXPECT_EQ(Text(form, "selection"), "4");
    EXPECT_TRUE(VisiblePresses(form).contains("press_2=vertex-2"));
}

TEST_F(PopupTest, ModifierMasksShowTheirButtonsAndReTargetTheOpenPopUp)
{
    AssignContextShortcut();
    VisualInterfaceForm* form = Open('Q', 3);
    ASSERT_NE(form, nullptr);
    // Each mask keeps the base 3. Adding 4 shows shift, adding 24 shows ctrl and alt, and 31 = 3 +
    // 4 + 24 shows all three.
    const struct {
        int mask;
        bool shift, ctrl, alt;
    } masks[] = {{3, false, false, false}, {7, true, false, false}, {27, false, true, true}, {31, true, true, true}};
    for (const auto& m : masks) {
        // A modifier going down while the pop-up is open: key 65535.
        RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 0, 65535, m.mask, 0);
        FlushPosted();
        ASSERT_EQ(VisualInterfaceForm::Live(), form) << "re-targeted, not reopened";
        // The message carried 65535, which must not replace the key the pop-up was opened for.
        EXPECT_EQ(form->GetVkCode(), 'Q');
        EXPECT_EQ(!form->GetButton("shift")->isHidden(), m.shift) << m.mask;
        EXPECT_EQ(!form->GetButton("ctrl")->isHidden(), m.ctrl) << m.mask;
        EXPECT_EQ(!form->GetButton("alt")->isHidden(), m.alt) << m.mask;
        // The press buttons take over the new mask too, since it is the one they send when
        // clicked.
        EXPECT_EQ(Press(form, "press_1_override")->m_modifiers, m.mask);
    }
}

TEST_F(PopupTest, APressButtonClickPostsItsChoiceAndTheHandlerRunsThatVariant)
{
    AssignContextShortcut();
    // One selected object makes press_1 visible; press_3_override would show without it.
    pt::SetNodeSelected(pt::AddNode(L"Box", pt::NewPlainObject()), true);
    const struct {
        const char* type;
        QString printed;
    } cases[] = {{"press_1", Printed("objects-1")}, {"press_3_override", Printed("over-3")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VisualInterfaceForm* form = Open('Q');
        ASSERT_NE(form, nullptr);
        QPointer<VisualInterfaceForm> guard(form);
        VisualInerfaceButtonQt* press = Press(form, c.type);
        ASSERT_FALSE(press->isHidden());
        // Runs left from the previous case could otherwise satisfy the check below.
        pt::ClearScriptRuns();
        // The click goes to the inner button, as the press widget only wraps it together with its
        // picture.
        QTest::mouseClick(press->GetButton(), Qt::LeftButton);
        FlushPosted(); // the choice
        FlushPosted(); // the run it posted
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "the form object is gone";
        EXPECT_EQ(viFormDlg, nullptr);
        EXPECT_EQ(PublishedVisualInterfaceWindow(), nullptr);
        QStringList ran;
        for (const std::wstring& text : pt::ScriptTexts())
            ran << QString::fromStdWString(text);
        EXPECT_TRUE(ran.contains(c.printed)) << ran.join(" | ").toStdString();
    }
}

TEST_F(PopupTest, TheButtonPostsPressKeyMaskAndOverrideFlag)
{
    AssignContextShortcut();
    // 11 differs from Open's default of 3, so a button that ignored the mask would be noticed.
    VisualInterfaceForm* form = Open('Q', 11);
    ASSERT_NE(form, nullptr);
    VisualInerfaceButtonQt* press = Press(form, "press_2");
    ASSERT_EQ(press->m_vkCode, 0x51);
    ASSERT_EQ(press->m_modifiers, 11);
    // Taken at delivery: the tap message's four values.
    QList<QVariantList> seen;
    // Filters the recipient's events and copies the values of each tap message. It returns false,
    // so the message still reaches its handler.
    struct Spy : QObject {
        QList<QVariantList>* seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (auto* e = dynamic_cast<EventWMWithParameters*>(event)) {
                if (e->code == WM_VISUAL_INTERFACE_TAP)
                    seen->append({e->value1, e->value2, e->value3, e->value4});
            }
            return false;
        }
    } spy;
    spy.seen = &seen;
    Recipient()->installEventFilter(&spy);
    press->TapPress();
    FlushPosted();
    Recipient()->removeEventFilter(&spy);
    // Exactly one message must have come, and the assertion also guards the indexing below.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0][0].toInt(), 2);
    EXPECT_EQ(seen[0][1].toInt(), 0x51);
    EXPECT_EQ(seen[0][2].toInt(), 11);
    EXPECT_EQ(seen[0][3].toBool(), false);
}

TEST_F(PopupTest, PressButtonGeometryForAFiftyPixelHighButton)
{
    VisualInerfaceButtonQt button;
    button.SetPress(1, false);
    button.resize(200, 50);
    // A widget that was never shown gets no resize event from resize() until it is shown, so the
    // event that lays out the children is sent by hand.
    QResizeEvent resize(QSize(200, 50), QSize());
    QApplication::sendEvent(&button, &resize);
    // QRect built from two points includes both corners: 169 to 198 and 2 to 31 make a 30 by 30
    // square that ends one pixel before the right edge at 199.
    EXPECT_EQ(button.GetPicture()->geometry(), QRect(QPoint(169, 2), QPoint(198, 31)));
    // right() is the last pixel inside, here 184. The picture begins at 169, so it covers the
    // button's last 16 pixels.
    EXPECT_EQ(button.GetButton()->geometry().right(), 200 - 1 - 15);
}

// Ending the pop-up deletes the object, takes its filter off the
// application and restores the accelerators it turned off; afterwards the
// hook no longer hands keys to a pop-up.
TEST_F(PopupTest, EndingThePopUpDeletesItAndRestoresTheAcceleratorsItFound)
{
    AssignContextShortcut();
    // Starting with accelerators off as well tells restoring the old state apart from simply
    // turning them on.
    for (const bool onAtStart : {true, false}) {
        SCOPED_TRACE(onAtStart);
        Interface* core = GetCOREInterface();
        onAtStart ? core->EnableAccelerators() : core->DisableAccelerators();
        VisualInterfaceForm* form = Open('Q');
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(viFormDlg, form);
        EXPECT_FALSE(core->AcceleratorsEnabled()) << "no host hotkey while the pop-up is up";
        QPointer<VisualInterfaceForm> guard(form);
        // The globals and accelerators must be right as soon as this returns, while the object
        // itself may live until the deferred deletes are sent.
        form->TimerDestroy();
        EXPECT_EQ(viFormDlg, nullptr);
        EXPECT_EQ(PublishedVisualInterfaceWindow(), nullptr);
        EXPECT_EQ(bool(core->AcceleratorsEnabled()), onAtStart);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        // No filter of a dead form is left: an application event goes by.
        QEvent probe(QEvent::User);
        QCoreApplication::sendEvent(qApp, &probe);
    }
    // The last pass leaves the accelerators off, and later tests expect them on.
    GetCOREInterface()->EnableAccelerators();
}

TEST_F(PopupTest, AFormDeletedAnyOtherWayStillReleasesTheHook)
{
    AssignContextShortcut();
    VisualInterfaceForm* form = Open('Q');
    ASSERT_EQ(viFormDlg, form);
    // Skips TimerDestroy, so the destructor alone has to clear the globals and turn the
    // accelerators back on.
    delete form;
    EXPECT_EQ(viFormDlg, nullptr);
    EXPECT_EQ(PublishedVisualInterfaceWindow(), nullptr);
    EXPECT_TRUE(GetCOREInterface()->AcceleratorsEnabled());
}

TEST_F(PopupTest, TheVisualAssignmentKeyOpensAnEmptyPopUpThatAKeyWithAShortcutFills)
{
    AssignContextShortcut();
    const int keyW = Valdrune::GetCurrentLayout()->GetKeyIdByVirt('W');
    // W has no shortcut of its own; being the profile's visual assignment key is what makes it
    // open the pop-up.
    m_Profile->SetVisualAssignment(keyW);
    VisualInterfaceForm* form = Open('W');
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(form, "selection"), "0");
    EXPECT_TRUE(VisiblePresses(form).isEmpty());
    RecipientEventQt::postEventWMWithParameters(WM_SHOW_VISUAL_INTERFACE, 0, 'Q', 3, 0);
    FlushPosted();
    EXPECT_EQ(VisualInterfaceForm::Live(), form);
    // Nothing is selected in the scene, so the presses that appear are Q's override variants.
    EXPECT_FALSE(VisiblePresses(form).isEmpty());
    EXPECT_EQ(Text(form, "key"), "Q");
}

} // namespace
} // namespace views_test

// Older shortcut forms: kind repair, conversion of kinds 1100 to 1106 (a
// converted shortcut answers every gesture as before), the guaranteed
// "Override Mode" and "default" paths, and the exported shortcut package.
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "document_test_util.h"
#include "kfunctions.h"
#include "kfunctionversions.h"
#include "kvaldrune.h"
#include "kxmlcustomscripts.h"
#include "kxmlfunctionqt.h"
#include "valdrune_test_env.h"

using namespace ValdruneQt;
using namespace documents_test;

namespace {

// Each call parses the fixture anew, so two calls give independent documents, one to change and
// one to keep as a reference. The fixture name also becomes the shortcut's file name, under which
// an upgrade later saves it. The constructor must finish reading before it returns, because the
// file is a local that closes here. A failed open is only an EXPECT, since gtest's ASSERT macros
// need a void function.
std::unique_ptr<XmlFunctionQt> LoadFunction(const QString& fixture)
{
    QFile file(FixturePath("functions/" + fixture));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << fixture.toStdString();
    return std::make_unique<XmlFunctionQt>(fixture, &file);
}

// A gesture is kept independent of the shortcut's kind: Answer decides which of these fields a
// given kind looks at. That lets the same gesture be put to the old and the converted form.
struct Gesture {
    QString context; // the host context's input
    QString mode;    // the sub-object mode of the host context
    int selection;
    int press;
    int modifiers;
};

// The variant the key engine asks for first for a gesture, by kind, with the
// one fallback that older context kinds rely on (a "global" variant when the
// sub-object mode has none).
QDomNode Answer(const XmlFunctionQt& f, const Gesture& g)
{
    // The kind comes from the document and not from the caller, so after a conversion the same
    // gesture takes another branch. A 1103 shortcut is asked under its classic input before
    // conversion and, as kind 1107, under the gesture's own context afterwards.
    const int kind = f.GetDependent();
    switch (kind) {
    // The four single-input kinds ignore the gesture's context, mode and selection; only press and
    // modifiers choose the variant.
    case FUNCTION_KIND_CLASSIC:
        return f.FindAction(INPUT_TYPE_CLASSIC, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    case FUNCTION_KIND_MULTI_PRESS:
        return f.FindAction(INPUT_TYPE_MULTI_PRESS, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    case FUNCTION_KIND_SINGLE_TAP:
        return f.FindAction(INPUT_TYPE_SINGLE_TAP, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    case FUNCTION_KIND_MULTI_TAP:
        return f.FindAction(INPUT_TYPE_MULTI_TAP, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    // These kinds know the context but no sub-object level, so mode and selection are dropped and
    // the lookup is fixed to "global" at selection 0.
    case FUNCTION_KIND_LEGACY_GLOBAL:
    case FUNCTION_KIND_GLOBAL:
        return f.FindAction(g.context, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    case FUNCTION_KIND_LEGACY_CONTEXT_GLOBAL: {
        // The exact sub-object mode has to be tried first, or a "global" variant with the same
        // press and modifiers would hide the more specific one.
        const QDomNode exact = f.FindAction(g.context, g.mode, 0, g.press, g.modifiers);
        if (!exact.isNull())
            return exact;
        // At object level the fallback looks in "No modifier" whatever the context is. For example
        // {Editable Poly, vertex} falls back to Editable Poly/global, while {Editable Poly,
        // objects} falls back to No modifier/global.
        const QString input = g.mode == MODE_NAME_OBJECTS ? INPUT_TYPE_NO_MODIFIER : g.context;
        return f.FindAction(input, MODE_NAME_GLOBAL, 0, g.press, g.modifiers);
    }
    default:
        // Context kinds, and any kind not named above, look at the real level. The selection is
        // capped, so 5 selected elements are looked up as 3 and 2 stay 2.
        return f.FindAction(g.context, g.mode, std::min(g.selection, 3), g.press, g.modifiers);
    }
}

// One gesture per stored variant: the context and level at which a user
// would reach it.
std::vector<Gesture> GesturesOf(const XmlFunctionQt& f)
{
    // The result follows document order and keeps duplicates, because the caller pairs it by index
    // with a list of answers.
    std::vector<Gesture> gestures;
    const QDomNodeList actions = f.GetDocument().elementsByTagName("action");
    for (int i = 0; i < actions.size(); ++i) {
        const QDomElement action = actions.item(i).toElement();
        // The input is taken as the action's direct parent. Input types that are no host context,
        // such as "MultiTap" or "3DSMax Classic", are turned into "No modifier", since a user can
        // only stand in a real context when pressing the key.
        QString context = action.parentNode().toElement().attribute("type");
        if (context != INPUT_TYPE_EDITABLE_POLY && context != INPUT_TYPE_EDIT_POLY && context != INPUT_TYPE_UNWRAP_UVW)
            context = INPUT_TYPE_NO_MODIFIER;
        // "global" and "default" are no levels a user can be at, so a concrete one is put in their
        // place: objects without a modifier, vertex in the three listed contexts. A "global"
        // action with press 2 and modifiers 3 under "MultiTap" thus becomes {No modifier, objects,
        // 0, 2, 3} if its selection is 0.
        QString mode = action.attribute("mode");
        if (mode == MODE_NAME_GLOBAL || mode == MODE_NAME_DEFAULT)
            mode = context == INPUT_TYPE_NO_MODIFIER ? MODE_NAME_OBJECTS : MODE_NAME_VERTEX;
        // A missing or non-numeric attribute reads as 0 here, as QString::toInt returns 0 on
        // failure.
        gestures.push_back({context, mode, action.attribute("selection").toInt(), action.attribute("press").toInt(),
                            action.attribute("modifiers").toInt()});
    }
    return gestures;
}

// A null node gives an empty string, so callers use an empty label to mean that nothing answered.
// An action without an "action" attribute looks the same.
QString Label(const QDomNode& action)
{
    return action.toElement().attribute("action");
}

// This asks for the mode tree of an input, not for its actions; a path can exist without a variant
// and a variant without a path. Mind the order of the last two arguments: modifiers come before
// press here, whereas FindAction takes press before modifiers. The node found is dropped.
bool HasPath(const XmlFunctionQt& f, const QString& input, const QString& mode, int selection, int modifiers, int press)
{
    QDomNode node;
    return f.FindPress(input, mode, selection, modifiers, press, node);
}

// The search covers inputs at any depth and keeps repeats, so nested and duplicate inputs show up
// in the list, in document order.
QStringList InputTypes(const XmlFunctionQt& f)
{
    QStringList types;
    const QDomNodeList inputs = f.GetDocument().elementsByTagName("input");
    for (int i = 0; i < inputs.size(); ++i)
        types << inputs.item(i).toElement().attribute("type");
    return types;
}

class VersionsTest : public valdrune_test::PluginTest {};

// Each fixture is loaded twice. One copy is never upgraded and supplies the expected answers, the
// other goes through the whole import upgrade and must give the same ones.
TEST_F(VersionsTest, ConvertedShortcutsAnswerEveryGestureAsBefore)
{
    // A row with 0 answered gestures compares no labels, but still checks the kind, the inputs,
    // the paths and the saved file.
    struct Row {
        const char* fixture;
        int kindAfter;
        QStringList inputsAfter;
        int answered; // gestures that the old form answers
    };
    // The order of inputsAfter matters, as the lists are compared element by element. Kind 1105 is
    // the one row that keeps its kind and input; it still gains "Override Mode".
    const Row rows[] = {
        {"kind_1100.xml", 1107, {"No modifier", "Edit Poly", "Override Mode"}, 2},
        {"kind_1101.xml", 1107, {"No modifier", "Editable Poly", "Override Mode"}, 6},
        {"kind_1102.xml", 1108, {"Editable Poly", "No modifier", "Override Mode"}, 3},
        {"kind_1103.xml", 1107, {"No modifier", "Override Mode"}, 2},
        {"kind_1104.xml", 1107, {"No modifier", "MultiTap", "Override Mode"}, 4},
        {"kind_1104_multitap.xml", 1107, {"No modifier", "Override Mode"}, 0},
        {"kind_1105.xml", 1105, {"SingleTap", "Override Mode"}, 2},
        {"kind_1106.xml", 1107, {"No modifier", "Override Mode"}, 4},
        {"versionless.xml", 1108, {"Editable Poly", "Override Mode"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        auto before = LoadFunction(row.fixture);
        auto after = LoadFunction(row.fixture);
        // What the old form answers, before anything is repaired.
        const std::vector<Gesture> gestures = GesturesOf(*before);
        // This list runs parallel to the gestures: entry i is the old answer to gesture i.
        std::vector<QString> oldAnswers;
        for (const Gesture& g : gestures)
            oldAnswers.push_back(Label(Answer(*before, g)));
        // Without this count the comparison below could pass for the wrong reason, because it
        // skips empty answers: if no lookup found anything, nothing would be compared.
        EXPECT_EQ(int(std::count_if(oldAnswers.begin(), oldAnswers.end(), [](const QString& s) { return !s.isEmpty(); })),
                  row.answered);

        // The import upgrade repairs, converts, adds the guaranteed paths and saves. The clean
        // flag checked next therefore stands for a successful save, unlike after a bare
        // conversion, which leaves the shortcut unclean.
        ASSERT_TRUE(UpgradeImportedFunction(*after));
        EXPECT_TRUE(after->IsClean());
        EXPECT_EQ(after->GetVersion(), "1003");
        EXPECT_EQ(after->GetDependent(), row.kindAfter);
        EXPECT_EQ(InputTypes(*after), row.inputsAfter);
        // The guaranteed path is selection 0, modifiers 3, press 1, read in HasPath's argument
        // order.
        EXPECT_TRUE(HasPath(*after, INPUT_TYPE_OVERRIDE_MODE, MODE_NAME_GLOBAL, 0, 3, 1));

        for (size_t i = 0; i < gestures.size(); ++i) {
            const Gesture& g = gestures[i];
            // The two strings are put in together and the numbers one by one after them, giving a
            // trace such as "No modifier objects 0 2 3".
            SCOPED_TRACE(QString("%1 %2 %3 %4 %5").arg(g.context, g.mode).arg(g.selection).arg(g.press).arg(g.modifiers).toStdString());
            // A gesture the old form left unanswered is allowed to gain an answer, so only the
            // answered ones are compared.
            if (!oldAnswers[i].isEmpty()) {
                EXPECT_EQ(Label(Answer(*after, g)), oldAnswers[i]);
            }
        }
        // Every variant has its place in the tree.
        const QDomNodeList actions = after->GetDocument().elementsByTagName("action");
        // The actions are read from the converted document, with their new input and mode names,
        // so a variant that was moved without its path fails here.
        for (int i = 0; i < actions.size(); ++i) {
            const QDomElement a = actions.item(i).toElement();
            EXPECT_TRUE(HasPath(*after, a.parentNode().toElement().attribute("type"), a.attribute("mode"),
                                a.attribute("selection").toInt(), a.attribute("modifiers").toInt(),
                                a.attribute("press").toInt()))
                << Label(a).toStdString();
        }
        // Written into the shortcuts folder under its own name.
        EXPECT_TRUE(QFile::exists(Valdrune::GetFunctionsDir() + "/" + row.fixture));
    }
}

// Three starting points are covered: a 1100 shortcut whose object variants move, one without a
// kind that is given 1102, and a current one that must stay untouched.
TEST_F(VersionsTest, KindRepairBeforeConversion)
{
    auto legacy = LoadFunction("kind_1100.xml");
    // This must hold at the start, or the check that the mode has gone after the repair would
    // prove nothing. The query looks at the variants and not at the tree: it turns false below
    // although the tree still has its "objects" mode.
    ASSERT_TRUE(HasNoModifierMode(*legacy, "objects"));
    // The repair works in memory only and marks the shortcut as changed; it does not save.
    UpgradeDependent(*legacy);
    EXPECT_FALSE(legacy->IsClean());
    EXPECT_FALSE(HasNoModifierMode(*legacy, "objects"));
    struct Moved {
        const char* label;
        int press;
        int modifiers;
    };
    // The same press and modifiers as before must now be found under "global". N1 and N4 share
    // press 1 and differ only in modifiers, 3 against 7, so a move that lost the modifiers would
    // show.
    for (const Moved& m : {Moved{"N1", 1, 3}, Moved{"N2", 2, 3}, Moved{"N4", 1, 7}})
        EXPECT_EQ(Label(legacy->FindAction("No modifier", "global", 0, m.press, m.modifiers)), m.label);
    QDomNode mode;
    EXPECT_TRUE(legacy->FindMode("No modifier", "objects", mode)); // the tree keeps its name
    // The repair of a shortcut that already has a kind leaves the number alone; the change to 1107
    // belongs to the conversion.
    EXPECT_EQ(legacy->GetDependent(), 1100);

    auto versionless = LoadFunction("versionless.xml");
    UpgradeDependent(*versionless);
    EXPECT_EQ(versionless->GetDependent(), 1102);
    EXPECT_FALSE(versionless->IsClean());

    auto current = std::make_unique<XmlFunctionQt>();
    current->SetDependent(1107);
    // The flag is set by hand so that any change made by the repair would be visible in it, beside
    // the comparison of the text.
    current->SetClean(true);
    const QString text = current->ToString();
    UpgradeDependent(*current);
    EXPECT_EQ(current->ToString(), text);
    EXPECT_TRUE(current->IsClean());
}

TEST_F(VersionsTest, ConversionDetails)
{
    auto legacy = LoadFunction("kind_1102.xml");
    // Conversion alone keeps the file name and leaves the shortcut unclean, since nothing is
    // written to disk.
    ASSERT_TRUE(ConvertToCurrentVersion(*legacy));
    EXPECT_EQ(legacy->GetFileName(), "kind_1102.xml");
    EXPECT_FALSE(legacy->IsClean());
    // GetInputGlobal gives back the flag's value and reports through this variable whether the
    // input carries the flag at all. Both are checked, because a missing flag and a flag of 0
    // would otherwise look alike.
    bool present = false;
    EXPECT_FALSE(legacy->GetInputGlobal("Editable Poly", present));
    EXPECT_FALSE(present);
    EXPECT_TRUE(legacy->GetInputGlobal("No modifier", present));
    EXPECT_TRUE(HasPath(*legacy, "No modifier", "global", 0, 3, 1));
    QStringList modes;
    // The tree is built from the modes in use, in the order given here, and an input with real
    // levels gets neither "default" nor "global".
    legacy->GetModeNames("Editable Poly", modes);
    EXPECT_EQ(modes, (QStringList{"vertex", "edge"}));

    auto classic = LoadFunction("kind_1103.xml");
    ASSERT_TRUE(ConvertToCurrentVersion(*classic));
    EXPECT_TRUE(classic->GetInputGlobal("No modifier", present));
    // The modifiers are 11 and the press is 1, so paths are made for other modifier values than
    // the guaranteed 3.
    EXPECT_TRUE(HasPath(*classic, "No modifier", "global", 0, 11, 1));

    auto contextGlobal = LoadFunction("kind_1101.xml");
    ASSERT_TRUE(ConvertToCurrentVersion(*contextGlobal));
    QDomNode node;
    EXPECT_TRUE(contextGlobal->FindMode("No modifier", "global", node));
    EXPECT_FALSE(contextGlobal->FindMode("No modifier", "objects", node));
    // In contrast to the 1102 shortcut above, whose Editable Poly input has no flag, a 1101
    // shortcut converts to the global kind and its context input is marked global.
    EXPECT_TRUE(contextGlobal->GetInputGlobal("Editable Poly", present));
    // The moved variant stands before the "global" one it would have been
    // shadowed by; both are kept.
    EXPECT_EQ(Label(contextGlobal->FindAction("No modifier", "global", 0, 2, 3)), "A2");
    // The total shows that moving variants neither merges nor drops any, even when two end up with
    // the same address.
    EXPECT_EQ(contextGlobal->GetDocument().elementsByTagName("action").size(), 6);
}

// An old shortcut whose input stands more than once (side by side, or one
// inside the other as a damaged file leaves it): every copy of a single-input
// kind's input becomes "No modifier", the object variants of a 1101 shortcut
// whose "No modifier" inputs have trees of their own move to "global" with
// their paths, each variant still answers under "No modifier" and has its
// place in the tree, and converting the converted shortcut again changes
// nothing.
TEST_F(VersionsTest, RepeatedOldInputsAllConvertAndConvertOnce)
{
    auto action = [](const QString& mode, int press, int modifiers, const QString& label) {
        return QString("<action mode=\"%1\" selection=\"0\" press=\"%2\" modifiers=\"%3\" group=\"G\" action=\"%4\"/>")
            .arg(mode)
            .arg(press)
            .arg(modifiers)
            .arg(label);
    };
    // QString::arg fills the lowest-numbered placeholder first, wherever it stands in the text, so
    // press goes to %2 and modifiers to %3 although %3 comes earlier. tree("objects", 2, 7) gives
    // modifiers "7" holding press "2".
    auto tree = [](const QString& mode, int press, int modifiers) {
        return QString("<modes><mode name=\"%1\"><selection name=\"0\"><modifiers name=\"%3\"><press name=\"%2\"/>"
                       "</modifiers></selection></mode></modes>")
            .arg(mode)
            .arg(press)
            .arg(modifiers);
    };
    // A and B differ in both press and modifiers, so neither can answer for the other when the
    // copies of the input are searched.
    const QString a = action("global", 1, 3, "A");
    const QString b = action("global", 2, 7, "B");
    auto input = [](const QString& type, const QString& content) {
        return QString("<input type=\"%1\">%2</input>").arg(type, content);
    };
    struct Row {
        const char* name;
        int kind;
        QString inputs;
    };
    // In the nested rows the second input sits inside the first one's content. The last row is the
    // one that brings its own trees, so there the paths have to be renamed and not only created.
    const Row rows[] = {
        {"classic side by side", 1103, input("3DSMax Classic", a) + input("3DSMax Classic", b)},
        {"multi press side by side", 1104, input("MultiPress", a) + input("MultiPress", b)},
        {"multi tap of a multi press kind, nested", 1104, input("MultiTap", a + input("MultiTap", b))},
        {"multi tap side by side", 1106, input("MultiTap", a) + input("MultiTap", b)},
        {"multi tap nested", 1106, input("MultiTap", a + input("MultiTap", b))},
        {"object variants with trees of their own", 1101,
         input("No modifier", tree("objects", 1, 3) + action("objects", 1, 3, "A")) +
             input("No modifier", tree("objects", 2, 7) + action("objects", 2, 7, "B"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlFunctionQt f("repeated.xml");
        ASSERT_TRUE(f.SetContent(QString("<PEXIL_XML_FUNCTION><properties name=\"r\" version=\"1002\" "
                                         "dependent=\"%1\"/>%2</PEXIL_XML_FUNCTION>")
                                     .arg(row.kind)
                                     .arg(row.inputs)));
        ASSERT_TRUE(ConvertToCurrentVersion(f));
        EXPECT_EQ(f.GetDependent(), FUNCTION_KIND_GLOBAL);
        // Two entries are expected for nested inputs as well. "Override Mode" is missing from the
        // list because the conversion does not add it; that is a separate step of the import
        // upgrade.
        EXPECT_EQ(InputTypes(f), (QStringList{"No modifier", "No modifier"}));
        EXPECT_EQ(Label(f.FindAction("No modifier", "global", 0, 1, 3)), "A");
        EXPECT_EQ(Label(f.FindAction("No modifier", "global", 0, 2, 7)), "B");
        // These are the paths of A and B with modifiers before press, so 3, 1 here belongs to the
        // lookup 1, 3 above.
        EXPECT_TRUE(HasPath(f, "No modifier", "global", 0, 3, 1));
        EXPECT_TRUE(HasPath(f, "No modifier", "global", 0, 7, 2));

        // Comparing the whole text also catches a second run that adds a path or a flag again,
        // which the lookups would not notice.
        const QString once = f.ToString();
        ASSERT_TRUE(ConvertToCurrentVersion(f));
        EXPECT_EQ(f.ToString(), once);
    }
}

// A shortcut of the current version skips the conversion but still passes through the steps that
// add guaranteed paths. Its three inputs cover no tree at all, a tree with a mode, and an empty
// "Override Mode".
TEST_F(VersionsTest, CurrentShortcutGetsOnlyTheMissingPaths)
{
    XmlFunctionQt current("current.xml");
    current.SetContent("<PEXIL_XML_FUNCTION><properties name=\"c\" version=\"1003\" dependent=\"1108\"/>"
                       "<input type=\"Edit Poly\"><action mode=\"edge\" selection=\"0\" press=\"1\" modifiers=\"3\" "
                       "group=\"Edit Poly\" action=\"E\"/></input>"
                       "<input type=\"Unwrap UVW\"><modes><mode name=\"vertex\"/></modes></input>"
                       "<input type=\"Override Mode\"/></PEXIL_XML_FUNCTION>");
    ASSERT_TRUE(UpgradeImportedFunction(current));
    EXPECT_EQ(current.GetDependent(), 1108);
    EXPECT_FALSE(HasPath(current, "Edit Poly", "edge", 0, 3, 1)); // not converted
    // Edit Poly had no modes, so it receives the "default" path, while its "edge" variant stays
    // without one.
    EXPECT_TRUE(HasPath(current, "Edit Poly", "default", 0, 3, 1));
    QStringList modes;
    current.GetModeNames("Unwrap UVW", modes);
    EXPECT_EQ(modes, QStringList{"vertex"});
    bool present = false;
    // An "Override Mode" input that exists but is empty is completed in place; the count of three
    // at the end shows that no second one is added.
    EXPECT_TRUE(current.GetInputGlobal("Override Mode", present));
    EXPECT_TRUE(HasPath(current, "Override Mode", "global", 0, 3, 1));
    QDomNode input;
    EXPECT_FALSE(current.FindInput("Editable Poly", input));
    EXPECT_EQ(current.GetDocument().elementsByTagName("input").size(), 3);
}

// The save is made to fail while the conversion works: the kind is already 1107 in memory, but the
// result is false and the shortcut stays unclean, so it still counts as unsaved.
TEST_F(VersionsTest, FailedSaveOfAnImportIsReported)
{
    BlockFolder(Valdrune::GetFunctionsDir());
    auto legacy = LoadFunction("kind_1106.xml");
    EXPECT_FALSE(UpgradeImportedFunction(*legacy));
    EXPECT_FALSE(legacy->IsClean());
    EXPECT_EQ(legacy->GetDependent(), 1107);
}

TEST_F(VersionsTest, TheShortcutRunsTheUpgradeSequenceItself)
{
    // No kind, no version: the oldest context form, with one mode-less input.
    XmlFunctionQt f("old.xml");
    f.SetContent("<PEXIL_XML_FUNCTION><properties name=\"o\" id=\"i\"/>"
                 "<input type=\"Editable Poly\">"
                 "<action mode=\"vertex\" selection=\"1\" press=\"1\" modifiers=\"3\" group=\"G\" action=\"V\"/>"
                 "<action mode=\"edge\" selection=\"2\" press=\"1\" modifiers=\"7\" group=\"G\" action=\"E\"/>"
                 "</input><input type=\"No modifier\"/></PEXIL_XML_FUNCTION>");
    // Set by hand so that the unclean state after the repair can only come from the repair itself.
    f.SetClean(true);
    EXPECT_FALSE(f.HasNoModifierMode("objects"));

    f.UpgradeDependent();
    EXPECT_EQ(f.GetDependent(), FUNCTION_KIND_LEGACY_CONTEXT);
    EXPECT_FALSE(f.IsClean());

    ASSERT_TRUE(f.ConvertToCurrentVersion());
    EXPECT_EQ(f.GetVersion(), "1003");
    EXPECT_EQ(f.GetDependent(), FUNCTION_KIND_CONTEXT);
    // The paths come from the variants' own attributes: selection 1 with modifiers 3 and selection
    // 2 with modifiers 7, both at press 1.
    EXPECT_TRUE(HasPath(f, "Editable Poly", "vertex", 1, 3, 1));
    EXPECT_TRUE(HasPath(f, "Editable Poly", "edge", 2, 7, 1));
    bool present = false;
    EXPECT_FALSE(f.GetInputGlobal("Editable Poly", present));
    EXPECT_FALSE(present);
    // The "No modifier" input has no variants, yet it is marked global and receives the basic path
    // 0, 3, 1.
    EXPECT_TRUE(f.GetInputGlobal("No modifier", present));
    EXPECT_TRUE(HasPath(f, "No modifier", "global", 0, 3, 1));
    EXPECT_EQ(Label(f.FindAction("Editable Poly", "edge", 2, 1, 7)), "E");

    f.EnsureOverrideMode();
    EXPECT_TRUE(f.GetInputGlobal("Override Mode", present));
    EXPECT_TRUE(HasPath(f, "Override Mode", "global", 0, 3, 1));
    QDomNode input;
    // This step looks at whether an input has modes, so it matters that it runs after the
    // conversion, which has already built vertex and edge here.
    f.EnsureDefaultModes();
    EXPECT_FALSE(HasPath(f, "Editable Poly", "default", 0, 3, 1)); // it has modes already
    EXPECT_FALSE(f.FindInput("Edit Poly", input));                // missing inputs stay missing

    // A kind-1100 shortcut's object variants of "No modifier" move to global,
    // the tree keeps its mode; the first tree mode moves with the rename.
    XmlFunctionQt g("g.xml");
    g.SetContent("<PEXIL_XML_FUNCTION><properties name=\"g\" dependent=\"1100\"/><input type=\"No modifier\">"
                 "<modes><mode name=\"objects\"/></modes>"
                 "<action mode=\"objects\" selection=\"0\" press=\"1\" modifiers=\"3\" group=\"G\" action=\"A\"/>"
                 "<action mode=\"objects\" selection=\"0\" press=\"2\" modifiers=\"3\" group=\"G\" action=\"B\"/>"
                 "</input></PEXIL_XML_FUNCTION>");
    ASSERT_TRUE(g.HasNoModifierMode("objects"));
    g.UpgradeDependent();
    EXPECT_FALSE(g.HasNoModifierMode("objects"));
    EXPECT_EQ(Label(g.FindAction("No modifier", "global", 0, 2, 3)), "B");
    QDomNode node;
    EXPECT_TRUE(g.FindMode("No modifier", "objects", node));
    // The repair moved only the variants, so until this rename the tree and the variants name
    // different modes. Afterwards both say "global" and the paths fit again.
    EXPECT_TRUE(g.RenameObjectsModeToGlobal());
    EXPECT_TRUE(g.FindMode("No modifier", "global", node));
    EXPECT_FALSE(g.FindMode("No modifier", "objects", node));
}

class ExportTest : public valdrune_test::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // s2 goes in before s1 so that the document's order differs from both the alphabetical
        // order and the order in which the shortcuts use them; the package test depends on this.
        ASSERT_TRUE(m_Scripts.SetScript("s2", "Second", "print 2"));
        ASSERT_TRUE(m_Scripts.SetScript("s1", "First", "print \"1\"\n"));
        ASSERT_TRUE(m_Scripts.SetScript("unused", "Unused", "print 0"));
    }
    // Each id gets a variant of its own by counting the press up, so a repeated id makes two
    // variants: {"s1", "s2", "s1"} gives presses 1, 2 and 3. An empty list gives a shortcut
    // without variants.
    static std::unique_ptr<XmlFunctionQt> WithScripts(const QStringList& ids)
    {
        auto f = std::make_unique<XmlFunctionQt>();
        int press = 1;
        for (const QString& id : ids) {
            f->NewAction("No modifier", "global", 0, press, 3, "Custom Code");
            // The script is attached by address, so mode, selection, press and modifiers must
            // match those of the variant created just before.
            f->SetActionMaxScript("No modifier", "global", 0, press, 3, id);
            ++press;
        }
        return f;
    }
    XmlCustomScripts m_Scripts;
};

TEST_F(ExportTest, ShortcutWithoutScriptsIsExportedPlain)
{
    auto f = WithScripts({});
    f->NewAction("No modifier", "global", 0, 1, 3, "Main UI");
    const QString text = GetExportText(*f, &m_Scripts);
    XmlDocumentQt exported;
    ASSERT_TRUE(exported.SetContent(text));
    EXPECT_EQ(exported.GetDocType(), DOC_TYPE_FUNCTION);
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_EQ(exported.GetDocument().elementsByTagName("action").size(), 1);
    // Needs no scripts document at all.
    EXPECT_EQ(GetExportText(*f, nullptr), text);

    auto versionless = LoadFunction("versionless.xml");
    XmlDocumentQt old;
    ASSERT_TRUE(old.SetContent(GetExportText(*versionless, &m_Scripts)));
    EXPECT_EQ(old.GetDocType(), DOC_TYPE_FUNCTION); // inline script text is no script id
}

TEST_F(ExportTest, PackageCarriesEachNamedScriptOnce)
{
    // The list has a repeated id and one that no script carries; the first must be packed once,
    // and the second must not stop the export.
    auto f = WithScripts({"s1", "s2", "s1", "missing"});
    const QString text = GetExportText(*f, &m_Scripts);
    XmlDocumentQt exported;
    ASSERT_TRUE(exported.SetContent(text));
    EXPECT_EQ(exported.GetDocType(), DOC_TYPE_FUNCTION_EXPORT);
    const QDomElement package = exported.GetRootElement().toElement();
    EXPECT_EQ(package.tagName(), GetQString(51));
    // The order inside the package is fixed: the shortcut first, then the block of scripts.
    const QDomElement shortcut = package.firstChildElement();
    EXPECT_EQ(shortcut.tagName(), "PEXIL_XML_FUNCTION");
    const QDomElement block = shortcut.nextSiblingElement();
    EXPECT_EQ(block.tagName(), GetQString(59));
    QStringList ids;
    for (QDomElement s = block.firstChildElement("script"); !s.isNull(); s = s.nextSiblingElement("script"))
        ids << s.attribute("id");
    EXPECT_EQ(ids, (QStringList{"s2", "s1"})); // the scripts document's order

    // An importer takes the scripts back out of the block.
    XmlCustomScripts elsewhere;
    const QDomElement found = exported.GetDocument().elementsByTagName(GetQString(59)).item(0).toElement();
    EXPECT_TRUE(elsewhere.ImportScripts(found));
    QString name, body;
    ASSERT_TRUE(elsewhere.GetScript("s1", name, body));
    EXPECT_EQ(name, "First");
    // The inner quotes and the final newline must survive being written to XML and read back.
    EXPECT_EQ(body, "print \"1\"\n");
}

TEST_F(ExportTest, TheShortcutExportsWithTheStoresScripts)
{
    auto f = WithScripts({"s1"});
    // Without a store there is no default scripts document. The shortcut stays usable because the
    // test owns it.
    Valdrune::ResetForTests();
    EXPECT_TRUE(f->GetExportText().isEmpty()); // no scripts document to carry them

    Valdrune::Init();
    ASSERT_NE(Valdrune::GetCustomScripts(), nullptr);
    // The id is the same as in m_Scripts but the name differs, so the exported name tells which
    // document the script came from.
    ASSERT_TRUE(Valdrune::GetCustomScripts()->SetScript("s1", "Stored", "print 'stored'"));
    XmlDocumentQt exported;
    ASSERT_TRUE(exported.SetContent(f->GetExportText()));
    EXPECT_EQ(exported.GetDocType(), DOC_TYPE_FUNCTION_EXPORT);
    const QDomElement script = exported.GetDocument().elementsByTagName("script").item(0).toElement();
    EXPECT_EQ(script.attribute("name"), "Stored");
    EXPECT_EQ(exported.GetDocument().elementsByTagName("script").size(), 1);
    // Another document's scripts when asked for.
    ASSERT_TRUE(exported.SetContent(f->GetExportText(&m_Scripts)));
    EXPECT_EQ(exported.GetDocument().elementsByTagName("script").item(0).toElement().attribute("name"), "First");
    Valdrune::ResetForTests();
}

TEST_F(ExportTest, PackageWithoutScriptsDocumentIsRefused)
{
    auto f = WithScripts({"s1"});
    EXPECT_TRUE(GetExportText(*f, nullptr).isEmpty());
    // The refusal comes before the file is created, so a failed export leaves no empty or partial
    // file behind.
    EXPECT_FALSE(ExportFunctionToFile(*f, nullptr, RootPath() + "/out.xml"));
    EXPECT_FALSE(QFile::exists(RootPath() + "/out.xml"));
}

TEST_F(ExportTest, ExportFileIsWrittenOrItsFailureReported)
{
    auto f = WithScripts({"s2"});
    const QString path = RootPath() + "/export/shortcut.xml";
    // The target folder is made here first, so the test does not rely on the export to create it.
    QDir().mkpath(RootPath() + "/export");
    ASSERT_TRUE(ExportFunctionToFile(*f, &m_Scripts, path));
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=")) << bytes.left(60).constData();
    EXPECT_TRUE(bytes.left(60).contains("UTF-8"));
    // The shortcut stands one level below the package's root and is indented by four spaces.
    EXPECT_TRUE(bytes.contains("\n    <PEXIL_XML_FUNCTION>"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    XmlDocumentQt reread(QString(), &file);
    EXPECT_EQ(reread.GetDocType(), DOC_TYPE_FUNCTION_EXPORT);

    BlockFolder(RootPath() + "/blocked");
    EXPECT_FALSE(ExportFunctionToFile(*f, &m_Scripts, RootPath() + "/blocked/shortcut.xml"));
}

} // namespace

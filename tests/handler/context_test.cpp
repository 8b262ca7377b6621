// The variant key the key handler asks for, by host context and shortcut
// kind: every case assigns key F to a shortcut whose only variant is the
// expected key, and checks that it ran.
#include "handler_support.h"

namespace handler_test {
namespace {

// Windows uses the upper-case character as the virtual-key code of a letter key, so the character
// can be passed wherever a key code is wanted.
constexpr int kF = 'F';

// Scenes for the cases.
enum class Scene {
    Empty,                // nothing selected, panel empty
    TwoPlainNodes,        // two plain objects selected, panel empty
    PolyFaces7,           // Editable Poly at polygon level, seven faces selected
    PolyVertices2,        // Editable Poly at vertex level, two vertices selected
    PolyObjectLevel,      // Editable Poly at object level
    PlainInPanel,         // a plain object in the panel
    EditPolyTwoNodesEdge, // Edit Poly on two nodes at edge level, one edge selected on each
    UnwrapEdges2,         // Unwrap UVW at edge level, two texture edges
    UnwrapWithoutSecond,  // an Unwrap UVW that answers only one interface
};

// Starts from an empty scene each time, so that tests can call it in a loop without nodes of an
// earlier scene adding to the selection. A scene has up to three parts: selected nodes, a
// sub-object level, and the object shown in the modify panel.
void Build(Scene scene)
{
    pt::ResetScene();
    switch (scene) {
    case Scene::Empty:
        break;
    case Scene::TwoPlainNodes:
        for (int i = 0; i < 2; ++i)
            pt::SetNodeSelected(pt::AddNode(L"Box", pt::NewPlainObject()), true);
        break;
    case Scene::PolyFaces7:
    case Scene::PolyVertices2:
    case Scene::PolyObjectLevel: {
        MNMesh mesh = pt::MakeGrid(4, 2);
        // PolyObjectLevel takes neither branch below: it keeps this level and selects no part of
        // the mesh.
        int level = POLY_LEVEL_OBJECT;
        if (scene == Scene::PolyFaces7) {
            pt::SelectFaces(mesh, {0, 1, 2, 3, 4, 5, 6});
            level = POLY_LEVEL_FACE;
        } else if (scene == Scene::PolyVertices2) {
            pt::SelectVertices(mesh, {0, 1});
            level = POLY_LEVEL_VERTEX;
        }
        Object* poly = pt::NewEditablePoly(mesh);
        pt::SetNodeSelected(pt::AddNode(L"Poly", poly), true);
        pt::SetSubObjectLevel(poly, level);
        pt::SetModifyPanelObject(poly);
        break;
    }
    case Scene::PlainInPanel: {
        Object* box = pt::NewPlainObject();
        pt::SetNodeSelected(pt::AddNode(L"Box", box), true);
        pt::SetModifyPanelObject(box);
        break;
    }
    case Scene::EditPolyTwoNodesEdge: {
        // One modifier is shared by both nodes but has a mesh for each. Edge 0 is selected on the
        // first and edge 1 on the second, so a count of 2 can come only from adding up the nodes.
        Modifier* editPoly = pt::NewEditPolyModifier();
        for (int i = 0; i < 2; ++i) {
            INode* node = pt::AddNode(L"Poly", pt::NewEditablePoly(pt::MakeGrid(2, 2)));
            pt::SetNodeSelected(node, true);
            pt::ApplyModifier(node, editPoly);
            // The mesh is asked for after the modifier is applied, because it belongs to this pair
            // of modifier and node.
            pt::SelectEdges(*pt::MeshOf(editPoly, node), {i});
        }
        pt::SetSubObjectLevel(editPoly, POLY_LEVEL_EDGE);
        pt::SetModifyPanelObject(editPoly);
        break;
    }
    case Scene::UnwrapEdges2:
    case Scene::UnwrapWithoutSecond: {
        // The argument is true for UnwrapEdges2 and false for the scene whose modifier answers one
        // interface. The rest of the set-up is the same, so the different result of the two cases
        // comes from this argument.
        Modifier* unwrap = pt::NewUnwrapModifier(scene == Scene::UnwrapEdges2);
        INode* node = pt::AddNode(L"Poly", pt::NewEditablePoly(pt::MakeGrid(1, 1)));
        pt::SetNodeSelected(node, true);
        pt::ApplyModifier(node, unwrap);
        // The sizes fit a grid of one quad: four vertices, four edges, one face. Edges 1 and 3 are
        // set while the vertex and face sets stay empty, so the expected selection of 2 has to
        // come from the edges.
        BitArray edges(4);
        edges.Set(1);
        edges.Set(3);
        pt::SetUnwrapSelection(unwrap, node, BitArray(4), edges, BitArray(1));
        pt::SetSubObjectLevel(unwrap, 2);
        pt::SetModifyPanelObject(unwrap);
        break;
    }
    }
}

// One row of the table. The scene, the kind, the override flag and globalInputs describe the
// situation, while input, mode and selection are the key expected for it. The name doubles as test
// name and script text.
struct ContextCase {
    const char* name;
    Scene scene;
    int kind;
    bool override;
    QString input;
    QString mode;
    // The count as the variant stores it, not the number selected: seven faces are expected as 3,
    // and kinds or modes that ignore the selection use 0.
    int selection;
    // Inputs marked global on the shortcut. With the mark on "No modifier", a plain object in the
    // panel is looked up under "global" instead of "objects".
    QStringList globalInputs;
};

class ContextTest : public HandlerTest, public ::testing::WithParamInterface<ContextCase> {};

TEST_P(ContextTest, AsksForTheVariantOfTheContext)
{
    const ContextCase& c = GetParam();
    Build(c.scene);
    const QString id = AddScript(QString::fromLatin1(c.name));
    // The 1 and 3 are the tap count and modifier mask, and have to match those of the press below.
    // As the shortcut has no other variant, a lookup that misses this one gives an empty list and
    // fails.
    Assign(kF, c.kind, {{c.input, c.mode, c.selection, 1, 3, Script(id)}}, c.globalInputs);
    EXPECT_EQ(Press(kF, 1, 3, c.override), QStringList{Printed(QString::fromLatin1(c.name))});
}

// Kinds 1103 and 1106 bring an input of their own and ignore the scene. Kinds 1108 and 1102 expect
// a count capped at 3, so seven faces give 3; 1101 expects the vertex level with 0, and 1107 the
// mode "global". With the override flag set, the kind and the scene no longer matter. The last
// argument names the tests by their case, so a case name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Contexts, ContextTest,
    ::testing::Values(
        ContextCase{"ClassicIgnoresThePanel", Scene::PolyFaces7, 1103, false, "3DSMax Classic", "global", 0, {}},
        ContextCase{"ClassicWithNodesOnly", Scene::TwoPlainNodes, 1103, false, "3DSMax Classic", "global", 0, {}},
        ContextCase{"MultiTapInput", Scene::Empty, 1106, false, "MultiTap", "global", 0, {}},
        ContextCase{"SevenFacesCountAsThree", Scene::PolyFaces7, 1108, false, "Editable Poly", "polygon", 3, {}},
        ContextCase{"OtherKindCapsToo", Scene::PolyFaces7, 1102, false, "Editable Poly", "polygon", 3, {}},
        ContextCase{"KindWithoutSelection", Scene::PolyVertices2, 1101, false, "Editable Poly", "vertex", 0, {}},
        ContextCase{"GlobalKind", Scene::PolyVertices2, 1107, false, "Editable Poly", "global", 0, {}},
        ContextCase{"EditPolyEdgesOfBothNodes", Scene::EditPolyTwoNodesEdge, 1108, false, "Edit Poly", "edge", 2, {}},
        ContextCase{"UnwrapTextureEdges", Scene::UnwrapEdges2, 1108, false, "Unwrap UVW", "edge", 2, {}},
        ContextCase{"UnwrapWithoutBothInterfaces", Scene::UnwrapWithoutSecond, 1108, false, "No modifier",
                    "objects", 1, {}},
        ContextCase{"NodesOnlyCountTheNodes", Scene::TwoPlainNodes, 1108, false, "No modifier", "objects", 2, {}},
        ContextCase{"NodesOnlyWithGlobalMark", Scene::TwoPlainNodes, 1108, false, "No modifier", "objects", 0,
                    {"No modifier"}},
        ContextCase{"PlainObjectWithGlobalMark", Scene::PlainInPanel, 1108, false, "No modifier", "global", 0,
                    {"No modifier"}},
        ContextCase{"EmptySceneIsGlobal", Scene::Empty, 1108, false, "No modifier", "global", 0, {}},
        ContextCase{"OverrideWithAnObject", Scene::PolyFaces7, 1108, true, "Override Mode", "global", 0, {}},
        ContextCase{"OverrideWithNodesOnly", Scene::TwoPlainNodes, 1108, true, "Override Mode", "global", 0, {}},
        ContextCase{"OverrideOfAnOwnInputKind", Scene::PolyVertices2, 1103, true, "Override Mode", "global", 0,
                    {}},
        ContextCase{"OverrideOnAnEmptyScene", Scene::Empty, 1102, true, "Override Mode", "global", 0, {}}),
    [](const ::testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, ThePopUpsOverrideChoiceRunsTheOverrideVariant)
{
    // Whatever the panel shows, the override flag asks for the "Override
    // Mode" variant, never the context's or "No modifier"'s.
    for (Scene scene : {Scene::PolyFaces7, Scene::PolyObjectLevel, Scene::PlainInPanel, Scene::TwoPlainNodes}) {
        Build(scene);
        // The list holds a variant for each scene's own context, such as polygon with 3 for the
        // seven faces and objects with 2 for the two nodes. The override variant therefore has
        // real rivals and does not win for want of another.
        Assign(kF, 1108,
               {{"Editable Poly", "polygon", 3, 1, 3, Script(AddScript("context"))},
                {"Editable Poly", "objects", 0, 1, 3, Script(AddScript("poly objects"))},
                {"No modifier", "objects", 0, 1, 3, Script(AddScript("no modifier"))},
                {"No modifier", "objects", 1, 1, 3, Script(AddScript("no modifier 1"))},
                {"No modifier", "objects", 2, 1, 3, Script(AddScript("no modifier 2"))},
                {"Override Mode", "global", 0, 1, 3, Script(AddScript("override"))}});
        // The fourth argument of Press is the override flag. The check after it leaves the flag
        // out and rules out the override variant without saying which of the others ran.
        EXPECT_EQ(Press(kF, 1, 3, true), QStringList{Printed("override")}) << int(scene);
        // Without the flag the context's own variant runs.
        EXPECT_NE(Press(kF), QStringList{Printed("override")}) << int(scene);
    }
}

TEST_F(HandlerTest, ANewContextShortcutRunsItsGlobalInputsAtEverySubObjectLevel)
{
    // A context shortcut made by the store marks the three modifier inputs
    // global; a variant set in their "global" mode runs at sub-object levels.
    struct Case {
        Scene scene;
        QString input;
    };
    for (const Case& c : {Case{Scene::PolyFaces7, "Editable Poly"}, Case{Scene::PolyVertices2, "Editable Poly"},
                          Case{Scene::EditPolyTwoNodesEdge, "Edit Poly"}, Case{Scene::UnwrapEdges2, "Unwrap UVW"}}) {
        Build(c.scene);
        // The function comes from the store instead of the Assign helper, because the global marks
        // it is created with are what is tested. No mark is set here.
        XmlFunctionQt* function = Valdrune::AddNewFunction(FUNCTION_KIND_CONTEXT);
        ASSERT_NE(function, nullptr);
        bool present = false;
        ASSERT_TRUE(function->GetInputGlobal(c.input, present));
        const QString tag = c.input + QStringLiteral(" global");
        ASSERT_TRUE(function->NewAction(c.input, "global", 0, 1, 3, ACTION_GROUP_CUSTOM_CODE));
        // The script is attached by the same five values that created the action above, so the two
        // calls must agree and keep this order.
        ASSERT_TRUE(function->SetActionMaxScript(c.input, "global", 0, 1, 3, AddScript(tag)));
        // An assignment needs the layout's id of the key as well as its virtual-key code. Every
        // round assigns the same key anew, and the script's tag shows that the latest function
        // ran.
        const int keyId = Valdrune::GetCurrentLayout()->GetKeyIdByVirt(kF);
        m_Profile->SetAssignment(keyId, kF, function->GetId(), 0);
        EXPECT_EQ(Press(kF), QStringList{Printed(tag)}) << c.input.toStdString();
    }
}

TEST_F(HandlerTest, ALevelWithoutVariantEndsTheGesture)
{
    Build(Scene::PolyVertices2);
    // Overrides the vertex level that Build has set. At an ordinary sub-object level the "Override
    // Mode" variant would be reached as the last fallback; at level 6 it must not run either, so
    // the press ends with nothing.
    pt::SetSubObjectLevel(GetCurEditObject(GetCOREInterface()), 6);
    const QString fallback = AddScript("fallback");
    Assign(kF, 1108, {{"Override Mode", "global", 0, 1, 3, Script(fallback)}});
    EXPECT_TRUE(Press(kF).isEmpty());
}

TEST_F(HandlerTest, AMixedSelectionWithPolyObjectsHasNoInput)
{
    // Nothing in the panel, a poly and a plain object selected.
    pt::SetNodeSelected(pt::AddNode(L"Poly", pt::NewEditablePoly(pt::MakeGrid(1, 1))), true);
    pt::SetNodeSelected(pt::AddNode(L"Box", pt::NewPlainObject()), true);
    KeyContext context;
    // Detection itself succeeds. What marks the mixed selection is the empty input name with
    // context number 0, so a caller cannot go by the return value alone.
    ASSERT_TRUE(DetectKeyContext(false, context));
    EXPECT_EQ(context.input, QString(""));
    EXPECT_EQ(context.contextNumber, 0);
}

TEST_F(HandlerTest, WithoutTheCoreInterfaceNothingHappens)
{
    const QString id = AddScript("any");
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, Script(id)}});
    // The assignment is already in place when the interface is taken away. Once it is back, the
    // same press runs the script, which shows that nothing but the interface was missing.
    pt::SetCoreInterfaceAvailable(false);
    EXPECT_TRUE(Press(kF).isEmpty());
    pt::SetCoreInterfaceAvailable(true);
    EXPECT_EQ(Press(kF), QStringList{Printed("any")});
}

TEST_F(HandlerTest, MissingAssignmentOrKeyDoesNothing)
{
    EXPECT_TRUE(Press('G').isEmpty());        // no assignment
    EXPECT_TRUE(Press(0xE8).isEmpty());       // no key of the layout
    const QString id = AddScript("x");
    Assign(kF, 1108, {{"No modifier", "global", 0, 1, 3, Script(id)}});
    EXPECT_EQ(Press(kF), QStringList{Printed("x")});
    // Removal goes by the layout's key id, not by the virtual-key code. The successful press
    // before it proves that the assignment worked until then.
    m_Profile->RemoveAssignment(Valdrune::GetCurrentLayout()->GetKeyIdByVirt(kF));
    EXPECT_TRUE(Press(kF).isEmpty());
}

TEST_F(HandlerTest, TapCountAndModifiersPickTheVariant)
{
    const QString one = AddScript("one");
    const QString two = AddScript("two");
    const QString ctrl = AddScript("ctrl four");
    // The three variants share input, mode and selection, so the tap count and the mask alone tell
    // them apart. Three taps with mask 3 match none of them, and the nearest count is not taken
    // instead.
    Assign(kF, 1108,
           {{"No modifier", "global", 0, 1, 3, Script(one)},
            {"No modifier", "global", 0, 2, 3, Script(two)},
            {"No modifier", "global", 0, 4, 11, Script(ctrl)}});
    EXPECT_EQ(Press(kF, 1, 3), QStringList{Printed("one")});
    EXPECT_EQ(Press(kF, 2, 3), QStringList{Printed("two")});
    EXPECT_EQ(Press(kF, 4, 11), QStringList{Printed("ctrl four")});
    EXPECT_TRUE(Press(kF, 3, 3).isEmpty());
}

TEST_F(HandlerTest, BordersAndElementsAreCountedAsGroups)
{
    struct Case {
        int level;
        int count;
        QString mode;
    };
    // Both counts up to 3 and one above are tried. Five borders are looked up as 3, while the
    // script's tag keeps the real number, "border5", so that the rounds differ in what they print.
    for (const Case& c : {Case{POLY_LEVEL_BORDER, 2, "border"}, Case{POLY_LEVEL_ELEMENT, 3, "element"},
                          Case{POLY_LEVEL_BORDER, 5, "border"}}) {
        pt::ShowHostContext({platform::PanelObject::EditablePoly, c.level, c.count, 1});
        const QString tag = c.mode + QString::number(c.count);
        Assign(kF, 1108, {{"Editable Poly", c.mode, c.count > 3 ? 3 : c.count, 1, 3, Script(AddScript(tag))}});
        EXPECT_EQ(Press(kF), QStringList{Printed(tag)});
    }
    // Three selected edges on one outline (one of them inside) are one border.
    pt::ResetScene();
    // A 2 by 2 grid has three vertices in a row: 0 to 2 on the outer side, 3 to 5 in the middle.
    // Edges 0-1 and 1-2 lie on the outline and 4-5 runs inward from it, so counting edges would
    // give 3 where 1 is expected.
    MNMesh grid = pt::MakeGrid(2, 2);
    pt::SelectEdges(grid, {grid.FindEdge(0, 1), grid.FindEdge(1, 2), grid.FindEdge(4, 5)});
    Object* poly = pt::NewEditablePoly(grid);
    pt::SetNodeSelected(pt::AddNode(L"Grid", poly), true);
    pt::SetSubObjectLevel(poly, POLY_LEVEL_BORDER);
    pt::SetModifyPanelObject(poly);
    Assign(kF, 1108, {{"Editable Poly", "border", 1, 1, 3, Script(AddScript("one border"))}});
    EXPECT_EQ(Press(kF), QStringList{Printed("one border")});
}

// ---- what the hook asks --------------------------------------------------

TEST_F(HandlerTest, ActionPerformedNeedsSeveralNodesForAContext)
{
    Modifier* editPoly = pt::NewEditPolyModifier();
    // The nodes are kept so that the second can be deselected at the end.
    std::vector<INode*> nodes;
    for (int i = 0; i < 2; ++i) {
        INode* node = pt::AddNode(L"Poly", pt::NewEditablePoly(pt::MakeGrid(2, 2)));
        pt::SetNodeSelected(node, true);
        pt::ApplyModifier(node, editPoly);
        nodes.push_back(node);
    }
    // Five vertices selected on the first node's mesh: three or more.
    pt::SelectVertices(*pt::MeshOf(editPoly, nodes[0]), {0, 1, 2, 3, 4});
    pt::SetSubObjectLevel(editPoly, POLY_LEVEL_VERTEX);
    pt::SetModifyPanelObject(editPoly);
    const QString id = AddScript("x");
    // Selection 3 is what the five vertices are capped to. The variant asks for two taps with mask
    // 7; the queries below pass a mask but no tap count, so they must answer true on the mask
    // alone.
    Assign(kF, 1108, {{"Edit Poly", "vertex", 3, 2, 7, Script(id)}});
    EXPECT_TRUE(ActionPerformed(kF, 7));  // any tap count
    EXPECT_FALSE(ActionPerformed(kF, 3)); // another mask
    EXPECT_FALSE(ActionPerformed('G', 7)); // not assigned
    // The vertices on the first node stay selected and the panel still shows the modifier. The
    // answer changes because a single selected node is left.
    pt::SetNodeSelected(nodes[1], false);
    EXPECT_FALSE(ActionPerformed(kF, 7)); // one node: no context
}

TEST_F(HandlerTest, ActionPerformedForGlobalAndOwnInputKinds)
{
    const QString id = AddScript("x");
    // Kind 1104 has its own input, so it is found although this test puts nothing into the scene.
    // Kind 1107 below has a matching "global" variant too, but gets no answer without a context.
    Assign(kF, 1104, {{"MultiPress", "global", 0, 1, 3, Script(id)}});
    EXPECT_TRUE(ActionPerformed(kF, 3));
    Assign('G', 1107, {{"No modifier", "global", 0, 1, 3, Script(id)}});
    EXPECT_FALSE(ActionPerformed('G', 3)); // a global kind needs a context
}

} // namespace
} // namespace handler_test

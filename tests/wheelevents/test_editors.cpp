// The value editors of the tree: every change goes into the shown set's
// document and table at once, and the set's save brings it to the export
// file and the set's own file.
#include <QSpinBox>
#include <QTest>

#include "kwheeleventseditorcombobox.h"
#include "kwheeleventseditordelegate.h"
#include "kwheeleventseditorspinbox.h"
#include "wheelevents_test_util.h"

namespace wheelevents_test {
namespace {

// Gives the tests both ends of an edit: Shown is the selected set, whose records and document
// change in memory, and SavedExport goes through the card's save and reads the file again. IsClean
// on the shown set tells whether an edit has been made since the last save or load.
class Editors : public WheelEventsPageTest {
protected:
    XmlWheelEventsQt* Shown() { return Valdrune::GetSelectedWheelEvents(); }

    // The export file after the card's save.
    QDomDocument SavedExport()
    {
        // A failed save is recorded but does not stop here, so the file is still read and the
        // comparisons that follow may fail as well.
        EXPECT_TRUE(Card()->SaveWheelEvents());
        return ReadDocument(ExportFile());
    }
};

// The edge chamfer starts with shift on edgeChamfer+chamferEdgeAmount and ctrl on
// edgeChamferSegments. Giving the ctrl row the key SHIFT must leave both records alive under each
// other's key, since the table holds one record per key and a plain overwrite would lose one.
TEST_F(Editors, ChoosingAKeyAnotherModifierHoldsSwapsTheTwo)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(tab, nullptr);
    WheelEventsAction* chamfer = Action("EPoly Op", "Edges", "epoly", "ChamferEdge");
    // The pointers are taken before the edit, so the later comparisons show that the same records
    // changed places and were not made anew.
    WheelEventsLimits* ctrl = chamfer->modifiers.value("ctrl");
    WheelEventsLimits* shift = chamfer->modifiers.value("shift");
    // In a modifier row column 4 holds the key, 6 the unit, 8 and 10 the lower and upper limit and
    // 12 the increment.
    const QModelIndex cell = Cell(tab, "epoly", "ChamferEdge", "CTRL", 4);
    auto* box = qobject_cast<WheelEventsEditorComboBox*>(OpenEditor(tab, cell));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "CTRL");
    EXPECT_TRUE(Shown()->IsClean()); // opening writes nothing
    // Changing the index emits the box's signal, and that alone carries the edit. The editor stays
    // open and nothing is committed.
    box->setCurrentIndex(box->findText("SHIFT"));

    EXPECT_EQ(chamfer->modifiers.value("shift"), ctrl);
    EXPECT_EQ(chamfer->modifiers.value("ctrl"), shift);
    const QModelIndex action = ActionRow(tab, "epoly", "ChamferEdge");
    // The rows stay where they are and just their keys change: SHIFT, CTRL, ALT becomes CTRL,
    // SHIFT, ALT.
    QStringList keys;
    for (int r = 0; r < 3; ++r)
        keys << action.model()->index(r, 4, action).data().toString();
    EXPECT_EQ(keys, QStringList({"CTRL", "SHIFT", "ALT"}));
    EXPECT_FALSE(Shown()->IsClean());
    const QDomElement element = chamfer->node.toElement();
    EXPECT_EQ(element.firstChildElement("shift").firstChildElement("attrib").text(), "edgeChamferSegments");
    EXPECT_EQ(element.firstChildElement("ctrl").firstChildElement("attrib").text(), "edgeChamfer+chamferEdgeAmount");

    const QDomElement saved = ActionElement(SavedExport(), "epoly", "ChamferEdge");
    EXPECT_EQ(saved.firstChildElement("shift").firstChildElement("attrib").text(), "edgeChamferSegments");
    EXPECT_EQ(saved.firstChildElement("ctrl").firstChildElement("attrib").text(), "edgeChamfer+chamferEdgeAmount");
}

// This action has a ctrl record and none for alt, so there is nothing to swap with. The record
// moves to the free key and its element takes the new name.
TEST_F(Editors, AKeyNoOtherModifierHoldsMovesTheRecordAndRenamesTheElement)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    WheelEventsAction* hinge = Action("EPoly Op", "Polygons", "epoly", "HingeFromEdge");
    WheelEventsLimits* ctrl = hinge->modifiers.value("ctrl");
    auto* box = qobject_cast<WheelEventsEditorComboBox*>(OpenEditor(tab, Cell(tab, "epoly", "HingeFromEdge", "CTRL", 4)));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText("ALT"));
    EXPECT_EQ(hinge->modifiers.value("alt"), ctrl);
    EXPECT_FALSE(hinge->modifiers.contains("ctrl"));
    // SavedExport runs the save, so it has to come before the set's own file is read below.
    const QDomElement saved = ActionElement(SavedExport(), "epoly", "HingeFromEdge");
    // A ctrl element left beside the new alt one would mean that the record was copied rather than
    // moved.
    EXPECT_TRUE(saved.firstChildElement("ctrl").isNull());
    EXPECT_EQ(saved.firstChildElement("alt").firstChildElement("attrib").text(), "hingeSegments");
    // The set's own file holds the same.
    const QDomElement own = ActionElement(ReadDocument(Shown()->GetFullPath()), "epoly", "HingeFromEdge");
    EXPECT_EQ(own.firstChildElement("alt").firstChildElement("attrib").text(), "hingeSegments");
}

TEST_F(Editors, AKeyWithoutARecordRenamesNothing)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(tab, nullptr);
    WheelEventsAction* chamfer = Action("EPoly Op", "Edges", "epoly", "ChamferEdge");
    auto* box = qobject_cast<WheelEventsEditorComboBox*>(OpenEditor(tab, Cell(tab, "epoly", "ChamferEdge", "CTRL", 4)));
    ASSERT_NE(box, nullptr);
    // The row's record went away while the editor was open.
    delete chamfer->modifiers.take("ctrl");
    // With no ctrl record to move, the change must stop before the shift record or either element
    // is touched. The set stays clean, and the box goes back to CTRL so that it does not show a
    // key the document lacks.
    box->setCurrentIndex(box->findText("SHIFT"));
    const QDomElement element = chamfer->node.toElement();
    EXPECT_EQ(element.firstChildElement("ctrl").firstChildElement("attrib").text(), "edgeChamferSegments");
    EXPECT_EQ(element.firstChildElement("shift").firstChildElement("attrib").text(), "edgeChamfer+chamferEdgeAmount");
    EXPECT_TRUE(Shown()->IsClean());
    EXPECT_EQ(box->currentText(), "CTRL");
}

// Limits of one unit make no sense in the other, so a new unit replaces all three numbers: WORLD
// gives -50 to 50 by 0.02, SCREEN gives -1000 to 1000 by 5.
TEST_F(Editors, AUnitChangeResetsTheLimitsToTheUnitsDefaults)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    WheelEventsLimits* record = Action("EPoly Op", "Polygons", "epoly", "Inset")->modifiers.value("shift");
    const QModelIndex unit = Cell(tab, "epoly", "Inset", "SHIFT", 6);
    auto* box = qobject_cast<WheelEventsEditorComboBox*>(OpenEditor(tab, unit));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText("WORLD"));
    EXPECT_EQ(record->unit, 0);
    EXPECT_FLOAT_EQ(record->lowerLimit, -50.0f);
    EXPECT_FLOAT_EQ(record->increment, 0.02f);
    // World values are written with three decimals, in the cell as in the file, so 0.02 reads
    // 0.020.
    EXPECT_EQ(unit.sibling(unit.row(), 8).data().toString(), "-50.000");
    EXPECT_EQ(unit.sibling(unit.row(), 12).data().toString(), "0.020");
    QDomElement saved = ActionElement(SavedExport(), "epoly", "Inset");
    EXPECT_EQ(LimitText(saved, "shift", "lowerLimit"), "-50.000");
    EXPECT_EQ(LimitText(saved, "shift", "upperLimit"), "50.000");
    EXPECT_EQ(LimitText(saved, "shift", "increment"), "0.020");

    // The same box is used again after a save, so saving must leave the open editor and its row in
    // place.
    box->setCurrentIndex(box->findText("SCREEN"));
    EXPECT_EQ(record->unit, 1);
    EXPECT_FLOAT_EQ(record->upperLimit, 1000.0f);
    EXPECT_EQ(unit.sibling(unit.row(), 8).data().toString(), "-1000");
    EXPECT_EQ(unit.sibling(unit.row(), 12).data().toString(), "5");
    saved = ActionElement(SavedExport(), "epoly", "Inset");
    // In the file pixel values carry the suffix px, which the cells leave out: the cell shows
    // -1000 and the element holds -1000px.
    EXPECT_EQ(LimitText(saved, "shift", "lowerLimit"), "-1000px");
    EXPECT_EQ(LimitText(saved, "shift", "upperLimit"), "1000px");
    EXPECT_EQ(LimitText(saved, "shift", "increment"), "5px");
}

// A single step is followed through the places that hold the value: the element, the record, the
// saved file and the tree built again.
TEST_F(Editors, SpinStepsWriteTheDocumentAndTheRecord)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Edges");
    ASSERT_NE(tab, nullptr);
    WheelEventsLimits* record = Action("EPoly Op", "Edges", "epoly", "BridgeEdge")->modifiers.value("ctrl");
    const QModelIndex lower = Cell(tab, "epoly", "BridgeEdge", "CTRL", 8);
    auto* spin = qobject_cast<WheelEventsEditorSpinBox*>(OpenEditor(tab, lower));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->decimals(), 3);
    EXPECT_DOUBLE_EQ(spin->value(), 1.0);
    EXPECT_TRUE(Shown()->IsClean());
    // With three decimals a step is 0.001, so 1.0 becomes 1.001. The signal of the step writes it,
    // without closing the editor.
    spin->stepUp();
    EXPECT_EQ(LimitText(Action("EPoly Op", "Edges", "epoly", "BridgeEdge")->node.toElement(), "ctrl", "lowerLimit"),
              "1.001");
    EXPECT_FLOAT_EQ(record->lowerLimit, 1.001f);
    EXPECT_FALSE(Shown()->IsClean());
    EXPECT_EQ(LimitText(ActionElement(SavedExport(), "epoly", "BridgeEdge"), "ctrl", "lowerLimit"), "1.001");

    // The tree built again shows what the file holds.
    tab->GetNextButton()->click();
    // Going on to the next level and back builds the tree for Edges again. The cell is therefore
    // looked up anew below, as the index taken at the start belongs to the earlier tree.
    tab->GetPrevButton()->click();
    EXPECT_EQ(Cell(tab, "epoly", "BridgeEdge", "CTRL", 8).data().toString(), "1.001");
}

// The shift record of Inset is in SCREEN units, so its spin box has no decimals and one step takes
// the increment from 5 to 6.
TEST_F(Editors, APixelSpinStepsByWholePixels)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    auto* spin = qobject_cast<WheelEventsEditorSpinBox*>(OpenEditor(tab, Cell(tab, "epoly", "Inset", "SHIFT", 12)));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->decimals(), 0);
    spin->stepUp();
    EXPECT_FLOAT_EQ(Action("EPoly Op", "Polygons", "epoly", "Inset")->modifiers.value("shift")->increment, 6.0f);
    EXPECT_EQ(LimitText(ActionElement(SavedExport(), "epoly", "Inset"), "shift", "increment"), "6px");
    // This reads the newest script run, so it relies on the save in the line above having run the
    // update.
    EXPECT_EQ(platform::test::ScriptTexts().back(), L"valdruneUserSet.updateWheelEvents()");
}

TEST_F(Editors, OpeningAndClosingWithoutAChangeWritesNothing)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    // The whole text is kept because a rewritten value, such as 0.02 turned into 0.020, would
    // alter the document even if the number stayed the same.
    const QString before = Shown()->GetEventsDocument().toString();
    // These are the value columns. The odd columns between them hold the labels.
    for (int column : {4, 6, 8, 10, 12}) {
        const QModelIndex cell = Cell(tab, "epoly", "Bevel", "SHIFT", column);
        QWidget* editor = OpenEditor(tab, cell);
        ASSERT_NE(editor, nullptr) << column;
        // Escape closes the editor without a commit, so a write seen afterwards could just come
        // from opening or closing it.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    EXPECT_TRUE(Shown()->IsClean());
    EXPECT_EQ(Shown()->GetEventsDocument().toString(), before);
    // No editor on other columns or rows.
    EXPECT_EQ(OpenEditor(tab, Cell(tab, "epoly", "Bevel", "SHIFT", 2)), nullptr);
    // An action row has no key of its own, so column 4, which is editable in a modifier row, opens
    // nothing here.
    EXPECT_EQ(OpenEditor(tab, ActionRow(tab, "epoly", "Bevel").sibling(ActionRow(tab, "epoly", "Bevel").row(), 4)),
              nullptr);
}

TEST_F(Editors, ACommittedSpinEditorPutsItsValueIntoTheCell)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    const QModelIndex upper = Cell(tab, "epoly", "Bevel", "ALT", 10);
    auto* spin = qobject_cast<WheelEventsEditorSpinBox*>(OpenEditor(tab, upper));
    ASSERT_NE(spin, nullptr);
    spin->setValue(42.5);
    QTest::keyClick(spin, Qt::Key_Return);
    // Qt's delegates queue the commit on Return so that the editor can handle the key first.
    // Without running the events the cell would still hold its old value.
    QCoreApplication::processEvents();
    // Compared as a number, so the check holds whether the cell keeps 42.5 or 42.500.
    EXPECT_DOUBLE_EQ(upper.data().toDouble(), 42.5);
    EXPECT_EQ(LimitText(Action("EPoly Op", "Polygons", "epoly", "Bevel")->node.toElement(), "alt", "upperLimit"),
              "42.500");
}

// The delegate's slots are reached by a plain combo box and a plain spin box that belong to no
// cell. They must drop such a call without writing.
TEST_F(Editors, AWrongSenderIsIgnored)
{
    WheelEventsEditorTabWidget* tab = ShowLevel("EPoly Op", "Polygons");
    ASSERT_NE(tab, nullptr);
    WheelEventsEditorDelegate* delegate = tab->GetTree()->GetDelegate();
    QComboBox foreign;
    // Filling the empty box already selects its first entry, so this comes before the connection.
    // The later change from 0 to 1 is then the one signal the slot gets.
    foreign.addItems({"A", "B"});
    QObject::connect(&foreign, QOverload<int>::of(&QComboBox::currentIndexChanged), delegate,
                     &WheelEventsEditorDelegate::ItemComboboxCurrentIndexChanged);
    QDoubleSpinBox foreignSpin;
    QObject::connect(&foreignSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), delegate,
                     &WheelEventsEditorDelegate::SpinValueChanged);
    foreign.setCurrentIndex(1);
    foreignSpin.setValue(3);
    EXPECT_TRUE(Shown()->IsClean());
}

} // namespace
} // namespace wheelevents_test

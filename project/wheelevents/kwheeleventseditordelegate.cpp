/*
 * Paints and edits the leaf rows of the wheel-events tree, whose item data leads to an action
 * record and its XML node. An edit has three places to reach: the model's cells, the
 * WheelEventsLimits record in the action's modifiers, and the element in the document.
 * createEditor opens a box tied to its cell, and the box's change signal runs a slot that updates
 * record and document while the editor is still open. The combo slot also writes the cells,
 * whereas a spin box's number reaches its cell through setModelData. Both slots change nothing
 * when no set is selected.
 */
#include "kwheeleventseditordelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDomElement>
#include <QList>
#include <QPainter>
#include <QStandardItem>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

#include "kbelongwheeleventsmodelitems.h"
#include "kfunctions.h"
#include "kmodelitemsinrow.h"
#include "kvaldrune.h"
#include "kwheeleventseditorcombobox.h"
#include "kwheeleventseditorspinbox.h"
#include "kwheeleventseditortreewidget.h"
#include "kxmlwheeleventsqt.h"

namespace ValdruneQt {

namespace {

// The cells show these words in capitals, while the modifiers table and the element names use them
// in lower case: "CTRL" in the cell is "ctrl" as key and tag.
const QStringList kModifierChoices = {QStringLiteral("ALT"), QStringLiteral("CTRL"), QStringLiteral("SHIFT")};
const QStringList kUnitChoices = {QStringLiteral("WORLD"), QStringLiteral("SCREEN")};

// The built-in defaults of a unit change: lower, upper, increment.
constexpr double kWorldDefaults[3] = {-50.0, 50.0, 0.02};
// Same order as kWorldDefaults; the unit change walks both arrays in step with its own list of
// columns, so the three orders must agree.
constexpr double kPixelDefaults[3] = {-1000.0, 1000.0, 5.0};

// Model columns that createEditor opens an editor for; any other column gets none.
constexpr int kModifierColumn = 4;
constexpr int kUnitColumn = 6;
constexpr int kLowerColumn = 8;
constexpr int kUpperColumn = 10;
constexpr int kIncrementColumn = 12;

bool IsLimitColumn(int column)
{
    return column == kLowerColumn || column == kUpperColumn || column == kIncrementColumn;
}

// Gives the tag under a modifier element that holds this column's number, or an empty string for a
// column that is no limit.
QString LimitElementName(int column)
{
    switch (column) {
    case kLowerColumn:
        return QStringLiteral("lowerLimit");
    case kUpperColumn:
        return QStringLiteral("upperLimit");
    case kIncrementColumn:
        return QStringLiteral("increment");
    default:
        return QString();
    }
}

ModelItemsInRow* RowItems(const QModelIndex& index)
{
    return index.data(WheelEventsEditorTreeWidget::ItemsRole).value<ModelItemsInRow*>();
}

// Builds the key from the cell's present text, so the result changes as soon as column 4 is
// written. Code that needs the former key must take it before calling setData.
QString RowKey(const QModelIndex& index)
{
    return index.sibling(index.row(), kModifierColumn).data(Qt::EditRole).toString().toLower();
}

// Replaces the element's text.
void SetElementText(QDomElement element, const QString& text)
{
    // QDomElement is a handle to shared data, so changing this by-value copy changes the document.
    // A leading text node is reused; otherwise the element is emptied first, so that the new text
    // becomes its sole child.
    QDomNode textNode = element.firstChild();
    if (textNode.isNull() || !textNode.isText()) {
        while (!element.firstChild().isNull())
            element.removeChild(element.firstChild());
        element.appendChild(element.ownerDocument().createTextNode(text));
    } else {
        textNode.setNodeValue(text);
    }
}

// Asks for the real cursor position instead of relying on the hover flag in the option. The
// position is mapped to the viewport because option.rect is in viewport coordinates. Without an
// item view as the widget the answer is false.
bool CursorOver(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view)
        return false;
    return option.rect.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
}

} // namespace

WheelEventsEditorDelegate::WheelEventsEditorDelegate(QObject* parent) : QStyledItemDelegate(nullptr)
{
    setParent(parent);
}

bool WheelEventsEditorDelegate::IsModifierRow(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    // Children hang on the column-0 item, so the test moves there first, whichever cell of the row
    // was asked about.
    const QModelIndex first = index.sibling(index.row(), 0);
    return first.isValid() && !index.model()->hasChildren(first);
}

WheelEventsAction* WheelEventsEditorDelegate::RowAction(const QModelIndex& index)
{
    const QVariant data = index.data(WheelEventsEditorTreeWidget::ActionRole);
    if (!data.canConvert<BelongWheelEventsModelItems>())
        return nullptr;
    return data.value<BelongWheelEventsModelItems>().action;
}

// Null when the row has no action or the action has no record under the row's key, so callers must
// test the result.
WheelEventsLimits* WheelEventsEditorDelegate::RowRecord(const QModelIndex& index)
{
    WheelEventsAction* action = RowAction(index);
    if (!action)
        return nullptr;
    return action->modifiers.value(RowKey(index), nullptr);
}

void WheelEventsEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const int column = index.column();
    const bool over = CursorOver(option);
    const bool modifierRow = IsModifierRow(index) && RowItems(index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();

    // Key and unit cells are drawn wholly by the style as a closed combo box, frame first and then
    // icon and text. The early return keeps the ordinary item painting from drawing over it.
    if (modifierRow && (column == kModifierColumn || column == kUnitColumn)) {
        QStyleOptionComboBox box;
        box.rect = option.rect;
        box.state = option.state;
        box.palette = option.palette;
        box.fontMetrics = option.fontMetrics;
        box.currentIcon = index.data(Qt::DecorationRole).value<QIcon>();
        box.currentText = index.data(Qt::DisplayRole).toString();
        const int iconSize = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, option.widget);
        box.iconSize = QSize(iconSize, iconSize);
        if (!over)
            box.state &= QStyle::State_MouseOver;
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, option.widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, option.widget);
        return;
    }

    // The option is const, so a copy is changed. Clearing the hover flag limits the highlight to
    // the cell under the cursor, even when the view marks more cells as hovered.
    QStyleOptionViewItem plain(option);
    if (!over)
        plain.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, plain, index);

    if (modifierRow && IsLimitColumn(column)) {
        // The painter's origin moves to the cell's corner, so the spin box rectangle and the edit
        // field derived from it both start from 0,0. Pen, font and translation are undone by
        // restore, or they would leak into the cells painted next.
        painter->save();
        painter->translate(option.rect.topLeft());
        QStyleOptionSpinBox spin;
        spin.palette = option.palette;
        spin.rect = QRect(0, 0, option.rect.width(), option.rect.height());
        spin.state = option.state & QStyle::State_MouseOver;
        spin.frame = true;
        spin.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        spin.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        style->drawComplexControl(QStyle::CC_SpinBox, &spin, painter, option.widget);
        // The frame covers the cell: its number goes into the frame's field.
        const QRect field = style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField, option.widget);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(field.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
}

QSize WheelEventsEditorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the width comes from the base class; the height is the same scaled value for each row,
    // which leaves room for the boxes.
    size.setHeight(ScaleToScreen(26));
    return size;
}

QWidget* WheelEventsEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                 const QModelIndex& index) const
{
    // A null return tells the view to open no editor. Requiring action and record here means an
    // editor starts only on a row whose change has somewhere to go.
    if (!IsModifierRow(index) || !RowItems(index) || !RowAction(index))
        return nullptr;
    WheelEventsLimits* record = RowRecord(index);
    if (!record)
        return nullptr;
    const int column = index.column();
    const QString text = index.data(Qt::EditRole).toString();

    if (column == kModifierColumn || column == kUnitColumn) {
        auto* box = new WheelEventsEditorComboBox(index, parent);
        box->addItems(column == kModifierColumn ? kModifierChoices : kUnitChoices);
        // The match is exact and case-sensitive; a text outside the choices gives -1 and leaves
        // the box without a selection. The signal is connected after this, so the initial choice
        // doesn't run the slot as if the user had made it.
        box->setCurrentIndex(box->findText(text));
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &WheelEventsEditorDelegate::ItemComboboxCurrentIndexChanged);
        return box;
    }
    if (IsLimitColumn(column)) {
        auto* spin = new WheelEventsEditorSpinBox(index, parent);
        spin->setFrame(false);
        // Unit 1 means pixels, edited as whole numbers; otherwise three decimals are kept.
        // Decimals are set before the value because the box rounds to them: at Qt's default of
        // two, 0.025 could not be held.
        if (record->unit == 1) {
            spin->setDecimals(0);
            spin->setSingleStep(1);
        } else {
            spin->setDecimals(3);
            spin->setSingleStep(0.001);
        }
        // The range must precede the value, since setValue clamps: in Qt's default range of 0 to
        // 99.99, a lower limit of -50 would become 0. As with the combo box, connecting last keeps
        // the setup from counting as an edit.
        spin->setRange(-5000, 5000);
        spin->setValue(text.toDouble());
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &WheelEventsEditorDelegate::SpinValueChanged);
        return spin;
    }
    return nullptr;
}

// Left empty, this override also keeps the base class from copying the cell into an open editor
// when the model reports a change, such as the setData calls made by the combo slot.
void WheelEventsEditorDelegate::setEditorData(QWidget*, const QModelIndex&) const
{
    // The editors are set up by createEditor.
}

// The view calls this when an editor commits. For a spin box this is where the cell takes the new
// number, because SpinValueChanged leaves the model alone; for a combo box the slot has usually
// stored the same text already.
void WheelEventsEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                             const QModelIndex& index) const
{
    qDebug() << "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!setModelData ";
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentText(), Qt::EditRole);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        model->setData(index, spin->value(), Qt::EditRole);
}

void WheelEventsEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                     const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void WheelEventsEditorDelegate::ItemComboboxCurrentIndexChanged(int)
{
    // The slot serves whichever combo box sent the signal, so it works only when reached through a
    // signal; called directly, sender() is null and nothing happens.
    auto* box = qobject_cast<WheelEventsEditorComboBox*>(sender());
    if (!box)
        return;
    const QModelIndex index = box->CellIndex();
    if (!index.isValid() || index.column() < 0)
        return;
    ModelItemsInRow* items = RowItems(index);
    if (!items || items->items.isEmpty())
        return;
    // An index hands out its model as const, and setData needs it writable.
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    const QString newText = box->currentText();
    const QString oldText = index.data(Qt::EditRole).toString();
    if (!model || newText == oldText)
        return;
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    WheelEventsAction* action = RowAction(index);
    if (!set || !action)
        return;

    const QString rowKey = RowKey(index);
    const int column = index.column();

    if (column == kModifierColumn) {
        const QString newKey = newText.toLower();
        const QString oldKey = oldText.toLower();
        // A row whose key has no record has nothing to give: the element
        // names stay as they are, so the document and the table agree.
        if (!action->modifiers.contains(oldKey)) {
            qDebug() << "=========================findAttrOld not found===========";
            // Signals are blocked while the old entry is put back, so the correction doesn't enter
            // this slot again.
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(box->findText(oldText));
            return;
        }
        model->setData(index, newText, Qt::EditRole);
        // With the new key free, the record simply moves to it. Otherwise the two records trade
        // keys: changing ALT to CTRL beside an existing CTRL row puts the alt record under "ctrl"
        // and the ctrl record under "alt", so each row keeps its own limits.
        if (!action->modifiers.contains(newKey)) {
            action->modifiers.insert(newKey, action->modifiers.take(oldKey));
        } else {
            WheelEventsLimits* moving = action->modifiers.value(oldKey);
            action->modifiers[oldKey] = action->modifiers.value(newKey);
            action->modifiers[newKey] = moving;
            const QModelIndex parentIndex = index.parent();
            qDebug() << "cbText     oldText" << newText << oldText << index.data(Qt::EditRole).toString();
            qDebug() << "=========================model->rowCount(parentRowModelIndex)==========="
                     << model->rowCount(parentIndex);
            // The sibling row that held the new key takes the old one, completing the trade. The
            // edited row is skipped because it already shows the new text and would match too.
            for (int row = 0; row < model->rowCount(parentIndex); ++row) {
                if (row == index.row())
                    continue;
                const QModelIndex other = model->index(row, kModifierColumn, parentIndex);
                if (other.data(Qt::EditRole).toString() == newText)
                    model->setData(other, oldText, Qt::EditRole);
            }
        }
        QDomElement actionElement = action->node.toElement();
        // Both elements are looked up before either is renamed. If "ctrl" were renamed to "alt"
        // first, a later search for "alt" could find that same element and turn it back.
        QDomElement underNew = actionElement.firstChildElement(newKey);
        QDomElement underOld = actionElement.firstChildElement(oldKey);
        if (!underNew.isNull()) {
            underNew.setTagName(oldKey);
            set->SetModified();
        }
        if (!underOld.isNull()) {
            underOld.setTagName(newKey);
            set->SetModified();
        }
        return;
    }

    model->setData(index, newText, Qt::EditRole);
    if (column != kUnitColumn)
        return;

    WheelEventsLimits* record = action->modifiers.value(rowKey, nullptr);
    if (!record)
        return;
    // A unit change doesn't convert the numbers but resets them to the unit's defaults. WORLD
    // gives "-50.000", "50.000" and "0.020"; SCREEN gives "-1000", "1000" and "5".
    const bool world = newText.toLower() == QLatin1String("world");
    const double* defaults = world ? kWorldDefaults : kPixelDefaults;
    QString texts[3];
    for (int i = 0; i < 3; ++i)
        texts[i] = world ? QString::number(defaults[i], 'f', 3) : QString::number(defaults[i], 'g', 6);
    record->unit = world ? 0 : 1;
    const int columns[3] = {kLowerColumn, kUpperColumn, kIncrementColumn};
    for (int i = 0; i < 3; ++i)
        model->setData(index.sibling(index.row(), columns[i]), texts[i], Qt::EditRole);
    // The record is read back from the texts, so it holds the numbers the cells show.
    record->lowerLimit = texts[0].toFloat();
    record->upperLimit = texts[1].toFloat();
    record->increment = texts[2].toFloat();

    QDomElement modifier = action->node.toElement().firstChildElement(rowKey);
    if (modifier.isNull())
        return;
    // A limit element that is absent is skipped, not created. Pixel values carry their unit in the
    // document, as in "-1000px", while cells and record hold the bare number.
    for (int i = 0; i < 3; ++i) {
        QDomNode limit = modifier.firstChildElement(LimitElementName(columns[i]));
        if (limit.isNull())
            continue;
        set->SetAttribute(limit, world);
        SetElementText(limit.toElement(), world ? texts[i] : texts[i] + QStringLiteral("px"));
        set->SetModified();
    }
}

void WheelEventsEditorDelegate::SpinValueChanged(double value)
{
    qDebug() << "SpinValueChanged";
    auto* spin = qobject_cast<WheelEventsEditorSpinBox*>(sender());
    if (!spin)
        return;
    const QModelIndex index = spin->CellIndex();
    if (!index.isValid() || index.column() < 0)
        return;
    ModelItemsInRow* items = RowItems(index);
    WheelEventsAction* action = RowAction(index);
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (!items || items->items.isEmpty() || !action || !set)
        return;
    WheelEventsLimits* record = action->modifiers.value(RowKey(index), nullptr);
    const int column = index.column();
    if (!record || !IsLimitColumn(column))
        return;
    if (index.data(Qt::EditRole).toString().toDouble() == value)
        return;

    QDomElement actionElement = action->node.toElement();
    if (actionElement.isNull())
        return;
    // The path is action, modifier key, limit tag. A null modifier yields a null limit, so both
    // can be tested after the two lookups.
    QDomElement modifier = actionElement.firstChildElement(RowKey(index));
    QDomElement limit = modifier.firstChildElement(LimitElementName(column));
    if (modifier.isNull() || limit.isNull())
        return;

    // The editor's decimals, set from the record's unit, tell the format: 0.02 is written as
    // "0.020" in world units, and 5 as "5px" in pixels.
    const QString text = spin->decimals() > 0 ? QString::number(value, 'f', 3)
                                              : QString::asprintf("%g", value) + QStringLiteral("px");
    qDebug() << "nodevalue" << limit.text();
    SetElementText(limit, text);
    qDebug() << "nodevalue" << text;
    set->SetModified();

    // The record follows, so a tree built again shows what the file holds.
    const float number = float(value);
    // IsLimitColumn has let through just three columns, so the last branch can only be the
    // increment.
    if (column == kLowerColumn)
        record->lowerLimit = number;
    else if (column == kUpperColumn)
        record->upperLimit = number;
    else
        record->increment = number;
}

} // namespace ValdruneQt

/*
 * Builds a fixed grid of nine columns that lists a shortcut's actions for one input, in blocks of
 * eleven rows per selection count. The constructor and SetInputMode both end in Fill, which works
 * in stages: settle the mode and window, collect the cell texts in a plain grid, turn them into a
 * new model, colour it, then hand it to the view and lay read-only line edits over the cells that
 * have a value. That order matters, since index widgets need a model that is already in the view.
 */
#include "kfunctionviewertreewidget.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kcatalogue.h"
#include "kfunctioneditortreewidget.h"
#include "kfunctions.h"
#include "kfunctionviewertabwidget.h"
#include "kxmlfunctionqt.h"
#include "pcolors.h"

namespace ValdruneQt {

namespace {

const QString kBlank = QStringLiteral(" ");

int Clamp(int value)
{
    return std::max(0, std::min(255, value));
}

// The rule sees each channel as a signed int, so it may run below 0 or above 255 before Clamp cuts
// it: 250 + 10 becomes 255 and 5 - 10 becomes 0.
template <typename Rule>
QColor Derive(unsigned color, Rule rule)
{
    return QColor(Clamp(rule(int(GetRValue(color)))), Clamp(rule(int(GetGValue(color)))),
                  Clamp(rule(int(GetBValue(color)))));
}

// Columns (label, value) and the masks of the single and the combined rows.
struct Pair {
    int label;
    int value;
    int singleMask;
    int combinedMask;
};
// Every mask here contains 3. The single masks add nothing or one of 4, 8 and 16; the combined
// ones add two of these or all three, so 23 is 3 + 4 + 16. Label and value columns run from 0 to
// 7, which leaves column 8 blank.
const Pair kPairs[] = {{0, 1, 3, 15}, {2, 3, 7, 23}, {4, 5, 11, 27}, {6, 7, 19, 31}};

// Also true for a kind outside the range from FUNCTION_KIND_LEGACY_GLOBAL to
// FUNCTION_KIND_MULTI_PRESS. Fill keeps the window of selection counts only for these kinds; the
// others are pinned to selection 0.
bool OldKind(int kind)
{
    return kind == FUNCTION_KIND_LEGACY_CONTEXT || kind < FUNCTION_KIND_LEGACY_GLOBAL || kind > FUNCTION_KIND_MULTI_PRESS;
}

bool GlobalOldKind(int kind)
{
    return kind == FUNCTION_KIND_LEGACY_GLOBAL || kind == FUNCTION_KIND_CLASSIC || kind == FUNCTION_KIND_MULTI_PRESS;
}

} // namespace

FunctionViewerTreeWidget::Colors FunctionViewerTreeWidget::MakeColors(unsigned base, unsigned text)
{
    // With the fallback base of 68 this gives 78 and 58 for the rows, 255 - 102 = 153 for the tap
    // headings and 255 - 45 = 210 for the selection heading.
    Colors colors;
    colors.light = Derive(base, [](int v) { return v + 10; });
    colors.dark = Derive(base, [](int v) { return v - 10; });
    // The absolute value matters for a bright base: 200 gives 255 - 300 = -45, which turns into 45
    // where Clamp alone would give 0.
    colors.tapHeader = Derive(base, [](int v) { return std::abs(255 - (3 * v) / 2); });
    colors.selectionHeader = Derive(base, [](int v) { return std::abs(255 - (2 * v) / 3); });
    colors.base = Derive(base, [](int v) { return v; });
    colors.text = Derive(text, [](int v) { return v; });
    return colors;
}

FunctionViewerTreeWidget::FunctionViewerTreeWidget(const QString& inputType, const QString& modeName,
                                                   const QString& levelWords, FunctionViewerTabWidget* tab)
    : QWidget(nullptr), m_Tab(tab), m_InputType(inputType), m_ModeName(modeName), m_LevelWords(levelWords)
{
    setObjectName(QStringLiteral("ValdruneQt::FunctionViewerTreeWidget"));
    m_Unwrap = m_InputType == INPUT_TYPE_UNWRAP_UVW;
    // This first Fill already reads the tab's shortcut and writes flags and caption to the tab, so
    // the tab must have both ready before it makes its grid.
    Fill();
}

FunctionViewerTreeWidget::~FunctionViewerTreeWidget()
{
    // The view is a child and outlives this body, so it lets go of the model before the model is
    // deleted.
    if (m_View)
        m_View->setModel(nullptr);
    delete m_Model.data();
}

void FunctionViewerTreeWidget::SetInputMode(const QString& inputType, const QString& modeName,
                                            const QString& levelWords)
{
    m_InputType = inputType;
    m_ModeName = modeName;
    m_LevelWords = levelWords;
    Fill();
}

QString FunctionViewerTreeWidget::SelectionLabel(int kind, bool global, const QString& mode, int s) const
{
    (void)mode;
    // The wording per count is used only for an OldKind shortcut that is not global for this
    // input; the override input always gets the global label.
    if (!(OldKind(kind) && !global && m_InputType != INPUT_TYPE_OVERRIDE_MODE))
        return QStringLiteral("Global [Not context sensitive]");
    const bool objects = m_InputType == INPUT_TYPE_NO_MODIFIER;
    if (s == 3)
        return objects ? QStringLiteral("If more than 2 objects selected")
                       : QStringLiteral("If more than 2 ") + m_LevelWords + QStringLiteral(" selected");
    // From here s is 0, 1 or 2. Outside the objects case two takes the level words, while zero and
    // one take the mode name.
    QString word;
    if (objects)
        word = GetQString(s == 2 ? 15 : 16);
    else
        word = s == 2 ? m_LevelWords : m_ModeName;
    return QStringLiteral("If ") + QString::number(s) + QLatin1Char(' ') + word + QStringLiteral(" selected");
}

void FunctionViewerTreeWidget::Fill()
{
    // The row count always fits the window, whatever was written into it.
    m_RowCount = RowCountFor(m_FirstSelection);
    const int rows = m_RowCount;
    std::vector<std::vector<QString>> grid(size_t(rows), std::vector<QString>(eColumnCount, kBlank));
    struct Marked {
        int row;
        int column;
        QString value;
    };
    std::vector<Marked> marked;
    int colouredRows = rows;

    XmlFunctionQt* shortcut = m_Tab ? m_Tab->GetShortcut() : nullptr;
    if (shortcut) {
        const int kind = shortcut->GetDependent();
        const QString& input = m_InputType;
        QString mode = m_ModeName;
        if (input == INPUT_TYPE_NO_MODIFIER && (kind < FUNCTION_KIND_SINGLE_TAP || kind > FUNCTION_KIND_CONTEXT))
            mode = MODE_NAME_OBJECTS;
        if (input == INPUT_TYPE_OVERRIDE_MODE)
            mode = MODE_NAME_GLOBAL;
        bool present = false;
        const bool global = shortcut->GetInputGlobal(input, present);

        // A window that starts at 2 covers 2 and 3; one that starts at 3 covers 3 alone, which
        // matches the 11 rows of RowCountFor(3).
        int from = m_FirstSelection;
        int to = std::min(m_FirstSelection + 1, 3);
        if (!OldKind(kind)) {
            from = to = 0;
            if (GlobalOldKind(kind))
                mode = MODE_NAME_GLOBAL;
        }
        if (input == INPUT_TYPE_NO_MODIFIER && !global) {
            mode = GlobalOldKind(kind) ? MODE_NAME_GLOBAL : MODE_NAME_OBJECTS;
            m_Tab->SetPrevVisible(false);
            m_Tab->SetNextVisible(false);
        }
        // Only a FUNCTION_KIND_CONTEXT shortcut in a mode other than global gets the previous and
        // next buttons. Otherwise a single block for selection 0 remains and all four buttons are
        // hidden. Up and Down are only ever switched off in this method, so showing them again is
        // up to the caller.
        if (input != INPUT_TYPE_NO_MODIFIER && input != INPUT_TYPE_OVERRIDE_MODE) {
            if (mode == MODE_NAME_GLOBAL)
                m_Tab->SetCaptionText(GetQString(35));
            if (kind == FUNCTION_KIND_CONTEXT && mode != MODE_NAME_GLOBAL) {
                m_Tab->SetPrevVisible(true);
                m_Tab->SetNextVisible(true);
            } else {
                from = to = 0;
                m_Tab->SetPrevVisible(false);
                m_Tab->SetNextVisible(false);
                m_Tab->SetUpVisible(false);
                m_Tab->SetDownVisible(false);
            }
        } else {
            m_Tab->SetPrevVisible(false);
            m_Tab->SetNextVisible(false);
            if (input == INPUT_TYPE_OVERRIDE_MODE) {
                m_Tab->SetCaptionText(GetQString(36));
                from = to = 0;
                m_Tab->SetUpVisible(false);
                m_Tab->SetDownVisible(false);
                m_Tab->SetPictureState(6);
            } else {
                m_Tab->SetPictureState(5);
            }
        }
        if (global) {
            from = to = 0;
            m_Tab->SetUpVisible(false);
            m_Tab->SetDownVisible(false);
        }
        if (global || input == INPUT_TYPE_OVERRIDE_MODE)
            colouredRows = std::min(rows, int(eBlockRows));

        static const char* const tapNames[] = {"Single Tap", "Double Tap", "Triple Tap", "Quadra Tap"};
        for (int s = from; s <= to; ++s) {
            // With from = 2 the block for s = 3 starts at row 11 and ends with row 21, the last of
            // 22.
            const int start = eBlockRows * (s - from);
            // A block that does not fit the grid is not shown.
            if (start < 0 || start + eBlockRows > rows)
                break;
            grid[size_t(start)][0] = SelectionLabel(kind, global, mode, s);
            for (const Pair& pair : kPairs) {
                for (int half = 0; half < 2; ++half) {
                    const int mask = half ? pair.combinedMask : pair.singleMask;
                    // The first heading is row 1 of the block and the second is row 6, each
                    // followed by four tap rows; in the block that starts at 11 these are rows 12
                    // and 17.
                    const int heading = start + 1 + 5 * half;
                    const QString prefix = FunctionEditorTreeWidget::ModifierPrefix(mask);
                    grid[size_t(heading)][size_t(pair.label)] = prefix + QStringLiteral("Tap");
                    for (int press = 1; press <= 4; ++press) {
                        const int row = heading + press;
                        grid[size_t(row)][size_t(pair.label)] = prefix + QString::fromLatin1(tapNames[press - 1]);
                        QString group;
                        if (!shortcut->HasAction(input, mode, s, press, mask))
                            continue;
                        shortcut->GetActionAttribute(input, mode, s, press, mask, QStringLiteral("group"), group);
                        QString value;
                        if (group == ACTION_GROUP_CUSTOM_CODE) {
                            QString id;
                            if (shortcut->GetActionAttribute(input, mode, s, press, mask, QStringLiteral("maxscript"),
                                                             id))
                                value = GetCustomScriptName(id);
                        } else if (group == ACTION_GROUP_ORIGINAL_KEY) {
                            value = GetQString(18);
                        } else if (!group.isEmpty()) {
                            QString action;
                            int tableId = -1, actionId = -1, macroId = -1;
                            QString macroCategory, macroName, macroInternal, macroFile;
                            if (shortcut->GetHostAction(input, mode, s, press, mask, action, tableId, actionId) ||
                                shortcut->GetMacro(input, mode, s, press, mask, action, macroId, macroCategory,
                                                   macroName, macroInternal, macroFile))
                                value = action;
                        }
                        if (value.isEmpty())
                            continue;
                        grid[size_t(row)][size_t(pair.value)] = value;
                        marked.push_back({row, pair.value, value});
                    }
                }
            }
        }
    }

    // The model of this fill.
    auto* model = new QStandardItemModel(this);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < eColumnCount; ++c) {
            auto* item = new QStandardItem(grid[size_t(r)][size_t(c)]);
            item->setEditable(false);
            items.append(item);
        }
        model->appendRow(items);
    }

    // Colours.
    IColorManager* colorManager = GetColorManager();
    const Colors colors = MakeColors(colorManager ? colorManager->GetColor(0) : RGB(68, 68, 68),
                                     colorManager ? colorManager->GetColor(20) : RGB(220, 220, 220));
    for (int r = 0; r < colouredRows; ++r) {
        const int m = r % eBlockRows;
        for (int c = 0; c < eColumnCount; ++c) {
            QStandardItem* item = model->item(r, c);
            if (m == 0) {
                item->setBackground(colors.selectionHeader);
                if (c == 0)
                    item->setForeground(colors.base);
            } else if (m == 1 || m == 6) {
                item->setBackground(colors.tapHeader);
                item->setForeground(QColor(Qt::white));
            } else {
                // Shading follows r, not m. A block has 11 rows, an odd number, so row 2 is light
                // and its counterpart in the second block, row 13, is dark.
                item->setBackground(r % 2 == 0 ? colors.light : colors.dark);
                item->setForeground(colors.text);
            }
        }
    }

    // The view, made once; the model before this fill's is freed.
    if (!m_View) {
        m_Layout = new QVBoxLayout(this);
        m_Layout->setObjectName(QStringLiteral("profileMainLayout"));
        m_Layout->setSpacing(6);
        m_Layout->setContentsMargins(0, 0, 0, 0);
        m_View = new QTreeView(this);
    } else {
        m_View->setModel(nullptr);
    }
    // Null on the first fill, which delete accepts. setModel does not take ownership, so the old
    // model would otherwise stay until this widget goes.
    delete m_Model.data();
    m_Model = model;
    setStyleSheet(QStringLiteral("QTreeView::item { height: 26px }"));
    m_View->setModel(model);

    const QFontMetrics metrics(m_View->font());
    for (const Marked& cell : marked) {
        QStandardItem* item = model->item(cell.row, cell.column);
        item->setForeground(QColor(Qt::black));
        // The same text stays in the item below the line edit, with two blanks in front; CellText
        // returns it with them, CellValue without.
        item->setText(QStringLiteral("  ") + cell.value);
        auto* edit = new QLineEdit(cell.value);
        edit->setReadOnly(true);
        edit->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
        const QRect bounds = metrics.boundingRect(cell.value);
        edit->setFixedSize(bounds.width() + 1, bounds.height());
        // The view takes ownership of the line edit and accepts only an index of the model it
        // shows, which is why setModel comes first.
        m_View->setIndexWidget(item->index(), edit);
        m_View->update(item->index());
    }

    QHeaderView* header = m_View->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c = 0; c < 8; ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_View->setHeaderHidden(true);
    m_View->setSelectionMode(QAbstractItemView::NoSelection);
    m_View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_View->setStyleSheet(QStringLiteral("QTreeView::item:hover{background: transparent;}"));
    m_View->setRootIsDecorated(false);
    if (m_Layout->indexOf(m_View) < 0)
        m_Layout->addWidget(m_View);
}

QString FunctionViewerTreeWidget::CellText(int row, int column) const
{
    // Fill creates an item for each cell, so within these bounds item() is not null.
    if (!m_Model || row < 0 || row >= m_Model->rowCount() || column < 0 || column >= m_Model->columnCount())
        return QString();
    return m_Model->item(row, column)->text();
}

QString FunctionViewerTreeWidget::CellValue(int row, int column) const
{
    // Cells without a value have no index widget; the cast then yields null and the result is
    // empty.
    if (!m_Model || !m_View || row < 0 || row >= m_Model->rowCount() || column < 0 ||
        column >= m_Model->columnCount())
        return QString();
    auto* edit = qobject_cast<QLineEdit*>(m_View->indexWidget(m_Model->index(row, column)));
    return edit ? edit->text() : QString();
}

} // namespace ValdruneQt

/*
 * Builds the pieces of a manager page's header frame, all through static functions that keep no
 * state. Layout comes first, since AddTitle, AddHint and AddFileButtons each append one row to the
 * layout it returns, and the order of those calls is the order of the rows from top to bottom.
 * Titles and hints are made by Label and wrapped by LabelRow, the tool buttons come from Button.
 * Nothing is connected here: the callers get the widgets back and wire them up.
 */
#include "kmanagerheader.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "kfunctions.h"

namespace ValdruneQt {

QVBoxLayout* ManagerHeader::Layout(QWidget* frame, int spacing)
{
    auto* layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("m_VerticalLayout"));
    layout->setSpacing(spacing);
    // Being the first item and expanding, the spacer takes spare height above the rows that are
    // added later.
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
    return layout;
}

QLabel* ManagerHeader::AddTitle(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    QLabel* title = Label(QStringLiteral("scmMainLabel"), text, 14, parent);
    layout->addLayout(LabelRow(title));
    return title;
}

QLabel* ManagerHeader::AddHint(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    QLabel* hint = Label(QStringLiteral("scmInformationLabel"), text, 7, parent);
    layout->addLayout(LabelRow(hint));
    return hint;
}

void ManagerHeader::AddFileButtons(QVBoxLayout* layout, QSizePolicy::Policy vertical, QWidget* parent,
                                   QToolButton*& add, QToolButton*& dir, QToolButton*& open)
{
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("m_HorizontalLayout"));
    buttons->setSpacing(10);
    // This spacer takes the spare width and so pushes the buttons to the right; the fixed one
    // after them keeps a gap to the edge.
    buttons->addItem(new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, vertical));
    add = Button(QStringLiteral("addNewButton"), QStringLiteral("ValdrunePls"), parent);
    dir = Button(QStringLiteral("dirButton"), QStringLiteral("ValdruneDir"), parent);
    open = Button(QStringLiteral("openButton"), QStringLiteral("ValdruneLoad"), parent);
    buttons->addWidget(add);
    buttons->addWidget(dir);
    buttons->addWidget(open);
    buttons->addItem(new QSpacerItem(ScaleToScreen(20), ScaleToScreen(20), QSizePolicy::Fixed, vertical));
    layout->addLayout(buttons);
}

QLabel* ManagerHeader::Label(const QString& objectName, const QString& text, int pointSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

// The row has no parent yet. It gets its owner when the caller adds it to another layout, as
// AddTitle and AddHint do.
QHBoxLayout* ManagerHeader::LabelRow(QLabel* label)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(ScaleToScreen(15), 0, 0, 0);
    row->addWidget(label);
    return row;
}

QToolButton* ManagerHeader::Button(const QString& objectName, const QString& base, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    const QSize size(ScaleToScreen(20), ScaleToScreen(20));
    QIcon icon;
    icon.addFile(QStringLiteral(":/Icons/24x24/UI/Icons/") + base + QStringLiteral("-24x24n.png"), size,
                 QIcon::Normal);
    icon.addFile(QStringLiteral(":/Icons/24x24/UI/Icons/") + base + QStringLiteral("-24x24p.png"), size,
                 QIcon::Active);
    button->setIcon(icon);
    button->setIconSize(size);
    // Auto-raise also matters for the icon: Qt's common style picks the Active image for an
    // auto-raised button under the mouse.
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("background:transparent"));
    return button;
}

} // namespace ValdruneQt

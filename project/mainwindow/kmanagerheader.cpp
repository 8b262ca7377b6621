#include "kmanagerheader.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

#include "kfunctions.h"

namespace ValdruneQt {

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
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("background:transparent"));
    return button;
}

} // namespace ValdruneQt

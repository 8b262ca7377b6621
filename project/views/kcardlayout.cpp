/*
 * Builds the layouts and caption that cards have in common and hands them back for filling. Only
 * Outer installs its layout on a widget; Column and Row return layouts without a parent, which
 * belong to the caller until they are added to another layout.
 */
#include "kcardlayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ValdruneQt {

QHBoxLayout* CardLayout::Outer(QWidget* card, const QString& name, int spacing, const QMargins& margins)
{
    // Passing the card installs the layout on it, so the card must not have one yet.
    auto* layout = new QHBoxLayout(card);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout* CardLayout::Column(const QString& name, int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

QLabel* CardLayout::Caption(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setContentsMargins(3, 0, 0, 0);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QHBoxLayout* CardLayout::Row(const QString& name)
{
    auto* layout = new QHBoxLayout;
    layout->setObjectName(name);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace ValdruneQt

// What the three manager pages' header frames share: a title or hint label
// and the transparent header tool buttons.
#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace ValdruneQt {

class ManagerHeader {
public:
    // A label of the point size, word-wrapped, aligned at the top.
    static QLabel* Label(const QString& objectName, const QString& text, int pointSize, QWidget* parent);
    // A row with a left margin of 15 scaled holding the label.
    static QHBoxLayout* LabelRow(QLabel* label);
    // A header tool button with the images base + "-24x24n.png" (normal)
    // and base + "-24x24p.png" (active) at 20 scaled.
    static QToolButton* Button(const QString& objectName, const QString& base, QWidget* parent);
};

} // namespace ValdruneQt

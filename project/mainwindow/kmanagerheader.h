// What the three manager pages' header frames share: the frame's layout, a
// title or hint label and the transparent header tool buttons.
#pragma once

#include <QSizePolicy>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ValdruneQt {

class ManagerHeader {
public:
    // The frame's vertical layout with the spacing, opened by an expanding
    // spacer of 40 x 20 scaled.
    static QVBoxLayout* Layout(QWidget* frame, int spacing);
    // The page's title (14 points) and a hint under it (7 points), each in
    // a row of its own.
    static QLabel* AddTitle(QVBoxLayout* layout, const QString& text, QWidget* parent);
    static QLabel* AddHint(QVBoxLayout* layout, const QString& text, QWidget* parent);
    // The add, folder and import buttons at the right of a row of their own
    // spaced 10; vertical is the vertical policy of the row's spacers.
    static void AddFileButtons(QVBoxLayout* layout, QSizePolicy::Policy vertical, QWidget* parent,
                               QToolButton*& add, QToolButton*& dir, QToolButton*& open);

    // A label of the point size, word-wrapped, aligned at the top.
    static QLabel* Label(const QString& objectName, const QString& text, int pointSize, QWidget* parent);
    // A row with a left margin of 15 scaled holding the label.
    static QHBoxLayout* LabelRow(QLabel* label);
    // A header tool button with the images base + "-24x24n.png" (normal)
    // and base + "-24x24p.png" (active) at 20 scaled.
    static QToolButton* Button(const QString& objectName, const QString& base, QWidget* parent);
};

} // namespace ValdruneQt

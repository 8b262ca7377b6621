// The common pieces of the cards at the top of the editor, profile,
// assignment and wheel-event pages: the card's outer row, its fixed-size
// column, a caption above a row, and such a row. UI thread only.
#pragma once

#include <QMargins>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace ValdruneQt {

class CardLayout {
public:
    // The card's own row ("m_CardWidgetLayout").
    static QHBoxLayout* Outer(QWidget* card, const QString& name, int spacing, const QMargins& margins);
    // The fixed-size column of captions and rows, without margins.
    static QVBoxLayout* Column(const QString& name, int spacing);
    // A caption of fixed size, indented by three pixels.
    static QLabel* Caption(const QString& text, const QString& name, QWidget* parent);
    // A row of the column: ten pixels apart, without margins.
    static QHBoxLayout* Row(const QString& name);
};

} // namespace ValdruneQt

/*
 * Lays the text out line by line at the widget's width on each paint, drawing whole lines until
 * only one more fits, and gives that last one all the remaining text, elided. Whether text was cut
 * is known only after painting, so the elided flag and its signal are updated from there.
 */
#include "kelidedlabelqt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

namespace ValdruneQt {

ElidedLabelQt::ElidedLabelQt(const QString& text, QWidget* parent) : QFrame(parent), content(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("standard"));
}

void ElidedLabelQt::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const QFontMetrics metrics = painter.fontMetrics();
    const int lineSpacing = metrics.lineSpacing();
    bool didElide = false;
    int y = 0;
    QTextLayout layout(content, painter.font());
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        // True when no further line fits below this one. With a spacing of 16 and a height of 40,
        // y = 0 needs 32 and draws normally; y = 16 needs 48, so the second line is the last.
        if (y + 2 * lineSpacing > height()) {
            const QString rest = content.mid(line.textStart());
            const QString elidedText = metrics.elidedText(rest, Qt::ElideRight, width());
            painter.drawText(QPoint(contentsMargins().left(), y + metrics.ascent()), elidedText);
            // A further valid line means the text ran past the last visible one, which is what
            // counts as elided.
            line = layout.createLine();
            didElide = line.isValid();
            break;
        }
        line.draw(&painter, QPoint(0, y));
        y += lineSpacing;
    }
    layout.endLayout();
    // Signals only a change, so repeated paints of the same state stay silent.
    if (didElide != elided) {
        elided = didElide;
        emit elisionChanged(didElide);
    }
}

} // namespace ValdruneQt

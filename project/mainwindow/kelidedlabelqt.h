// A frame that draws its text over as many lines as fit and ends the last
// visible line with an ellipsis (the label of an on-screen key, the picture
// of a dragged tab).
#pragma once

#include <QFrame>
#include <QString>

namespace ValdruneQt {

class ElidedLabelQt : public QFrame {
    Q_OBJECT
public:
    ElidedLabelQt(const QString& text, QWidget* parent = nullptr);

    bool elided = false;
    // The owner may replace it and then call update().
    QString content;

signals:
    void elisionChanged(bool elided);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ValdruneQt

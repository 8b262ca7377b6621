// The text button inside a press button of the visual-interface pop-up.
#pragma once

#include <QPushButton>

namespace ValdruneQt {

class ButtonForVisualInerfaceQt : public QPushButton {
    Q_OBJECT
public:
    explicit ButtonForVisualInerfaceQt(QWidget* parent = nullptr);

signals:
    void IconSignal();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ValdruneQt

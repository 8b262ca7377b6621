// The horizontal header of the Action Assigner's table: a left press whose
// point, 10 pixels to the left, lies in the last section is ignored, so the
// stretched last column cannot be resized from its right-hand edge.
#pragma once

#include <QHeaderView>

namespace ValdruneQt {

class CustomHeaderView : public QHeaderView {
public:
    CustomHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~CustomHeaderView() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace ValdruneQt

// One key of the on-screen keyboard: its caption, the label strip that names
// what the selected profile assigns to it, and the editing of that
// assignment (drops, drags to other keys, the key menu, double clicks).
#pragma once

#include <QColor>
#include <QPoint>
#include <QPushButton>
#include <QString>

class QAction;
class QMenu;
class QTimer;

namespace ValdruneQt {

class ElidedLabelQt;

// Codes of the key menu's entries (also the string ids of their texts).
enum KeyMenuCode {
    IDS_DELETE_ASSIGNMENT = 109,
    IDS_EDIT_FUNCTION = 110,
    IDS_CREATE_FUNCTION = 111,
    IDS_SET_VISUAL_ASSIGNMENT = 112,
    IDS_REMOVE_VISUAL_ASSIGNMENT = 113,
};

class ValdrunePushButtonQt : public QPushButton {
    Q_OBJECT
public:
    ValdrunePushButtonQt(const QString& caption, const QString& label, int keyId, int virt, int state, bool assigned,
                         QWidget* parent = nullptr);
    ~ValdrunePushButtonQt() override;

    void SetKeyState(int state);
    void UpdateLabel();
    void SetTextAndLabel(const QString& caption, const QString& label);

    int GetState() const { return m_state; }
    int GetKeyId() const { return m_keyId; }
    int GetVirt() const { return m_virt; }
    void SetAssigned(bool assigned) { m_assigned = assigned; }
    bool IsAssigned() const { return m_assigned; }
    ElidedLabelQt* GetLabelWidget() const { return m_labelWidget; }
    QMenu* GetMenu() const { return m_menu; }
    // Fills the key menu as it opens (without running it).
    void FillContextMenu();

    // The label; the keyboard writes it directly before UpdateLabel.
    QString m_label;

public slots:
    void updateTooltip();
    void ShowContextMenu(const QPoint& position);

public:
    void DropMenuActionClicked(QAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PlaceStrip();
    void ShowStripIfNeeded();
    void OpenAssignmentPage();
    void RunMenuAction(int code);

    QColor m_normalColor;
    ElidedLabelQt* m_labelWidget = nullptr;
    int m_state = 0;
    int m_keyId = -1;
    int m_virt = 0;
    bool m_assigned = false;
    QMenu* m_menu = nullptr;
    QPoint m_tooltipPos;
    QTimer* m_tooltipTimer = nullptr;
};

} // namespace ValdruneQt

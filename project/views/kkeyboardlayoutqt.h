// The on-screen keyboard of the Profile page: one key button per key of the
// US or UK grid, captioned from the current layout's key texts and
// labelled from the selected profile's assignments.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace ValdruneQt {

class ValdrunePushButtonQt;

// One key of a keyboard grid resource.
struct KeyGridButton {
    QString text;
    int id = 0;
    int virt = 0;
    int minwidth = 0;
    int minheight = 0;
    int group = 0;
    int layout = 0;
    int rowinlayout = 0;
    int columninlayout = 0;
    int sizepolicy = 0;
    int rowspan = 0;
    int columnspan = 0;
};

// The grid last read, by key id.
extern QMap<int, KeyGridButton> KeyGridTable;

class KeyboardLayoutQt : public QWidget {
    Q_OBJECT
public:
    // Builds the keys of the grid of the layout type (0 the US grid, any
    // other the UK grid), then captions them from keyTexts.
    KeyboardLayoutQt(int layoutType, const QMap<int, QString>& keyTexts, QWidget* parent = nullptr);
    // The same from any grid resource or file.
    KeyboardLayoutQt(const QString& gridPath, int layoutType, QWidget* parent = nullptr);

    static QString GridResource(int layoutType);

    int GetLayoutType() const { return m_LayoutType; }
    const QMap<int, QString>& GetKeyTexts() const { return m_KeyTexts; }
    // Captions every key of the table and refreshes the labels and states of
    // the assigned keys; never clears a label.
    void SetKeyTexts(const QMap<int, QString>& keyTexts);
    // Every key that the selected profile assigns to the shortcut shows label.
    void SetFunctionKeysLabel(const QString& functionId, const QString& label);
    // The label a key shows; empty when none or no such key.
    QString GetKeyLabel(int keyId) const;
    ValdrunePushButtonQt* GetKeyButton(int keyId) const { return m_Buttons.value(keyId); }
    const QMap<int, ValdrunePushButtonQt*>& GetKeyButtons() const { return m_Buttons; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReadGrid(const QString& path);
    void BuildKeys();

    int m_LayoutType = 0;
    QMap<int, QString> m_KeyTexts;
    QMap<int, ValdrunePushButtonQt*> m_Buttons;
};

} // namespace ValdruneQt

// One of the six quick profile slots of the Profile page: a picture, a list
// of the loaded profiles and a check box. The checked slot is the active
// one: its profile is the selected profile. A profile dragged from the
// Profile Manager onto the picture or the list is chosen in the slot. The
// slot's state lives in the main settings' "quick" elements.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QIcon;
class QMimeData;

namespace ValdruneQt {

class XmlProfileQt;

// The time id of a profile drag payload ("<file name> <time>", split at
// its last blank, since file names may hold blanks); empty when the data is
// no such payload.
QString QuickProfileDropTime(const QMimeData* data);

class DDQLabel : public QLabel {
    Q_OBJECT
public:
    explicit DDQLabel(QWidget* parent = nullptr);
signals:
    void DropSignal(const QString& time);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class DDComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DDComboBox(QWidget* parent = nullptr);
signals:
    void DropSignal(const QString& time);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class QuickProfileWidget : public QWidget {
    Q_OBJECT
public:
    // The parent is the Profile page.
    QuickProfileWidget(int slot, QWidget* parent);
    ~QuickProfileWidget() override;

    void RemoveProfileItem(XmlProfileQt* profile);
    void AddProfileItem(XmlProfileQt* profile);
    void UpdateCombobox();

    int GetSlot() const { return m_slot; }
    DDComboBox* GetCombobox() const { return m_combobox; }
    QCheckBox* GetCheckBox() const { return m_checkBox; }
    DDQLabel* GetPicture() const { return m_picture; }
    // Whether the picture shows the Normal (active) form.
    bool ShowsActivePicture() const { return m_activePicture; }

public slots:
    void CheckBoxStateChanged(int state);
    void ComboboxCurrentIndexChanged(int row);
    void DropSlot(const QString& time);

private:
    void UpdatePicture();
    XmlProfileQt* ProfileOfRow(int row) const;
    int RowOfProfile(const XmlProfileQt* profile) const;

    int m_slot = 0;
    DDComboBox* m_combobox = nullptr;
    QCheckBox* m_checkBox = nullptr;
    DDQLabel* m_picture = nullptr;
    QIcon* m_icon = nullptr;
    bool m_activePicture = false;
};

} // namespace ValdruneQt

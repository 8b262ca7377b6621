// The on-screen keyboard of the Profile page. Its key buttons come with the
// profile views; for now it keeps the layout type, the key texts it was
// built from and the labels given to keys.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace ValdruneQt {

class KeyboardLayoutQt : public QWidget {
    Q_OBJECT
public:
    KeyboardLayoutQt(int layoutType, const QMap<int, QString>& keyTexts, QWidget* parent = nullptr);

    int GetLayoutType() const { return m_LayoutType; }
    const QMap<int, QString>& GetKeyTexts() const { return m_KeyTexts; }
    // Every key that the selected profile assigns to the shortcut shows label.
    void SetFunctionKeysLabel(const QString& functionId, const QString& label);
    // The label a key shows; empty when none was given.
    QString GetKeyLabel(int keyId) const { return m_Labels.value(keyId); }

private:
    int m_LayoutType = 0;
    QMap<int, QString> m_KeyTexts;
    QMap<int, QString> m_Labels;
};

} // namespace ValdruneQt

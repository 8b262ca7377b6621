// One press button of the visual-interface pop-up: the text of one tap
// variant beside its picture; a click sends the variant to the key engine.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace ValdruneQt {

class ButtonForVisualInerfaceQt;

class VisualInerfaceButtonQt : public QWidget {
    Q_OBJECT
public:
    explicit VisualInerfaceButtonQt(QWidget* parent = nullptr);

    void SetPress(int press, bool override);
    void SetText(const QString& text);
    int GetPress() const { return m_press; }
    bool IsOverride() const { return m_override; }
    const QString& GetText() const { return m_text; }
    ButtonForVisualInerfaceQt* GetButton() const { return m_button; }
    QLabel* GetPicture() const { return m_picture; }
    // The picture file shown ("Valdrune_Over.png" or "Valdrune_0N.png").
    const QString& GetPictureName() const { return m_pictureName; }

    int m_vkCode = -1;
    int m_modifiers = 0;

public slots:
    void repaintIcon();
    void TapPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadPicture(const QString& name);

    int m_press = 0;
    bool m_override = false;
    QString m_text;
    ButtonForVisualInerfaceQt* m_button = nullptr;
    QLabel* m_picture = nullptr;
    QString m_pictureName;
};

} // namespace ValdruneQt

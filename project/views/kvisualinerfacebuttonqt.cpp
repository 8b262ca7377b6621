/*
 * Draws one tap variant as a push button with a picture label laid partly over its inner edge, and
 * turns a click into a message for the key engine. SetPress picks the variant, which decides both
 * the picture and the side it sits on, and resizeEvent does the placing. The owner sets m_vkCode
 * and m_modifiers directly, and TapPress reads them at the moment of the click, so they have to be
 * current before the button is shown.
 */
#include "kvisualinerfacebuttonqt.h"

#include <QLabel>
#include <QPixmap>

#include "kbuttonforvisualinerfaceqt.h"
#include "krecipienteventqt.h"

namespace ValdruneQt {

namespace {
const QString kPictureFolder = QStringLiteral(":/Icons/profileTab/UI/Icons/");
}

VisualInerfaceButtonQt::VisualInerfaceButtonQt(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
#ifdef Q_OS_WIN
    // Elsewhere a widget that paints on screen gets no paint engine and
    // stays black.
    setAttribute(Qt::WA_PaintOnScreen);
#endif
    m_button = new ButtonForVisualInerfaceQt(this);
    m_button->setObjectName(QStringLiteral("ButtonForVisualInerface"));
    m_button->setAttribute(Qt::WA_StyledBackground);
    m_button->setAutoFillBackground(true);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &ButtonForVisualInerfaceQt::IconSignal, this, &VisualInerfaceButtonQt::repaintIcon);
    connect(m_button, &QPushButton::clicked, this, &VisualInerfaceButtonQt::TapPress);
    m_picture = new QLabel(this);
    m_picture->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    LoadPicture(QStringLiteral("Valdrune_Over.png"));
}

void VisualInerfaceButtonQt::LoadPicture(const QString& name)
{
    m_pictureName = name;
    const QPixmap source(kPictureFolder + name);
    m_picture->setPixmap(source.scaled(m_picture->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

// Only a regular variant from 1 to 4 gets its own picture; an override keeps the one loaded by the
// constructor. Geometry is not touched here, so a changed press number takes its new side at the
// next resize.
void VisualInerfaceButtonQt::SetPress(int press, bool override)
{
    m_press = press;
    m_override = override;
    if (!override && press >= 1 && press <= 4)
        LoadPicture(QStringLiteral("Valdrune_0%1.png").arg(press));
}

void VisualInerfaceButtonQt::SetText(const QString& text)
{
    m_text = text;
    m_button->setText(text);
}

void VisualInerfaceButtonQt::repaintIcon() {}

void VisualInerfaceButtonQt::TapPress()
{
    // Without a recipient the click is dropped.
    if (!EnsureRecipient())
        return;
    RecipientEventQt::postEventWMWithParameters(WM_VISUAL_INTERFACE_TAP, m_press, m_vkCode, m_modifiers, m_override);
}

void VisualInerfaceButtonQt::paintEvent(QPaintEvent* event)
{
    (void)event;
}

void VisualInerfaceButtonQt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // The picture is a square of three fifths of the height, and the button runs under half of it.
    // With a 200 by 50 widget and press 1, s is 30: the button spans x 0 to 184 and the picture x
    // 169 to 198, as QRect corners are inclusive. Presses 3 and 4 mirror this, and other numbers
    // collapse both children.
    const int s = 3 * height() / 5;
    if (m_press == 1 || m_press == 2) {
        m_button->setGeometry(QRect(QPoint(0, 0), QPoint(w - 1 - s / 2, height() - 1)));
        m_picture->setGeometry(QRect(QPoint(w - 1 - s, 2), QPoint(w - 2, s + 1)));
    } else if (m_press == 3 || m_press == 4) {
        m_button->setGeometry(QRect(QPoint(s / 2, 0), QPoint(w - 1, height() - 1)));
        m_picture->setGeometry(QRect(QPoint(0, 2), QPoint(s - 1, s + 1)));
    } else {
        m_button->setGeometry(QRect());
        m_picture->setGeometry(QRect());
    }
    m_button->update();
    update();
    // Rescaled from the picture's own file, so that repeated resizes do not
    // blur it.
    const QPixmap source(kPictureFolder + m_pictureName);
    m_picture->setPixmap(source.scaled(m_picture->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

} // namespace ValdruneQt

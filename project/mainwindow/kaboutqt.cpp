/*
 * Pairs a blocking constructor with a restoring closeEvent around a small fixed-size window. The
 * constructor records whether the host's accelerators were on, switches them off, disables the
 * host's main window and then places the widgets by hand. The button and the Close slot both go
 * through QWidget::close, so they end in closeEvent, which reverses the blocking and posts the
 * window for deletion.
 */
#include "kaboutqt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "krecipienteventqt.h"
#include "pmax.h"
#include "pwin.h"

namespace ValdruneQt {

// A namespace-scope const is local to its file by default; the extern declaration in the header is
// what lets other files link to this one.
const QString AboutSiteUrl = QStringLiteral("https://valdrune.example.org/");

namespace {
HWND HostWindow()
{
    Interface* core = GetCOREInterface();
    return core ? core->GetMAXHWnd() : nullptr;
}
} // namespace

kAboutQt::kAboutQt() : QWidget(nullptr)
{
    Interface* core = GetCOREInterface();
    // Remembered so that closing doesn't switch on accelerators that were already off before the
    // window opened. It is true only if core was non-null, which makes the unchecked call below
    // valid.
    m_AcceleratorsWereOn = core && core->AcceleratorsEnabled();
    if (m_AcceleratorsWereOn)
        core->DisableAccelerators();
    if (HWND host = HostWindow())
        EnableWindow(host, FALSE);
    // Customizing the hints without asking for a system menu or close button leaves a bare title
    // bar, so the button below is the visible way out.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    setObjectName(QStringLiteral("kAboutQt"));
    resize(251, 470);
    setMinimumSize(251, 470);
    setMaximumSize(251, 470);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(QCoreApplication::translate("kAboutQt", "About"));

    m_Picture = new QLabel(this);
    m_Picture->setObjectName(QStringLiteral("label"));
    m_Picture->setGeometry(53, 10, 151, 251);
    m_Picture->setAlignment(Qt::AlignCenter);
    m_Picture->setFrameShape(QFrame::NoFrame);
    m_Picture->setTextInteractionFlags(Qt::NoTextInteraction);

    m_Version = new QLabel(QStringLiteral("version"), this);
    m_Version->setObjectName(QStringLiteral("version_Lbl"));
    m_Version->setGeometry(69, 280, 111, 20);
    m_Version->setAlignment(Qt::AlignCenter);

    m_Url = new QLabel(this);
    m_Url->setObjectName(QStringLiteral("url_Lbl"));
    m_Url->setGeometry(54, 310, 141, 20);
    m_Url->setAlignment(Qt::AlignCenter);
    m_Url->setTextFormat(Qt::RichText);
    m_Url->setOpenExternalLinks(true);
    m_Url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                   Qt::LinksAccessibleByKeyboard);

    auto* row = new QWidget(this);
    row->setGeometry(0, 440, 251, 31);
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    m_Close = new QPushButton(QCoreApplication::translate("kAboutQt", "Close"), row);
    m_Close->setObjectName(QStringLiteral("close_Btn"));
    layout->addWidget(m_Close);

    m_Picture->setPixmap(QPixmap(QStringLiteral(":/Resources/Resources/FinishPageImg.png")));
    m_Url->setText(QStringLiteral("<a href=\"%1\">valdrune.example.org</a>").arg(AboutSiteUrl));
    m_Version->setText(QStringLiteral("version: ") + QStringLiteral("2.0.00"));
    connect(m_Close, &QPushButton::clicked, this, &QWidget::close);
}

kAboutQt::~kAboutQt() = default;

void kAboutQt::MyLinkActivated(const QString&)
{
    QDesktopServices::openUrl(QUrl(AboutSiteUrl));
}

void kAboutQt::Close()
{
    close();
}

void kAboutQt::closeEvent(QCloseEvent* event)
{
    if (m_AcceleratorsWereOn) {
        if (Interface* core = GetCOREInterface())
            core->EnableAccelerators();
    }
    // Comes before the base handler and the hiding of this window, because Windows can't activate
    // a host window that is still disabled.
    if (HWND host = HostWindow())
        EnableWindow(host, TRUE);
    QWidget::closeEvent(event);
    // The recipient deletes the window once this handler has returned.
    RecipientEventQt::postDeleteObject(this);
}

} // namespace ValdruneQt

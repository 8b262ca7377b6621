// The About window: a picture, the plug-in's version and a link to the
// maker's site. While it is open the host window is disabled and the host's
// accelerators are off; closing it restores both and has it deleted.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace ValdruneQt {

// The maker's site the About window links to.
extern const QString AboutSiteUrl;

class kAboutQt : public QWidget {
    Q_OBJECT
public:
    kAboutQt();
    ~kAboutQt() override;

public slots:
    void MyLinkActivated(const QString& link);
    void Close();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_Picture = nullptr;
    QLabel* m_Version = nullptr;
    QLabel* m_Url = nullptr;
    QPushButton* m_Close = nullptr;
    bool m_AcceleratorsWereOn = false;
};

} // namespace ValdruneQt

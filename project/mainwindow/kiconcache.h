#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace ValdruneQt {

// The icons that many widgets of a page show at once (a button on every row,
// every heading): each pair of images is read once per size and the icon
// shared by every widget that shows it. The cache goes with the application.
class IconCache {
public:
    // The icon showing `normal` in the normal mode and `active` in the active
    // mode (under the mouse; none when empty), both at `size`.
    static QIcon Get(const QString& normal, const QString& active, const QSize& size);
    // The icon of one image file, as QIcon(file) makes it.
    static QIcon Get(const QString& file) { return Get(file, QString(), QSize()); }
};

} // namespace ValdruneQt

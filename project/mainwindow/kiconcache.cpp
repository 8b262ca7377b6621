/*
 * Looks icons up in one hash shared by all callers, building an icon the first time its
 * combination of images and size is asked for.
 */
#include "kiconcache.h"

#include <QCoreApplication>
#include <QHash>

namespace ValdruneQt {

QIcon IconCache::Get(const QString& normal, const QString& active, const QSize& size)
{
    static QHash<QString, QIcon>* icons = nullptr;
    if (!icons) {
        icons = new QHash<QString, QIcon>;
        // Runs when the application object is destroyed, so the icons do not outlive it. Resetting
        // the pointer lets a later application start a new cache.
        qAddPostRoutine([] {
            delete icons;
            icons = nullptr;
        });
    }
    // Size is part of the key, so one image at two sizes gives two entries. The single-file form
    // of Get passes an invalid size, and "a.png" becomes "a.png|@-1x-1".
    const QString key = normal + QLatin1Char('|') + active + QLatin1Char('@') + QString::number(size.width()) +
                        QLatin1Char('x') + QString::number(size.height());
    auto it = icons->find(key);
    if (it == icons->end()) {
        QIcon icon;
        icon.addFile(normal, size, QIcon::Normal);
        if (!active.isEmpty())
            icon.addFile(active, size, QIcon::Active);
        it = icons->insert(key, icon);
    }
    return it.value();
}

} // namespace ValdruneQt

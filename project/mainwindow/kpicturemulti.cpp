/*
 * Keeps a list of cached icons and shows the one that a state number picks as the label's pixmap;
 * loading alone leaves the shown picture as it is until SetState runs.
 */
#include "kpicturemulti.h"

#include "kiconcache.h"

namespace ValdruneQt {

PictureMulti::PictureMulti() : QLabel(nullptr) {}

int PictureMulti::LoadIcons(const QString& base, const QStringList& suffixes, const QString& extension)
{
    icons.clear();
    for (const QString& suffix : suffixes)
        icons.append(IconCache::Get(base + suffix + QLatin1Char('.') + extension));
    return 0;
}

void PictureMulti::SetState(int newState)
{
    if (icons.isEmpty()) {
        state = 0;
        return;
    }
    // With three icons, state 5 becomes 2 and -1 becomes 0.
    state = qBound(0, newState, icons.size() - 1);
    const QIcon& icon = icons.at(state);
    setPixmap(icon.pixmap(icon.actualSize(QSize(32, 32), QIcon::Normal, QIcon::Off), QIcon::Normal, QIcon::Off));
}

} // namespace ValdruneQt

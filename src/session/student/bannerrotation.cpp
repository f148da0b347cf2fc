/*
 * Tracks which banner is on show. requestedIndex turns a dot's name or a timer step into an index
 * without changing anything; select makes an index current and reports whether the display has to
 * change.
 */
#include "session/student/bannerrotation.h"

#include <QUrl>

void BannerRotation::setBanners(const QList<BannerEntity>& banners)
{
    m_banners = banners;
    m_current = banners.isEmpty() ? -1 : 0;
}

QPoint BannerRotation::dotPosition(int index, int n, int width, int height)
{
    // Three dots are 19 * 3 - 3 = 54 wide, so on a strip 354 wide they start at 150, 169 and 188.
    return QPoint((width - dotsWidth(n)) / 2 + kDotPitch * index, height - kDotPitch);
}

int BannerRotation::requestedIndex(const QString& senderName) const
{
    if (m_banners.isEmpty())
        return -1;
    // With three banners, 2 is followed by 3 % 3 = 0. A lone banner yields itself, which select
    // then refuses.
    if (senderName.isEmpty())
        return (m_current + 1) % m_banners.size();
    const QString prefix = QStringLiteral("slideDot");
    if (!senderName.startsWith(prefix))
        return -1;
    bool ok = false;
    const int index = senderName.mid(prefix.size()).toInt(&ok, 10);
    return ok && index >= 0 && index < m_banners.size() ? index : -1;
}

bool BannerRotation::select(int index)
{
    if (index < 0 || index >= m_banners.size() || index == m_current)
        return false;
    m_current = index;
    return true;
}

bool BannerRotation::isOpenableLink(const QString& link)
{
    // Strict parsing rejects a malformed link instead of repairing it.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

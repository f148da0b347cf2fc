#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QList>
#include <QPoint>
#include <QString>

// The lobby's banner strip without its widgets: the banners, the one on show, the dots that pick one
// (named "slideDot" and their index) and the timer's step to the next.
class BannerRotation
{
public:
    static constexpr int kDotSize = 16;
    static constexpr int kDotPitch = 19;
    static constexpr int kIntervalMs = 5000;

    // A new list; the first banner is on show (none for an empty list).
    void setBanners(const QList<BannerEntity>& banners);
    const QList<BannerEntity>& banners() const { return m_banners; }
    int count() const { return m_banners.size(); }
    int current() const { return m_current; }
    BannerEntity currentBanner() const { return m_banners.value(m_current); }
    // Dots are shown for two banners or more.
    bool dotsShown() const { return m_banners.size() > 1; }

    static QString dotName(int index) { return QStringLiteral("slideDot%1").arg(index); }
    // The width of n dots and the top-left corner of dot i of n on a strip of the given size.
    static int dotsWidth(int n) { return kDotPitch * n - 3; }
    static QPoint dotPosition(int index, int n, int width, int height);

    // The banner asked for by a dot (its object name) or, for an empty name, by the timer (the next
    // one, round the list). -1 for a name that is no dot of this list.
    int requestedIndex(const QString& senderName) const;
    // Puts a banner on show; false when it already is, or there is no such banner.
    bool select(int index);

    // Only web pages are opened from a banner: an http(s) address with a host.
    static bool isOpenableLink(const QString& link);

private:
    QList<BannerEntity> m_banners;
    int m_current = -1;
};

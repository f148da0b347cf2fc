#include "biz/whiteboard/coursewarefallback.h"

void CoursewareFallback::setMaterial(const QString& courseId, const QString& url, const QString& backupUrl)
{
    m_courseId = courseId;
    m_url = url;
    m_backupUrl = backupUrl;
    // A new courseware starts its own chain: the fall-backs of an earlier one are not used up.
    m_attempts = 0;
}

CoursewareFallback::Next CoursewareFallback::afterFailure(QString* url) const
{
    if (m_attempts < kHttpsAttempt) {
        *url = httpsForm(m_url);
        return Next::Download;
    }
    if (m_attempts == kHttpsAttempt) {
        *url = m_backupUrl;
        return Next::Download;
    }
    url->clear();
    return Next::OpenEmpty;
}

QString CoursewareFallback::httpsForm(const QString& url)
{
    QString secure = url;
    secure.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    return secure;
}

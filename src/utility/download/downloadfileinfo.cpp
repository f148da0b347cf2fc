/*
 * Formats download entries for the logs, masking each address first; an empty list gives an empty
 * text.
 */
#include "utility/download/downloadfileinfo.h"

#include "mgr/http/httplogmask.h"

QString DownloadFileInfo::toString() const
{
    // Both values go in with one call, so a "%2" inside a percent-encoded address is not taken for
    // a placeholder.
    return QStringLiteral("url:%1, dirPath:%2").arg(HttpLogMask::maskUrl(url), dirPath);
}

QString DownloadFileInfo::toString(const QVector<DownloadFileInfo>& files)
{
    QString text;
    for (const DownloadFileInfo& file : files)
        text += file.toString();
    return text;
}

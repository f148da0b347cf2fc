#pragma once

#include <QString>
#include <QVector>

// One file of a download list: its address and the folder it goes into.
struct DownloadFileInfo
{
    QString url;
    QString dirPath;

    // "url:%1, dirPath:%2", for the logs (secret query values of the address masked).
    QString toString() const;
    // The texts of the entries joined with nothing in between.
    static QString toString(const QVector<DownloadFileInfo>& files);

    bool operator==(const DownloadFileInfo& other) const
    {
        return url == other.url && dirPath == other.dirPath;
    }
};

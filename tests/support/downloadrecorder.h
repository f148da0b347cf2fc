#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class NetWorkDownloadReplyHolder;

// Writes down every signal of a download handle in the order received: "start", "progress",
// "success", "failure:<code>", "finish", "abort" (consecutive progress reports as one word). The
// percentages and the success path are kept too.
class DownloadRecorder : public QObject
{
    Q_OBJECT
public:
    explicit DownloadRecorder(NetWorkDownloadReplyHolder* holder, QObject* parent = nullptr);

    QStringList events;
    QList<double> percents;
    QString filePath;

    bool ended() const; // "finish" or "abort" seen
    QString joined() const { return events.join(QLatin1Char(',')); }

private:
    void add(const QString& event);
};

// Files directly inside folder, hidden ones included (a temporary download file shows here).
QStringList filesIn(const QString& folder);

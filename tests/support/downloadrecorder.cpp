/*
 * Turns the signals of one download handle into a list of words that a test can compare, and lists
 * the files of a folder. The connections made in the constructor append through add(), so events
 * keeps the order in which the signals were handled.
 */
#include "support/downloadrecorder.h"

#include "mgr/http/networkdownloadreplyholder.h"

#include <QDir>

DownloadRecorder::DownloadRecorder(NetWorkDownloadReplyHolder* holder, QObject* parent)
    : QObject(parent)
{
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_onStart, this, [this] { add(QStringLiteral("start")); });
    // percents gets each report, while events gets one word per run: progress, progress, success
    // reads "progress,success". A report that follows another event starts a new word.
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this, [this](double percent) {
        percents.append(percent);
        if (events.isEmpty() || events.last() != QLatin1String("progress"))
            add(QStringLiteral("progress"));
    });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, [this](const QString& path) {
        filePath = path;
        add(QStringLiteral("success"));
    });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
        [this](int code) { add(QStringLiteral("failure:%1").arg(code)); });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, this,
        [this] { add(QStringLiteral("finish")); });
    connect(
        holder, &NetWorkDownloadReplyHolder::signal_abort, this, [this] { add(QStringLiteral("abort")); });
}

bool DownloadRecorder::ended() const
{
    return events.contains(QLatin1String("finish")) || events.contains(QLatin1String("abort"));
}

void DownloadRecorder::add(const QString& event)
{
    events.append(event);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

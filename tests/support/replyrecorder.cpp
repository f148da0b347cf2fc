/*
 * Translates the signals of two kinds of reply holder into words in one list, so that a test can
 * compare the course of a request as a single string. Each constructor serves one kind, and
 * ended() looks for the closing words. Signals sent before the recorder exists are lost, so it has
 * to be created before the holder emits.
 */
#include "support/replyrecorder.h"

#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/networkreplyholder.h"

ReplyRecorder::ReplyRecorder(EntityNetworkReplyHolder* holder, QObject* parent)
    : QObject(parent)
{
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, [this] { events << "start"; });
    connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, [this](const QString& body) {
        events << "raw";
        // Raw and success bodies share one list, so a reply that emits both leaves two entries.
        bodies << body;
    });
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, [this](const QString& body) {
        events << "success";
        bodies << body;
    });
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity& entity) {
        // Code 7 with the text "denied" becomes "failure:7:denied". The message is inserted last,
        // so percent signs in it stay as they are.
        events << QStringLiteral("failure:%1:%2").arg(entity.errorCode).arg(entity.errorMsg);
    });
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
    connect(holder, &EntityNetworkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
}

ReplyRecorder::ReplyRecorder(NetWorkReplyHolder* holder, QObject* parent)
    : QObject(parent)
{
    connect(holder, &NetWorkReplyHolder::signal_onStart, this, [this] { events << "start"; });
    connect(holder, &NetWorkReplyHolder::signal_onSuccess, this, [this](const QString& body) {
        events << "success";
        bodies << body;
    });
    connect(holder, &NetWorkReplyHolder::signal_onFailure, this,
        [this](int code) { events << QStringLiteral("failure:%1").arg(code); });
    connect(holder, &NetWorkReplyHolder::signal_onFinish, this, [this] { events << "finish"; });
    connect(holder, &NetWorkReplyHolder::signal_onAbort, this, [this] { events << "abort"; });
    // How many progress signals come depends on how the data arrives; counting them apart keeps
    // `events` comparable.
    connect(holder, &NetWorkReplyHolder::signal_downloadProgress, this, [this] { ++progressCount; });
}

bool ReplyRecorder::ended() const
{
    // Whole entries are compared, so a failure message containing "finish" does not count, and a
    // failure alone is not an end.
    return events.contains(QStringLiteral("finish")) || events.contains(QStringLiteral("abort"));
}

#pragma once

#include <QJsonObject>
#include <QString>

// The small replies and the one request record of the operator's API.

// Fast-land token reply. url is the one-time sign-in token that the web URLs carry after "token=";
// fastland_id names the same token for the web pages that ask for it. Both are secrets.
struct WebUrlEntity
{
    QString url;
    QString fastland_id;

    static constexpr bool kJsonCarriesCredentials = true;
    static QString jsonTypeName() { return QStringLiteral("WebUrlEntity"); }
    void readJson(const QJsonObject& json);
};

// Chat picture upload reply: url is the address of the stored picture.
struct chatPicUrlInfo
{
    QString key;
    QString url;

    void readJson(const QJsonObject& json);
};

// Award record reply.
struct ReveiveAwardInfo
{
    QString time;

    void readJson(const QJsonObject& json);
};

// One usage event of the event report ("/Public/kv").
struct LogEventEntity
{
    QString type;
    QString key;
    QString value;

    // {"type", "key", "value"}
    QJsonObject toJson() const;
    void readJson(const QJsonObject& json);
};

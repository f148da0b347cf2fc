#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class EntityNetworkReplyHolder;
class NetWorkReplyHolder;

// Writes down every signal of a reply handle as a short word, in the order received:
// "start", "raw", "success", "failure:<code>" (raw handle) or "failure:<code>:<message>" (API
// handle), "finish", "abort", "progress". The texts of raw/success are kept in `bodies`.
class ReplyRecorder : public QObject
{
    Q_OBJECT
public:
    explicit ReplyRecorder(EntityNetworkReplyHolder* holder, QObject* parent = nullptr);
    explicit ReplyRecorder(NetWorkReplyHolder* holder, QObject* parent = nullptr);

    QStringList events; // progress events are left out of this list
    QStringList bodies;
    int progressCount = 0;

    // True once a request has ended: "finish" or "abort" was seen.
    bool ended() const;
    QString joined() const { return events.join(QLatin1Char(',')); }
};

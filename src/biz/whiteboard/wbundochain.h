#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

// What undo needs to know of one drawing on a page: its owner, whether it is a pen stroke, and a
// stroke's first and last point (page units).
struct WbDrawRecord
{
    QString owner;
    bool isStroke = false;
    bool hasPoints = false;
    QPoint firstPoint;
    QPoint lastPoint;

    static WbDrawRecord stroke(const QString& owner, const QVector<QPoint>& points);
    static WbDrawRecord text(const QString& owner);
};

// Which drawings of one page an undo removes. A page is given oldest first; results are indices
// into it.
namespace WbUndoChain {

// The local undo: the newest drawing owned by `localUid`, or -1 when the page holds none.
int localUndo(const QVector<WbDrawRecord>& page, const QString& localUid);

// A received undo from `senderUid`: the newest drawing of the sender (of anybody but the local user
// when `senderUid` is empty) and, when that is a stroke, every older stroke of the same owner
// whose last point equals the first point of the stroke removed after it, so every piece of one
// split stroke goes. Text drawings met on the way are skipped. Newest first; empty when nothing
// matches.
QVector<int> remoteUndo(const QVector<WbDrawRecord>& page, const QString& localUid, const QString& senderUid);

} // namespace WbUndoChain

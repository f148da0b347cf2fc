/*
 * Picks the drawings of one page that an undo takes away, without changing the page. The builders
 * reduce a drawing to its owner and, for a stroke with points, its two ends; localUndo and
 * remoteUndo then search those records from the newest backwards.
 */
#include "biz/whiteboard/wbundochain.h"

WbDrawRecord WbDrawRecord::stroke(const QString& owner, const QVector<QPoint>& points)
{
    WbDrawRecord record;
    record.owner = owner;
    record.isStroke = true;
    record.hasPoints = !points.isEmpty();
    if (record.hasPoints) {
        record.firstPoint = points.first();
        record.lastPoint = points.last();
    }
    return record;
}

WbDrawRecord WbDrawRecord::text(const QString& owner)
{
    WbDrawRecord record;
    record.owner = owner;
    return record;
}

namespace WbUndoChain {

int localUndo(const QVector<WbDrawRecord>& page, const QString& localUid)
{
    for (int i = page.size() - 1; i >= 0; --i) {
        if (page.at(i).owner == localUid)
            return i;
    }
    return -1;
}

QVector<int> remoteUndo(const QVector<WbDrawRecord>& page, const QString& localUid, const QString& senderUid)
{
    QVector<int> removed;
    int newest = page.size() - 1;
    for (; newest >= 0; --newest) {
        const QString& owner = page.at(newest).owner;
        if (owner != localUid && (senderUid.isEmpty() || owner == senderUid))
            break;
    }
    if (newest < 0)
        return removed;
    removed.append(newest);
    const WbDrawRecord& first = page.at(newest);
    if (!first.isStroke || !first.hasPoints)
        return removed;

    // The point where an older stroke must end to count as the piece before. With strokes A-B, B-C
    // and C-D of one owner at 0, 1 and 2, this goes from C to B to A and the result is 2, 1, 0.
    QPoint remembered = first.firstPoint;
    for (int i = newest - 1; i >= 0; --i) {
        const WbDrawRecord& record = page.at(i);
        if (!record.isStroke || !record.hasPoints || record.owner != first.owner)
            continue;
        if (record.lastPoint == remembered) {
            removed.append(i);
            remembered = record.firstPoint;
        }
    }
    return removed;
}

} // namespace WbUndoChain

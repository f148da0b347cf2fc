#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

class DrawLayer;

// The drawings of every page (0-based index), each page in the order they were added. The store
// owns the units and deletes them.
class DrawPageStore
{
public:
    DrawPageStore() = default;
    ~DrawPageStore();
    DrawPageStore(const DrawPageStore&) = delete;
    DrawPageStore& operator=(const DrawPageStore&) = delete;

    // Appends the unit to the page; a null unit is ignored.
    void add(int page, DrawLayer* unit);
    // Another member's unit: appended while the page holds fewer than maxUnits drawings; otherwise
    // deleted and false. The first refusal is logged; the next is logged again only after the page
    // has lost drawings (a flood against a full page makes one line, not one a message).
    bool addReceived(int page, DrawLayer* unit, int maxUnits);
    // The page's units, oldest first (empty for a page without any).
    QVector<DrawLayer*> units(int page) const;
    int unitCount(int page) const;
    QList<int> pages() const { return m_pages.keys(); }
    // Of the operations that took drawings away (units are otherwise only appended), counted over
    // every page: the count as it stood after the last one that took drawings off this page. Equal
    // values mean the page lost nothing in between, so a picture of it only needs the units added
    // since.
    quint64 removals(int page) const;

    // Whether the page holds a drawing of unit's owner that looks the same (a stroke of the same
    // pen, colour and points; a text box of the same text, box, colour and font).
    bool holdsSame(int page, const DrawLayer& unit) const;

    // Deletes every unit of the page.
    void clearPage(int page);
    // Deletes every unit of every page.
    void clear();
    // Deletes the page's units owned by uid (exact comparison).
    void removeUserUnits(const QString& uid, int page);

    // The local undo: deletes the page's newest unit owned by localUid. False when there is none.
    bool undoOwn(int page, const QString& localUid);
    // A received undo: deletes the page's newest unit owned by senderUid and, when it is a stroke,
    // the earlier pieces of the same split stroke (see WbUndoChain). Returns how many units went.
    int undoRemote(int page, const QString& localUid, const QString& senderUid);

private:
    void removeAt(int page, const QVector<int>& indices);

    QMap<int, QVector<DrawLayer*>> m_pages;
    quint64 m_removals = 0; // every operation that took drawings away, counted
    QMap<int, quint64> m_pageRemovals; // per page, the count after its last removal
    quint64 m_clearedAt = 0; // the count after the last removal of every page
    QMap<int, quint64> m_fullLogged; // per page, the removal count when its refusal was logged
};

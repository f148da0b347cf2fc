#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QWidget;
class UserList;
class WidgetVideoItem;

// The video tiles of one classroom page, one per member in the order of the member list, so that a
// tile's position is its member's position: a student tile for a student, the teacher tile for the
// teacher, and a student tile for a member of any other role. The tiles belong to the page they were
// made on; the list only finds them.
class WidgetVideoItemList : public QObject
{
    Q_OBJECT
public:
    WidgetVideoItemList() = default;

    // Makes the tiles of the members, as children of parent.
    void init(const UserList& userList, QWidget* parent);
    // Forgets every tile (deleting none) and both indices.
    void clear();

    // Lookups; null, with a log line, outside the tiles.
    WidgetVideoItem* getCurUserWidget() const;
    WidgetVideoItem* getTeacherWidget() const;
    WidgetVideoItem* getWidgetByIdx(int idx) const;
    // The first tile whose member uid equals uid exactly.
    WidgetVideoItem* getWidgetByUid(QString uid) const;

    int count() const { return m_items.size(); }
    int teacherIdx() const { return m_teacherIdx; }
    int curUserIdx() const { return m_curUserIdx; }

private:
    bool inRange(int idx) const { return idx >= 0 && idx < m_items.size(); }

    // A tile that its page has already deleted reads as null.
    QVector<QPointer<WidgetVideoItem>> m_items;
    int m_teacherIdx = -1;
    int m_curUserIdx = -1;
};

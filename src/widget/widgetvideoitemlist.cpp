/*
 * Builds a tile for each member and finds it again by position or uid. init skips no member, so
 * the indices taken from the user list also fit m_items. The list owns no tile: one deleted
 * elsewhere stays as a null entry, which keeps the later positions right, and an index lookup then
 * returns null without a log line.
 */
#include "widget/widgetvideoitemlist.h"

#include "biz/im/imtext.h"
#include "utility/translatelanguage.h"
#include "utility/userlist.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"

#include <QtDebug>

// Tiles are appended after those already held, so clear() must come before a second init, or the
// positions would no longer match the members.
void WidgetVideoItemList::init(const UserList& userList, QWidget* parent)
{
    m_teacherIdx = userList.getTeacherIdx();
    m_curUserIdx = userList.getCurUserIdx();
    if (userList.getUserCount() < 1)
        return;
    for (int i = 0; i < userList.getUserCount(); ++i) {
        const UserInfo user = userList.getUserInfoByIdx(i);
        WidgetVideoItem* item = nullptr;
        if (user.userType == 2) {
            item = new WidgetVideoItemT(parent);
        } else {
            // An unexpected role is only logged; leaving the member out would shift the tiles
            // behind it.
            if (user.userType != 1) {
                qWarning("a member of role %d gets a student tile, idx:%d", user.userType, i);
            }
            item = new WidgetVideoItemS(parent);
        }
        item->setUserInfo(user);
        m_items.append(item);
        // Must follow setUserInfo, which writes the nickname into the same label. Only the label
        // changes; the tile's record keeps the real name.
        if (i == m_curUserIdx)
            item->setNickName(Translatelanguage::instance()->getText(QStringLiteral("Me")));
    }
}

void WidgetVideoItemList::clear()
{
    m_items.clear();
    m_teacherIdx = -1;
    m_curUserIdx = -1;
}

WidgetVideoItem* WidgetVideoItemList::getCurUserWidget() const
{
    // Also catches the -1 that stands before init and after clear().
    if (!inRange(m_curUserIdx)) {
        qCritical().noquote() << QStringLiteral(
            "curUserIdx is incorrect, you may not initialized. curUserIdx:%1")
                                     .arg(m_curUserIdx);
        return nullptr;
    }
    return m_items.at(m_curUserIdx);
}

WidgetVideoItem* WidgetVideoItemList::getTeacherWidget() const
{
    if (!inRange(m_teacherIdx)) {
        qCritical().noquote() << QStringLiteral(
            "teacherIdx is incorrect, you may not initialized. teacheIdx:%1")
                                     .arg(m_teacherIdx);
        return nullptr;
    }
    return m_items.at(m_teacherIdx);
}

WidgetVideoItem* WidgetVideoItemList::getWidgetByIdx(int idx) const
{
    if (!inRange(idx)) {
        qCritical().noquote() << QStringLiteral("idx is incorrect. idx:%1").arg(idx);
        return nullptr;
    }
    return m_items.at(idx);
}

WidgetVideoItem* WidgetVideoItemList::getWidgetByUid(QString uid) const
{
    for (const QPointer<WidgetVideoItem>& item : m_items) {
        // The null test comes first because a tile may have been deleted since init.
        if (item && item->getUserInfo().uid == uid)
            return item;
    }
    qInfo().noquote() << QStringLiteral("not found WidgetVideoItem, uid:%1").arg(ImText::cut(uid));
    return nullptr;
}

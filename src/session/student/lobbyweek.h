#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QDate>
#include <QList>
#include <array>

// The week strip of the student lobby without its widgets. The booked-lesson summary covers four
// weeks of day slots: slot 0 is the Monday two weeks before this week's Monday, slot 27 the Sunday
// of next week. One week of seven columns (0 = Monday) is on show, chosen by its offset from this
// week, -2 to +1; column i of the week with offset w is slot 14 + 7w + i.
class LobbyWeek
{
public:
    static constexpr int kDaySlots = 28;
    static constexpr int kDays = 7;
    static constexpr int kFirstOffset = -2;
    static constexpr int kLastOffset = 1;

    int weekOffset() const { return m_offset; }
    // Whether the week before / after the one on show may be shown (the buttons' enabled state).
    bool canGoBack() const { return m_offset > kFirstOffset; }
    bool canGoForward() const { return m_offset < kLastOffset; }
    // One week back or forward; false, and nothing changes, at the limits.
    bool goBack();
    bool goForward();
    // The column to select after a move: today's on this week, Monday on any other.
    int columnAfterMove(const QDate& today) const;

    // Monday = 0 ... Sunday = 6.
    static int todayColumn(const QDate& today) { return today.dayOfWeek() - 1; }
    // The Monday of the week on show.
    QDate mondayOnShow(const QDate& today) const;
    QDate dateOf(const QDate& today, int column) const { return mondayOnShow(today).addDays(column); }
    // The day slot of a column of the week on show; -1 for a column outside 0..6.
    int slotOf(int column) const;

    // Takes the summary reply: entry k fills slot k. Entries past the 28th are ignored; slots the
    // reply does not reach count no lessons and have no day. Returns the number of slots filled.
    int fill(const QList<BriefBookedClassEntity>& days);
    // The booked lessons of a column of the week on show (0 when the reply did not cover it).
    int classCount(int column) const;
    // Whether the last reply gave the column's day; its server day stamp, passed back as "date".
    bool hasDay(int column) const;
    qint64 dayStamp(int column) const;

private:
    int m_offset = 0;
    int m_filled = 0;
    std::array<qint32, kDaySlots> m_counts {};
    std::array<qint64, kDaySlots> m_stamps {};
};

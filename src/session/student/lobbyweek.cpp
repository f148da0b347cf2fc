/*
 * Maps the seven columns on show to slots of the last summary reply. Moving changes only the
 * offset, so the filled data serves all four weeks; m_filled marks where that data ends.
 */
#include "session/student/lobbyweek.h"

bool LobbyWeek::goBack()
{
    if (!canGoBack())
        return false;
    --m_offset;
    return true;
}

bool LobbyWeek::goForward()
{
    if (!canGoForward())
        return false;
    ++m_offset;
    return true;
}

int LobbyWeek::columnAfterMove(const QDate& today) const
{
    return m_offset == 0 ? todayColumn(today) : 0;
}

QDate LobbyWeek::mondayOnShow(const QDate& today) const
{
    // For a Thursday (day 4) and offset -1 this adds -3 - 7 = -10 days.
    return today.addDays(-(today.dayOfWeek() - 1) + 7 * m_offset);
}

int LobbyWeek::slotOf(int column) const
{
    if (column < 0 || column >= kDays)
        return -1;
    // The extremes are 14 - 14 + 0 = 0 and 14 + 7 + 6 = 27, so a slot stays within the arrays.
    return 14 + 7 * m_offset + column;
}

int LobbyWeek::fill(const QList<BriefBookedClassEntity>& days)
{
    // Cleared first, so a shorter reply leaves no values of the previous one behind.
    m_counts.fill(0);
    m_stamps.fill(0);
    m_filled = qMin(days.size(), kDaySlots);
    for (int k = 0; k < m_filled; ++k) {
        m_stamps[k] = days.at(k).date_time;
        m_counts[k] = days.at(k).class_num;
    }
    return m_filled;
}

int LobbyWeek::classCount(int column) const
{
    const int slot = slotOf(column);
    // The -1 of a column out of range fails the first test, before the array is indexed.
    return slot >= 0 && slot < m_filled ? m_counts[slot] : 0;
}

bool LobbyWeek::hasDay(int column) const
{
    const int slot = slotOf(column);
    return slot >= 0 && slot < m_filled;
}

qint64 LobbyWeek::dayStamp(int column) const
{
    return hasDay(column) ? m_stamps[slotOf(column)] : 0;
}

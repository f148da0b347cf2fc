#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QList>

// The lessons of one day in the lobby's two sections: booked (status "1" or "2") and finished (any
// other status), each in the order of the reply.
struct DayLessons
{
    QList<BookedCourseDetail> booked;
    QList<BookedCourseDetail> finished;

    static bool isBooked(const BookedCourseDetail& lesson);
    static DayLessons split(const QList<BookedCourseDetail>& lessons);
};

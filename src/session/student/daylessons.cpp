/*
 * Sorts a day's lessons in one pass; the status is compared as text, so an empty or unfamiliar one
 * counts as finished.
 */
#include "session/student/daylessons.h"

bool DayLessons::isBooked(const BookedCourseDetail& lesson)
{
    return lesson.status == QLatin1String("1") || lesson.status == QLatin1String("2");
}

DayLessons DayLessons::split(const QList<BookedCourseDetail>& lessons)
{
    DayLessons day;
    for (const BookedCourseDetail& lesson : lessons)
        (isBooked(lesson) ? day.booked : day.finished).append(lesson);
    return day;
}

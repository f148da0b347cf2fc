#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QDateTime>
#include <QString>
#include <functional>

// What a lesson card shows and what its join button does, decided from the lesson and the local
// time, without the card's widgets.
class LessonCardRules
{
public:
    // The left button: the preparation page before the lesson, nothing while it runs, the review page
    // after it.
    enum class LeftButton
    {
        Prepare,
        Hidden,
        Review,
    };

    // The card's texts and buttons at one moment.
    struct View
    {
        QString unitText; // the unit name cut or padded to 40 characters, or "未选教材"
        QString unitToolTip; // the full unit name
        QString timeText; // start time, "hh:mm" local
        QString platformText; // empty: the form's own text stays
        QString platformKey; // a UI text key to show instead of platformText, or empty
        bool joinVisible = false;
        bool joinIsRecording = false; // the join button opens the recording
        LeftButton left = LeftButton::Prepare;
    };

    // Where a click on the join button leads.
    enum class JoinOutcome
    {
        NoRecordingBox, // recordings start with lessons of 2018-05-26
        RecordingPage, // fetch a token and open the recording page
        RecordingOtherPlatformBox, // only lessons in our own classroom have recordings
        NotTodayBox, // a lesson of another day cannot be entered
        ChangePlatformBox, // the lesson runs on another platform
        Join, // enter the lesson
    };

    // The platform of our own classroom; the only one the lobby enters.
    static const QString kOwnPlatform;
    static constexpr int kUnitChars = 40;

    // Seconds a lesson runs: 1020 for a free trial ("0" or "1"), else 1500.
    static int lessonLengthSecs(const QString& freeTry);
    // The unit name as the card shows it: at most 40 characters it is padded with blanks to 40;
    // longer, it is cut to its first 40 characters, or 39 when its length is odd. Characters are
    // Unicode code points, so a cut never splits one. Empty: "未选教材".
    static QString unitText(const QString& unitName);
    // The moment the recording is offered: 10:00 local time on the day after the lesson's day.
    static QDateTime recordingTime(qint64 beginSecs);
    static qint64 beginSecs(const BookedCourseDetail& lesson);

    static View decide(const BookedCourseDetail& lesson, const QDateTime& now);
    static JoinOutcome joinOutcome(
        const BookedCourseDetail& lesson, bool joinIsRecording, const QDate& today);

    // The time the cards decide by: the system clock unless a test sets another. An empty clock
    // restores the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
    static QDateTime now();
};

/*
 * Derives a lesson card's content and the effect of its join button from the lesson's text fields
 * and a time. decide fills a View for one moment; joinOutcome judges a click by a recording flag
 * like the View's and by the day. Both take the time as an argument and never read the clock
 * themselves; now supplies it. Begin times are epoch seconds, turned into local time for days and
 * hours.
 */
#include "session/student/lessoncardrules.h"

#include <QVector>

namespace {

LessonCardRules::Clock& cardClock()
{
    // Starts empty, which now takes as the system clock. Being local to the function, it is built
    // on first use, whatever the order of static initialisation.
    static LessonCardRules::Clock current;
    return current;
}

// The first day whose lessons have recordings.
const QDate kFirstRecordedDay(2018, 5, 26);

} // namespace

const QString LessonCardRules::kOwnPlatform = QStringLiteral("11");

int LessonCardRules::lessonLengthSecs(const QString& freeTry)
{
    return freeTry == QLatin1String("0") || freeTry == QLatin1String("1") ? 1020 : 1500;
}

QString LessonCardRules::unitText(const QString& unitName)
{
    if (unitName.isEmpty())
        return QStringLiteral("未选教材");
    QVector<uint> chars = unitName.toUcs4();
    const int length = chars.size();
    if (length <= kUnitChars)
        return unitName + QString(kUnitChars - length, QLatin1Char(' '));
    // A name of 45 characters is cut to 39, one of 46 to 40.
    chars.resize(length % 2 == 1 ? kUnitChars - 1 : kUnitChars);
    return QString::fromUcs4(chars.constData(), chars.size());
}

qint64 LessonCardRules::beginSecs(const BookedCourseDetail& lesson)
{
    // The lesson's begin time as a 32-bit number; anything else counts as 0.
    bool ok = false;
    const int secs = lesson.begin_time.toInt(&ok);
    // With 0 a lesson looks long past: decide offers a recording, and joinOutcome, given that
    // flag, answers NoRecordingBox.
    return ok ? secs : 0;
}

QDateTime LessonCardRules::recordingTime(qint64 beginSecs)
{
    // Lessons at 08:00 and at 23:30 on 1 June both get 10:00 on 2 June, because only the date
    // counts.
    const QDate day = QDateTime::fromSecsSinceEpoch(beginSecs).date().addDays(1);
    return QDateTime(day, QTime(10, 0, 0));
}

LessonCardRules::View LessonCardRules::decide(const BookedCourseDetail& lesson, const QDateTime& now)
{
    View view;
    view.unitText = unitText(lesson.materials.mname);
    view.unitToolTip = lesson.materials.mname;
    const qint64 begin = beginSecs(lesson);
    view.timeText = QDateTime::fromSecsSinceEpoch(begin).toString(QStringLiteral("hh:mm"));

    // Any other tool leaves both platform fields empty.
    if (lesson.use_tool == kOwnPlatform)
        view.platformText = QStringLiteral("Norvale platform");
    else if (lesson.use_tool == QLatin1String("9"))
        view.platformKey = QStringLiteral("oldPlatform");
    else if (lesson.use_tool == QLatin1String("1"))
        view.platformText = QStringLiteral("SKYPE");
    else if (lesson.use_tool == QLatin1String("2"))
        view.platformText = QStringLiteral("QQ");

    const bool anyTime = lesson.class_type == QLatin1String("0");
    view.joinVisible = anyTime || lesson.status == QLatin1String("1") || lesson.status == QLatin1String("2");
    const qint64 nowSecs = now.toSecsSinceEpoch();
    // This comes after the status rule and overrides it, so a join button hidden by its status
    // appears again as a recording button. At exactly 10:00:00 the comparison is still false.
    if (recordingTime(begin).toSecsSinceEpoch() < nowSecs) {
        view.joinIsRecording = true;
        view.joinVisible = true;
    }

    // For a 1500-second lesson the button is hidden from begin to begin + 1500, both included, and
    // Review starts one second later. Class type "0" stays at Prepare however late it is.
    if (anyTime || nowSecs < begin)
        view.left = LeftButton::Prepare;
    else if (nowSecs <= begin + lessonLengthSecs(lesson.free_try))
        view.left = LeftButton::Hidden;
    else
        view.left = LeftButton::Review;
    return view;
}

LessonCardRules::JoinOutcome LessonCardRules::joinOutcome(
    const BookedCourseDetail& lesson, bool joinIsRecording, const QDate& today)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(beginSecs(lesson)).date();
    if (joinIsRecording) {
        // The date is tested before the platform, so an early lesson on another platform also ends
        // in NoRecordingBox.
        if (day < kFirstRecordedDay)
            return JoinOutcome::NoRecordingBox;
        return lesson.use_tool == kOwnPlatform ? JoinOutcome::RecordingPage
                                               : JoinOutcome::RecordingOtherPlatformBox;
    }
    if (day != today)
        return JoinOutcome::NotTodayBox;
    if (lesson.use_tool != kOwnPlatform)
        return JoinOutcome::ChangePlatformBox;
    return JoinOutcome::Join;
}

void LessonCardRules::setClock(Clock clock)
{
    cardClock() = std::move(clock);
}

QDateTime LessonCardRules::now()
{
    return cardClock() ? cardClock()() : QDateTime::currentDateTime();
}

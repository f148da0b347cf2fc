/*
 * Turns lesson and student data into the rows, colours, texts and choices the teacher lobby
 * displays. The functions hold no state and depend on their arguments, apart from the machine's
 * time zone in the local time text. A lesson's status is first reduced to a row state by
 * classState, and text and colours are then chosen from that state. Selection and the class-id
 * list work on the raw lessons instead, and their indexes are row numbers.
 */
#include "session/teacher/teacherlobbyrules.h"

#include "biz/httpapi/entity/studentsinfoitemif.h"
#include "utility/timeutil.h"

namespace {

// A fixed offset is enough because Beijing time has no daylight saving.
constexpr qint64 kBeijingOffsetSecs = 8 * 3600;

const char kLabelFont[] = "<font color=\"#999999\" text-align=\"left\" font-size = \"14px\">";

// A caption and a value of the card's rich-text lines; the value is escaped.
QString richLine(const QString& caption, const QString& value, const char* valueColour = "black")
{
    // The caption and colour go in unescaped, so they must be fixed texts. A value such as "<b>"
    // becomes "&lt;b&gt;" and is shown literally.
    return QLatin1String(kLabelFont) + caption + QStringLiteral("</font>") + QStringLiteral("<font color=\"")
        + QLatin1String(valueColour) + QStringLiteral("\">") + value.toHtmlEscaped()
        + QStringLiteral("</font>");
}

} // namespace

namespace TeacherLobbyRules {

// The started flag matters for status 0 alone. Status 4, negative values and unknown codes all end
// as RowClosed.
int classState(int status, bool started)
{
    switch (status) {
    case 0:
        return started ? RowOpenedPast : RowOpened;
    case 1:
    case 2:
        return RowBooked;
    case 3:
    case 5:
    case 6:
        return RowBookedPast;
    default:
        return RowClosed;
    }
}

QString stateText(int state)
{
    switch (state) {
    case RowOpened:
    case RowOpenedPast:
        return QStringLiteral("Opened");
    case RowBooked:
    case RowBookedPast:
        return QStringLiteral("Booked");
    default:
        return QStringLiteral("Closed");
    }
}

QString rowTextColor(int state)
{
    // Past rows share their wording with current ones, so the grey colour is what tells them
    // apart.
    return state == RowOpened || state == RowBooked ? QStringLiteral("#2f3244") : QStringLiteral("#999999");
}

QString badgeBackground(int state)
{
    switch (state) {
    case RowOpened:
        return QStringLiteral("rgba(33, 181, 115, 1)");
    case RowBooked:
        return QStringLiteral("rgba(255, 123, 172, 1)");
    default:
        return QStringLiteral("#bec8c8");
    }
}

QString badgeStyle(int state, bool selected)
{
    const QString background = selected ? QStringLiteral("rgba(198, 76, 59, 0.9)") : badgeBackground(state);
    return QStringLiteral(
        "QLabel { font-size: 17px; border-radius: 5px; color: white; background-color: %1; }")
        .arg(background);
}

int rowToSelect(const QList<TeacherClassListEntity>& lessons, int selectedBeginTime)
{
    // One pass finds both candidates, and the begin time wins whatever that lesson's status is.
    // With begin times 100, 200, 300 and statuses 0, 1, 2, a selected time of 300 gives row 2,
    // while 999 matches nothing and gives row 1.
    int sameBegin = -1;
    int firstBooked = -1;
    for (int i = 0; i < lessons.size(); ++i) {
        const TeacherClassListEntity& lesson = lessons.at(i);
        if (sameBegin < 0 && lesson.begin_time == selectedBeginTime)
            sameBegin = i;
        if (firstBooked < 0 && (lesson.status == 1 || lesson.status == 2))
            firstBooked = i;
    }
    return sameBegin >= 0 ? sameBegin : firstBooked;
}

int rowForClassId(const QStringList& rowClassIds, const QString& classId)
{
    const int found = rowClassIds.indexOf(classId);
    // For an empty list the fallback works out as 0 - 1 = -1, so no separate test is needed.
    return found >= 0 ? found : rowClassIds.size() - 1;
}

QStringList dayClassIds(const QList<TeacherClassListEntity>& lessons)
{
    QStringList ids;
    // Unbooked lessons keep a place in the list so that positions still match rows and a gap
    // breaks continuity. Lessons a, b, c with statuses 1, 0, 2 give {"a", "", "c"}, so
    // ContinuousClassSwitch::nextClassId finds nothing to follow a.
    for (const TeacherClassListEntity& lesson : lessons)
        ids.append(lesson.status >= 1 ? lesson.id : QString());
    return ids;
}

QString platformText(int useTool)
{
    switch (useTool) {
    case 1:
        return QStringLiteral("SKYPE");
    case 2:
        return QStringLiteral("QQ");
    case 9:
        return QStringLiteral("Old platform");
    case kOwnPlatform:
        return QStringLiteral("Norvale platform");
    default:
        return QString();
    }
}

bool startAllowed(int useTool)
{
    return useTool == kOwnPlatform;
}

bool joinButtonActive(int status, int useTool)
{
    // Any positive status passes, including those classState treats as past.
    return status > 0 && startAllowed(useTool);
}

QString joinButtonStyle(bool active)
{
    if (active) {
        return QStringLiteral("QPushButton { border-radius: 6px; background-color: #f06450; color: white; "
                              "font-size: 18px; }\nQPushButton:hover { background-color: #ff8278; }");
    }
    return QStringLiteral(
        "QPushButton { border-radius: 6px; background-color: #dcd2d2; color: white; font-size: 18px; }");
}

QDateTime beijingDateTime(qint64 epochSecs)
{
    // The shifted value reads correctly as Beijing clock time but is a moment 28800 seconds too
    // late, so use it for display and not for comparing times. Epoch second 57600, 16:00 UTC,
    // becomes 86400 and reads as 00:00 on the next day, which moves the date as well.
    return QDateTime::fromSecsSinceEpoch(epochSecs + kBeijingOffsetSecs, Qt::UTC);
}

QString beijingTimeText(qint64 beginTime)
{
    return beijingDateTime(beginTime).toString(QStringLiteral("hh:mm"));
}

QString beijingDateText(qint64 beginTime)
{
    return QStringLiteral("(") + beijingDateTime(beginTime).toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(")");
}

QString beijingAndLocalText(qint64 beginTime)
{
    const QString pattern = QStringLiteral("yyyy-MM-dd hh:mm");
    // The local part starts from the unshifted seconds, since Qt applies the machine's own zone;
    // using the shifted value would add eight hours too many.
    return QStringLiteral("(Beijing Time ") + beijingDateTime(beginTime).toString(pattern)
        + QStringLiteral(")   (Local Time ")
        + QDateTime::fromSecsSinceEpoch(beginTime, Qt::LocalTime).toString(pattern) + QStringLiteral(")");
}

QPair<QString, QString> clockParts(qint64 epochMSecs)
{
    const QStringList parts
        = TimeUtil::formatMSecsUtc8(QStringLiteral("hh:mm"), epochMSecs).split(QLatin1Char(':'));
    // value() returns an empty text for a missing part where at() would fail. "09:05" gives "09"
    // and "05".
    return {parts.value(0), parts.value(1)};
}

QVector<DownloadFileInfo> materialFiles(const materialDetailsInfoEntity& material, const QString& folder)
{
    QVector<DownloadFileInfo> files;
    // One entry per address, repeats included; a material without audio gives an empty list.
    for (const QString& url : material.voice)
        files.append(DownloadFileInfo {url, folder});
    return files;
}

StudentCardTexts studentCardTexts(const StudentsInfoItemIf& student)
{
    StudentCardTexts texts;
    texts.name = student.getName();
    texts.grade = student.getGrade();
    texts.age = richLine(QStringLiteral("Age: "), student.getAge());
    texts.uid = richLine(QStringLiteral("ID: "), student.getUid());
    const QString qq = student.getQQ();
    if (!qq.isEmpty())
        texts.accounts += richLine(QStringLiteral("QQ: "), qq);
    const QString skype = student.getSkype();
    if (!skype.isEmpty()) {
        // The leading space separates the two accounts on one line, so it is left out when no QQ
        // entry comes before.
        texts.accounts += richLine(
            texts.accounts.isEmpty() ? QStringLiteral("Skype: ") : QStringLiteral(" Skype: "), skype);
    }
    const QString intention = student.getIntention();
    if (!intention.isEmpty())
        texts.intention = richLine(QStringLiteral("Intention: "), intention);
    // The comparison is exact and case-sensitive; any other text, an empty one included, gives
    // false.
    texts.male = student.getGender() == QLatin1String("Boy");
    return texts;
}

} // namespace TeacherLobbyRules

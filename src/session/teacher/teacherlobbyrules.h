#pragma once

#include "biz/httpapi/entity/teacherlobbyentity.h"
#include "utility/download/downloadfileinfo.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class StudentsInfoItemIf;

// The decisions of the teacher lobby that need no window: the state of a day-list row, which row is
// selected after the list is loaded, the teaching platform of a lesson and whether it can be
// started here, the lesson times at Beijing time (the operator's time) and in local time, the
// texts of a student card and the audio files of a lesson's material.
namespace TeacherLobbyRules {

// Row states of the day list.
enum RowState
{
    RowOpened = 0, // open, not begun
    RowBooked = 1, // booked by students (status 1 or 2)
    RowBookedPast = 2, // status 3, 5 or 6
    RowOpenedPast = 3, // open and already begun
    RowClosed = -1, // any other status
};

// The row state from the lesson's status and whether it has begun (now at or after begin_time).
int classState(int status, bool started);
// "Opened", "Booked" or "Closed".
QString stateText(int state);
// The row text colour at rest: "#2f3244" for states 0 and 1, "#999999" otherwise.
QString rowTextColor(int state);
// The badge background at rest.
QString badgeBackground(int state);
// The badge style: white 17px text on the state's background, or on the selected colour.
QString badgeStyle(int state, bool selected);

// The row to make current after the day list arrives: the first lesson that begins at
// selectedBeginTime (the lesson shown before the reload), else the first booked one (status 1 or
// 2), else -1.
int rowToSelect(const QList<TeacherClassListEntity>& lessons, int selectedBeginTime);
// The row of a lesson being entered: the first row with that id, else the last row, else -1 for an
// empty list.
int rowForClassId(const QStringList& rowClassIds, const QString& classId);
// The day's class ids for the continuous-class switch, one per lesson in list order: the id of a
// lesson with status 1 or more, an empty text for the others.
QStringList dayClassIds(const QList<TeacherClassListEntity>& lessons);

// The platform (use_tool) of this system's own classroom, the only one a lesson starts on here.
constexpr int kOwnPlatform = 11;
// The text of a platform code; empty for a code that has none (the label keeps its text).
QString platformText(int useTool);
bool startAllowed(int useTool);
// The start button is shown active (red) for a lesson with status above 0 on the own platform.
bool joinButtonActive(int status, int useTool);
QString joinButtonStyle(bool active);

// Beijing time: the epoch seconds plus 28800 taken as a UTC date-time.
QDateTime beijingDateTime(qint64 epochSecs);
// "hh:mm" of the lesson's start at Beijing time.
QString beijingTimeText(qint64 beginTime);
// "(yyyy-MM-dd)" of the lesson's start at Beijing time.
QString beijingDateText(qint64 beginTime);
// "(Beijing Time yyyy-MM-dd hh:mm)   (Local Time yyyy-MM-dd hh:mm)".
QString beijingAndLocalText(qint64 beginTime);
// The hour and minute of the clock at Beijing time for a moment in milliseconds since the epoch.
QPair<QString, QString> clockParts(qint64 epochMSecs);

// The audio files of a lesson's material, in order, each into `folder`.
QVector<DownloadFileInfo> materialFiles(const materialDetailsInfoEntity& material, const QString& folder);

// The texts of a student card. Values the student supplied are escaped wherever they go into
// rich text; name and grade are shown as plain text.
struct StudentCardTexts
{
    QString name; // plain text
    QString grade; // plain text
    QString age; // rich text
    QString uid; // rich text
    QString accounts; // rich text; empty: no account line
    QString intention; // rich text; empty: no intention line
    bool male = false;
};
StudentCardTexts studentCardTexts(const StudentsInfoItemIf& student);

// The failures of the day-list request: 404 means no lesson that day; 401 means the session is no
// longer accepted and the teacher is asked to sign in again.
constexpr int kNoLessonCode = 404;
constexpr int kSessionRefusedCode = 401;

} // namespace TeacherLobbyRules

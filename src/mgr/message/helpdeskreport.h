#pragma once

#include "mgr/message/chatmsg.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What the two help-desk forms put into a report (code 610).
namespace HelpdeskReport {

// Problem categories of `issueTags`.
enum IssueTag
{
    IssueTag_Audio = 1,
    IssueTag_Camera = 2,
    IssueTag_Network = 3,
    IssueTag_Material = 4,
    IssueTag_Platform = 5,
    IssueTag_Other = 6,
};

// The eight problem labels of the student's form, in form order.
const QStringList& studentProblemLabels();
// The category a student problem label sends; 0 for a text that is no label.
int studentProblemCategory(const QString& label);

// The student's report: the signed-in student (user type 1) as the one user, the categories of the
// ticked problems (each once, first ticked first), the ticked labels joined by ";" followed, when
// the "other" problem is ticked, by ":" and `otherText`; no images. False, with `out` untouched,
// when "other" is ticked and `otherText` is blank (the form then asks for a description).
bool buildStudentReport(const QString& classId, const QString& studentUid, const QStringList& tickedLabels,
    const QString& otherText, HelpdeskTeacherEntiry& out);

// The teacher's report: the ticked members, the ticked categories, the typed text and the uploaded
// screenshot's URL when there is one.
HelpdeskTeacherEntiry buildTeacherReport(const QString& classId, const QVector<HelpdeskUser>& users,
    const QVector<int>& issueTags, const QString& description, const QString& screenshotUrl);

} // namespace HelpdeskReport

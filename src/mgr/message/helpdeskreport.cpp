/*
 * Turns the input of the student and teacher help-desk forms into one kind of report record. A
 * single table ties each student label to its category, and both the label list and the category
 * lookup read it, so a new row reaches both. The student path checks, maps and joins its input;
 * the teacher path copies it as given.
 */
#include "mgr/message/helpdeskreport.h"

namespace {

struct StudentProblem
{
    const char* label; // UTF-8
    int category;
};

const StudentProblem kStudentProblems[] = {
    {"听不见老师声音", HelpdeskReport::IssueTag_Audio},
    {"听不见自己声音", HelpdeskReport::IssueTag_Audio},
    {"看不到老师头像", HelpdeskReport::IssueTag_Camera},
    {"看不到自己头像", HelpdeskReport::IssueTag_Camera},
    {"上课看不到教材", HelpdeskReport::IssueTag_Material},
    {"上课有回声/杂音", HelpdeskReport::IssueTag_Audio},
    {"视频/声音卡顿", HelpdeskReport::IssueTag_Network},
    {"其他", HelpdeskReport::IssueTag_Other},
};

// Has to equal the label of the "other" row in the table: buildStudentReport looks for this text
// among the ticked labels, and with a mismatch it would skip both the blank check and the appended
// text.
const char kOtherLabel[] = "其他";

} // namespace

namespace HelpdeskReport {

const QStringList& studentProblemLabels()
{
    static const QStringList labels = [] {
        QStringList list;
        for (const StudentProblem& problem : kStudentProblems)
            list << QString::fromUtf8(problem.label);
        return list;
    }();
    return labels;
}

int studentProblemCategory(const QString& label)
{
    for (const StudentProblem& problem : kStudentProblems) {
        if (label == QString::fromUtf8(problem.label))
            return problem.category;
    }
    return 0;
}

bool buildStudentReport(const QString& classId, const QString& studentUid, const QStringList& tickedLabels,
    const QString& otherText, HelpdeskTeacherEntiry& out)
{
    const bool otherTicked = tickedLabels.contains(QString::fromUtf8(kOtherLabel));
    if (otherTicked && otherText.trimmed().isEmpty())
        return false;

    HelpdeskTeacherEntiry report;
    report.classid = classId;
    report.users.append(HelpdeskUser {studentUid, 1});
    for (const QString& label : tickedLabels) {
        // Labels sharing a category yield one tag: ticking the first, second and seventh rows
        // gives 1, 1, 3 and so issueTags {1, 3}. A text that is no label adds no tag but still
        // lands in the description.
        const int category = studentProblemCategory(label);
        if (category != 0 && !report.issueTags.contains(category))
            report.issueTags.append(category);
    }
    report.description = tickedLabels.join(QLatin1Char(';'));
    // The text is appended untrimmed, after the last ticked label even when that is not the
    // "other" one.
    if (otherTicked)
        report.description += QLatin1Char(':') + otherText;
    out = report;
    return true;
}

HelpdeskTeacherEntiry buildTeacherReport(const QString& classId, const QVector<HelpdeskUser>& users,
    const QVector<int>& issueTags, const QString& description, const QString& screenshotUrl)
{
    HelpdeskTeacherEntiry report;
    report.classid = classId;
    report.users = users;
    report.issueTags = issueTags;
    report.description = description;
    if (!screenshotUrl.isEmpty())
        report.descriptionImages.append(screenshotUrl);
    return report;
}

} // namespace HelpdeskReport

#pragma once

#include "session/lessoncontext.h"

#include <QString>

// The orders the teacher's class page gives the lesson, each sent through the message layer: the
// page to show, the screen-sharing state, the highlighted student, the permissions taken from each
// student, and the move to the next lesson. The lesson's teacher signs the lesson-wide orders; the
// permission and switch orders carry the signed-in user, who is the teacher in this role. The
// lesson-wide orders go to the lesson handed in (its class id, teacher and member list); without
// one they name none.
namespace TeacherClassMessages {

// 301 to the lesson: show page toPage (1-based) of the courseware, no material named.
void sendPage(const LessonPtr& lesson, int toPage);
// 401 to the lesson: the teacher shares its screen (or shows its big video) or stopped.
void sendSharingDesktop(const LessonPtr& lesson, bool sharing);
// 404 to the lesson: the tile of uid is selected big (highlight) or made small again.
void sendHighlight(const LessonPtr& lesson, const QString& uid, bool highlight);
// 402 to each student whose control flags in the member list are not 0: those functions stay off.
// Returns how many were sent.
int sendWithdrawnPermissions(const LessonPtr& lesson);
// 107 to the lesson: the lesson moves on to nextClassId.
void sendSwitchClass(const QString& nextClassId);

// A member came (back) into the lesson while the teacher's board shows currentPage (0-based): the
// sharing state while sharing, every student's withdrawn permissions, then the page (the board
// sends its own page message first).
void resendToJoinedMember(const LessonPtr& lesson, int currentPage, bool sharing);

} // namespace TeacherClassMessages

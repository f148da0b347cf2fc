#pragma once

#include <QString>

struct ClassInfoEntity;
class UserList;

// Fills the lesson's member list from its class information when a class starts.
namespace ClassMembers {

// Empties `list`, then appends the teacher (user type 2, praise 0) and makes it the teacher index;
// then the student whose id is `signedInUid`, made the current user; then every other student in
// the order of the class information (user type 1, praise = like_num as a number, last award). A
// signed-in user who is not among the students leaves the current-user index unset (in the teacher
// role the teacher is the current user). The class id of the list is not touched.
void fillFromClassInfo(UserList& list, const ClassInfoEntity& info, const QString& signedInUid);

} // namespace ClassMembers

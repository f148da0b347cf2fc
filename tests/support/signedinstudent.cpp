/*
 * Starts the broker, has it export itself to the environment, then stores the student and the
 * lesson in process-wide singletons, which outlive this object.
 */
#include "support/signedinstudent.h"

#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "utility/userlist.h"

bool SignedInStudent::start(const QString& uid, const QString& classId, QString* error)
{
    if (!m_broker.start(error))
        return false;
    m_broker.exportToEnvironment();
    signIn(uid, classId);
    return true;
}

void SignedInStudent::signIn(const QString& uid, const QString& classId)
{
    StudentLoginDataEntity login;
    // The record's other fields keep their defaults.
    login.id = uid;
    Singleton<StudentCurrentUser>::instance()->setLoginData(login);
    UserList::instance()->setClassId(classId);
}

#pragma once

#include "mgr/singletonmgrbase.h"

#include <QString>

class EntityNetworkReplyHolder;
class QObject;

// The two calls that only the teacher build makes with its own paths; everything else is in
// StudentApis. Reach it through Singleton<TeacherApis>::instance().
class TeacherApis : public SingletonMgrBase
{
public:
    EntityNetworkReplyHolder* login(QObject* receiver, const QString& username, const QString& password);
    EntityNetworkReplyHolder* getFastLandToken(QObject* receiver);
};

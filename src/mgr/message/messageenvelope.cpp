/*
 * Supplies the role code, type name and uuid text that envelopes and log lines use.
 */
#include "mgr/message/messageenvelope.h"

#include "role/buildrole.h"

#include <QUuid>

int MessageEnvelope::getSrcType()
{
    switch (isStudentApp()) {
    case 1:
        return 1;
    case 0:
        return 0;
    default:
        return -1;
    }
}

QString MessageEnvelope::msgTypeName(int code)
{
    return ImMsgTypes::name(code);
}

QString MessageEnvelope::newUuid()
{
    const QString braced = QUuid::createUuid().toString();
    if (braced.size() < 2)
        return QString();
    // Drops the first and last of the 38 characters, the braces, leaving 36.
    return braced.mid(1, braced.size() - 2);
}

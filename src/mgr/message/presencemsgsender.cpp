/*
 * Builds one payload about this client and hands it to the process-wide message layer, as an enter
 * or an exit message depending on the flag. The payload is built the same way for both, so the
 * message type is what tells them apart. The id is logged and returned.
 */
#include "mgr/message/presencemsgsender.h"

#include "biz/im/imtext.h"
#include "mgr/globalcurrentuser.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/singleton.h"

#include <QtDebug>

QString PresenceMsgSender::sendEnterOrLeaveMsg(bool bEnterMsg, const QString& classId, int capabilityFlag)
{
    qInfo("entermsg:sendEnterorLeaveMsg bEnterMsg:%d", bEnterMsg ? 1 : 0);
    const ProtocolEnterOrLeaveClass payload
        = ProtocolEnterOrLeaveClass::forThisClient(classId, capabilityFlag);
    qInfo().noquote()
        << QStringLiteral("send EnterOrLeaveClassProtocol:%1").arg(ImText::cut(payload.toString()));
    const QString uuid = Singleton<SendAndReceiveMsg>::instance()->sendMsg(payload,
        bEnterMsg ? IMMsgType::EnterClass : IMMsgType::ExitClass,
        Singleton<GlobalCurrentUser>::instance()->getUserId());
    qInfo().noquote() << QStringLiteral("enterClassMsgId:%1").arg(uuid);
    return uuid;
}

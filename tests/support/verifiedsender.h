#pragma once

#include "mgr/message/messageentity.h"

namespace TestSupport {
// The sender information of a received message whose sender the signalling service verified, as
// the message layer hands it to the handlers.
inline ImMsgInfo verifiedSender(const QString& uid)
{
    ImMsgInfo info;
    info.uid = uid;
    info.verifiedBy = ImVerifiedBy::Signalling;
    return info;
}
} // namespace TestSupport

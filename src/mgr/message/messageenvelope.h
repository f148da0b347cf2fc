#pragma once

#include "mgr/message/immsgtype.h"
#include "mgr/message/messageentity.h"
#include "utility/jsonutil.h"
#include "utility/userlist.h"

#include <QPair>
#include <QString>
#include <functional>
#include <utility>

// Builds the envelope of every classroom message and owns the state that building needs: the
// process-wide sequence counter and the local-play capability value. The message layer builds
// every message through one instance (GUI thread only; the counter takes no lock).
class MessageEnvelope
{
public:
    // classId: the lesson every envelope is stamped with, asked at each build; by default the
    // process member list's.
    explicit MessageEnvelope(std::function<QString()> classId = {})
        : m_classId(std::move(classId))
    {
    }

    // The envelope of `payload`: version 2, the next sequence value, `type`, the build role's src,
    // `sender`, a fresh uuid without braces, the lesson's class id and the capability value.
    template <typename T> MessageEntity<T> buildEntity(T payload, IMMsgType type, const QString& sender)
    {
        MessageEntity<T> message;
        message.version = kVersion;
        message.sequence = m_sequence++;
        message.type = static_cast<int>(type);
        message.src = getSrcType();
        message.sender = sender;
        message.uuid = newUuid();
        message.classId = m_classId ? m_classId() : UserList::instance()->getClassId();
        message.video_local_play_capability = m_videoLocalPlayCapability;
        message.data = std::move(payload);
        return message;
    }

    // {compact JSON text, uuid} of a new envelope around `payload`.
    template <typename T> QPair<QString, QString> buildMsg(T payload, IMMsgType type, const QString& sender)
    {
        const MessageEntity<T> message = buildEntity(std::move(payload), type, sender);
        return qMakePair(toJsonString(message), message.uuid);
    }

    // "src" of the envelope: 1 in the student build, 0 in the teacher build, -1 otherwise.
    static int getSrcType();
    // The name of a type code for logs and action-log keys; empty for 107 and unknown codes.
    static QString msgTypeName(int code);
    // A random UUID as 36 lower-case hexadecimal characters in 8-4-4-4-12 groups, without braces.
    static QString newUuid();

    int sequence() const { return m_sequence; }
    int videoLocalPlayCapability() const { return m_videoLocalPlayCapability; }

    static constexpr int kVersion = 2;

private:
    std::function<QString()> m_classId;
    int m_sequence = 0;
    int m_videoLocalPlayCapability = 1;
};

// Reading: `fromJson(text, entity)` of utility/jsonutil.h works for BaseMessageEntity and every
// MessageEntity<T>: false, with the critical "parse json error" line, when the text is not JSON (the
// record keeps what it held); otherwise every known key is read and the result is true.

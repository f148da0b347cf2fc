#pragma once

#include <QObject>
#include <QString>

// What the teacher's teaching-video player asks of the lesson it plays in: whether every student in
// the channel can play a teaching video from its own copy, and the students' marks of being ready
// to play the video just opened. The teacher's class page holds the lesson's one and hands it to
// the players it opens. GUI thread only.
class TeachingVideoRoster : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Every student in the channel can play locally (true when none is).
    virtual bool canAllStudentsPlayLocalVideo() const = 0;
    // Every student in the channel has said it is ready (true when none is).
    virtual bool isAllStudentsVideoReady() const = 0;
    virtual bool getVideoReadyForPlaying(const QString& uid) const = 0;
    virtual void setVideoReadyForPlaying(const QString& uid, bool ready) = 0;
    // Every student's ready mark cleared (the video is over).
    virtual void resetAllStudentsVideoReadyStatus() = 0;
};

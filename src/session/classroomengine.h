#pragma once

#include <QDateTime>
#include <QString>

// What the classroom window asks of the live engine: leaving the lesson's media channel, the video
// profile the service side may set, and the engine's log file, which the window copies beside the
// program's logs when a lesson ends.
class ClassroomEngine
{
public:
    virtual ~ClassroomEngine() = default;

    virtual void leaveChannel() = 0;
    // The engine's result code (0 on success).
    virtual int setVideoProfile(int profile) = 0;
    // The folder and name of the engine's current log file (empty when it writes none).
    virtual QString logDir() const = 0;
    virtual QString logFileName() const = 0;
    // From now on the engine writes its log into folder/fileName.
    virtual void setLogFile(const QString& folder, const QString& fileName) = 0;
};

// The live engine of this login (ZoStrovaMgr); each call reaches the engine taken at the latest
// login, and does nothing (logged) while there is none.
class LiveClassroomEngine : public ClassroomEngine
{
public:
    void leaveChannel() override;
    int setVideoProfile(int profile) override;
    QString logDir() const override;
    QString logFileName() const override;
    void setLogFile(const QString& folder, const QString& fileName) override;
};

// The end-of-lesson hand-over of the engine's log: the current file is copied into the program's
// log folder as "norvale_" + its name, and the engine goes on in a new file
// "agora_<yyyy-MM-dd>_<ms since the epoch>.log" in that folder. Paths are joined with a separator
// whatever the engine reports; a failed copy (no file, the copy exists) is logged and the engine is
// switched all the same.
struct LiveEngineLogCopy
{
    QString source; // the engine's file that was copied (empty when it reported none)
    QString copy; // where it was copied to
    bool copied = false;
    QString newFileName; // the engine's new log file name, in the log folder

    static LiveEngineLogCopy run(ClassroomEngine& engine, const QString& logFolder, const QDateTime& now);
};

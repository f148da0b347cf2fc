#pragma once

#include "biz/httpapi/entity/classinfoentity.h"
#include "session/classroomengine.h"
#include "widget/classmodefactory.h"
#include "widget/classmodepage.h"
#include "widget/joinsoundplayer.h"
#include "widget/widgetclassmode.h"
#include "widget/widgetclassroom.h"

#include <QHash>
#include <QStringList>
#include <QVector>

// What the parts of a classroom window under test were asked to do, in order; each entry is also
// written as an info log line "recorded: <entry>", so its place among the window's own log lines
// can be checked.
struct ClassroomRecord
{
    QStringList events;
    QVector<QPair<QString, int>> sounds; // file, volume
    // The page each tile list token belongs to (see RecordingModePage).
    QHash<const void*, QString> tileOwners;

    void add(const QString& event);
    // The name of the page whose tile list this is; "null" for none.
    QString ownerOf(const void* tiles) const;
    int count(const QString& event) const { return events.count(event); }
};

// A mode page that records the window's calls: "<Mode>:enter(<owner of the tiles handed over>)",
// "<Mode>:leave", "<Mode>:destroy", "<Mode>:joined <uid>", "<Mode>:left <uid>". Its tile list is
// a token address: the window only hands tile lists over and never looks inside one.
class RecordingModePage : public WidgetClassMode
{
    Q_OBJECT
public:
    RecordingModePage(int mode, ClassroomRecord* record, QWidget* parent);
    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
    void leave() override;
    void destoryMode() override;
    void setVideoVisible(QString uid, bool visible) override;
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    WidgetVideoItemList* getVideoList() override;

private:
    ClassroomRecord* m_record;
    char m_tiles = 0;
};

// The class page's part of the contract, recorded the same way ("ClassMode:start <classId>").
class RecordingClassPage : public ClassModePage
{
    Q_OBJECT
public:
    RecordingClassPage(ClassroomRecord* record, QWidget* parent);
    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
    void leave() override;
    void destoryMode() override;
    void setVideoVisible(QString uid, bool visible) override;
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    WidgetVideoItemList* getVideoList() override;
    void init() override;
    void StartClass(
        ClassModeHost* host, LessonPtr lesson, const ClassInfoEntity& info, bool isSwitch) override;
    void setClassIdList(const QVector<QString>& classIds) override { m_classIds = classIds; }
    QString getClassId() const override { return m_classId; }
    bool isInClass() const override { return m_inClass; }
    QVector<QString> classIds() const { return m_classIds; }

private:
    ClassroomRecord* m_record;
    char m_tiles = 0;
    QString m_classId;
    QVector<QString> m_classIds;
    bool m_inClass = false;
};

// The three recording pages; withPrize false leaves mode 1 out (as a program without that page).
class RecordingModeFactory : public ClassModeFactory
{
public:
    explicit RecordingModeFactory(ClassroomRecord* record, bool withPrize = true)
        : m_record(record)
        , m_withPrize(withPrize)
    {
    }
    ClassModePage* createClassWidget(WidgetClassRoom* room) override;
    WidgetClassMode* createPrizeMode(WidgetClassRoom* room) override;
    WidgetClassMode* createFullMode(WidgetClassRoom* room) override;

private:
    ClassroomRecord* m_record;
    bool m_withPrize;
};

// "engine:leaveChannel", "engine:profile <n>", "engine:logFile <name>"; its log file is the one
// given to the constructor.
class RecordingEngine : public ClassroomEngine
{
public:
    RecordingEngine(ClassroomRecord* record, const QString& logDir, const QString& logFileName);
    void leaveChannel() override;
    int setVideoProfile(int profile) override;
    QString logDir() const override { return m_dir; }
    QString logFileName() const override { return m_name; }
    void setLogFile(const QString& folder, const QString& fileName) override;

private:
    ClassroomRecord* m_record;
    QString m_dir;
    QString m_name;
};

class RecordingSound : public JoinSoundPlayer
{
public:
    explicit RecordingSound(ClassroomRecord* record)
        : m_record(record)
    {
    }
    void play(const QString& filePath, int volume) override;

private:
    ClassroomRecord* m_record;
};

namespace ClassroomFixture {
// Recording pages, engine (no log file) and sound, on the system clock.
ClassroomServices services(ClassroomRecord* record, bool withPrize = true);
// A lesson of the teacher teacherUid with the students in that order (uid i has the live-engine id
// "tx" + uid), beginning beginOffsetSecs from now, 45 minutes long, status "1".
ClassInfoEntity lesson(const QString& classId, const QString& teacherUid, const QStringList& studentUids,
    qint64 beginOffsetSecs);
} // namespace ClassroomFixture

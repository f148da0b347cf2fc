/*
 * Provides classroom mode pages, an engine and a sound player that note their calls as text
 * instead of doing the work, and builds a lesson to use them with. All parts share one
 * ClassroomRecord, so calls to different parts end up in a single list in the order they happened.
 * Pages also register the address of their tiles there, by which an enter event can name the page
 * that handed its tiles over. The parts hold a plain pointer to the record, so it must outlive
 * them.
 */
#include "support/classroomfixture.h"

#include <QDateTime>
#include <QtDebug>

void ClassroomRecord::add(const QString& event)
{
    events << event;
    qInfo().noquote() << "recorded:" << event;
}

// Looks the address up without following it: null gives "null", a registered one its page's mode
// name, any other "unknown".
QString ClassroomRecord::ownerOf(const void* tiles) const
{
    return tiles ? tileOwners.value(tiles, QStringLiteral("unknown")) : QStringLiteral("null");
}

RecordingModePage::RecordingModePage(int mode, ClassroomRecord* record, QWidget* parent)
    : WidgetClassMode(parent)
    , m_record(record)
{
    modeType = mode;
    m_record->tileOwners.insert(&m_tiles, getModeName());
}

void RecordingModePage::enterMode(ClassModeHost*, WidgetVideoItemList* previousTiles)
{
    m_record->add(getModeName() + QStringLiteral(":enter(%1)").arg(m_record->ownerOf(previousTiles)));
}

void RecordingModePage::leave()
{
    m_record->add(getModeName() + QStringLiteral(":leave"));
}

void RecordingModePage::destoryMode()
{
    m_record->add(getModeName() + QStringLiteral(":destroy"));
}

// The flag is written as a number: showing uid 7 ends in "video 7 1", hiding it in "video 7 0".
void RecordingModePage::setVideoVisible(QString uid, bool visible)
{
    m_record->add(getModeName() + QStringLiteral(":video %1 %2").arg(uid).arg(visible));
}

void RecordingModePage::slot_onChannelUserJoined(QString uid)
{
    m_record->add(getModeName() + QStringLiteral(":joined ") + uid);
}

void RecordingModePage::slot_onChannelUserLeaved(QString uid)
{
    m_record->add(getModeName() + QStringLiteral(":left ") + uid);
}

// The address serves only as a mark that ownerOf can look up; nothing may be called through the
// returned pointer.
WidgetVideoItemList* RecordingModePage::getVideoList()
{
    return reinterpret_cast<WidgetVideoItemList*>(&m_tiles);
}

RecordingClassPage::RecordingClassPage(ClassroomRecord* record, QWidget* parent)
    : ClassModePage(parent)
    , m_record(record)
{
    modeType = ClassMode;
    m_record->tileOwners.insert(&m_tiles, getModeName());
}

void RecordingClassPage::init()
{
    m_record->add(QStringLiteral("ClassMode:init"));
}

// Besides noting the call, this puts the page in the state of a running lesson, which lasts until
// destoryMode; leave does not end it. Switching to lesson L1 is noted as "ClassMode:start L1
// switch".
void RecordingClassPage::StartClass(ClassModeHost*, LessonPtr, const ClassInfoEntity& info, bool isSwitch)
{
    m_classId = info.class_id;
    m_inClass = true;
    m_record->add(QStringLiteral("ClassMode:start %1%2").arg(info.class_id, isSwitch ? " switch" : ""));
}

void RecordingClassPage::enterMode(ClassModeHost*, WidgetVideoItemList* previousTiles)
{
    m_record->add(QStringLiteral("ClassMode:enter(%1)").arg(m_record->ownerOf(previousTiles)));
}

void RecordingClassPage::leave()
{
    m_record->add(QStringLiteral("ClassMode:leave"));
}

void RecordingClassPage::destoryMode()
{
    m_inClass = false;
    m_classId.clear();
    m_record->add(QStringLiteral("ClassMode:destroy"));
}

void RecordingClassPage::setVideoVisible(QString uid, bool visible)
{
    m_record->add(QStringLiteral("ClassMode:video %1 %2").arg(uid).arg(visible));
}

void RecordingClassPage::slot_onChannelUserJoined(QString uid)
{
    m_record->add(QStringLiteral("ClassMode:joined ") + uid);
}

void RecordingClassPage::slot_onChannelUserLeaved(QString uid)
{
    m_record->add(QStringLiteral("ClassMode:left ") + uid);
}

WidgetVideoItemList* RecordingClassPage::getVideoList()
{
    return reinterpret_cast<WidgetVideoItemList*>(&m_tiles);
}

ClassModePage* RecordingModeFactory::createClassWidget(WidgetClassRoom* room)
{
    return new RecordingClassPage(m_record, room);
}

// Null when the factory was made without a prize mode, so the caller has to cope with a missing
// page.
WidgetClassMode* RecordingModeFactory::createPrizeMode(WidgetClassRoom* room)
{
    return m_withPrize ? new RecordingModePage(WidgetClassMode::PrizeMode, m_record, room) : nullptr;
}

WidgetClassMode* RecordingModeFactory::createFullMode(WidgetClassRoom* room)
{
    return new RecordingModePage(WidgetClassMode::FullMode, m_record, room);
}

// The log folder and name given here are stored without an event; only a later setLogFile is
// noted.
RecordingEngine::RecordingEngine(ClassroomRecord* record, const QString& logDir, const QString& logFileName)
    : m_record(record)
    , m_dir(logDir)
    , m_name(logFileName)
{
}

void RecordingEngine::leaveChannel()
{
    m_record->add(QStringLiteral("engine:leaveChannel"));
}

int RecordingEngine::setVideoProfile(int profile)
{
    m_record->add(QStringLiteral("engine:profile %1").arg(profile));
    return 0;
}

// The event names the file alone; the folder is kept in m_dir.
void RecordingEngine::setLogFile(const QString& folder, const QString& fileName)
{
    m_dir = folder;
    m_name = fileName;
    m_record->add(QStringLiteral("engine:logFile ") + fileName);
}

// The path goes only into sounds, while the event shows just the volume, as in "sound 80".
void RecordingSound::play(const QString& filePath, int volume)
{
    m_record->sounds.append({filePath, volume});
    m_record->add(QStringLiteral("sound %1").arg(volume));
}

namespace ClassroomFixture {

ClassroomServices services(ClassroomRecord* record, bool withPrize)
{
    ClassroomServices parts;
    parts.modes = std::make_unique<RecordingModeFactory>(record, withPrize);
    parts.engine = std::make_unique<RecordingEngine>(record, QString(), QString());
    parts.sound = std::make_unique<RecordingSound>(record);
    return parts;
}

// The start is counted from the present moment: an offset of -600 makes a lesson that began ten
// minutes ago, 300 one that begins in five. Names and txids follow from the uid, so they can be
// predicted: student 7 becomes "Student 7" with "tx7". An empty uid list gives a lesson without
// students.
ClassInfoEntity lesson(
    const QString& classId, const QString& teacherUid, const QStringList& studentUids, qint64 beginOffsetSecs)
{
    ClassInfoEntity info;
    info.class_id = classId;
    info.begin_time = QString::number(QDateTime::currentSecsSinceEpoch() + beginOffsetSecs);
    info.class_time = 45;
    info.class_type = QStringLiteral("1");
    info.status = QStringLiteral("1");
    info.teacher.tid = teacherUid;
    info.teacher.nickname = QStringLiteral("Teacher ") + teacherUid;
    info.teacher.txid = QStringLiteral("tx") + teacherUid;
    for (const QString& uid : studentUids) {
        ClassStudentInfo student;
        student.id = uid;
        student.nickname = QStringLiteral("Student ") + uid;
        student.like_num = QStringLiteral("2");
        student.txid = QStringLiteral("tx") + uid;
        info.students.append(student);
    }
    return info;
}

} // namespace ClassroomFixture

// Writes seed inputs for the fuzz targets, made by the project's own writers: every classroom
// message as the message layer builds it, the whiteboard messages of the whiteboard codec, the
// replies of the stand-in operator API to the client's own API calls (over loopback), the packets
// two signalling SDK sessions exchange over a private broker, signatures of the installer file, the
// text table and the style sheets of the forms.
//
//   norvale_fuzz_seeds <folder>     the seeds of target <name> go to <folder>/<name>/
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/whiteboard/wbmessagecodec.h"
#include "fuzzsupport.h"
#include "mgr/http/entitynetworkreplyholder.h"
#include "mgr/http/httpmgr.h"
#include "mgr/message/chatmsg.h"
#include "mgr/message/classcontrolmsg.h"
#include "mgr/message/devicemsg.h"
#include "mgr/message/helpdeskreport.h"
#include "mgr/message/messageenvelope.h"
#include "mgr/message/whiteboardmsg.h"
#include "mgr/singleton.h"
#include "mgr/studentcurrentuser.h"
#include "standin-server/standinapi.h"
#include "support/impeer.h"
#include "support/mosquittobroker.h"
#include "support/rawmqtt.h"
#include "support/replyrecorder.h"
#include "support/signingkey.h"
#include "support/standinclient.h"
#include "utility/userlist.h"
#include "utility/widget/stylesheetutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QXmlStreamReader>
#include <cstdio>
#include <functional>

namespace {

// The whiteboard target uses the same ids: class 7001, sender 2002, local user 1001.
const QString kClassId = QStringLiteral("7001");
const QString kTeacherUid = QStringLiteral("2002");
const QString kStudentUid = QStringLiteral("1001");

// Keeps one folder per fuzz target and tallies what it stored there. A failed write does not stop
// the run: it sets a flag that is never cleared, and main turns that flag into the exit code.
class SeedWriter
{
public:
    explicit SeedWriter(const QString& folder)
        : m_folder(folder)
    {
    }

    void write(const QString& target, const QString& name, const QByteArray& content)
    {
        const QString dir = m_folder + QLatin1Char('/') + target;
        QDir().mkpath(dir);
        QFile file(dir + QLatin1Char('/') + name);
        // Names must be unique within a target: Truncate replaces an earlier seed of the same
        // name, while the tally still goes up. A short write counts as a failure too, since the
        // byte count must match.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            m_failed = true;
            return;
        }
        ++m_count[target];
    }
    void write(const QString& target, const QString& name, const QString& content)
    {
        // toUtf8() gives a QByteArray, which selects the other overload. The targets decode their
        // input as UTF-8 with FuzzSupport::text, so text must be stored that way.
        write(target, name, content.toUtf8());
    }

    bool failed() const { return m_failed; }
    void report() const
    {
        for (auto it = m_count.cbegin(); it != m_count.cend(); ++it)
            std::printf("seeds %s: %d\n", qPrintable(it.key()), it.value());
    }

private:
    QString m_folder;
    QMap<QString, int> m_count;
    bool m_failed = false;
};

// Runs the event loop until done() holds or timeoutMs passed; false on time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds at once,
    // whatever the time-out.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Replies and packets are delivered through this thread's event loop, so a plain sleep
        // would wait in vain. The short sleep after it keeps the loop from spinning when no events
        // are pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// ---- classroom messages ----

void writeMessages(SeedWriter& seeds)
{
    UserList::instance()->setClassId(kClassId);
    MessageEnvelope envelope;
    QSet<int> written;
    // Wraps a payload in its envelope, sent as the teacher, and stores the same text for two
    // targets, or three when whiteboard is set. The code is noted in written, which the loop at
    // the end of this function relies on.
    const auto add = [&](auto payload, IMMsgType type, const QString& name, bool whiteboard = false) {
        const QString text = envelope.buildMsg(payload, type, kTeacherUid).first;
        seeds.write(QStringLiteral("receive"), name, text);
        seeds.write(QStringLiteral("payloads"), name, text);
        if (whiteboard)
            seeds.write(QStringLiteral("whiteboard"), name, text);
        written.insert(static_cast<int>(type));
    };

    TextMessage chat;
    chat.nickname = QStringLiteral("Ms. Lin");
    chat.classid = kClassId;
    chat.content = QStringLiteral("Good morning! 早上好 \"quoted\"");
    add(chat, IMMsgType::Text, QStringLiteral("1-text"));
    add(ImageMessage::forUploadedPicture(QStringLiteral("Ms. Lin"), kClassId,
            QStringLiteral("/home/u/smile.png"), QStringLiteral("https://files.invalid/chat/smile.png")),
        IMMsgType::Picture, QStringLiteral("2-picture"));
    add(ProtocolEnterOrLeaveClass::forThisClient(kClassId, 1), IMMsgType::EnterClass,
        QStringLiteral("103-enter"));
    add(ProtocolEnterOrLeaveClass::forThisClient(kClassId, 0), IMMsgType::ExitClass,
        QStringLiteral("104-exit"));
    SwitchClass next;
    next.classid = QStringLiteral("7002");
    add(next, IMMsgType::SwitchClass, QStringLiteral("107-switch-class"));

    WbStroke stroke;
    stroke.pageIndex = 2;
    stroke.penWidth = 3;
    stroke.color = QColor(20, 40, 200, 255);
    // The points run from (100, 9000) to (4503, 1741) at i = 119, so both coordinates stay
    // positive along the whole stroke.
    for (int i = 0; i < 120; ++i)
        stroke.points.append(QPoint(100 + i * 37, 9000 - i * 61));
    // No chunk size is passed, so the codec's default decides how many pieces there are; the index
    // in the name keeps them apart.
    const QVector<DrawUnitData> pieces = WbMessageCodec::splitStroke(stroke, kClassId, QStringLiteral("m1"));
    for (int i = 0; i < pieces.size(); ++i)
        add(pieces.at(i), IMMsgType::WBDraw, QStringLiteral("300-draw-%1").arg(i), true);
    // The shortest stroke that still has a point. Page, width and colour keep the defaults of
    // WbStroke. first() needs at least one piece, and the whiteboard target checks that a split
    // never gives none.
    WbStroke dot;
    dot.points.append(QPoint(5000, 5000));
    add(WbMessageCodec::splitStroke(dot, kClassId, QStringLiteral("m1")).first(), IMMsgType::WBDraw,
        QStringLiteral("300-draw-dot"), true);
    TurnToPageData page;
    page.classid = kClassId;
    page.mtlid = QStringLiteral("m1");
    page.prePage = 1;
    page.toPage = 2;
    add(page, IMMsgType::WBPage, QStringLiteral("301-page"), true);
    ErasureData erasure;
    erasure.classid = kClassId;
    erasure.mtlid = QStringLiteral("m1");
    erasure.toPage = 2;
    add(erasure, IMMsgType::WBErasure, QStringLiteral("303-erasure"), true);
    WbText box;
    box.pageIndex = 1;
    box.color = QColor(0, 0, 0, 255);
    // QRect counts both corner points as inside, so this box is 4401 wide (5600 - 1200 + 1) and
    // 701 high.
    box.rect = QRect(QPoint(1200, 3400), QPoint(5600, 4100));
    box.fontName = QStringLiteral("Noto Sans");
    box.fontSize = WbMessageCodec::textFontSize(100, 900);
    box.text = QStringLiteral("2 + 3 = ?\nanswer below");
    add(WbMessageCodec::textMessage(box, kClassId), IMMsgType::WBText, QStringLiteral("304-text"), true);
    UnDrawData undo;
    undo.classid = kClassId;
    // The page travels as text in the codec's own form. The whiteboard target checks that reading
    // such a text gives the index back, here 2.
    undo.page = WbMessageCodec::undoPageText(2);
    add(undo, IMMsgType::WBUnDraw, QStringLiteral("305-undraw"), true);

    SharingDesktop sharing;
    sharing.status = 1;
    sharing.classid = kClassId;
    add(sharing, IMMsgType::ShareingDesktop, QStringLiteral("401-desktop"));
    FunctionControl control;
    control.classid = kClassId;
    control.type = ControlTyp_Draw | ControlTyp_Audio;
    control.uid = kStudentUid;
    add(control, IMMsgType::FunctionControl, QStringLiteral("402-function"));
    EncourageMessage praise;
    praise.classid = kClassId;
    praise.type = 1;
    praise.uid = kStudentUid;
    praise.animation = QStringLiteral("star");
    praise.name = QStringLiteral("Great job");
    praise.score = 5;
    add(praise, IMMsgType::Encourage, QStringLiteral("403-encourage"));
    HighlightPerson highlight;
    highlight.classid = kClassId;
    highlight.uid = kStudentUid;
    highlight.highlight = 1;
    add(highlight, IMMsgType::HighlightPerson, QStringLiteral("404-highlight"));
    PrizeModelAwardControl prize;
    prize.classid = kClassId;
    prize.tid = kTeacherUid;
    prize.sids = QStringList {kStudentUid, QStringLiteral("1003")};
    prize.awardid = 3;
    add(prize, IMMsgType::Prize, QStringLiteral("405-prize"));
    ClassModelControl mode;
    mode.type = 1;
    mode.classid = kClassId;
    add(mode, IMMsgType::ClassMode, QStringLiteral("410-mode"));
    CountDownData countdown;
    countdown.classid = kClassId;
    countdown.seconds = 60;
    // Passed with the whiteboard flag, as is code 412 in the loop below.
    add(countdown, IMMsgType::MsgType_WBCountDown, QStringLiteral("411-countdown"), true);
    ProtocolVideoControl video;
    video.type = ProtocolVideoControl::VIDEO_PLAY;
    video.classid = kClassId;
    video.mid = QStringLiteral("m1");
    video.videoid = QStringLiteral("v7");
    video.video = QStringLiteral("https://files.invalid/video/v7.mp4");
    video.voice = QStringLiteral("https://files.invalid/video/v7.mp3");
    video.name = QStringLiteral("Animals");
    add(video, IMMsgType::VideoControl, QStringLiteral("501-video"));
    SendSysMsg notice;
    notice.classid = kClassId;
    notice.uid = kStudentUid;
    notice.level = 1;
    notice.content = QStringLiteral("The lesson ends in 5 minutes.");
    add(notice, IMMsgType::SendSysMsg, QStringLiteral("601-sys"));
    RefreshApp refresh;
    refresh.classid = kClassId;
    refresh.type = 2;
    refresh.uid = kStudentUid;
    refresh.alertMsg = QStringLiteral("Please enter again.");
    add(refresh, IMMsgType::RefreshApp, QStringLiteral("602-refresh"));
    RequestDeivceInfo ask;
    ask.classid = kClassId;
    ask.uid = kStudentUid;
    add(ask, IMMsgType::RequestDeivceInfo, QStringLiteral("603-device-request"));
    // Each current id names an entry of its own list, so the message is consistent in itself. The
    // microphones have two entries, so one list is longer than a single item.
    ResponseDeviceInfo devices;
    devices.classid = kClassId;
    devices.uid = kTeacherUid;
    devices.curSpeakerId = QStringLiteral("spk-1");
    devices.curMicrophoneId = QStringLiteral("mic-1");
    devices.curCameraId = QStringLiteral("/dev/video0");
    devices.speackers
        = {DeviceInfo {QStringLiteral("spk-1"), QStringLiteral("Speakers"), DeviceClass_Speaker}};
    devices.microphones
        = {DeviceInfo {QStringLiteral("mic-1"), QStringLiteral("Headset"), DeviceClass_Microphone},
            DeviceInfo {QStringLiteral("mic-2"), QStringLiteral("Built-in"), DeviceClass_Microphone}};
    devices.cameras
        = {DeviceInfo {QStringLiteral("/dev/video0"), QStringLiteral("Webcam"), DeviceClass_Camera}};
    add(devices, IMMsgType::ResponseDeviceInfo, QStringLiteral("604-device-response"));
    SwitchDevice change;
    change.uid = kStudentUid;
    change.classid = kClassId;
    change.deviceType = DeviceClass_Camera;
    change.deviceId = QStringLiteral("/dev/video0");
    change.deviceName = QStringLiteral("Webcam");
    add(change, IMMsgType::SwitchDevice, QStringLiteral("605-switch-device"));
    SetVideoProfileMsg profile;
    profile.classid = kClassId;
    profile.uid = kStudentUid;
    profile.video_profile = 30;
    add(profile, IMMsgType::SetVideoProfile, QStringLiteral("606-video-profile"));
    HelpdeskUser member;
    member.uid = kStudentUid;
    member.userType = 1;
    add(HelpdeskReport::buildTeacherReport(kClassId, {member}, {HelpdeskReport::IssueTag_Audio},
            QStringLiteral("no sound"), QStringLiteral("https://files.invalid/shot.png")),
        IMMsgType::Helpdesk, QStringLiteral("610-helpdesk"));

    // The codes that carry only the class id (presence messages, the countdown stop, ...).
    for (const int code : ImMsgTypes::allCodes()) {
        // This loop must stay last: a type that got a full payload above is skipped here, and a
        // code without one still gets a seed. Adding a full payload above therefore needs no
        // change here, but one added below would leave two seeds for its code.
        if (written.contains(code))
            continue;
        EmptyData empty;
        empty.classid = kClassId;
        add(empty, static_cast<IMMsgType>(code), QStringLiteral("%1-empty").arg(code), code == 412);
    }
}

// ---- replies of the stand-in operator API ----

bool writeReplies(SeedWriter& seeds)
{
    StandInApi api;
    if (!api.start()) {
        std::fprintf(stderr, "the stand-in API did not start\n");
        return false;
    }
    HttpMgr::instance()->init();
    StandInClient::pointAt(api.origin());
    StandInClient::setMockHttp(false);
    // The user is set by hand because the login call below is only recorded. The same id is passed
    // to updateSdkSig.
    StudentLoginDataEntity me;
    me.id = StandInApi::demoStudent().id;
    Singleton<StudentCurrentUser>::instance()->setLoginData(me);

    StudentApis* apis = Singleton<StudentApis>::instance();
    const StandInApi::Lesson lesson = api.lessons().first();
    const QDateTime lessonStart = QDateTime::fromSecsSinceEpoch(lesson.beginTime);
    // The start of the lesson's day in local time, in seconds since the epoch. A lesson at 15:30
    // gives 00:00 of the same date, 55800 seconds earlier on a day without a clock change.
    const int lessonDay = static_cast<int>(QDateTime(lessonStart.date(), QTime(0, 0)).toSecsSinceEpoch());
    QObject receiver;

    bool ok = true;
    // Waits for one call to end before the next is made, since the holder is created as the
    // argument and the event loop runs only in here. A time-out marks the whole step as failed,
    // yet the remaining calls are still recorded.
    const auto record = [&](const QString& name, EntityNetworkReplyHolder* holder) {
        ReplyRecorder recorder(holder);
        if (!waitFor([&] { return recorder.ended(); }, 15000)) {
            std::fprintf(stderr, "no reply for %s\n", qPrintable(name));
            ok = false;
            return;
        }
        // A call that ended without a body leaves no seed and is no failure. Only the first body
        // is kept.
        if (!recorder.bodies.isEmpty())
            seeds.write(QStringLiteral("httpreplies"), name, recorder.bodies.first());
        // Matching the prefix takes in both the good version reply and the one that is not JSON,
        // so the target for the version check gets each of them.
        if (name.startsWith(QLatin1String("check-upgrade")) && !recorder.bodies.isEmpty())
            seeds.write(QStringLiteral("upgradereply"), name, recorder.bodies.first());
    };

    record(QStringLiteral("student-login"),
        apis->login(&receiver, StandInApi::demoStudent().username, StandInApi::demoStudent().password));
    record(QStringLiteral("booked-class-list"), apis->getBookedClassList(&receiver));
    record(QStringLiteral("booked-course-details"), apis->getBookedCourseDetails(&receiver, lessonDay));
    record(QStringLiteral("class-info"), apis->getClassInfo(&receiver, lesson.id));
    record(QStringLiteral("class-io"), apis->postClassIo(&receiver, lesson.id, 0, false));
    record(QStringLiteral("update-sdk-sig"), apis->updateSdkSig(&receiver, me.id, lesson.id));
    record(QStringLiteral("fast-land-token"), apis->getFastLandToken(&receiver));
    record(QStringLiteral("banner-list"), apis->getBannerList(&receiver));
    record(QStringLiteral("student-notice"), apis->getStuMsg(&receiver));
    record(QStringLiteral("all-notice"), apis->getAllNotice(&receiver));
    record(QStringLiteral("supervise"),
        apis->hasPermissionSupervise(StandInApi::supervisionToken(), lesson.id, &receiver));
    record(
        QStringLiteral("encourage"), apis->postEncourage(&receiver, lesson.id, StandInApi::demoTeacher().id));
    record(QStringLiteral("translate"), apis->translate(&receiver, QStringLiteral("hello")));
    record(QStringLiteral("check-upgrade"), apis->checkUpgrade(&receiver));
    record(QStringLiteral("check-change-class"), apis->checkChangeClass(&receiver, lesson.id));
    // The teacher's call takes the lesson id as a number; toInt() would give 0 for an id that is
    // not numeric.
    record(QStringLiteral("teacher-class-info"), apis->getTeacherClassInfo(&receiver, lesson.id.toInt()));
    record(QStringLiteral("schedule-by-day"),
        apis->getScheduleByDay(&receiver, static_cast<unsigned>(lesson.beginTime)));
    record(QStringLiteral("web-url"), apis->getWebUrl(&receiver, lesson.id, QStringLiteral("3")));
    record(QStringLiteral("teacher-login"),
        Singleton<TeacherApis>::instance()->login(
            &receiver, StandInApi::demoTeacher().username, StandInApi::demoTeacher().password));
    record(QStringLiteral("teacher-fast-land-token"),
        Singleton<TeacherApis>::instance()->getFastLandToken(&receiver));

    // A refusal and a page that is not JSON, as the stand-in sends them.
    api.setFailure(QStringLiteral("/PcClass/classInfo"), StandInApi::Failure::Refuse,
        StandInApi::kUnknownClass, QStringLiteral("Class not found"), 1);
    record(QStringLiteral("class-info-refused"), apis->getClassInfo(&receiver, lesson.id));
    // Each failure is set only after the good reply of the same call was recorded above. Moved
    // further up, it could spoil that seed.
    api.setFailure(QStringLiteral("/Public/norvaleVersion"), StandInApi::Failure::NotJson, 0, QString(), 1);
    record(QStringLiteral("check-upgrade-not-json"), apis->checkUpgrade(&receiver));
    return ok;
}

// ---- signalling packets ----

// The packets of a lesson's signalling: this process's SDK and a member in a child process log in,
// join the channel, exchange a channel and a peer message; the member's connection then breaks
// (its last will) and this process leaves.
bool writeSignalling(SeedWriter& seeds)
{
    MosquittoBroker broker;
    // The broker admits the two members as a deployment does: the signalling key is the password.
    broker.addUser(kStudentUid, QStringLiteral("signalling-key"));
    broker.addUser(kTeacherUid, QStringLiteral("signalling-key"));
    QString error;
    if (!broker.start(&error)) {
        std::fprintf(stderr, "no broker: %s\n", qPrintable(error));
        return false;
    }
    // Must come before the SDK logs in and before the member process starts, because a child gets
    // the environment as it is at its start.
    broker.exportToEnvironment();
    // The spy subscribes before anyone logs in, since a broker does not replay ordinary messages
    // to a later subscriber. The pattern nvsig/# matches every topic below nvsig.
    RawMqtt spy;
    if (!spy.connect(broker.uri(), QStringLiteral("seed-spy")) || !spy.subscribe(QStringLiteral("nvsig/#"))) {
        std::fprintf(stderr, "the packet spy could not subscribe\n");
        return false;
    }
    // The count is the total since the spy subscribed, not the packets of one step. The steps
    // below expect 1, 2, 5, 7, 8 and 9, so the member's joining accounts for three packets and the
    // two messages for one each. A change in what the SDK publishes shifts every later number.
    const auto seen = [&](int count, const char* step) {
        if (waitFor([&] { return spy.messages().size() >= count; }, 10000))
            return true;
        std::fprintf(stderr, "signalling, %s: %d packets seen, %d expected\n", step,
            int(spy.messages().size()), count);
        return false;
    };

    MessageEnvelope envelope;
    TextMessage chat;
    chat.nickname = QStringLiteral("Ms. Lin");
    chat.classid = kClassId;
    chat.content = QStringLiteral("hello");
    const QString message = envelope.buildMsg(chat, IMMsgType::Text, kTeacherUid).first;

    AgoraIMSdk* agora = Singleton<AgoraIMSdk>::instance();
    agora->init();
    // The password must equal the one given to the broker above. Waiting for the packet of each
    // step before starting the next keeps the captured order the same from run to run.
    agora->login(kStudentUid, QStringLiteral("signalling-key"));
    if (!seen(1, "login"))
        return false;
    agora->joinChannel(kClassId);
    if (!seen(2, "join"))
        return false;
    // The SDK is a singleton, so a second session needs a process of its own; that also lets it be
    // killed without ending this one.
    ImPeer teacher;
    // The member is asked to enter only if its process started.
    if (!teacher.start() || !teacher.enterSignalling(kTeacherUid, kClassId)) {
        std::fprintf(stderr, "the member process did not join: %s\n", qPrintable(teacher.errors()));
        return false;
    }
    if (!seen(5, "member joined"))
        return false;
    // The same envelope text goes out twice, once to the channel and once to the student alone.
    teacher.send(ImPeer::command(QStringLiteral("sig.send"), {{"text", message}}));
    teacher.send(ImPeer::command(QStringLiteral("sig.peer"), {{"peer", kStudentUid}, {"text", message}}));
    if (!seen(7, "messages"))
        return false;
    // A kill rather than a logout: after an orderly disconnect an MQTT broker discards the last
    // will, and the eighth packet would not come.
    teacher.kill();
    if (!seen(8, "last will"))
        return false;
    agora->leaveChannel();
    if (!seen(9, "leave"))
        return false;
    // Nothing waits for packets after this call; the list is copied right after it.
    agora->logout();

    const QVector<RawMqtt::Message> packets = spy.messages();
    for (int i = 0; i < packets.size(); ++i) {
        const RawMqtt::Message& packet = packets.at(i);
        // The number is padded to two digits, so packet 3 becomes packet-03 and the names sort in
        // order of arrival up to 99. The content is the topic, a line break, then the packet's
        // text.
        seeds.write(QStringLiteral("signalling"), QStringLiteral("packet-%1").arg(i, 2, 10, QLatin1Char('0')),
            packet.topic.toUtf8() + '\n' + packet.text.toUtf8());
    }
    return true;
}

// ---- installer signatures ----

bool writeSignatures(SeedWriter& seeds)
{
    // Built from a C string, so the closing NUL of the array is not part of the signed bytes.
    const QByteArray installer(FuzzSupport::kInstallerContent);
    const struct
    {
        SigningKey::Type type;
        const char* name;
    } keys[] = {
        {SigningKey::Type::Rsa, "rsa"}, {SigningKey::Type::Ec, "ec"}, {SigningKey::Type::Ed25519, "ed25519"}};
    for (const auto& entry : keys) {
        SigningKey key(entry.type);
        // One key that cannot be made fails the step; the seeds of the keys before it stay on
        // disk.
        if (!key.isValid())
            return false;
        const QByteArray pem = key.publicKeyPem();
        const QByteArray signature = key.sign(installer);
        const QString name = QString::fromLatin1(entry.name);
        // The layout FuzzSupport::splitAtNul takes apart. PEM is plain text without a NUL, so the
        // first one is the separator, and further NULs inside the raw signature do no harm.
        seeds.write(
            QStringLiteral("installersignature"), name + QStringLiteral("-raw"), pem + '\0' + signature);
        // The same signature as text with a line break at its end. The 64 bytes of an Ed25519
        // signature become 88 characters.
        seeds.write(QStringLiteral("installersignature"), name + QStringLiteral("-base64"),
            pem + '\0' + signature.toBase64() + '\n');
        // A well-formed signature by the same key, but over other bytes, so it does not match the
        // installer content.
        seeds.write(QStringLiteral("installersignature"), name + QStringLiteral("-other-file"),
            pem + '\0' + key.sign(installer + "changed"));
    }
    return true;
}

// ---- text table and style sheets ----

bool writeSourceFiles(SeedWriter& seeds)
{
    // The macro must expand to a string literal, and the source tree must still be at that path
    // when the program runs.
    const QString source = QStringLiteral(NORVALE_SOURCE_DIR);
    QFile table(source + QStringLiteral("/resources/languages/languagesdoc.xml"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    seeds.write(QStringLiteral("texttable"), QStringLiteral("languagesdoc.xml"), table.readAll());

    // The style sheets the forms carry, and what the style utility writes back from them.
    int count = 0;
    // The iterator promises no order, so a form number may stand for another sheet on another
    // machine. The count runs over all forms together.
    QDirIterator forms(
        source + QStringLiteral("/src"), {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (forms.hasNext()) {
        QFile form(forms.next());
        // An unreadable form is passed over without failing the step, unlike the text table above.
        if (!form.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&form);
        bool inSheet = false;
        // atEnd() is also true after a parse error, so a malformed form ends the loop, and the
        // sheets found before the error are kept.
        while (!xml.atEnd()) {
            xml.readNext();
            // The flag is set anew at each property element, so a string counts as a sheet only
            // when the latest property was styleSheet.
            if (xml.isStartElement() && xml.name() == QLatin1String("property"))
                inSheet = xml.attributes().value(QLatin1String("name")) == QLatin1String("styleSheet");
            else if (inSheet && xml.isStartElement() && xml.name() == QLatin1String("string")) {
                // Reads through the closing tag and resolves entities, so the seed holds the sheet
                // as Qt would see it. Clearing the flag keeps a later string from being taken for
                // a sheet.
                const QString sheet = xml.readElementText();
                inSheet = false;
                if (sheet.trimmed().isEmpty())
                    continue;
                // Counted after the empty sheets are left out, so the numbers have no gaps, and
                // form-3-written belongs to form-3.
                ++count;
                seeds.write(QStringLiteral("stylesheet"), QStringLiteral("form-%1").arg(count), sheet);
                QVector<StyleSheetSection> sections;
                StyleSheetUtil().parseStyleSheet(sheet, sections);
                // Changing a property before writing makes the second seed carry the work of the
                // setter as well as that of the parser and the writer.
                StyleSheetUtil::setProperty(
                    sections, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("#646464"));
                seeds.write(QStringLiteral("stylesheet"), QStringLiteral("form-%1-written").arg(count),
                    StyleSheetUtil::toStyleSheet(sections));
            }
        }
    }
    return true;
}

} // namespace

// Runs every step even when an earlier one failed, so a missing broker, say, costs only the
// signalling seeds. The exit code is 2 for wrong usage, 1 when a step or a file write failed, and
// 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Needed before anything uses the event loop or the network. It also silences Qt's log output
    // by default, which is why errors here go straight to stderr.
    FuzzSupport::ensureApplication();
    SeedWriter seeds(QString::fromLocal8Bit(argv[1]));
    writeMessages(seeds);
    bool ok = writeReplies(seeds);
    if (!writeSignalling(seeds)) {
        std::fprintf(stderr, "the signalling packets could not be captured\n");
        ok = false;
    }
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round it would be skipped.
    ok = writeSignatures(seeds) && ok;
    ok = writeSourceFiles(seeds) && ok;
    seeds.report();
    // The conditional applies to the whole of ok && !seeds.failed(), as && binds tighter. File
    // errors are asked for separately because the steps do not report them.
    return ok && !seeds.failed() ? 0 : 1;
}

/*
 * Starts and ends event-loop cycles for both roles, driven by tables of managers. In each cycle
 * run() initialises the managers, has the navigator show a login window with the launch argument
 * applied to it, and notes the start. After the loop endCycle() runs its steps, and
 * stopManagerThreads() follows only when the process is about to end. The managers outlive a
 * cycle, so an init() listed here runs again after a rebuild and has to cope with what the last
 * cycle left.
 */
#include "mgr/baseapplication.h"

#include "biz/httpapi/baseapis.h"
#include "biz/httpapi/studentapis.h"
#include "biz/httpapi/teacherapis.h"
#include "biz/im/agora/agoraimsdk.h"
#include "biz/im/mqtt/mqttimsdk.h"
#include "mgr/actionlog.h"
#include "mgr/apprestart.h"
#include "mgr/downloadresourcemgr.h"
#include "mgr/frozendetectormgr.h"
#include "mgr/globaldatamgr.h"
#include "mgr/http/httpmgr.h"
#include "mgr/http/mockhttpresponsemgr.h"
#include "mgr/languageinternationalization.h"
#include "mgr/logeventmgr.h"
#include "mgr/logmgr.h"
#include "mgr/loguploadmgr.h"
#include "mgr/message/sendandreceivemsg.h"
#include "mgr/minidumpmgr.h"
#include "mgr/studentcurrentuser.h"
#include "mgr/teachercurrentuser.h"
#include "mgr/upgrademgr.h"
#include "role/buildrole.h"
#include "widget/login/baseloginwidget.h"
#include "widget/student/supervisionclass.h"
#include "widget/widgetclassroom.h"

#include <QMetaType>
#include <QtDebug>
#include <cstdint>

// Manager tables. A manager joins by one row (and its header above), such as
//   {"HttpMgr", &obtainAndInitManager<HttpMgr>},
// or, for a manager made only under a switch,
//   {"MockHttpResponseMgr", &obtainAndInitManager<MockHttpResponseMgr>, &isMockHttpEnabled},
// and rows run in the order written. Managers not listed are created on first use and never get init.
namespace {

// Created and initialised by every role, in this order.
const std::vector<ManagerEntry> kCommonManagers = {
    {"LogMgr", &obtainAndInitManager<LogMgr>},
    {"FrozenDetectorMgr", &obtainAndInitManager<FrozenDetectorMgr>},
    {"MiniDumpMgr", &obtainAndInitManager<MiniDumpMgr>},
    {"LogEventMgr", &obtainAndInitManager<LogEventMgr>},
    {"AgoraIMSdk", &obtainAndInitManager<AgoraIMSdk>},
    {"HttpMgr", &obtainAndInitManager<HttpMgr>},
    {"LanguageInternationalization", &obtainAndInitManager<LanguageInternationalization>},
    {"MockHttpResponseMgr", &obtainAndInitManager<MockHttpResponseMgr>, &BaseApis::isMockHttpEnabled},
    {"LogUploadMgr", &obtainAndInitManager<LogUploadMgr>},
    {"UpgradeMgr", &obtainAndInitManager<UpgradeMgr>},
    {"SendAndReceiveMsg", &obtainAndInitManager<SendAndReceiveMsg>},
    {"GlobalDataMgr", &obtainAndInitManager<GlobalDataMgr>},
};

// Then the student role's own managers.
const std::vector<ManagerEntry> kStudentManagers = {
    {"StudentApis", &obtainAndInitManager<StudentApis>},
    {"StudentCurrentUser", &obtainAndInitManager<StudentCurrentUser>},
};

// Then the teacher role's own managers.
const std::vector<ManagerEntry> kTeacherManagers = {
    {"TeacherApis", &obtainAndInitManager<TeacherApis>},
    {"TeacherCurrentUser", &obtainAndInitManager<TeacherCurrentUser>},
    {"DownloadResourceMgr", &obtainAndInitManager<DownloadResourceMgr>},
};

// After each event loop, in this order (a row such as {"name", [] { ... }}).
const std::vector<ManagerStep> kCycleEndSteps = {
    {"MqttImSdk", &stopManagerIfCreated<MqttImSdk, &MqttImSdk::destory>},
    {"FrozenDetectorMgr", &stopManagerIfCreated<FrozenDetectorMgr, &FrozenDetectorMgr::end>},
    {"HttpMgr", &stopManagerIfCreated<HttpMgr, &HttpMgr::endRequests>},
};

// Before the process ends: every manager that owns a thread stops it here
// (a row such as {"name", &stopManagerIfCreated<Manager, &Manager::stop>}).
const std::vector<ManagerStep> kThreadOwnerStops = {
    {"MqttImSdk", &stopManagerIfCreated<MqttImSdk, &MqttImSdk::destory>},
    {"AgoraIMSdk", &stopManagerIfCreated<AgoraIMSdk, &AgoraIMSdk::stop>},
    {"FrozenDetectorMgr", &stopManagerIfCreated<FrozenDetectorMgr, &FrozenDetectorMgr::end>},
};

// Runs the steps strictly in table order on the calling thread. The name is logged first, so if a
// step hangs or crashes, the last such line tells which one.
void runSteps(const std::vector<ManagerStep>& steps)
{
    for (const ManagerStep& step : steps) {
        qInfo("manager step: %s", step.name);
        step.run();
    }
}

} // namespace

// The navigator receives this object while the role's subclass is not yet constructed. Its
// constructor must not call createLoginWidget(), which is still pure virtual at that moment;
// keeping the reference for later is fine.
BaseApplication::BaseApplication()
    : m_navigator(std::make_unique<WindowNavigator>(*this))
{
}

BaseApplication::~BaseApplication() = default;

WidgetClassRoom* BaseApplication::createClassRoom()
{
    return new WidgetClassRoom(nullptr);
}

// The reference is to a table that lives as long as the process, so callers may keep it.
const std::vector<ManagerEntry>& BaseApplication::managers(ManagerList list)
{
    switch (list) {
    case ManagerList::Student:
        return kStudentManagers;
    case ManagerList::Teacher:
        return kTeacherManagers;
    case ManagerList::Common:
        // Common leaves the switch for the final return, which also gives a value outside the enum
        // a valid table.
        break;
    }
    return kCommonManagers;
}

void BaseApplication::initManagers(const std::vector<ManagerEntry>& table)
{
    for (const ManagerEntry& entry : table) {
        // A row without a condition always applies. The condition is asked anew in each cycle:
        // while isMockHttpEnabled() returns false, the MockHttpResponseMgr row is passed over and
        // does not create that manager.
        if (entry.wanted && !entry.wanted())
            continue;
        qInfo("init manager: %s", entry.name);
        entry.obtainAndInit();
    }
}

void BaseApplication::endCycle()
{
    runSteps(kCycleEndSteps);
}

// Called after endCycle() on the way out, so the MqttImSdk and FrozenDetectorMgr stops, which
// stand in both tables, run twice when the process ends. Those two methods have to accept a second
// call.
void BaseApplication::stopManagerThreads()
{
    runSteps(kThreadOwnerStops);
}

void BaseApplication::run(int argc, char** argv)
{
    // Queued signals with uint32_t arguments need the name known to the meta-type system.
    qRegisterMetaType<uint32_t>("uint32_t");
    // Virtual, so the role's version runs. It comes before the login window, which may then rely
    // on initialised managers, and before the start entry below, since action-log entries reach
    // only the console until a first file is open.
    init();
    showLoginWidget(argc, argv);
    ActionLog::instance()->NormalInfo(QStringLiteral("app_start"),
        isStudentApp() == 1 ? QStringLiteral("{StudentApplication}")
                            : QStringLiteral("{TeacherApplication}"));
}

void BaseApplication::init()
{
    initManagers(managers(ManagerList::Common));
}

void BaseApplication::showLoginWidget(int argc, char** argv)
{
    // The callback copies argc and the argv pointer and does not capture this object, so it
    // depends only on main's argument array, which lasts for the whole process. As main calls
    // run() in every cycle, the launch argument is applied again after a rebuild.
    m_navigator->showLoginWidget(
        [argc, argv](baseloginwidget& window) { applyLaunchArgument(window, argc, argv); });
}

LaunchArgument BaseApplication::applyLaunchArgument(baseloginwidget& loginWidget, int argc, char** argv)
{
    qInfo("<supervision> argc count:%d", argc);
    const LaunchArgument argument = LaunchArgument::parse(argc, argv);
    // Without an argument the window keeps its own auto-login setting and the restart record is
    // left as it is.
    if (!argument.present)
        return argument;
    // Only this shortened text is logged; the supervision step below still gets the full argument.
    const QByteArray loggable = LaunchArgument::withoutToken(argument.text).toUtf8();
    qInfo("<supervision> argv1:%s", loggable.constData());
    qInfo("<supervision> argv2:%s", loggable.constData());
    if (argument.supervision) {
        loginWidget.setShouldAutoLogin(false);
        SupervisionClass::analysisSupervisionParameter(argument.text);
    }
    // Checked separately from supervision, not as an alternative. Should both be set, this later
    // call wins and auto-login ends up on.
    if (argument.restart) {
        qInfo("<AppRestart> start application, parameter:%s", loggable.constData());
        loginWidget.setShouldAutoLogin(true);
        // AppRestart has no row in the manager tables: it is created on first use and gets no
        // init().
        AppRestart* restart = Singleton<AppRestart>::instance();
        restart->setAppRestart(true);
        restart->setCurClassId(argument.restartClassId);
        qInfo("<AppRestart> class to re-enter:%s", qUtf8Printable(argument.restartClassId));
    }
    return argument;
}

#include "mgr/actionlog.h"
#include "mgr/baseapplication.h"
#include "mgr/studentapplication.h"
#include "mgr/teacherapplication.h"
#include "platform/privatefiles.h"
#include "platform/processutil.h"
#include "platform/terminationsignals.h"
#include "role/buildrole.h"
#include "startup/exitcode.h"
#include "startup/screenscalefactors.h"
#include "utility/pathutil.h"
#include "utility/settingsutil.h"
#include "widget/apptermination.h"
#ifdef NORVALE_TEST_HOOKS
#include "startup/testexitscript.h"
#endif

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPointer>
#include <QProcess>
#include <QSurfaceFormat>
#include <QWidget>
#include <QtDebug>
#include <memory>

namespace {

void setDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
}

// Windows that delete themselves on close and are still open when the loop ends belong to the
// cycle that ends: they go before the toolkit application object does. Other windows have owners
// that delete them.
void deleteRemainingWindows()
{
    QList<QPointer<QWidget>> windows;
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    for (QWidget* window : topLevel) {
        if (!window->parentWidget() && window->testAttribute(Qt::WA_DeleteOnClose))
            windows.append(window);
    }
    for (const QPointer<QWidget>& window : qAsConst(windows))
        delete window.data(); // a window deleted with an earlier one reads as null here
}

// The client's own folders as an earlier version may have left them, readable by others: the
// settings store's folder and the per-user data folder (logs, dumps, downloads, device file).
void narrowPrivateFolders()
{
    PrivateFiles::restrictTree(QFileInfo(SettingsUtil::storeFilePath()).absolutePath());
    const QString base = PathUtil::getBaseDir();
    if (base != PathUtil::getAppDir()) // never the program's own folder
        PrivateFiles::restrictTree(base);
}

// The application object of this program's role.
std::unique_ptr<BaseApplication> createRoleApplication()
{
    if (isStudentApp() == 1)
        return std::make_unique<StudentApplication>();
    return std::make_unique<TeacherApplication>();
}

// The toolkit's own message and progress boxes take the look of the program's dialogs.
void applyMessageBoxStyle(QApplication& application)
{
    QFile sheet(QStringLiteral(":/style/messagebox.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) {
        qWarning("the message box style :/style/messagebox.qss could not be read");
        return;
    }
    application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void startNewCopy()
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!QProcess::startDetached(program, QStringList()))
        qCritical("<AppRestart> cannot start a new copy of %s", qUtf8Printable(program));
}

} // namespace

int main(int argc, char* argv[])
{
    // Settings, logs, dumps and downloads hold phone numbers and chat: nothing the process creates
    // is readable by other users.
    PrivateFiles::restrictNewFiles();
    setDefaultSurfaceFormat();
#ifdef NORVALE_TEST_HOOKS
    // Only in the copies of the programs that tests start.
    TestExitScript testExitScript = TestExitScript::fromEnvironment();
#endif

    for (int cycle = 1;; ++cycle) {
        QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        if (ScreenScaleFactors::shouldApply())
            applyScreenScaleFactors();

        auto application = std::make_unique<QApplication>(argc, argv);
        auto font = std::make_unique<QFont>(QStringLiteral("微软雅黑"), 9);
        QApplication::setFont(*font);
        applyMessageBoxStyle(*application);
        if (cycle == 1)
            narrowPrivateFolders(); // the folders' names need the application object

        ProcessUtil processUtil;
        processUtil.killOtherInstance();

        // SIGTERM (the desktop session ends), SIGINT and SIGHUP leave the lesson and quit as the
        // user's quit does.
        // Within AppTermination::kExitDeadlineMs, even with a busy GUI thread.
        auto onTermination = std::make_unique<AppTermination>();
        auto termination = AppTermination::catchSignals(onTermination.get());

        // Kept for the whole cycle: its navigator moves between the cycle's windows.
        std::unique_ptr<BaseApplication> roleApplication = createRoleApplication();
        roleApplication->run(argc, argv);

#ifdef NORVALE_TEST_HOOKS
        testExitScript.startCycle(cycle, argc);
#endif
        const int exitCode = application->exec();

        BaseApplication::endCycle();
        ActionLog::instance()->NormalInfo(
            QStringLiteral("app_close"), QStringLiteral("{code:%1}").arg(exitCode));
        qInfo("<AppRestart> exit applaction exitCode:%d", exitCode);
#ifdef NORVALE_TEST_HOOKS
        testExitScript.endCycle(cycle, exitCode);
#endif

        const ExitAction action = exitActionFor(exitCode);
        if (action == ExitAction::StartNewCopy) {
#ifdef NORVALE_TEST_HOOKS
            testExitScript.passRemainingCodesOn();
#endif
            startNewCopy();
        }
        deleteRemainingWindows();
        roleApplication.reset(); // after the windows that it moved between
        termination.reset();
        onTermination.reset();
        font.reset();
        application.reset();

        switch (action) {
        case ExitAction::EndProcess:
            BaseApplication::stopManagerThreads();
            return 0;
        case ExitAction::StartNewCopy:
            BaseApplication::stopManagerThreads();
            return -1;
        case ExitAction::Rebuild:
            break;
        }
    }
}

/*
 * Lets the user pick a network line while one probe thread per line measures the delay. runModal
 * shows the dialog and soon afterwards starts the probes, whose results come back through
 * slot_currentNetworkDelay and become icons. The radio buttons change m_chosenLine alone; the OK
 * handler passes it to BaseApis, so cancelling leaves the line in use as it was. Each way out
 * calls stopProbes before the dialog closes.
 */
#include "widget/netlinksetting.h"

#include "mgr/actionlog.h"
#include "ui_netlinksetting.h"
#include "utility/networkingtestthread.h"
#include "utility/widget/windowplacement.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QtDebug>

namespace {
// The position in the array is the delay level, so the order of the entries matters.
const char* const kSignalStyles[] = {
    "border-image: url(:/image/login/signalStrong.png)",
    "border-image: url(:/image/login/signalWeak.png)",
    "border-image: url(:/image/login/signalBad.png)",
};
// Level 1 stands for 300 ms and level 2 for 600 ms in the action log.
constexpr int kMsPerLevel = 300;
} // namespace

NetLinkSetting::NetLinkSetting(QWidget* parent)
    : BaseMainWidget(parent)
    , ui(new Ui::NetLinkSetting)
    , m_chosenLine(BaseApis::getNetLinkType())
{
    ui->setupUi(this);
    // A dialog of the window it opens over: the window manager hands the keyboard back to that
    // window when it closes.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setResizable(false);
    // Sized to its content; the rounded panel is the window's whole shape, so no corner shows black
    // without a compositing manager.
    resize(351, 245);
    // The mask is cut from rect(), so it has to follow the resize; a later change of size would
    // need a new mask.
    setMask(WindowPlacement::roundedPanel(rect(), 8));
    ui->widget->lower();
    switch (m_chosenLine) {
    case NETLINK_TYPE(1):
        ui->radioButton_2->setChecked(true);
        break;
    case NETLINK_TYPE(2):
        ui->radioButton_3->setChecked(true);
        break;
    case NETLINK_TYPE(3):
        ui->radioButton_4->setChecked(true);
        break;
    default:
        ui->radioButton_1->setChecked(true);
        break;
    }
}

NetLinkSetting::~NetLinkSetting()
{
    // The probes are children of the dialog, and QObject's destructor would delete them later.
    // Destroying a QThread that still runs is fatal, so they are ended first.
    stopProbes();
    delete ui;
}

QString NetLinkSetting::signalStyle(int level)
{
    // The bound comes from the array itself, now 3 entries: level 2 passes, 3 and -1 do not.
    if (level < 0 || level >= int(sizeof(kSignalStyles) / sizeof(kSignalStyles[0])))
        return noSignalStyle();
    return QString::fromLatin1(kSignalStyles[level]);
}

QString NetLinkSetting::noSignalStyle()
{
    return QStringLiteral("border-image: url(:/image/login/noSignal.png);");
}

QLabel* NetLinkSetting::signalLabel(int line) const
{
    switch (line) {
    case 0:
        return ui->labelSignal_1;
    case 1:
        return ui->labelSignal_2;
    case 2:
        return ui->labelSignal_3;
    case 3:
        return ui->labelSignal_4;
    default:
        return nullptr;
    }
}

NetworkingTestThread* NetLinkSetting::probe(int line) const
{
    return line >= 0 && line < kLines ? m_probes[line].data() : nullptr;
}

void NetLinkSetting::runModal(QWidget* over)
{
    // Lives on the stack until the loop below returns, so the dialog must not be set to delete
    // itself on close.
    NetLinkSetting dialog(over ? over->window() : nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    WindowPlacement::centre(&dialog, over);
    dialog.show();
    // With the dialog as context the call is dropped if the dialog is destroyed first. It is
    // queued after show() because the slot does nothing while the dialog is hidden.
    QTimer::singleShot(2, &dialog, &NetLinkSetting::slot_updateNetSignalStrength);
    QEventLoop loop;
    connect(&dialog, &BaseMainWidget::signal_close, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
}

void NetLinkSetting::on_radioButton_1_clicked()
{
    m_chosenLine = NETLINK_TYPE(0);
}

void NetLinkSetting::on_radioButton_2_clicked()
{
    m_chosenLine = NETLINK_TYPE(1);
}

void NetLinkSetting::on_radioButton_3_clicked()
{
    m_chosenLine = NETLINK_TYPE(2);
}

void NetLinkSetting::on_radioButton_4_clicked()
{
    m_chosenLine = NETLINK_TYPE(3);
}

void NetLinkSetting::slot_updateNetSignalStrength()
{
    if (!isVisible())
        return; // closed before the probes were due
    for (int line = 0; line < kLines; ++line) {
        // A line that already has its probe keeps it, so a repeated call starts no second thread.
        if (m_probes[line])
            continue;
        auto* probe = new NetworkingTestThread(NETLINK_TYPE(line), this);
        m_probes[line] = probe;
        connect(probe, &NetworkingTestThread::signal_currentNetworkDelay, this,
            &NetLinkSetting::slot_currentNetworkDelay);
        probe->start(QThread::InheritPriority);
    }
}

void NetLinkSetting::slot_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum)
{
    qInfo("current network delay: line %d level %d", static_cast<int>(_netLink), signalNum);
    // The logged delay is the level times kMsPerLevel, not a measured time: level 0 is written as
    // 0 ms and level 2 as 600 ms.
    ActionLog::instance()->NormalInfo(QStringLiteral("current_networking_link"),
        QStringLiteral("{URL:%1, delay:%2ms}")
            .arg(BaseApis::getServerBaseUrl(_netLink, false))
            .arg(signalNum * kMsPerLevel));
    if (QLabel* label = signalLabel(static_cast<int>(_netLink)))
        label->setStyleSheet(signalStyle(signalNum));
}

void NetLinkSetting::on_pushButton_clicked()
{
    BaseApis::setNetLinkType(m_chosenLine);
    qInfo("network line chosen: %d", static_cast<int>(m_chosenLine));
    ActionLog::instance()->NormalInfo(QStringLiteral("current_choose_networking_link"),
        QStringLiteral("{URL:%1}").arg(BaseApis::getApiUrl(QString())));
    stopProbes();
    close();
}

void NetLinkSetting::on_pushButtonCancel_clicked()
{
    stopProbes();
    close();
}

void NetLinkSetting::on_closePushButton_clicked()
{
    stopProbes();
    close();
}

// Can be called repeatedly: cleared entries are skipped, as when the destructor follows a button
// handler.
void NetLinkSetting::stopProbes()
{
    for (QPointer<NetworkingTestThread>& probe : m_probes) {
        if (!probe)
            continue;
        // Cut off first, so that results emitted during the wait are no longer passed to the
        // dialog.
        disconnect(probe, nullptr, this, nullptr);
        probe->quit();
        // quit() merely asks the thread's event loop to end. This wait has no time limit and
        // blocks the caller until the thread has finished, which the delete below depends on.
        probe->wait();
        delete probe;
        probe = nullptr;
    }
}

/*
 * Joins a lesson's media channel as a listener whose own microphone stays muted. init() lets the
 * base page build itself and then takes away the drawing tools. joinVideoChannel() prepares a
 * hidden tile, mutes and joins; when the join is refused, askRetry() puts a question whose answer
 * either calls joinVideoChannel() again with the same channel, uid and key or closes the page. The
 * override of setOwnAudioMuted() is shared by both paths and drops each request to unmute.
 */
#include "widget/student/supervisionclasswidget.h"

#include "live/liveengine.h"
#include "utility/translatelanguage.h"
#include "utility/widget/messagebox.h"
#include "widget/student/widgetinteractionstudent.h"
#include "widget/widgetmessage.h"
#include "widget/widgetvideoitems.h"

#include <QMessageBox>
#include <QtDebug>

SupervisionClassWidget::SupervisionClassWidget(
    QWidget* parent, std::unique_ptr<ClassTransport> transport, const ReloginBackoff::TimerFactory& timers)
    : StudentClassWidget(parent, std::move(transport), timers)
{
    qInfo(" creat SupervisionClassWidget ");
}

// The base init() has to run first: the strip is looked up afterwards, and the cast skips the step
// when the page has no student strip.
void SupervisionClassWidget::init()
{
    qInfo(" init SupervisionClassWidget ");
    StudentClassWidget::init();
    if (auto* strip = qobject_cast<WidgetInteractionStudent*>(getInteraction()))
        strip->disableAll();
}

// A request to unmute is logged and ends here, so callers that toggle the microphone through this
// virtual method need no special case for an observer.
void SupervisionClassWidget::setOwnAudioMuted(bool mute)
{
    if (!mute) {
        qInfo("supervision: the observer's microphone stays muted");
        return;
    }
    StudentClassWidget::setOwnAudioMuted(true);
}

void SupervisionClassWidget::joinVideoChannel(QString channel, QString uid, const QString& key)
{
    qInfo().noquote() << QStringLiteral("videoTxt start joinVideoChannel uid:%1").arg(uid);
    // The observer is not a member of the lesson: a tile of its own, never shown.
    m_observerTile = new WidgetVideoItemS(this);
    qInfo("videoTxt pItem not NULL");
    if (getMessageWidget())
        getMessageWidget()->setLesson(lesson());
    m_observerTile->muteVideo(true);
    m_observerTile->hide();
    // The microphone is off before any sound could go out.
    setOwnAudioMuted(true);
    // Read once here because both log lines below, success and failure, report it.
    const QString nickname = m_observerTile->getUserInfo().nickname;
    if (joinMediaChannel(channel, key)) {
        // Muted a second time once the channel is joined, so the state also holds for the joined
        // channel and not just before it.
        setOwnAudioMuted(true);
        if (getMessageWidget())
            getMessageWidget()->supervisionWidgetMessage();
        qInfo().noquote() << QStringLiteral("videoTxt join success,channel:%1, uid:%2, uName:%3")
                                 .arg(channel, uid, nickname);
    } else {
        qCritical().noquote() << QStringLiteral("videoTxt join failure,channel:%1, uid:%2, uName:%3")
                                     .arg(channel, uid, nickname);
        askRetry(channel, uid, key);
    }
    qInfo().noquote() << QStringLiteral("videoTxt end joinVideoChannel uid:%1").arg(uid);
}

void SupervisionClassWidget::askRetry(const QString& channel, const QString& uid, const QString& key)
{
    // Asked without a nested event loop; the answer continues the join.
    Translatelanguage* texts = Translatelanguage::instance();
    m_retryBox = MessageBox::create(this, QMessageBox::Warning, texts->getText(QStringLiteral("supervision")),
        texts->getText(QStringLiteral("supervisionjoinretry")), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes);
    // The box deletes itself when it closes, which is why the handler below clears m_retryBox
    // before doing anything else.
    m_retryBox->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_retryBox, &QMessageBox::finished, this, [this, channel, uid, key](int result) {
        m_retryBox = nullptr;
        if (result == QMessageBox::Yes) {
            // joinVideoChannel() makes a new tile at each call, so the one from the refused
            // attempt goes first; otherwise hidden tiles would pile up with each retry.
            delete m_observerTile;
            m_observerTile = nullptr;
            joinVideoChannel(channel, uid, key);
        } else {
            close();
        }
    });
    m_retryBox->open();
}

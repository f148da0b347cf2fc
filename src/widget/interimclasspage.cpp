/*
 * Shows a lesson as plain text: its id, its members and a notice about the content. StartClass
 * stores the id and sets the in-class flag, and destoryMode clears both. The text is rebuilt from
 * the member list by StartClass and enterMode only, so a member who joins or leaves in between
 * shows up at the next of these calls.
 */
#include "widget/interimclasspage.h"

#include "biz/httpapi/entity/classinfoentity.h"
#include "utility/userlist.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtDebug>

InterimClassPage::InterimClassPage(QWidget* parent)
    : ClassModePage(parent)
{
    modeType = ClassMode;
    // The style sheet's selector looks for this object name; changing one without the other loses
    // the background.
    setObjectName(QStringLiteral("InterimClassPage"));
    // Without this attribute a QWidget subclass does not paint the background of its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#InterimClassPage{background-color: rgb(70, 68, 68);}"
                                 "QLabel{color: #ffffff; font-size: 18px;}"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
}

void InterimClassPage::init()
{
    qInfo("interim class page: the lesson page of this build has no video, whiteboard or chat yet");
}

void InterimClassPage::StartClass(WidgetClassRoom* room, const ClassInfoEntity& info, bool isSwitch)
{
    Q_UNUSED(room)
    m_classId = info.class_id;
    m_inClass = true;
    qInfo("interim class page: lesson %s held (switch:%d); no signalling, MQTT or media join is made",
        qUtf8Printable(m_classId), isSwitch ? 1 : 0);
    // Comes after the id is stored, because the first line of the text prints it.
    showMembers();
}

void InterimClassPage::showMembers()
{
    QStringList lines;
    lines << tr("Lesson %1").arg(m_classId);
    for (int i = 0; i < userList->getUserCount(); ++i) {
        const UserInfo member = userList->getUserInfoByIdx(i);
        // A userType of 2 reads as the teacher, any other value as a student.
        lines << (member.userType == 2 ? tr("Teacher: %1") : tr("Student: %1")).arg(member.nickname);
    }
    // The empty string leaves a blank line between the members and the notice.
    lines << QString() << tr("Video, whiteboard and chat are not part of this build yet.");
    m_label->setText(lines.join(QLatin1Char('\n')));
}

void InterimClassPage::enterMode(WidgetClassRoom* room, WidgetVideoItemList* previousTiles)
{
    Q_UNUSED(room)
    Q_UNUSED(previousTiles)
    showMembers();
}

// Leaving keeps the id and the in-class flag, so the page still holds its lesson when it is
// entered again.
void InterimClassPage::leave() { }

void InterimClassPage::destoryMode()
{
    // The label keeps its old text until showMembers runs again, and the list of class ids stays
    // too.
    m_inClass = false;
    m_classId.clear();
}

void InterimClassPage::setVideoVisible(QString uid, bool visible)
{
    Q_UNUSED(uid)
    Q_UNUSED(visible)
}

void InterimClassPage::slot_onChannelUserJoined(QString uid)
{
    Q_UNUSED(uid)
}

void InterimClassPage::slot_onChannelUserLeaved(QString uid)
{
    Q_UNUSED(uid)
}

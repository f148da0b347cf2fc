/*
 * Shows, hides and raises the side parts of a class page and tracks the Shift key. Chat visibility
 * runs through showChat, which keeps the panel and its spacer opposite and stores the state that
 * messageArrived tests before it sets the unread mark. The widgets are held in QPointers, so a
 * part that was not set or is already deleted is skipped.
 */
#include "widget/classpanels.h"

#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "widget/widgetinteraction.h"

#include <QKeyEvent>
#include <QtDebug>

ClassPanels::ClassPanels(QObject* parent)
    : QObject(parent)
{
}

void ClassPanels::setChatPanel(QWidget* panel, QWidget* spacer)
{
    m_chat = panel;
    m_spacer = spacer;
    showChat(true);
}

void ClassPanels::showChat(bool shown)
{
    m_chatShown = shown;
    if (m_chat)
        m_chat->setVisible(shown);
    if (m_spacer)
        m_spacer->setVisible(!shown);
}

void ClassPanels::toggleChat()
{
    showChat(!m_chatShown);
    if (m_strip)
        m_strip->setMessageWarn(false);
    qInfo() << "messageWidgetShowFlag" << (m_chatShown ? "true" : "false");
}

void ClassPanels::hideChat()
{
    showChat(false);
    if (m_strip) {
        m_strip->setMessageWarn(false);
        // The close came from the panel and not from the strip's button, so the button is brought
        // in line here.
        m_strip->slot_setClickedChatBnt(false);
    }
}

void ClassPanels::messageArrived()
{
    if (m_strip && !m_chatShown)
        m_strip->setMessageWarn(true);
}

void ClassPanels::toggle(QWidget* widget)
{
    if (!widget)
        return;
    if (widget->isVisible()) {
        widget->hide();
    } else {
        widget->show();
        widget->raise();
    }
}

void ClassPanels::toggleColorPallet()
{
    toggle(m_palette);
}

void ClassPanels::togglePlayback()
{
    toggle(m_playback);
}

void ClassPanels::startCutImage()
{
    if (m_room && !m_shiftPressed)
        m_room->hide();
}

void ClassPanels::finishCutImage()
{
    if (m_room)
        m_room->show();
    // The release of Shift may go to another window during the cut and not reach keyReleased, so
    // the flag is cleared here.
    m_shiftPressed = false;
}

void ClassPanels::keyPressed(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift) {
        m_shiftPressed = true;
        qDebug() << "keyPressEvent isPressShift:" << m_shiftPressed;
    }
    qInfo() << "key pressed. keyValue:" << event->key();
    Singleton<SignalQueueMgr>::instance()->signalKeyEvent(event);
}

void ClassPanels::keyReleased(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftPressed = false;
    qDebug() << "keyReleaseEvent isPressShift:" << m_shiftPressed;
}

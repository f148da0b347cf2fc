#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class WidgetInteraction;

// What the user toggles and presses on a class page: the chat panel (with the spacer that takes its
// place and the tool strip's unread mark), the colour palette, the playback bar, the classroom window
// hidden while the screen is cut (unless Shift is held), and the keys, which go on to the whiteboard
// through the window event hub. The page hands its parts over and forwards its slots and key events.
class ClassPanels : public QObject
{
    Q_OBJECT
public:
    explicit ClassPanels(QObject* parent = nullptr);

    // The chat panel and the spacer shown in its place; the panel shows from now on.
    void setChatPanel(QWidget* panel, QWidget* spacer);
    void setInteraction(WidgetInteraction* strip) { m_strip = strip; }
    void setColorPallet(QWidget* palette) { m_palette = palette; }
    void setPlayback(QWidget* playback) { m_playback = playback; }
    // The classroom window the screen cut hides.
    void setRoom(QWidget* room) { m_room = room; }

    bool isChatShown() const { return m_chatShown; }
    bool isShiftPressed() const { return m_shiftPressed; }

    // The chat button: the panel shows or hides, the unread mark goes.
    void toggleChat();
    // The panel's own close.
    void hideChat();
    // A text or picture arrived: the unread mark while the panel is hidden.
    void messageArrived();
    void toggleColorPallet();
    void togglePlayback();

    // The screen cut starts: the classroom window hides unless Shift is held.
    void startCutImage();
    // The cut ended: the window shows again and Shift counts as released.
    void finishCutImage();

    // Shift held or not, the key logged and handed to the window event hub.
    void keyPressed(QKeyEvent* event);
    void keyReleased(QKeyEvent* event);
    // The page left the lesson.
    void resetKeys() { m_shiftPressed = false; }

private:
    static void toggle(QWidget* widget);
    void showChat(bool shown);

    QPointer<QWidget> m_chat;
    QPointer<QWidget> m_spacer;
    QPointer<WidgetInteraction> m_strip;
    QPointer<QWidget> m_palette;
    QPointer<QWidget> m_playback;
    QPointer<QWidget> m_room;
    bool m_chatShown = false;
    bool m_shiftPressed = false;
};

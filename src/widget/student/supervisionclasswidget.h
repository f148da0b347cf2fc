#pragma once

#include "widget/student/studentclasswidget.h"

class QMessageBox;

// The class page of a staff member who watches a lesson silently (supervision start): the student
// page with nothing to draw with, no tile of its own (the observer is not a member of the lesson),
// the chat without input, and the microphone muted at the join and kept muted: none of the student
// page's reactions (a member leaving, a highlight ending, a permission change) opens it. A refused
// media join asks whether to try again; "No" closes the page.
class SupervisionClassWidget : public StudentClassWidget
{
public:
    explicit SupervisionClassWidget(QWidget* parent = nullptr,
        std::unique_ptr<ClassTransport> transport = nullptr, const ReloginBackoff::TimerFactory& timers = {});

    void init() override;
    // Only ever mutes.
    void setOwnAudioMuted(bool mute) override;

    // The retry question of the last refused join (null when none is open).
    QMessageBox* retryBox() const { return m_retryBox; }
    // The hidden tile made for the observer at the last join.
    WidgetVideoItem* observerTile() const { return m_observerTile; }

protected:
    void joinVideoChannel(QString channel, QString uid, const QString& key) override;

private:
    void askRetry(const QString& channel, const QString& uid, const QString& key);

    WidgetVideoItem* m_observerTile = nullptr;
    QMessageBox* m_retryBox = nullptr;
};

#pragma once

#include "utility/userlist.h"
#include "utility/widget/iwidget.h"

namespace Ui {
class WidgetBigVideo;
}
class WidgetVideo;

// The enlarged view of one member that the classroom page shows: the picture, the name and praise
// count, a button that mutes the member's sound (the own microphone for the signed-in user) and a
// button back to the class mode.
class WidgetBigVideo : public IWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 225;

    explicit WidgetBigVideo(QWidget* parent = nullptr);
    ~WidgetBigVideo() override;

    void setUserInfo(const UserInfo& user);
    UserInfo getUserInfo() const { return m_user; }
    // Attaches the render as a tile does: the own camera for the signed-in user, the channel for
    // another member; false when nothing could be attached.
    bool setupVideoView();
    // 0: blank and hidden; 1: rendering and shown, at 300 x 225; any other value: rendering.
    void setState(int state);
    int state() const { return m_state; }
    bool isAudioMuted() const { return m_audioMuted; }

    WidgetVideo* videoRender() const { return m_video; }

public slots:
    void on_btnAudio_clicked();
    void on_btnZoom_clicked();
    void slot_change_like(uint likeNum);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::WidgetBigVideo* ui;
    UserInfo m_user;
    bool m_audioMuted = false;
    int m_state = 0;
    WidgetVideo* m_video;
};

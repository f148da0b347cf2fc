#pragma once

#include "utility/userlist.h"
#include "utility/widget/iwidget.h"

namespace Ui {
class WidgetVideoItem;
}
class IZoLiveVideoView;
class WidgetVideo;
class WidgetVideoTool;

// One member's video tile: the live picture (rendered by the live engine into the tile's own
// render), the name, a praise badge with the count, a centred status text and, along the bottom, the
// tool bar of the member's role (WidgetVideoItemS, WidgetVideoItemT). The mouse over a tile of a
// member in the channel shows the tool bar's buttons.
class WidgetVideoItem : public IWidget
{
    Q_OBJECT
public:
    explicit WidgetVideoItem(QWidget* parent = nullptr);
    ~WidgetVideoItem() override;

    void muteVideo(bool mute);
    // Name label, render id and praise count from the member record, which the tile keeps.
    void setUserInfo(const UserInfo& user);
    UserInfo getUserInfo() const { return m_user; }
    void setNickName(const QString& name);
    // The status text in the middle of the tile; empty clears it.
    void setAlertText(const QString& text);
    // The praise badge: "x" and the count.
    void setLikeNum(int likeNum);
    void setIsInChannel(bool inChannel) { m_inChannel = inChannel; }
    bool getIsInChannel() const { return m_inChannel; }
    // Shows the render and attaches it to the member's picture; false when nothing could be attached.
    bool showVideo();
    // Hides the render and detaches it.
    bool hideVideo();
    // view (null detaches) as the member's picture: the own camera for the signed-in user, the
    // channel for another member; false, with a log line, when the member's uid is not a number or
    // there is no engine yet.
    bool setupVideoView(IZoLiveVideoView* view);
    void setRenderFlag(bool render);

    WidgetVideo* videoRender() const { return m_video; }
    WidgetVideoTool* tool() const { return m_tool; }

public slots:
    void mouseIn() override;
    void mouseOut() override;
    void mouseDoubleClick() override;
    // The speaking level 0-255 behind the audio button.
    virtual void setVolume(int level);
    // Shows or hides the whole tool bar.
    virtual void setToolVisible(bool visible) = 0;
    // The tool bar's buttons for the mouse over the tile (or not), by the in-channel flag.
    virtual void setToolButtonsVisible(bool visible) = 0;
    // Checked: the member's audio is off.
    virtual void setAudioChecked(bool checked) = 0;
    virtual void setAudioEnabled(bool enabled) = 0;
    // Back to normal size: the picture shows again, attached, and the status text goes.
    virtual void switchSmallVideo();
    // Hides the top bar and the tool bar.
    virtual void hideTool();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The tile's tool bar; it gets the member record with the tile.
    void setTool(WidgetVideoTool* tool);

    Ui::WidgetVideoItem* ui;
    UserInfo m_user;
    bool m_inChannel = false;
    WidgetVideo* m_video = nullptr;
    WidgetVideoTool* m_tool = nullptr;
};

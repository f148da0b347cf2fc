#pragma once

#include "widget/widgetclassmode.h"

#include <memory>

// The full-video mode's page base (mode 2): it keeps the page's own video tiles, made on the first
// entry and refreshed on every later one, and answers the mode-page operations with them. The
// page itself (FullModelWidget) builds and places the tiles.
class FullModel : public WidgetClassMode
{
    Q_OBJECT
public:
    explicit FullModel(QWidget* parent = nullptr);
    ~FullModel() override;

    void enterMode(WidgetClassRoom* room, WidgetVideoItemList* previousTiles) override;
    // Hides the video of every own tile, last first.
    void leave() override;
    void destoryMode() override;
    void setVideoVisible(QString uid, bool visible) override;
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    WidgetVideoItemList* getVideoList() override;

    // Builds the page's own tiles from the member list.
    virtual void CreateVideo(const UserList& users) = 0;
    // Refreshes the award-layout card of a member (in pages that have them).
    virtual void updateMemberTile(const QString& uid) = 0;

protected:
    std::unique_ptr<WidgetVideoItemList> videoWidgets;
};

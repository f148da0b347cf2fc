#pragma once

#include "widget/widgetclassmode.h"

#include <memory>

// The base of the mode pages that show the members on video tiles of their own (the full-video and
// the prize modes): the tiles are made on the first entry and refreshed on every later one, follow
// the members joining and leaving the channel, and answer the mode-page operations. The pages build
// and place the tiles.
class OwnTilesMode : public WidgetClassMode
{
    Q_OBJECT
public:
    explicit OwnTilesMode(QWidget* parent = nullptr);
    ~OwnTilesMode() override;

    void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) override;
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

#pragma once

#include "session/videotoolbuttons.h"
#include "utility/userlist.h"

#include <QWidget>

class QPushButton;

// The base of the tool bars in the bottom row of a video tile: it knows the tile's member (whose uid
// goes into the click entries) and shows its parts by VideoToolButtons.
class WidgetVideoTool : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetVideoTool(QWidget* parent = nullptr);

    void setUserInfo(const UserInfo& user) { m_user = user; }
    const UserInfo& userInfo() const { return m_user; }

    // Shows the parts of the bar for a member in or out of the channel, with the member's buttons
    // asked visible (mouse over the tile) or not.
    virtual void setToolButtons(bool visible, bool inChannel) = 0;

    // The audio button, inside the speaking-level indicator.
    virtual QPushButton* audioButton() const = 0;
    virtual void setVolumeLevel(int level) = 0;

protected:
    // The "{uid:%1, flag:%2}" of the click entries.
    QString clickInfo(bool flag) const;

    UserInfo m_user;
};

// Shows or hides (or enables) a part when the state has a value for it.
void applyToolPart(QWidget* part, const std::optional<bool>& visible);
void applyToolEnabled(QWidget* part, const std::optional<bool>& enabled);

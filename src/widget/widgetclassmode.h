#pragma once

#include <QString>
#include <QWidget>

class ClassModeHost;
class UserList;
class WidgetVideoItemList;

// The base of the classroom's mode pages (class mode, prize mode, full-video mode). The classroom
// window owns its pages, shows one at a time and drives them only through the operations below;
// a switch hands the tile list of the page that was shown to the page that is shown next.
class WidgetClassMode : public QWidget
{
    Q_OBJECT
public:
    // The mode numbers; the classroom mode messages and the mode chooser use the same numbers.
    enum ClassMode
    {
        ClassMode = 0,
        PrizeMode = 1,
        FullMode = 2,
    };

    explicit WidgetClassMode(QWidget* parent = nullptr);
    ~WidgetClassMode() override;

    int getModeType() const { return modeType; }
    // "ClassMode", "PrizeMode" or "FullMode"; empty for any other number (for log lines).
    static QString modeName(int mode);
    QString getModeName() const { return modeName(modeType); }

    // The page becomes the page shown. previousTiles is the tile list of the page shown before, or
    // null when there was none; a page without tiles of its own creates them, else refreshes them.
    // host is the window showing the page (null in a page shown alone).
    virtual void enterMode(ClassModeHost* host, WidgetVideoItemList* previousTiles) = 0;
    // The page stops being shown (hides or detaches its video views).
    virtual void leave() = 0;
    // The lesson ends: the page lets go of what it holds for the lesson.
    virtual void destoryMode() = 0;
    virtual void setVideoVisible(QString uid, bool visible) = 0;
    virtual void slot_onChannelUserJoined(QString uid) = 0;
    virtual void slot_onChannelUserLeaved(QString uid) = 0;
    // The page's own tile list (null while it has none); handed to the next page on a switch.
    virtual WidgetVideoItemList* getVideoList() = 0;

protected:
    UserList* userList; // the process's one member list
    int modeType = ClassMode;
};

#pragma once

#include "widget/classmodepage.h"

class QLabel;

// TEMPORARY: stands in for the class page until the real one (video tiles, whiteboard, chat and the
// lesson's signalling, MQTT and media joins) is built; DefaultClassModeFactory is the only place
// that makes it. It keeps what the classroom window reads of a class page (the lesson it holds,
// the in-class flag, the day's class ids) and says on the page that the lesson's content is
// missing; it joins nothing.
class InterimClassPage : public ClassModePage
{
    Q_OBJECT
public:
    explicit InterimClassPage(QWidget* parent = nullptr);

    void enterMode(WidgetClassRoom* room, WidgetVideoItemList* previousTiles) override;
    void leave() override;
    void destoryMode() override;
    void setVideoVisible(QString uid, bool visible) override;
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    WidgetVideoItemList* getVideoList() override { return nullptr; }

    void init() override;
    void StartClass(WidgetClassRoom* room, const ClassInfoEntity& info, bool isSwitch) override;
    void setClassIdList(const QVector<QString>& classIds) override { m_classIds = classIds; }
    QString getClassId() const override { return m_classId; }
    bool isInClass() const override { return m_inClass; }

private:
    void showMembers();

    QLabel* m_label = nullptr;
    QString m_classId;
    QVector<QString> m_classIds;
    bool m_inClass = false;
};

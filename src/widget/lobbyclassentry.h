#pragma once

#include "widget/classentrycontroller.h"

#include <QPointer>

class BaseCourseMainWidget;
class LoadingWidget;

// The lobby window's side of entering a lesson: the questions and notices as message boxes over
// the lobby, the loading cover over it while the class information loads (its reload asks again
// for the lesson being entered), and the lobby minimised during the lesson and shown after it.
class LobbyClassEntry : public ClassEntryHost
{
public:
    explicit LobbyClassEntry(BaseCourseMainWidget* lobby);
    ~LobbyClassEntry() override;

    void setController(ClassEntryController* controller) { m_controller = controller; }

    WidgetClassRoom* createClassRoom() override;
    bool askSwitchClass(const QString& runningBeginTime, const QString& classId) override;
    void showNotToday() override;
    void showEntryFailure(const BaseEntity& result) override;
    void showLoadingCover() override;
    void closeLoadingCover() override;
    void minimiseForLesson(bool hide) override;
    void showAfterLesson() override;

private:
    BaseCourseMainWidget* m_lobby;
    ClassEntryController* m_controller = nullptr;
    QPointer<LoadingWidget> m_cover;
};

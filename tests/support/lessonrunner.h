#pragma once

#include <QJsonArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class ClassEntryController;
class ClassWidget;
class LessonRunnerEntryHost;
class WidgetClassRoom;
class WidgetWhiteBoard;

// One member's side of a lesson as the client of the build's role holds it: the managers a lesson
// needs made as the application makes them, signed in to the operator's API (a stand-in) through
// the role's login controller (live engine started, device lists loaded, MQTT client made for the
// user), and the lesson entered through the lobby's entry (ClassEntryController: class information
// read, the classroom window started with it), which also follows the teacher to the next lesson
// of a continuous class. The lesson tests hold one in their own process, the classpeer helpers the
// other member's. Every wait is bounded.
class LessonRunner : public QObject
{
    Q_OBJECT
public:
    explicit LessonRunner(QObject* parent = nullptr);
    ~LessonRunner() override;

    // Signs in with the account of the build's role; false with the reason.
    bool signIn(const QString& account, const QString& password, QString* error = nullptr);
    // Enters the lesson as the lobby does and waits until its classroom window has started.
    bool enter(const QString& classId, QString* error = nullptr);
    // The day's lessons in list order (the teacher lobby's list, for the next-lesson button).
    void setDayClassIds(const QStringList& ids);
    // The lesson the classroom window holds (empty without one).
    QString classId() const;
    // Teacher role: presses the class page's next-lesson button (shown first should the lesson
    // clock not offer it yet); false without a teacher's class page.
    bool pressNextLesson();
    // Closes the classroom window (the lesson is left in the window's order, as after the user's
    // "Yes" to leaving).
    void leave();

    WidgetClassRoom* room() const;
    ClassWidget* page() const;
    WidgetWhiteBoard* board() const;
    QString ownUid() const;

    // Pictures that the tile of uid has shown (-1 without such a tile).
    int framesFrom(const QString& uid) const;
    // The tile of uid is marked in the lesson's media channel.
    bool isInChannel(const QString& uid) const;
    // Both message connections are in the lesson: the signalling channel and the MQTT topics joined.
    bool isConnected() const;
    // The courseware is open on the board.
    bool isBoardReady() const;
    // A pen stroke through points on the page image (the board's pen mode is turned on first).
    void drawStroke(const QVector<QPoint>& imagePoints);
    // The board's drawings (BoardDriver::describeUnits).
    QJsonArray units() const;
    // The page the board shows (0-based); -1 before the courseware is open.
    int boardPage() const;
    // The own microphone is muted in the live engine.
    bool isOwnAudioMuted() const;
    // A picture of the classroom window.
    bool save(const QString& path) const;

    // The mode of the page the classroom shows (-1 without one).
    int modeType() const;
    // The last award of uid in the member list.
    QString lastAward(const QString& uid) const;
    // The prize page's overlay of uid shows the award awardId and flew it there (a placement of
    // an earlier award does not fly).
    bool awardFlew(const QString& uid, int awardId) const;
    // No award flight of uid runs on the prize page.
    bool awardLanded(const QString& uid) const;

private:
    std::unique_ptr<LessonRunnerEntryHost> m_host;
    std::unique_ptr<ClassEntryController> m_entry;
};

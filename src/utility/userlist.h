#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

// One member of the lesson. Plain record copied by value; every lookup of UserList hands out a copy.
struct UserInfo
{
    QString nickname;
    QString uid;
    QString txid; // the member's id in the live audio/video engine
    QString pic;
    int userType = 0; // 1 student, 2 teacher
    int likeNum = 0;
    int disabledFunctions = 0; // ControlTyp bits the teacher switched off for this student
    QString sid;
    QString award_id;
    QString award_time;
    int videoLocalPlayCapability = 0;
    bool videoReadyForPlaying = false;
    bool isInChannel = false;
    bool isMuteVideo = false;

    void setIsInChannel(bool value);
    void setIsMuteVideo(bool value);
    bool getIsMuteVideo() const { return isMuteVideo; }
};

// The members of the open lesson: the teacher, the signed-in user and the other students, with the
// lesson's class id. Every lookup compares exactly (case-sensitive) and the first match in list
// order wins; a failed lookup logs and answers with an empty record, false or 0. Used on the GUI
// thread only.
class UserList : public QObject
{
    Q_OBJECT
public:
    UserList();
    ~UserList() override = default;

    // The one list of the process, made on first use; it lives until the process ends.
    static UserList* instance();

    int getUserCount() const;
    UserInfo getUserInfoByIdx(int idx) const;
    int getTeacherIdx() const { return teacherIdx; }
    int getCurUserIdx() const { return curUserIdx; }
    UserInfo getTeacher() const;
    UserInfo getCurUser() const;
    // The first member whose uid differs from the current user's: the teacher in the student role,
    // the first student in the teacher role.
    UserInfo getOtherUser() const;
    // In the teacher role the teacher is also the current user.
    void setTeacherIdx(int idx);
    void setCurUserIdx(int idx);
    // The lesson the list belongs to: the one record of the open lesson's id. The class entry sets it
    // before it asks for the class information (and the class start when the information names
    // another); the lesson context answers from it, the message layer filters and stamps with it.
    QString getClassId() const { return classId; }
    void setClassId(const QString& id);

    void addUserInfo(const UserInfo& info);
    void addUserInfos(const QVector<UserInfo>& infos);
    // Removes every member and forgets both indices; the class id stays.
    void clear();

    UserInfo findUserByUid(const QString& uid) const;
    UserInfo findUserByTxid(const QString& txid) const;
    bool getUserInfoByUid(const QString& uid, UserInfo& out) const;
    int getUserTypeByUid(const QString& uid) const;
    // Overwrites the member with info.uid; never appends.
    bool setUserInfoByUid(const UserInfo& info);

    bool getIsInChannel(const QString& uid) const;
    bool getIsMuteVideo(const QString& uid) const;
    bool getVideoReadyForPlaying(const QString& uid) const;
    void setIsInChannel(const QString& uid, bool value);
    void setIsMuteVideo(const QString& uid, bool value);
    void setVideoReadyForPlaying(const QString& uid, bool value);
    void setVideoLocalPlayCapability(const QString& uid, int value);

    void resetAllStudentsInChannelStatus();
    void resetAllStudentsVideoReadyStatus();
    bool isAllStudentsVideoReady() const;
    bool isAllStudentsVideoLocalPlayCapable() const;

signals:
    void onOnlineStatueChange();
    void onVideoMuteChange(QString uid, bool value);

private:
    int indexOfUid(const QString& uid) const;
    // indexOfUid with the "found it"/"not found" info lines of the flag operations.
    int indexOfUidLogged(const QString& uid, const char* found, const char* notFound) const;

    QVector<UserInfo> members;
    int teacherIdx = -1;
    int curUserIdx = -1;
    QString classId;
};

Q_DECLARE_METATYPE(UserInfo)

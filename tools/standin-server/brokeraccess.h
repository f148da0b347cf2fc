#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

// Who may do what on the classroom broker, as the operator's server keeps it: mosquitto's
// dynamic-security plugin admits no anonymous client, every login gets its own credentials, and a
// member's role lets it reach only its own lessons' topics:
//
//   classroom (the operator's layout, spoken by every peer)
//     tp/mirelo/signal/channel/<lesson>/message          read and write
//     tp/mirelo/signal/p2p/<any>/channel/<lesson>         write (to another member)
//     tp/mirelo/signal/p2p/<own uid>/channel/<lesson>     read
//     tp/mirelo/signal/server                             write
//   signalling (root nvsig/<application id>; the last level of a message topic is its sender)
//     session/<own uid>                                   read and write
//     peer/<own uid>/<any>                                read
//     peer/<any>/<own uid>                                write
//     presence                                            read and write
//     channel/<lesson>/{msg,presence}/<any>               read
//     channel/<lesson>/{msg,presence}/<own uid>           write
//
// The classroom login (user name "username_student_<uid>" or "username_teacher_<uid>") and the
// signalling login (user name <uid>) of one account share the role "member-<uid>".
//
// Each login is registered with the one client id its client connects with ("client_student_<uid>"
// or "client_teacher_<uid>" for the classroom, "nvsig-<uid>" for signalling): the plugin then admits
// that login under that id only, so as long as every member's login is registered this way no account
// can connect under another's id and close its connection.
namespace BrokerAccess {
// The dynamic-security plugin's library, as Debian's mosquitto ships it.
QString pluginPath();
// The role of a member with uid in the lessons named (a lesson "+" stands for every lesson).
QJsonObject memberRole(const QString& uid, const QStringList& lessons);
// The uid a broker user name stands for: the user name without the classroom prefix.
QString uidOfUserName(const QString& userName);
// The client id the login userName is bound to.
QString clientIdOf(const QString& userName);
// Commands that (re)create the role of uid (call before its clients are made: clients made before
// lose it).
QJsonArray roleCommands(const QString& uid, const QStringList& lessons);
// Commands that (re)create the client userName with password and the role of uid, bound to the
// client id clientIdOf(userName). A client of that name already there is replaced (its connections
// end).
QJsonArray clientCommands(const QString& userName, const QString& password, const QString& uid);
// Both: the role of uid and one client of it.
QJsonArray memberCommands(
    const QString& userName, const QString& password, const QString& uid, const QStringList& lessons);

// A client of the plugin's control topic, signed in as its administrator. Each call waits, bounded,
// for the plugin's answer.
class Admin
{
public:
    Admin();
    ~Admin();
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    // caFile: the PEM file of the CA of an "ssl://" broker.
    bool connect(const QString& serverUri, const QString& user, const QString& password, QString* error,
        const QString& caFile = QString());
    bool isConnected() const;
    // Runs commands; false with the first error the plugin named. Errors of a "deleteClient" or
    // "deleteRole" of something not there are no errors.
    bool run(const QJsonArray& commands, QString* error);
    void disconnect();

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_serverUri;
    QString m_user;
    QString m_password;
    QString m_caFile;
    int m_sequence = 0;
};
} // namespace BrokerAccess

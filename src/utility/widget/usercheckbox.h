#pragma once

#include <QCheckBox>
#include <QString>

// A check box for one lesson member: it carries the member's uid and user type (1 student,
// 2 teacher) and reports its state with the uid. A partially checked box counts as checked.
class UserCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    UserCheckBox(const QString& text, QWidget* parent = nullptr);

    void setUid(const QString& uid) { m_uid = uid; }
    QString uid() const { return m_uid; }
    void setUserType(int userType) { m_userType = userType; }
    int userType() const { return m_userType; }

signals:
    void signal_stateChanged(QString uid, bool bChecked);

public slots:
    void slot_stateChanged(int arg);

private:
    QString m_uid;
    int m_userType = 0;
};

#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class StudentInfoWidget;
}

// One student's row in the teacher prize page's rank list: a bar that is red while the student is
// selected for the next award, the student's picture, name and praise count.
class StudentInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudentInfoWidget(QWidget* parent = nullptr);
    ~StudentInfoWidget() override;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The picture (a local file; none shown when it cannot be read), praise count and name.
    void setInfo(const QString& picturePath, int likeNum, const QString& name);
    void setLikeNum(int likeNum);
    void setUid(const QString& uid) { m_uid = uid; }
    QString getUid() const { return m_uid; }

private:
    Ui::StudentInfoWidget* ui;
    QString m_uid;
    bool m_selected = true;
};

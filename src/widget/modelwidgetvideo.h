#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class ModelWidgetVideo;
}

// The award-layout card around one student's video tile in the prize pages: the video on a dark
// area, under it a white strip with the nickname, a praise icon and the praise count ("x" and the
// number). In the teacher role a left click selects the card (red strip, selected praise icon) so
// that the teacher can award the selected students; in the student role clicks are reported but
// the look never changes.
class ModelWidgetVideo : public QWidget
{
    Q_OBJECT
public:
    explicit ModelWidgetVideo(QWidget* parent = nullptr);
    ~ModelWidgetVideo() override;

    void addVideoWidget(QWidget* tile);
    void setName(const QString& name);
    QString name() const;
    void setLikeNum(int likeNum);
    QString likeNumText() const;
    void setUid(const QString& uid) { m_uid = uid; }
    QString getUid() const { return m_uid; }
    // Teacher role: stores the state and shows it; student role: nothing.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    void signal_isSelect(QString _uid, bool flag);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Ui::ModelWidgetVideo* ui;
    QString m_uid;
    bool m_selected = true;
};

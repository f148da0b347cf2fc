#pragma once

#include "mgr/http/baseentity.h"
#include "utility/widget/basemainwidget.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class EntityNetworkReplyHolder;

namespace Ui {
class StudentMsgWidget;
}

// The notice pop-up of the student lobby: asks the server for the notices to pop up and, when there
// is one, loads the first into its form and says so (hasMsg); the lobby then shows it over itself,
// darkened. "我知道了" marks the notice read on the server; the close button only dismisses it. Links
// in the notice open in the browser (http and https pages only). Closing hides the pop-up and gives
// the lobby its drop shadow back.
class StudentMsgWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit StudentMsgWidget(QWidget* parent);
    ~StudentMsgWidget() override;

    QString noticeId() const { return m_noticeId; }

signals:
    void hasMsg();
    void noMsg();

public slots:
    void slot_onStart_getStuMsg();
    void slot_onFinish_getStuMsg();
    void slot_onSuccess_getStuMsg(QString response);
    void slot_onFailure_getStuMsg(BaseEntity baseEntity);
    void slot_onStart_readNotice();
    void slot_onFinish_readNotice();
    void slot_onSuccess_readNotice(QString response);
    void slot_onFailure_readNotice(BaseEntity baseEntity);
    void urlClicked(QUrl url);
    void on_btnKnow_clicked();
    void on_btnIgnore_clicked();

protected:
    // Shown in the middle of the lobby.
    void showEvent(QShowEvent* event) override;

private:
    // Closes the pop-up and puts the drop shadow back on the lobby.
    void closeOverParent();

    Ui::StudentMsgWidget* ui;
    QString m_noticeId;
    QPointer<EntityNetworkReplyHolder> m_noticeRequest;
    QPointer<EntityNetworkReplyHolder> m_readRequest;
};

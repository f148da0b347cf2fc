#pragma once

#include "biz/httpapi/entity/lobbyentity.h"
#include "mgr/http/baseentity.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class EntityNetworkReplyHolder;
class ListItemMsg;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Ui {
class WidgetNotice;
}

// The student lobby's notice panel: every notice of the student as a row (date, title, unread dot,
// first line), one notice in full when its row is pressed (which marks it read on the server), and
// "暂无消息" when there is none or the list could not be fetched. Links open in the browser (http and
// https pages only). The back button returns to the list and fetches it again.
class WidgetNotice : public QWidget
{
    Q_OBJECT
public:
    enum Page
    {
        ListPage = 0,
        DetailPage = 1,
        EmptyPage = 2,
    };

    explicit WidgetNotice(QWidget* parent = nullptr);
    ~WidgetNotice() override;

    // Fetches the notices; the page shown changes when the reply arrives.
    void loadNotices();
    // Tells the server that the notice at row has been read.
    void markNoticeRead(int row);

    int currentPage() const;
    const QList<NoticeEntity>& notices() const { return m_notices; }
    QListWidget* listWidget() const;
    ListItemMsg* row(int index) const;
    QString detailTitle() const;
    QString detailText() const;

public slots:
    void slot_onStart_getStuMsg();
    void slot_onFinish_getStuMsg();
    void slot_onSuccess_getStuMsg(QString response);
    void slot_onFailure_getStuMsg(BaseEntity baseEntity);
    void slot_onStart_readNotice();
    void slot_onFinish_readNotice();
    void slot_onSuccess_readNotice(QString response);
    void slot_onFailure_readNotice(BaseEntity baseEntity);
    void slot_currentItemPressed(QListWidgetItem* item);
    void urlClicked(QUrl url);
    void on_pushButton_clicked();

    // Hides the panel.
    QPushButton* closeButton() const { return m_closeButton; }

private:
    // A strip over the pages with the panel's name and its close button.
    void addHeader();

    Ui::WidgetNotice* ui;
    QPushButton* m_closeButton = nullptr;
    QList<NoticeEntity> m_notices;
    QPointer<EntityNetworkReplyHolder> m_listRequest;
    QPointer<EntityNetworkReplyHolder> m_readRequest;
};

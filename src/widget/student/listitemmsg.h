#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QWidget>

namespace Ui {
class ListItemMsg;
}

// One row of the notice panel: the notice's date, its title, the unread dot and the first line of
// its text; the arrow on the right lets clicks through to the row.
class ListItemMsg : public QWidget
{
    Q_OBJECT
public:
    explicit ListItemMsg(QWidget* parent = nullptr);
    ~ListItemMsg() override;

    void setNotice(const NoticeEntity& notice);

    bool isUnreadDotShown() const;
    QString timeText() const;
    QString titleText() const;
    QString contentText() const;

private:
    Ui::ListItemMsg* ui;
};

#pragma once

#include "biz/httpapi/entity/lobbyentity.h"

#include <QWidget>

class QLabel;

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

protected:
    // The labels' resizes: their texts are elided again to the new width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows text in label, ending in "…" where it is wider than the label.
    static void showElided(QLabel* label, const QString& text);

    Ui::ListItemMsg* ui;
    QString m_title;
    QString m_content;
};

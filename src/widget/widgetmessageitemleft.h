#pragma once

#include "mgr/message/immsgtype.h"
#include "widget/widgetmessageitembase.h"

namespace Ui {
class WidgetMessageItemLeft;
}

// A chat row of a message received from another member: avatar on the left, name and time above a
// white bubble with the text, or a thumbnail of the picture (downloaded only from an http(s)
// address).
class WidgetMessageItemLeft : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    explicit WidgetMessageItemLeft(QWidget* parent = nullptr);
    ~WidgetMessageItemLeft() override;

    // content: the text, or the picture's address; head: the sender's avatar address.
    void bindData(const QString& content, IMMsgType type, const QString& head, const QString& name);

    IMMsgType messageType() const { return m_type; }
    QString text() const;
    QString name() const;

private:
    Ui::WidgetMessageItemLeft* ui;
    IMMsgType m_type = IMMsgType::Text;
};

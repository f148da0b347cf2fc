/*
 * Turns the rows of a chat panel into JSON, so that their content can be compared without touching
 * widgets. Each row gets the fields of its own side first and then those common to both, some of
 * them read from labels found by object name. The filter by side works on that JSON alone and
 * keeps the order.
 */
#include "support/chatrows.h"

#include "widget/widgetmessage.h"
#include "widget/widgetmessageitemleft.h"
#include "widget/widgetmessageitemright.h"

#include <QLabel>

namespace ChatRows {

QJsonArray describe(const WidgetMessage* panel)
{
    QJsonArray rows;
    for (int i = 0; i < panel->rowCount(); ++i) {
        QWidget* widget = panel->rowAt(i);
        QJsonObject row;
        if (const auto* left = qobject_cast<const WidgetMessageItemLeft*>(widget)) {
            row.insert("side", "left");
            row.insert("type", static_cast<int>(left->messageType()));
            row.insert("text", left->text());
            row.insert("name", left->name());
        } else if (const auto* right = qobject_cast<const WidgetMessageItemRight*>(widget)) {
            row.insert("side", "right");
            row.insert("type", static_cast<int>(right->messageType()));
            row.insert("text", right->text());
            row.insert("state", right->sendMessageState());
            row.insert("msgId", right->messageId());
        }
        // The cast is unchecked: every row widget of the panel must derive from
        // WidgetMessageItemBase.
        const auto* base = static_cast<const WidgetMessageItemBase*>(widget);
        const auto labels = widget->findChildren<QLabel*>(QStringLiteral("labelMessage"));
        // False also when the label is missing or left at Qt's automatic format, which may show
        // text as markup.
        row.insert("plain", !labels.isEmpty() && labels.first()->textFormat() == Qt::PlainText);
        const auto names = widget->findChildren<QLabel*>(QStringLiteral("labelName"));
        row.insert("namePlain", !names.isEmpty() && names.first()->textFormat() == Qt::PlainText);
        row.insert("picture", base->picturePath());
        row.insert("background", base->pictureLabel() ? base->pictureLabel()->styleSheet() : QString());
        row.insert("height", widget->height());
        rows.append(row);
    }
    return rows;
}

QJsonArray side(const QJsonArray& rows, const QString& side)
{
    QJsonArray found;
    for (const QJsonValue& row : rows) {
        if (row.toObject().value("side").toString() == side)
            found.append(row);
    }
    return found;
}

} // namespace ChatRows

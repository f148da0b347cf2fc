/*
 * Holds what the mode pages share, the process's member list and a mode number that starts as
 * class mode, and names the modes for log lines.
 */
#include "widget/widgetclassmode.h"

#include "utility/userlist.h"

WidgetClassMode::WidgetClassMode(QWidget* parent)
    : QWidget(parent)
    , userList(UserList::instance())
{
}

WidgetClassMode::~WidgetClassMode() = default;

QString WidgetClassMode::modeName(int mode)
{
    switch (mode) {
    case ClassMode:
        return QStringLiteral("ClassMode");
    case PrizeMode:
        return QStringLiteral("PrizeMode");
    case FullMode:
        return QStringLiteral("FullMode");
    default:
        return QString();
    }
}

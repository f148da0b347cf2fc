/*
 * Holds what the student and teacher tool bars share: the text of their click entries and the
 * handling of parts that a state may leave open.
 */
#include "widget/widgetvideotool.h"

WidgetVideoTool::WidgetVideoTool(QWidget* parent)
    : QWidget(parent)
{
}

QString WidgetVideoTool::clickInfo(bool flag) const
{
    return QStringLiteral("{uid:%1, flag:%2}").arg(m_user.uid).arg(flag ? 1 : 0);
}

void applyToolPart(QWidget* part, const std::optional<bool>& visible)
{
    // An empty optional leaves the part as it was.
    if (part && visible)
        part->setVisible(*visible);
}

void applyToolEnabled(QWidget* part, const std::optional<bool>& enabled)
{
    if (part && enabled)
        part->setEnabled(*enabled);
}

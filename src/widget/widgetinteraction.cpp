#include "widget/widgetinteraction.h"

#include "utility/constants.h"
#include "widget/widgetwhiteboard.h"

WidgetInteraction::WidgetInteraction(QWidget* parent)
    : QWidget(nullptr)
{
    Q_UNUSED(parent)
}

QWidget* WidgetInteraction::classPageOf(QWidget* parent)
{
    // A run-time type test by meta-object, so that the strips need no header of the class pages
    // (which are built on top of them).
    return parent && parent->inherits("ClassWidget") ? parent : nullptr;
}

WidgetWhiteBoard* WidgetInteraction::boardOf(QWidget* classPage)
{
    // The class page makes its one board with itself as the parent; its layouts may place it deeper.
    return classPage ? classPage->findChild<WidgetWhiteBoard*>() : nullptr;
}

QString WidgetInteraction::colorButtonStyle(int idx, bool teacher)
{
    if (idx < 0 || idx >= PEN_COLOR_COUNT)
        return QString();
    if (teacher)
        return QStringLiteral("border-image: url(:/image/class/%1) 0 0 0 0 repeat")
            .arg(ColorBtnImageTableTeacher[size_t(idx)]);
    return QStringLiteral("border-image: url(:/image/class/%1)").arg(ColorBtnImageTable[size_t(idx)]);
}

#include "widget/classmodefactory.h"

#include "widget/fullmodelwidget.h"
#include "widget/interimclasspage.h"
#include "widget/widgetclassroom.h"

#include <QtDebug>

ClassModePage* DefaultClassModeFactory::createClassWidget(WidgetClassRoom* room)
{
    // The class pages of the roles (student, supervision, teacher) are not built yet: the interim
    // page holds the lesson for the window meanwhile.
    return new InterimClassPage(room);
}

WidgetClassMode* DefaultClassModeFactory::createPrizeMode(WidgetClassRoom* room)
{
    Q_UNUSED(room)
    qWarning("prize mode page not built yet: the classroom runs without mode 1");
    return nullptr;
}

WidgetClassMode* DefaultClassModeFactory::createFullMode(WidgetClassRoom* room)
{
    return new FullModelWidget(room);
}

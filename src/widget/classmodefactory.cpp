#include "widget/classmodefactory.h"

#include "role/buildrole.h"
#include "widget/fullmodelwidget.h"
#include "widget/interimclasspage.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/supervisionclass.h"
#include "widget/student/supervisionclasswidget.h"
#include "widget/widgetclassroom.h"

#include <QtDebug>

ClassModePage* DefaultClassModeFactory::createClassWidget(WidgetClassRoom* room)
{
    if (isStudentApp() == 1) {
        if (SupervisionClass::getSupervisionClassFlag())
            return new SupervisionClassWidget(room);
        return new StudentClassWidget(room);
    }
    // The teacher's class page is not built yet: the interim page holds the lesson meanwhile.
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

/*
 * Passes the parent on to WidgetClassMode and defines the destructor out of line.
 */
#include "widget/classmodepage.h"

ClassModePage::ClassModePage(QWidget* parent)
    : WidgetClassMode(parent)
{
}

ClassModePage::~ClassModePage() = default;

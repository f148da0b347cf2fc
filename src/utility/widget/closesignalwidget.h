#pragma once

#include <QWidget>

// A plain widget with a close signal that its subclass emits.
class CloseSignalWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void signal_close();
};

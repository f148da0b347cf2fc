#pragma once

#include "utility/widget/basemainwidget.h"

namespace Ui {
class WidgetHelpRemind;
}

// The self-help window a student sees after reporting a problem: a fixed header paragraph and the
// advice pages for the problems reported, in a text browser. Closing only hides it; its owner keeps
// one and reuses it.
class WidgetHelpRemind : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpRemind(QWidget* parent = nullptr);
    ~WidgetHelpRemind() override;

    // Shows the header paragraph followed by html.
    void setText(const QString& html);
    QString html() const;

public slots:
    void on_btnClose_clicked();
    void on_btnSubmit_clicked();

private:
    Ui::WidgetHelpRemind* ui;
};

#pragma once

#include "utility/widget/promptmessagewidget.h"

#include <QStringList>
#include <QWidget>

namespace TestSupport {
// The texts of the prompts (toasts) shown over parent, oldest first.
inline QStringList promptTexts(const QWidget& parent)
{
    QStringList texts;
    for (const promptMessageWidget* prompt : parent.findChildren<promptMessageWidget*>())
        texts.append(prompt->text());
    return texts;
}
} // namespace TestSupport

#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// What a screen reader hears of the buttons a window shows: the name and description its
// accessibility interface gives (the accessible name, else the button's text; the description or
// tool tip).
namespace ButtonNames {

// Every button shown in root that has no usable name: none at all, one without a letter or digit
// (a separator such as "|"), or markup in its name or description. Each as
// "objectName (class): fault".
inline QStringList unnamed(const QWidget* root)
{
    static const QRegularExpression markup(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>"));
    static const QRegularExpression letterOrDigit(QStringLiteral("[\\p{L}\\p{N}]"));
    QStringList faults;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        const QString description = accessible ? accessible->text(QAccessible::Description) : QString();
        QString fault;
        if (name.trimmed().isEmpty())
            fault = QStringLiteral("no name");
        else if (!letterOrDigit.match(name).hasMatch())
            fault = QStringLiteral("the name \"%1\"").arg(name);
        else if (markup.match(name).hasMatch() || markup.match(description).hasMatch())
            fault = QStringLiteral("markup in \"%1\" / \"%2\"").arg(name.left(80), description.left(80));
        if (!fault.isEmpty()) {
            faults << QStringLiteral("%1 (%2): %3")
                          .arg(button->objectName(), QLatin1String(button->metaObject()->className()), fault);
        }
    }
    return faults;
}

// How many buttons root shows.
inline int shownButtons(const QWidget* root)
{
    int count = 0;
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        count += button->isVisible() ? 1 : 0;
    return count;
}

} // namespace ButtonNames

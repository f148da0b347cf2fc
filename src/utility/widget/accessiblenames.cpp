/*
 * Watches events through a filter on the application object and gives buttons an accessible name
 * when they are polished or their tool tip changes. nameButton tries the sources in order: an
 * existing name, the tool tip, the visible text, then the table and the banner pattern in nameFor.
 * A dynamic property on the button marks names given here, which lets a later tool tip replace
 * them while names from elsewhere stay. Names are translated at the moment they are given.
 */
#include "utility/widget/accessiblenames.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {
// Set on a button whose name this class gave, so that a later tool tip may replace it.
const char* const kGivenName = "norvaleGivenAccessibleName";

// One table row. The name is the untranslated source text; QT_TRANSLATE_NOOP marks it for
// extraction and nameFor translates it.
struct ButtonName
{
    const char* objectName;
    const char* name;
};

// Buttons that show only a picture and have no tool tip.
const ButtonName kNames[] = {
    {"pushButtonMin", QT_TRANSLATE_NOOP("AccessibleNames", "Minimise")},
    {"pushButtonMax", QT_TRANSLATE_NOOP("AccessibleNames", "Maximise")},
    {"closePushButton", QT_TRANSLATE_NOOP("AccessibleNames", "Close")},
    {"closeBtn", QT_TRANSLATE_NOOP("AccessibleNames", "Close")},
    {"btnIgnore", QT_TRANSLATE_NOOP("AccessibleNames", "Close")},
    {"pushButtonNorvale", QT_TRANSLATE_NOOP("AccessibleNames", "Refresh")},
    {"btnMsg", QT_TRANSLATE_NOOP("AccessibleNames", "Notices")},
    {"btnBefore", QT_TRANSLATE_NOOP("AccessibleNames", "Previous week")},
    {"btnAfter", QT_TRANSLATE_NOOP("AccessibleNames", "Next week")},
    {"memberCenter", QT_TRANSLATE_NOOP("AccessibleNames", "Member centre")},
    {"btnSetting", QT_TRANSLATE_NOOP("AccessibleNames", "Settings")},
    {"countDownButton", QT_TRANSLATE_NOOP("AccessibleNames", "Start the countdown")},
    {"btnZoomIn", QT_TRANSLATE_NOOP("AccessibleNames", "Zoom in")},
    {"btnZoomOut", QT_TRANSLATE_NOOP("AccessibleNames", "Zoom out")},
    {"btnZoomReset", QT_TRANSLATE_NOOP("AccessibleNames", "Fit the page")},
    {"btnPrePage", QT_TRANSLATE_NOOP("AccessibleNames", "Previous page")},
    {"btnNextPage", QT_TRANSLATE_NOOP("AccessibleNames", "Next page")},
    {"btnPen", QT_TRANSLATE_NOOP("AccessibleNames", "Pen")},
    {"btnText", QT_TRANSLATE_NOOP("AccessibleNames", "Text")},
    {"btnErase", QT_TRANSLATE_NOOP("AccessibleNames", "Eraser")},
    {"btnColor", QT_TRANSLATE_NOOP("AccessibleNames", "Pen colour")},
    {"btnUndo", QT_TRANSLATE_NOOP("AccessibleNames", "Undo")},
    {"btnAudio", QT_TRANSLATE_NOOP("AccessibleNames", "Volume")},
    {"btnCamera", QT_TRANSLATE_NOOP("AccessibleNames", "Camera")},
    {"btnPic", QT_TRANSLATE_NOOP("AccessibleNames", "Send a picture")},
    {"btnCut", QT_TRANSLATE_NOOP("AccessibleNames", "Send a screenshot")},
    {"btnTranslate", QT_TRANSLATE_NOOP("AccessibleNames", "Translate")},
    {"btnMenu", QT_TRANSLATE_NOOP("AccessibleNames", "Send options")},
    {"btnSp", QT_TRANSLATE_NOOP("AccessibleNames", "Send options")},
    {"zoomPushButton", QT_TRANSLATE_NOOP("AccessibleNames", "Back to class mode")},
    {"pushButton_crown", QT_TRANSLATE_NOOP("AccessibleNames", "Award a crown")},
    {"pushButton_medal", QT_TRANSLATE_NOOP("AccessibleNames", "Award a medal")},
    {"pushButton_car", QT_TRANSLATE_NOOP("AccessibleNames", "Award a car")},
    {"pushButton_ball", QT_TRANSLATE_NOOP("AccessibleNames", "Award a ball")},
    {"pushButton_flower", QT_TRANSLATE_NOOP("AccessibleNames", "Award a flower")},
    {"pushButton_doll", QT_TRANSLATE_NOOP("AccessibleNames", "Award a doll")},
};

const char* const kSlideDot = QT_TRANSLATE_NOOP("AccessibleNames", "Banner picture %1");

// Tells whether the button's text can serve as its name. A caption made of symbols or spaces, such
// as "×" or "...", does not count, so such a button still gets a name from the table.
bool showsText(const QAbstractButton* button)
{
    // Unicode classes rather than a-z, so that Chinese captions count as text too.
    static const QRegularExpression letterOrDigit(QStringLiteral("[\\p{L}\\p{N}]"));
    return letterOrDigit.match(button->text()).hasMatch();
}
} // namespace

AccessibleNames::AccessibleNames(QObject* parent)
    : QObject(parent)
{
}

void AccessibleNames::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    // The filter is a direct child of the application, so finding one there means the watch is
    // already running. Without this test each further call would add a filter and every event
    // would be handled again. With no application object yet, nothing is installed and a later
    // call can still do it.
    if (!application || application->findChild<AccessibleNames*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new AccessibleNames(application));
}

QString AccessibleNames::plainText(const QString& text)
{
    // Plain text skips the HTML parser, which would otherwise collapse or interpret characters in
    // it. Both paths end in simplified(), so line breaks become single spaces.
    if (!Qt::mightBeRichText(text))
        return text.simplified();
    return QTextDocumentFragment::fromHtml(text).toPlainText().simplified();
}

QString AccessibleNames::nameFor(const QString& objectName)
{
    // Object names are compared exactly, case included, and the table is searched before the
    // banner pattern.
    for (const ButtonName& entry : kNames) {
        if (objectName == QLatin1String(entry.objectName))
            return QCoreApplication::translate("AccessibleNames", entry.name);
    }
    static const QRegularExpression slideDot(QStringLiteral("^slideDot(\\d+)$"));
    const QRegularExpressionMatch dot = slideDot.match(objectName);
    // The dots are numbered from 0 but spoken from 1: "slideDot0" becomes "Banner picture 1".
    if (dot.hasMatch())
        return QCoreApplication::translate("AccessibleNames", kSlideDot).arg(dot.captured(1).toInt() + 1);
    return QString();
}

void AccessibleNames::nameButton(QAbstractButton* button)
{
    const bool given = button->property(kGivenName).toBool();
    // The marker is needed because a name given here looks the same as one set by a form; without
    // it the first tool tip would fix the name for good.
    if (!button->accessibleName().isEmpty() && !given)
        return; // named in its form or its code
    const QString tip = plainText(button->toolTip());
    if (!tip.isEmpty()) {
        button->setAccessibleName(tip);
        // A plain tool tip is left out of the description, and a description that is already there
        // is kept.
        if (Qt::mightBeRichText(button->toolTip()) && button->accessibleDescription().isEmpty())
            button->setAccessibleDescription(tip);
        button->setProperty(kGivenName, true);
        return;
    }
    if (showsText(button))
        return; // its text is its name
    const QString name = nameFor(button->objectName());
    if (name.isEmpty())
        return;
    button->setAccessibleName(name);
    // This sends a ToolTipChange event that runs nameButton again before the call returns. The
    // name is already set by then: the inner call either stops at the first test or, if the button
    // was marked before, sets the same name from the new tip. Neither path sets the tool tip
    // again, so the nesting ends there.
    button->setToolTip(name);
    button->setProperty(kGivenName, true);
}

bool AccessibleNames::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // An application filter sees the events of very many objects, so the cheap type tests come
    // before the cast. The event is passed on in every case, and the button still handles it
    // itself.
    if ((type == QEvent::Polish || type == QEvent::ToolTipChange) && watched->isWidgetType()) {
        if (auto* button = qobject_cast<QAbstractButton*>(watched))
            nameButton(button);
    }
    return QObject::eventFilter(watched, event);
}

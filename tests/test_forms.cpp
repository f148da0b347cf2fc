// The forms (.ui) against the classes that load them and the Chinese catalogue: every
// "on_<object>_<signal>" slot of a class finds its object and signal in the form (as
// QMetaObject::connectSlotsByName looks for them when the form is set up), and every text a form of
// the student program shows has its Chinese.
#include "mgr/languageinternationalization.h"
#include "utility/widget/clickablelabel.h"
#include "utility/widget/loadingwidget.h"
#include "utility/widget/promptmessagewidget.h"
#include "utility/widget/showenlargeimage.h"
#include "utility/widget/switchmodecombobox.h"
#include "utility/widget/widgetcut.h"
#include "utility/widget/widgetquit.h"
#include "utility/widget/widgetscreen.h"
#include "utility/widget/widgettitlebar.h"
#include "widget/classtimeprogress.h"
#include "widget/classwidgetsetting.h"
#include "widget/devicedetectingwidget.h"
#include "widget/devicesettinginclasswidget.h"
#include "widget/fullmodelwidget.h"
#include "widget/login/studentloginwidget.h"
#include "widget/login/teacherloginwidget.h"
#include "widget/modelwidgetvideo.h"
#include "widget/netlinksetting.h"
#include "widget/networkdisconnect.h"
#include "widget/praiseeffectswidget.h"
#include "widget/settingwidget.h"
#include "widget/student/coursedetailsitem.h"
#include "widget/student/coursemainwidget.h"
#include "widget/student/listitemmsg.h"
#include "widget/student/onedayclasswidget.h"
#include "widget/student/prizemodelwidgetstu.h"
#include "widget/student/studentclasswidget.h"
#include "widget/student/studentmsgwidget.h"
#include "widget/student/timetableitem.h"
#include "widget/student/widgethelpdeskstudent.h"
#include "widget/student/widgethelpremind.h"
#include "widget/student/widgetinteractionstudent.h"
#include "widget/student/widgetnotice.h"
#include "widget/student/widgetwhiteboardstudent.h"
#include "widget/teacher/classlistitem.h"
#include "widget/teacher/prizemodelwidget.h"
#include "widget/teacher/studentinfowidget.h"
#include "widget/teacher/studentsinfoitem.h"
#include "widget/teacher/teacherclasswidget.h"
#include "widget/teacher/teachercoursemainwidget.h"
#include "widget/teacher/teacherteachingplanwidget.h"
#include "widget/teacher/widgethelpdeskteacher.h"
#include "widget/teacher/widgetinteractionteacher.h"
#include "widget/teacher/widgetwhiteboardteacher.h"
#include "widget/textinputbox.h"
#include "widget/widgetbigvideo.h"
#include "widget/widgetclassroom.h"
#include "widget/widgetcolorpallet.h"
#include "widget/widgetmessage.h"
#include "widget/widgetmessageitemleft.h"
#include "widget/widgetmessageitemright.h"
#include "widget/widgetplayback.h"
#include "widget/widgettranslate.h"
#include "widget/widgetvideo.h"
#include "widget/widgetvideoitems.h"
#include "widget/widgetvideoitemt.h"
#include "widget/widgetvideotoolstudentrole.h"
#include "widget/widgetvideotoolteacherrole.h"
#include "widget/widgetvolumechange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The classes that set up each form: the form's own class and those made from it (their slots are
// looked up on the same form).
const QHash<QString, QVector<const QMetaObject*>>& formClasses()
{
    // Keyed by the text of the form's <class> element, not by its file name. A form set up by
    // several classes lists each of them, because each has its own slots to look up. Only static
    // meta-objects are used, so no widget is created. A new form needs an entry here, or
    // everyFormIsRead() fails.
    static const QHash<QString, QVector<const QMetaObject*>> classes {
        {"loadingWidget", {&LoadingWidget::staticMetaObject}},
        {"promptMessageWidget", {&promptMessageWidget::staticMetaObject}},
        {"ShowEnlargeImage", {&ShowEnlargeImage::staticMetaObject}},
        {"SwitchModeCombobox", {&SwitchModeCombobox::staticMetaObject}},
        {"WidgetCut", {&WidgetCut::staticMetaObject}},
        {"WidgetQuit", {&WidgetQuit::staticMetaObject}},
        {"WidgetScreen", {&WidgetScreen::staticMetaObject}},
        {"WidgetTitleBar", {&WidgetTitleBar::staticMetaObject}},
        {"ClassTimeProgress", {&ClassTimeProgress::staticMetaObject}},
        {"ClassWidget", {&StudentClassWidget::staticMetaObject, &TeacherClassWidget::staticMetaObject}},
        {"ClassWidgetSetting", {&ClassWidgetSetting::staticMetaObject}},
        {"DeviceDetectingWidget", {&DeviceDetectingWidget::staticMetaObject}},
        {"DeviceSettingInClassWidget", {&DeviceSettingInClassWidget::staticMetaObject}},
        {"FullModelWidget", {&FullModelWidget::staticMetaObject}},
        {"baseloginwidget", {&studentloginwidget::staticMetaObject, &teacherloginwidget::staticMetaObject}},
        {"ModelWidgetVideo", {&ModelWidgetVideo::staticMetaObject}},
        {"NetLinkSetting", {&NetLinkSetting::staticMetaObject}},
        {"NetworkDisconnect", {&NetworkDisconnect::staticMetaObject}},
        {"PraiseEffectsWidget", {&PraiseEffectsWidget::staticMetaObject}},
        {"SettingWidget", {&SettingWidget::staticMetaObject}},
        {"CourseDetailsItem", {&CourseDetailsItem::staticMetaObject}},
        {"CourseMainWidget", {&CourseMainWidget::staticMetaObject}},
        {"ListItemMsg", {&ListItemMsg::staticMetaObject}},
        {"OneDayClassWidget", {&OneDayClassWidget::staticMetaObject}},
        {"PrizemodelwidgetStu", {&PrizemodelwidgetStu::staticMetaObject}},
        {"StudentMsgWidget", {&StudentMsgWidget::staticMetaObject}},
        {"TimetableItem", {&TimetableItem::staticMetaObject}},
        {"WidgetHelpdeskStudent", {&WidgetHelpdeskStudent::staticMetaObject}},
        {"WidgetHelpRemind", {&WidgetHelpRemind::staticMetaObject}},
        {"WidgetInteractionStudent", {&WidgetInteractionStudent::staticMetaObject}},
        {"WidgetNotice", {&WidgetNotice::staticMetaObject}},
        {"ClassListItem", {&ClassListItem::staticMetaObject}},
        {"PrizeModelWidget", {&PrizeModelWidget::staticMetaObject}},
        {"StudentInfoWidget", {&StudentInfoWidget::staticMetaObject}},
        {"StudentsInfoItem", {&StudentsInfoItem::staticMetaObject}},
        {"TeacherCourseMainWidget", {&TeacherCourseMainWidget::staticMetaObject}},
        {"TeacherTeachingPlanWidget", {&TeacherTeachingPlanWidget::staticMetaObject}},
        {"WidgetHelpdeskTeacher", {&WidgetHelpdeskTeacher::staticMetaObject}},
        {"WidgetInteractionTeacher", {&WidgetInteractionTeacher::staticMetaObject}},
        {"TextInputBox", {&TextInputBox::staticMetaObject}},
        {"WidgetBigVideo", {&WidgetBigVideo::staticMetaObject}},
        {"WidgetClassRoom", {&WidgetClassRoom::staticMetaObject}},
        {"WidgetColorPallet", {&WidgetColorPallet::staticMetaObject}},
        {"WidgetMessage", {&WidgetMessage::staticMetaObject}},
        {"WidgetMessageItemLeft", {&WidgetMessageItemLeft::staticMetaObject}},
        {"WidgetMessageItemRight", {&WidgetMessageItemRight::staticMetaObject}},
        {"WidgetPlayback", {&WidgetPlayback::staticMetaObject}},
        {"WidgetTranslate", {&WidgetTranslate::staticMetaObject}},
        {"WidgetVideoItem", {&WidgetVideoItemS::staticMetaObject, &WidgetVideoItemT::staticMetaObject}},
        {"WidgetVideoToolStudentRole", {&WidgetVideoToolStudentRole::staticMetaObject}},
        {"WidgetVideoToolTeacherRole", {&WidgetVideoToolTeacherRole::staticMetaObject}},
        {"WidgetWhiteBoard",
            {&WidgetWhiteBoardStudent::staticMetaObject, &WidgetWhiteBoardTeacher::staticMetaObject}},
    };
    return classes;
}

// The classes a form's objects may have, for their signals.
const QMetaObject* objectClass(const QString& name)
{
    // Keyed by the class attribute as the form spells it. "Line" is Designer's own name for a
    // separator, which becomes a QFrame. Promoted widgets stand under their own class, so that
    // signals they add are found too.
    static const QHash<QString, const QMetaObject*> classes {
        {"QWidget", &QWidget::staticMetaObject},
        {"QLabel", &QLabel::staticMetaObject},
        {"QPushButton", &QPushButton::staticMetaObject},
        {"QFrame", &QFrame::staticMetaObject},
        {"Line", &QFrame::staticMetaObject},
        {"QRadioButton", &QRadioButton::staticMetaObject},
        {"QComboBox", &QComboBox::staticMetaObject},
        {"QTextEdit", &QTextEdit::staticMetaObject},
        {"QListWidget", &QListWidget::staticMetaObject},
        {"QCheckBox", &QCheckBox::staticMetaObject},
        {"QTextBrowser", &QTextBrowser::staticMetaObject},
        {"QTabWidget", &QTabWidget::staticMetaObject},
        {"QLineEdit", &QLineEdit::staticMetaObject},
        {"QScrollBar", &QScrollBar::staticMetaObject},
        {"QStackedWidget", &QStackedWidget::staticMetaObject},
        {"QScrollArea", &QScrollArea::staticMetaObject},
        {"QProgressBar", &QProgressBar::staticMetaObject},
        {"QSlider", &QSlider::staticMetaObject},
        {"QGroupBox", &QGroupBox::staticMetaObject},
        {"QHBoxLayout", &QHBoxLayout::staticMetaObject},
        {"QVBoxLayout", &QVBoxLayout::staticMetaObject},
        {"QGridLayout", &QGridLayout::staticMetaObject},
        {"ClickableLabel", &ClickableLabel::staticMetaObject},
        {"SwitchModeCombobox", &SwitchModeCombobox::staticMetaObject},
        {"ClassTimeProgress", &ClassTimeProgress::staticMetaObject},
        {"WidgetVideo", &WidgetVideo::staticMetaObject},
        {"WidgetVolumeChange", &WidgetVolumeChange::staticMetaObject},
    };
    // Gives null for a class not listed. slotIsBound() turns that into a message of its own, so a
    // gap in this table is not mistaken for a wrong slot name.
    return classes.value(name);
}

// The property is kept only to tell in a failure message which text of the form lacks its Chinese.
struct FormText
{
    QString property;
    QString text;
};

struct Form
{
    QString path;
    QString className;
    QHash<QString, QString> objects; // object name -> class name (the form's root included)
    QVector<FormText> texts; // the translatable texts
    // Stays false until the whole file has been read without an XML error and a class name was
    // found. A file that can't be opened leaves it false as well.
    bool ok = false;
};

// Reads the form as plain XML in a single pass, without building the widgets. It gathers what the
// two checks need: object names with their classes for the slots, and the translatable strings for
// the catalogue.
Form readForm(const QString& path)
{
    Form form;
    form.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return form;
    QXmlStreamReader xml(&file);
    // Name of the property the reader is inside, empty outside of one. A <string> does not carry
    // that name itself, so it has to be remembered from the enclosing element.
    QString property;
    // atEnd() also turns true on an XML error, so a broken file ends the loop and is told apart
    // below by hasError().
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef tag = xml.name();
            // Only the first <class> names the form. Later ones belong to the list of promoted
            // widgets and would overwrite it.
            if (tag == QLatin1String("class") && form.className.isEmpty()) {
                form.className = xml.readElementText();
            } else if (tag == QLatin1String("widget") || tag == QLatin1String("layout")
                || tag == QLatin1String("action")) {
                // Layouts and actions are objects with names too, and slots may refer to them. An
                // action carries no class attribute, so it is stored with an empty class name, and
                // a slot named after it would be reported as having an unknown class.
                const QXmlStreamAttributes attributes = xml.attributes();
                const QString name = attributes.value(QLatin1String("name")).toString();
                if (!name.isEmpty())
                    form.objects.insert(name, attributes.value(QLatin1String("class")).toString());
            } else if (tag == QLatin1String("property")) {
                property = xml.attributes().value(QLatin1String("name")).toString();
            } else if (tag == QLatin1String("string") && !property.isEmpty()) {
                // notr="true" is Designer's mark for a text that is not to be translated. The
                // attribute has to be read before readElementText(), which moves the reader on to
                // the closing tag.
                const bool untranslated
                    = xml.attributes().value(QLatin1String("notr")) == QLatin1String("true");
                const QString text = xml.readElementText();
                // A style sheet and an object name are stored as strings as well, but the user
                // never reads them.
                if (!untranslated && property != QLatin1String("styleSheet")
                    && property != QLatin1String("objectName"))
                    form.texts.append({property, text});
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("property")) {
            // Without this, a string standing outside any property would be filed under the name
            // of the last one.
            property.clear();
        }
    }
    form.ok = !xml.hasError() && !form.className.isEmpty();
    return form;
}

QStringList formPaths()
{
    QStringList paths;
    // The source folder macro must be a string literal, since it is joined with "/src" at compile
    // time. The forms are read from the source tree, so a new one is picked up without being
    // registered here, wherever it lies below src.
    QDirIterator it(QStringLiteral(NORVALE_SOURCE_DIR "/src"), {QStringLiteral("*.ui")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // QDirIterator promises no order; sorting keeps the failure messages in the same order from
    // run to run.
    paths.sort();
    return paths;
}

// Whether connectSlotsByName binds slot to one of the form's objects.
bool slotIsBound(const QMetaMethod& slot, const Form& form, QString* why)
{
    // The signature includes the argument types, for example "on_closeButton_clicked()". They are
    // needed later to compare the slot with the signal.
    const QByteArray signature = slot.methodSignature();
    // A matching prefix alone does not settle it, as object names may contain underscores. With
    // objects "btn" and "btn_close", the slot on_btn_close_clicked() also starts with "on_btn_",
    // which leaves "close_clicked()" and finds no signal. The loop then goes on until "btn_close"
    // leaves "clicked()". The hash has no fixed order, so the result must not depend on which
    // object comes first.
    for (auto it = form.objects.cbegin(); it != form.objects.cend(); ++it) {
        const QByteArray prefix = "on_" + it.key().toLatin1() + '_';
        if (!signature.startsWith(prefix))
            continue;
        const QMetaObject* meta = objectClass(it.value());
        if (!meta) {
            *why = QStringLiteral("the class %1 of %2 is not known to this test").arg(it.value(), it.key());
            return false;
        }
        // What follows the prefix is the signal the slot expects: "on_closeButton_clicked()"
        // leaves "clicked()", and its name without the arguments is "clicked".
        const QByteArray signal = signature.mid(prefix.size());
        const QByteArray signalName = signal.left(signal.indexOf('('));
        // Counting from 0 takes in inherited signals: a QPushButton gets clicked from
        // QAbstractButton.
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // The names must be equal, but a slot may take fewer arguments than the signal sends:
            // clicked(bool) fits a slot that ends in "clicked()". The reverse, or a differing
            // type, is refused.
            if (method.methodType() == QMetaMethod::Signal && method.name() == signalName
                && QMetaObject::checkConnectArgs(method.methodSignature(), signal))
                return true;
        }
    }
    *why = QStringLiteral("no object and signal in the form match it");
    return false;
}

} // namespace

// The tests work on the form files and on static meta-objects and never open one of the listed
// widgets. The last two collect all their findings before failing, so a single run shows
// everything that needs attention.
class TestForms : public QObject
{
    Q_OBJECT
private slots:
    void everyFormIsRead()
    {
        const QStringList paths = formPaths();
        // An empty list would let the loops in all three tests pass without checking a single
        // form.
        QVERIFY(!paths.isEmpty());
        for (const QString& path : paths) {
            const Form form = readForm(path);
            QVERIFY2(form.ok, qPrintable(path));
            // The guard for the slot check: there an unknown form yields an empty list of classes
            // and is passed over silently, so the missing entry has to show up here.
            QVERIFY2(formClasses().contains(form.className),
                qPrintable(
                    QStringLiteral("%1: add the classes of %2 to this test").arg(path, form.className)));
        }
    }

    // Each "on_<object>_<signal>" slot of a class that sets up a form is bound by name: none makes
    // connectSlotsByName warn "No matching signal".
    void slotsByNameAreBound()
    {
        QStringList unbound;
        for (const QString& path : formPaths()) {
            const Form form = readForm(path);
            // A form with two classes is checked once for each, so a slot missing its object is
            // reported under the class that declares or inherits it.
            for (const QMetaObject* meta : formClasses().value(form.className)) {
                // Starts at 0 rather than at methodOffset(), so that slots inherited from a common
                // base class are checked as well. One faulty slot in such a base is therefore
                // listed once per derived class.
                for (int i = 0; i < meta->methodCount(); ++i) {
                    const QMetaMethod method = meta->method(i);
                    // Only names starting with "on_" take part in binding by name; other slots are
                    // connected elsewhere and may be called anything.
                    if (method.methodType() != QMetaMethod::Slot || !method.name().startsWith("on_"))
                        continue;
                    QString why;
                    if (!slotIsBound(method, form, &why))
                        unbound.append(QStringLiteral("%1::%2 (%3): %4")
                                           .arg(QString::fromLatin1(meta->className()),
                                               QString::fromLatin1(method.methodSignature()),
                                               QFileInfo(path).fileName(), why));
                }
            }
        }
        QVERIFY2(unbound.isEmpty(), qPrintable(unbound.join(QLatin1Char('\n'))));
    }

    // Every text the student program's forms show (those of the teacher's own forms aside) has a
    // Chinese entry in the catalogue the program installs; texts without a letter need none.
    void formTextsHaveChinese()
    {
        // Goes through the program's own setup instead of loading a catalogue file, so the texts
        // are looked up in the very translator it installs.
        LanguageInternationalization::instance()->init();
        QTranslator* translator = LanguageInternationalization::instance()->installedTranslator();
        // Leaves the test here when there is no translator, since the pointer is used below.
        QVERIFY(translator);
        const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
        QStringList missing;
        for (const QString& path : formPaths()) {
            // Decided by folder alone: forms outside widget/teacher are checked even when a
            // teacher class also uses them, as with the shared "ClassWidget".
            if (path.contains(QLatin1String("/widget/teacher/")))
                continue;
            const Form form = readForm(path);
            for (const FormText& text : form.texts) {
                // A text such as "00:00" or "100%" reads the same in both languages, so it is not
                // looked up.
                if (!text.text.contains(letter))
                    continue;
                // The code generated from a form uses the form's class name as the translation
                // context, so the same pair of context and source text is looked up here. The
                // translator returns an empty string when it has no entry for that pair; the same
                // words under another form's name don't help.
                if (translator->translate(form.className.toUtf8(), text.text.toUtf8()).isEmpty())
                    missing.append(
                        QStringLiteral("%1 %2 %3: \"%4\"")
                            .arg(QFileInfo(path).fileName(), form.className, text.property, text.text));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

// The macro also creates the application object, which has to exist before a translator can be
// installed.
QTEST_MAIN(TestForms)
#include "test_forms.moc"

/*
 * Keeps at most one translator installed in the application and ties it to the build role. Each
 * init() first drops the translator of the previous run, then loads and installs a new one only
 * when the role is 1, so repeated calls never stack translators.
 */
#include "mgr/languageinternationalization.h"

#include "mgr/singleton.h"
#include "role/buildrole.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtDebug>

// The translations are compiled into the core library, a static library: registering them here
// keeps the linker from dropping them from the program.
static bool registerTranslationResources()
{
    Q_INIT_RESOURCE(translations);
    return true;
}

LanguageInternationalization* LanguageInternationalization::instance()
{
    return Singleton<LanguageInternationalization>::instance();
}

void LanguageInternationalization::init()
{
    removeTranslator();
    if (isStudentApp() != 1)
        return;
    // A function-local static runs the registration once, on the first pass that gets here.
    static const bool registered = registerTranslationResources();
    Q_UNUSED(registered);
    auto* translator = new QTranslator(this);
    if (!translator->load(QStringLiteral(":/languages/change_language_CN.qm"))) {
        qWarning("translation :/languages/change_language_CN.qm could not be loaded");
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    m_translator = translator;
}

QTranslator* LanguageInternationalization::installedTranslator() const
{
    return m_translator;
}

void LanguageInternationalization::removeTranslator()
{
    if (!m_translator)
        return;
    QCoreApplication::removeTranslator(m_translator);
    // The QPointer turns null by itself here, so a second call returns early.
    delete m_translator;
}

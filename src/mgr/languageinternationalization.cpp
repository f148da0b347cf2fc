#include "mgr/languageinternationalization.h"

#include "mgr/singleton.h"
#include "role/buildrole.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtDebug>

LanguageInternationalization* LanguageInternationalization::instance()
{
    return Singleton<LanguageInternationalization>::instance();
}

void LanguageInternationalization::init()
{
    removeTranslator();
    if (isStudentApp() != 1)
        return;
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
    delete m_translator;
}

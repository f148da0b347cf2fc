#pragma once

#include "mgr/singletonmgrbase.h"

#include <QPointer>

class QTranslator;

// Installs the compiled-in Chinese translation of the forms' texts in the student build; the teacher
// build shows the English source texts. Runs at the start of each application cycle, before any
// window is built.
class LanguageInternationalization : public SingletonMgrBase
{
    Q_OBJECT
public:
    static LanguageInternationalization* instance();

    // Replaces the installed translation (student build) or removes it (teacher build).
    void init() override;

    // The translation in force; null when none is installed.
    QTranslator* installedTranslator() const;

private:
    void removeTranslator();

    QPointer<QTranslator> m_translator;
};

/*
 * Loads an XML table of texts into a DOM document and answers lookups by scanning it. The shared
 * object is created, loaded and then published under a mutex; getText reads the document without a
 * lock and changes nothing in it. A failed load stays as an empty document, which getText
 * recognises, so lookups then give empty strings and no reload is tried.
 */
#include "utility/translatelanguage.h"

#include "role/buildrole.h"
#include "utility/constants.h"
#include "utility/pathutil.h"

#include <QFile>
#include <QMutexLocker>
#include <QtDebug>

Translatelanguage* Translatelanguage::instance()
{
    // The pointer is published only once the file is loaded, so the unlocked test never sees a table
    // that is still loading. The constants' exit handler deletes the instance at process end.
    if (QObject* table = g_textTableInstance.loadAcquire())
        return static_cast<Translatelanguage*>(table);
    QMutexLocker locker(&g_textTableMutex);
    // Another thread may have published the table while this one waited for the mutex; without
    // this second look a second table would replace the first.
    QObject* table = g_textTableInstance.loadAcquire();
    if (!table) {
        auto* loaded = new Translatelanguage;
        loaded->init();
        g_textTableInstance.storeRelease(loaded);
        table = loaded;
    }
    return static_cast<Translatelanguage*>(table);
}

void Translatelanguage::init()
{
    init(PathUtil::getLanguageFilePath());
}

void Translatelanguage::init(const QString& filePath)
{
    qInfo().noquote() << QStringLiteral("filePath:") + filePath;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << QStringLiteral("文件打开失败:") + filePath;
        return;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!m_document.setContent(&file, false, &message, &line, &column)) {
        qInfo().noquote()
            << QStringLiteral("parse file failed at line%1,column%2,%3").arg(line).arg(column).arg(message);
        // getText takes a null document as a failed load, so anything parsed before the error is
        // dropped.
        m_document.clear();
    }
    file.close();
}

QString Translatelanguage::getText(const QString& key, int type) const
{
    if (m_document.isNull() || m_document.documentElement().isNull()) {
        qInfo().noquote() << QStringLiteral("xml文件加载失败");
        return QString();
    }
    int language = type;
    if (type == ByRole)
        language = isStudentApp() ? Chinese : English;
    // A type outside the enum leaves the child name empty, which ends in an empty text even when
    // the key exists.
    const QString childName = language == English ? QStringLiteral("en")
        : language == Chinese                     ? QStringLiteral("cn")
                                                  : QString();

    // Scans the direct children of the root; an element nested deeper is not found by its id.
    for (QDomNode node = m_document.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        if (element.attribute(QStringLiteral("id")) != key)
            continue;
        if (childName.isEmpty())
            return QString();
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isElement() && child.toElement().tagName() == childName)
                return child.toElement().text();
        }
        return QString();
    }
    return QString();
}

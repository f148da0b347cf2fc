/*
 * Opens a courseware file on a worker through OffThread and holds the result until the caller
 * takes it. Each request carries a serial number; open() and cancel() advance m_serial, and
 * finish() accepts a result just while its number is still the current one.
 */
#include "biz/whiteboard/materialdocloader.h"

#include "utility/offthread.h"

#include <QtDebug>

MaterialDocLoader::MaterialDocLoader(QObject* parent)
    : QObject(parent)
{
}

MaterialDocLoader::~MaterialDocLoader() = default;

void MaterialDocLoader::open(const QString& fileName)
{
    // If a second open raises this from 1 to 2, the first result still carries 1 and finish()
    // discards it.
    const quint64 serial = ++m_serial;
    m_pending = fileName;
    m_document.reset();
    qInfo().noquote() << QStringLiteral("opening courseware in the background: %1").arg(fileName);
    OffThread::run<std::shared_ptr<MaterialDoc>>(
        this,
        [fileName] {
            auto document = std::make_shared<MaterialDoc>();
            if (!document->openFile(fileName, QString()))
                document->close();
            return document;
        },
        [this, serial, fileName](
            const std::shared_ptr<MaterialDoc>& document) { finish(serial, fileName, document); });
}

void MaterialDocLoader::finish(
    quint64 serial, const QString& fileName, const std::shared_ptr<MaterialDoc>& document)
{
    if (serial != m_serial) {
        qInfo().noquote() << QStringLiteral("courseware open replaced, dropped: %1").arg(fileName);
        return;
    }
    m_pending.clear();
    const bool ok = document && document->isOpen();
    if (ok) {
        // Stored before signal_opened is emitted, so a directly connected slot can already call
        // takeDocument().
        m_document = std::make_unique<MaterialDoc>();
        m_document->takeFrom(*document);
    }
    emit signal_opened(fileName, ok);
}

void MaterialDocLoader::cancel()
{
    if (m_pending.isEmpty())
        return;
    ++m_serial;
    m_pending.clear();
}

std::unique_ptr<MaterialDoc> MaterialDocLoader::takeDocument()
{
    return std::move(m_document);
}

#pragma once

#include "biz/whiteboard/materialdoc.h"

#include <QObject>
#include <QString>
#include <memory>

// Opens courseware off the GUI thread: Poppler reads the file and every page's size on a worker,
// and the open document is handed back on the loader's thread with signal_opened. A newer open
// replaces an older one still under way (the older result is dropped).
class MaterialDocLoader : public QObject
{
    Q_OBJECT
public:
    explicit MaterialDocLoader(QObject* parent = nullptr);
    ~MaterialDocLoader() override;

    void open(const QString& fileName);
    // Drops the open under way, if any: no signal_opened follows for it.
    void cancel();
    // True while an open runs.
    bool isBusy() const { return !m_pending.isEmpty(); }
    // The document of the last signal_opened with ok true (a closed document otherwise); the
    // loader keeps nothing afterwards.
    std::unique_ptr<MaterialDoc> takeDocument();

signals:
    void signal_opened(QString fileName, bool ok);

private:
    void finish(quint64 serial, const QString& fileName, const std::shared_ptr<MaterialDoc>& document);

    quint64 m_serial = 0;
    QString m_pending;
    std::unique_ptr<MaterialDoc> m_document;
};

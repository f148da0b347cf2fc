/*
 * Pairs file addresses with names and gives each voice a row whose type depends on whether its
 * file is on disk. The material id set by setData is shared by the path lookup and the download
 * rows, and a finished download comes back through slot_onDownloadOk to have its row replaced.
 */
#include "widget/teacher/teacheraudiolistwidget.h"

#include "mgr/signalqueuemgr.h"
#include "mgr/singleton.h"
#include "widget/teacher/listitemteacheraudio.h"

#include <QCloseEvent>
#include <QFile>
#include <QUrl>
#include <QtDebug>

TeacherAudioListWidget::TeacherAudioListWidget(QWidget* parent)
    : BaseListWidgetContainer<VoiceMaterial>(tr("Audio"), parent)
{
    setObjectName(QStringLiteral("TeacherAudioListWidget"));
}

void TeacherAudioListWidget::setData(
    const QString& materialId, const QStringList& urls, const QStringList& names)
{
    // Stored before fillItems because createItemWidget builds the file path from it.
    m_materialId = materialId;
    QVector<VoiceMaterial> voices;
    // The addresses set the number of rows. With three urls and two names, index 2 is named after
    // the end of its url; surplus names are ignored.
    for (int i = 0; i < urls.size(); ++i) {
        VoiceMaterial voice;
        voice.voice = urls.at(i);
        // A list of names shorter than the list of files: the file's own name stands in.
        voice.name = i < names.size() ? names.at(i) : QUrl(urls.at(i)).fileName();
        voices.append(voice);
    }
    fillItems(voices);
    if (urls.isEmpty())
        showNoData(tr("no audio"));
}

QWidget* TeacherAudioListWidget::createItemWidget(QListWidgetItem* item, const VoiceMaterial& voice)
{
    const QString path = materialFilePath(m_materialId, voice.voice);
    // Tested once, when the row is built. A file that arrives later changes the row only through
    // the download signal connected below.
    if (QFile::exists(path)) {
        qInfo("audio file:%s already exists", qUtf8Printable(path));
        auto* row = new ListItemTeacherAudio(listWidget());
        row->bindData(item, voice, path);
        return row;
    }
    qInfo("audio file:%s doesn't exist", qUtf8Printable(path));
    auto* row = new ListItemTeacherAudioNotDownloaded(listWidget());
    connect(row, &ListItemTeacherAudioNotDownloaded::signal_onDownloadOk, this,
        &TeacherAudioListWidget::slot_onDownloadOk);
    row->bindData(m_materialId, item, voice);
    return row;
}

void TeacherAudioListWidget::slot_onDownloadOk(QListWidgetItem* item, VoiceMaterial voice)
{
    replaceItemWidget(item, voice);
}

void TeacherAudioListWidget::closeEvent(QCloseEvent* event)
{
    // The base class deals with the close first; the signal then goes out through the shared
    // queue, so the rows need not be visited here.
    BaseMainWidget::closeEvent(event);
    Singleton<SignalQueueMgr>::instance()->signalAudioListWidgetClosed();
}

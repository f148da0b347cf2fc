#include "widget/mediaplayerfactory.h"

#include "live/livegst.h"

#include <QMediaPlayer>
#include <QThreadPool>
#include <QtDebug>
#include <mutex>

namespace MediaPlayerFactory {

namespace {
const char* const kExcludedVideoSinks[] = {"kmssink"};
// What a player's pipeline brings up first: the playback bin and the audio output it picks.
const char* const kFirstPlayerElements[] = {"playbin", "autoaudiosink"};

std::once_flag g_settled;

void settleVideoOutput()
{
    for (const char* sink : kExcludedVideoSinks) {
        if (LiveGst::excludeFromAutomaticChoice(sink))
            qInfo("media players: the console video sink %s is kept out of the window sinks", sink);
    }
}
} // namespace

QMediaPlayer* create(QObject* parent)
{
    std::call_once(g_settled, settleVideoOutput);
    return new QMediaPlayer(parent);
}

void prepareInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        QThreadPool::globalInstance()->start([] {
            std::call_once(g_settled, settleVideoOutput);
            for (const char* element : kFirstPlayerElements) {
                if (!LiveGst::openAndClose(element))
                    qWarning("media players: %s could not be prepared", element);
            }
        });
    });
}

} // namespace MediaPlayerFactory

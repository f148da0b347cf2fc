#include "widget/mediaplayerfactory.h"

#include "platform/modulelibrary.h"
#include "utility/widget/mediaplayer.h"

#include <QThreadPool>
#include <QtDebug>
#include <mutex>

// Beside the factory: a program that makes players holds the interface's own code, which the
// module's players take from it.
MediaPlayer::~MediaPlayer() = default;

namespace MediaPlayerFactory {

namespace {
struct MediaModule
{
    MediaPlayerEntry player = nullptr;
    MediaPrepareEntry prepare = nullptr;
};

// The module's entries, loaded once from any thread; null entries when it cannot be loaded.
const MediaModule& mediaModule()
{
    static std::once_flag once;
    static MediaModule module;
    std::call_once(
        once, [] {
            const QString name = QString::fromLatin1(kMediaModuleName);
            QString error;
            module.player = reinterpret_cast<MediaPlayerEntry>(
                ModuleLibrary::resolve(name, kMediaPlayerSymbol, &error));
            if (module.player) {
                module.prepare = reinterpret_cast<MediaPrepareEntry>(
                    ModuleLibrary::resolve(name, kMediaPrepareSymbol, &error));
            }
            if (!module.player || !module.prepare) {
                module = MediaModule();
                qCritical().noquote()
                    << "media players unavailable, the lesson goes on without its sounds and videos:"
                    << error;
            }
        });
    return module;
}
} // namespace

MediaPlayer* create(QObject* parent)
{
    const MediaModule& module = mediaModule();
    if (!module.player) {
        qWarning("media players: no player, the media module is missing");
        return nullptr;
    }
    return module.player(parent);
}

void prepareInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        QThreadPool::globalInstance()->start([] {
            if (MediaPrepareEntry prepare = mediaModule().prepare)
                prepare();
        });
    });
}

} // namespace MediaPlayerFactory

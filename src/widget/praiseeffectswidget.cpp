#include "widget/praiseeffectswidget.h"

#include "ui_praiseeffectswidget.h"
#include "utility/pathutil.h"
#include "utility/systemvolumeutil.h"
#include "utility/widget/mediaplayer.h"
#include "widget/mediaplayerfactory.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPropertyAnimation>
#include <QUrl>
#include <QtDebug>

PraiseEffectsWidget::PraiseEffectsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PraiseEffectsWidget)
{
    ui->setupUi(this);
    // A child laid over the whole classroom window, not a window of its own: the toolkit draws it
    // over the page, so what lies around the trophy (and shows through its transparent parts) is
    // the page, with or without a compositing manager (a translucent window of its own shows black
    // there without one). It takes no clicks: the classroom stays usable while the effect runs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent) {
        setGeometry(parent->rect());
        m_enlarged = parent->window()->isMaximized();
    }
    setGifImage(QStringLiteral(":/image/trophy/trophy_0.png"));
    raise();

    connect(&m_frameTimer, &QTimer::timeout, this, &PraiseEffectsWidget::slot_imageToFlash);
    m_frameTimer.start(kFrameIntervalMs);
    QTimer::singleShot(kFlightStartMs, Qt::CoarseTimer, this, &PraiseEffectsWidget::slot_moveTrophy);
    playSound();
}

PraiseEffectsWidget::~PraiseEffectsWidget()
{
    delete ui;
}

QLabel* PraiseEffectsWidget::trophyLabel() const
{
    return ui->labelTrophy;
}

void PraiseEffectsWidget::setTargetWidget(QWidget* target)
{
    m_target = target;
}

QString PraiseEffectsWidget::getSoundEffectFile()
{
    return QDir::fromNativeSeparators(
        PathUtil::getAppDir() + QStringLiteral("/audioTest/praiseSoundEffect.wav"));
}

int PraiseEffectsWidget::soundVolumeFor(int masterVolume)
{
    return qBound(0, masterVolume * 2, 100);
}

void PraiseEffectsWidget::setGifImage(const QString& image)
{
    Q_UNUSED(image)
    QLabel* label = ui->labelTrophy;
    if (m_enlarged)
        label->resize(int(label->width() * 1.2), int(label->height() * 1.2));
    label->move(width() / 2 - 3 * label->width() / 4, height() / 2 - label->height() / 3);
}

void PraiseEffectsWidget::playSound()
{
    const QString file = getSoundEffectFile();
    if (!QFileInfo::exists(file)) {
        qWarning().noquote() << QStringLiteral("praise sound missing: %1").arg(file);
        return;
    }
    // A child of the overlay: it goes with the overlay, whose life is longer than the sound's.
    m_player = MediaPlayerFactory::create(this);
    if (!m_player)
        return; // the reason is logged
    m_player->setVolume(soundVolumeFor(SystemVolumeUtil::getSystemVolume()));
    m_player->setMedia(QUrl::fromLocalFile(file));
    m_player->play();
}

void PraiseEffectsWidget::slot_imageToFlash()
{
    ++m_frame;
    if (m_frame > kFrameCount - 1) {
        m_frameTimer.stop();
        return;
    }
    ui->labelTrophy->setStyleSheet(
        QStringLiteral("border-image: url(:/image/trophy/trophy_%1.png);").arg(m_frame));
}

void PraiseEffectsWidget::slot_moveTrophy()
{
    if (!m_target) {
        // A member without a tile (or a tile gone meanwhile): nothing to fly to.
        qInfo("praise effect: no tile to fly to, closing");
        close();
        return;
    }
    const QRect end(width() - m_target->width(), m_target->y() + 60, width() / 6, height() / 6);
    m_flight = new QPropertyAnimation(ui->labelTrophy, "geometry", this);
    m_flight->setDuration(kFlightMs);
    m_flight->setStartValue(ui->labelTrophy->geometry());
    m_flight->setEndValue(end);
    connect(m_flight, &QPropertyAnimation::finished, this, &QWidget::close);
    m_flight->start();
}

void PraiseEffectsWidget::closeEvent(QCloseEvent* event)
{
    m_frameTimer.stop();
    event->accept();
    emit signal_close();
}

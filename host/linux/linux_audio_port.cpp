/*
 * Plays one sound file at a time and reports, once per request, whether playback really began.
 * open builds a fresh player, play stores the caller's callback and starts it, and the player's
 * signals and a timer then compete to settle that callback through answer. play needs a successful
 * open first; stop keeps the player for another play, while close discards it.
 */
#include "linux/linux_audio_port.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

LinuxAudioPort::LinuxAudioPort(std::chrono::milliseconds startLimit)
    : m_startLimit(startLimit)
{ }

LinuxAudioPort::~LinuxAudioPort()
{
    close();
}

void LinuxAudioPort::preferSelfContainedBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

bool LinuxAudioPort::open(const std::string& path)
{
    // Closing first means a refused file leaves no player, so a later play answers false instead
    // of repeating the old sound.
    close();
    const QString file = QString::fromUtf8(path.data(), qsizetype(path.size()));
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return false;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

void LinuxAudioPort::play(PortAnswer started)
{
    // Without an output device a player may still run its clock, but nobody hears the adhan.
    if (!m_player || QMediaDevices::audioOutputs().isEmpty()) {
        started(false);
        return;
    }
    // An earlier request still waiting is answered false before its callback is replaced.
    answer(false);
    m_pending = std::move(started);
    m_player->disconnect(this);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::BufferedMedia
            && (m_player->playbackState() == QMediaPlayer::PlayingState))
            answer(true);
        else if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::NoMedia)
            answer(false);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (position > 0 && (m_player->playbackState() == QMediaPlayer::PlayingState))
            answer(true);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { answer(false); });

    m_startTimer = new QTimer(m_player);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, [this] { answer(false); });
    m_startTimer->start(m_startLimit);

    m_player->play();
    // An error raised while the source was set came before errorOccurred was connected, so it is
    // asked for here.
    if (m_player->error() != QMediaPlayer::NoError)
        answer(false);
}

void LinuxAudioPort::stop()
{
    if (m_player)
        m_player->stop();
    answer(false);
}

void LinuxAudioPort::close()
{
    answer(false);
    if (!m_player)
        return;
    // Disconnected first, so the stop's own signals cannot call back here. The output and timer
    // are the player's children and go with it.
    m_player->disconnect(this);
    m_player->stop();
    // Deleted later: close can run inside one of the player's own signals.
    m_player->deleteLater();
    m_player = nullptr;
    m_output = nullptr;
    m_startTimer = nullptr;
}

void LinuxAudioPort::answer(bool started)
{
    if (m_startTimer)
        m_startTimer->stop();
    if (!m_pending)
        return;
    // Emptied before the call, so a callback that calls play or stop again finds no old request.
    PortAnswer pending = std::exchange(m_pending, nullptr);
    pending(started);
}

#pragma once
// The adhan through QtMultimedia. Playback counts as started once the player reports buffered
// media or a moving position; no audio output device, an error, invalid media, a stop or a
// time-out before that answer false.

#include "host_ports.h"

#include <QObject>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTimer;

class LinuxAudioPort final : public QObject, public AudioPort
{
    Q_OBJECT

public:
    explicit LinuxAudioPort(std::chrono::milliseconds startLimit = std::chrono::seconds(5));
    ~LinuxAudioPort() override;

    // Chooses Qt's FFmpeg media back end unless the environment names one: the GStreamer back
    // end crashes when GStreamer's base plugins are not installed, while the FFmpeg one brings its
    // decoders along. Call before the first media object is made.
    static void preferSelfContainedBackend();

    bool open(const std::string& path) override;
    void play(PortAnswer started) override;
    void stop() override;
    void close() override;

private:
    void answer(bool started);

    std::chrono::milliseconds m_startLimit;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QTimer* m_startTimer = nullptr;
    PortAnswer m_pending;
};

#pragma once
// Reminder sounds on the device: the device's sound store reached over the channel
// "tavrinapp/prayer_audio", the key a sound is stored under, and the chime made on the device.

#include <QByteArray>
#include <QCoroTask>

#include "core/json.h"

#include <memory>
#include <string>

class PlatformChannel;

// The largest sound the application stores, imports or downloads.
inline constexpr qsizetype maxPrayerAudioBytes = 20'971'520;

// "tqp-", 24 hex digits of the owner text's SHA-256, "-", 24 of the sound's: 53 characters.
std::string prayerSoundKey(const std::string& owner, const QByteArray& bytes);

// The device's store of prepared sounds. Stored names are the device's own and opaque here.
class NativePrayerSoundStore
{
public:
    // Without a channel every call fails as not implemented.
    explicit NativePrayerSoundStore(std::shared_ptr<PlatformChannel> channel);

    // Stores the sound for the owner and answers its stored name. Throws FormatError
    // "Invalid audio" for an empty owner or a size outside 1 to 20,971,520 bytes, and
    // PlatformFailure "audio_unavailable" when the device names no file.
    QCoro::Task<std::string> prepare(std::string owner, QByteArray bytes);
    // Only a true answer counts.
    QCoro::Task<bool> exists(std::string name);
    // Completes once playback has started.
    QCoro::Task<void> play(std::string name);
    QCoro::Task<void> stop();
    // Deletes every stored sound of the application.
    QCoro::Task<void> clear();
    QCoro::Task<void> remove(std::string name);
    QCoro::Task<void> openSettings();

private:
    QCoro::Task<Json> call(std::string method, Json arguments);
    QCoro::Task<void> command(std::string method, Json arguments);

    std::shared_ptr<PlatformChannel> m_channel;
};

// A mono 16-bit WAV of three short tones (E5, G5, E5), 0.9 s, 39,734 bytes.
QByteArray prayerChime();

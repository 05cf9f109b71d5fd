/*
 * Forwards sound requests to the platform channel as named methods with JSON arguments, and builds
 * a WAV chime in memory. Requests that need an answer go through call(); the others go through
 * command(), which awaits call() and drops the answer. prepare() checks its input and derives the
 * key before it sends the bytes, and the name it answers is the one to hand to play(), exists()
 * and remove().
 */
#include "core/prayer_sound.h"

#include "core/errors.h"
#include "core/platform_channel.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

std::string digestPrefix(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
        .toHex()
        .left(24)
        .toStdString();
}

void appendLittle32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLittle16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

std::string prayerSoundKey(const std::string& owner, const QByteArray& bytes)
{
    // Owner and content are hashed apart: the same sound gets a different key for each owner,
    // while preparing it again for one owner gives the same key.
    return "tqp-" + digestPrefix(QByteArray::fromStdString(owner)) + "-" + digestPrefix(bytes);
}

NativePrayerSoundStore::NativePrayerSoundStore(std::shared_ptr<PlatformChannel> channel)
    : m_channel(std::move(channel))
{
}

QCoro::Task<Json> NativePrayerSoundStore::call(std::string method, Json arguments)
{
    // Thrown inside the coroutine, so the caller meets this failure when it awaits the task.
    if (!m_channel)
        throw NotImplementedFailure(method);
    QCoro::Task<Json> answer = m_channel->invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(answer);
}

QCoro::Task<void> NativePrayerSoundStore::command(std::string method, Json arguments)
{
    QCoro::Task<Json> answer = call(std::move(method), std::move(arguments));
    co_await std::move(answer);
}

QCoro::Task<std::string> NativePrayerSoundStore::prepare(std::string owner, QByteArray bytes)
{
    if (owner.empty() || bytes.isEmpty() || bytes.size() > maxPrayerAudioBytes)
        throw FormatError("Invalid audio");
    const std::string key = prayerSoundKey(owner, bytes);
    Json arguments = {{"key", key},
        {"bytes", Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))}};
    QCoro::Task<Json> answer = call("prepare", std::move(arguments));
    const Json name = co_await std::move(answer);
    if (!name.is_string() || name.get<std::string>().empty())
        throw PlatformFailure("audio_unavailable");
    co_return name.get<std::string>();
}

QCoro::Task<bool> NativePrayerSoundStore::exists(std::string name)
{
    QCoro::Task<Json> answer = call("exists", Json{{"name", std::move(name)}});
    co_return (co_await std::move(answer)) == true;
}

QCoro::Task<void> NativePrayerSoundStore::play(std::string name)
{
    return command("play", Json{{"name", std::move(name)}});
}

QCoro::Task<void> NativePrayerSoundStore::stop()
{
    return command("stop", nullptr);
}

QCoro::Task<void> NativePrayerSoundStore::clear()
{
    return command("clear", nullptr);
}

QCoro::Task<void> NativePrayerSoundStore::remove(std::string name)
{
    return command("remove", Json{{"name", std::move(name)}});
}

QCoro::Task<void> NativePrayerSoundStore::openSettings()
{
    return command("openSettings", nullptr);
}

QByteArray prayerChime()
{
    constexpr int rate = 22'050;
    constexpr int samples = 19'845;
    constexpr quint32 dataSize = samples * 2;
    QByteArray wav;
    wav.reserve(44 + int(dataSize));
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 + 39,690 = 39,726.
    appendLittle32(wav, 36 + dataSize);
    wav.append("WAVEfmt ");
    appendLittle32(wav, 16);
    appendLittle16(wav, 1);
    appendLittle16(wav, 1);
    appendLittle32(wav, rate);
    // Bytes per second: one channel of 2-byte samples gives 22,050 * 2 = 44,100.
    appendLittle32(wav, rate * 2);
    appendLittle16(wav, 2);
    appendLittle16(wav, 16);
    wav.append("data");
    appendLittle32(wav, dataSize);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // Each tone owns a 0.32 s slot, and d is the time inside it. Sample 10,000 is at about
        // 0.4535 s, so pulse is 1 and d about 0.1335. From 0.23 s to the end of a slot the value
        // stays 0.
        const int pulse = int(std::floor(t / 0.32));
        const double d = t - 0.32 * pulse;
        double value = 0;
        if (pulse < 3 && d < 0.23) {
            // A linear rise to 0.12 over 20 ms, then an exponential fall to 0.001 at 0.23 s, which
            // avoids clicks at both ends. At d = 0.01 the level is 0.06; at d = 0.125 it is about
            // 0.011.
            const double envelope
                = d < 0.02 ? 0.12 * d / 0.02 : 0.12 * std::pow(0.001 / 0.12, (d - 0.02) / 0.21);
            const double frequency = pulse == 1 ? 784.0 : 659.25;
            value = envelope * std::sin(2 * std::numbers::pi * frequency * d);
        }
        // The peak is about 0.12 * 32,767 = 3,932, well within qint16. The second cast keeps the
        // two's complement bits of negative samples.
        appendLittle16(wav, quint16(qint16(std::round(value * 32'767))));
    }
    return wav;
}

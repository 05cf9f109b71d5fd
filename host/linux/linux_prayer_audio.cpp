/*
 * Stores sounds as files in one folder and plays them through two separate audio ports. "prepare"
 * checks the key and bytes, writes the file and returns its name, which the caller hands back to
 * "exists", "play" and "remove". Both players share the folder and the private play method, but
 * each call reaches its own port. Refusals leave as exceptions through the returned task, with a
 * code such as "invalid_audio" or "audio_unavailable".
 */
#include "linux/linux_prayer_audio.h"

#include "port_answer.h"

#include "core/errors.h"
#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// 20 × 1024 × 1024 bytes. A sound of exactly this size is still stored; one byte more is refused.
constexpr qsizetype largestSound = 20'971'520;

// A key is "tqp-" and two runs of 24 lowercase hexadecimal digits; a name is a key with an
// extension. The extensions in namePattern must cover all that extensionOf can return, or a stored
// sound could not be played or removed.
const QRegularExpression keyPattern(QStringLiteral("^tqp-[0-9a-f]{24}-[0-9a-f]{24}$"));
const QRegularExpression namePattern(
    QStringLiteral("^tqp-[0-9a-f]{24}-[0-9a-f]{24}\\.(mp3|m4a|wav)$"));

// The player tells formats apart by their names; the store names a sound after what it holds.
QString extensionOf(const QByteArray& bytes)
{
    // Decided by the leading bytes: "RIFF" at the start gives .wav, and "ftyp" at offsets 4 to 7
    // gives .m4a. Whatever else comes, even fewer than eight bytes, is named .mp3 without a
    // further look.
    if (bytes.startsWith("RIFF"))
        return QStringLiteral(".wav");
    if (bytes.mid(4, 4) == "ftyp")
        return QStringLiteral(".m4a");
    return QStringLiteral(".mp3");
}

QString textArgument(const Json& arguments, const char* key)
{
    // A value that is not a string becomes an empty text, which neither pattern matches, so
    // callers need no separate type check.
    const Json& value = valueAt(arguments, key);
    return value.is_string() ? qstr(value.get<std::string>()) : QString();
}

} // namespace

LinuxPrayerAudio::LinuxPrayerAudio(
    QString folder, std::unique_ptr<AudioPort> audio, std::unique_ptr<AudioPort> reminderAudio)
    : m_folder(std::move(folder))
    , m_audio(std::move(audio))
    , m_reminderAudio(std::move(reminderAudio))
{
}

QString LinuxPrayerAudio::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("prayer-audio"));
}

QString LinuxPrayerAudio::checkedName(const Json& arguments) const
{
    const QString name = textArgument(arguments, "name");
    if (!namePattern.match(name).hasMatch())
        throw PlatformFailure("audio_unavailable", "Not a name of this store");
    return name;
}

// The arguments are taken by value so that they live in this coroutine's frame; play only refers
// to them and is awaited here before the frame ends.
QCoro::Task<Json> LinuxPrayerAudio::handleCall(std::string method, Json arguments)
{
    if (method == "prepare") {
        const QString key = textArgument(arguments, "key");
        const Json& bytesValue = valueAt(arguments, "bytes");
        if (!keyPattern.match(key).hasMatch() || !bytesValue.is_binary())
            throw PlatformFailure("invalid_audio", "A sound needs a key and its bytes");
        const auto& binary = bytesValue.get_binary();
        if (binary.empty() || binary.size() > size_t(largestSound))
            throw PlatformFailure("invalid_audio", "A sound of this size is not stored");
        const QByteArray bytes(reinterpret_cast<const char*>(binary.data()), qsizetype(binary.size()));
        ensurePrivateFolder(m_folder);
        // The name depends on the content as well as the key, so callers must keep the returned
        // name: the same key gives "….wav" for RIFF bytes and "….mp3" for others.
        const QString name = key + extensionOf(bytes);
        writePrivateFile(m_folder, name, bytes);
        co_return Json(utf8(name));
    }
    if (method == "exists") {
        const QString name = textArgument(arguments, "name");
        // Unlike the other methods that take a name, a malformed one is answered false here
        // instead of throwing.
        co_return namePattern.match(name).hasMatch()
            && privateFileSize(m_folder, name).has_value();
    }
    if (method == "play") {
        QCoro::Task<Json> playing = play(*m_audio, arguments);
        co_return co_await std::move(playing);
    }
    if (method == "stop") {
        // With LinuxAudioPort this also answers a start still pending with false, so the waiting
        // "play" fails with "audio_unavailable".
        m_audio->stop();
        co_return Json();
    }
    if (method == "remove") {
        const QString name = checkedName(arguments);
        // The result is not looked at: removing a sound that is already gone succeeds as well.
        QFile::remove(QDir(m_folder).filePath(name));
        co_return Json();
    }
    if (method == "clear") {
        // Both players let go of their files before these are deleted.
        m_audio->close();
        if (m_reminderAudio)
            m_reminderAudio->close();
        const QDir folder(m_folder);
        // The System filter also lists links whose target is gone. Files whose names do not match
        // are left in place.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (namePattern.match(name).hasMatch())
                QFile::remove(folder.filePath(name));
        }
        co_return Json();
    }
    // No settings page of the desktop belongs to the application.
    if (method == "openSettings")
        co_return Json();
    throw NotImplementedFailure(method);
}

QCoro::Task<Json> LinuxPrayerAudio::play(AudioPort& audio, const Json& arguments)
{
    const QString name = checkedName(arguments);
    if (!privateFileSize(m_folder, name))
        throw PlatformFailure("audio_unavailable", "The sound is no longer stored");
    const std::string path = QFile::encodeName(QDir(m_folder).filePath(name)).toStdString();
    if (!audio.open(path))
        throw PlatformFailure("audio_unavailable", "The sound cannot be opened");
    // awaitAnswer turns the port's callback into something to wait for. The task ends when the
    // sound has started, not when it has finished.
    QCoro::Task<bool> answered
        = awaitAnswer([&audio](PortAnswer answer) { audio.play(std::move(answer)); });
    const bool started = co_await std::move(answered);
    if (!started)
        throw PlatformFailure("audio_unavailable", "The sound did not start");
    co_return Json();
}

QCoro::Task<Json> LinuxPrayerAudio::handleReminderCall(std::string method, Json arguments)
{
    // Without a second player each method fails just as an unknown one does.
    if (!m_reminderAudio)
        throw NotImplementedFailure(method);
    if (method == "play") {
        QCoro::Task<Json> playing = play(*m_reminderAudio, arguments);
        co_return co_await std::move(playing);
    }
    if (method == "stop") {
        m_reminderAudio->stop();
        co_return Json();
    }
    throw NotImplementedFailure(method);
}

std::shared_ptr<PlatformChannel> makePrayerAudioChannel(std::shared_ptr<LinuxPrayerAudio> audio)
{
    // The handler's copy of the shared pointer keeps the store alive for as long as the handler
    // exists.
    return std::make_shared<LocalPlatformChannel>(prayerAudioChannelName,
        [audio](std::string method, Json arguments) {
            return audio->handleCall(std::move(method), std::move(arguments));
        });
}

std::shared_ptr<PlatformChannel> makeReminderAudioChannel(std::shared_ptr<LinuxPrayerAudio> audio)
{
    // It carries the same channel name as the other one, so the two differ only in their handler:
    // which object a caller holds decides which player it reaches.
    return std::make_shared<LocalPlatformChannel>(
        prayerAudioChannelName, [audio](std::string method, Json arguments) {
            return audio->handleReminderCall(std::move(method), std::move(arguments));
        });
}

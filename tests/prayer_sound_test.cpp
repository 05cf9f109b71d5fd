// Reminder sounds: the chime, the store key and the store's checks, the one-at-a-time player, the
// built-in adhans and their checks, and the prayer lock's private copy of one.

#include "core/assets.h"
#include "core/errors.h"
#include "core/owner_ringtones.h"
#include "core/prayer_sound.h"
#include "core/prayer_sound_preview.h"

#include "support/recording_platform_channel.h"
#include "support/settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoroSignal>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Values fill the front of the array and zero bytes fill the rest, so a row can state just the
// bytes that matter. The list must not be longer than size, because each value is written by index
// into an array of that length.
QByteArray bytesOf(std::initializer_list<int> values, int size = 12)
{
    QByteArray bytes(size, '\0');
    int i = 0;
    for (const int value : values)
        bytes[i++] = char(value);
    return bytes;
}

// Samples are 16-bit little-endian and start after a 44-byte header. Index 19'844 therefore sits
// at offset 39'732, the last two bytes of the 39'734-byte chime, and is the highest index that may
// be read.
qint16 sampleAt(const QByteArray& wav, int index)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

QByteArray shipped(const char* key)
{
    return BundledOwnerRingtones(bundledAssets()).load(key);
}

// The shipped assets with one file replaced.
MemoryAssets replacing(const QString& path, QByteArray bytes)
{
    // The set holds just this one file, so a key can be loaded from it only if its catalogue entry
    // points at the same path.
    MemoryAssets assets;
    assets.add(path, std::move(bytes));
    return assets;
}

// Turns a FormatError into its text so that a test can tell which refusal was raised. A call that
// returns normally yields a marker that equals no refusal code, and another exception type passes
// through and fails the test.
template <typename F> QString formatFailure(F&& call)
{
    try {
        call();
    } catch (const FormatError& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data first, to supply the rows of
// its namesake. Helpers stay outside the class so that they are not run as tests.
class PrayerSoundTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theChimeIsThreeQuietTones()
    {
        const QByteArray wav = prayerChime();
        // The three sizes must agree: 19'845 samples of two bytes make 39'690 data bytes, 44
        // header bytes bring the file to 39'734, and the RIFF size leaves out its own first eight
        // bytes, giving 39'726.
        QCOMPARE(wav.size(), 39'734);
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), 39'726u);
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), 39'690u);
        QCOMPARE(sampleAt(wav, 0), 0);
        int peak = 0;
        for (int i = 0; i < 19'845; ++i)
            peak = std::max(peak, std::abs(int(sampleAt(wav, i))));
        QVERIFY(peak > 3'000);
        QVERIFY(peak < 3'933);
        // These 1'984 samples must be exactly zero, not merely quiet, so a tone that rings on into
        // the gap fails here.
        for (int i = 5'072; i <= 7'055; ++i)
            QCOMPARE(sampleAt(wav, i), 0);
        QCOMPARE(sampleAt(wav, 19'844), 0);
    }

    void storeKeysSeparateOwnersButNotContent()
    {
        const std::string a = prayerSoundKey("42", "abc");
        const std::string b = prayerSoundKey("43", "abc");
        // The 53 characters are the 4 of the prefix, 24 that depend on the owner, one separator at
        // index 28 and 24 that depend on the content.
        QCOMPARE(a.size(), size_t(53));
        QVERIFY(a.starts_with("tqp-"));
        QVERIFY(a.substr(4, 24) != b.substr(4, 24));
        QCOMPARE(a.substr(29), b.substr(29));
        // The content part is the first 24 hex digits of the SHA-256 of "abc", so equal bytes
        // share this tail whoever owns them.
        QCOMPARE(a.substr(29), std::string("ba7816bf8f01cfea414140de"));
    }

    void theStoreRefusesBadSoundsBeforeAskingTheDevice()
    {
        auto channel = std::make_shared<RecordingPlatformChannel>("tavrinapp/prayer_audio");
        // The scripted device answers with the number of bytes it received, which lets the value
        // returned by prepare() show that the whole sound arrived.
        channel->script("prepare", [](const Json& arguments) {
            return Json("stored-" + std::to_string(arguments["bytes"].get_binary().size()));
        });
        NativePrayerSoundStore store(channel);
        // The cases are an empty owner, an empty sound and a sound one byte over the limit. Each
        // is wrong in one respect only, so each check has to work by itself.
        for (const auto& [owner, size] : {std::pair{std::string(), 10}, {std::string("42"), 0},
                 {std::string("42"), int(maxPrayerAudioBytes) + 1}}) {
            const auto refused = settle(store.prepare(owner, QByteArray(size, 'x')));
            QVERIFY(refused.failedWith<FormatError>());
        }
        QVERIFY(channel->calls().empty());
        // Exactly 20'971'520 bytes, or 20 MiB, is still accepted: the limit is inclusive.
        const auto largest = settle(store.prepare("42", QByteArray(maxPrayerAudioBytes, 'x')));
        QCOMPARE(largest.value(), "stored-20971520");
        QCOMPARE(channel->argumentsOf("prepare")[0]["key"], prayerSoundKey("42", QByteArray(maxPrayerAudioBytes, 'x')));

        // An empty answer from the device is a platform failure, not a FormatError, since the
        // input itself was acceptable.
        channel->answer("prepare", "");
        QVERIFY(settle(store.prepare("42", "abc")).failedWith<PlatformFailure>());
    }

    void aStopCancelsAQueuedPreview()
    {
        auto channel = std::make_shared<RecordingPlatformChannel>("tavrinapp/prayer_audio");
        channel->answer("play", nullptr);
        channel->answer("stop", nullptr);
        auto store = std::make_shared<NativePrayerSoundStore>(channel);
        PrayerAudioPlayback playback(store);
        // A slow operation holds the queue while a preview waits behind it.
        QCoro::Task<void> holding = playback.run([]() -> QCoro::Task<void> {
            // Even a zero timeout fires only once the event loop turns, so the operation is still
            // pending when play() and stop() are called below.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(0);
            co_await qCoro(&timer, &QTimer::timeout);
        });
        QCoro::Task<bool> preview = playback.play("n1", [] { return true; });
        QCoro::Task<void> stopping = playback.stop();
        // The cancelled preview ends normally with false instead of throwing, and the device never
        // hears of it.
        QVERIFY(!settle(std::move(preview)).value());
        QVERIFY(settle(std::move(stopping)).ok());
        QVERIFY(settle(std::move(holding)).ok());
        QVERIFY(channel->argumentsOf("play").empty());

        // A stop affects what was queued before it; a later preview plays as usual.
        QVERIFY(settle(playback.play("n2", [] { return true; })).value());
        QCOMPARE(channel->argumentsOf("play").size(), size_t(1));
        // The predicate can veto a preview: when it returns false, play() gives false and the
        // count of device calls stays at one.
        QVERIFY(!settle(playback.play("n3", [] { return false; })).value());
        QCOMPARE(channel->argumentsOf("play").size(), size_t(1));
    }

    void audioHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("audio");
        // The same three leading bytes fail at 11 bytes and pass at 12, so the length is checked
        // as well as the signature.
        QTest::newRow("ID3, 11 bytes") << bytesOf({0x49, 0x44, 0x33}, 11) << false;
        QTest::newRow("ID3, 12 bytes") << bytesOf({0x49, 0x44, 0x33}) << true;
        // A frame sync needs the top three bits of the second byte set. FB is 1111 1011 and
        // passes; DB is 1101 1011 and does not.
        QTest::newRow("frame sync FF FB") << bytesOf({0xFF, 0xFB}) << true;
        QTest::newRow("FF DB") << bytesOf({0xFF, 0xDB}) << false;
        // The marker counts at offset 4, whatever the four bytes before it hold.
        QTest::newRow("ftyp after anything") << bytesOf({0xFF, 0xDB, 0, 0, 'f', 't', 'y', 'p'})
                                             << true;
        // The chime is valid audio, yet a RIFF header is not among the accepted ones.
        QTest::newRow("WAV") << prayerChime() << false;
    }
    void audioHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, audio);
        QCOMPARE(prayerAudioHeader(bytes), audio);
    }

    void theShippedAdhansPassTheirChecks()
    {
        for (const auto& [key, ringtone] : ownerRingtoneCatalogue()) {
            const QByteArray bytes = shipped(key.c_str());
            QCOMPARE(bytes.size(), ringtone.length());
            QVERIFY(bytes.startsWith("ID3"));
        }
        QCOMPARE(ownerRingtoneCatalogue()[2].second.asset(),
            QStringLiteral("assets/audio/owner-v1/azan (1).mp3"));
    }

    void anythingButTheShippedFileIsRefused()
    {
        const QByteArray real = shipped("owner_adhan_2");
        const QString path = QStringLiteral("assets/audio/owner-v1/azan.mp3");
        QByteArray swapped = real;
        // XOR with a non-zero value always changes the byte while the length stays the same, so
        // only a check of the content can notice it.
        swapped[swapped.size() - 1] = char(swapped.back() ^ 0x5A);
        QCOMPARE(formatFailure([&] { BundledOwnerRingtones(replacing(path, swapped)).load("owner_adhan_2"); }),
            "invalid_owner_sound");
        QCOMPARE(formatFailure([&] {
            BundledOwnerRingtones(replacing(path, real.left(real.size() - 1))).load("owner_adhan_2");
        }),
            "invalid_owner_sound");
        // An unlisted key has its own error text, distinct from that of a listed recording whose
        // bytes are wrong.
        QCOMPARE(formatFailure([&] { shipped("owner_adhan_4"); }), "unknown_owner_sound");
    }

    void ownerScopeNamesTheOriginAndTheAccount()
    {
        // A trailing slash and the default HTTPS port are dropped, so these spellings share one
        // scope, while port 8443 below is kept and makes another.
        QCOMPARE(ownerAudioScope("https://tavrin.app/", "42"), "[\"https://tavrin.app\",\"42\"]");
        QCOMPARE(ownerAudioScope("https://tavrin.app:443", "42"), "[\"https://tavrin.app\",\"42\"]");
        QCOMPARE(ownerAudioScope("https://127.0.0.1:8443", "42"),
            "[\"https://127.0.0.1:8443\",\"42\"]");
    }

    void thePrayerLockCopyStaysInAFolderOfTheUsersOwn()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("adhan");
        // The folder does not exist yet; the call has to create it as well as the file, each with
        // the owner-only mode checked below.
        const QString copy = ownerAdhanCopy(bundledAssets(), "owner_adhan_1", folder);
        QCOMPARE(copy, folder + "/tq-owner_adhan_1.mp3");
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), shipped("owner_adhan_1"));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);

        // Another account's link in place of the copy is replaced, never written through.
        const QString elsewhere = scratch.filePath("elsewhere.mp3");
        QFile::remove(copy);
        // Opening for writing creates an empty file, so any byte written through the link would
        // show in its size.
        QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(elsewhere, copy));
        QCOMPARE(ownerAdhanCopy(bundledAssets(), "owner_adhan_1", folder), copy);
        QVERIFY(!QFileInfo(copy).isSymLink());
        QCOMPARE(QFileInfo(elsewhere).size(), 0);

        // A folder opened to others is closed again; a linked folder is refused.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        ownerAdhanCopy(bundledAssets(), "owner_adhan_1", folder);
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        const QString linked = scratch.filePath("linked");
        // The link leads to a folder that was accepted a moment ago, so the refusal can only come
        // from the link itself.
        QVERIFY(QFile::link(folder, linked));
        QVERIFY_THROWS_EXCEPTION(
            PlatformFailure, ownerAdhanCopy(bundledAssets(), "owner_adhan_1", linked));
    }

    void anUnchangedCopyIsReused()
    {
        QTemporaryDir scratch;
        const QString copy = ownerAdhanCopy(bundledAssets(), "owner_adhan_3", scratch.path());
        // Reads the inode number anew at each call. An untouched copy keeps its number, whereas
        // one replaced by a new file would normally show another.
        const auto inode = [&] {
            struct stat info = {};
            ::stat(QFile::encodeName(copy).constData(), &info);
            return info.st_ino;
        };
        const auto first = inode();
        ownerAdhanCopy(bundledAssets(), "owner_adhan_3", scratch.path());
        QCOMPARE(inode(), first);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The remnant still starts with ID3, so a look at the tag alone would take it for the
        // recording.
        file.write("ID3 cut short");
        file.close();
        ownerAdhanCopy(bundledAssets(), "owner_adhan_3", scratch.path());
        QCOMPARE(QFileInfo(copy).size(), shipped("owner_adhan_3").size());

        // A file of the same length but other bytes is not the recording: it is written anew.
        QByteArray forged = shipped("owner_adhan_3");
        forged[forged.size() / 2] = char(forged[forged.size() / 2] ^ 0x5a);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(forged);
        file.close();
        ownerAdhanCopy(bundledAssets(), "owner_adhan_3", scratch.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), shipped("owner_adhan_3"));
    }
};

// This main provides a QCoreApplication without a GUI, whose event loop the timers and coroutines
// above depend on.
QTEST_GUILESS_MAIN(PrayerSoundTest)
#include "prayer_sound_test.moc"

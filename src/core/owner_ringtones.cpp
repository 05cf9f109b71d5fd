/*
 * Looks up a built-in recording by key, reads it from the assets and hands out its bytes only
 * after they match the catalogue's length and SHA-256 digest and start like audio. The copy on
 * disk is made from those checked bytes, so a failed load leaves the folder untouched. The header
 * test and the scope text stand apart from the catalogue and work on their arguments alone.
 */
#include "core/owner_ringtones.h"

#include "core/assets.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

namespace {

const QString assetFolder = QStringLiteral("assets/audio/owner-v1/");

const OwnerRingtone* findRingtone(std::string_view key)
{
    const auto& catalogue = ownerRingtoneCatalogue();
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
        [key](const auto& entry) { return entry.first == key; });
    // The pointer leads into the catalogue's static vector, so it stays valid after this returns;
    // null means the key is unknown.
    return found == catalogue.end() ? nullptr : &found->second;
}

} // namespace

OwnerRingtone::OwnerRingtone(std::string fileName, std::string sha256, qint64 length)
    : m_fileName(std::move(fileName))
    , m_sha256(std::move(sha256))
    , m_length(length)
{
}

QString OwnerRingtone::asset() const
{
    return assetFolder + qstr(m_fileName);
}

const std::vector<std::pair<std::string, OwnerRingtone>>& ownerRingtoneCatalogue()
{
    // The recordings and these figures change together (tools/make_owner_adhans.py).
    static const std::vector<std::pair<std::string, OwnerRingtone>> catalogue{
        {"owner_adhan_1", OwnerRingtone("beautifull_azan.mp3",
                "487a0e2e37edc44667398745c5792ccfc047a9f7e1dd72c98222b2cfb1488b3e", 162182)},
        {"owner_adhan_2", OwnerRingtone("azan.mp3",
                "23ceb0872f3bc8c807e02fa2701806f289f4eff50286e8a7baaff1df2b5e8145", 148232)},
        {"owner_adhan_3", OwnerRingtone("azan (1).mp3",
                "5092c80b1fbc73a943d32daf8cb1f67874d0c380c294af57d59e402bb7c90cd8", 186005)},
    };
    return catalogue;
}

BundledOwnerRingtones::BundledOwnerRingtones(const AssetReader& assets)
    : m_assets(assets)
{
}

QByteArray BundledOwnerRingtones::load(std::string_view key) const
{
    const OwnerRingtone* ringtone = findRingtone(key);
    if (!ringtone)
        throw FormatError("unknown_owner_sound");
    const std::optional<QByteArray> read = m_assets.read(ringtone->asset());
    QByteArray bytes = read ? *read : QByteArray();
    // A private copy: the bundle's buffer is never handed out.
    bytes.detach();
    // The cheap tests run first, so the digest is computed only for bytes of the right length and
    // header. A missing asset arrives here as an empty array and fails on length.
    if (bytes.size() != ringtone->length() || !prayerAudioHeader(bytes)
        || QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()
            != ringtone->sha256())
        throw FormatError("invalid_owner_sound");
    return bytes;
}

bool prayerAudioHeader(const QByteArray& bytes)
{
    // Twelve bytes keep every index below, and the four bytes taken at offset 4, inside the array.
    if (bytes.size() < 12)
        return false;
    const auto at = [&](int i) { return std::uint8_t(bytes[i]); };
    if (at(0) == 0x49 && at(1) == 0x44 && at(2) == 0x33)
        return true;
    // An MPEG frame sync is eleven set bits: all of the first byte and the top three of the
    // second, so FF FB passes (FB & E0 = E0).
    if (at(0) == 0xFF && (at(1) & 0xE0) == 0xE0)
        return true;
    return bytes.mid(4, 4) == "ftyp";
}

std::string ownerAudioScope(const QString& origin, const std::string& owner)
{
    const QUrl url(origin);
    QString reduced = url.scheme() + QStringLiteral("://") + url.host();
    // QUrl gives -1 when no port is written. An https origin with 443 therefore yields the same
    // text as one without a port, while 8443 is kept.
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443
        : url.scheme() == QLatin1String("http")                    ? 80
                                                                   : -1;
    if (url.port() != -1 && url.port() != defaultPort)
        reduced += QLatin1Char(':') + QString::number(url.port());
    while (reduced.endsWith(QLatin1Char('/')))
        reduced.chop(1);
    return dumpJson(Json::array({utf8(reduced), owner}));
}

QString ownerAdhanCopy(const AssetReader& assets, std::string_view key, const QString& folder)
{
    // Loading comes first: an unknown key throws before it can become part of a file name.
    const QByteArray bytes = BundledOwnerRingtones(assets).load(key);
    ensurePrivateFolder(folder);
    const QString name = QStringLiteral("tq-") + qstr(key) + QStringLiteral(".mp3");
    const QString path = QDir(folder).filePath(name);
    if (privateFileSize(folder, name) == bytes.size()) {
        // Same length is not the same recording: a copy is reused only when every byte matches.
        QFile present(path);
        if (present.open(QIODevice::ReadOnly) && present.readAll() == bytes)
            return path;
    }
    writePrivateFile(folder, name, bytes);
    return path;
}

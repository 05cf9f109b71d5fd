#pragma once
// The three adhan recordings that ship with the application, handed out only when they are
// exactly the files the application was built with; the audio header test that imported and
// downloaded sounds pass too; and the owner under which a built-in adhan is stored on a device.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AssetReader;

class OwnerRingtone
{
public:
    OwnerRingtone(std::string fileName, std::string sha256, qint64 length);

    const std::string& fileName() const { return m_fileName; }
    // 64 lowercase hexadecimal characters.
    const std::string& sha256() const { return m_sha256; }
    qint64 length() const { return m_length; }
    // "assets/audio/owner-v1/" and the file name.
    QString asset() const;

private:
    std::string m_fileName;
    std::string m_sha256;
    qint64 m_length;
};

// "owner_adhan_1" to "owner_adhan_3", in this order.
const std::vector<std::pair<std::string, OwnerRingtone>>& ownerRingtoneCatalogue();

class BundledOwnerRingtones
{
public:
    explicit BundledOwnerRingtones(const AssetReader& assets);

    // The verified bytes of a catalogue entry. Throws FormatError "unknown_owner_sound" for a key
    // outside the catalogue and "invalid_owner_sound" when the file's length, header or digest is
    // not the catalogue's (a missing asset counts as such a file).
    QByteArray load(std::string_view key) const;

private:
    const AssetReader& m_assets;
};

// Whether the bytes begin like MP3 (an ID3 tag or an MPEG frame sync) or MP4 ("ftyp") audio.
bool prayerAudioHeader(const QByteArray& bytes);

// The owner text of a built-in adhan stored for an account: the JSON array of the service origin
// (scheme, host and a port other than the scheme's own) and the account id.
std::string ownerAudioScope(const QString& origin, const std::string& owner);

// The prayer lock's copy of a built-in adhan, "tq-" + key + ".mp3" in a folder of the user's own
// (made when missing), kept while it holds exactly the recording's bytes and written whole
// otherwise. Answers the file's path; throws what load and the folder checks throw.
QString ownerAdhanCopy(const AssetReader& assets, std::string_view key, const QString& folder);

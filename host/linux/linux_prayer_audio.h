#pragma once
// Serves "tavrinapp/prayer_audio" on Linux: reminder sounds stored in a folder of the user's own,
// each written whole under the key the application gives, and played one at a time. Only names of
// the form this store makes are taken back, so a name can never reach outside the folder.

#include "host_ports.h"

#include "core/json.h"
#include "core/platform_channel.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <string>

inline constexpr char prayerAudioChannelName[] = "tavrinapp/prayer_audio";

class LinuxPrayerAudio
{
public:
    LinuxPrayerAudio(QString folder, std::unique_ptr<AudioPort> audio);

    // The store's folder in the user's application data.
    static QString defaultFolder();

    QCoro::Task<Json> handleCall(std::string method, Json arguments);

    const QString& folder() const { return m_folder; }

private:
    QString checkedName(const Json& arguments) const;

    QString m_folder;
    std::unique_ptr<AudioPort> m_audio;
};

std::shared_ptr<PlatformChannel> makePrayerAudioChannel(std::shared_ptr<LinuxPrayerAudio> audio);

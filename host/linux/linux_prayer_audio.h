#pragma once
// Serves "tavrinapp/prayer_audio" on Linux: reminder sounds stored in a folder of the user's own,
// each written whole under the key the application gives, and played one at a time. Only names of
// the form this store makes are taken back, so a name can never reach outside the folder.
//
// A second player sounds due reminders alone (its channel knows "play" and "stop"), so that
// stopping the preview never cuts a reminder's adhan off; clearing the store silences both.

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
    LinuxPrayerAudio(QString folder, std::unique_ptr<AudioPort> audio,
        std::unique_ptr<AudioPort> reminderAudio = nullptr);

    // The store's folder in the user's application data.
    static QString defaultFolder();

    QCoro::Task<Json> handleCall(std::string method, Json arguments);
    // The reminders' player: "play" and "stop" only.
    QCoro::Task<Json> handleReminderCall(std::string method, Json arguments);

    const QString& folder() const { return m_folder; }

private:
    QString checkedName(const Json& arguments) const;
    QCoro::Task<Json> play(AudioPort& audio, const Json& arguments);

    QString m_folder;
    std::unique_ptr<AudioPort> m_audio;
    std::unique_ptr<AudioPort> m_reminderAudio;
};

std::shared_ptr<PlatformChannel> makePrayerAudioChannel(std::shared_ptr<LinuxPrayerAudio> audio);
// The channel of the reminders' own player over the same store.
std::shared_ptr<PlatformChannel> makeReminderAudioChannel(std::shared_ptr<LinuxPrayerAudio> audio);

#pragma once
// The one player of stored reminder sounds: operations run one at a time, and a stop takes effect
// at once, cancelling every play that is queued or starting.

#include "core/prayer_sound.h"
#include "core/serial_chain.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

class PrayerAudioPlayback
{
public:
    // The process's player: made over the store by the first request while none is alive, the same
    // one for every later request.
    static std::shared_ptr<PrayerAudioPlayback> shared(std::shared_ptr<NativePrayerSoundStore> store);

    explicit PrayerAudioPlayback(std::shared_ptr<NativePrayerSoundStore> store);

    // Queues the operation after every earlier one; its failure reaches the caller only.
    QCoro::Task<void> run(SerialChain::Step operation);
    // Plays a stored sound; true when it started and the request still counts (`current`).
    QCoro::Task<bool> play(std::string name, std::function<bool()> current);
    // Stops at once (not queued) and cancels every queued or starting play.
    QCoro::Task<void> stop();

    NativePrayerSoundStore& store() const { return *m_store; }

private:
    QCoro::Task<void> playStep(std::string name, std::function<bool()> current, int generation,
        std::shared_ptr<bool> started);

    std::shared_ptr<NativePrayerSoundStore> m_store;
    SerialChain m_queue;
    int m_generation = 0;
};

/*
 * Sends plays through one serial queue while stop() calls the store directly, and links the two by
 * a generation counter. play() notes the counter when it is called and stop() raises it, so
 * playStep() can tell at each stage whether its request was cancelled.
 */
#include "core/prayer_sound_preview.h"

namespace {

QCoro::Task<void> ignoringFailure(std::shared_ptr<QCoro::Task<void>> task)
{
    try {
        co_await *task;
    } catch (...) { }
}

} // namespace

std::shared_ptr<PrayerAudioPlayback> PrayerAudioPlayback::shared(
    std::shared_ptr<NativePrayerSoundStore> store)
{
    // A weak pointer lets the player go with its last holder. While one is alive, the store passed
    // in is ignored.
    static std::weak_ptr<PrayerAudioPlayback> instance;
    std::shared_ptr<PrayerAudioPlayback> playback = instance.lock();
    if (!playback) {
        playback = std::make_shared<PrayerAudioPlayback>(std::move(store));
        instance = playback;
    }
    return playback;
}

PrayerAudioPlayback::PrayerAudioPlayback(std::shared_ptr<NativePrayerSoundStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<void> PrayerAudioPlayback::run(SerialChain::Step operation)
{
    QCoro::Task<void> queued = m_queue.run(std::move(operation));
    co_await std::move(queued);
}

QCoro::Task<bool> PrayerAudioPlayback::play(std::string name, std::function<bool()> current)
{
    // Read before queueing, so a stop() made while this play waits its turn is noticed.
    const int generation = m_generation;
    auto started = std::make_shared<bool>(false);
    QCoro::Task<void> queued = run([this, name, current, generation, started] {
        return playStep(name, current, generation, started);
    });
    co_await std::move(queued);
    co_return *started;
}

QCoro::Task<void> PrayerAudioPlayback::playStep(std::string name, std::function<bool()> current,
    int generation, std::shared_ptr<bool> started)
{
    if (m_generation != generation || !current())
        co_return;
    try {
        QCoro::Task<void> playing = m_store->play(name);
        co_await std::move(playing);
    } catch (...) {
        // A failure of a cancelled or outdated play is dropped, and play() then answers false.
        if (m_generation == generation && current())
            throw;
        co_return;
    }
    // The sound may have begun after the earlier stop reached the device, so it is stopped again.
    if (m_generation != generation) {
        QCoro::Task<void> stopping = m_store->stop();
        co_await std::move(stopping);
        co_return;
    }
    if (current()) {
        *started = true;
        co_return;
    }
    QCoro::Task<void> stopping = m_store->stop();
    co_await std::move(stopping);
}

QCoro::Task<void> PrayerAudioPlayback::stop()
{
    ++m_generation;
    auto stopping = std::make_shared<QCoro::Task<void>>(m_store->stop());
    // Later operations wait for this stop as well as for everything queued before it.
    m_queue.run([stopping] { return ignoringFailure(stopping); });
    co_await *stopping;
}

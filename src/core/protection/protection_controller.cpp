#include "core/protection/protection_controller.h"

#include "core/errors.h"
#include "core/protection/dns_filter.h"

#include <QDebug>
#include <QTimeZone>
#include <QTimer>

using namespace std::chrono;

namespace {

// When to ask again for prayer times that could not be had: after one minute, after five, then
// every quarter of an hour.
microseconds timesRetryDelay(int failures)
{
    if (failures <= 1)
        return minutes(1);
    if (failures == 2)
        return minutes(5);
    return minutes(15);
}

qint64 wholeSeconds(microseconds span)
{
    return duration_cast<seconds>(span).count();
}

} // namespace

Zone deviceZone()
{
    ZoneDb::initialize();
    if (auto zone = ZoneDb::find(QTimeZone::systemTimeZoneId().toStdString()))
        return *zone;
    return ZoneDb::zone("UTC");
}

ProtectionController::ProtectionController(ProtectionPorts ports, QObject* parent)
    : QObject(parent)
    , m_ports(std::move(ports))
    , m_clock(m_ports.clock ? m_ports.clock : &systemClock())
    , m_zone(m_ports.localZone ? *m_ports.localZone : deviceZone())
    , m_trustedClock(*m_clock)
{
    publish();
}

ProtectionController::~ProtectionController()
{
    dispose();
}

CivilDateTime ProtectionController::localNow() const
{
    return m_zone.toCivil(m_clock->now());
}

// ---------------------------------------------------------------------------------------------
// State

void ProtectionController::setState(ProtectionState state)
{
    m_state = std::move(state);
    publish();
}

void ProtectionController::publish()
{
    m_snapshot.store(std::make_shared<const Snapshot>(Snapshot{m_state, m_currentWindow}));
}

void ProtectionController::writeState()
{
    m_ports.store->write(dumpJson(m_state.toJson()));
}

QCoro::Task<void> ProtectionController::load()
{
    try {
        const Json meta = readMeta();
        if (meta.contains("catalogue") && meta["catalogue"].is_object())
            applyCatalogue(meta["catalogue"]);
    } catch (const std::exception& error) {
        qWarning() << "protection: the stored catalogue was not restored:" << error.what();
    }

    m_loadedAt = m_clock->monotonic();
    m_stateUnreadable = !readState();
    // Without the stored latest trusted moment the clock starts once the state has been read.
    if (!m_stateUnreadable)
        m_trustedClock.start(m_state.latestTrusted());
    m_loaded = true;
    Q_EMIT changed();
    co_return;
}

bool ProtectionController::readState()
{
    std::optional<std::string> text;
    try {
        text = m_ports.store->read();
    } catch (const std::exception& error) {
        // The file holds the user's locks: it is read again, never replaced by the default.
        if (!m_stateUnreadable)
            qWarning() << "protection: the state file could not be read:" << error.what();
        return false;
    }
    ProtectionState state;
    try {
        if (text) {
            if (const std::optional<Json> document = parseJson(std::string_view(*text)))
                state = ProtectionState::fromJson(*document);
        }
    } catch (const std::exception& error) {
        qWarning() << "protection: the state file was not understood:" << error.what();
    }
    setState(std::move(state));
    return true;
}

void ProtectionController::retryState()
{
    if (!readState())
        return;
    m_stateUnreadable = false;
    // As if it had been read at the start: the time since counts on the stored trusted moment.
    m_trustedClock.start(m_state.latestTrusted(), m_loadedAt);
    Q_EMIT changed();
    if (m_filterOnRead) {
        m_filterOnRead = false;
        if (anyProtection() && !filterRunning())
            startFilter();
    }
    // What waited for the state is sent now.
    if (m_ownerId)
        sync();
}

Instant ProtectionController::trusted() const
{
    return m_trustedClock.now(m_state.latestTrusted());
}

bool ProtectionController::anyProtection() const
{
    return !m_state.categories().empty() || !m_state.sites().empty()
        || m_state.prayer().enabled();
}

QCoro::Task<std::optional<Refusal>> ProtectionController::apply(ProtectionMutation mutation)
{
    QPointer<ProtectionController> self = this;
    // The default state stands in for one that could not be read: a change of it written over
    // the file would lose every lock the file holds.
    if (m_stateUnreadable)
        throw PlatformFailure("read_failed", "The protection state could not be read");
    const Instant now = trusted();
    const Change change = mutation(m_state, now);
    if (change.refused())
        co_return change.refusal();

    // Stored first: a change that the file does not hold would be gone at the next start while
    // the page showed it made, so it is not made at all and the caller hears why.
    ProtectionState next = change.state()->observed(now);
    m_ports.store->write(dumpJson(next.toJson()));
    setState(std::move(next));
    Q_EMIT changed();
    QCoro::Task<void> ticked = tick();
    co_await std::move(ticked);
    if (self)
        sync();
    co_return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The tick

void ProtectionController::startTicker()
{
    if (m_ticker)
        return;
    m_ticker = new QTimer(this);
    m_ticker->setInterval(1000);
    connect(m_ticker, &QTimer::timeout, this, [this] { tick(); });
    m_ticker->start();
    tick();
}

void ProtectionController::wantPrayerTimes()
{
    // An answer still on its way was asked for another day or another account.
    ++m_timesGeneration;
    m_timesWanted = true;
    m_timesFailures = 0;
    m_timesRetryAt = microseconds::min();
}

QCoro::Task<void> ProtectionController::fetchPrayerTimes(year_month_day date)
{
    QPointer<ProtectionController> self = this;
    const std::uint64_t generation = m_timesGeneration;
    m_fetchingTimes = true;
    m_timesAccount = m_ports.remote ? m_ports.remote->ownerId() : std::nullopt;
    std::optional<PrayerInstants> times;
    try {
        if (m_ports.prayerTimesFor) {
            QCoro::Task<std::optional<PrayerInstants>> fetch = m_ports.prayerTimesFor(date);
            times = co_await std::move(fetch);
        }
    } catch (const std::exception& error) {
        qWarning() << "protection: no prayer times:" << error.what();
    }
    if (!self)
        co_return;
    m_fetchingTimes = false;
    // Another day or another account began meanwhile: this answer is not theirs.
    if (generation != m_timesGeneration || m_today != date)
        co_return;
    if (times) {
        m_prayerTimes = std::move(*times);
        m_timesWanted = false;
        m_timesFailures = 0;
    } else {
        ++m_timesFailures;
        m_timesRetryAt = m_clock->monotonic() + timesRetryDelay(m_timesFailures);
    }
}

QCoro::Task<void> ProtectionController::tick()
{
    QPointer<ProtectionController> self = this;
    ++m_ticks;
    if (m_stateUnreadable)
        retryState();
    if (m_ticks % 600 == 0)
        sync();

    year_month_day date = localNow().date();
    if (m_today != date) {
        m_today = date;
        m_prayerTimes.clear();
        wantPrayerTimes();
    }
    if (m_timesWanted && !m_fetchingTimes && m_clock->monotonic() >= m_timesRetryAt) {
        QCoro::Task<void> fetch = fetchPrayerTimes(date);
        co_await std::move(fetch);
        if (!self)
            co_return;
    }

    const Instant now = m_clock->now();
    const CivilDateTime local = m_zone.toCivil(now);
    const bool friday = weekday(sys_days(local.date())) == Friday;
    std::optional<PrayerLockWindow> window
        = activeWindow(m_state.prayer(), m_prayerTimes, now, friday);
    if (!window && m_rehearsal) {
        if (now < m_rehearsal->end())
            window = m_rehearsal;
        else
            m_rehearsal.reset();
    }
    m_upcomingWindow = nextWindow(m_state.prayer(), m_prayerTimes, now, friday);

    try {
        if (window != m_currentWindow) {
            const bool began = window && !m_currentWindow;
            const bool ended = !window && m_currentWindow;
            m_currentWindow = window;
            if (began || ended)
                ++m_windowCourse;
            publish();
            if (began) {
                QCoro::Task<void> step = begin();
                co_await std::move(step);
            } else if (ended) {
                QCoro::Task<void> step = end();
                co_await std::move(step);
            }
            if (!self)
                co_return;
            Q_EMIT changed();
        }

        if (m_currentWindow) {
            QCoro::Task<void> progress = m_ports.platform->taskbar(
                wholeSeconds(m_currentWindow->remaining(now)), wholeSeconds(m_currentWindow->length()));
            co_await std::move(progress);
            if (!self)
                co_return;
        }
    } catch (const std::exception& error) {
        // The window is recorded already, so its begin or end steps are not run again.
        qWarning() << "protection: the window-protection channel failed:" << error.what();
        if (self)
            Q_EMIT changed();
        co_return;
    }

    // The trusted time goes to the file once a minute, so a restart without the service resumes
    // where the clock was and not where the last change left it.
    const bool minute = m_currentWindow ? local.second() == 0 : m_ticks % 60 == 0;
    if (minute && m_loaded && !m_stateUnreadable) {
        setState(m_state.observed(trusted()));
        try {
            writeState();
        } catch (const std::exception& error) {
            qWarning() << "protection: the state file was not written:" << error.what();
        }
    }
    if (m_currentWindow)
        Q_EMIT changed();
    Q_EMIT ticked();
}

QCoro::Task<void> ProtectionController::begin()
{
    QPointer<ProtectionController> self = this;
    // The host may answer after the window has ended (a slow start of the sound, a trial window
    // of two minutes): the end has then been presented, and nothing of this begin may follow it.
    const std::uint64_t course = m_windowCourse;
    m_mini = false;
    const PrayerLockSettings settings = m_state.prayer();
    if (settings.adhan()) {
        const std::uint64_t ask = ++m_adhanAsks;
        QCoro::Task<bool> play = m_ports.platform->playAdhan(*settings.adhan());
        const bool playing = co_await std::move(play);
        if (!self)
            co_return;
        if (m_windowCourse != course) {
            // Still playing, unless a later window's adhan took its place.
            if (playing && ask == m_adhanAsks) {
                QCoro::Task<void> stop = m_ports.platform->stopAdhan();
                co_await std::move(stop);
            }
            co_return;
        }
        m_adhanPlaying = playing;
    }
    if (settings.mode() == LockMode::browsing)
        co_return;
    QCoro::Task<void> cover = m_ports.platform->present("cover");
    co_await std::move(cover);
    if (!self || m_windowCourse != course || settings.mode() != LockMode::windowsLock)
        co_return;
    QCoro::Task<bool> locked = m_ports.platform->lockWorkstation();
    co_await std::move(locked);
}

QCoro::Task<void> ProtectionController::end()
{
    QPointer<ProtectionController> self = this;
    // A window that begins while the host still answers this end presents itself: the rest of
    // this end would take its cover away.
    const std::uint64_t course = m_windowCourse;
    if (m_adhanPlaying) {
        m_adhanPlaying = false;
        QCoro::Task<void> stop = m_ports.platform->stopAdhan();
        co_await std::move(stop);
        if (!self || m_windowCourse != course)
            co_return;
    }
    m_mini = false;
    QCoro::Task<void> normal = m_ports.platform->present("normal");
    co_await std::move(normal);
    if (!self || m_windowCourse != course)
        co_return;
    QCoro::Task<void> cleared = m_ports.platform->taskbar(0, 0);
    co_await std::move(cleared);
}

QCoro::Task<void> ProtectionController::stopAdhan()
{
    if (!m_adhanPlaying)
        co_return;
    m_adhanPlaying = false;
    Q_EMIT changed();
    try {
        QCoro::Task<void> stop = m_ports.platform->stopAdhan();
        co_await std::move(stop);
    } catch (const std::exception& error) {
        qWarning() << "protection: the adhan did not stop:" << error.what();
    }
}

QCoro::Task<void> ProtectionController::setMini(bool value)
{
    if (!m_currentWindow || m_state.prayer().mode() == LockMode::browsing)
        co_return;
    m_mini = value;
    Q_EMIT changed();
    try {
        QCoro::Task<void> present = m_ports.platform->present(value ? "mini" : "cover");
        co_await std::move(present);
    } catch (const std::exception& error) {
        qWarning() << "protection: the window was not switched:" << error.what();
    }
}

QCoro::Task<void> ProtectionController::rehearse()
{
    if (m_currentWindow)
        co_return;
    const Instant now = m_clock->now();
    m_rehearsal = PrayerLockWindow("rehearsal", now, now + seconds(120));
    QCoro::Task<void> ticked = tick();
    co_await std::move(ticked);
}

// ---------------------------------------------------------------------------------------------
// The filter

Decision ProtectionController::decide(const std::string& host) const
{
    const std::shared_ptr<const Snapshot> snapshot = m_snapshot.load();
    return snapshot->state.decide(host, snapshot->window, localNow());
}

void ProtectionController::startFilter(std::optional<std::uint16_t> port)
{
    m_filterOnRead = false;
    if (m_ports.filterHost) {
        m_filterError = m_ports.filterHost->start(
            [this](const std::string& host) { return decide(host); },
            port.value_or(m_ports.filterPort));
    }
    Q_EMIT changed();
}

void ProtectionController::startFilterIfProtected()
{
    if (m_stateUnreadable)
        m_filterOnRead = true;
    else if (anyProtection())
        startFilter();
}

void ProtectionController::stopFilter()
{
    m_filterOnRead = false;
    if (m_ports.filterHost)
        m_ports.filterHost->stop();
    Q_EMIT changed();
}

bool ProtectionController::filterRunning() const
{
    return m_ports.filterHost && m_ports.filterHost->running();
}

std::uint64_t ProtectionController::refusedCount() const
{
    const DnsFilter* filter = m_ports.filterHost ? m_ports.filterHost->filter() : nullptr;
    return filter ? filter->blockedCount() : 0;
}

std::uint16_t ProtectionController::filterPort() const
{
    const DnsFilter* filter = m_ports.filterHost ? m_ports.filterHost->filter() : nullptr;
    return filter ? filter->port() : 0;
}

void ProtectionController::dispose()
{
    if (m_ticker) {
        m_ticker->stop();
        delete m_ticker;
        m_ticker = nullptr;
    }
    // The filter's thread calls decide(), which reads this controller.
    if (m_ports.filterHost)
        m_ports.filterHost->stop();
}

// ---------------------------------------------------------------------------------------------
// The account

void ProtectionController::accountChanged()
{
    const std::optional<std::string> id
        = m_ports.remote ? m_ports.remote->ownerId() : std::nullopt;
    if (id == m_ownerId)
        return;
    m_ownerId = id;
    // The day's prayer times, and with them a running window, outlive the session: signing out,
    // a revoked session or another account is no way out of a lock. Another account's own times
    // replace them once they have arrived.
    if (m_ownerId && m_ownerId != m_timesAccount)
        wantPrayerTimes();
    if (m_ownerId)
        sync();
}

// ---------------------------------------------------------------------------------------------
// The application-wide slot

namespace {

std::shared_ptr<ProtectionController>& protectionHolder()
{
    static std::shared_ptr<ProtectionController> held;
    return held;
}

} // namespace

ProtectionController* protectionSlot()
{
    return protectionHolder().get();
}

void holdProtection(std::shared_ptr<ProtectionController> protection)
{
    protectionHolder() = std::move(protection);
}

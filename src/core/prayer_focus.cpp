/*
 * Keeps one owner's focus minutes in the protected store and runs a one-second ticking timer over
 * them. A load fills both the saved choices and the draft; edits touch only the draft, and a save
 * writes it and reads it back before the draft counts as saved. A timer starts in two steps:
 * request() issues a ticket from the draft, and start() accepts it only while the generation
 * counter has not moved. Store work passes through a chain shared by the models of the same store
 * and key, and the owner is tested again after each wait. Losing the owner locks the model for
 * good.
 */
#include "core/prayer_focus.h"

#include "core/errors.h"
#include "core/prayer_timing.h"
#include "core/serial_chain.h"
#include "core/session_store.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QtGlobal>
#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t recordLimit = 4096;
constexpr int tickMilliseconds = 1000;

std::optional<std::size_t> prayerIndex(std::string_view prayer)
{
    const auto found = std::find(prayerKeys.begin(), prayerKeys.end(), prayer);
    if (found == prayerKeys.end())
        return std::nullopt;
    return std::size_t(found - prayerKeys.begin());
}

bool allowedMinutes(const Json& value)
{
    // The result is an optional, and an empty one equals none of these numbers, so a value that
    // yields no integer is refused.
    const auto minutes = integerOf(value, 0, 10);
    return minutes == 0 || minutes == 5 || minutes == 7 || minutes == 10;
}

[[noreturn]] void invalidChoices()
{
    throw FormatError("Invalid focus choices");
}

// The chains of store work, one per store object and key, shared by every model in the process:
// two pages of the same owner never interleave a read and a write of the record. An entry lives
// as long as a model that uses it.
struct FocusQueues
{
    std::mutex mutex;
    std::map<std::pair<const void*, std::string>, std::weak_ptr<SerialChain>> chains;

    std::shared_ptr<SerialChain> chainOf(const void* store, const std::string& key)
    {
        const std::lock_guard lock(mutex);
        // Dropping dead entries on every lookup keeps the map from growing with each owner seen.
        // The mutex guards only the map; the order of the store work comes from the chain itself.
        std::erase_if(chains, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = chains[{store, key}];
        // A slot just created holds an empty weak pointer, so a new key and an expired one both
        // lead to a new chain.
        auto chain = slot.lock();
        if (!chain) {
            chain = std::make_shared<SerialChain>();
            slot = chain;
        }
        return chain;
    }
};

Q_GLOBAL_STATIC(FocusQueues, focusQueues)

} // namespace

FocusChoices FocusChoices::fromJson(const Json& minutes)
{
    if (!minutes.is_object())
        invalidChoices();
    FocusChoices choices;
    for (const auto& [key, value] : minutes.items()) {
        const auto index = prayerIndex(key);
        if (!index || !allowedMinutes(value))
            invalidChoices();
        // The dereference relies on allowedMinutes() above having found an integer. Prayers
        // missing from the map keep the 0 they started with.
        choices.m_minutes[*index] = int(*integerOf(value));
    }
    return choices;
}

FocusChoices FocusChoices::decode(const std::optional<std::string>& text)
{
    if (!text)
        return FocusChoices();
    if (text->size() > recordLimit)
        throw FormatError("Too large");
    const auto record = parseJson(*text);
    if (!record)
        throw FormatError("Invalid JSON");
    const Json& version = valueAt(*record, "v");
    const Json& minutes = valueAt(*record, "minutes");
    if (!record->is_object() || record->size() != 2 || integerOf(version) != 1 || !minutes.is_object())
        throw FormatError("Invalid version");
    // Five distinct keys, with fromJson() refusing unknown ones, mean that each prayer is present:
    // a stored record may not leave one out, though fromJson() alone allows it.
    if (minutes.size() != prayerKeys.size())
        invalidChoices();
    return fromJson(minutes);
}

int FocusChoices::minutes(std::string_view prayer) const
{
    const auto index = prayerIndex(prayer);
    // An unknown prayer reads as off, so request() gives no ticket for it.
    return index ? m_minutes[*index] : 0;
}

FocusChoices FocusChoices::choose(std::string_view prayer, int minutes) const
{
    const auto index = prayerIndex(prayer);
    if (!index || !allowedMinutes(Json(minutes)))
        invalidChoices();
    FocusChoices chosen = *this;
    chosen.m_minutes[*index] = minutes;
    return chosen;
}

Json FocusChoices::toJson() const
{
    Json minutes = Json::object();
    for (std::size_t index = 0; index < prayerKeys.size(); ++index)
        minutes[std::string(prayerKeys[index])] = m_minutes[index];
    return minutes;
}

std::string FocusChoices::encoded() const
{
    Json record = Json::object();
    record["v"] = 1;
    record["minutes"] = toJson();
    return dumpJson(record);
}

std::string focusRecordKey(const QString& origin, const std::string& owner)
{
    const QUrl url(origin);
    QString form = url.scheme() + QStringLiteral("://") + url.host();
    const int defaultPort = url.scheme() == QLatin1String("http") ? 80 : 443;
    // port() is -1 when the origin names none. An https origin with port 443 therefore gets the
    // same key as one without a port, while 8443 becomes part of the key. Changing this form would
    // make existing records unreachable.
    if (url.port() != -1 && url.port() != defaultPort)
        form += QLatin1Char(':') + QString::number(url.port());
    const QByteArray identity = form.toUtf8() + '\n' + QByteArray::fromStdString(owner);
    return "focus.device.v1." + identity.toBase64(QByteArray::Base64UrlEncoding).toStdString();
}

PrayerFocus::PrayerFocus(std::string owner, OwnerTest ownerTest, SecureSessionStore& store,
    const QString& origin, const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_owner(std::move(owner))
    , m_ownerTest(std::move(ownerTest))
    , m_store(store)
    , m_clock(clock ? *clock : systemClock())
{
    if (m_owner.empty())
        throw ArgumentError("Owner required");
    m_key = focusRecordKey(origin, m_owner);
    // The key must be computed first, since the chain is looked up by it.
    m_chain = focusQueues()->chainOf(&m_store, m_key);
    m_stopwatchStart = m_clock.sinceBoot();
}

PrayerFocus::~PrayerFocus()
{
    dispose();
}

bool PrayerFocus::current() const
{
    if (m_disposed || m_phase == FocusPhase::locked)
        return false;
    // An empty owner test counts as no longer current.
    return m_ownerTest && m_ownerTest();
}

bool PrayerFocus::canEdit() const
{
    return current() && m_loaded && !m_busy && !m_blocked && m_phase != FocusPhase::running;
}

bool PrayerFocus::ticking() const
{
    return m_timer && m_timer->isActive();
}

std::chrono::microseconds PrayerFocus::elapsed() const
{
    // After dispose() the stopwatch stands still at the moment it was stopped.
    return (m_stoppedAt ? *m_stoppedAt : m_clock.sinceBoot()) - m_stopwatchStart;
}

std::chrono::microseconds PrayerFocus::remaining() const
{
    if (m_phase != FocusPhase::running || !current() || !m_end)
        return {};
    // Up to a tick may pass between the end and the change of phase; the remaining time reads zero
    // then, not a negative span.
    return std::max(*m_end - elapsed(), std::chrono::microseconds(0));
}

void PrayerFocus::publish()
{
    if (!m_disposed)
        Q_EMIT modelChanged();
}

void PrayerFocus::guard()
{
    if (current())
        return;
    // Locks the model before throwing, so the caller's handler already finds it cleared and leaves
    // its fields alone.
    checkOwner();
    throw ApiFailure("session_changed", 401);
}

QCoro::Task<void> PrayerFocus::serial(std::function<QCoro::Task<void>()> step)
{
    // The chain outlives this model while another model of the key still uses it.
    const std::shared_ptr<SerialChain> chain = m_chain;
    QCoro::Task<void> work = chain->run(std::move(step));
    co_await std::move(work);
}

QCoro::Task<void> PrayerFocus::load(bool preserveDraft)
{
    if (!current() || m_busy || m_phase == FocusPhase::running)
        co_return;
    // Set before the first wait, so that a second load, a save or an edit returns at once while
    // this one is under way.
    m_busy = true;
    ++m_generation;
    publish();
    QPointer self = this;
    try {
        QCoro::Task<void> work = serial([this, self, preserveDraft]() -> QCoro::Task<void> {
            // The step may wait in the chain behind other work, and the model may be gone when its
            // turn comes; `this` may be used only after this test.
            if (!self)
                throw ApiFailure("session_changed", 401);
            return loadStep(preserveDraft);
        });
        co_await std::move(work);
    } catch (...) {
        if (self && current())
            m_error = "read";
    }
    // If the owner changed during the wait, lock() has already cleared the busy flag and
    // published.
    if (self && current()) {
        m_busy = false;
        publish();
    }
}

QCoro::Task<void> PrayerFocus::loadStep(bool preserveDraft)
{
    QPointer self = this;
    guard();
    QCoro::Task<std::optional<std::string>> reading = m_store.read(m_key);
    const std::optional<std::string> text = co_await std::move(reading);
    if (!self)
        throw ApiFailure("session_changed", 401);
    guard();
    // Decoding comes before any field is assigned: a malformed record throws here, leaves the
    // earlier choices as they were and is reported as "read".
    const FocusChoices choices = FocusChoices::decode(text);
    // The pending text is what an uncertain save tried to write. Finding exactly that text in the
    // store proves that the write landed, so the draft counts as saved even if it was to be
    // preserved.
    const bool confirmed = m_pendingText && m_pendingText == text;
    m_storedText = text;
    m_saved = choices;
    if (!preserveDraft || confirmed)
        m_edited = choices;
    m_loaded = true;
    m_blocked = false;
    m_error.clear();
    m_pendingText.reset();
    m_notice = confirmed ? "saved" : preserveDraft ? "reviewed" : "";
}

void PrayerFocus::choose(std::string_view prayer, int minutes)
{
    if (!canEdit())
        return;
    // An invalid prayer or length throws here, before the generation moves, so the draft and open
    // tickets stay as they were.
    m_edited = m_edited.choose(prayer, minutes);
    ++m_generation;
    m_error.clear();
    m_notice.clear();
    publish();
}

void PrayerFocus::cancelChanges()
{
    if (!canEdit())
        return;
    m_edited = m_saved;
    ++m_generation;
    m_error.clear();
    m_notice.clear();
    publish();
}

QCoro::Task<void> PrayerFocus::save()
{
    if (!canEdit() || !changed())
        co_return;
    std::string text = m_edited.encoded();
    m_busy = true;
    m_error.clear();
    m_notice.clear();
    ++m_generation;
    publish();
    QPointer self = this;
    // Shared with the step so that the handler can tell a failure before the write ("read") from
    // one after it began ("uncertain"), when the store may hold either text. Both block editing
    // until a load succeeds.
    auto writeBegun = std::make_shared<bool>(false);
    try {
        QCoro::Task<void> work = serial([this, self, text, writeBegun]() -> QCoro::Task<void> {
            if (!self)
                throw ApiFailure("session_changed", 401);
            return saveStep(text, writeBegun);
        });
        co_await std::move(work);
    } catch (...) {
        if (self && current()) {
            m_error = *writeBegun ? "uncertain" : "read";
            m_blocked = true;
        }
    }
    if (self && current()) {
        m_busy = false;
        publish();
    }
}

QCoro::Task<void> PrayerFocus::saveStep(std::string text, std::shared_ptr<bool> writeBegun)
{
    QPointer self = this;
    const auto still = [&] {
        if (!self)
            throw ApiFailure("session_changed", 401);
        guard();
    };
    still();
    QCoro::Task<std::optional<std::string>> reading = m_store.read(m_key);
    const std::optional<std::string> before = co_await std::move(reading);
    still();
    if (before != m_storedText) {
        // Another page or device session wrote the record since it was read: never overwrite
        // what the user has not seen.
        m_error = "changed";
        // Returning instead of throwing keeps the "changed" error, which the handler in save()
        // would replace.
        m_blocked = true;
        co_return;
    }
    *writeBegun = true;
    // Remembered before the write starts, so that a later load can recognise the text if the
    // outcome stays unknown.
    m_pendingText = text;
    QCoro::Task<void> writing = m_store.write(m_key, text);
    co_await std::move(writing);
    still();
    QCoro::Task<std::optional<std::string>> checking = m_store.read(m_key);
    const std::optional<std::string> after = co_await std::move(checking);
    still();
    // A differing readback is thrown after the write began, so it ends as "uncertain" with the
    // pending text kept.
    if (after != text)
        throw FormatError("Readback differs");
    m_saved = FocusChoices::decode(after);
    m_edited = m_saved;
    m_storedText = after;
    m_pendingText.reset();
    m_notice = "saved";
}

std::optional<FocusTicket> PrayerFocus::request(std::string_view prayer) const
{
    if (!canEdit())
        return std::nullopt;
    const int minutes = m_edited.minutes(prayer);
    if (minutes == 0)
        return std::nullopt;
    // The token ties the ticket to this model and the generation to its present state.
    return FocusTicket{m_token, m_generation, minutes, std::string(prayer)};
}

void PrayerFocus::cancelConfirmation()
{
    ++m_generation;
}

bool PrayerFocus::start(const FocusTicket& ticket)
{
    // Tokens are compared by address, as each model's token holds the same number. A ticket issued
    // at generation 7 is refused once an edit has moved the model to 8.
    if (!canEdit() || ticket.token != m_token || ticket.generation != m_generation
        || m_edited.minutes(ticket.prayer) != ticket.minutes
        || (ticket.minutes != 5 && ticket.minutes != 7 && ticket.minutes != 10))
        return false;
    // Uses up the ticket, so a second confirmation with it is refused.
    ++m_generation;
    m_prayer = ticket.prayer;
    m_lastTick = elapsed();
    // The end is a stopwatch reading: a start at 20 s with 5 minutes ends at 320 s.
    m_end = *m_lastTick + std::chrono::minutes(ticket.minutes);
    m_phase = FocusPhase::running;
    cancelTimer();
    m_timer = new QTimer(this);
    m_timer->setInterval(tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &PrayerFocus::tick);
    m_timer->start();
    publish();
    return true;
}

void PrayerFocus::tick()
{
    checkOwner();
    if (!current() || m_phase != FocusPhase::running)
        return;
    const auto now = elapsed();
    // A stopwatch reading below the last one cannot be trusted to measure the run, so it ends as
    // interrupted.
    if (m_lastTick && now < *m_lastTick) {
        stop(FocusPhase::interrupted);
    } else if (m_end && now < *m_end) {
        m_lastTick = now;
        publish();
    } else {
        // The end is compared, not counted in ticks, so late or missed ticks do not lengthen a
        // run.
        stop(FocusPhase::finished);
    }
}

void PrayerFocus::stop(FocusPhase phase)
{
    if (!current()) {
        checkOwner();
        return;
    }
    // The prayer's name is kept, so the page can still tell which run ended.
    cancelTimer();
    m_end.reset();
    m_lastTick.reset();
    ++m_generation;
    m_phase = phase;
    publish();
}

void PrayerFocus::inactive()
{
    // Moves even when nothing runs, so a confirmation left open in the background can no longer
    // start a timer.
    ++m_generation;
    if (m_phase == FocusPhase::running)
        stop(FocusPhase::interrupted);
}

void PrayerFocus::checkOwner()
{
    if (!m_disposed && !(m_ownerTest && m_ownerTest()))
        lock();
}

void PrayerFocus::lock()
{
    if (m_disposed || m_phase == FocusPhase::locked)
        return;
    forget();
    m_prayer.clear();
    m_error.clear();
    m_notice.clear();
    m_loaded = false;
    // A load or save still waiting will fail its next guard and skip its own cleanup, so the flag
    // is cleared here.
    m_busy = false;
    m_blocked = false;
    m_phase = FocusPhase::locked;
    publish();
}

void PrayerFocus::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    forget();
    m_stoppedAt = m_clock.sinceBoot();
    disconnect(this, &PrayerFocus::modelChanged, nullptr, nullptr);
}

void PrayerFocus::forget()
{
    ++m_generation;
    cancelTimer();
    m_end.reset();
    m_lastTick.reset();
    m_pendingText.reset();
    m_storedText.reset();
    m_saved = FocusChoices();
    m_edited = FocusChoices();
}

void PrayerFocus::cancelTimer()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // The call can come from the timer's own timeout, through tick() and stop(), so deletion waits
    // for the event loop.
    m_timer->deleteLater();
    m_timer = nullptr;
}

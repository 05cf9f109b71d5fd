/*
 * Keeps entries in a map and sends each operation through pass(), which logs it, waits while the
 * store is held and then throws if told to, so a failed operation leaves the map untouched.
 */
#include "support/test_store.h"

#include "core/errors.h"

#include <QCoroSignal>

void TestStore::release()
{
    // Cleared before the signal, since a waiting operation checks the flag again when it resumes.
    m_held = false;
    Q_EMIT released();
}

QCoro::Task<void> TestStore::pass(QString entry, bool fail)
{
    log.append(entry);
    while (m_held)
        co_await qCoro(this, &TestStore::released);
    // Copied at the call, so flipping a fail flag during a hold does not affect operations already
    // waiting.
    if (fail)
        throw PlatformFailure("test_store", "scripted failure");
}

QCoro::Task<std::optional<std::string>> TestStore::read(std::string key)
{
    co_await pass(QStringLiteral("read ") + QString::fromStdString(key), failReads);
    const auto found = entries.find(key);
    if (found == entries.end())
        co_return std::nullopt;
    // A copy made here: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the
    // stored value.
    co_return std::optional<std::string>(found->second);
}

QCoro::Task<void> TestStore::write(std::string key, std::string value)
{
    co_await pass(QStringLiteral("write ") + QString::fromStdString(key), failWrites);
    entries[key] = std::move(value);
}

QCoro::Task<void> TestStore::remove(std::string key)
{
    co_await pass(QStringLiteral("remove ") + QString::fromStdString(key), failRemoves);
    entries.erase(key);
}

/*
 * Stores texts by key in two layers. SecureSessionStore prefixes the key and forwards to its
 * backend, which holds the entries in a map or in the sealed file. Backend failures pass through
 * the upper layer uncaught.
 */
#include "core/session_store.h"

#include "core/errors.h"
#include "core/sealed_file_store.h"

namespace {

// Runs the call at once and hands back its result, void included. A StoreFailure "store_corrupt"
// leaves as a PlatformFailure "store_corrupt"; other exceptions pass unchanged.
template <typename Call> auto onFile(Call call)
{
    try {
        return call();
    } catch (const StoreFailure& failure) {
        throw PlatformFailure(failure.code(), failure.what());
    }
}

} // namespace

QCoro::Task<std::optional<std::string>> MemoryProtectedStore::read(std::string key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        co_return std::nullopt;
    // A copy made here: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the
    // stored value.
    co_return std::optional<std::string>(found->second);
}

QCoro::Task<void> MemoryProtectedStore::write(std::string key, std::string value)
{
    m_entries[std::move(key)] = std::move(value);
    // Makes this function a coroutine; without it the body would have to return a task itself.
    co_return;
}

QCoro::Task<void> MemoryProtectedStore::remove(std::string key)
{
    m_entries.erase(key);
    co_return;
}

SealedFileProtectedStore::SealedFileProtectedStore(std::shared_ptr<SealedFileStore> file)
    : m_file(std::move(file))
{ }

QCoro::Task<std::optional<std::string>> SealedFileProtectedStore::read(std::string key)
{
    // Nothing suspends here, so waiting for the file's lock blocks the calling thread.
    co_return onFile([&] { return m_file->read(key); });
}

QCoro::Task<void> SealedFileProtectedStore::write(std::string key, std::string value)
{
    onFile([&] { m_file->write(key, value); });
    co_return;
}

QCoro::Task<void> SealedFileProtectedStore::remove(std::string key)
{
    onFile([&] { m_file->remove(key); });
    co_return;
}

SecureSessionStore::SecureSessionStore(std::shared_ptr<ProtectedStore> backend)
    : m_backend(std::move(backend))
{ }

QCoro::Task<std::optional<std::string>> SecureSessionStore::read(std::string key)
{
    // Key "account" reaches the backend as "tq.mobile.account"; write and remove must build the
    // same key.
    co_return co_await m_backend->read(std::string(prefix) + key);
}

QCoro::Task<void> SecureSessionStore::write(std::string key, std::string value)
{
    co_await m_backend->write(std::string(prefix) + key, std::move(value));
}

QCoro::Task<void> SecureSessionStore::remove(std::string key)
{
    co_await m_backend->remove(std::string(prefix) + key);
}

#pragma once
// The application's protected key-value store of texts: the session token pair, the cached
// account and the small per-account records. Every key gets the prefix "tq.mobile." so the
// application's records form one family; the records' owners order their own writes.

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A platform's protected store. Operations complete asynchronously; a failure of the platform is
// raised as an exception (usually PlatformFailure) and passes to the caller unchanged.
class ProtectedStore
{
public:
    virtual ~ProtectedStore() = default;

    // The stored text, or none when the key is absent.
    virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;
    // Stores the text, replacing an older one.
    virtual QCoro::Task<void> write(std::string key, std::string value) = 0;
    // Completes when the key is absent (also when it never existed).
    virtual QCoro::Task<void> remove(std::string key) = 0;
};

// Keeps everything in memory; for tests and for tools that must not touch the user's store.
class MemoryProtectedStore final : public ProtectedStore
{
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string value) override;
    QCoro::Task<void> remove(std::string key) override;

    const std::map<std::string, std::string>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string> m_entries;
};

class SealedFileStore;

// The protected store over the platform's sealed file (core/sealed_file_store.h); its failures
// become PlatformFailure with the same code.
class SealedFileProtectedStore final : public ProtectedStore
{
public:
    explicit SealedFileProtectedStore(std::shared_ptr<SealedFileStore> file);

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string value) override;
    QCoro::Task<void> remove(std::string key) override;

private:
    std::shared_ptr<SealedFileStore> m_file;
};

class SecureSessionStore
{
public:
    static constexpr std::string_view prefix = "tq.mobile.";

    explicit SecureSessionStore(std::shared_ptr<ProtectedStore> backend);

    // Keys are the records' own keys, without the prefix.
    QCoro::Task<std::optional<std::string>> read(std::string key);
    QCoro::Task<void> write(std::string key, std::string value);
    QCoro::Task<void> remove(std::string key);

    ProtectedStore& backend() const { return *m_backend; }

private:
    std::shared_ptr<ProtectedStore> m_backend;
};

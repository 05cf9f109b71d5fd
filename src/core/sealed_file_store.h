#pragma once
// The protected store's one file, the same on every platform: a UTF-8 JSON object of all keys and
// values, sealed by the platform (DPAPI on Windows, AES-256-GCM under the keyring's key on Linux).
// Plain C++ without Qt, so that the Win32 layer builds and tests it with its own compiler.
//
// Several processes may share the file (two copies of the program started at once). Every
// operation therefore runs under a lock file beside it and reads the file again under that lock,
// so no write is lost to another process's read-modify-write. A write goes to a new temporary
// sibling that is flushed to disk, replaces the file, and the folder is synced, so neither a crash
// nor a power cut leaves half a file or brings back the older one.

#include "core/string_map_json.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// A store that cannot be read, opened or written. The code names the failure: "store_unreadable",
// "store_corrupt" (the file does not open or does not hold a map of texts) or "store_unwritable".
class StoreFailure : public std::runtime_error
{
public:
    StoreFailure(std::string code, const std::string& message);

    const std::string& code() const { return m_code; }

private:
    std::string m_code;
};

// The platform's protection of the file's bytes. Both directions throw StoreFailure.
class StoreSealing
{
public:
    virtual ~StoreSealing() = default;

    virtual std::string seal(const std::string& plain) const = 0;
    // Throws StoreFailure "store_corrupt" for bytes that were not sealed by this sealing.
    virtual std::string open(const std::string& sealed) const = 0;
};

// Holds the store's lock file exclusively, across processes, from construction to destruction.
// The file itself stays: removing it would let a third process lock a file that is already gone.
class StoreFileLock
{
public:
    // Waits for the lock; creates the folder and the lock file when needed.
    explicit StoreFileLock(const std::filesystem::path& lockPath);
    ~StoreFileLock();

    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

private:
#ifdef _WIN32
    void* m_handle;
#else
    int m_descriptor;
#endif
};

class SealedFileStore
{
public:
    SealedFileStore(std::filesystem::path path, std::shared_ptr<const StoreSealing> sealing);

    // The hidden lock file beside a store's file.
    static std::filesystem::path lockPathFor(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }

    // A missing file is an empty store. Each operation throws StoreFailure; a file that fails to
    // open is never replaced.
    std::optional<std::string> read(const std::string& key) const;
    void write(const std::string& key, const std::string& value);
    // Succeeds when the key is already absent, and then leaves the file as it is.
    void remove(const std::string& key);
    StringMap readAll() const;

private:
    // Both with the lock held.
    StringMap load() const;
    void replace(const StringMap& entries) const;

    std::filesystem::path m_path;
    std::shared_ptr<const StoreSealing> m_sealing;
};

#include "core/sealed_file_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The plaintext of the store does not linger in freed memory.
class WipedText
{
public:
    explicit WipedText(std::string text)
        : m_text(std::move(text))
    { }
    ~WipedText()
    {
        volatile char* bytes = m_text.data();
        for (std::size_t i = 0; i < m_text.size(); ++i)
            bytes[i] = 0;
    }

    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

[[noreturn]] void unwritable(const std::string& what)
{
    throw StoreFailure("store_unwritable", "protected store: " + what);
}

void createFolderOf(const fs::path& path)
{
    std::error_code error;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), error);
    if (error)
        unwritable("cannot create the folder");
}

std::optional<std::string> readFile(const fs::path& path)
{
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (error)
            throw StoreFailure("store_unreadable", "protected store: cannot reach the file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw StoreFailure("store_unreadable", "protected store: cannot open the file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw StoreFailure("store_unreadable", "protected store: cannot read the file");
    return bytes;
}

// A hidden name beside the file: a dot, the file's name and the suffix. Built from the native
// name, so that no conversion of a Windows name through a code page is involved.
fs::path siblingOf(const fs::path& path, const std::string& suffix)
{
    fs::path name(".");
    name += path.filename();
    name += suffix;
    return path.parent_path() / name;
}

// A sibling of the file that no other writer can have chosen: a write that died half-way leaves
// its own temporary behind, never one that the next write would reuse.
fs::path temporarySibling(const fs::path& path)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        const unsigned value = random();
        for (int shift = 0; shift < 32; shift += 4)
            suffix += hex[(value >> shift) & 0xF];
    }
    return siblingOf(path, "." + suffix + ".tmp");
}

#ifdef _WIN32

// Written, flushed to the disk, then moved over the file; the move is written through.
void replaceFile(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = temporarySibling(path);
    HANDLE file = CreateFileW(
        temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        unwritable("cannot create the file");
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        DWORD chunk = 0;
        const DWORD size = DWORD(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        ok = WriteFile(file, bytes.data() + written, size, &chunk, nullptr) && chunk > 0;
        written += chunk;
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    ok = ok
        && MoveFileExW(
            temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(temporary.c_str());
        unwritable("cannot write the file");
    }
}

#else

bool writeAll(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t chunk = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk <= 0)
            return false;
        written += std::size_t(chunk);
    }
    return true;
}

// The rename is only durable once the folder's entry is on disk too; a file system that cannot
// sync a folder (EINVAL) has nothing to sync.
bool syncFolderOf(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool ok = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return ok;
}

// Written to the owner only, flushed to the disk, renamed over the file, and the folder synced.
void replaceFile(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = temporarySibling(path);
    const int descriptor
        = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        unwritable("cannot create the file");
    bool ok = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, bytes)
        && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        unwritable("cannot write the file");
    }
    if (!syncFolderOf(path))
        unwritable("cannot sync the folder");
}

#endif

} // namespace

StoreFailure::StoreFailure(std::string code, const std::string& message)
    : std::runtime_error(message)
    , m_code(std::move(code))
{ }

#ifdef _WIN32

StoreFileLock::StoreFileLock(const fs::path& lockPath)
{
    createFolderOf(lockPath);
    m_handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        unwritable("cannot open the lock file");
    OVERLAPPED whole{};
    if (!LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(m_handle);
        unwritable("cannot lock the lock file");
    }
}

StoreFileLock::~StoreFileLock()
{
    OVERLAPPED whole{};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(m_handle);
}

#else

StoreFileLock::StoreFileLock(const fs::path& lockPath)
{
    createFolderOf(lockPath);
    m_descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_descriptor < 0)
        unwritable("cannot open the lock file");
    while (::flock(m_descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_descriptor);
            unwritable("cannot lock the lock file");
        }
    }
}

StoreFileLock::~StoreFileLock()
{
    // Closing the only descriptor of the open file releases the lock.
    ::close(m_descriptor);
}

#endif

SealedFileStore::SealedFileStore(fs::path path, std::shared_ptr<const StoreSealing> sealing)
    : m_path(std::move(path))
    , m_sealing(std::move(sealing))
{ }

fs::path SealedFileStore::lockPathFor(const fs::path& path)
{
    return siblingOf(path, ".lock");
}

std::optional<std::string> SealedFileStore::read(const std::string& key) const
{
    const StringMap entries = readAll();
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

void SealedFileStore::write(const std::string& key, const std::string& value)
{
    const StoreFileLock lock(lockPathFor(m_path));
    StringMap entries = load();
    entries[key] = value;
    replace(entries);
}

void SealedFileStore::remove(const std::string& key)
{
    const StoreFileLock lock(lockPathFor(m_path));
    StringMap entries = load();
    if (entries.erase(key) > 0)
        replace(entries);
}

StringMap SealedFileStore::readAll() const
{
    // Under the lock too: on Windows a file that is open for reading cannot be replaced.
    const StoreFileLock lock(lockPathFor(m_path));
    return load();
}

StringMap SealedFileStore::load() const
{
    const std::optional<std::string> sealed = readFile(m_path);
    if (!sealed)
        return {};
    const WipedText plain(m_sealing->open(*sealed));
    std::optional<StringMap> entries = decodeStringMap(plain.text());
    if (!entries)
        throw StoreFailure(
            "store_corrupt", "protected store: the file does not hold a map of texts");
    return std::move(*entries);
}

void SealedFileStore::replace(const StringMap& entries) const
{
    const WipedText plain(encodeStringMap(entries));
    replaceFile(m_path, m_sealing->seal(plain.text()));
}

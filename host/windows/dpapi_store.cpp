#include "dpapi_store.h"

#include <windows.h>

#include <dpapi.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Plaintext and key material do not linger in freed memory.
class WipedText
{
public:
    explicit WipedText(std::string text)
        : m_text(std::move(text))
    { }
    ~WipedText() { SecureZeroMemory(m_text.data(), m_text.size()); }

    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    std::string& text() { return m_text; }

private:
    std::string m_text;
};

class LocalBlob
{
public:
    DATA_BLOB blob{0, nullptr};

    LocalBlob() = default;
    ~LocalBlob()
    {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }

    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
};

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error)
            throw DpapiStoreFailure("protected store: cannot reach the file");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DpapiStoreFailure("protected store: cannot open the file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw DpapiStoreFailure("protected store: cannot read the file");
    return bytes;
}

} // namespace

DpapiStore::DpapiStore(std::wstring path)
    : m_path(std::move(path))
{ }

std::wstring DpapiStore::defaultPath(const std::wstring& company, const std::wstring& product)
{
    wchar_t* roaming = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
        CoTaskMemFree(roaming);
        return {};
    }
    const std::filesystem::path folder(roaming);
    CoTaskMemFree(roaming);
    return (folder / company / product / fileName).wstring();
}

std::optional<std::string> DpapiStore::read(const std::string& key) const
{
    const StringMap map = readAll();
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

void DpapiStore::write(const std::string& key, const std::string& value)
{
    StringMap map = readAll();
    map[key] = value;
    writeAll(map);
}

void DpapiStore::remove(const std::string& key)
{
    StringMap map = readAll();
    if (map.erase(key) == 0)
        return;
    writeAll(map);
}

StringMap DpapiStore::readAll() const
{
    const std::optional<std::string> sealed = readFile(m_path);
    if (!sealed)
        return {};
    DATA_BLOB in{DWORD(sealed->size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed->data()))};
    LocalBlob out;
    if (!CryptUnprotectData(
            &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        throw DpapiStoreFailure("protected store: cannot decrypt the file");
    WipedText plain(std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData));
    std::optional<StringMap> map = decodeStringMap(plain.text());
    if (!map)
        throw DpapiStoreFailure("protected store: the file does not hold a map of texts");
    return std::move(*map);
}

void DpapiStore::writeAll(const StringMap& map)
{
    WipedText plain(encodeStringMap(map));
    DATA_BLOB in{DWORD(plain.text().size()), reinterpret_cast<BYTE*>(plain.text().data())};
    LocalBlob sealed;
    if (!CryptProtectData(
            &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob))
        throw DpapiStoreFailure("protected store: cannot encrypt");

    const std::filesystem::path target(m_path);
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        throw DpapiStoreFailure("protected store: cannot create the folder");

    // Written beside the file and moved over it, so that a failed write leaves the old store.
    std::filesystem::path temporary = target;
    temporary += L".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(
            reinterpret_cast<const char*>(sealed.blob.pbData), std::streamsize(sealed.blob.cbData));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            throw DpapiStoreFailure("protected store: cannot write the file");
        }
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::filesystem::remove(temporary, error);
        throw DpapiStoreFailure("protected store: cannot replace the file");
    }
}

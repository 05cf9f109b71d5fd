/*
 * Seals and opens store contents with the Windows data-protection API and works out where the
 * store file lives. Each operation lends the input string to the system as a blob, receives a
 * system-allocated blob back, copies it into a string and lets LocalBlob release the original,
 * also when a copy throws. A refusal by the system becomes a StoreFailure with its own code for
 * each direction.
 */
#include "dpapi_store.h"

#include <windows.h>

#include <dpapi.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>

namespace {

// What the system hands back is wiped before it is freed.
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

    std::string bytes() const
    {
        return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    }
};

DATA_BLOB blobOf(const std::string& bytes)
{
    // Borrows the string's buffer without copying, so the string must outlive the call; the
    // const_cast only satisfies the struct's field type.
    return DATA_BLOB{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

} // namespace

std::string DpapiSealing::seal(const std::string& plain) const
{
    DATA_BLOB in = blobOf(plain);
    LocalBlob sealed;
    if (!CryptProtectData(
            &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob))
        throw StoreFailure("store_unwritable", "protected store: cannot encrypt");
    return sealed.bytes();
}

std::string DpapiSealing::open(const std::string& sealed) const
{
    DATA_BLOB in = blobOf(sealed);
    LocalBlob plain;
    if (!CryptUnprotectData(
            &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        throw StoreFailure("store_corrupt", "protected store: cannot decrypt the file");
    return plain.bytes();
}

DpapiStore::DpapiStore(std::wstring path)
    : SealedFileStore(std::filesystem::path(std::move(path)), std::make_shared<DpapiSealing>())
{ }

std::wstring DpapiStore::defaultPath(const std::wstring& company, const std::wstring& product)
{
    wchar_t* roaming = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
        // The shell asks for this buffer to be freed even after a failure, and CoTaskMemFree
        // accepts null.
        CoTaskMemFree(roaming);
        return {};
    }
    // The path copies the text, so the shell's buffer can go right after.
    const std::filesystem::path folder(roaming);
    CoTaskMemFree(roaming);
    return (folder / company / product / fileName).wstring();
}

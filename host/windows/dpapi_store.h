#pragma once
// The protected store on Windows: the shared store file (core/sealed_file_store.h) in the
// application-support folder, sealed with the user-scope data-protection API. Only the same user
// on the same machine can read it back.

#include "core/sealed_file_store.h"

#include <string>

// Seals with CryptProtectData for the current user, without any prompt.
class DpapiSealing final : public StoreSealing
{
public:
    std::string seal(const std::string& plain) const override;
    std::string open(const std::string& sealed) const override;
};

class DpapiStore final : public SealedFileStore
{
public:
    static constexpr wchar_t fileName[] = L"protected-store.dat";

    explicit DpapiStore(std::wstring path);

    // The store's file under the user's roaming application data, in the folder that the
    // company and product name; empty when that folder cannot be found.
    static std::wstring defaultPath(const std::wstring& company, const std::wstring& product);
};

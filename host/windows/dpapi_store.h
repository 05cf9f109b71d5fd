#pragma once
// The protected key-value store on Windows: one file in the application-support folder holding
// the user-scope data-protection encryption of a UTF-8 JSON object of all keys and values. Only
// the same user on the same machine can read it back.

#include "string_map_json.h"

#include <optional>
#include <stdexcept>
#include <string>

class DpapiStoreFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DpapiStore
{
public:
    static constexpr wchar_t fileName[] = L"protected-store.dat";

    explicit DpapiStore(std::wstring path);

    // The store's file under the user's roaming application data, in the folder that the
    // company and product name; empty when that folder cannot be found.
    static std::wstring defaultPath(const std::wstring& company, const std::wstring& product);

    const std::wstring& path() const { return m_path; }

    // Each operation fails with DpapiStoreFailure when the file cannot be read, decrypted,
    // decoded or written. A missing file is an empty store.
    std::optional<std::string> read(const std::string& key) const;
    void write(const std::string& key, const std::string& value);
    // Succeeds when the key is already absent.
    void remove(const std::string& key);
    StringMap readAll() const;

private:
    void writeAll(const StringMap& map);

    std::wstring m_path;
};

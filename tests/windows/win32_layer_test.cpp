// The host's Win32 layer on a real (Wine) system: text and arguments, the protected store, the
// title-bar setting, the resources, the main window's placement at 96, 120 and 144 DPI, window
// presentation, the user's text size, the system's font and setting changes, taskbar progress,
// the adhan's device commands and the workstation lock. Run by tests/win32_layer.cmake.
//
// The program runs its checks at the system DPI it was started with (96), then starts itself
// again with the user's DPI setting at 144 and at 120 for the checks that depend on it.

#include "core/string_map_json.h"
#include "dpapi_store.h"
#include "win32_ports.h"
#include "win32_process.h"
#include "win32_text.h"
#include "win32_window.h"
#include "windows_protection.h"

#include <windows.h>

#include <dpapi.h>
#include <mmsystem.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The counters belong to one process. runCase compares failureCount before and after a case, and
// the exit code comes from it; a child started by startSelf counts for itself and hands back its
// exit code.
int checkCount = 0;
int failureCount = 0;

// The describe overloads put the two sides of a failed checkEqual into words; a type compared with
// CHECK_EQ needs one that accepts it.
std::string describe(const std::string& value)
{
    return "\"" + value + "\"";
}
std::string describe(const std::wstring& value)
{
    // Text that utf8FromWide refuses, such as an unpaired surrogate, is shown as an empty string.
    return "L\"" + utf8FromWide(value.c_str()) + "\"";
}
// As a plain function this is preferred over the template for numbers, which would also accept a
// bool and print 1 or 0.
std::string describe(bool value)
{
    return value ? "true" : "false";
}
template <typename Number>
requires std::is_arithmetic_v<Number> std::string describe(Number value)
{
    return std::to_string(value);
}
std::string describe(const ScreenRect& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + " "
        + std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + ")";
}
std::string describe(const std::vector<std::string>& values)
{
    std::string text = "[";
    // The text is longer than its opening bracket once a value has been added, so the comma goes
    // between values: ["a", "b"].
    for (const auto& value : values)
        text += (text.size() > 1 ? ", " : "") + describe(value);
    return text + "]";
}
// This stays below the overloads it relies on: for standard types such as std::string, the call
// inside finds just those declared before the template.
template <typename Value> std::string describe(const std::optional<Value>& value)
{
    return value ? describe(*value) : "none";
}

// A passing check is counted in silence. A failure is flushed at once, so that it is not lost in a
// crash and keeps its place among the output of child processes.
void report(bool ok, const std::string& what, const char* file, int line)
{
    ++checkCount;
    if (ok)
        return;
    ++failureCount;
    std::printf("FAIL %s:%d: %s\n", std::filesystem::path(file).filename().string().c_str(), line,
        what.c_str());
    std::fflush(stdout);
}

template <typename Actual, typename Expected>
void checkEqual(
    const Actual& actual, const Expected& expected, const char* what, const char* file, int line)
{
    // The values are put into words after a mismatch alone; a passing check hands over its source
    // text.
    const bool ok = actual == expected;
    report(ok,
        ok ? what : std::string(what) + ": " + describe(actual) + " != " + describe(expected), file,
        line);
}

// The cast to bool lets optionals and handles be tested directly, though an optional holding false
// passes; for its value CHECK_EQ is the one to use.
#define CHECK(condition) report(bool(condition), #condition, __FILE__, __LINE__)
// The preprocessor splits arguments at commas inside braces, so a braced list with several values
// has to be wrapped in parentheses, as the callers do.
#define CHECK_EQ(actual, expected)                                                                 \
    checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)

// Checks do not throw, so a case runs on after a failure. A standard exception that escapes the
// body becomes one failed check and the remaining cases still run.
void runCase(const char* name, const std::function<void()>& body)
{
    const int before = failureCount;
    // The tick counter wraps after about 49.7 days; the unsigned difference taken below stays
    // right across one wrap.
    const DWORD startTick = GetTickCount();
    try {
        body();
    } catch (const std::exception& error) {
        report(false, std::string("unexpected exception: ") + error.what(), __FILE__, __LINE__);
    }
    std::printf("%s %s (%lu ms)\n", failureCount == before ? "PASS" : "FAIL", name,
        GetTickCount() - startTick);
    std::fflush(stdout);
}

// Wine's ntdll exports wine_get_version and the one in Windows does not. workstationLock depends
// on this answer before it makes a call that would lock a real desktop.
bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void pumpMessages()
{
    MSG message;
    // One drained queue is not enough, because the window manager can post further messages a
    // little later. Five rounds with 10 ms between them give those time to arrive, without
    // blocking when there are none.
    for (int round = 0; round < 5; ++round) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

// Returns a window that is shown and has handled its first messages, so callers can read its state
// at once. The caller destroys it.
HWND makeWindow(const wchar_t* title, int x, int y, int width, int height)
{
    static const wchar_t className[] = L"TavrinWin32LayerTest";
    static bool registered = false;
    // A class name can be registered once per process, while several cases ask for windows of it.
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        registered = true;
    }
    const HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, x, y, width,
        height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    pumpMessages();
    return window;
}

// The outer rectangle in screen coordinates, frame and title bar included.
ScreenRect windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return ScreenRect{int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

ScreenRect fromRect(const RECT& rect)
{
    return ScreenRect{int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

WINDOWPLACEMENT placementOf(HWND window)
{
    WINDOWPLACEMENT placement{};
    // The call fails unless the structure states its own size; the monitor query below has the
    // same rule for cbSize.
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    return placement;
}

MONITORINFO monitorOf(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

bool isTopmost(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

LONG_PTR styleOf(HWND window)
{
    return GetWindowLongPtrW(window, GWL_STYLE);
}

std::wstring windowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Registry values of the current user, put back as they were when the object goes.
class SavedUserValue
{
public:
    // The two pointers are kept, not the text, so they must outlive the object. The callers pass
    // literals or an array declared before it.
    SavedUserValue(const wchar_t* key, const wchar_t* name)
        : m_key(key)
        , m_name(name)
    {
        DWORD value = 0;
        DWORD size = sizeof(value);
        // If the value is absent, m_saved stays empty, and the destructor then erases whatever the
        // test has set.
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size)
            == ERROR_SUCCESS)
            m_saved = value;
    }
    ~SavedUserValue()
    {
        if (m_saved)
            set(*m_saved);
        else
            erase();
    }

    // Const because it changes the registry and not the object: the tests hold these objects as
    // const and still set values through them.
    void set(DWORD value) const
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, m_key, m_name, REG_DWORD, &value, sizeof(value));
    }
    void erase() const { RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key, m_name); }

private:
    const wchar_t* m_key;
    const wchar_t* m_name;
    std::optional<DWORD> m_saved;
};

// Records what the window port asks of the taskbar.
class FakeTaskbar final : public ITaskbarList3
{
public:
    explicit FakeTaskbar(HWND window)
        : m_window(window)
    { }

    std::vector<std::string> calls;
    // Starts at 1 for the test's own hold. Release counts down but deletes nothing, since the
    // object lives on the test's stack; the count shows whether the port gives back what it took.
    ULONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // The methods the tests do not expect are recorded as well, so a stray call shows up in the
    // comparison of the whole list.
    HRESULT STDMETHODCALLTYPE HrInit() override { return record("HrInit"); }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return record("AddTab"); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return record("DeleteTab"); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return record("ActivateTab"); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return record("SetActiveAlt"); }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override
    {
        return record("MarkFullscreenWindow");
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(
        HWND window, ULONGLONG done, ULONGLONG total) override
    {
        return record("value " + std::to_string(done) + "/" + std::to_string(total), window);
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG state) override
    {
        // The state is recorded as its number: 0 is TBPF_NOPROGRESS and 2 is TBPF_NORMAL.
        return record("state " + std::to_string(int(state)), window);
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return record("RegisterTab"); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return record("UnregisterTab"); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return record("SetTabOrder"); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override
    {
        return record("SetTabActive");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override
    {
        return record("ThumbBarAddButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override
    {
        return record("ThumbBarUpdateButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override
    {
        return record("ThumbBarSetImageList");
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override
    {
        return record("SetOverlayIcon");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override
    {
        return record("SetThumbnailTooltip");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override
    {
        return record("SetThumbnailClip");
    }

private:
    HRESULT record(std::string call, HWND window = nullptr)
    {
        // A progress call for a different window gets a suffix, which makes it differ from the
        // expected text. Calls recorded without a window are left as they are.
        if (window && window != m_window)
            call += " (another window)";
        calls.push_back(std::move(call));
        return S_OK;
    }

    HWND m_window;
};

// The window protection over the real Win32 ports of one window.
struct Protection
{
    Win32WindowPort window;
    Win32AudioPort audio;
    Win32SessionPort session;
    // Built from references to the three ports, so it has to be declared after them; it is then
    // also destroyed before them.
    WindowsProtection protection{window, audio, session};

    explicit Protection(HWND handle, ITaskbarList3* taskbar = nullptr)
        : window(handle, taskbar)
    { }
};

std::optional<bool> answerOf(const std::function<void(PortAnswer)>& ask)
{
    // The answer is seen only if it is given before ask returns; otherwise the result is empty. A
    // callback kept and called later would write to a variable that no longer exists, so this
    // suits ports that answer at once.
    std::optional<bool> answer;
    ask([&answer](bool value) { answer = value; });
    return answer;
}

// Clears what an earlier run left but does not create the folder. The protected-store cases leave
// that to the store; the font and adhan cases create it themselves. The names are fixed, so two
// runs at once would share them.
std::filesystem::path testFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::filesystem::path folder = std::filesystem::path(temp) / name;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return folder;
}

// The names in a folder, sorted.
std::vector<std::string> fileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(utf8FromWide(entry.path().filename().c_str()));
    // The order of a directory listing is not specified. Once sorted, the lock file comes first,
    // because its leading dot sorts before letters.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends and control bytes as they are on disk. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Encrypts text as the current user, so that a test can plant a file that decrypts properly but
// holds the wrong content. An empty result means that the encryption failed.
std::string sealed(const std::string& plain)
{
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return {};
    std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system allocates the output and leaves freeing it to the caller, so it is copied into a
    // string first.
    LocalFree(out.pbData);
    return bytes;
}

std::optional<std::string> unsealed(const std::string& bytes)
{
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB out{};
    // No extra entropy is given, so the store's file opens here only if the store was written
    // without any.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return std::nullopt;
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return plain;
}

template <typename Call> bool failsWithStoreFailure(Call call)
{
    try {
        // Just StoreFailure counts as the expected failure. Another exception passes through to
        // runCase, which reports it as unexpected.
        call();
    } catch (const StoreFailure&) {
        return true;
    }
    return false;
}

std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name)
{
    // Version strings are filed under a language and code page; 040904b0 is US English with
    // Unicode, and the resource has to use that same table for its names to be found.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value)
        return {};
    // The pointer leads into the caller's block, so the text is returned as a copy.
    return static_cast<const wchar_t*>(value);
}

// ---------------------------------------------------------------------------------------------

void textConversions()
{
    CHECK_EQ(utf8FromWide(nullptr), std::string());
    CHECK_EQ(utf8FromWide(L""), std::string());
    CHECK_EQ(utf8FromWide(L"Tavrin"), std::string("Tavrin"));
    // These characters take two, three and four bytes in UTF-8; the last is a surrogate pair in
    // the wide text and must come out as one character.
    CHECK_EQ(utf8FromWide(L"h\u00e9 \u09b0 \U0001F54C"),
        std::string("h\xc3\xa9 \xe0\xa6\xb0 \xf0\x9f\x95\x8c"));
    // An unpaired surrogate empties the whole result; the valid letters around it are not kept.
    const wchar_t unpaired[] = {L'a', wchar_t(0xD800), L'b', 0};
    CHECK_EQ(utf8FromWide(unpaired), std::string());

    CHECK_EQ(wideFromUtf8(""), std::wstring());
    CHECK_EQ(wideFromUtf8("h\xc3\xa9"), std::wstring(L"h\u00e9"));
    // In this direction a bad byte is replaced by U+FFFD and the rest is kept. The literal is
    // split because a "b" right after \xff would be read as another hex digit.
    CHECK_EQ(wideFromUtf8("a\xff"
                          "b"),
        std::wstring(L"a\uFFFDb"));
}

void commandLines()
{
    using Arguments = std::vector<std::string>;
    // The program's own name is dropped, so a bare command yields an empty list. A quoted name
    // with spaces, as in the third check, still counts as one.
    CHECK_EQ(argumentsFromCommandLine(L"tavrin.exe"), Arguments{});
    CHECK_EQ(argumentsFromCommandLine(L"tavrin.exe one \"two words\" \"\" three"),
        (Arguments{"one", "two words", "", "three"}));
    CHECK_EQ(argumentsFromCommandLine(L"\"C:\\Program Files\\Tavrin\\tavrin.exe\" --x"),
        Arguments{"--x"});
    // An argument that cannot be converted becomes empty but keeps its position, so those after it
    // do not move up.
    const std::wstring withSurrogate = std::wstring(L"tavrin.exe a ") + wchar_t(0xDC00) + L" b";
    CHECK_EQ(argumentsFromCommandLine(withSurrogate.c_str()), (Arguments{"a", "", "b"}));
    CHECK_EQ(argumentsFromCommandLine(L"tavrin.exe \u0986\u099c\u09be\u09a8"),
        Arguments{"\xe0\xa6\x86\xe0\xa6\x9c\xe0\xa6\xbe\xe0\xa6\xa8"});
}

void stringMapText()
{
    const StringMap map{{"a", "1"}, {"quote\"", "back\\slash"}, {"controls", "\x01\n\t"},
        {"text", "\xe0\xa6\xb0\xe0\xa6\xb9\xe0\xa6\xbf\xe0\xa6\xae \xf0\x9f\x95\x8c"}, {"", ""}};
    CHECK(decodeStringMap(encodeStringMap(map)) == map);
    // The keys come out sorted, "c" before "k", whatever order they were given in. The protected
    // store's test relies on this fixed form when it compares the decrypted file.
    CHECK_EQ(encodeStringMap({{"k", "v"}, {"c", "\x01\"\\"}}),
        std::string(R"({"c":"\u0001\"\\","k":"v"})"));
    CHECK_EQ(encodeStringMap({}), std::string("{}"));

    const auto decoded
        = decodeStringMap(" {\"k\" : \"v\" ,\n\"x\":\"\\u00e9\\ud83d\\udd4c\\/\"}\r\n");
    // The check does not stop the case, so the values are read under a condition of their own.
    CHECK(decoded);
    if (decoded) {
        CHECK_EQ(decoded->at("k"), std::string("v"));
        CHECK_EQ(decoded->at("x"), std::string("\xc3\xa9\xf0\x9f\x95\x8c/"));
    }
    // A repeated key is accepted and its last value wins.
    const auto repeated = decodeStringMap(R"({"k":"1","k":"2"})");
    CHECK(repeated && repeated->at("k") == "2");

    // Each of these must be refused outright, with no partly read map: broken structure, values
    // that are not strings, surrogates without their partner, raw control bytes, bytes that are
    // not valid UTF-8, and unknown or short escapes.
    const char* refused[] = {
        "",
        "[]",
        "{",
        "{\"a\":1}",
        "{\"a\":\"b\",}",
        "{\"a\":\"b\"} x",
        "{\"a\":\"\\ud800\"}",
        "{\"a\":\"\\udc00\"}",
        "{\"a\":\"\\ud800\\u0041\"}",
        "{\"a\":\"\x01\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\":\"\xc0\xaf\"}",
        "{'a':'b'}",
        "{\"a\":\"\\q\"}",
        "{\"a\" \"b\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":null}",
    };
    for (const char* text : refused)
        CHECK_EQ(decodeStringMap(text).has_value(), false);
}

void protectedStore()
{
    const std::filesystem::path folder = testFolder(L"tavrin-store-test");
    // Neither the test folder nor "nested" exists at this point, so the first write has to create
    // both.
    const std::filesystem::path file = folder / L"nested" / DpapiStore::fileName;
    DpapiStore store(file.wstring());

    // Reading from a store without a file gives no value, and removing an absent key must not
    // bring the file into being.
    CHECK_EQ(store.read("tq.mobile.session"), std::optional<std::string>());
    store.remove("tq.mobile.absent");
    CHECK(!std::filesystem::exists(file));

    const std::string session = R"({"access_token":"secret-access","refresh_token":"r"})";
    // Non-ASCII letters, quotes and a line break have to survive the JSON text as well as the
    // encryption.
    const std::string account = "\xe0\xa6\xb0\xe0\xa6\xb9\xe0\xa6\xbf\xe0\xa6\xae \"quoted\"\n";
    store.write("tq.mobile.session", session);
    store.write("tq.mobile.account", account);
    CHECK(std::filesystem::exists(file));
    // Each write's temporary was moved over the file.
    CHECK_EQ(fileNames(file.parent_path()),
        (std::vector<std::string>{".protected-store.dat.lock", "protected-store.dat"}));

    // A temporary that a write which died left behind, still held open by some process, does
    // not stand in the way of later writes.
    const std::wstring stale = file.wstring() + L".tmp";
    // A share mode of 0 keeps others from opening, replacing or deleting this file while the
    // handle is open, so the next write succeeds only if it does not need this name.
    const HANDLE held
        = CreateFileW(stale.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CHECK(held != INVALID_HANDLE_VALUE);
    CHECK(!failsWithStoreFailure([&] { store.write("tq.mobile.session", session); }));
    // The handle is closed first, since the file cannot be deleted while it is held without
    // sharing.
    CloseHandle(held);
    DeleteFileW(stale.c_str());

    // A new object shows that the values come from the disk and not from the first store's memory.
    const DpapiStore reopened(file.wstring());
    CHECK_EQ(reopened.read("tq.mobile.session"), std::optional<std::string>(session));
    CHECK_EQ(reopened.read("tq.mobile.account"), std::optional<std::string>(account));
    // A prefix of existing keys is not itself a key.
    CHECK_EQ(reopened.read("tq.mobile"), std::optional<std::string>());

    // On disk: no plaintext, and the decryption is one UTF-8 JSON object of all keys and values.
    const std::string bytes = fileBytes(file);
    CHECK_EQ(bytes.find("secret-access"), std::string::npos);
    // The comparison is byte for byte and works because encodeStringMap sorts the keys, so the
    // order of the two writes does not matter.
    CHECK_EQ(unsealed(bytes),
        std::optional<std::string>(
            encodeStringMap({{"tq.mobile.session", session}, {"tq.mobile.account", account}})));

    store.write("tq.mobile.session", "replaced");
    store.remove("tq.mobile.account");
    // Removing the key a second time must pass without an exception.
    store.remove("tq.mobile.account");
    CHECK((store.readAll() == StringMap{{"tq.mobile.session", "replaced"}}));

    // A file that is not ours fails every operation rather than being read as empty.
    writeFile(file, "not encrypted");
    CHECK(failsWithStoreFailure([&] { store.read("tq.mobile.session"); }));
    CHECK(failsWithStoreFailure([&] { store.write("tq.mobile.session", "x"); }));
    // The refused write must leave the foreign file as it was, neither emptied nor replaced.
    CHECK_EQ(fileBytes(file), std::string("not encrypted"));
    // This file decrypts, but its value is a number, which decodeStringMap refuses; the failure
    // here comes from the content and not from the encryption.
    writeFile(file, sealed(R"({"tq.mobile.session":1})"));
    CHECK(failsWithStoreFailure([&] { store.readAll(); }));

    const std::wstring standard = DpapiStore::defaultPath(L"tavrinapp", L"tavrin");
    const std::wstring tail = L"\\AppData\\Roaming\\tavrinapp\\tavrin\\protected-store.dat";
    // The start of the path depends on the user's profile, so just its end is compared. The length
    // is tested first because the unsigned subtraction would wrap for a shorter path.
    CHECK(standard.size() > tail.size()
        && standard.compare(standard.size() - tail.size(), tail.size(), tail) == 0);

    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void titleBarTheme()
{
    const wchar_t key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    const SavedUserValue light(key, L"AppsUseLightTheme");
    // Zero means a dark title bar and other numbers, 2 included, a light one; a missing value
    // gives no preference. The user's own setting comes back when the saved value goes out of
    // scope.
    light.set(0);
    CHECK_EQ(userPrefersDarkTitleBar(), std::optional<bool>(true));
    light.set(1);
    CHECK_EQ(userPrefersDarkTitleBar(), std::optional<bool>(false));
    light.set(2);
    CHECK_EQ(userPrefersDarkTitleBar(), std::optional<bool>(false));
    light.erase();
    CHECK_EQ(userPrefersDarkTitleBar(), std::optional<bool>());

    // The attribute call itself: whatever the system's window manager answers, nothing breaks.
    const HWND window = makeWindow(L"theme", 40, 40, 300, 200);
    light.set(0);
    applyTitleBarTheme(window);
    CHECK(IsWindow(window));
    DestroyWindow(window);
}

void resources()
{
    const HINSTANCE self = GetModuleHandleW(nullptr);
    for (const int size : {16, 24, 32, 48, 64, 256}) {
        const auto icon = static_cast<HICON>(
            LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0));
        CHECK(icon != nullptr);
        ICONINFO info{};
        if (icon && GetIconInfo(icon, &info)) {
            BITMAP bitmap{};
            GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
            CHECK_EQ(int(bitmap.bmWidth), size);
            // GetIconInfo hands out copies of both bitmaps, which belong to the caller and are
            // freed separately from the icon.
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        if (icon)
            DestroyIcon(icon);
    }

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    // A failed size query returns 0 and so leaves the block empty, which the next check reports.
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path, &handle));
    CHECK(!block.empty());
    if (!block.empty() && GetFileVersionInfoW(path, 0, DWORD(block.size()), block.data())) {
        CHECK_EQ(versionString(block, L"CompanyName"), std::wstring(L"tavrinapp"));
        CHECK_EQ(versionString(block, L"ProductName"), std::wstring(L"tavrin"));
        CHECK_EQ(versionString(block, L"FileDescription"), std::wstring(L"Tavrin"));
        CHECK_EQ(versionString(block, L"InternalName"), std::wstring(L"tavrin"));
        CHECK_EQ(versionString(block, L"OriginalFilename"), std::wstring(L"tavrin.exe"));
        CHECK_EQ(versionString(block, L"FileVersion"), std::wstring(L"0.1.0+10"));
        CHECK_EQ(versionString(block, L"ProductVersion"), std::wstring(L"0.1.0+10"));
    }

    // Type 24 is the manifest type, and id 1 is the one Windows reads for a program when it
    // starts.
    const HRSRC manifest = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(manifest != nullptr);
    if (manifest) {
        const auto* text = static_cast<const char*>(LockResource(LoadResource(self, manifest)));
        // A resource has no terminating zero, so its length has to be given.
        const std::string xml(text, SizeofResource(self, manifest));
        CHECK(xml.find(">PerMonitorV2<") != std::string::npos);
        CHECK(xml.find("level=\"asInvoker\"") != std::string::npos);
        CHECK(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
    // The manifest made this process aware of each monitor's DPI.
    CHECK_EQ(int(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext())),
        int(DPI_AWARENESS_PER_MONITOR_AWARE));
}

void comApartment(const ComApartment& outer)
{
    // S_OK means that this was the thread's first entry into COM. It holds because main creates
    // its apartment before any case runs.
    CHECK_EQ(outer.result(), S_OK);
    const ComApartment nested;
    // S_FALSE still counts as an entry and needs its own exit, which is why a nested apartment
    // cannot simply be ignored.
    CHECK_EQ(nested.result(), S_FALSE);
    // The thread stays single-threaded: a multithreaded apartment cannot be entered.
    const HRESULT other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CHECK_EQ(other, RPC_E_CHANGED_MODE);
    // A refused entry must not be balanced: an exit here would take away one that belongs to the
    // apartments above.
    if (SUCCEEDED(other))
        CoUninitialize();
}

void dpiScaling(int dpi)
{
    // Confirms that the DPI setting took effect in this process; the sizes below would mean
    // nothing without it.
    CHECK_EQ(int(GetDpiForSystem()), dpi);
    // At 144 DPI the factor is 144 / 96 = 1.5, so 10 becomes 15 and 1280x720 becomes 1920x1080; at
    // 120 it is 1.25, which gives 1600x900.
    const ScreenRect created = scaledWindowRect({10, 10}, 1280, 720);
    // At 120 DPI 12.5 is cut to 12.
    const ScreenRect expected = dpi == 144 ? ScreenRect{15, 15, 15 + 1920, 15 + 1080}
        : dpi == 120                       ? ScreenRect{12, 12, 12 + 1600, 12 + 900}
                                           : ScreenRect{10, 10, 10 + 1280, 10 + 720};
    CHECK_EQ(created, expected);

    // The main window takes that rectangle as a whole, frame and title bar included, before it
    // is shown.
    const HWND window = CreateWindowExW(0, L"Static", L"main", WS_OVERLAPPEDWINDOW, 200, 150, 300,
        200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window was created elsewhere and at another size, so it matches only if it is both moved
    // and resized.
    CHECK(placeWindow(window, {10, 10}, 1280, 720));
    CHECK_EQ(windowRect(window), expected);
    CHECK(!IsWindowVisible(window));
    RECT client{};
    GetClientRect(window, &client);
    // A client area smaller than the expected size shows that the size was applied to the whole
    // window.
    CHECK(client.right < expected.width() && client.bottom < expected.height());
    DestroyWindow(window);
}

// The accessibility setting "Make text bigger", in percent, as the factor the views scale text by.
void textScale()
{
    const SavedUserValue setting(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor");
    setting.erase();
    CHECK_EQ(userTextScaleFactor(), 1.0);
    // The accepted range is 100 to 225 percent; the values just outside it, and 0, fall back to
    // 1.0 and are not clamped to the nearest bound.
    const struct
    {
        DWORD percent;
        double factor;
    } cases[] = {{100, 1.0}, {150, 1.5}, {200, 2.0}, {225, 2.25}, {99, 1.0}, {226, 1.0}, {0, 1.0}};
    for (const auto& each : cases) {
        setting.set(each.percent);
        // Exact comparison is fine here, because these factors have exact binary forms.
        CHECK_EQ(userTextScaleFactor(), each.factor);
    }
}

// What the main window's procedure passes on of the system's messages.
SystemChangeActions* systemChanges = nullptr;

LRESULT CALLBACK systemChangeProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Empty except while systemChangeMessages has its actions in place, so messages sent while the
    // window is created or destroyed are not counted. The default procedure runs in either case.
    if (systemChanges)
        handleSystemChange(MSG{window, message, wparam, lparam, 0, {}}, *systemChanges);
    return DefWindowProcW(window, message, wparam, lparam);
}

// A font installed while the program runs, and a changed text size, reach the program as the
// system announces them to every top-level window.
void systemChangeMessages()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = systemChangeProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TavrinSystemChanges";
    RegisterClassW(&windowClass);
    // The window needs no parent, because a broadcast goes to top-level windows; it need not be
    // visible for that.
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"changes",
        WS_OVERLAPPEDWINDOW, 30, 30, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    int reloads = 0;
    std::vector<double> scales;
    SystemChangeActions actions{
        [&] { ++reloads; }, [&](double factor) { scales.push_back(factor); }};
    // Set after the window exists, and cleared below before the window is destroyed, since the
    // pointer leads to a local object.
    systemChanges = &actions;

    // An installer adds a font file (one the build hands the test) and tells every window.
    const wchar_t* given = _wgetenv(L"TAVRIN_TEST_FONT");
    // Without the variable the path is empty; the check reports it, and the copy and the font call
    // then fail without ending the case.
    const std::filesystem::path source = given ? given : L"";
    CHECK(!source.empty());
    const std::filesystem::path folder = testFolder(L"tavrin-font-install");
    std::filesystem::create_directories(folder);
    const std::filesystem::path installed = folder / L"installed.ttf";
    std::error_code error;
    std::filesystem::copy_file(source, installed, error);
    CHECK(AddFontResourceExW(installed.c_str(), 0, nullptr) > 0);
    DWORD_PTR result = 0;
    // The broadcast waits for the receivers, and a window of this same thread is called directly,
    // so the count can be read on the next line without pumping messages. The timeout keeps
    // another program's hung window from stalling the test.
    SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    CHECK_EQ(reloads, 1);
    // The font is released before the folder is deleted, as a loaded font can keep its file in
    // use.
    RemoveFontResourceExW(installed.c_str(), 0, nullptr);

    const SavedUserValue setting(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor");
    setting.set(175);
    // The message carries no value, so the factor must be read afresh from the registry: 175
    // percent becomes 1.75.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    // One message must lead to exactly one call.
    CHECK_EQ(scales.size(), std::size_t(1));
    CHECK_EQ(scales.empty() ? 0.0 : scales.front(), 1.75);

    systemChanges = nullptr;
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    std::filesystem::remove_all(folder, error);
}

void presentation(int dpi)
{
    const HWND window = makeWindow(L"presentation", 50, 60, 800, 600);
    Protection host(window);
    CHECK_EQ(int(GetDpiForWindow(window)), dpi);

    // The placement and style are taken before the first change; the checks after "normal" compare
    // against them.
    const WINDOWPLACEMENT before = placementOf(window);
    const LONG_PTR normalStyle = styleOf(window);
    const MONITORINFO monitor = monitorOf(window);

    host.protection.present("cover");
    pumpMessages();
    CHECK_EQ(windowRect(window), fromRect(monitor.rcMonitor));
    // The window was opened near the origin, so its monitor is the primary one, whose rectangle
    // starts at 0, 0.
    CHECK_EQ(fromRect(monitor.rcMonitor),
        (ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
    CHECK(isTopmost(window));
    CHECK((styleOf(window) & (WS_POPUP | WS_VISIBLE)) == (WS_POPUP | WS_VISIBLE));
    CHECK((styleOf(window) & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) == 0);
    CHECK_EQ(GetForegroundWindow(), window);

    const ScreenRect coverRect = windowRect(window);
    // Covering twice must change nothing. It must not replace the remembered placement with the
    // cover's own either, or the return to "normal" below would fail.
    host.protection.present("cover");
    pumpMessages();
    CHECK_EQ(windowRect(window), coverRect);

    // The small timer does not take the focus from the window that has it.
    const HWND other = makeWindow(L"other", 100, 100, 200, 150);
    // Another window is put in front first, so that the later check can tell whether the small
    // timer took the foreground.
    SetForegroundWindow(other);
    pumpMessages();
    host.protection.present("mini");
    pumpMessages();
    // The sizes are given for 96 DPI: 340x118 with a margin of 16 becomes 510x177 with a margin of
    // 24 at 144 DPI. The window sits in the lower right corner of the work area, so it does not
    // cover the taskbar.
    const int width = MulDiv(340, dpi, 96);
    const int height = MulDiv(118, dpi, 96);
    const int margin = MulDiv(16, dpi, 96);
    const RECT work = monitor.rcWork;
    const ScreenRect mini{int(work.right) - margin - width, int(work.bottom) - margin - height,
        int(work.right) - margin, int(work.bottom) - margin};
    CHECK_EQ(windowRect(window), mini);
    // The calculation is also checked by itself, so a wrong rectangle can be told from a wrong
    // move of the window.
    CHECK_EQ(WindowsProtection::miniRect(fromRect(work), dpi), mini);
    CHECK_EQ(mini.width(), dpi == 144 ? 510 : 340);
    CHECK(isTopmost(window));
    CHECK((styleOf(window) & WS_CAPTION) == 0);
    CHECK_EQ(GetForegroundWindow(), other);

    host.protection.present("normal");
    pumpMessages();
    const WINDOWPLACEMENT after = placementOf(window);
    CHECK_EQ(fromRect(after.rcNormalPosition), fromRect(before.rcNormalPosition));
    CHECK_EQ(after.showCmd, before.showCmd);
    // rcNormalPosition is relative to the work area and the window rectangle to the screen; the
    // two agree only while the work area begins at the screen's top left corner.
    CHECK_EQ(windowRect(window), fromRect(before.rcNormalPosition));
    CHECK_EQ(styleOf(window), normalStyle);
    CHECK(!isTopmost(window));

    // A maximised window comes back maximised, with the same restored rectangle.
    ShowWindow(window, SW_MAXIMIZE);
    pumpMessages();
    CHECK(IsZoomed(window));
    host.protection.present("cover");
    pumpMessages();
    // The cover is a plain window of the monitor's size, so the maximised state has to be
    // remembered apart from the rectangle.
    CHECK(!IsZoomed(window));
    // An empty mode means the same as "normal", as the mode read back below shows.
    host.protection.present("");
    pumpMessages();
    CHECK(IsZoomed(window));
    CHECK_EQ(fromRect(placementOf(window).rcNormalPosition), fromRect(before.rcNormalPosition));
    CHECK((styleOf(window) & WS_CAPTION) == WS_CAPTION);
    CHECK_EQ(host.protection.mode(), std::string("normal"));

    // No mode while normal: taken and put back at once.
    ShowWindow(window, SW_RESTORE);
    pumpMessages();
    const ScreenRect restored = windowRect(window);
    host.protection.present("");
    pumpMessages();
    CHECK_EQ(windowRect(window), restored);
    CHECK(!IsZoomed(window));

    DestroyWindow(other);
    DestroyWindow(window);
    // Lets what the closing windows leave in the queue be handled before the next case begins.
    pumpMessages();
}

void taskbarProgress()
{
    const HWND window = makeWindow(L"taskbar", 30, 30, 400, 300);
    // Declared outside the block so that it outlives the port, and its count can still be read
    // after the port has gone.
    FakeTaskbar taskbar(window);
    {
        Protection host(window, &taskbar);
        // The test's own reference and the one the port took.
        CHECK_EQ(taskbar.references, ULONG(2));

        // The arguments are the title, the total and what remains, so progress is 600 - 150 = 450
        // of 600.
        host.protection.taskbar("Tavrin", 600, 150);
        CHECK_EQ(taskbar.calls, (std::vector<std::string>{"state 2", "value 450/600"}));
        CHECK_EQ(windowText(window), std::wstring(L"Tavrin"));
        taskbar.calls.clear();

        // More time remaining than the total, 900 of 600, must read as no progress; an unsigned
        // 600 - 900 would wrap to a huge value.
        host.protection.taskbar("\xe0\xa6\x86\xe0\xa6\xb8\xe0\xa6\xb0", 600, 900);
        CHECK_EQ(taskbar.calls, (std::vector<std::string>{"state 2", "value 0/600"}));
        CHECK_EQ(windowText(window), std::wstring(L"\u0986\u09b8\u09b0"));
        taskbar.calls.clear();

        // A total of 0 clears the progress without sending a value, and an empty title puts the
        // program's name back.
        host.protection.taskbar("", 0, 0);
        CHECK_EQ(taskbar.calls, std::vector<std::string>{"state 0"});
        CHECK_EQ(windowText(window), std::wstring(L"Tavrin"));
    }
    // The port gave back its reference when the block ended.
    CHECK_EQ(taskbar.references, ULONG(1));

    // The system's own taskbar list, whether or not this system has one, still sets the title.
    {
        Win32WindowPort port(window);
        // Printed and not checked, because either answer is acceptable.
        std::printf("  the system %s a taskbar list\n", port.hasTaskbar() ? "has" : "has no");
        Win32AudioPort audio;
        Win32SessionPort session;
        WindowsProtection protection(port, audio, session);
        protection.taskbar("Fajr", 60, 30);
        protection.taskbar("", 0, 0);
        CHECK_EQ(windowText(window), std::wstring(L"Tavrin"));
    }
    DestroyWindow(window);
}

void adhanDevice()
{
    // The path is quoted because it may contain spaces, as this one does.
    CHECK_EQ(mciOpenCommand(L"C:\\Adhan\\fajr 1.mp3"),
        std::optional<std::wstring>(
            L"open \"C:\\Adhan\\fajr 1.mp3\" type mpegvideo alias tqAdhan"));
    // An empty path has nothing to open, a quote would end the quoted path early, and control
    // characters, 0x7f and 0x85 among them, are refused as well.
    for (const wchar_t* refused :
        {L"", L"C:\\a\".mp3", L"C:\\a\n.mp3", L"C:\\a\x7f.mp3", L"C:\\a\x85.mp3", L"C:\\a\t.mp3"})
        CHECK_EQ(mciOpenCommand(refused), std::optional<std::wstring>());

    Win32AudioPort audio;
    CHECK(!audio.open("C:\\no such folder\\adhan.mp3"));
    // Nothing is open: closing the alias fails and changes nothing.
    CHECK(mciSendStringW(L"close tqAdhan", nullptr, 0, nullptr) != 0);

    const HWND window = makeWindow(L"adhan", 20, 20, 300, 200);
    Protection host(window);
    // The expected value is an answer of false: a call that never answered would give an empty
    // result and fail the check.
    CHECK_EQ(answerOf([&](PortAnswer answer) {
        host.protection.playAdhan("C:\\no such folder\\adhan.mp3", answer);
    }),
        std::optional<bool>(false));
    CHECK(!host.protection.adhanOpen());
    CHECK_EQ(answerOf([&](PortAnswer answer) { host.protection.playAdhan("", answer); }),
        std::optional<bool>(false));

    // A file that is not audio: opening or playing fails, and the answer is false either way.
    const std::filesystem::path folder = testFolder(L"tavrin-adhan-test");
    std::filesystem::create_directories(folder);
    const std::filesystem::path noise = folder / L"noise.mp3";
    writeFile(noise, std::string(4096, '\x5a'));
    CHECK_EQ(answerOf([&](PortAnswer answer) {
        host.protection.playAdhan(utf8FromWide(noise.c_str()), answer);
    }),
        std::optional<bool>(false));
    host.protection.stopAdhan();
    CHECK(!host.protection.adhanOpen());
    // Even if the noise could be opened and only playing failed, the device must not stay open
    // under its alias.
    CHECK(mciSendStringW(L"close tqAdhan", nullptr, 0, nullptr) != 0);

    DestroyWindow(window);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void workstationLock()
{
    if (!runningUnderWine()) {
        // Only under Wine is the failing path safe to take: elsewhere the call locks the desk.
        std::printf("  not under Wine: the workstation lock is not called\n");
        return;
    }
    Win32SessionPort session;
    // Under Wine the lock is expected to fail, and the port has to pass that on as an answer of
    // false.
    CHECK_EQ(
        answerOf([&](PortAnswer answer) { session.lock(answer); }), std::optional<bool>(false));
}

// Starts this program again with the given arguments, its output on this one's; none on failure.
HANDLE startSelf(const std::wstring& arguments)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is quoted because it may contain spaces. The string is not const, since
    // CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Handles must be inheritable, the TRUE argument, for the child to use the standard handles
    // set above.
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
            &startup, &process))
        return nullptr;
    // The thread handle is not needed. The process handle goes to the caller, and succeeded()
    // closes it.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits for a program started by startSelf; true when it ended with exit code 0.
bool succeeded(HANDLE process)
{
    if (!process)
        return false;
    // A child still running after two minutes counts as failed; it is not ended here.
    const bool ended = WaitForSingleObject(process, 120000) == WAIT_OBJECT_0;
    // Starts as a failure, so an exit code that cannot be read does not pass for success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process, &exitCode);
    // The handle is used up by this call, so a caller must not wait on it again.
    CloseHandle(process);
    return ended && exitCode == 0;
}

// Starts this program again with the user's DPI setting at the given value.
bool runAtDpi(int dpi)
{
    const SavedUserValue logPixels(L"Control Panel\\Desktop", L"LogPixels");
    logPixels.set(DWORD(dpi));
    // The result is worked out, waiting for the child included, before logPixels goes out of
    // scope; the user's setting is thus put back only after the child has ended or the wait has
    // run out.
    return succeeded(startSelf(L"--dpi " + std::to_wstring(dpi)));
}

// Shared by storeWriters, which creates the event, and runStoreWriter, which opens it by name. The
// Local prefix limits the name to the current session, in which the children run too.
constexpr wchar_t storeRaceStart[] = L"Local\\tavrin-store-race-start";

// A writer of storeWriters, in a process of its own: waits for the start, then writes `count`
// keys "<name>.<i>" one after another.
int runStoreWriter(const std::wstring& path, const std::string& name, int count)
{
    const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, storeRaceStart);
    // The wait is bounded, so a writer whose parent never gives the start ends by itself.
    const bool started = start && WaitForSingleObject(start, 60000) == WAIT_OBJECT_0;
    if (start)
        CloseHandle(start);
    // The exit codes tell a missing start, 3, from a failed write, 2. The parent treats any code
    // but 0 as a failure.
    if (!started)
        return 3;
    DpapiStore store(path);
    try {
        for (int i = 0; i < count; ++i) {
            const std::string key = name + "." + std::to_string(i);
            // The value is made from the key, so the parent can check that each key still has its
            // own value.
            store.write(key, "value of " + key);
        }
    } catch (const std::exception& failure) {
        std::printf("writer %s: %s\n", name.c_str(), failure.what());
        return 2;
    }
    return 0;
}

// Processes writing one store at once lose none of each other's writes, and leave nothing but
// the store and its lock file behind.
void storeWriters()
{
    const std::filesystem::path folder = testFolder(L"tavrin-store-writers");
    const std::filesystem::path file = folder / DpapiStore::fileName;
    constexpr int writers = 3;
    constexpr int count = 20;
    // A manual-reset event, created unset and before the writers start: one SetEvent releases all
    // of them, and a writer that gets there late still finds it set.
    const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, storeRaceStart);
    CHECK(start);
    std::vector<HANDLE> processes;
    for (int i = 0; i < writers; ++i) {
        processes.push_back(startSelf(L"--store-writer \"" + file.wstring() + L"\" w"
            + std::to_wstring(i) + L" " + std::to_wstring(count)));
    }
    SetEvent(start);
    for (const HANDLE process : processes)
        CHECK(succeeded(process));
    // Closed only after the waits, because a slow writer could no longer open the event once its
    // last handle was gone.
    CloseHandle(start);

    const StringMap entries = DpapiStore(file.wstring()).readAll();
    // Three writers with 20 keys each must leave 60 entries; fewer would mean that one process
    // overwrote another's changes.
    CHECK_EQ(entries.size(), std::size_t(writers * count));
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < count; ++i) {
            const std::string key = "w" + std::to_string(w) + "." + std::to_string(i);
            const auto found = entries.find(key);
            // A missing key is compared as "lost", so the failure names what happened and nothing
            // is read past the end of the map.
            CHECK_EQ(
                found == entries.end() ? std::string("lost") : found->second, "value of " + key);
        }
    }
    CHECK_EQ(fileNames(folder),
        (std::vector<std::string>{".protected-store.dat.lock", "protected-store.dat"}));

    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    attachConsole();
    // Lives until main returns and must be the thread's first entry into COM, which the COM
    // apartment case checks.
    const ComApartment com;

    // The writer mode returns before any case runs and before the totals are printed; its exit
    // code is its whole result.
    if (argc == 5 && std::wstring(argv[1]) == L"--store-writer")
        return runStoreWriter(argv[2], utf8FromWide(argv[3]), _wtoi(argv[4]));

    const bool child = argc == 3 && std::wstring(argv[1]) == L"--dpi";
    const int dpi = child ? _wtoi(argv[2]) : 96;
    std::printf("Win32 layer at %d DPI\n", dpi);

    // These cases do not depend on the DPI, so the children skip them.
    if (!child) {
        runCase("text conversions", textConversions);
        runCase("command-line arguments", commandLines);
        runCase("store text", stringMapText);
        runCase("protected store", protectedStore);
        runCase("protected store writers", storeWriters);
        runCase("title-bar theme", titleBarTheme);
        runCase("resources", resources);
        runCase("COM apartment", [&] { comApartment(com); });
        runCase("taskbar progress", taskbarProgress);
        runCase("adhan device", adhanDevice);
        runCase("workstation lock", workstationLock);
    }
    runCase("DPI scaling", [&] { dpiScaling(dpi); });
    // Presentation's sizes are checked at 96 and 144 DPI.
    if (dpi != 120)
        runCase("presentation", [&] { presentation(dpi); });
    // The children are started from this branch, which a child does not enter, so they do not
    // start further processes.
    if (!child) {
        runCase("text scale", textScale);
        runCase("system change messages", systemChangeMessages);
        // However many checks fail in the child, they count here as one; the child prints its own
        // failures and totals to the same output.
        runCase("presentation at 144 DPI", [&] { CHECK(runAtDpi(144)); });
        runCase("DPI scaling at 120 DPI", [&] { CHECK(runAtDpi(120)); });
    }

    std::printf("%s%d checks, %d failed\n", child ? "  " : "", checkCount, failureCount);
    // For a child this is what runAtDpi reads, so a failure there also fails the parent's run.
    return failureCount == 0 ? 0 : 1;
}

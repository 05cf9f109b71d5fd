/*
 * Converts text between UTF-16 and UTF-8 and splits the command line into UTF-8 arguments. Both
 * conversions call the system twice, first to measure and then to fill a buffer of that size.
 */
#include "win32_text.h"

#include <windows.h>

#include <shellapi.h>

std::string utf8FromWide(const wchar_t* text)
{
    if (!text)
        return {};
    const int length = WideCharToMultiByte(
        CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminating zero, so 1 is the empty text.
    if (length <= 1)
        return {};
    std::string utf8(std::size_t(length), '\0');
    if (WideCharToMultiByte(
            CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(), length, nullptr, nullptr)
        == 0)
        return {};
    // Drops the terminating zero that was counted: "ab" measures 3 and ends as 2 bytes.
    utf8.resize(std::size_t(length) - 1);
    return utf8;
}

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = int(text.size());
    // With an explicit size no terminator is expected or counted, so the view need not end in
    // zero.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromWide(split[i]));
    // The array and its strings share one block, so a single free, after the last copy, releases
    // them all.
    LocalFree(split);
    return arguments;
}

std::vector<std::string> commandLineArguments()
{
    return argumentsFromCommandLine(GetCommandLineW());
}

#pragma once
// Text between the system's UTF-16 and the UTF-8 of the rest of the program, and the process's
// command-line arguments.

#include <string>
#include <string_view>
#include <vector>

// Strict: no text, empty text and text that is not valid UTF-16 (an unpaired surrogate) all give
// the empty string.
std::string utf8FromWide(const wchar_t* text);
// Lenient: invalid sequences become the replacement character.
std::wstring wideFromUtf8(std::string_view text);

// The arguments after the program's own name, split as the system splits a command line; an
// argument that is not valid text becomes an empty string in its place, and a line that cannot
// be split gives no arguments.
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);
std::vector<std::string> commandLineArguments();

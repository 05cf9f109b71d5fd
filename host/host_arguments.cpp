/*
 * Copies argv into owned strings, keeping their positions, and lends them out again as mutable C
 * pointers.
 */
#include "host_arguments.h"

#include <QUtf8StringView>

std::vector<std::string> utf8Arguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        arguments.push_back(QUtf8StringView(argument).isValidUtf8() ? argument : std::string());
    }
    return arguments;
}

ArgumentVector::ArgumentVector(std::vector<std::string> arguments)
    : m_arguments(std::move(arguments))
{
    for (std::string& argument : m_arguments)
        m_pointers.push_back(argument.data());
    // Ends the array as argv does: values()[count()] is null and not counted.
    m_pointers.push_back(nullptr);
}

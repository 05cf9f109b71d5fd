#pragma once
// The entry point's arguments: those after the program's own name, as UTF-8. An argument that is
// not valid text becomes an empty string in its place.

#include <string>
#include <vector>

std::vector<std::string> utf8Arguments(int argc, const char* const* argv);

// A C-style argument vector over a list of strings, for handing them on as argc and argv.
class ArgumentVector
{
public:
    explicit ArgumentVector(std::vector<std::string> arguments);

    int count() const { return int(m_arguments.size()); }
    char** values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};

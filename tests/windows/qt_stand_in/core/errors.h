#pragma once
// The application's errors.h draws in the JSON library and Qt for the other failure types; the
// DNS message code throws ArgumentError alone, defined here exactly as there.

#include <stdexcept>

// An argument that the callee refuses.
class ArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

#pragma once
// The failure of a refused argument, on its own so that code built without Qt, as the DNS filter's
// message code is for its test under Wine, can throw it too.

#include <stdexcept>

// An argument that the callee refuses.
class ArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

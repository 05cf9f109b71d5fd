#pragma once
// The Salah dashboard's shared pieces.

#include <string>
#include <string_view>

// The display name of a prayer key before translation: "Fajr" … "Isha" for the five obligatory
// prayers, any other key unchanged.
std::string salahName(std::string_view key);

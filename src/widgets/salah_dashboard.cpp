#include "widgets/salah_dashboard.h"

std::string salahName(std::string_view key)
{
    if (key == "fajr")
        return "Fajr";
    if (key == "dhuhr")
        return "Dhuhr";
    if (key == "asr")
        return "Asr";
    if (key == "maghrib")
        return "Maghrib";
    if (key == "isha")
        return "Isha";
    return std::string(key);
}

// How long one profile's prayer times take to compute over a run of days (the profile read once,
// then read anew for each day; the best of five runs), and optionally the times themselves, one
// JSON line per day:
//   prayer_times --profile '<profile JSON>' --from YYYY-MM-DD --days N [--methods FILE] [--print]

#include "core/assets.h"
#include "core/json.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: prayer_times --profile '<profile JSON>' --from YYYY-MM-DD --days N "
        "[--methods FILE] [--print]\n");
    return 2;
}

std::optional<QByteArray> readFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

Json dayLine(year_month_day date, const PrayerDay& day)
{
    Json line = Json::object();
    line["date"] = prayerDate(date);
    Json clock = Json::object();
    for (const auto name : PrayerDay::names) {
        if (const auto text = day.clock(name))
            clock[std::string(name)] = *text;
    }
    line["clock"] = std::move(clock);
    line["missing"] = day.missing();
    return line;
}

year_month_day dayAt(year_month_day first, long offset)
{
    return year_month_day(sys_days(first) + std::chrono::days(offset));
}

} // namespace

int main(int argc, char** argv)
{
    const char* profileText = nullptr;
    const char* fromText = nullptr;
    const char* methodsPath = nullptr;
    long dayCount = -1;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--profile") && hasValue)
            profileText = argv[++i];
        else if (!std::strcmp(argv[i], "--from") && hasValue)
            fromText = argv[++i];
        else if (!std::strcmp(argv[i], "--days") && hasValue)
            dayCount = std::strtol(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--methods") && hasValue)
            methodsPath = argv[++i];
        else if (!std::strcmp(argv[i], "--print"))
            print = true;
        else
            return usage();
    }
    if (!profileText || !fromText || dayCount < 0)
        return usage();

    const auto profile = parseJson(std::string_view(profileText));
    const auto from = parseIsoDateTime(fromText);
    if (!profile || !profile->is_object() || !from || std::strlen(fromText) != 10) {
        std::fprintf(stderr, "prayer_times: the profile must be a JSON object and --from a date\n");
        return 2;
    }
    const auto methodBytes = methodsPath
        ? readFile(methodsPath)
        : bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    const auto decoded = methodBytes ? parseJson(*methodBytes) : std::nullopt;
    if (!decoded) {
        std::fprintf(stderr, "prayer_times: the method table cannot be read\n");
        return 2;
    }
    const Json methods = object(*decoded);
    ZoneDb::initialize();

    const year_month_day first = from->civil.date();
    std::vector<PrayerDay> days;
    days.reserve(size_t(dayCount));
    try {
        // The profile is read once, as a view that shows a run of days reads it.
        const auto times = ProfilePrayerTimes::read(*profile, methods);
        if (!times) {
            std::fprintf(
                stderr, "prayer_times: the profile has no numeric latitude and longitude\n");
            return 1;
        }
        // The whole run once untimed first: the zone database loads its data on first use, and
        // the figure is meant to show the steady cost of a day. Then the best of a few runs, as
        // other work on the machine only ever adds time.
        for (long i = 0; i < std::max(dayCount, 1L); ++i)
            times->day(dayAt(first, i));
        constexpr int runs = 5;
        nanoseconds elapsed = nanoseconds::max();
        for (int run = 0; run < runs; ++run) {
            days.clear();
            const auto started = steady_clock::now();
            for (long i = 0; i < dayCount; ++i)
                days.push_back(times->day(dayAt(first, i)));
            elapsed = std::min(elapsed, duration_cast<nanoseconds>(steady_clock::now() - started));
        }

        // The same days with the profile read anew for each, as a single day's caller does.
        nanoseconds single = nanoseconds::max();
        for (int run = 0; run < runs; ++run) {
            const auto started = steady_clock::now();
            for (long i = 0; i < dayCount; ++i)
                prayerForProfile(*profile, dayAt(first, i), methods);
            single = std::min(single, duration_cast<nanoseconds>(steady_clock::now() - started));
        }

        if (print) {
            for (long i = 0; i < dayCount; ++i) {
                const auto line = dayLine(dayAt(first, i), days[size_t(i)]);
                std::printf("%s\n", dumpJson(line).c_str());
            }
        }
        std::printf("computed %ld days in %lld us (%lld ns/day)\n", dayCount,
            static_cast<long long>(elapsed.count() / 1000),
            static_cast<long long>(dayCount > 0 ? elapsed.count() / dayCount : 0));
        std::printf("prayerForProfile one day at a time: %lld ns/day\n",
            static_cast<long long>(dayCount > 0 ? single.count() / dayCount : 0));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "prayer_times: %s\n", failure.what());
        return 1;
    }
    return 0;
}

/*
 * The constructor fills in one plausible day and serve() turns it into replies on the fake
 * service. Most routes answer their field as it is; the salah route also dates its records for the
 * day asked. Tests change the fields first and call serve() afterwards.
 */
#include "support/salah_service.h"

#include <QUrlQuery>

SalahServiceDay::SalahServiceDay()
{
    profile = Json { { "latitude", 51.5074 }, { "longitude", -0.1278 },
        { "timezone", "Europe/London" }, { "city_label", "London, United Kingdom" },
        { "calculation_method", "mwl" }, { "madhab", "shafi" } };
    // The second kind has neither labels nor "attached_to", so code that reads this list has to
    // manage without them.
    kinds = Json { { "voluntary",
        Json::array({ Json { { "key", "sunnah_fajr" }, { "labels", { { "en", "Sunnah of Fajr" } } },
                          { "rakat", 2 }, { "standing", "rawatib" }, { "attached_to", "fajr" },
                          { "is_active", true } },
            Json { { "key", "witr" }, { "rakat", 3 }, { "standing", "nafl" },
                { "is_active", true } } }) } };
    // The percent is rounded: 1234 of 2000 is 61.7, given as 62.
    counts = Json { { "lifetime_completed", 1234 },
        { "lifetime_progress",
            { { "start", "2025-01-01" }, { "end", "2026-03-14" }, { "completed", 1234 },
                { "applicable", 2000 }, { "percent", 62 } } },
        { "voluntary", Json::object() } };
    // The doubled braces matter: a list of key and value pairs becomes an object, while a single
    // {"arabic", "..."} would become an array of two strings.
    guidance = Json { { "enabled", true },
        { "items",
            Json::array({ Json { { "arabic_available", true },
                { "arabic", Json::array({ { { "arabic", "إِنَّ الصَّلَاةَ" } } }) },
                { "translations",
                    Json::array({ { { "locale", "en" }, { "available", true },
                        { "translator", "Sahih International" },
                        { "ayahs", Json::array({ { { "text", "Indeed, prayer prohibits." } } }) } } }) },
                { "reference", "Al-Ankabut 29:45" } } }) } };
}

QString SalahServiceDay::path(const char* path)
{
    return QStringLiteral("/api/v1") + QString::fromUtf8(path);
}

void SalahServiceDay::serve(FakeService& fake) const
{
    fake.on("GET", path("/prayer/profile"), FakeReply::json(200, profile));
    fake.on("GET", path("/worship/prayer-kinds"), FakeReply::json(200, kinds));
    fake.on("GET", path("/worship/voluntary-prayer"), FakeReply::json(200, voluntary));
    fake.on("GET", path("/worship/prayer-plans"), FakeReply::json(200, plans));
    // The handler keeps its own copy, so it does not depend on this object's lifetime, and a later
    // change to `records` does not reach it.
    const Json dayRecords = records;
    fake.on("GET", path("/worship/salah"), [dayRecords](const FakeRequest& request) {
        // Only "start" is read. The same records answer whatever range is asked, and one with its
        // own "prayer_date" keeps it even when that lies outside.
        const std::string day = QUrlQuery(request.query)
                                    .queryItemValue(QStringLiteral("start"))
                                    .toStdString();
        // Dates go into a fresh copy for each request; otherwise the first day asked would stick
        // to the records for every later day.
        Json list = dayRecords;
        for (Json& record : list) {
            if (record.is_object() && !record.contains("prayer_date"))
                record["prayer_date"] = day;
        }
        return FakeReply::json(200, list);
    });
    fake.on("GET", path("/worship/day-activity"), FakeReply::json(200, activity));
    fake.on("GET", path("/worship/exemptions"), FakeReply::json(200, exemptions));
    fake.on("GET", path("/worship/dashboard-counts"), FakeReply::json(200, counts));
    fake.on("GET", path("/worship/guidance/salah"), FakeReply::json(200, guidance));
}

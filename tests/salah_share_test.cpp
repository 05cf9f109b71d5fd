// The Share Salah model: which offer a mode and its switches pick, what of it the selection
// keeps, which prayers a selection speaks of, the registration body, and one creation per
// selection while a panel is open.

#include "core/errors.h"
#include "core/salah_share.h"

#include "support/settle.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {

// Offers default to 2026-03-14, the same day nearly all the tests ask for, so an offer matches by
// date unless a test asks for another day.
Json offer(const char* key, Json parameters, const char* day = "2026-03-14")
{
    return Json{{"milestone_key", key}, {"achieved_on", day}, {"parameters", parameters}};
}

// When both offers are present the kept one comes first in the array. A result of prayer_at_mosque
// therefore has to come from the switch, not from taking the first offer that fits.
Json asrOffers(bool withKept, bool withMosque)
{
    Json offers = Json::array();
    if (withKept)
        offers.push_back(offer("milestone.prayer_kept", {{"prayer", "asr"}, {"place", "home"}}));
    if (withMosque) {
        offers.push_back(offer("milestone.prayer_at_mosque",
            {{"prayer", "asr"}, {"mosque_page_id", "p9"}, {"mosque_name", "Baitul"}}));
    }
    return offers;
}

// The slots are listed as isha, fajr, asr, out of prayer order, and fajr carries a note the
// selection is expected to drop. Only three of the five daily prayers have a slot, which matters
// where a test counts the prayers of the whole day.
Json dayOffer()
{
    return offer("milestone.day_in_congregation",
        {{"in_congregation", 4}, {"at_home", 1},
            {"slots",
                {{"isha", {{"place", "mosque"}, {"recorded", {{"timing", "on_time"}}}}},
                    {"fajr", {{"place", "home"}, {"note", "x"}}},
                    {"asr", {{"place", "mosque"}}}}}});
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Because Q_OBJECT sits in a source file, the moc output has to be included at the
// end.
class SalahShareTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onePrayerPrefersByTheSwitches_data()
    {
        QTest::addColumn<bool>("withKept");
        QTest::addColumn<bool>("withMosque");
        QTest::addColumn<bool>("mosque");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both, mosque on") << true << true << true
                                         << "milestone.prayer_at_mosque";
        QTest::newRow("both, mosque off") << true << true << false << "milestone.prayer_kept";
        // The switch is a preference and not a filter: turned off, it still yields the mosque
        // offer when no kept offer competes with it.
        QTest::newRow("mosque alone, mosque off")
            << false << true << false << "milestone.prayer_at_mosque";
        QTest::newRow("none") << false << false << true << "";
    }

    void onePrayerPrefersByTheSwitches()
    {
        QFETCH(bool, withKept);
        QFETCH(bool, withMosque);
        QFETCH(bool, mosque);
        QFETCH(QString, expected);
        SalahOfferChoices choices;
        choices.chosen = "asr";
        choices.mosque = mosque;
        const auto selection
            = selectSalahOffer(asrOffers(withKept, withMosque), "2026-03-14", "one", choices);
        QCOMPARE(selection ? QString::fromStdString((*selection)["milestone_key"]) : QString(),
            expected);
    }

    void theMosqueSelectionCarriesItsName()
    {
        SalahOfferChoices choices;
        choices.chosen = "asr";
        const auto selection
            = selectSalahOffer(asrOffers(false, true), "2026-03-14", "one", choices);
        QVERIFY(selection);
        // The mosque name leaves the parameters and becomes display_mosque_name at the top level.
        // The comparison is on dumped text, so key order counts as well as content.
        QCOMPARE(dumpJson(*selection),
            R"({"display_mosque_name":"Baitul","milestone_key":"milestone.prayer_at_mosque",)"
            R"("parameters":{"prayer":"asr","mosque_page_id":"p9"},"achieved_on":"2026-03-14"})");
        // The registration body is the selection without display_mosque_name; the mosque is
        // identified there by mosque_page_id alone.
        QCOMPARE(dumpJson(salahMilestonePayload(*selection)),
            R"({"milestone_key":"milestone.prayer_at_mosque",)"
            R"("parameters":{"prayer":"asr","mosque_page_id":"p9"},"achieved_on":"2026-03-14"})");
    }

    void customTrimsADayOffer()
    {
        SalahOfferChoices choices;
        choices.custom = {"fajr", "isha"};
        const auto selection
            = selectSalahOffer(Json::array({dayOffer()}), "2026-03-14", "custom", choices);
        QVERIFY(selection);
        // Trimming turns the day offer into day_prayers_kept: asr goes because it was not chosen,
        // the two counts and the fajr note go too, and a prayers list is added. Isha keeps its
        // recorded timing, and fajr now precedes isha.
        QCOMPARE(dumpJson(*selection),
            R"({"milestone_key":"milestone.day_prayers_kept","parameters":{"slots":)"
            R"({"fajr":{"place":"home"},"isha":{"place":"mosque","recorded":{"timing":"on_time"}}},)"
            R"("prayers":["fajr","isha"]},"achieved_on":"2026-03-14"})");
        QCOMPARE(sharedPrayers(*selection), (std::vector<std::string>{"fajr", "isha"}));
    }

    void nothingFits_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("emptyCustom");
        QTest::newRow("custom, empty set") << "custom" << "2026-03-14" << true;
        QTest::newRow("another day") << "day" << "2026-03-15" << false;
        QTest::newRow("unknown mode") << "week" << "2026-03-14" << false;
        QTest::newRow("voluntary without one") << "voluntary" << "2026-03-14" << false;
    }

    void nothingFits()
    {
        QFETCH(QString, mode);
        QFETCH(QString, day);
        QFETCH(bool, emptyCustom);
        SalahOfferChoices choices;
        // Every row but the first gets a chosen prayer, so an empty custom set cannot be what
        // makes those rows fail.
        if (!emptyCustom)
            choices.custom = {"fajr"};
        choices.chosen = "witr";
        QVERIFY(!selectSalahOffer(
            Json::array({dayOffer()}), day.toStdString(), mode.toStdString(), choices));
    }

    void switchesDropDetails()
    {
        const Json offers = Json::array({offer("milestone.prayer_kept",
            {{"prayer", "fajr"}, {"place", "home"},
                {"extras", Json::array({{{"prayer_key", "witr"}, {"rakat", 3}, {"note", "x"}},
                               {{"rakat", 2}}, "text"})},
                {"recorded", {{"prayed_at", "2026-03-14T23:12:00Z"}, {"activities", {"dua"}}}}})});
        SalahOfferChoices choices;
        choices.chosen = "fajr";
        const auto everything = selectSalahOffer(offers, "2026-03-14", "one", choices);
        QVERIFY(everything);
        // Of three extras only the witr entry survives, without its note. The entry lacking a
        // prayer_key and the bare string are dropped rather than failing the selection.
        QCOMPARE(dumpJson((*everything)["parameters"]["extras"]),
            R"([{"prayer_key":"witr","rakat":3}])");
        choices.time = false;
        choices.extras = false;
        choices.place = false;
        const auto bare = selectSalahOffer(offers, "2026-03-14", "one", choices);
        QVERIFY(bare);
        // With all three switches off only the prayer remains; the whole recorded object is gone,
        // activities included.
        QCOMPARE(dumpJson((*bare)["parameters"]), R"({"prayer":"fajr"})");
    }

    void theSelectionSharesNothingWithTheOffer()
    {
        Json offers = Json::array({dayOffer()});
        auto selection = selectSalahOffer(offers, "2026-03-14", "day");
        QVERIFY(selection);
        (*selection)["parameters"]["slots"]["fajr"]["place"] = "travel";
        // Writing travel into the selection must leave home in the offer, so one offer can serve
        // several selections in turn.
        QVERIFY(offers[0]["parameters"]["slots"]["fajr"]["place"] == Json("home"));
        // A day selection speaks of all five prayers although the offer has slots for only three,
        // so the count does not come from the slots.
        QCOMPARE(sharedPrayers(*selection).size(), std::size_t(5));
    }

    void keepCreatesOncePerSelection()
    {
        KeptSalahOffers kept;
        int creations = 0;
        const Json selection{{"milestone_key", "milestone.prayer_kept"}};
        // QCoro tasks start running when called, so the timer wait is what keeps the first
        // creation unfinished while the second call arrives. Without it the overlap would not be
        // tested.
        const auto create = [&creations]() -> QCoro::Task<Json> {
            ++creations;
            QTimer timer;
            timer.start(1);
            co_await timer;
            co_return Json{{"id", "m1"}};
        };
        // Both ask while the first creation still runs.
        auto first = kept.keep(selection, create);
        auto second = kept.keep(selection, create);
        const auto waiter = settle(std::move(second));
        const auto creator = settle(std::move(first));
        QCOMPARE(QString::fromStdString(waiter.value()), QStringLiteral("m1"));
        QCOMPARE(QString::fromStdString(creator.value()), QStringLiteral("m1"));
        // This call comes after the creation has finished, so it covers the remembered id instead
        // of the shared wait.
        QCOMPARE(QString::fromStdString(finish(kept.keep(selection, create))), QStringLiteral("m1"));
        QCOMPARE(creations, 1);
    }

    void aFailedCreationIsForgotten_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("reply without an id") << false;
        QTest::newRow("service failure") << true;
    }

    void aFailedCreationIsForgotten()
    {
        QFETCH(bool, throws);
        KeptSalahOffers kept;
        int creations = 0;
        const Json selection{{"milestone_key", "milestone.prayer_kept"}};
        // The exception is thrown inside the coroutine, so it is stored in the task and surfaces
        // when the task is awaited, not at the call.
        const auto failing = [&]() -> QCoro::Task<Json> {
            ++creations;
            if (throws)
                throw ApiFailure("server_error", 500);
            co_return Json{{"id", ""}};
        };
        const auto failed = settle(kept.keep(selection, failing));
        // A service failure keeps its own status, 500 here, while a reply without an id is
        // reported as 502.
        QCOMPARE(failed.failureStatus(), throws ? 500 : 502);
        QVERIFY(!kept.holds(selection));
        const auto working = [&]() -> QCoro::Task<Json> {
            ++creations;
            co_return Json{{"id", "m2"}};
        };
        QCOMPARE(QString::fromStdString(finish(kept.keep(selection, working))),
            QStringLiteral("m2"));
        // One failed and one working creation make two. Had the failure been remembered, the
        // second callback would not have run and the count would stay at 1.
        QCOMPARE(creations, 2);
    }
};

// The guiless main supplies a core application, which the timer's event loop needs, without
// requiring a display.
QTEST_GUILESS_MAIN(SalahShareTest)
#include "salah_share_test.moc"

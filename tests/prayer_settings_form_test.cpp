// The prayer settings form: the field rules (collapsed sections included), the city list and its
// search, the automatic flags, the PATCH body and the cached reply it closes with.

#include "core/assets.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "screens/salah/prayer_settings_form.h"

#include "support/prayer_fixtures.h"
#include "support/salah_panel_bench.h"
#include "support/settle.h"
#include "support/themed_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// The starting point for the form tests. Both automatic flags are on, only Fajr has an offset, and
// there is no elevation, so the tests can see what the form fills in by itself.
const Json profile = Json::parse(R"({"calculation_method": "karachi",
    "calculation_method_auto": true, "asr_method": "hanafi", "high_latitude_rule": "none",
    "high_latitude_rule_auto": true, "city_label": "Dhaka", "latitude": 23.8103,
    "longitude": 90.4125, "timezone": "Asia/Dhaka", "offsets": {"fajr": 2}})");

} // namespace

// The rule tests call the form's static functions directly. The others open the form on a
// SalahPanelBench, work its widgets by object name as a user would, and look at the PATCH requests
// the fake server recorded. A successful save completes the task that bench.open returned, while a
// refused or failed one leaves the form open.
class PrayerSettingsFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Done once for the whole run, ahead of the first form, so that text is measured and drawn
        // in the application's fonts.
        registerApplicationFonts();
        // Comes before the tests that look up time zones, both directly and through the timezone
        // field's rule.
        ZoneDb::initialize();
    }

    // The rows sit on a limit or just past it: latitude 90 is accepted and 90.5 refused, an angle
    // of 25 is accepted and 26 refused.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("latitude 90") << "latitude" << "90" << true;
        // The blanks are deliberate: spaces around a number do not make it invalid.
        QTest::newRow("latitude -90") << "latitude" << " -90 " << true;
        QTest::newRow("latitude 90.5") << "latitude" << "90.5" << false;
        // NaN is neither below -90 nor above 90, so a plain range comparison would let it through.
        // The rule has to refuse it separately.
        QTest::newRow("latitude NaN") << "latitude" << "NaN" << false;
        QTest::newRow("longitude 180") << "longitude" << "180" << true;
        QTest::newRow("longitude Infinity") << "longitude" << "Infinity" << false;
        QTest::newRow("elevation -500") << "elevation_m" << "-500" << true;
        QTest::newRow("elevation 9000.1") << "elevation_m" << "9000.1" << false;
        // Elevation must have a value, while an empty custom angle, a few rows below, is accepted.
        QTest::newRow("elevation empty") << "elevation_m" << "" << false;
        QTest::newRow("angle 25") << "custom_fajr_angle" << "25" << true;
        QTest::newRow("angle 26") << "custom_isha_angle" << "26" << false;
        QTest::newRow("angle empty") << "custom_isha_angle" << "" << true;
        // Inside the range but not a whole number of minutes, which is enough to refuse it.
        QTest::newRow("interval 15.5") << "custom_isha_interval_minutes" << "15.5" << false;
        QTest::newRow("interval 15") << "custom_isha_interval_minutes" << "15" << true;
        QTest::newRow("zone UTC") << "timezone" << "UTC" << true;
        QTest::newRow("zone unknown") << "timezone" << "Mars/Olympus" << false;
        QTest::newRow("zone empty") << "timezone" << "" << false;
        // The city is a free label, so even empty text passes.
        QTest::newRow("city anything") << "city_label" << "" << true;
    }
    void fieldRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // validate returns an error or nothing, so "no value" is the valid outcome and the result
        // is negated.
        QCOMPARE(!PrayerSettingsForm::validate(key.toStdString(), text).has_value(), valid);
    }

    // Whole minutes from -120 to 120, both ends included.
    void offsets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("-120") << "-120" << true;
        QTest::newRow("120") << "120" << true;
        QTest::newRow("121") << "121" << false;
        QTest::newRow("5.5") << "5.5" << false;
    }
    void offsets()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(!PrayerSettingsForm::validateOffset(text).has_value(), valid);
    }

    void everyListedCityIsARealZone()
    {
        const auto bytes = bundledAssets().read("assets/data/prayer-cities.json");
        QVERIFY(bytes);
        const Json cities = *parseJson(*bytes);
        // Catches a list that was cut short, which the loop below would otherwise pass.
        QVERIFY(cities.size() > 300);
        // The list's order matters: an empty search field offers the first entries, and
        // tappingTheCityFieldShowsCities expects Dhaka at the top.
        COMPARE_JSON(cities[0]["label"], Json("Dhaka"));
        // Unknown zones are collected instead of failing at the first, so that one run names them
        // all.
        QStringList unknown;
        for (const Json& city : cities) {
            if (!ZoneDb::contains(city["timeZone"].get<std::string>()))
                unknown.append(QString::fromStdString(city["timeZone"].get<std::string>()));
            // The same limits as the form's own latitude and longitude rules, so that choosing a
            // listed city cannot fill in a position the form then refuses.
            QVERIFY(std::abs(city["latitude"].get<double>()) <= 90);
            QVERIFY(std::abs(city["longitude"].get<double>()) <= 180);
            QVERIFY(city["country"].is_string() && city["label"].is_string());
        }
        // Compared as joined text, so a failure prints the zone names and not just a count.
        QCOMPARE(unknown.join(" "), QString());
    }

    // What is typed is in lower case, and the expected city must come first among the matches, not
    // merely be one of them.
    void theCitiesUsersLookForFirstAreListed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("zone");
        QTest::newRow("Makkah") << "makkah" << "Makkah" << "Saudi Arabia" << "Asia/Riyadh";
        QTest::newRow("Madinah") << "madinah" << "Madinah" << "Saudi Arabia" << "Asia/Riyadh";
        QTest::newRow("Jeddah") << "jeddah" << "Jeddah" << "Saudi Arabia" << "Asia/Riyadh";
        QTest::newRow("a capital sharing its zone") << "kuwait city" << "Kuwait City" << "Kuwait"
                                                    << "Asia/Kuwait";
        QTest::newRow("a capital of West Africa") << "niamey" << "Niamey" << "Niger"
                                                  << "Africa/Niamey";
        // The zone carries another city's name, so the zone alone could not lead a reader to this
        // entry.
        QTest::newRow("a large city") << "kano" << "Kano" << "Nigeria" << "Africa/Lagos";
        QTest::newRow("Tatarstan") << "kazan" << "Kazan" << "Russia" << "Europe/Moscow";
        QTest::newRow("Bashkortostan") << "ufa" << "Ufa" << "Russia" << "Asia/Yekaterinburg";
        QTest::newRow("Sabah") << "kota kinabalu" << "Kota Kinabalu" << "Malaysia"
                               << "Asia/Kuching";
        QTest::newRow("Mindanao") << "marawi" << "Marawi" << "Philippines" << "Asia/Manila";
    }

    void theCitiesUsersLookForFirstAreListed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, country);
        QFETCH(QString, zone);
        const Json cities = *parseJson(*bundledAssets().read("assets/data/prayer-cities.json"));
        // Searches the shipped list, so a row fails if the city is missing, or if another match is
        // placed ahead of it.
        const auto matches = PrayerSettingsForm::matchCities(cities, typed);
        QVERIFY(!matches.empty());
        COMPARE_JSON(matches[0]["label"], Json(utf8(label)));
        COMPARE_JSON(matches[0]["country"], Json(utf8(country)));
        COMPARE_JSON(matches[0]["timeZone"], Json(utf8(zone)));
    }

    void cityMatching()
    {
        // The longer raw string delimiter is needed because "Britain (UK)" contains a closing
        // bracket followed by a quote, which would end a plain raw string there.
        const Json cities = Json::parse(R"json([{"label": "Dhaka", "country": "Bangladesh"},
            {"label": "Khulna", "country": "Bangladesh"},
            {"label": "London", "country": "Britain (UK)"}])json");
        // Empty text filters nothing out.
        QCOMPARE(PrayerSettingsForm::matchCities(cities, "").size(), 3u);
        // Neither label contains "bangla": both cities are found through their country, and
        // capitals make no difference.
        QCOMPARE(PrayerSettingsForm::matchCities(cities, "BANGLA").size(), 2u);
        COMPARE_JSON(PrayerSettingsForm::matchCities(cities, "lon")[0]["label"], Json("London"));
        // An identifier without a known name is shown with its underscore as a space; a known one
        // gets its full name.
        QCOMPARE(PrayerSettingsForm::methodName("two_words"), "two words");
        QCOMPARE(PrayerSettingsForm::methodName("mwl"), "Muslim World League");
    }

    // An offset in a collapsed section still counts, so a bad one there must stop the save and
    // show its message.
    void offsetRefusedWhileCollapsed()
    {
        SalahPanelBench bench;
        QCoro::Task<Json> opened = bench.open(
            new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods()));
        bench.find<QLineEdit>("prayer-settings-offset-isha")->setText("121");
        // Proves that the section really is collapsed; with the field in view the test would show
        // nothing about hidden ones.
        QVERIFY(!bench.find("prayer-settings-offset-isha")->isVisible());
        bench.click("prayer-settings-save");
        // The expected message uses the true minus sign, not the hyphen that is typed into the
        // field.
        QCOMPARE(bench.find<QLabel>("prayer-settings-offset-isha-error")->text(),
            QStringLiteral("Use a value between −120 and 120"));
        QVERIFY(bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").isEmpty());
    }

    // Hidden custom angles stop no save; shown, they are checked.
    void customAnglesCountOnlyForTheCustomMethod()
    {
        SalahPanelBench bench;
        // Both added values break the rules: 30 is above the largest angle, and 15.5 is not a
        // whole number. The method is still karachi, so neither should matter yet.
        Json stale = profile;
        stale["custom_fajr_angle"] = 30;
        stale["custom_isha_interval_minutes"] = 15.5;
        // A failing reply keeps the form open after the first save, so the second half can go on
        // with the same form.
        bench.run.fake.on("PATCH", "/api/v1/prayer/profile", FakeReply::json(500, {}));
        QCoro::Task<Json> opened = bench.open(
            new PrayerSettingsForm(*bench.run.controller, stale, shippedPrayerMethods()));
        QVERIFY(!bench.find("prayer-settings-custom_fajr_angle")->isVisible());
        bench.click("prayer-settings-save");
        QTRY_COMPARE(bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").size(), 1);
        // The stale angle is not merely tolerated, it is left out of the body.
        QVERIFY(!bench.run.fake.requests("PATCH", "/api/v1/prayer/profile")
                     .last()
                     .json()
                     .contains("custom_fajr_angle"));
        // The first save has to finish before the next one, because a disabled button ignores
        // clicks.
        QTRY_VERIFY(bench.find("prayer-settings-save")->isEnabled());
        QVERIFY(!bench.find("prayer-settings-custom_fajr_angle-error")->isVisible());

        auto* method = bench.find<QComboBox>("prayer-settings-method");
        // Found by the method's identifier and not by its visible name; findData gives -1 when
        // there is none.
        const int custom = method->findData(QStringLiteral("custom"));
        QVERIFY(custom >= 0);
        method->setCurrentIndex(custom);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test sends it by hand.
        Q_EMIT method->activated(custom);
        QTRY_VERIFY(bench.find("prayer-settings-custom_fajr_angle")->isVisible());
        bench.click("prayer-settings-save");
        QCOMPARE(bench.find<QLabel>("prayer-settings-custom_fajr_angle-error")->text(),
            "Please check your details and try again.");
        QCOMPARE(bench.find<QLabel>("prayer-settings-custom_isha_interval_minutes-error")->text(),
            "Please check your details and try again.");
        // Still the one request from the first save: the second was stopped by the field rules
        // before anything was sent.
        QCOMPARE(bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").size(), 1);
    }

    // Goes through a whole visit: pick a suggested city, fail to save, save again, then check the
    // body sent, the result and the cache.
    void cityChoiceAndSave()
    {
        SalahPanelBench bench;
        const Json reply{{"timezone", "Asia/Dhaka"}, {"city_label", "Khulna"}, {"id", "p1"}};
        // Answers the first PATCH only; the reply registered after it serves the retry.
        bench.run.fake.once("PATCH", "/api/v1/prayer/profile",
            FakeReply::json(500, {{"code", "server_error"}}));
        bench.run.fake.on("PATCH", "/api/v1/prayer/profile", FakeReply::json(200, reply));
        auto* form = new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods());
        QCoro::Task<Json> opened = bench.open(form);
        // Suggestions are matched against this list, so typing has to wait until it is there.
        QTRY_VERIFY(!form->cities().empty());
        auto* city = bench.find<QLineEdit>("prayer-settings-city_label");
        // Without this the typed letters would be added to the profile's "Dhaka" and match no
        // city.
        city->clear();
        // Real key events count as editing by the user, which a setText call would not.
        QTest::keyClicks(city, "khul");
        QTRY_VERIFY(bench.find("prayer-settings-city-0"));
        bench.click("prayer-settings-city-0");
        QTRY_VERIFY(!form->showCities());
        // This value goes out as location_source in the body checked below.
        QCOMPARE(form->source(), "city_search");
        QCOMPARE(bench.find<QLineEdit>("prayer-settings-timezone")->text(), "Asia/Dhaka");
        // The profile has no elevation, yet the field must hold a number, since the rules refuse
        // an empty one.
        QCOMPARE(bench.find<QLineEdit>("prayer-settings-elevation_m")->text(), "0");
        // Picking the method already shown still turns its automatic flag off.
        auto* method = bench.find<QComboBox>("prayer-settings-method");
        QCOMPARE(method->currentData().toString(), "karachi");
        Q_EMIT method->activated(method->currentIndex());
        bench.click("prayer-settings-save");
        QTRY_VERIFY(bench.find("prayer-settings-failure")->isVisible());
        // A failed save does not close the form, so what was entered is still there for the retry.
        QVERIFY(!opened.isReady());
        bench.click("prayer-settings-save");
        // The form's result is the server's reply as received, not the values from its fields.
        COMPARE_JSON(settle(std::move(opened)).value(), reply);
        // The failed attempt was recorded too, so the retry is the last request.
        const Json sent = bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").last().json();
        // Khulna's position replaces Dhaka's, and offsets missing from the profile go out as 0.
        // Only the method's automatic flag is off; the high latitude one was not touched and stays
        // on.
        const Json expected = Json::parse(R"({"calculation_method": "karachi",
            "calculation_method_auto": false, "asr_method": "hanafi", "high_latitude_rule": "none",
            "high_latitude_rule_auto": true, "location_source": "city_search",
            "city_label": "Khulna", "timezone": "Asia/Dhaka", "latitude": 22.8456,
            "longitude": 89.5403, "elevation_m": 0.0,
            "offsets": {"fajr": 2, "dhuhr": 0, "asr": 0, "maghrib": 0, "isha": 0}})");
        // Compared as text because equality on values would treat 0 and 0.0 as the same number.
        QCOMPARE(sent.dump(), expected.dump());
        // The saved reply must also be what the controller now gives from its cache.
        const auto cached = settle(bench.run.controller->cachedPrayer());
        QVERIFY(cached.value());
        COMPARE_JSON(*cached.value(), reply);
    }

    // A tap opens the list even where it moves no cursor.
    void tappingTheCityFieldShowsCities_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");
        // Empty text matches the whole list of over 300 cities, so 8 is the most the form shows at
        // once.
        QTest::newRow("empty field") << "" << 8 << "Dhaka";
        QTest::newRow("past the end of the text") << "Khulna" << 1 << "Khulna";
    }
    void tappingTheCityFieldShowsCities()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        QFETCH(QString, first);
        SalahPanelBench bench;
        auto* form = new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods());
        QCoro::Task<Json> opened = bench.open(form);
        QTRY_VERIFY(!form->cities().empty());
        auto* city = bench.find<QLineEdit>("prayer-settings-city_label");
        city->setText(typed);
        // The cursor is already at the end, so a click beyond the text leaves it there and gives
        // the form no cursor movement to react to.
        QCOMPARE(city->cursorPosition(), int(typed.size()));
        // Setting the text from code must not open the list, or the click below would prove
        // nothing.
        QVERIFY(!form->showCities());
        // Six pixels in from the right edge, in the empty part of the field.
        QTest::mouseClick(city, Qt::LeftButton, {}, QPoint(city->width() - 6, city->height() / 2));
        QVERIFY(form->showCities());
        QCOMPARE(city->cursorPosition(), int(typed.size()));
        QTRY_VERIFY(bench.find("prayer-settings-city-0"));
        int shown = 0;
        // The rows are numbered from 0 without gaps, so the first name not found gives their
        // count.
        while (bench.find(QStringLiteral("prayer-settings-city-%1").arg(shown)))
            ++shown;
        QCOMPARE(shown, rows);
        // The button's text holds more than the city's name, so only its beginning is compared.
        QVERIFY2(bench.find<QAbstractButton>("prayer-settings-city-0")->text().startsWith(first),
            qPrintable(bench.find<QAbstractButton>("prayer-settings-city-0")->text()));
    }

    // Each suggestion is one entry: the city's name, and under it its time zone, smaller and in
    // the muted colour, so that the zone does not read as another city.
    // The application's normal text is the desktop's own size: 9 points (12 pixels at the usual
    // resolution, as offscreen) on most desktops, larger on some.
    void aSuggestionShowsItsZoneUnderItsName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("normalSize");
        // A size of 0 leaves the platform's font as it is; the last row sets 15 pixels instead.
        QTest::newRow("en") << "en" << 0;
        QTest::newRow("bn") << "bn" << 0;
        QTest::newRow("ar") << "ar" << 0;
        QTest::newRow("en, larger desktop text") << "en" << 15;
    }
    void aSuggestionShowsItsZoneUnderItsName()
    {
        QFETCH(QString, language);
        QFETCH(int, normalSize);
        setInterfaceLanguage(language);
        // A failed check returns from the function early. The guard puts English back even then,
        // for the later tests that compare English messages.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        const QFont platformFont = QApplication::font();
        // The application's font is shared by the whole run as well, so it is restored in the same
        // way.
        const auto restore = qScopeGuard([platformFont] { QApplication::setFont(platformFont); });
        if (normalSize) {
            QFont desktopFont = platformFont;
            desktopFont.setPixelSize(normalSize);
            // Set before the bench and the form are built, so their widgets start out with the
            // larger text.
            QApplication::setFont(desktopFont);
        }
        SalahPanelBench bench;
        // Under the application's own style sheet, on the window as the application sets it.
        const ThemedApplication themed(&bench.window);
        auto* form = new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods());
        QCoro::Task<Json> opened = bench.open(form);
        QTRY_VERIFY(!form->cities().empty());
        auto* city = bench.find<QLineEdit>("prayer-settings-city_label");
        city->clear();
        QTest::keyClicks(city, "khul");
        QTRY_VERIFY(bench.find("prayer-settings-city-0"));
        const auto* name = bench.find<QLabel>("prayer-settings-city-0-title");
        const auto* zone = bench.find<QLabel>("prayer-settings-city-0-subtitle");
        QVERIFY(name && zone);
        // The names stay as they are in the list, whichever language the interface uses.
        QCOMPARE(name->text(), "Khulna");
        QCOMPARE(zone->text(), "Asia/Dhaka");
        QTRY_VERIFY(zone->isVisible());
        // bottom() is the last row of pixels inside the label: with a top of 0 and a height of 16
        // it is 15, and a zone label directly below starts at 16.
        QVERIFY(zone->geometry().top() >= name->geometry().bottom());
        // QFontInfo gives the size really in use, whereas QFont::pixelSize returns -1 for a font
        // whose size was set in points.
        QVERIFY2(QFontInfo(zone->font()).pixelSize() < QFontInfo(name->font()).pixelSize(),
            qPrintable(QStringLiteral("%1 px under %2 px")
                           .arg(QFontInfo(zone->font()).pixelSize())
                           .arg(QFontInfo(name->font()).pixelSize())));
        const QColor muted = zone->palette().color(zone->foregroundRole());
        QCOMPARE(muted, form->palette().color(QPalette::PlaceholderText));
        // Needed beside the comparison above, which would also hold if the name were drawn in the
        // muted colour.
        QVERIFY(muted != name->palette().color(name->foregroundRole()));
    }

    // Bengali and Arabic, because their digits differ from the Latin ones the fields must not
    // show.
    void numberFieldsInTheInterfacesDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("bn") << "bn";
        QTest::newRow("ar") << "ar";
    }
    void numberFieldsInTheInterfacesDigits()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        SalahPanelBench bench;
        // The controller keeps a locale of its own, so it is set along with the interface's
        // language.
        bench.run.controller->chooseLocale(language);
        bench.run.fake.on("PATCH", "/api/v1/prayer/profile", FakeReply::json(200, profile));
        QCoro::Task<Json> opened = bench.open(
            new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods()));
        static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
        for (const char* name : {"prayer-settings-latitude", "prayer-settings-longitude",
                 "prayer-settings-elevation_m", "prayer-settings-offset-fajr",
                 "prayer-settings-offset-isha"}) {
            const QString shown = bench.find<QLineEdit>(QString::fromLatin1(name))->text();
            // An empty field has no Latin digits either, so it has to be ruled out separately.
            QVERIFY2(!shown.isEmpty() && !shown.contains(latinDigit), name);
        }
        // The profile's Fajr offset of 2, written in the reader's digits.
        QCOMPARE(bench.find<QLineEdit>("prayer-settings-offset-fajr")->text(),
            formatInteger(2, language));
        // What is typed counts, in Latin digits or in the reader's.
        bench.find<QLineEdit>("prayer-settings-offset-isha")->setText(QStringLiteral("-3"));
        // The other way of typing: 12 in the interface's own digits, where the Isha offset above
        // uses Latin ones.
        bench.find<QLineEdit>("prayer-settings-elevation_m")->setText(
            formatInteger(12, language));
        bench.click("prayer-settings-save");
        COMPARE_JSON(settle(std::move(opened)).value(), profile);
        const Json sent = bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").last().json();
        // This field was not edited, so the value went from number to localised text and back, and
        // must lose no decimals on the way.
        COMPARE_JSON(sent["latitude"], Json(23.8103));
        COMPARE_JSON(sent["elevation_m"], Json(12.0));
        COMPARE_JSON(sent["offsets"]["fajr"], Json(2));
        // The sign survives as well as the digit.
        COMPARE_JSON(sent["offsets"]["isha"], Json(-3));
    }

    // The location counterpart to the collapsed offset test, with a field the user can see.
    void locationIsCheckedBeforeSending()
    {
        SalahPanelBench bench;
        QCoro::Task<Json> opened = bench.open(
            new PrayerSettingsForm(*bench.run.controller, profile, shippedPrayerMethods()));
        // Half a degree past the limit. The other fields keep the profile's values, so this one
        // alone stops the save.
        bench.find<QLineEdit>("prayer-settings-latitude")->setText("90.5");
        bench.click("prayer-settings-save");
        QCOMPARE(bench.find<QLabel>("prayer-settings-latitude-error")->text(),
            "Please check your details and try again.");
        // The check comes before the network: a refused form sends nothing.
        QVERIFY(bench.run.fake.requests("PATCH", "/api/v1/prayer/profile").isEmpty());
    }
};

// The form is made of widgets, so this needs the main function that creates a QApplication.
QTEST_MAIN(PrayerSettingsFormTest)
#include "prayer_settings_form_test.moc"

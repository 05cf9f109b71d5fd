// The prayer record form and its nafl chooser, opened as panels against the fake service: the
// body of the save in key order, the automatic Qada after the window, the count checks, the session
// guard, the actual-time choice and its refusals, past days and states that were not performed.

#include "core/number_format.h"
#include "core/prayer_timing.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/salah/nafl_rakat_form.h"
#include "screens/salah/prayer_record_form.h"
#include "widgets/elided.h"
#include "widgets/form_controls.h"

#include "support/prayer_fixtures.h"
#include "support/salah_panel_bench.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/themed_application.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>

namespace {

// The place and zone behind each Fajr window here: fajrWindow() computes from it and the form
// receives the same object, so the test's clock and the form's timing agree. The time picker tests
// name Asia/Dhaka again by hand, so a change of zone has to reach them too.
const Json profile{{"latitude", 23.8103}, {"longitude", 90.4125}, {"timezone", "Asia/Dhaka"},
    {"calculation_method", "karachi"}};
// The day each record is for unless a test passes another. It is written out again in fajrWindow()
// and in the expected request bodies, and all of them must move together.
const QDate day(2025, 3, 10);

// Tests set the clock relative to the start or end of this window instead of to fixed times, so
// they do not depend on the exact minutes the karachi method gives.
PrayerWindow fajrWindow()
{
    return *prayerWindowForProfile(
        profile, std::chrono::year_month_day(std::chrono::year(2025), std::chrono::month(3),
                     std::chrono::day(10)),
        "fajr", shippedPrayerMethods());
}

// A panel bench with the service replies and clock the record form needs. The order of use is:
// construct, move the clock if the case needs it, call form(), click and type, then settle
// `opened` for the panel's result and read saves().
struct RecordBench : SalahPanelBench
{
    // The clock starts ten minutes into Fajr, so a prayer recorded without further setup counts as
    // prayed in time. The replies are registered here because form() opens the panel and then
    // waits for what they bring.
    explicit RecordBench(int width = 1100)
        : SalahPanelBench(width)
        , clock(fajrWindow().start() + std::chrono::minutes(10))
    {
        // Each place serves a case in places(): mosque has a Bengali label to switch to, workplace
        // is inactive, and hospital is not one of the plain keys and carries markup in its label.
        run.fake.on("GET", "/api/v1/worship/prayer-places",
            FakeReply::json(200,
                Json::parse(R"([{"key": "home", "labels": {"en": "Home"}},
                    {"key": "mosque", "labels": {"en": "Masjid", "bn": "মসজিদ"}},
                    {"key": "workplace", "is_active": false},
                    {"key": "hospital", "labels": {"en": "<b>Hospital</b>"}}])")));
        // The 2 is the default that form() waits for in the fard field, and the 4 is the preset
        // the phone digit test clicks. The list also holds a 30, above the 21 that
        // countsAreChecked() expects to be refused, and an entry that is no number.
        run.fake.on("GET", "/api/v1/worship/prayer-kinds",
            FakeReply::json(200, {{"obligatory_rakat", {{"fajr", {2, 4, 30, "x"}}}}}));
        // The save is answered with an empty object, so the `true` that the tests read from the
        // finished panel does not come from the reply's body.
        run.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, Json::object()));
    }

    // Returns with the panel open and the service's places shown, so a test can click at once.
    // Anything the form reads while being built, such as the clock or the interface language, must
    // be set before this call.
    void form(std::optional<Json> existing = std::nullopt, QDate forDay = day)
    {
        PrayerRecordForm::Inputs inputs;
        inputs.prayer = QStringLiteral("fajr");
        inputs.forDay = forDay;
        inputs.profile = profile;
        inputs.methods = shippedPrayerMethods();
        inputs.existing = std::move(existing);
        // The form gets the address of the bench's clock, so the bench has to outlive its use of
        // it.
        inputs.clock = &clock;
        const bool blank = !existing || !existing->contains("rakat");
        made = new PrayerRecordForm(*run.controller, inputs);
        // The task is kept because it finishes only when the panel closes; tests move it into
        // settle() to get the panel's answer.
        opened.emplace(open(made));
        // The places and the default rak'ah arrive.
        QTRY_VERIFY(find("prayer-record-place-mosque"));
        if (blank && !made->previouslyPerformed())
            QTRY_COMPARE(find<QLineEdit>("prayer-record-fard")->text(),
                formatInteger(2, run.controller->languageCode()));
    }

    // Replaces the whole text of a field. A validator does not filter setText(), so text such as
    // "two" or "-1" reaches the form as written. The check comes first so that a wrong name is
    // reported by name instead of being dereferenced.
    void type(const QString& name, const QString& text)
    {
        auto* edit = find<QLineEdit>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->setText(text);
    }

    // The saves the fake service has received so far, in the form of recorded requests; an empty
    // list is how a test proves that a refusal sent nothing.
    QList<FakeRequest> saves() const { return run.fake.requests("PUT", "/api/v1/worship/salah"); }

    FakeClock clock;
    PrayerRecordForm* made = nullptr;
    // Empty until form() runs. While the panel stays open the task is not ready, which
    // countsAreChecked() uses to show that a refusal does not close it.
    std::optional<QCoro::Task<Json>> opened;
};

// The states of the chips in the row that holds `chip`, in the order the row places them.
QStringList stateRow(QWidget* chip)
{
    // What follows the prefix is the status key: "prayer-record-state-not_tracked" gives
    // "not_tracked".
    const QString prefix = QStringLiteral("prayer-record-state-");
    QStringList states;
    // Only direct children are listed, so chips in the other row stay out and the row's layout is
    // passed over by its name. Qt keeps children in the order they were added, so the result
    // depends on the form adding chips in row order.
    for (QObject* child : chip->parentWidget()->children()) {
        if (child->objectName().startsWith(prefix))
            states << child->objectName().mid(prefix.size());
    }
    return states;
}

} // namespace

// Each test builds its own bench, so clock, service and window start afresh. The interface
// language belongs to the whole process, so a test that calls setInterfaceLanguage() has to put
// English back. Slots ending in _data supply the rows for the test of the same name, which runs
// once per row.
class PrayerRecordFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test of the class. The tests on overlapping chips
    // and cut labels measure text, so their results depend on which fonts are loaded.
    void initTestCase() { registerApplicationFonts(); }

    void newPrayedRecordInTheWindow()
    {
        RecordBench bench;
        // The record starts as missed but already holds a congregation flag, a mosque page and a
        // detail the form has no field for. All three must come through the change to completed
        // untouched.
        bench.form(Json::parse(
            R"({"state": "missed", "in_jamaat": true, "mosque_page_id": "m1", "details": {"x": 1}})"));
        QVERIFY(bench.find("prayer-countdown"));
        bench.click("prayer-record-state-completed");
        bench.click("prayer-record-place-mosque");
        // An emptied fard field is not refused: the body below still carries rakat 2. An empty
        // nafl field is treated differently, as countsAreChecked() shows.
        bench.type("prayer-record-fard", QString());
        QVERIFY(!bench.find("automatic-qada-notice")->isVisible());
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        QCOMPARE(bench.saves().size(), 1);
        // No time was picked, so prayed_at is the clock's present moment. The untouched people
        // fields go out as null while nafl goes out as 0, and the unknown detail x stays first.
        const Json expected{{"prayer_date", "2025-03-10"}, {"prayer", "fajr"},
            {"state", "completed"}, {"context", "mosque"}, {"in_jamaat", true},
            {"mosque_page_id", "m1"}, {"rakat", 2},
            {"details",
                {{"x", 1}, {"nafl_rakat", 0}, {"people_reminded", nullptr},
                    {"people_together", nullptr}, {"prayed_at", formatInstant(bench.clock.now())}}}};
        // The bodies are compared as text, so a missing key, an additional null or a number sent
        // as a string fails the test as surely as a wrong value.
        QCOMPARE(bench.saves().first().json().dump(), expected.dump());
    }

    // No status chip is clicked. The clock alone, one hour past the window's end, brings up the
    // notice and turns the saved state into qada_completed.
    void prayedAfterTheWindowBecomesQada()
    {
        RecordBench bench;
        // Moved before form() so that the window is already over when the form is built.
        bench.clock.setNow(fajrWindow().end() + std::chrono::hours(1));
        bench.form();
        QVERIFY(bench.find("automatic-qada-notice")->isVisible());
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        COMPARE_JSON(bench.saves().first().json()["state"], Json("qada_completed"));
    }

    // The clock is as late as in the test before, but the record was already prayed. Its 23:30 UTC
    // on 9 March is 05:30 on 10 March in Dhaka, and saving must neither turn it into Qada nor
    // replace that time with the present one.
    void previouslyPrayedKeepsItsTime()
    {
        RecordBench bench;
        bench.clock.setNow(fajrWindow().end() + std::chrono::hours(1));
        const Json existing = Json::parse(R"({"state": "completed", "context": "home",
            "rakat": 2, "details": {"prayed_at": "2025-03-09T23:30:00Z", "nafl_rakat": 2}})");
        bench.form(existing);
        QVERIFY(!bench.find("prayer-countdown"));
        QVERIFY(!bench.find("prayer-record-time")->isVisible());
        // Only the year is looked for, which keeps the test free of the exact date format.
        QVERIFY(bench.find<QLabel>("prayer-record-recorded-time")->text().contains("2025"));
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        const Json sent = bench.saves().first().json();
        COMPARE_JSON(sent["state"], Json("completed"));
        COMPARE_JSON(sent["details"]["prayed_at"], Json("2025-03-09T23:30:00Z"));
    }

    // The numbers 21, 0, 101, 10001 and -1 must all be refused, each in its own field; "two" and
    // the empty nafl text stand for input that gives no number at all.
    void countsAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("fard 21") << "prayer-record-fard" << "21";
        QTest::newRow("fard 0") << "prayer-record-fard" << "0";
        QTest::newRow("fard not a number") << "prayer-record-fard" << "two";
        QTest::newRow("nafl empty") << "prayer-record-nafl-field" << "";
        QTest::newRow("nafl 101") << "prayer-record-nafl-field" << "101";
        QTest::newRow("people 10001") << "prayer-record-people-reminded" << "10001";
        QTest::newRow("people -1") << "prayer-record-people-together" << "-1";
    }
    void countsAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        RecordBench bench;
        bench.form();
        bench.type(field, text);
        bench.click("prayer-record-save");
        RecordBench::turn();
        QCOMPARE(bench.find<QLabel>("prayer-record-failure")->text(),
            "Please check your details and try again.");
        QVERIFY(bench.saves().isEmpty());
        // The panel is still open after the refusal, so the reader can correct the count without
        // losing the rest of the form.
        QVERIFY(!bench.opened->isReady());
    }

    // The spaces around the 1 are ignored and the count is saved as a number. The nafl chooser
    // refuses the same 1, as its own test below shows, so the two ways in do not share one rule.
    void naflOfOneIsAcceptedOnTheDesktop()
    {
        RecordBench bench;
        bench.form();
        bench.type("prayer-record-nafl-field", " 1 ");
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        COMPARE_JSON(bench.saves().first().json()["details"]["nafl_rakat"], Json(1));
    }

    void changedSessionSendsNothing()
    {
        RecordBench bench;
        bench.form();
        // Signing in again while the form is open changes the session under it. The form must
        // notice this when saving, since a record begun in one session may not be sent in another.
        bench.run.signIn();
        bench.click("prayer-record-save");
        RecordBench::turn();
        QCOMPARE(bench.find<QLabel>("prayer-record-failure")->text(), "Please sign in again.");
        QVERIFY(bench.saves().isEmpty());
    }

    // The record held a mosque, a page and counts. Once it is marked missed, the context goes out
    // as unspecified, the congregation flag and page as null, and rakat and details are left out
    // of the body altogether.
    void notPerformedSendsNoCounts()
    {
        RecordBench bench;
        bench.form(Json::parse(R"({"state": "completed", "context": "mosque", "rakat": 2,
            "mosque_page_id": "m1", "details": {"nafl_rakat": 2}})"));
        bench.click("prayer-record-state-missed");
        QVERIFY(!bench.find("prayer-record-place-heading")->isVisible());
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        const Json expected{{"prayer_date", "2025-03-10"}, {"prayer", "fajr"}, {"state", "missed"},
            {"context", "unspecified"}, {"in_jamaat", nullptr}, {"mosque_page_id", nullptr}};
        QCOMPARE(bench.saves().first().json().dump(), expected.dump());
    }

    void phoneStatusChipsDoNotOverlap_data()
    {
        // One row opens below the phone line and the other crosses it after opening, because chips
        // that are moved between rows could keep places from the wider arrangement.
        QTest::addColumn<int>("openedAt");
        QTest::newRow("opened on a phone") << 600;
        QTest::newRow("narrowed after opening") << 1100;
    }
    void phoneStatusChipsDoNotOverlap()
    {
        QFETCH(int, openedAt);
        RecordBench bench(openedAt);
        bench.form();
        // The chips move into the phone rows as the window narrows.
        bench.window.resize(600, 800);
        bench.click("prayer-record-state-missed");
        bench.turn();
        QList<QPushButton*> shown;
        for (QPushButton* chip : bench.window.findChildren<QPushButton*>()) {
            if (chip->objectName().startsWith(QStringLiteral("prayer-record-state-"))
                && chip->isVisible())
                shown.append(chip);
        }
        // Guards the loops below, which would pass without comparing anything if no chips were
        // found. Four is the number of statuses in the phone's first row.
        QVERIFY(shown.size() >= 4);
        // Chips may sit in different rows, and a widget's own geometry is relative to its parent,
        // so the rectangles are mapped to the window before they are compared.
        const auto placed = [&](QWidget* chip) {
            return QRect(chip->mapTo(&bench.window, QPoint(0, 0)), chip->size());
        };
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Starting at i + 1 takes each pair once and never sets a chip against itself; four
            // chips make six pairs.
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                QVERIFY2(!placed(shown[i]).intersects(placed(shown[j])),
                    qPrintable(shown[i]->objectName() + " / " + shown[j]->objectName()));
            }
        }
    }

    // A chip's whole label shows where its row has room for it, chosen or not: in Arabic on a
    // phone-sized window, a label once cut short asked for a little less than the whole one, and
    // stayed cut.
    void aChosenChipShowsItsWholeLabel_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("large text") << 1.5;
        QTest::newRow("largest text") << 2.0;
        QTest::newRow("normal text") << 1.0;
    }

    void aChosenChipShowsItsWholeLabel()
    {
        QFETCH(double, scale);
        // Language and text scale are set before the bench is built, so the form is laid out with
        // them from the start. Locals are destroyed in reverse order, so the bench is gone before
        // either of them.
        const ScopedLanguage speaking(QStringLiteral("ar"));
        const ScopedTextScale sized(scale, true);
        RecordBench bench(600);
        bench.window.setLayoutDirection(Qt::RightToLeft);
        const ThemedApplication themed(&bench.window);
        bench.form(std::nullopt, day.addDays(-1));
        bench.click("prayer-record-state-qada_due");
        bench.turn();
        auto* chip = bench.find<ElidedButton>("prayer-record-state-qada_due");
        QVERIFY(chip && chip->isVisible() && chip->isChecked());
        QCOMPARE(chip->fullText(), translate(QStringLiteral("Qada due"), QStringLiteral("ar")));
        // Shows first that the whole label would fit, since the hint is narrower than the row.
        // Only then is a shortened text in the next check a failure and not a lack of room.
        QVERIFY(chip->sizeHint().width() < chip->parentWidget()->width());
        QCOMPARE(chip->text(), chip->fullText());
    }

    void eachWidthCarriesItsOwnCounts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << 1100 << false;
        QTest::newRow("phone") << 600 << true;
    }

    // The phone records the Sunnah through its own panel and the Nafl through the chooser; the
    // desktop has the Fard and Nafl fields and no Sunnah control, its Sunnah being recorded in the
    // page's Other Salah list.
    void eachWidthCarriesItsOwnCounts()
    {
        // The inputs are filled in here instead of through form(), which has no way to pass a
        // Sunnah count or the callback that asks for one.
        QFETCH(int, width);
        QFETCH(bool, phone);
        RecordBench bench(width);
        PrayerRecordForm::Inputs inputs;
        inputs.prayer = QStringLiteral("fajr");
        inputs.forDay = day;
        inputs.profile = profile;
        inputs.methods = shippedPrayerMethods();
        inputs.clock = &bench.clock;
        inputs.sunnahCount = 4;
        int asked = 0;
        // Stands in for the Sunnah panel: it counts how often it is asked and answers 6 straight
        // away. The button should go from 4 to 6, and one click should ask exactly once.
        inputs.onSunnah = [&asked]() -> QCoro::Task<std::optional<int>> {
            ++asked;
            co_return 6;
        };
        bench.made = new PrayerRecordForm(*bench.run.controller, inputs);
        bench.opened.emplace(bench.open(bench.made));
        QTRY_VERIFY(bench.find("prayer-record-place-mosque"));
        // A control that was never made and one that is only hidden both count as not visible, so
        // the test does not fix which of the two the form does.
        const auto visible = [&bench](const char* name) {
            const QWidget* view = bench.find(QString::fromLatin1(name));
            return view && view->isVisible();
        };
        QCOMPARE(visible("prayer-record-sunnah"), phone);
        QCOMPARE(visible("prayer-record-nafl"), phone);
        QCOMPARE(visible("prayer-record-nafl-field"), !phone);
        if (!phone) {
            QVERIFY(visible("prayer-record-fard"));
            return;
        }
        auto* sunnah = bench.find<QPushButton>(QStringLiteral("prayer-record-sunnah"));
        QCOMPARE(sunnah->text(), QStringLiteral("Sunnah\n4 rak’ah"));
        bench.click("prayer-record-sunnah");
        // The callback is a coroutine and its answer may arrive after the click has returned, so
        // the new text is waited for.
        QTRY_COMPARE(sunnah->text(), QStringLiteral("Sunnah\n6 rak’ah"));
        QCOMPARE(asked, 1);
    }

    // The form is built before it stands in its window; the sections open by the rules of the
    // arrangement it is shown in, and a record that holds no nafl count offers none prayed.
    void sectionsOpenByTheShownArrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("moreStatusesOpen");
        QTest::addColumn<bool>("worshipOpen");
        // An empty text stands for no record at all, as opposed to a record with empty fields.
        const QString blank;
        const QString qadaDue = R"({"state": "qada_due"})";
        const QString nullNafl
            = R"({"state": "completed", "rakat": 2, "details": {"nafl_rakat": null}})";
        const QString ticked
            = R"({"state": "completed", "rakat": 2, "details": {"quran_after": true}})";
        // On the phone the worship section opens only if something in it is ticked, while the
        // desktop opens it regardless. Qada due is in the phone's first row but under the further
        // statuses on the desktop, so only the desktop must open that section to show it.
        QTest::newRow("phone, bn, nothing ticked") << 600 << "bn" << blank << false << false;
        QTest::newRow("desktop, bn, nothing ticked") << 1100 << "bn" << blank << false << true;
        QTest::newRow("phone, one ticked") << 600 << "en" << ticked << false << true;
        QTest::newRow("phone, qada due") << 600 << "en" << qadaDue << false << false;
        QTest::newRow("desktop, qada due") << 1100 << "en" << qadaDue << true << true;
        QTest::newRow("phone, null nafl") << 600 << "bn" << nullNafl << false << false;
        QTest::newRow("desktop, null nafl") << 1100 << "en" << nullNafl << false << true;
    }
    void sectionsOpenByTheShownArrangement()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(QString, existing);
        QFETCH(bool, moreStatusesOpen);
        QFETCH(bool, worshipOpen);
        // The language lives in two places: the interface texts and the controller's locale. Both
        // are set before form(), which compares the fard field with digits in the controller's
        // language.
        setInterfaceLanguage(language);
        // A failed check returns from the test at once; the guard still puts English back, so
        // later rows and tests are not affected.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        RecordBench bench(width);
        bench.run.controller->chooseLocale(language);
        std::optional<Json> record;
        if (!existing.isEmpty())
            record = Json::parse(existing.toStdString());
        bench.form(record);
        bench.turn();
        const bool phone = width < 640;
        QCOMPARE(bench.find<CollapsibleSection>("prayer-record-more-statuses")->expanded(),
            moreStatusesOpen);
        const QString state = record ? qstr(record->value("state", "")) : QString();
        if (!state.isEmpty())
            QVERIFY(bench.find("prayer-record-state-" + state)->isVisible());
        if (state == u"qada_due")
            return;
        QCOMPARE(bench.find("prayer-record-worship-dua")->isVisible(), worshipOpen);
        // Only the two rows with a null nafl go on to the save.
        if (!existing.contains(u"null"))
            return;
        // A record without a nafl count reads as none prayed and saves unchanged.
        if (phone) {
            QCOMPARE(bench.find<QPushButton>("prayer-record-nafl")->text(),
                ::tr(QStringLiteral("Nafl")) + QLatin1Char('\n')
                    + ::tr(QStringLiteral("Not prayed")));
        } else {
            QCOMPARE(bench.find<QLineEdit>("prayer-record-nafl-field")->text(),
                formatInteger(0, language));
        }
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        // The null in the record goes out as the number 0.
        COMPARE_JSON(bench.saves().first().json()["details"]["nafl_rakat"], Json(0));
    }

    void statusesFollowTheWindowAcrossThePhoneLine_data()
    {
        // Each row starts on one side of the 640 line and picks a status. Not tracked and Qada due
        // change rows when the line is crossed, while Prayed stays in the first row on both sides.
        QTest::addColumn<int>("openedAt");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("narrowed, Not tracked chosen") << 1280 << "not_tracked";
        QTest::newRow("narrowed, Prayed chosen") << 1280 << "completed";
        QTest::newRow("widened, Qada due chosen") << 600 << "qada_due";
        QTest::newRow("widened, Prayed chosen") << 600 << "completed";
    }
    // The statuses, and the Sunnah and Nafl row, go by the window whenever it crosses the phone
    // line, either way, though a desktop panel keeps its width; the status chosen stays chosen
    // and in sight.
    void statusesFollowTheWindowAcrossThePhoneLine()
    {
        QFETCH(int, openedAt);
        QFETCH(QString, chosen);
        RecordBench bench(openedAt);
        bench.form();
        bench.click("prayer-record-state-" + chosen);
        const bool prayed = chosen == u"completed";
        auto* more = bench.find<CollapsibleSection>("prayer-record-more-statuses");
        auto* notTracked = bench.find<QPushButton>("prayer-record-state-not_tracked");
        const int other = openedAt < 640 ? 1280 : 600;
        // Three crossings for each row: opened at 1280, the window goes to 600, back to 1280 and
        // to 600 again. This catches chips that move once but do not return, or return in the
        // wrong order.
        for (const int width : {other, openedAt, other}) {
            bench.window.resize(width, 800);
            const bool phone = width < 640;
            // Waits for the move to happen before the rest is checked; Not tracked is under the
            // further statuses only on the phone, so its place tells which arrangement is in
            // force.
            QTRY_COMPARE(more->isAncestorOf(notTracked), phone);
            const QStringList primary = phone
                ? QStringList{"completed", "qada_due", "qada_completed", "missed"}
                : QStringList{"completed", "missed", "not_tracked"};
            const QStringList rest = phone ? QStringList{"not_tracked", "exempt"}
                                           : QStringList{"qada_due", "qada_completed", "exempt"};
            for (const char* key :
                {"completed", "missed", "qada_due", "qada_completed", "exempt", "not_tracked"}) {
                const QString name = QString::fromLatin1(key);
                auto* chip = bench.find<QPushButton>("prayer-record-state-" + name);
                // Each chip must be in exactly one of the two places: inside the further statuses,
                // or among the primary ones.
                QVERIFY2(more->isAncestorOf(chip) != primary.contains(name),
                    qPrintable(QStringLiteral("%1 at %2").arg(name).arg(width)));
            }
            // Each row holds its chips in its own order.
            QCOMPARE(stateRow(bench.find("prayer-record-state-completed")), primary);
            QCOMPARE(stateRow(bench.find("prayer-record-state-exempt")), rest);
            QCOMPARE(bench.made->state(), chosen);
            auto* chosenChip = bench.find<QPushButton>("prayer-record-state-" + chosen);
            QVERIFY(chosenChip->isChecked());
            // With Not tracked chosen and the window narrowed, the chip lands in the collapsible
            // section, so that section has to stand open for the choice to be seen.
            QVERIFY(chosenChip->isVisible());
            QCOMPARE(bench.find("prayer-record-sunnah")->isVisible(), phone && prayed);
            QCOMPARE(bench.find("prayer-record-nafl-field")->isVisible(), !phone && prayed);
        }
    }

    // On the phone the Sunnah and Nafl buttons stand side by side while their row has the room,
    // and one above the other while the window is narrower, without crossing the phone line.
    void sunnahAndNaflFollowTheWindowsWidth()
    {
        RecordBench bench(600);
        bench.form();
        auto* sunnah = bench.find("prayer-record-sunnah");
        auto* nafl = bench.find("prayer-record-nafl");
        // The same y means one row; once stacked, the two differ.
        const auto beside = [&] { return sunnah->y() == nafl->y(); };
        QTRY_VERIFY(sunnah->isVisible() && beside());
        bench.window.resize(280, 800);
        // Waits for the row itself to shrink first, so that the arrangement is judged at the new
        // width. Both widths lie below 640, so no switch between phone and desktop can account for
        // the change.
        QTRY_VERIFY(sunnah->parentWidget()->width() < 280);
        QTRY_VERIFY(!beside());
        bench.window.resize(600, 800);
        QTRY_VERIFY(beside());
    }

    // With no record to go by, a day gone by is not taken as prayed: the form opens on
    // not_tracked, the Prayed chip cannot be chosen and a note is shown.
    void pastDayOpensOnNotTracked()
    {
        RecordBench bench;
        bench.form(std::nullopt, day.addDays(-1));
        PrayerRecordForm* form = bench.made;
        QCOMPARE(form->state(), "not_tracked");
        QVERIFY(bench.find<QPushButton>("prayer-record-state-not_tracked")->isChecked());
        QVERIFY(!bench.find<QPushButton>("prayer-record-state-completed")->isEnabled());
        QVERIFY(bench.find("prayer-record-past-note")->isVisible());
    }

    // The chip that is disabled for a past day stays enabled when the record already says
    // completed.
    void pastDayKeepsAnExistingPrayedRecordEditable()
    {
        RecordBench bench;
        bench.form(Json{{"state", "completed"}}, day.addDays(-1));
        QVERIFY(bench.find<QPushButton>("prayer-record-state-completed")->isEnabled());
    }

    void numberFieldsInTheInterfacesDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("bn, desktop") << "bn" << 1100;
        QTest::newRow("ar, desktop") << "ar" << 1100;
        QTest::newRow("bn, phone") << "bn" << 600;
        QTest::newRow("ar, phone") << "ar" << 600;
    }
    void numberFieldsInTheInterfacesDigits()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        RecordBench bench(width);
        bench.run.controller->chooseLocale(language);
        bench.form();
        // Matches only the Latin digits, so Bengali and Arabic ones pass and a single 0 to 9 left
        // in a field is caught.
        static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
        // The phone does not show the nafl field, but it exists there too and its content is what
        // gets saved, so it is checked and typed into at both widths.
        for (const char* name : {"prayer-record-fard", "prayer-record-nafl-field"}) {
            const QString shown = bench.find<QLineEdit>(QString::fromLatin1(name))->text();
            QVERIFY2(!shown.isEmpty() && !shown.contains(latinDigit), qPrintable(shown));
        }
        QCOMPARE(bench.find<QLineEdit>("prayer-record-nafl-field")->text(), formatInteger(0, language));
        // The preset buttons belong to the phone arrangement; on the desktop the same 4 is typed
        // instead, so both paths meet in one expected body.
        if (width < 700) {
            // A chosen preset is written in the reader's digits too.
            QTRY_VERIFY(bench.find("prayer-record-fard-4"));
            bench.click("prayer-record-fard-4");
            QCOMPARE(
                bench.find<QLineEdit>("prayer-record-fard")->text(), formatInteger(4, language));
        } else {
            bench.type("prayer-record-fard", formatInteger(4, language));
        }
        // Typed numbers count whatever their digits.
        bench.type("prayer-record-nafl-field", QStringLiteral("2"));
        // The 2 above is Latin and this 3 is in the interface's digits, mixed in one form. Both
        // must go out as plain JSON numbers.
        bench.type("prayer-record-people-reminded", formatInteger(3, language));
        bench.click("prayer-record-save");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json(true));
        const Json sent = bench.saves().first().json();
        COMPARE_JSON(sent["rakat"], Json(4));
        COMPARE_JSON(sent["details"]["nafl_rakat"], Json(2));
        COMPARE_JSON(sent["details"]["people_reminded"], Json(3));
    }

    void places()
    {
        RecordBench bench;
        bench.form();
        PrayerRecordForm* form = bench.made;
        // An inactive place is offered only while it is the current one.
        QVERIFY(!bench.find("primary-place-workplace"));
        QVERIFY(bench.find("prayer-record-place-home"));
        // A place of the service's own list sits under "More places", its label as plain text.
        // (A chip cuts its label short to its width; what it stands for is the whole label.)
        auto* hospital = bench.find<ElidedButton>("prayer-record-place-hospital");
        QVERIFY(hospital);
        // The tags must survive as characters: a label from the service is text to show, not
        // markup to apply.
        QCOMPARE(hospital->fullText(), "<b>Hospital</b>");
        // The service's list contains neither school nor travel, so these labels come from the
        // form's own names.
        QCOMPARE(form->placeLabel("school"), "Education");
        QCOMPARE(form->placeLabel("travel"), "Travel");
        setInterfaceLanguage("bn");
        bench.run.controller->chooseLocale("bn");
        // The form was built in English and is not rebuilt. The Bengali label shows that
        // placeLabel() looks up the language at each call and takes the service's text for it.
        QCOMPARE(form->placeLabel("mosque"), "মসজিদ");
        bench.run.controller->chooseLocale("en");
        setInterfaceLanguage("en");
    }

    // The time picker's buttons read in the interface language, never in English alone.
    void timePickerButtonsInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("en") << "en" << "Confirm" << "Cancel";
        QTest::newRow("bn") << "bn" << "নিশ্চিত করুন" << "বাতিল";
        QTest::newRow("ar") << "ar" << "تأكيد" << "إلغاء";
    }
    void timePickerButtonsInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        RecordBench bench;
        setInterfaceLanguage(language);
        bench.run.controller->chooseLocale(language);
        bench.form();
        bench.made->pickTime();
        QTRY_VERIFY(bench.find("date-picker-calendar"));
        // Emitting the calendar's signal stands for a click on the day, without having to find the
        // day's cell on screen. The time picker follows once a day is chosen.
        Q_EMIT bench.find<QCalendarWidget>("date-picker-calendar")->clicked(day);
        QTRY_VERIFY(bench.find("time-picker-ok"));
        // Both texts are read first and compared only after the picker is closed and English is
        // back, so a failed comparison cannot leave another language behind.
        const QString shownConfirm = bench.find<QPushButton>("time-picker-ok")->text();
        const QString shownCancel = bench.find<QPushButton>("time-picker-cancel")->text();
        bench.click("time-picker-cancel");
        bench.run.controller->chooseLocale("en");
        setInterfaceLanguage("en");
        QCOMPARE(shownConfirm, confirm);
        QCOMPARE(shownCancel, cancel);
    }

    // The clock stands ten minutes into Fajr, so -5 is a time still inside the window and 30 is
    // ahead of now. The last row keeps the present time but shifts the day back by one.
    void chosenTime_data()
    {
        QTest::addColumn<int>("dayShift");
        QTest::addColumn<int>("minutesAfterNow");
        QTest::addColumn<QString>("failure");
        QTest::newRow("earlier today") << 0 << -5 << "";
        QTest::newRow("later than now") << 0 << 30 << "Actual prayer time cannot be in the future.";
        QTest::newRow("before the record's day")
            << -1 << 0 << "Please check your details and try again.";
    }
    void chosenTime()
    {
        QFETCH(int, dayShift);
        QFETCH(int, minutesAfterNow);
        QFETCH(QString, failure);
        RecordBench bench;
        bench.form();
        PrayerRecordForm* form = bench.made;
        form->pickTime();
        QTRY_VERIFY(bench.find("date-picker-calendar"));
        auto* calendar = bench.find<QCalendarWidget>("date-picker-calendar");
        // The picker offers nothing before the record's day; the day before is forced in here to
        // stand for a day that a picker could still hand over.
        QCOMPARE(calendar->minimumDate(), day);
        calendar->setMinimumDate(day.addDays(-5));
        Q_EMIT calendar->clicked(day.addDays(dayShift));
        QTRY_VERIFY(bench.find("time-picker-hour"));
        // The spin boxes take local time, so the wanted moment is turned into Dhaka's clock first.
        // Only hour and minute are passed on; the seconds are dropped.
        const CivilDateTime wanted = ZoneDb::zone("Asia/Dhaka").toCivil(
            bench.clock.now() + std::chrono::minutes(minutesAfterNow));
        bench.find<QSpinBox>("time-picker-hour")->setValue(wanted.hour());
        bench.find<QSpinBox>("time-picker-minute")->setValue(wanted.minute());
        bench.click("time-picker-ok");
        QTRY_VERIFY(!bench.find("time-picker-hour"));
        RecordBench::turn();
        QCOMPARE(bench.find<QLabel>("prayer-record-failure")->isVisible(), !failure.isEmpty());
        if (!failure.isEmpty()) {
            QCOMPARE(bench.find<QLabel>("prayer-record-failure")->text(), failure);
            // A refused time is not kept, so a later save cannot pick it up.
            QVERIFY(!form->prayedAt());
            return;
        }
        QVERIFY(form->prayedAt());
        QVERIFY(bench.find("prayer-record-save-time")->isVisible());
        // Clicking this takes the chosen time back: prayedAt() is empty again afterwards.
        bench.click("prayer-record-save-time");
        QVERIFY(!form->prayedAt());
    }

    // The second choice can be given up at either step, on the calendar or on the clock, and both
    // must clear the older message.
    void aCancelledChoiceWithdrawsTheRefusalOfTheOneBefore_data()
    {
        QTest::addColumn<QString>("cancelled");
        QTest::newRow("date picker") << "date-picker-cancel";
        QTest::newRow("time picker") << "time-picker-cancel";
    }
    void aCancelledChoiceWithdrawsTheRefusalOfTheOneBefore()
    {
        QFETCH(QString, cancelled);
        RecordBench bench;
        bench.form();
        PrayerRecordForm* form = bench.made;
        form->pickTime();
        QTRY_VERIFY(bench.find("date-picker-calendar"));
        Q_EMIT bench.find<QCalendarWidget>("date-picker-calendar")->clicked(day);
        QTRY_VERIFY(bench.find("time-picker-hour"));
        const CivilDateTime later
            = ZoneDb::zone("Asia/Dhaka").toCivil(bench.clock.now() + std::chrono::minutes(30));
        bench.find<QSpinBox>("time-picker-hour")->setValue(later.hour());
        bench.find<QSpinBox>("time-picker-minute")->setValue(later.minute());
        // The first choice is half an hour ahead of the clock, so it is refused and leaves the
        // message that the second round has to remove.
        bench.click("time-picker-ok");
        QTRY_VERIFY(!bench.find("time-picker-hour"));
        RecordBench::turn();
        auto* failure = bench.find<QLabel>("prayer-record-failure");
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(), QStringLiteral("Actual prayer time cannot be in the future."));

        form->pickTime();
        QTRY_VERIFY(bench.find("date-picker-calendar"));
        // The time picker appears only after a day is chosen, so this row needs one more step
        // before there is anything to cancel.
        if (cancelled == QLatin1String("time-picker-cancel")) {
            Q_EMIT bench.find<QCalendarWidget>("date-picker-calendar")->clicked(day);
            QTRY_VERIFY(bench.find("time-picker-hour"));
        }
        bench.click(cancelled);
        QTRY_VERIFY(!bench.find<QLabel>("prayer-record-failure")->isVisible());
        // The label and the form's own failure value are checked separately, since hiding the
        // label alone would leave the refusal in the form's state.
        QVERIFY(!form->failure());
        QVERIFY(!form->prayedAt());
    }
};

// Tests the nafl chooser by itself, on a bare bench without service replies, since it needs only a
// starting text. It checks that the typed number, the chips, the error and the apply button agree.
class NaflRakatFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data()
    {
        // A chip of -1 means that no preset may be checked. An acceptable number need not have
        // one, as 10 and 100 show, and digits of other scripts count as numbers: the Bengali
        // twelve checks chip 12.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<int>("chip");
        QTest::newRow("0") << "0" << true << 0;
        QTest::newRow("1") << "1" << false << -1;
        QTest::newRow("100") << "100" << true << -1;
        QTest::newRow("101") << "101" << false << -1;
        QTest::newRow("Arabic-Indic four") << QStringLiteral("٤") << true << 4;
        QTest::newRow("Bengali twelve") << QStringLiteral("১২") << true << 12;
        QTest::newRow("empty") << "" << false << -1;
        QTest::newRow("10 has no chip") << "10" << true << -1;
    }
    void values()
    {
        QFETCH(QString, typed);
        QFETCH(bool, acceptable);
        QFETCH(int, chip);
        SalahPanelBench bench(500);
        auto* form = new NaflRakatForm(QStringLiteral("0"));
        QCoro::Task<Json> opened = bench.open(form);
        // The chooser opens on 0, so chip 0 starts checked. Rows that type another value therefore
        // also show that it is released.
        QVERIFY(bench.find<QPushButton>("nafl-chip-0")->isChecked());
        bench.find<QLineEdit>("nafl-custom")->setText(typed);
        QCOMPARE(bench.find("nafl-apply")->isEnabled(), acceptable);
        // The error is the exact reverse of the button, so a reader who cannot apply is told so,
        // the empty field included.
        QCOMPARE(bench.find("nafl-custom-error")->isVisible(), !acceptable);
        // All the presets are gone through, not only the expected one, so a second chip left
        // checked would fail too.
        for (const int preset : {0, 2, 4, 6, 8, 12}) {
            QCOMPARE(bench.find<QPushButton>("nafl-chip-" + QString::number(preset))->isChecked(),
                preset == chip);
        }
        if (acceptable) {
            // The value is read before the click, because applying closes the panel and the form
            // should not be relied on after that.
            const Json expected = *form->value();
            bench.click("nafl-apply");
            COMPARE_JSON(settle(std::move(opened)).value(), expected);
        }
    }
};

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is created before either test class and outlives
    // both.
    QApplication app(argc, argv);
    PrayerRecordFormTest record;
    NaflRakatFormTest nafl;
    // A single bar runs both classes even if one fails, where || would stop after the first
    // failure. The exit code is zero only if both return zero.
    return QTest::qExec(&record, argc, argv) | QTest::qExec(&nafl, argc, argv);
}

#include "prayer_record_form_test.moc"

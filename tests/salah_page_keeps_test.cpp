// What the Salah page keeps across the panels it opens: the reminders it saved, without a reload,
// and the reader's place after a plan saved from the bottom of the page.

#include "core/clock.h"
#include "screens/salah.h"
#include "support/prayer_extras_service.h"
#include "support/prayer_profile_service.h"
#include "support/salah_service.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/themed_application.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

struct Page
{
    // The page over a service whose prayer profile keeps what is written to it.
    Page(const Json& profile, QSize window)
        : clock(*parseInstant("2026-03-14T10:00:00Z"))
        , run(Json{{"id", 42}, {"display_name", "Amina Rahman"}}, window)
        , stored(std::make_shared<Json>(profile))
    {
        service.profile = profile;
        service.serve(run.fake);
        servePrayerProfile(run.fake, stored);
        SalahPageOptions options;
        options.clock = &clock;
        page = run.place(new SalahPage(run.controller, std::nullopt, std::nullopt, options));
    }

    bool loaded() const { return page && !page->loading(); }

    // The last PATCH of the prayer profile.
    Json lastPatch() const
    {
        const QList<FakeRequest> patches
            = run.fake.requests("PATCH", SalahServiceDay::path("/prayer/profile"));
        return patches.isEmpty() ? Json() : patches.last().json();
    }

    SalahServiceDay service;
    FakeClock clock;
    SignedIn run;
    std::shared_ptr<Json> stored;
    QPointer<SalahPage> page;
};

// The reminders panel open on the page.
QWidget* remindersPanel(const SignedIn& run)
{
    return run.shown(QStringLiteral("prayer-alarms-panel"));
}

// The minutes that a prayer's own chips show chosen in the open panel; -1 when none is.
int shownLead(SignedIn& run, const char* prayer)
{
    const QString key = QString::fromLatin1(prayer);
    if (!run.shown(QStringLiteral("lead-") + key + QStringLiteral("-0")))
        run.click(QStringLiteral("prayer-alarm-expand-") + key);
    for (const int minutes : {0, 5, 10, 15, 20}) {
        auto* chip = run.shown<QPushButton>(QStringLiteral("lead-%1-%2").arg(key).arg(minutes));
        if (chip && chip->isChecked())
            return minutes;
    }
    return -1;
}

QList<int> shownLeads(SignedIn& run)
{
    QList<int> leads;
    for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
        leads << shownLead(run, prayer);
    return leads;
}

bool saveAndClose(Page& page)
{
    const int before
        = int(page.run.fake.requests("PATCH", SalahServiceDay::path("/prayer/profile")).size());
    page.run.click(QStringLiteral("save-preferences"));
    const auto savedNote
        = [&page] { return page.run.shown(QStringLiteral("prayer-alarms-saved")); };
    if (!QTest::qWaitFor(savedNote, testWait))
        return false;
    if (page.run.fake.requests("PATCH", SalahServiceDay::path("/prayer/profile")).size()
        != before + 1)
        return false;
    page.run.click(QStringLiteral("salah-form-close"));
    return QTest::qWaitFor([&page] { return !remindersPanel(page.run); }, testWait);
}

bool open(Page& page)
{
    page.run.click(QStringLiteral("salah-reminders"));
    return QTest::qWaitFor([&page] { return remindersPanel(page.run); }, testWait);
}

} // namespace

class SalahPageKeepsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every prayer set to 20 minutes, then Asr to 5, and saved; reopened on the same page, then
    // Fajr set to "At prayer time" and saved; reopened, then only Dhuhr changed and saved; after
    // a reload, each reopening shows what was saved last and no save sends older values back.
    void reopenedRemindersStartFromTheLastSave_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void reopenedRemindersStartFromTheLastSave()
    {
        QFETCH(QString, language);
        const ScopedLanguage scoped(language);
        SalahServiceDay day;
        Json profile = day.profile;
        profile["adhan_enabled"] = true;
        profile["reminder_lead_minutes"]
            = {{"fajr", 10}, {"dhuhr", 0}, {"asr", 0}, {"maghrib", 5}, {"isha", 5}};
        Page page(profile, {1280, 800});
        page.run.controller.chooseLocale(language);
        page.run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QTRY_VERIFY(page.loaded());
        const int loads = page.page->refreshCount();

        QVERIFY(open(page));
        QCOMPARE(shownLeads(page.run), QList<int>({10, 0, 0, 5, 5}));
        page.run.click(QStringLiteral("lead-all-20"));
        page.run.click(QStringLiteral("lead-asr-5"));
        QVERIFY(saveAndClose(page));

        QVERIFY(open(page));
        QCOMPARE(shownLeads(page.run), QList<int>({20, 20, 5, 20, 20}));
        page.run.click(QStringLiteral("lead-fajr-0"));
        QVERIFY(saveAndClose(page));

        QVERIFY(open(page));
        QCOMPARE(shownLeads(page.run), QList<int>({0, 20, 5, 20, 20}));
        page.run.click(QStringLiteral("lead-dhuhr-15"));
        QVERIFY(saveAndClose(page));
        const Json sent = page.lastPatch()["reminder_lead_minutes"];
        QCOMPARE(
            sent, Json({{"fajr", 0}, {"dhuhr", 15}, {"asr", 5}, {"maghrib", 20}, {"isha", 20}}));
        QCOMPARE(page.lastPatch()["adhan_enabled"], Json(true));
        // The panel caused no reload.
        QCOMPARE(page.page->refreshCount(), loads);

        QVERIFY(settle(page.page->load()).ok());
        QVERIFY(page.loaded());
        QVERIFY(open(page));
        QCOMPARE(shownLeads(page.run), QList<int>({0, 15, 5, 20, 20}));
    }

    // A plan edited and saved from the bottom of the page: the page reloads and the reader is
    // where they were, not at the page's top, also when the edited plan now reads shorter and
    // the page ends higher than the place it was scrolled to.
    void aPlanSavedAtTheBottomKeepsTheReadersPlace_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("shorter");
        QTest::addColumn<double>("textScale");
        QTest::newRow("en") << QStringLiteral("en") << false << 1.0;
        QTest::newRow("ar") << QStringLiteral("ar") << false << 1.0;
        QTest::newRow("ar, shorter") << QStringLiteral("ar") << true << 1.0;
        QTest::newRow("ar, text 1.5") << QStringLiteral("ar") << false << 1.5;
        QTest::newRow("ar, text 1.5, shorter") << QStringLiteral("ar") << true << 1.5;
    }
    void aPlanSavedAtTheBottomKeepsTheReadersPlace()
    {
        QFETCH(QString, language);
        QFETCH(bool, shorter);
        QFETCH(double, textScale);
        const ScopedLanguage scoped(language);
        const ScopedTextScale scale(textScale, true);
        // The application's own look: its scroll bars and sizes, as the reader sees the page.
        const ThemedApplication themed;
        SalahServiceDay day;
        Page page(day.profile, {1280, 800});
        page.service.plans = demoPrayerPlans();
        page.service.serve(page.run.fake);
        page.run.fake.on("PUT", SalahServiceDay::path("/worship/prayer-plans"),
            FakeReply::json(200, {{"ok", true}}));
        page.run.controller.chooseLocale(language);
        page.run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        page.run.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page.run.window));
        QVERIFY(settle(page.page->load()).ok());
        QVERIFY(page.loaded());
        const auto bar = [&page] {
            auto* scroll = page.run.shown<QScrollArea>(QStringLiteral("salah-dashboard-scroll"));
            return scroll ? scroll->verticalScrollBar() : nullptr;
        };
        QVERIFY(bar());
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-plan-9")) && bar()->maximum() > 200);
        bar()->setValue(bar()->maximum());
        QCoreApplication::processEvents();
        const int place = bar()->value();

        page.run.click(QStringLiteral("prayer-plan-9"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("extra-prayer-form")));
        const int loads = page.page->refreshCount();
        if (shorter) {
            Json plans = demoPrayerPlans();
            plans[1].erase("label");
            page.run.fake.on(
                "GET", SalahServiceDay::path("/worship/prayer-plans"), FakeReply::json(200, plans));
        }
        page.run.click(QStringLiteral("extra-prayer-save"));
        QTRY_COMPARE(
            page.run.fake.requests("PUT", SalahServiceDay::path("/worship/prayer-plans")).size(),
            1);
        QTRY_VERIFY(page.page->refreshCount() > loads && page.loaded());
        QTRY_VERIFY(!page.run.shown(QStringLiteral("extra-prayer-form")));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-plan-9")));
        const auto kept = [&bar, place] {
            return bar()->value() > 0 && bar()->value() == std::min(place, bar()->maximum());
        };
        // The page laid out anew ends higher than the place when the plan reads shorter.
        if (shorter)
            QTRY_VERIFY(bar()->maximum() < place);
        QTRY_VERIFY(kept());
        // And it stays there once everything that follows the reload has run.
        QCoreApplication::processEvents();
        QVERIFY(kept());
    }
};

QTEST_MAIN(SalahPageKeepsTest)
#include "salah_page_keeps_test.moc"

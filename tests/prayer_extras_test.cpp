// The other prayers and plans view against the fake service: which kinds get a card and in what
// order, the counts, the sections, the plan rows (titles, times, labels as plain text), loading
// its own lists, and cancelling a plan (the encoded id, "Back" sending nothing, a failure).

#include "core/controller.h"
#include "core/strings.h"
#include "screens/prayer_extras/extra_prayer_form.h"
#include "screens/prayer_extras/prayer_extras.h"

#include "support/app_run.h"
#include "support/largest_text.h"
#include "support/painted_order.h"
#include "support/prayer_extras_service.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// The day open() gives each view. The demo records in given() are dated with the same day, written
// out as "2026-03-14", and loadsItsOwnListsWithoutKinds() expects it in the query, so the three
// must change together.
const QDate shownDay(2026, 3, 14);

// The fixture a test builds on its stack: it takes the inputs from given(), adjusts them, and
// hands them to open(), which places the view in the window and waits for it. Tests then read
// widgets by object name through shown() and text(), requests through the fake service, and saved
// changes through the counter.
class Extras : public SignedIn
{
public:
    // The standard answers go in before a test's own code runs, so a test can lay a different
    // answer over them afterwards, as aFailedLoadOffersARetry() does for one request.
    Extras() { servePrayerExtras(fake); }

    // The lists as the page hands them over.
    static PrayerExtrasInputs given()
    {
        // The counts, section, prayer and compact fields keep their defaults here; a test that
        // depends on one of them sets it itself. withoutCountsEveryPeriodIsADash() relies on the
        // counts being left out.
        PrayerExtrasInputs inputs;
        inputs.kinds = demoVoluntaryKinds();
        inputs.records = demoVoluntaryRecords("2026-03-14");
        inputs.plans = demoPrayerPlans();
        return inputs;
    }

    // Takes the inputs by value and overwrites the date, the timezone and the callback, so
    // whatever a test puts in those three is lost, and the test's own copy stays unchanged and can
    // be used again.
    PrayerExtras* open(PrayerExtrasInputs inputs)
    {
        inputs.date = shownDay;
        inputs.timezone = QStringLiteral("Asia/Dhaka");
        // The lambda holds this fixture's address, so the fixture has to live as long as the view
        // can call it. The body never suspends, so the count has already gone up when the call
        // returns.
        inputs.onChanged = [this]() -> QCoro::Task<void> {
            ++changes;
            co_return;
        };
        PrayerExtras* view = place(new PrayerExtras(controller, inputs));
        // Waiting runs the event loop, which lets the fake replies arrive. Running out of time
        // gives a warning and no failure, so a view stuck in loading shows up in the test's own
        // checks, with this line in the log to explain them.
        if (!QTest::qWaitFor([view] { return !view->loading(); }, testWait))
            qWarning("the prayer extras are still loading");
        QCoreApplication::processEvents();
        return view;
    }

    // The window `width` wide, reading in `language`'s direction, its controller in `language`.
    void speak(const QString& language, int width)
    {
        // Call this before open(), so that the view is built at its final width and direction. It
        // does not set the interface language or the text scale; the tests that need those hold
        // separate guards for them.
        window.resize(width, 800);
        window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        controller.chooseLocale(language);
    }

    QString text(const QString& name) const
    {
        // A missing label gives an empty string instead of a null dereference, so a comparison
        // with real text fails cleanly. It also means that an absent label and an empty one look
        // alike here: check absence with shown().
        auto* label = shown<QLabel>(name);
        return label ? label->text() : QString();
    }

    // How many times the view has reported a change through its callback: a confirmed cancellation
    // or a saved form adds one, "Back" or a refused request adds none.
    int changes = 0;
};

} // namespace

class PrayerExtrasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the order off the screen: the cards are sorted by where they stand, not by how they
    // were created or listed in the widget tree.
    void kindsAreOrderedByTheirRank()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        // The kinds are given out of order, with ishraq before witr though it is expected after
        // it. Two must get no card: tasbih because it is inactive, sunnah_asr because it is
        // attached to an obligatory prayer. The others carry no is_active at all, so a missing
        // flag has to count as active.
        inputs.kinds = Json::parse(R"([{"key": "istikhara"}, {"key": "tahajjud"},
            {"key": "ishraq"}, {"key": "witr"}, {"key": "tasbih", "is_active": false},
            {"key": "sunnah_asr", "attached_to": "asr", "standing": "rawatib"}])");
        run.open(inputs);
        QList<std::pair<int, QString>> placed;
        // Each position is taken in window coordinates, so cards are comparable whatever their
        // parents are. The pairs sort by x first, and in this left-to-right window a rising x is
        // the reading order.
        for (const char* key : {"istikhara", "tahajjud", "ishraq", "witr"}) {
            QWidget* card = run.shown(QStringLiteral("voluntary-card-") + key);
            QVERIFY2(card, key);
            placed.append({card->mapTo(&run.window, QPoint()).x(), QString::fromLatin1(key)});
        }
        std::sort(placed.begin(), placed.end());
        QStringList order;
        for (const auto& [x, key] : placed)
            order.append(key);
        QCOMPARE(order, QStringList({"tahajjud", "witr", "istikhara", "ishraq"}));
        QVERIFY(!run.shown(QStringLiteral("voluntary-card-tasbih")));
        QVERIFY(!run.shown(QStringLiteral("voluntary-card-sunnah_asr")));
    }

    void cardsShowTheirRecordAndCounts()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        // Counts exist for witr alone. Once there are counts, a kind missing from them has been
        // prayed zero times, so tahajjud shows "0"; the dash is kept for when there are no counts
        // at all.
        inputs.counts = Json{{"witr",
            {{"day", {{"prayers", 1}}}, {"week", {{"prayers", 5}}}, {"month", {{"prayers", 20}}},
                {"lifetime", {{"prayers", 300}}}}}};
        run.open(inputs);
        QCOMPARE(run.text(QStringLiteral("voluntary-count-witr-lifetime")), QStringLiteral("300"));
        QCOMPARE(run.text(QStringLiteral("voluntary-count-tahajjud-day")), QStringLiteral("0"));
        // Recorded today: edit and share; not recorded: mark, no share.
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("voluntary-record-witr"))->text(),
            QStringLiteral("Edit record"));
        QVERIFY(run.shown(QStringLiteral("voluntary-share-witr")));
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("voluntary-record-tahajjud"))->text(),
            QStringLiteral("Mark as prayed"));
        QVERIFY(!run.shown(QStringLiteral("voluntary-share-tahajjud")));
        // The daily tahajjud plan has no end: it stays planned.
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("voluntary-planned-tahajjud-0"))->text(),
            QStringLiteral("Planned · 2026-03-01"));
        QCOMPARE(run.text(QStringLiteral("voluntary-name-witr")), QStringLiteral("Witr"));
    }

    // Under each name, in small text: what the schools say of it, or that it is voluntary.
    void theStandingIsSmallText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("disputed") << "witr"
                                  << "The schools differ on whether it is required";
        QTest::newRow("voluntary") << "tahajjud"
                                   << "Voluntary";
    }
    void theStandingIsSmallText()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // On a desktop whose normal text is 14 pixels.
        const QFont normal = QApplication::font();
        // The application font is shared by all the tests in this program. The guard puts it back
        // even when a failed check returns early, which would otherwise leave the later tests
        // measuring with 14 pixel text.
        const auto restore = qScopeGuard([normal] { QApplication::setFont(normal); });
        QFont larger = normal;
        // Sizes are checked in whole pixels, so the base is fixed in pixels too: from 14, the
        // small text has to come out at 12. It is set before the view is built.
        larger.setPixelSize(14);
        QApplication::setFont(larger);
        Extras run;
        run.open(Extras::given());
        auto* standing = run.shown<QLabel>(QStringLiteral("voluntary-standing-") + key);
        QVERIFY(standing);
        QCOMPARE(standing->text(), text);
        // QFontInfo gives the size of the font really used, where the label's own QFont gives just
        // the size that was asked for.
        QCOMPARE(QFontInfo(standing->font()).pixelSize(), 12);
        // Smaller than the card's body text, as the count beside it is drawn.
        auto* count = run.shown<QLabel>(QStringLiteral("voluntary-count-") + key + "-day");
        QVERIFY(count);
        QCOMPARE(QFontInfo(count->font()).pixelSize(), 14);
    }

    // given() leaves the counts unset, which means unknown and not zero, so all four periods must
    // show the dash rather than "0".
    void withoutCountsEveryPeriodIsADash()
    {
        Extras run;
        run.open(Extras::given());
        for (const char* period : {"day", "week", "month", "lifetime"})
            QCOMPARE(
                run.text(QStringLiteral("voluntary-count-witr-") + period), QStringLiteral("—"));
    }

    void sectionsShowTheirParts_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("cards");
        QTest::addColumn<bool>("planButtons");
        QTest::addColumn<bool>("planList");
        // The three parts switch separately: "records" keeps the cards but takes the plan buttons
        // off them, and "plans" drops the cards and keeps the list alone. The section travels as
        // an int and is cast back to the enum in the test.
        QTest::newRow("all") << int(PrayerExtrasSection::all) << true << true << true;
        QTest::newRow("records") << int(PrayerExtrasSection::records) << true << false << false;
        QTest::newRow("plans") << int(PrayerExtrasSection::plans) << false << false << true;
    }

    void sectionsShowTheirParts()
    {
        QFETCH(int, section);
        QFETCH(bool, cards);
        QFETCH(bool, planButtons);
        QFETCH(bool, planList);
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        inputs.section = PrayerExtrasSection(section);
        inputs.compact = true;
        run.open(inputs);
        // Each pointer is turned into a plain yes or no, so one comparison covers both presence
        // and absence. The arrows must come and go with the carousel, since without cards they
        // have nothing to move.
        QCOMPARE(bool(run.shown(QStringLiteral("other-salah-carousel"))), cards);
        QCOMPARE(bool(run.shown(QStringLiteral("prayer-extras-previous"))), cards);
        QCOMPARE(bool(run.shown(QStringLiteral("voluntary-plan-witr"))), planButtons);
        QCOMPARE(bool(run.shown(QStringLiteral("voluntary-planned-tahajjud-0"))), planButtons);
        QCOMPARE(bool(run.shown(QStringLiteral("prayer-extras-plans"))), planList);
    }

    void planRows()
    {
        Extras run;
        Json plans = demoPrayerPlans();
        // A plan with the fewest fields: no time, no rakat, no place and no label. Its row must
        // fill the gaps with "No time selected", a dash and "Home", and have no label line at all.
        // Added to the two demo plans it makes the 3 in the heading.
        plans.push_back({{"id", "p3"}, {"prayer_key", "witr"}, {"start_date", "2026-01-02"},
            {"recurrence", "daily"}});
        PrayerExtrasInputs inputs = Extras::given();
        inputs.plans = plans;
        inputs.section = PrayerExtrasSection::plans;
        run.open(inputs);
        QCOMPARE(run.text(QStringLiteral("prayer-extras-plans-heading")),
            QStringLiteral("Your plans (3)"));
        // The object name holds the plan's id as it is stored, slash included. In a request path
        // the same id is encoded as p%2F1, as cancellingAPlan() checks.
        QCOMPARE(run.text(QStringLiteral("prayer-plan-p/1-subtitle")),
            QStringLiteral("Mar 1, 2026 · 03:30\n8 rak’ah · Home · Daily"));
        // Dhuhr is no voluntary kind: named as the obligatory prayer.
        QCOMPARE(run.text(QStringLiteral("prayer-plan-9-title")), QStringLiteral("Dhuhr"));
        auto* dhuhr = run.shown<QLabel>(QStringLiteral("prayer-plan-9-subtitle"));
        QCOMPARE(
            dhuhr->text(), QStringLiteral("Mar 14, 2026 · Before sleep\n4 rak’ah · Masjid · Once"));
        // The plan's name on a line of its own, as written.
        auto* name = run.shown<QLabel>(QStringLiteral("prayer-plan-9-label"));
        QVERIFY(name);
        // The tags must come back as typed characters. With Qt's automatic text format a label
        // would take this string for rich text, show bold words and hide the tags, hence the check
        // of the format as well.
        QCOMPARE(name->text(), QStringLiteral("<b>With the family</b>"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QVERIFY(!run.shown(QStringLiteral("prayer-plan-p3-label")));
        QCOMPARE(run.text(QStringLiteral("prayer-plan-p3-subtitle")),
            QStringLiteral("Jan 2, 2026 · No time selected\n— rak’ah · Home · Daily"));
    }

    // At double text in a narrow column a plan's second line wraps onto more lines than it has
    // at the row's own width: the row grows to hold them all rather than draw them over each
    // other.
    void aPlansWrappedLinesStandWhole_data()
    {
        addLanguageRows();
    }
    void aPlansWrappedLinesStandWhole()
    {
        QFETCH(QString, language);
        // Declared before the fixture, so it is in force while the view is built and is undone
        // only after the view is gone.
        const LargestText largest(language);
        Extras run;
        run.speak(language, 404);
        PrayerExtrasInputs inputs = Extras::given();
        inputs.plans = demoPrayerPlans();
        inputs.section = PrayerExtrasSection::plans;
        run.open(inputs);
        // Counts the labels that were measured. Without the comparison after the loop, a renamed
        // label would leave nothing to measure and the test would pass without checking a row.
        int rows = 0;
        for (auto* second : run.window.findChildren<QLabel*>()) {
            if (!second->isVisibleTo(&run.window) || !second->objectName().startsWith(u"prayer-plan-")
                || !second->objectName().endsWith(u"-subtitle"))
                continue;
            ++rows;
            // heightForWidth() is the height the wrapped text needs at the width the label has
            // now. Both can change while the layout settles, so the check is repeated until it
            // holds or time runs out, and the message then gives both heights.
            QTRY_VERIFY2(second->height() >= second->heightForWidth(second->width()),
                qPrintable(QStringLiteral("%1 %2 high, its lines %3")
                               .arg(second->objectName())
                               .arg(second->height())
                               .arg(second->heightForWidth(second->width()))));
        }
        QCOMPARE(rows, int(demoPrayerPlans().size()));
    }

    // A plan's name is the user's words: on an Arabic page a Latin name reads its own way, its
    // full stop at its end, and one too long for the row ends in its own ellipsis; the same once
    // the page turns back to English. Wide and narrow, at both text sizes.
    void aPlanNameReadsItsOwnWay_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        // Markup, an ampersand and a link to a local file in one name, all to be shown as typed.
        // Doubled in the rows below it runs to over 300 characters, too long for one line even at
        // 1280 wide and normal text size.
        const QString hostile = QStringLiteral(
            "Evening plan <b>hostile</b> R&D <a href=\"file:///etc/passwd\">link</a> with the "
            "family at the old mosque by the river, every night of the month until the end.");
        for (const int width : {1280, 600}) {
            for (const double scale : {1.0, 2.0}) {
                QTest::addRow("full stop, %d, %g", width, scale)
                    << width << scale << QStringLiteral("Isha at the mosque.") << false;
                QTest::addRow("long and hostile, %d, %g", width, scale)
                    << width << scale << hostile.repeated(2) << true;
            }
        }
    }
    void aPlanNameReadsItsOwnWay()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        // The language and scale guards come before the fixture, so the view is built under them
        // and they are undone last. The theme needs the window, so it can only follow the fixture.
        const ScopedLanguage faces(QStringLiteral("ar"));
        const ScopedTextScale text(scale, true);
        Extras run;
        const ThemedApplication themed(&run.window);
        run.window.resize(width, 800);
        run.window.setLayoutDirection(Qt::RightToLeft);
        run.controller.chooseLocale(QStringLiteral("ar"));
        // Declared after the fixture, so it runs first on the way out, while the controller still
        // exists. It also covers the early returns of failed checks.
        const auto english
            = qScopeGuard([&run] { run.controller.chooseLocale(QStringLiteral("en")); });
        PrayerExtrasInputs inputs = Extras::given();
        inputs.plans = Json::array({{{"id", "p5"}, {"prayer_key", "isha"},
            {"start_date", "2026-03-14"}, {"recurrence", "daily"}, {"label", utf8(name)}}});
        inputs.section = PrayerExtrasSection::plans;
        run.open(inputs);
        // The view is not rebuilt between the two passes; the window's direction is all that
        // changes. The second pass thus checks that a label already laid out for right to left
        // moves to the other edge.
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
            run.window.setLayoutDirection(direction);
            AppRun::turns();
            auto* line = run.shown<QLabel>(QStringLiteral("prayer-plan-p5-label"));
            QVERIFY(line);
            // The name belongs on its own line and must not be repeated in the details. The first
            // 12 characters, "Isha at the " or "Evening plan", are enough to look for and would
            // also find a shortened copy.
            QVERIFY(!run.shown<QLabel>(QStringLiteral("prayer-plan-p5-subtitle"))
                         ->text()
                         .contains(name.left(12)));
            QString shown = line->text();
            // The label may carry invisible direction marks around the name. They are dropped from
            // this copy so that it can be compared with the plain name; the painted check further
            // down still uses the label's full text.
            shown.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
            // Works both ways: a short name must be shown exactly as it is, and a long one must
            // differ from it.
            QCOMPARE(shown != name, cut);
            if (cut) {
                QVERIFY2(shown.endsWith(QChar(0x2026)) || shown.endsWith(QStringLiteral("...")),
                    qPrintable(shown));
                // Three characters come off the end to cover an ellipsis written as "...". When it
                // is the single "…", two letters of the name go as well, which does no harm: a
                // shorter beginning is still a beginning of the name.
                QVERIFY(name.startsWith(shown.left(shown.size() - 3)));
            }
            QCOMPARE(paintedReading(line, line->text()), QStringLiteral("left to right"));
            // It stands at the leading edge, in line with the row's other lines.
            const auto runs = paintedRuns(line);
            QVERIFY(!runs.empty());
            // The text's extent is taken from what was painted, since the label's own box can be
            // wider than its text and would not show which side the text stands on. The edge
            // checks allow less than 4 pixels of difference.
            const qreal left = runs.front().at.x();
            const qreal right = runs.back().at.x() + runs.back().width;
            if (direction == Qt::RightToLeft)
                QVERIFY2(
                    right > line->contentsRect().right() - 4, qPrintable(QString::number(right)));
            else
                QVERIFY2(left < line->contentsRect().left() + 4, qPrintable(QString::number(left)));
            QCOMPARE(line->textFormat(), Qt::PlainText);
            // A long name must be shortened to fit the row, not push the label out wider than the
            // row that holds it.
            QVERIFY(line->width() <= line->parentWidget()->width());
        }
    }

    void planTitlesWithoutTheirKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("obligatory") << "isha" << "Isha";
        QTest::newRow("a known voluntary prayer") << "duha" << "Duha";
        // This row tells a real name from a tidied key: replacing the underscores would give
        // "qiyam ul layl", not the expected title. The unknown key below has no name to find, so
        // there the replaced underscores are the right answer.
        QTest::newRow("two words") << "qiyam_ul_layl" << "Qiyam al-Layl";
        QTest::newRow("unknown") << "night_vigil" << "night vigil";
    }

    // The page's kinds may lack a plan's prayer (an inactive kind, an extras failure): the plan is
    // still named, never by its stored key.
    void planTitlesWithoutTheirKind()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        inputs.plans = Json::array({{{"id", "p4"}, {"prayer_key", key.toStdString()},
            {"start_date", "2026-03-14"}, {"recurrence", "daily"}}});
        inputs.section = PrayerExtrasSection::plans;
        run.open(inputs);
        QCOMPARE(run.text(QStringLiteral("prayer-plan-p4-title")), title);
    }

    void withoutPlans()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        inputs.section = PrayerExtrasSection::plans;
        inputs.kinds = demoVoluntaryKinds();
        inputs.plans = Json::array();
        run.open(inputs);
        // An empty list of plans that was handed over is a finished answer: the view shows its
        // message for no plans and a count of 0, with no failure.
        QVERIFY(run.shown(QStringLiteral("prayer-extras-no-plans")));
        QCOMPARE(run.text(QStringLiteral("prayer-extras-plans-heading")),
            QStringLiteral("Your plans (0)"));
    }

    // Default inputs hold no kinds, and that is what makes the view fetch for itself. It must ask
    // for each of the three lists once; a second request for any of them fails the test.
    void loadsItsOwnListsWithoutKinds()
    {
        Extras run;
        PrayerExtras* view = run.open(PrayerExtrasInputs());
        QVERIFY(!view->failure());
        const auto records = run.fake.requests("GET", "/api/v1/worship/voluntary-prayer");
        QCOMPARE(records.size(), 1);
        // Records are asked for by range, and both ends are the shown day, so the range covers
        // that single day.
        QCOMPARE(records.front().query, QStringLiteral("start=2026-03-14&end=2026-03-14"));
        QCOMPARE(run.fake.requests("GET", "/api/v1/worship/prayer-kinds").size(), 1);
        QCOMPARE(run.fake.requests("GET", "/api/v1/worship/prayer-plans").size(), 1);
        QVERIFY(run.shown(QStringLiteral("voluntary-card-tahajjud")));
        QVERIFY(run.shown(QStringLiteral("prayer-plan-9")));
        // An attached kind has no card, but names its records in the "Sunnah" list.
        QVERIFY(!run.shown(QStringLiteral("voluntary-card-sunnah_fajr")));
    }

    void aFailedLoadOffersARetry()
    {
        Extras run;
        // Only the first request for plans fails; later ones get the fixture's standard answer, so
        // the retry can succeed. One list failing out of three is enough to put the whole view in
        // the failed state, cards included.
        run.fake.once(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(503, {{"code", "unavailable"}}));
        PrayerExtrasInputs inputs;
        inputs.compact = true;
        PrayerExtras* view = run.open(inputs);
        QVERIFY(view->failure());
        QVERIFY(!run.shown(QStringLiteral("other-salah-carousel")));
        QVERIFY(run.shown(QStringLiteral("prayer-extras-add")));
        // The button for adding stays in its place after a failed load but cannot be used, and the
        // retry has to enable it again on the same view.
        QVERIFY(!run.shown(QStringLiteral("prayer-extras-add"))->isEnabled());
        run.click(QStringLiteral("state-message-retry"));
        QTRY_VERIFY(run.shown(QStringLiteral("voluntary-card-witr")));
        QVERIFY(!view->failure());
        QVERIFY(run.shown(QStringLiteral("prayer-extras-add"))->isEnabled());
    }

    void sunnahRecordsAreListed()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        // The prayer is attached to an obligatory one, so it has no card to show this record on.
        // It must appear in the separate list instead, under the name found through the kinds.
        inputs.records = Json::array({{{"prayer_key", "sunnah_fajr"}, {"rakat", 2}}});
        run.open(inputs);
        QVERIFY(run.shown(QStringLiteral("prayer-extras-sunnah")));
        QCOMPARE(
            run.text(QStringLiteral("sunnah-record-0-title")), QStringLiteral("Sunnah of Fajr"));
        QCOMPARE(run.text(QStringLiteral("sunnah-record-0-subtitle")), QStringLiteral("2 rak’ah"));
    }

    void sunnahModeListsTheAttachedRawatib()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        // Naming an obligatory prayer switches the view over: it lists the sunnah prayers attached
        // to that one, and the cards and the button for adding are gone.
        inputs.prayer = QStringLiteral("fajr");
        inputs.section = PrayerExtrasSection::records;
        inputs.compact = true;
        inputs.records = Json::array({{{"prayer_key", "sunnah_fajr"}, {"rakat", 4}}});
        run.open(inputs);
        // One line gives both the recorded rakat, 4 from the record above, and what pressing the
        // row will do.
        QCOMPARE(run.text(QStringLiteral("attached-sunnah-sunnah_fajr-subtitle")),
            QStringLiteral("4 rak’ah · Edit record"));
        QVERIFY(!run.shown(QStringLiteral("voluntary-card-witr")));
        QVERIFY(!run.shown(QStringLiteral("prayer-extras-add")));

        // A second fixture with the same inputs and another prayer. The fajr record is still among
        // them, so this shows that rows are picked by the prayer asked for and not by which
        // records exist.
        Extras other;
        inputs.prayer = QStringLiteral("asr");
        other.open(inputs);
        QVERIFY(!other.shown(QStringLiteral("attached-sunnah-sunnah_fajr")));
    }

    void cancellingAPlan_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirm") << true;
        QTest::newRow("back") << false;
    }

    void cancellingAPlan()
    {
        QFETCH(bool, confirm);
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        inputs.section = PrayerExtrasSection::plans;
        PrayerExtras* view = run.open(inputs);
        // The task stops at the confirmation dialog, so it is kept here, the dialog is answered,
        // and then the task is run to its end. Settling it before the answer would wait on a
        // dialog nobody closes.
        QCoro::Task<void> cancelled = view->cancel(demoPrayerPlans()[0]);
        run.answerDialog(confirm);
        // Both answers must end the task without an error: choosing "Back" is an ordinary outcome.
        QVERIFY(settle(std::move(cancelled)).ok());
        // The plan's id is "p/1". Its slash has to be sent as %2F, or the path would gain a
        // segment and name something else.
        const auto deletes = run.fake.requests("DELETE", "/api/v1/worship/prayer-plans/p%2F1");
        if (!confirm) {
            // The lists were handed over, so the view had no reason to send anything while
            // opening. That lets this check cover all requests, not just the DELETE.
            QCOMPARE(run.fake.requests().size(), 0);
            QCOMPARE(run.changes, 0);
            return;
        }
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.front().body, QByteArray("{}"));
        QCOMPARE(run.changes, 1);
        QVERIFY(!view->failure());
    }

    void theMenuCancelsThePlanOfItsRow()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        inputs.section = PrayerExtrasSection::plans;
        run.open(inputs);
        auto* menu = run.shown<QToolButton>(QStringLiteral("prayer-plan-9-menu"));
        QVERIFY(menu && menu->menu());
        // The action is looked up inside this row's own menu, because its object name is not tied
        // to a plan id. The request must then name plan 9, which shows that the action is bound to
        // its row and not to the first plan.
        auto* action = menu->menu()->findChild<QAction*>(QStringLiteral("prayer-plan-cancel"));
        QVERIFY(action);
        action->trigger();
        run.answerDialog(true);
        // The menu starts the cancellation itself and leaves the test no task to settle, so the
        // request is waited for.
        QTRY_COMPARE(run.fake.requests("DELETE", "/api/v1/worship/prayer-plans/9").size(), 1);
    }

    void aFailedCancellationReplacesTheContent()
    {
        Extras run;
        // Refuses the cancellation of any plan, whatever its id, by matching the start of the
        // path.
        run.fake.onPrefix(
            "DELETE", QStringLiteral("/api/v1/worship/prayer-plans/"), [](const FakeRequest&) {
                return FakeReply::json(403, {{"code", "forbidden"}});
            });
        PrayerExtrasInputs inputs = Extras::given();
        PrayerExtras* view = run.open(inputs);
        QCoro::Task<void> cancelled = view->cancel(demoPrayerPlans()[1]);
        run.answerDialog(true);
        // The refusal does not come out of the task, which still ends well. The view keeps it and
        // reports it through failure(), with the retry message in place of the plan list and no
        // change reported.
        QVERIFY(settle(std::move(cancelled)).ok());
        QVERIFY(view->failure());
        QCOMPARE(run.changes, 0);
        QVERIFY(!run.shown(QStringLiteral("prayer-extras-plans")));
        QVERIFY(run.shown(QStringLiteral("state-message-retry")));
    }

    void editingOpensTheFormWithTheSnapshotOfAGoneKind()
    {
        Extras run;
        PrayerExtrasInputs inputs = Extras::given();
        PrayerExtras* view = run.open(inputs);
        // The name for this prayer comes from the definition snapshot stored in the record, so a
        // record can still be edited after its kind has gone from the list.
        const Json record = {{"prayer_key", "awwabin"}, {"rakat", 6},
            {"definition_snapshot", {{"labels", {{"en", "Awwabin"}}}}}};
        QCoro::Task<void> edited = view->edit(false, record);
        // No waiting is needed: edit() has the form on screen by the time it first suspends and
        // returns its task.
        auto* form = run.shown<ExtraPrayerForm>(QStringLiteral("extra-prayer-form"));
        QVERIFY(form);
        auto* kind = run.shown<QComboBox>(QStringLiteral("extra-prayer-kind"));
        QCOMPARE(kind->currentText(), QStringLiteral("Awwabin"));
        // The prayer of an existing record is fixed; the form lets the other values change but not
        // which prayer it was.
        QVERIFY(!kind->isEnabled());
        run.click(QStringLiteral("extra-prayer-save"));
        QVERIFY(settle(std::move(edited)).ok());
        QCOMPARE(run.changes, 1);
        // Saving untouched must send the record's own 6 rakat back. A body without the field gives
        // a null value here, which differs from 6 and fails the comparison instead of throwing.
        QVERIFY(run.fake.requests("PUT", "/api/v1/worship/voluntary-prayer")
                    .front()
                    .json()
                    .value("rakat", Json())
            == Json(6));
    }

    // At a large text size every card is as wide as its buttons and its planned date need: none
    // is cut at its ends, in English or Bengali, in a wide or a narrow window. The names and
    // captions grow with the text. In a row narrower than that (348: the row of a window 700 wide
    // beside the full rail), each card is as wide as the row's view and its buttons wrap: no
    // card's far edge is out of sight.
    void cardsShowTheirWholeTextAtTheUsersTextSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("bn, 1.5, 1280") << "bn" << 1.5 << 1280;
        QTest::newRow("bn, 1.5, 600") << "bn" << 1.5 << 600;
        QTest::newRow("en, 2, 1280") << "en" << 2.0 << 1280;
        QTest::newRow("en, 2, 600") << "en" << 2.0 << 600;
        QTest::newRow("bn, 2, 600") << "bn" << 2.0 << 600;
        QTest::newRow("ar, 2, 600") << "ar" << 2.0 << 600;
        QTest::newRow("bn, 2, 348") << "bn" << 2.0 << 348;
        QTest::newRow("en, 2, 348") << "en" << 2.0 << 348;
        QTest::newRow("ar, 2, 348") << "ar" << 2.0 << 348;
    }
    void cardsShowTheirWholeTextAtTheUsersTextSize()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        // The interface language is set for the whole program, so it is put back on every way out,
        // failed checks included.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        const ScopedTextScale text(scale, true);
        Extras run;
        const ThemedApplication themed(&run.window);
        run.speak(language, width);
        run.open(Extras::given());
        QWidget* carousel = run.shown(QStringLiteral("other-salah-carousel"));
        QVERIFY(carousel);
        QTRY_VERIFY(run.shown(QStringLiteral("voluntary-planned-tahajjud-0")));
        // These buttons have to be on screen before looking for cut text: a button that is missing
        // cannot be reported as cut, and the check would pass for the wrong reason.
        QVERIFY(run.shown(QStringLiteral("voluntary-record-witr")));
        QVERIFY(run.shown(QStringLiteral("voluntary-record-tahajjud")));
        const QStringList cut = cutTexts(carousel);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // The width of the viewport is what can be seen of the row; the cards together may be
        // wider, but no single card may be.
        const int view = static_cast<QScrollArea*>(carousel)->viewport()->width();
        for (const char* key : {"tahajjud", "witr"}) {
            const QWidget* card = run.shown(QStringLiteral("voluntary-card-") + key);
            QVERIFY2(card, key);
            QVERIFY2(card->width() <= view,
                qPrintable(QStringLiteral("%1: %2 in %3").arg(key).arg(card->width()).arg(view)));
            // What it holds fits it, none of its parts pressed under its least width.
            QVERIFY2(card->layout()->minimumSize().width() <= card->width(),
                qPrintable(QStringLiteral("%1 needs %2 in %3")
                               .arg(key)
                               .arg(card->layout()->minimumSize().width())
                               .arg(card->width())));
            // As tall as its wrapped lines.
            QVERIFY(card->height() >= card->heightForWidth(card->width()));
        }
        // The counts of a card stand on one line, however many lines their captions take.
        QList<int> tops;
        // y() counts from the label's parent, so equal values mean one line as long as the counts
        // of a card share a parent. Captions of different heights must not push their counts
        // apart.
        for (const QLabel* count : carousel->findChildren<QLabel*>()) {
            if (count->objectName().startsWith(u"voluntary-count-tahajjud-"))
                tops << count->y();
        }
        // With no labels found, or just one, the comparison below would hold without proving
        // anything.
        QVERIFY(tops.size() > 1);
        QVERIFY2(std::all_of(tops.begin(), tops.end(), [&](int top) { return top == tops.front(); }),
            qPrintable(QStringLiteral("%1").arg(tops.size())));
    }

    // The names and the period captions of the cards grow with the text size while shown.
    void cardTextFollowsTheTextSize()
    {
        Extras run;
        run.open(Extras::given());
        QWidget* carousel = run.shown(QStringLiteral("other-salah-carousel"));
        QVERIFY(carousel);
        int compared = 0;
        // Returns the texts that failed to follow a change of scale and writes how many it
        // compared into the second argument. The minimum of 4 below keeps an empty walk from
        // passing.
        const QStringList stuck = textNotFollowingTheScale(&run.window, &compared);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(QStringLiteral("; "))));
        QVERIFY2(compared >= 4, qPrintable(QString::number(compared)));
        QVERIFY(run.shown(QStringLiteral("voluntary-name-witr")));
    }

    // The header's title (or "Add other prayer") and its two arrows share a line when it holds
    // them, the arrows at the end edge; on a line too narrow at a large text size the arrows go
    // under the title, and none of the three is cut or pushed out of the window.
    void theHeaderWrapsWhenNarrow_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("dashboard, en, 1280") << false << "en" << 1280 << false;
        QTest::newRow("dashboard, en, 420") << false << "en" << 420 << true;
        QTest::newRow("compact, en, 1280") << true << "en" << 1280 << false;
        QTest::newRow("compact, en, 300") << true << "en" << 300 << true;
        QTest::newRow("dashboard, bn, 420") << false << "bn" << 420 << true;
        QTest::newRow("compact, ar, 300") << true << "ar" << 300 << true;
    }
    void theHeaderWrapsWhenNarrow()
    {
        QFETCH(bool, compact);
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, wrapped);
        const ScopedLanguage faces(language);
        const ScopedTextScale text(2.0, true);
        Extras run;
        const ThemedApplication themed(&run.window);
        run.speak(language, width);
        const bool rightToLeft = language == u"ar";
        PrayerExtrasInputs inputs = Extras::given();
        inputs.compact = compact;
        run.open(inputs);
        // The title is a button in the compact view and a wrapping label otherwise. That is why
        // the last check differs: the button must be as wide as its text needs, the label as tall
        // as its wrapped lines need.
        QWidget* title = run.shown(compact ? QStringLiteral("prayer-extras-add")
                                           : QStringLiteral("prayer-extras-heading"));
        QWidget* previous = run.shown(QStringLiteral("prayer-extras-previous"));
        QWidget* next = run.shown(QStringLiteral("prayer-extras-next"));
        QVERIFY(title && previous && next);
        // Puts the three widgets in window coordinates, so that they can be compared with each
        // other and with the window whatever their parents are.
        const auto box = [&run](const QWidget* view) {
            return QRect(view->mapTo(&run.window, QPoint()), view->size());
        };
        QTRY_VERIFY2(
            run.window.rect().contains(box(next)) && run.window.rect().contains(box(title)),
            qPrintable(QStringLiteral("next %1+%2, title %3+%4 in %5")
                           .arg(box(next).x())
                           .arg(box(next).width())
                           .arg(box(title).x())
                           .arg(box(title).width())
                           .arg(run.window.width())));
        QVERIFY(run.window.rect().contains(box(previous)));
        QVERIFY(!box(previous).intersects(box(title)) && !box(next).intersects(box(title)));
        QCOMPARE(box(previous).top(), box(next).top());
        // The arrows follow each other in the reading direction.
        QVERIFY(rightToLeft ? box(next).right() < box(previous).left()
                            : box(previous).right() < box(next).left());
        // QRect::bottom() is the last row inside the rectangle. A title at y 10 and 30 high ends
        // at 39, so arrows starting at 40 count as under it and arrows starting at 39 do not.
        QVERIFY2((box(previous).top() > box(title).bottom()) == wrapped,
            qPrintable(QStringLiteral("title %1 wide, arrows from %2, window %3")
                           .arg(box(title).width())
                           .arg(box(previous).x())
                           .arg(run.window.width())));
        if (!wrapped) {
            // Spread to both ends: the title at the start edge, the arrows at the end edge.
            QWidget* line = run.shown(QStringLiteral("prayer-extras-header"));
            QVERIFY(line);
            const QRect header = box(line);
            // The edges must meet exactly. In right to left the end edge is the left one, so the
            // left sides are compared there, and the title is checked the same way at the opposite
            // edge.
            QCOMPARE(rightToLeft ? box(next).left() : box(next).right(),
                rightToLeft ? header.left() : header.right());
            QCOMPARE(rightToLeft ? box(title).right() : box(title).left(),
                rightToLeft ? header.right() : header.left());
        }
        // The title shows its whole text.
        if (auto* add = qobject_cast<QPushButton*>(title))
            QVERIFY(add->sizeHint().width() <= add->width());
        else
            QVERIFY(title->heightForWidth(title->width()) <= title->height());
    }

    void theCarouselMovesByOneCard()
    {
        Extras run;
        // Six cards are meant to make the row wider than the window, so that there is something to
        // scroll.
        Json kinds = Json::array();
        for (const char* key : {"tahajjud", "duha", "witr", "istikhara", "tasbih", "ishraq"})
            kinds.push_back({{"key", key}});
        PrayerExtrasInputs inputs = Extras::given();
        inputs.kinds = kinds;
        PrayerExtras* view = run.open(inputs);
        auto* carousel = run.shown<QScrollArea>(QStringLiteral("other-salah-carousel"));
        QVERIFY(carousel);
        QScrollBar* bar = carousel->horizontalScrollBar();
        // The row must be able to scroll further than one step. Otherwise the first move would
        // stop at the maximum, and the value compared next would not be one full step.
        QTRY_VERIFY(bar->maximum() > PrayerExtras::cardStep);
        view->move(1);
        QTRY_COMPARE(bar->value(), PrayerExtras::cardStep);
        // Two steps back after one forward: the second has nowhere to go, and the row must rest at
        // 0.
        view->move(-1);
        view->move(-1);
        QTRY_COMPARE(bar->value(), 0);
    }

    // "›" pressed past the last card leaves the row where the last card's far edge meets the
    // view's: the row never scrolls past its last card, whether the cards are narrower than the
    // view or as wide as it (348: the row of a window 700 wide beside the full rail).
    void theRowNeverScrollsPastItsLastCard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 1, 600") << "en" << 1.0 << 600;
        QTest::newRow("en, 1, 348") << "en" << 1.0 << 348;
        QTest::newRow("bn, 2, 348") << "bn" << 2.0 << 348;
        QTest::newRow("ar, 2, 348") << "ar" << 2.0 << 348;
    }
    void theRowNeverScrollsPastItsLastCard()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        const ScopedLanguage faces(language);
        const ScopedTextScale text(scale, true);
        Extras run;
        const ThemedApplication themed(&run.window);
        run.speak(language, width);
        Json kinds = Json::array();
        // The check below takes istikhara for the last card, so it must stay the one that ranks
        // last among the kinds chosen here.
        for (const char* key : {"tahajjud", "duha", "witr", "istikhara"})
            kinds.push_back({{"key", key}});
        PrayerExtrasInputs inputs = Extras::given();
        inputs.kinds = kinds;
        PrayerExtras* view = run.open(inputs);
        auto* carousel = run.shown<QScrollArea>(QStringLiteral("other-salah-carousel"));
        QVERIFY(carousel);
        QWidget* last = run.shown(QStringLiteral("voluntary-card-istikhara"));
        QVERIFY(last);
        QScrollBar* bar = carousel->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Six presses for four cards, two more than there are cards, so the last ones push against
        // the end. The wait lets each scroll come to rest before the next press starts from there.
        for (int press = 0; press < int(kinds.size()) + 2; ++press) {
            view->move(1);
            QTest::qWait(300);
        }
        QCOMPARE(bar->value(), bar->maximum());
        const QWidget* port = carousel->viewport();
        // The card's place in viewport coordinates, which already includes the scrolling, so it
        // can be compared directly with the visible area.
        const QRect card(last->mapTo(port, QPoint(0, 0)), last->size());
        const QString where = QStringLiteral("card %1+%2 in %3")
                                  .arg(card.x())
                                  .arg(card.width())
                                  .arg(port->width());
        QVERIFY2(port->rect().contains(card), qPrintable(where));
        // Nothing of the row shows beyond the card's far edge.
        QVERIFY2(language == u"ar" ? card.left() == 0 : card.right() == port->rect().right(),
            qPrintable(where));
    }
};

QTEST_MAIN(PrayerExtrasTest)
#include "prayer_extras_test.moc"

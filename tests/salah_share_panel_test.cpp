// The Share Salah panel against the fake service: loading a day's offers and the sharing setting,
// consent, posting (once per milestone, with the unconfirmed lock after a lost reply), the JPEG
// saved and shared, and the public link's upload per look.

#include "core/controller.h"
#include "core/salah_export.h"
#include "core/strings.h"
#include "screens/salah_share.h"
#include "widgets/current_theme.h"
#include "widgets/glyphs.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include "support/app_run.h"
#include "support/contrast.h"
#include "support/fake_save_port.h"
#include "support/fake_share_port.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The day each test opens the panel at. It equals the default date of dayOffers, so the offers
// count unless a test dates them otherwise, as the "2026-03-13" cases do.
const QString day = QStringLiteral("2026-03-14");
// The id the fake upload answers with. Its third group starts with 4 and its fourth with a, a form
// isSalahPictureId accepts; pictureIdForm changes it piece by piece to get the refused forms.
const char* const pictureId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Two offers, whose order matters: tryAgainKeepsWhatWasChosen takes the second by index. Fajr is
// the one prayer with an offer of its own, so it is the usable chip when a single prayer is
// shared. The slots name just Fajr and Isha on purpose: consentThenPost checks that the other
// three are filled in as empty.
Json dayOffers(const std::string& achievedOn = "2026-03-14")
{
    return Json::array({
        {{"milestone_key", "milestone.day_in_congregation"}, {"achieved_on", achievedOn},
            {"parameters",
                {{"in_congregation", 4}, {"at_home", 1},
                    {"slots", {{"fajr", {{"place", "home"}}}, {"isha", {{"place", "mosque"}}}}}}}},
        {{"milestone_key", "milestone.prayer_kept"}, {"achieved_on", achievedOn},
            {"parameters", {{"prayer", "fajr"}, {"place", "home"}}}},
    });
}

// The contrast of a chip's text with the chip's own fill, as drawn in `window`: the colour inside
// the chip that stands out most from the fill just inside its start edge.
double chipTextContrast(QWidget& window, QWidget* chip)
{
    // Converted to a format without alpha, so each pixel read below is the opaque colour as drawn.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Image pixels per window unit. On a screen with a ratio of 2, a window 1280 wide is grabbed
    // 2560 wide, and a chip at x = 100 is found at 200.
    const qreal scale = image.width() / qreal(window.width());
    const QRect place(chip->mapTo(&window, QPoint(0, 0)), chip->size());
    // Four units in from the left edge, at half the height: past the border and before the text
    // begins.
    const QColor fill
        = image.pixelColor((QPoint(place.left() + 4, place.center().y()) * scale));
    // The contrast of a colour with itself, the lowest there is. It is also the answer when the
    // chip is too small to leave anything inside the margins.
    double strongest = 1;
    // Six image pixels come off each side so that the border and the rounded corners are not taken
    // for text. Cutting with the image's own rectangle keeps pixelColor within range when a chip
    // reaches past the window.
    const QRect inside = QRect(place.topLeft() * scale, place.size() * scale)
                             .adjusted(6, 6, -6, -6)
                             .intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), fill));
    }
    // The strongest pixel stands for the text because the edges of letters are blended with the
    // fill and would pull an average down.
    return strongest;
}

// The names only in `shown`, and those only in `expected`.
QString difference(const QStringList& shown, const QStringList& expected)
{
    // Both lists are compared by membership alone. Names that differ just in order or in how often
    // they occur leave both brackets empty, though the lists themselves compare unequal: "a b"
    // against "b a" is such a case.
    QStringList extra = shown;
    extra.removeIf([&](const QString& name) { return expected.contains(name); });
    QStringList missing = expected;
    missing.removeIf([&](const QString& name) { return shown.contains(name); });
    return QStringLiteral("shown but not expected [%1], expected but not shown [%2]")
        .arg(extra.join(QLatin1Char(' ')), missing.join(QLatin1Char(' ')));
}

// A signed-in run with the service's answers for the panel already in place, and the two ports it
// shares and saves through. Nothing of the panel is loaded before open(), so a test can replace an
// answer, with on() for good or with once() for the next request, between building this and
// opening the panel.
class Panel : public SignedIn
{
public:
    // `sharing` is what the account's setting says when the panel reads it; with false the panel
    // asks for consent before a public post. The sizes the tests use decide the layout: 1280 wide
    // gives the desktop's, 600 or 480 the phone's.
    explicit Panel(bool sharing = false, QSize size = {1280, 800})
        : SignedIn(Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}}, size)
    {
        fake.on("GET", "/api/v1/worship/milestones/available", FakeReply::json(200, dayOffers()));
        fake.on("GET", "/api/v1/account/settings",
            FakeReply::json(200, {{"allow_worship_milestone_sharing", sharing}}));
        // Answers true whatever was sent, so a test of the enable button must also look at the
        // body of the request.
        fake.on("PATCH", "/api/v1/account/settings",
            FakeReply::json(200, {{"allow_worship_milestone_sharing", true}}));
        // The id "m1" comes back in the post as worship_milestone_id, which shows that the
        // milestone is made before the post that refers to it.
        fake.on("POST", "/api/v1/worship/milestones", FakeReply::json(201, {{"id", "m1"}}));
        fake.on("POST", "/api/v1/social/posts", FakeReply::json(201, {{"id", "p1"}}));
        fake.on("POST", "/api/v1/worship/salah-share-images",
            FakeReply::json(201, {{"id", pictureId}, {"width", 2400}, {"height", 3000}}));
    }

    // Opens the panel and returns it once its first load is over, or null when no panel is shown.
    // `prayer` is the prayer to start at; without one the panel picks it. A test that needs to see
    // the load itself cannot use this and builds the panel by hand, as
    // aDayPickedWhileTheOldLoadHangsShowsOnlyItsOffers does.
    SalahShare* open(std::optional<QString> prayer = std::nullopt)
    {
        // The task is kept in the fixture because it ends when the panel closes, long after this
        // returns; tests that post settle it to read the result.
        closed.emplace(salahPanel(
            navigator, new SalahShare(controller, day, prayer, false, &share, &save)));
        SalahShare* panel = shown<SalahShare>(QStringLiteral("salah-share"));
        // A load that runs out of time gives just a warning and the panel is still returned, so
        // the test then fails at its own checks with this line in the log as the reason.
        if (panel && !QTest::qWaitFor([panel] { return !panel->loading(); }, testWait))
            qWarning("the share panel is still loading");
        // One more turn of the event loop, so that what the finished load left queued is done
        // before the test looks at the panel.
        QCoreApplication::processEvents();
        return panel;
    }

    // False for a view that is not shown as well as for a disabled one. A test that needs to know
    // the button is there must ask shown() too. A view inside a disabled parent also counts as
    // disabled.
    bool enabled(const QString& name) const
    {
        QWidget* view = shown(name);
        return view && view->isEnabled();
    }

    // The path is given without its query: the offers are asked for with "day=2026-03-14" and
    // still found under the bare path.
    QList<FakeRequest> sent(const QString& method, const QString& path) const
    {
        return fake.requests(method, path);
    }

    // Stands in for the system's share service: a test sets the outcome with answer(), takes the
    // service away with makeUnavailable(), and reads what was handed over from shares().
    FakeSharePort share;
    // Stands in for the save dialog: choose() sets the path it returns, cancel() makes it return
    // none, and requests() holds the names it was offered.
    FakeSavePort save;
    // Empty until open() or a test fills it. Settling moves the task out, so the result can be
    // read once for each panel. As the last member it is destroyed first, before the ports above.
    std::optional<QCoro::Task<Json>> closed;
};

} // namespace

// Each test, and each row of a data-driven one, builds its own run with its own fake service, so
// requests are counted from zero. What can outlast a run is the interface language, put back by
// cleanup(), and the palette, which the tests that change it set back to green themselves.
class SalahSharePanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, failed ones included, so a
    // language set by one cannot change the texts the next one compares.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    // The whole way of a public post from an account that has not allowed sharing: consent is
    // asked for, the setting is changed, then the milestone and the post are sent and the panel
    // closes with true.
    void consentThenPost()
    {
        Panel run;
        SalahShare* panel = run.open();
        QVERIFY(panel);
        const auto offersRead
            = run.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/worship/milestones/available"));
        // One read of the offers and one of the setting: opening must not load twice.
        QCOMPARE(offersRead.size(), 1);
        QCOMPARE(offersRead.front().query, QStringLiteral("day=2026-03-14"));
        QCOMPARE(run.sent("GET", "/api/v1/account/settings").size(), 1);

        run.click(QStringLiteral("salah-share-mode-day"));
        QVERIFY(run.shown(QStringLiteral("salah-share-consent")));
        // The two ways out of the app checked here stay shut while consent is missing, and the
        // post opens as soon as the setting is on, with no second choice of what to share.
        QVERIFY(!run.enabled(QStringLiteral("salah-share-post")));
        QVERIFY(!run.enabled(QStringLiteral("salah-share-apps")));
        run.click(QStringLiteral("salah-share-enable"));
        // The setting is changed by a request, so the answer arrives some turns after the click.
        QTRY_VERIFY(panel->sharingAllowed());
        QVERIFY(run.sent("PATCH", "/api/v1/account/settings").front().json()
            == Json({{"allow_worship_milestone_sharing", true}}));
        QVERIFY(!run.shown(QStringLiteral("salah-share-consent")));
        QVERIFY(run.enabled(QStringLiteral("salah-share-post")));

        run.click(QStringLiteral("salah-share-post"));
        // Settling runs the event loop until the panel's task ends, which it does when the post is
        // through. The task is moved out, so run.closed must not be settled again.
        const auto closed = settle(std::move(*run.closed));
        QVERIFY(closed.ok());
        QVERIFY(closed.value() == Json(true));
        // Besides closing, a successful post leaves a destination requested in the controller for
        // the app to go to.
        QCOMPARE(run.controller.requestedDestination(), std::optional<int>(2));
        const auto milestones = run.sent("POST", "/api/v1/worship/milestones");
        QCOMPARE(milestones.size(), 1);
        // Compared as text, so the order of the keys counts as well as the values. The offer had
        // slots for Fajr and Isha alone; the request names all five prayers, with {} for Dhuhr,
        // Asr and Maghrib.
        QCOMPARE(QString::fromStdString(dumpJson(milestones.front().json())),
            QStringLiteral(R"({"milestone_key":"milestone.day_in_congregation","parameters":)"
                           R"({"in_congregation":4,"at_home":1,"slots":{"fajr":{"place":"home"},)"
                           R"("dhuhr":{},"asr":{},"maghrib":{},"isha":{"place":"mosque"}}},)"
                           R"("achieved_on":"2026-03-14"})"));
        // "m1" is the id from the milestone's answer, the body is null because no caption was
        // typed, and the rest is the look a new panel starts with. A change of any default look
        // has to be made here too.
        QCOMPARE(QString::fromStdString(dumpJson(run.sent("POST", "/api/v1/social/posts").front().json())),
            QStringLiteral(
                R"({"kind":"salah_milestone","worship_milestone_id":"m1","body":null,)"
                R"("visibility":"global","ayah_card":{"caption_placement":"above",)"
                R"("caption_align":"left","panel_opacity":85,"skin":"emerald",)"
                R"("background":"illustration","align":"start","show_translation":true,)"
                R"("translation_locales":[]}})"));
    }

    void theDesktopLayoutStacksTheCardUnderThePrayers()
    {
        Panel run(true);
        SalahShare* panel = run.open();
        QVERIFY(panel);
        // The views may have different parents, so their own y() cannot be compared; each top is
        // first mapped into the panel's coordinates.
        const auto top = [panel](QWidget* view) { return view->mapTo(panel, QPoint(0, 0)).y(); };
        QWidget* prayers = run.shown(QStringLiteral("salah-share-prayer-fajr"));
        QWidget* card = run.shown(QStringLiteral("salah-share-card-boundary"));
        QWidget* audience = run.shown(QStringLiteral("salah-share-audience"));
        QVERIFY(prayers && card && audience);
        // Every control in one column, in order, none of them squeezed into a corner.
        QVERIFY(top(card) >= top(prayers) + prayers->height());
        // A top is compared with the previous view's top plus its height: a card at 300 that is
        // 400 high puts the audience at 700 or lower. An overlap of a single pixel fails.
        QVERIFY(top(audience) >= top(card) + card->height());
        // Order alone would pass with a card squeezed to almost nothing, so a least size is asked
        // for as well.
        QVERIFY(card->height() > 200);
        QVERIFY(card->width() > 300);
    }

    // On a narrow window the panel has two sides with a tab each. The test goes from Preview to
    // Customize and back, and checks at each step that the other side's controls are gone as well
    // as that its own are there.
    void thePhoneLayoutSplitsPreviewAndCustomize()
    {
        Panel run(true, QSize(480, 800));
        SalahShare* panel = run.open();
        QVERIFY(panel);
        auto* preview = run.shown<QPushButton>(QStringLiteral("salah-share-preview-tab"));
        QVERIFY(preview && preview->isChecked());
        // The tab must be at least 48 high to be hit easily by a finger.
        QVERIFY(preview->height() >= 48);
        // The Preview side: a drop-down for what to share, the day in words, the usable prayers
        // only, the card, and the export actions folded into the footer's menu.
        QVERIFY(run.shown(QStringLiteral("salah-share-mode")));
        // The drop-down takes the place of the desktop's mode chips; both at once would be two
        // controls for one choice.
        QVERIFY(!run.shown(QStringLiteral("salah-share-mode-day")));
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("salah-share-day"))->text(),
            QStringLiteral("Mar 14, 2026"));
        QVERIFY(run.shown(QStringLiteral("salah-share-prayer-fajr")));
        // Asr has no offer. The desktop shows it as a disabled chip, while the phone leaves it
        // out.
        QVERIFY(!run.shown(QStringLiteral("salah-share-prayer-asr")));
        QVERIFY(run.shown(QStringLiteral("salah-share-card-boundary")));
        QVERIFY(run.shown(QStringLiteral("salah-share-audience")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-details")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-save")));
        QVERIFY(run.shown(QStringLiteral("salah-share-options")));

        run.click(QStringLiteral("salah-share-customize-tab"));
        QVERIFY(run.shown<QPushButton>(QStringLiteral("salah-share-customize-tab"))->isChecked());
        // The day, the audience and the card belong to Preview alone, so all three must go when
        // Customize is chosen.
        QVERIFY(!run.shown(QStringLiteral("salah-share-day")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-audience")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-card-boundary")));
        QVERIFY(run.shown(QStringLiteral("salah-share-details")));
        // "Appearance" is open at first.
        QVERIFY(run.shown(QStringLiteral("salah-share-style")));

        run.click(QStringLiteral("salah-share-preview-tab"));
        QVERIFY(run.shown(QStringLiteral("salah-share-day")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-style")));
    }

    // The window narrowed or widened across the phone's width while the panel is open: the
    // panel is arranged at once as one opened at the new width is (the phone's tabs, drop-down
    // and day in words; the desktop's chips and day), keeping what was chosen before.
    void theArrangementFollowsTheWindowAcrossThePhoneWidth_data()
    {
        // 1280 and 600 lie on either side of the phone's width. Each direction is tried, since
        // adding the phone's controls and removing them are different work, and Arabic repeats
        // both from right to left.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("en, narrowed") << "en" << 1280 << 600;
        QTest::newRow("en, widened") << "en" << 600 << 1280;
        QTest::newRow("ar, narrowed") << "ar" << 1280 << 600;
        QTest::newRow("ar, widened") << "ar" << 600 << 1280;
    }

    // A panel opened directly at the width `to` gives the model. A second one is opened at `from`,
    // given the same choices and resized, and must then have the same arrangement as the model.
    void theArrangementFollowsTheWindowAcrossThePhoneWidth()
    {
        QFETCH(QString, language);
        QFETCH(int, from);
        QFETCH(int, to);
        const ScopedLanguage faces(language);
        // Custom, without Isha: on the desktop by its chip, on the phone from the drop-down.
        const auto choose = [](Panel& run) {
            // Which control is shown tells which layout this is, so the same steps serve both
            // widths.
            if (auto* menu = run.shown<QComboBox>(QStringLiteral("salah-share-mode"))) {
                menu->setCurrentIndex(menu->findData(QStringLiteral("custom")));
                // QComboBox emits activated when a user picks an entry, not when setCurrentIndex
                // is called, so the pick is completed by hand.
                Q_EMIT menu->activated(menu->currentIndex());
            } else {
                run.click(QStringLiteral("salah-share-mode-custom"));
            }
            // Custom starts with Isha in it; this click takes it out. It gives the panel a choice
            // that differs from its default, so that losing it in the change of layout would be
            // seen.
            run.click(QStringLiteral("salah-share-prayer-isha"));
            // The card drawn again for the new choice is shown on the next turn.
            QCoreApplication::processEvents();
        };
        // Kept outside the block below: the model panel and its window are gone before the second
        // one is opened, and just these two values outlive them.
        QStringList fresh;
        QString freshDay;
        {
            Panel run(true, QSize(to, 800));
            run.controller.chooseLocale(language);
            SalahShare* panel = run.open();
            QVERIFY(panel);
            choose(run);
            fresh = arrangement(*panel);
            freshDay = run.shown<QPushButton>(QStringLiteral("salah-share-day"))->text();
        }
        Panel run(true, QSize(from, 800));
        run.controller.chooseLocale(language);
        SalahShare* panel = run.open();
        QVERIFY(panel);
        choose(run);
        const QStringList before = arrangement(*panel);
        // Without a difference between the two widths, the comparison after the resize would pass
        // even if the panel did nothing.
        QVERIFY(before != fresh);
        // A single turn follows the resize and no waiting check, so a panel that rearranged itself
        // later would fail.
        run.window.resize(to, 800);
        QCoreApplication::processEvents();
        QVERIFY2(arrangement(*panel) == fresh, qPrintable(difference(arrangement(*panel), fresh)));
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("salah-share-day"))->text(), freshDay);
        // The mode and the set are checked apart from the arrangement, which could match while the
        // choice had gone back to the default: Fajr still in, Isha still out.
        QCOMPARE(panel->mode(), QStringLiteral("custom"));
        QVERIFY(run.shown<QPushButton>(QStringLiteral("salah-share-prayer-fajr"))->isChecked());
        QVERIFY(!run.shown<QPushButton>(QStringLiteral("salah-share-prayer-isha"))->isChecked());
        // And back.
        run.window.resize(from, 800);
        QCoreApplication::processEvents();
        QVERIFY2(arrangement(*panel) == before, qPrintable(difference(arrangement(*panel), before)));
    }

    void theDayButtonShowsACalendar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(480, 800);
    }
    void theDayButtonShowsACalendar()
    {
        QFETCH(QSize, size);
        Panel run(true, size);
        QVERIFY(run.open());
        // This local `day` is the button and hides the date of the same name for the rest of the
        // function.
        auto* day = run.shown<QPushButton>(QStringLiteral("salah-share-day"));
        QVERIFY(day);
        QVERIFY(!day->icon().isNull());
        // The expected picture is drawn here from the glyph and the primary colour of the button's
        // own theme, at the same 20 pixels, so a wrong glyph and a wrong colour both fail the
        // comparison.
        const QImage calendar
            = glyphIcon(glyph(u"calendar_today"), currentTheme(day).scheme.primary)
                  .pixmap(20)
                  .toImage();
        QCOMPARE(day->icon().pixmap(20).toImage(), calendar);
    }

    // A caption pasted past its 2000 characters keeps whole characters: an emoji the limit falls
    // inside goes whole, and what is posted holds no half of one.
    void aCaptionKeepsWholeCharactersAtItsLimit_data()
    {
        // `lead` is how many letters stand before the emoji. QString counts UTF-16 units and this
        // emoji takes two: 1999 + 2 = 2001 is one over the limit, while 1998 + 2 = 2000 just fits.
        QTest::addColumn<int>("lead");
        QTest::addColumn<bool>("fits");
        QTest::newRow("emoji across the limit") << 1999 << false;
        QTest::newRow("emoji at the limit") << 1998 << true;
    }
    // Pastes letters, the emoji and "bc", then follows the cut text into the request of the post.
    // The "bc" is over the limit in both rows and must never be kept.
    void aCaptionKeepsWholeCharactersAtItsLimit()
    {
        QFETCH(int, lead);
        QFETCH(bool, fits);
        Panel run(true);
        QVERIFY(run.open());
        auto* caption = run.shown<QPlainTextEdit>(QStringLiteral("salah-share-caption"));
        QVERIFY(caption);
        const QString words(lead, QLatin1Char('a'));
        const QString emoji = QString::fromUtf16(u"\U0001F33F");
        caption->insertPlainText(words + emoji + QStringLiteral("bc"));
        // In the row that does not fit, 1999 characters are left and not 2000: the free place
        // could hold just the first half of the emoji, and "b" must not move up into it either.
        const QString kept = fits ? words + emoji : words;
        // Waits for the text, as the cut may come after the insertion and not within it.
        QTRY_COMPARE(caption->toPlainText(), kept);
        run.click(QStringLiteral("salah-share-post"));
        QVERIFY(settle(std::move(*run.closed)).ok());
        // value(0) gives an empty request when nothing was sent, so the comparison below fails in
        // the ordinary way where an index would stop the program.
        const Json post = run.sent("POST", "/api/v1/social/posts").value(0).json();
        QCOMPARE(qstr(textOf(valueAt(post, "body"))), kept);
    }

    // The two sides of the phone's layout share one scroll area, so the panel has to remember a
    // position for each and put it back when the tab is chosen again.
    void eachSideKeepsItsOwnPlace()
    {
        // The window is just 480 high, so that both sides are longer than the room they have.
        Panel run(true, QSize(480, 480));
        SalahShare* panel = run.open();
        QVERIFY(panel);
        auto* scroll = run.shown<QScrollArea>(QStringLiteral("salah-form-body"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Chooses a side and returns where it stands. The turns let the new content be laid out
        // first: a scroll bar cannot take a value past its maximum, and the maximum is known once
        // the content has its height.
        const auto side = [&](const char* tab) {
            run.click(QString::fromLatin1(tab));
            for (int turn = 0; turn < 4; ++turn)
                QCoreApplication::processEvents();
            return bar->value();
        };
        // Each side must be long enough to scroll for its place to mean anything.
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(100);
        // Customize has not been seen yet and starts at its top, not at the 100 that Preview was
        // left at.
        QCOMPARE(side("salah-share-customize-tab"), 0);
        // A place that is neither 0 nor 100. With either of those, a side at its start or at the
        // other side's place would look the same as one put back properly.
        const int customized = bar->maximum() / 2;
        QVERIFY(customized > 0 && customized != 100);
        bar->setValue(customized);
        QCOMPARE(side("salah-share-preview-tab"), 100);
        QCOMPARE(side("salah-share-customize-tab"), customized);
        // Preview is asked for a second time, which shows that going back to Customize did not
        // overwrite its place.
        QCOMPARE(side("salah-share-preview-tab"), 100);
    }

    // "answer": a status of the service, "hang up" (the connection dropped once the post was
    // sent) or "unreachable" (every connection refused: nothing is sent).
    void aFailedPost_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        // True where the post may have been stored although no proper answer came back: after a
        // 503, or a connection lost once the request was out. A 403 is a clear refusal and an
        // unreachable service got nothing, so in those two cases posting again cannot make a
        // second post.
        QTest::addColumn<bool>("locked");
        const QString offline
            = QStringLiteral("You are offline. Check your connection and try again.");
        QTest::newRow("refused") << "403"
                                 << "This feature is not available in your region yet." << false;
        QTest::newRow("server failure") << "503"
                                        << "Please check your details and try again." << true;
        QTest::newRow("connection lost after sending") << "hang up" << offline << true;
        QTest::newRow("service unreachable") << "unreachable" << offline << false;
    }

    // One flow for four kinds of failure: the idle button, the busy one where the answer can be
    // held back, the message and the lock. The refused row goes on to post again.
    void aFailedPost()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(bool, locked);
        Panel run(true);
        FakeHold held;
        // "hang up" and "unreachable" are no numbers and toInt() gives 0 for them. The reply made
        // here for "unreachable" is never served, as the service is gone by the time of the click.
        // The 403 and the 503 are set for one request, so a second post meets the 201 from the
        // fixture.
        const FakeReply reply = answer == QLatin1String("hang up")
            ? FakeReply::hangUp()
            : FakeReply::json(answer.toInt(), {{"error", {{"code", "refused"}}}});
        // A dropped connection is tried again by the network layer: every try meets it.
        if (answer == QLatin1String("hang up"))
            run.fake.on("POST", "/api/v1/social/posts", reply);
        else
            run.fake.once("POST", "/api/v1/social/posts", reply.heldBy(held));
        SalahShare* panel = run.open();
        QVERIFY(panel);
        // The button is fetched once and followed through idle, busy and done: the same widget
        // must change its text and icon.
        auto* post = run.shown<QPushButton>(QStringLiteral("salah-share-post"));
        QVERIFY(!post->icon().isNull());
        QVERIFY(post->icon().name() != QStringLiteral("progress-ring"));
        const bool reachable = answer != QLatin1String("unreachable");
        if (!reachable)
            run.fake.goAway();
        run.click(QStringLiteral("salah-share-post"));
        // Just the two status rows have a reply that waits to be released, so it is in them that
        // the busy state can be looked at without a race.
        if (answer.toInt() > 0) {
            // Busy: the button reads "Sharing…" beside its turning ring.
            QTRY_COMPARE(held.waiting(), 1);
            QVERIFY(panel->busy());
            QCOMPARE(post->text(), QStringLiteral("Sharing…"));
            QCOMPARE(post->icon().name(), QStringLiteral("progress-ring"));
            // Lets the held answer go; until then the panel stays busy and the check below could
            // not pass.
            held.release();
        }
        QTRY_VERIFY(!panel->busy());
        QVERIFY(!post->icon().isNull());
        // The ring must give way to an ordinary icon again, whether the button is now locked or
        // free.
        QVERIFY(post->icon().name() != QStringLiteral("progress-ring"));
        QVERIFY(panel->failure());
        QCOMPARE(panel->unconfirmed(), locked);
        // Above the post button, in the colour of failures.
        auto* failure = run.shown<QLabel>(QStringLiteral("salah-share-failure"));
        QVERIFY(failure);
        QCOMPARE(failure->text(), text);
        // Compared with the error colour of the theme in force at the label itself, so the check
        // holds for whichever palette is on.
        QCOMPARE(failure->palette().color(failure->foregroundRole()),
            currentTheme(failure).scheme.error);
        QCOMPARE(bool(run.shown(QStringLiteral("salah-share-unconfirmed"))), locked);
        QCOMPARE(run.enabled(QStringLiteral("salah-share-post")), !locked);
        // The lock covers saving the picture as well as posting: an unconfirmed post has to be
        // cleared up before anything else is done with the panel.
        QCOMPARE(run.enabled(QStringLiteral("salah-share-save")), !locked);
        if (!reachable)
            QVERIFY(run.sent("POST", "/api/v1/worship/milestones").isEmpty());
        // A locked panel offers no second post and an unreachable service stays away, so the steps
        // below are for the refused row alone.
        if (locked || !reachable)
            return;
        run.click(QStringLiteral("salah-share-post"));
        QVERIFY(settle(std::move(*run.closed)).ok());
        // The milestone made for the refused post serves the second one.
        QCOMPARE(run.sent("POST", "/api/v1/worship/milestones").size(), 1);
        // The refused post and the one that went through, against a single milestone: the panel
        // keeps the id "m1" from the first try and uses it again.
        QCOMPARE(run.sent("POST", "/api/v1/social/posts").size(), 2);
    }

    // The failure above the post button reads in every palette, as every other text of the
    // panel does (its title included, on the desktop's coloured bar or the phone's plain one):
    // measured against what each is drawn on, after a palette change made while it is open.
    void theFailureLineReadsInEveryPalette_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("phone") << 600;
    }
    // Runs in the whole app and not in the lighter fixture, since the palette is changed for the
    // app while the panel stands open. The failure comes from the milestone request, answered with
    // 403, and stays on show through all four palettes.
    void theFailureLineReadsInEveryPalette()
    {
        QFETCH(int, width);
        AppRun run;
        run.window.resize(width, 800);
        // The app's own run has no answers for the panel, so those it reads on opening are given
        // here, with sharing allowed so that no consent stands in the way of the post.
        run.fake.on(
            "GET", "/api/v1/worship/milestones/available", FakeReply::json(200, dayOffers()));
        run.fake.on("GET", "/api/v1/account/settings",
            FakeReply::json(200, {{"allow_worship_milestone_sharing", true}}));
        run.fake.on("POST", "/api/v1/worship/milestones",
            FakeReply::json(403, {{"code", "capability_disabled"}}));
        QVERIFY(run.signIn());
        FakeSharePort share;
        FakeSavePort save;
        auto* navigator = run.root()->findChild<Navigator*>();
        QVERIFY(navigator);
        QCoro::Task<Json> closed = salahPanel(navigator,
            new SalahShare(run.app->controller(), day, std::nullopt, false, &share, &save));
        // Waited for in two steps: the panel has to exist before it can be asked whether it is
        // still loading.
        QTRY_VERIFY(run.shown<SalahShare>(QStringLiteral("salah-share")));
        QTRY_VERIFY(!run.shown<SalahShare>(QStringLiteral("salah-share"))->loading());
        run.click(QStringLiteral("salah-share-post"));
        QTRY_VERIFY(run.shown(QStringLiteral("salah-share-failure")));
        for (const char* key : {"green", "peach", "blue", "dark"}) {
            run.app->controller().choosePalette(QString::fromLatin1(key));
            // A palette change fades over the window for a moment. Colours measured during the
            // fade would be a mix of the old palette and the new one.
            QTRY_VERIFY(run.paletteSettled());
            AppRun::turns();
            // The window is searched as a whole and the result cut down to names of the panel and
            // its form, so a faint text elsewhere in the app does not fail this test.
            const QStringList faint = faintTexts(run.window).filter(
                QRegularExpression(QStringLiteral("salah-share|salah-form")));
            QVERIFY2(faint.isEmpty(),
                qPrintable(QString::fromLatin1(key) + QStringLiteral(":\n")
                    + faint.join(QLatin1Char('\n'))));
        }
        run.app->controller().choosePalette(QStringLiteral("green"));
    }

    // On the desktop the prayers without an offer are disabled chips beside the usable one: in
    // every palette their text is drawn well fainter than the usable chip's, and still seen.
    void disabledPrayerChipsReadWeakerThanTheUsableOne_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("language");
        QTest::newRow("green") << "green" << "en";
        QTest::newRow("peach, Bengali") << "peach" << "bn";
        QTest::newRow("blue") << "blue" << "en";
        QTest::newRow("dark, Arabic") << "dark" << "ar";
    }
    // Measures the drawn pixels and not the palette's colours, so opacity and the blending of thin
    // strokes are counted as a reader sees them.
    void disabledPrayerChipsReadWeakerThanTheUsableOne()
    {
        QFETCH(QString, palette);
        QFETCH(QString, language);
        AppRun run;
        run.window.resize(1280, 800);
        run.fake.on(
            "GET", "/api/v1/worship/milestones/available", FakeReply::json(200, dayOffers()));
        run.fake.on("GET", "/api/v1/account/settings",
            FakeReply::json(200, {{"allow_worship_milestone_sharing", true}}));
        QVERIFY(run.signIn());
        run.app->controller().choosePalette(palette);
        run.app->controller().chooseLocale(language);
        // A failed check returns from the function at once. The guard still runs then, and as it
        // is declared after `run` it does so while the app is alive.
        const auto restore = qScopeGuard([&run] {
            run.app->controller().choosePalette(QStringLiteral("green"));
            run.app->controller().chooseLocale(QStringLiteral("en"));
        });
        // The window is read as drawn: not through the fade, which covers it for a moment.
        QTRY_VERIFY(run.paletteSettled());
        FakeSharePort share;
        FakeSavePort save;
        auto* navigator = run.root()->findChild<Navigator*>();
        QVERIFY(navigator);
        QCoro::Task<Json> closed = salahPanel(navigator,
            new SalahShare(run.app->controller(), day, std::nullopt, false, &share, &save));
        QTRY_VERIFY(run.shown<SalahShare>(QStringLiteral("salah-share")));
        QTRY_VERIFY(!run.shown<SalahShare>(QStringLiteral("salah-share"))->loading());
        AppRun::turns();
        QWidget* usable = run.shown(QStringLiteral("salah-share-prayer-fajr"));
        QVERIFY(usable);
        QVERIFY(usable->isEnabled());
        // The measure for the four others: all five chips are read from the same window in the
        // same palette and language.
        const double usableContrast = chipTextContrast(run.window, usable);
        for (const char* prayer : {"dhuhr", "asr", "maghrib", "isha"}) {
            QWidget* chip = run.shown(QStringLiteral("salah-share-prayer-") + QLatin1String(prayer));
            QVERIFY2(chip && !chip->isEnabled(), prayer);
            // With the usable chip at 8:1, a disabled one passes between 1.5:1 and 6:1: below
            // three quarters of the usable contrast, yet not so faint that it disappears.
            const double contrast = chipTextContrast(run.window, chip);
            const QString what = QStringLiteral("%1: %2:1 beside %3:1")
                                     .arg(QLatin1String(prayer))
                                     .arg(contrast, 0, 'f', 2)
                                     .arg(usableContrast, 0, 'f', 2);
            // Joined letters (Bengali, Arabic) lay the faint strokes over each other, stronger
            // where they meet: measured at its strongest pixel, such text reads a little higher.
            QVERIFY2(contrast < usableContrast * 0.75, qPrintable(what));
            QVERIFY2(contrast > 1.5, qPrintable(what));
        }
    }

    // The send arrow points the way of reading.
    void thePostArrowFollowsTheWayOfReading()
    {
        Panel run(true);
        QVERIFY(run.open());
        // Draws the button's icon as it is at the time of the call, so calling it before and after
        // the change gives the two pictures to compare.
        const auto arrow = [&run] {
            return run.shown<QPushButton>(QStringLiteral("salah-share-post"))
                ->icon()
                .pixmap(20)
                .toImage();
        };
        const QImage leftToRight = arrow();
        // The direction is set on the window itself, so the language and with it the texts stay
        // the same; the arrow is read again after the next choice in the panel.
        run.window.setLayoutDirection(Qt::RightToLeft);
        run.click(QStringLiteral("salah-share-mode-day"));
        const QImage rightToLeft = arrow();
        // An arrow drawn the same both ways would be its own mirror image and pass the next line
        // without having turned.
        QVERIFY(rightToLeft != leftToRight);
        // Mirrored from left to right alone. The pixels must match exactly, so a different arrow,
        // or one turned upside down as well, does not pass.
        QCOMPARE(rightToLeft, leftToRight.mirrored(true, false));
    }

    void aDayWithoutOffersShowsNotRecorded()
    {
        Panel run(true);
        // The service does answer with offers, but they are dated the day before the one the panel
        // shows. Offers of another day must count as none.
        run.fake.on("GET", "/api/v1/worship/milestones/available",
            FakeReply::json(200, dayOffers("2026-03-13")));
        QVERIFY(run.open());
        // The four modes find their offers in different ways, so each one has to come to "Not
        // recorded" and a disabled post by itself.
        for (const char* mode : {"salah-share-mode-one", "salah-share-mode-day",
                 "salah-share-mode-custom", "salah-share-mode-voluntary"}) {
            run.click(QString::fromLatin1(mode));
            QVERIFY2(run.shown(QStringLiteral("salah-share-not-recorded")), mode);
            QVERIFY(!run.enabled(QStringLiteral("salah-share-post")));
        }
    }

    // On the phone a day without offers reads "Not recorded" on the Customize side too, and
    // shows nothing of the card's details or look there.
    void theCustomizeSideOfADayWithoutOffersShowsNotRecorded_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::newRow("en, 1") << "en" << 1.0;
        QTest::newRow("en, 1.5") << "en" << 1.5;
        QTest::newRow("bn, 1") << "bn" << 1.0;
        QTest::newRow("bn, 1.5") << "bn" << 1.5;
    }
    // The message must stand on both sides of the phone's layout, so it is looked for before the
    // change of tab and again after it. Larger text and Bengali are tried because both change how
    // much room it needs.
    void theCustomizeSideOfADayWithoutOffersShowsNotRecorded()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const ScopedLanguage faces(language);
        const ScopedTextScale text(scale, true);
        Panel run(true, QSize(600, 800));
        run.controller.chooseLocale(language);
        run.fake.on("GET", "/api/v1/worship/milestones/available",
            FakeReply::json(200, dayOffers("2026-03-13")));
        QVERIFY(run.open());
        QVERIFY(run.shown(QStringLiteral("salah-share-not-recorded")));
        run.click(QStringLiteral("salah-share-customize-tab"));
        QVERIFY(run.shown<QPushButton>(QStringLiteral("salah-share-customize-tab"))->isChecked());
        // Asked for anew after the change of tab: the message seen on the Preview side need not be
        // the same widget.
        auto* message = run.shown(QStringLiteral("salah-share-not-recorded"));
        QVERIFY(message);
        QVERIFY(!message->findChildren<QLabel*>().isEmpty());
        // The message may hold several labels, so one of them with the translated text is enough.
        // ::tr is the app's own function; without the colons the tr that this class has from
        // QObject would be called.
        bool named = false;
        for (const QLabel* label : message->findChildren<QLabel*>())
            named = named || label->text() == ::tr(QStringLiteral("Not recorded"));
        QVERIFY(named);
        // There is nothing to try again on a day that simply has no offers, so the message has no
        // button.
        QVERIFY(!message->findChild<QPushButton*>());
        QVERIFY(!run.shown(QStringLiteral("salah-share-details")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-style")));
    }

    void voluntaryChipsNameTheirPrayer_data()
    {
        // `tahajjud` changes with the language, while `unknown` is the same in all three rows: a
        // kind without a built-in name has no translation to show.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tahajjud");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("English") << "en" << "Tahajjud" << "night vigil";
        QTest::newRow("Bengali") << "bn" << "তাহাজ্জুদ" << "night vigil";
        QTest::newRow("Arabic") << "ar" << "التهجد" << "night vigil";
    }

    void voluntaryChipsNameTheirPrayer()
    {
        QFETCH(QString, language);
        QFETCH(QString, tahajjud);
        QFETCH(QString, unknown);
        setInterfaceLanguage(language);
        Panel run(true);
        Json offers = dayOffers();
        // One key the app has a name for and one it has not, both offered for the same day.
        for (const char* key : {"tahajjud", "night_vigil"}) {
            offers.push_back({{"milestone_key", "milestone.voluntary_prayer_kept"},
                {"achieved_on", "2026-03-14"}, {"parameters", {{"prayer_key", key}}}});
        }
        run.fake.on("GET", "/api/v1/worship/milestones/available", FakeReply::json(200, offers));
        QVERIFY(run.open());
        run.click(QStringLiteral("salah-share-mode-voluntary"));
        // The chips are placed by their row once it is laid out.
        QPushButton* known = nullptr;
        // The assignment stands inside the waiting check, so the chip is looked up again on each
        // try until it is shown.
        QTRY_VERIFY(
            known = run.shown<QPushButton>(QStringLiteral("salah-share-voluntary-tahajjud")));
        QCOMPARE(known->text(), tahajjud);
        // A kind outside the built-in names still reads as words, not as a key.
        auto* other = run.shown<QPushButton>(QStringLiteral("salah-share-voluntary-night_vigil"));
        QVERIFY(other);
        // The underscore of the key becomes a space: "night_vigil" reads "night vigil".
        QCOMPARE(other->text(), unknown);
    }

    // "Try again" after a failed post or enable reads the day again; the prayer and the Custom
    // set picked before it stay while the offers read still hold them, and fall back to the
    // default only where they no longer do.
    void tryAgainKeepsWhatWasChosen_data()
    {
        // `failing` names the request that is refused, `stillOffered` tells whether the second
        // read still holds the choice, and `expected` is the prayer or the set after it. Where the
        // offers are unchanged, `expected` is what was picked; otherwise it is the default of the
        // new offers.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("stillOffered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one, post") << "one" << "post" << true << "dhuhr";
        QTest::newRow("one, enable") << "one" << "enable" << true << "dhuhr";
        QTest::newRow("one, no longer offered") << "one" << "post" << false << "fajr";
        QTest::newRow("custom, post") << "custom" << "post" << true << "fajr dhuhr asr maghrib";
        QTest::newRow("custom, enable") << "custom" << "enable" << true
                                        << "fajr dhuhr asr maghrib";
        QTest::newRow("custom, no longer offered") << "custom" << "post" << false << "fajr isha";
    }

    // Picks something other than the default, makes one request fail, presses the retry button and
    // compares the panel's selection before and after.
    void tryAgainKeepsWhatWasChosen()
    {
        QFETCH(QString, mode);
        QFETCH(QString, failing);
        QFETCH(bool, stillOffered);
        QFETCH(QString, expected);
        const QString offersPath = QStringLiteral("/api/v1/worship/milestones/available");
        Json offers = dayOffers();
        // Dhuhr gets an offer of its own so that a single prayer other than Fajr can be chosen.
        // With Fajr, the default, a choice that was kept and one that was lost would look the
        // same.
        offers.push_back({{"milestone_key", "milestone.prayer_kept"},
            {"achieved_on", day.toStdString()},
            {"parameters", {{"prayer", "dhuhr"}, {"place", "home"}}}});
        // For a failing post sharing is already allowed. For a failing enable it is not, as the
        // enable button is offered just while consent is missing.
        Panel run(failing == QLatin1String("post"));
        run.fake.on("GET", offersPath, FakeReply::json(200, offers));
        SalahShare* panel = run.open();
        QVERIFY(panel);
        if (mode == QLatin1String("custom")) {
            run.click(QStringLiteral("salah-share-mode-custom"));
            run.click(QStringLiteral("salah-share-prayer-isha"));
        } else {
            run.click(QStringLiteral("salah-share-prayer-dhuhr"));
        }
        // Reads the choice from what the panel would send and not from its chips. "one" carries a
        // single prayer, and "custom" a list, joined here in its own order. "none" stands for no
        // selection and matches no row.
        const auto picked = [panel, &mode] {
            const auto selection = panel->selected();
            if (!selection)
                return QStringLiteral("none");
            const Json& parameters = valueAt(*selection, "parameters");
            if (mode == QLatin1String("one"))
                return QString::fromStdString(textOf(valueAt(parameters, "prayer")));
            QStringList prayers;
            for (const Json& prayer : valueAt(parameters, "prayers"))
                prayers << QString::fromStdString(textOf(prayer));
            return prayers.join(QLatin1Char(' '));
        };
        const QString chosen = mode == QLatin1String("one")
            ? QStringLiteral("dhuhr")
            : QStringLiteral("fajr dhuhr asr maghrib");
        // Confirms the pick before anything fails, so that a mismatch at the end is due to the
        // retry and not to the clicks.
        QCOMPARE(picked(), chosen);

        if (failing == QLatin1String("post")) {
            run.fake.once("POST", "/api/v1/social/posts",
                FakeReply::json(403, {{"error", {{"code", "refused"}}}}));
            run.click(QStringLiteral("salah-share-post"));
        } else {
            run.fake.once("PATCH", "/api/v1/account/settings",
                FakeReply::json(403, {{"error", {{"code", "refused"}}}}));
            run.click(QStringLiteral("salah-share-enable"));
        }
        // Both conditions together: the failure has to be there and the panel has to be free again
        // before the retry is pressed.
        QTRY_VERIFY(panel->failure() && !panel->busy());
        // Changed after the failure, so just the retry reads the new offers. For "one", Dhuhr is
        // missing and Fajr takes over. For "custom", the picked set of four no longer fits a day
        // of two, and the whole new day, "fajr isha", is selected.
        if (!stillOffered) {
            // Dhuhr is gone, and the day now counts only Fajr and Isha.
            run.fake.on("GET", offersPath,
                FakeReply::json(200,
                    Json::array({{{"milestone_key", "milestone.day_prayers_kept"},
                                     {"achieved_on", day.toStdString()},
                                     {"parameters", {{"prayers", {"fajr", "isha"}}}}},
                        dayOffers()[1]})));
        }
        run.click(QStringLiteral("state-message-retry"));
        QTRY_VERIFY(!panel->loading());
        QVERIFY(!panel->failure());
        // The read on opening and the one for the retry. A count of one would mean that the panel
        // went on with the offers it had.
        QCOMPARE(run.sent("GET", offersPath).size(), 2);
        QCOMPARE(panel->mode(), mode);
        QCOMPARE(picked(), expected);
        // The first word of the expected choice: "fajr dhuhr asr maghrib" gives the Fajr chip,
        // "dhuhr" its own. The chip must agree with the selection checked above.
        const QString chip = QStringLiteral("salah-share-prayer-") + expected.section(' ', 0, 0);
        auto* shown = run.shown<QPushButton>(chip);
        QVERIFY(shown && shown->isChecked());
    }

    void aPrayerWithoutOffersStartsAtTheFirstThatHasOne()
    {
        Panel run(true);
        // The panel is asked to start at Isha. Isha does occur in the day's offer, but has none of
        // its own, so the start moves to Fajr.
        QVERIFY(run.open(QStringLiteral("isha")));
        auto* fajr = run.shown<QPushButton>(QStringLiteral("salah-share-prayer-fajr"));
        QVERIFY(fajr && fajr->isChecked() && fajr->isEnabled());
        QVERIFY(!run.enabled(QStringLiteral("salah-share-prayer-isha")));
    }

    // The account has not allowed sharing, yet a post for "Only me" needs no consent. Whatever
    // would take the card out of the app stays disabled all the same.
    void onlyMeIsPrivate()
    {
        Panel run(false);
        SalahShare* panel = run.open();
        auto* audience = run.shown<QComboBox>(QStringLiteral("salah-share-audience"));
        QVERIFY(audience);
        // The entry is found by its data and not by its text, which changes with the language; the
        // signal is then sent by hand, as setCurrentIndex does not emit it.
        audience->setCurrentIndex(audience->findData(QStringLiteral("private")));
        Q_EMIT audience->activated(audience->currentIndex());
        QVERIFY(!panel->consent());
        QVERIFY(run.shown(QStringLiteral("salah-share-private")));
        QVERIFY(run.enabled(QStringLiteral("salah-share-post")));
        QVERIFY(!run.enabled(QStringLiteral("salah-share-apps")));
        QVERIFY(!run.enabled(QStringLiteral("salah-share-facebook")));
    }

    void aDayPickedWhileTheOldLoadHangsShowsOnlyItsOffers()
    {
        Panel run(true);
        // Set for one request: the read made on opening gets no answer at all, while the next one
        // is answered as set below.
        run.fake.once("GET", "/api/v1/worship/milestones/available", FakeReply::silence());
        // Built without open(), which would wait for a load that is not going to end.
        run.closed.emplace(salahPanel(run.navigator,
            new SalahShare(run.controller, day, std::nullopt, false, &run.share, &run.save)));
        SalahShare* panel = run.shown<SalahShare>(QStringLiteral("salah-share"));
        QVERIFY(panel && panel->loading());
        run.fake.on("GET", "/api/v1/worship/milestones/available",
            FakeReply::json(200, dayOffers("2026-03-14")));
        // A second load starts while the first is still waiting. The task is held in a local, so
        // it lives until the end of the test.
        QCoro::Task<void> reload = panel->load();
        QTRY_VERIFY(!panel->loading());
        QVERIFY(panel->selected());
        // Now the first load ends too, with an error and after the second one has finished. Its
        // late result must be dropped: it may neither show a failure nor set the panel to loading
        // again.
        run.fake.dropConnections();
        QCoreApplication::processEvents();
        QVERIFY(!panel->loading());
        QVERIFY(!panel->failure());
    }

    void saveJpg()
    {
        Panel run(true);
        SalahShare* panel = run.open();
        run.click(QStringLiteral("salah-share-mode-day"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.jpg"));
        // The answer of the save dialog is set beforehand, so the click goes through to the
        // written file without anyone to pick a path.
        run.save.choose(path);
        run.click(QStringLiteral("salah-share-save"));
        // Drawing and encoding a picture 2400 wide takes longer than most waits in this file allow
        // for, hence 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 20000);
        QVERIFY(!panel->failure());
        QCOMPARE(run.save.requests().size(), std::size_t(1));
        // The suggested name is made of the day and the mode: "day" here, "one" in
        // appsHandsTheFileOver.
        QCOMPARE(run.save.requests().front().suggestedName,
            QStringLiteral("salah-2026-03-14-day.jpg"));
        QCOMPARE(run.save.requests().front().extension, QStringLiteral("jpg"));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size().width(), 2400);
        // The saved JPEG must carry no text entries, so nothing about the account or the app goes
        // along with the picture.
        QVERIFY(reader.textKeys().isEmpty());

        // A cancelled dialog is no failure.
        run.save.cancel();
        run.click(QStringLiteral("salah-share-save"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 20000);
        QVERIFY(!panel->failure());
    }

    void appsHandsTheFileOver()
    {
        Panel run(true);
        SalahShare* panel = run.open();
        // Closing the share sheet without a choice is an ordinary end: the file was handed over
        // once and no failure is shown.
        run.share.answer(ShareOutcome::Dismissed);
        run.click(QStringLiteral("salah-share-apps"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 20000);
        QVERIFY(!panel->failure());
        QCOMPARE(run.share.shares().size(), std::size_t(1));
        const auto& file = *run.share.shares().front().file;
        QCOMPARE(file.name, QStringLiteral("salah-2026-03-14-one.jpg"));
        QCOMPARE(file.mimeType, QStringLiteral("image/jpeg"));
        // The share service is given a place on the screen to open its sheet at.
        QVERIFY(!run.share.shares().front().anchor.isNull());
        run.share.answer(ShareOutcome::Unavailable);
        run.click(QStringLiteral("salah-share-apps"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 20000);
        QVERIFY(panel->failure());
        // Sharing the file sends nothing to the service, so a failure here leaves nothing in doubt
        // and must not lock the panel.
        QVERIFY(!panel->unconfirmed());
    }

    // The public link needs an uploaded picture. The first share uploads it, a second one with the
    // same look uses the stored link again, and a changed caption makes a new upload necessary.
    void facebookUploadsOncePerLook()
    {
        Panel run(true);
        SalahShare* panel = run.open();
        const auto facebook = [&] {
            // Counted anew at each call, since the test shares three times: a fixed number would
            // be right just for the first.
            const std::size_t before = run.share.shares().size();
            run.click(QStringLiteral("salah-share-facebook"));
            QTRY_VERIFY(run.shown(QStringLiteral("confirm-dialog")));
            run.answerDialog(true);
            QTRY_VERIFY_WITH_TIMEOUT(run.share.shares().size() > before, 20000);
            QTRY_VERIFY(!panel->busy());
        };
        facebook();
        QVERIFY(!panel->failure());
        const auto uploads = run.sent("POST", "/api/v1/worship/salah-share-images");
        QCOMPARE(uploads.size(), 1);
        const QList<FakePart> parts = uploads.front().parts();
        // Selection, visibility and file, in this order, and nothing more: a part added to the
        // upload has to be added here on purpose.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].name, QByteArray("selection"));
        QCOMPARE(parts[1].name, QByteArray("visibility"));
        QCOMPARE(parts[1].body, QByteArray("global"));
        QCOMPARE(parts[2].name, QByteArray("file"));
        QCOMPARE(parts[2].filename, QByteArray("salah-share.jpg"));
        QCOMPARE(parts[2].contentType, QByteArray("image/jpeg"));
        // The link shared is built from the id in the service's answer, with the language as its
        // path.
        QCOMPARE(*run.share.shares().back().text,
            salahShareLink(QStringLiteral("en"), QString::fromLatin1(pictureId)));
        QVERIFY(run.share.shares().back().text->endsWith(
            QStringLiteral("/en?salahShare=") + QString::fromLatin1(pictureId)));

        facebook();
        QCOMPARE(run.sent("POST", "/api/v1/worship/salah-share-images").size(), 1);
        // Two shares against the one upload checked above: the second one did take place and was
        // not merely skipped.
        QCOMPARE(run.share.shares().size(), std::size_t(2));

        // Even with "Personal message" off, new words are a new look.
        auto* caption = run.shown<QPlainTextEdit>(QStringLiteral("salah-share-caption"));
        QVERIFY(caption);
        caption->setPlainText(QStringLiteral("Alhamdulillah"));
        run.click(QStringLiteral("salah-share-details"));
        // The switch is among the details, which are opened first so that it is shown and can be
        // found.
        run.shown<QCheckBox>(QStringLiteral("salah-share-caption-switch"))->setChecked(false);
        facebook();
        QCOMPARE(run.sent("POST", "/api/v1/worship/salah-share-images").size(), 2);
    }

    // The details' names keep their "&": none of it marks a keyboard shortcut.
    void detailNamesShowTheirAmpersand()
    {
        Panel run(true);
        QVERIFY(run.open());
        run.click(QStringLiteral("salah-share-details"));
        for (const auto& [key, name] : {std::pair{"salah-share-extras", "Sunnah & Nafl"},
                 std::pair{"salah-share-time", "Actual prayer time & timing"}}) {
            auto* box = run.shown<QCheckBox>(QString::fromLatin1(key));
            QVERIFY2(box, key);
            // In a button's text Qt reads a single "&" as the mark of a shortcut and hides it,
            // while "&&" draws one. The text therefore has to be "Sunnah && Nafl"; the next check
            // folds the pair back to get the name as read.
            QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
            QCOMPARE(box->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                QString::fromUtf8(name));
        }
    }

    // The third group starts with 3 where a valid id has 4, so no link can be made from it. The
    // upload was answered with 201 and the picture may well be stored, so the panel locks as after
    // a lost reply and shares nothing.
    void aMalformedPictureIdLocksThePanel()
    {
        Panel run(true);
        run.fake.on("POST", "/api/v1/worship/salah-share-images",
            FakeReply::json(201,
                {{"id", "0f8fad5b-d9cb-369f-a165-70867728950e"}, {"width", 2400},
                    {"height", 3000}}));
        SalahShare* panel = run.open();
        run.click(QStringLiteral("salah-share-facebook"));
        QTRY_VERIFY(run.shown(QStringLiteral("confirm-dialog")));
        run.answerDialog(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->unconfirmed(), 20000);
        QVERIFY(!panel->busy());
        QVERIFY(!run.enabled(QStringLiteral("salah-share-post")));
        QVERIFY(run.share.shares().empty());
    }

    void withoutAShareServiceNothingIsUploaded_data()
    {
        QTest::addColumn<bool>("goneAfterOpening");
        QTest::newRow("none from the start") << false;
        QTest::newRow("gone after opening") << true;
    }

    // With no share service from the start, the two targets are not offered at all. If it goes
    // away later, the buttons are still there, and the attempt has to end in a plain failure
    // before anything is uploaded.
    void withoutAShareServiceNothingIsUploaded()
    {
        QFETCH(bool, goneAfterOpening);
        Panel run(true);
        if (!goneAfterOpening)
            run.share.makeUnavailable();
        SalahShare* panel = run.open();
        QVERIFY(panel);
        QVERIFY(run.shown(QStringLiteral("salah-share-save")));
        QCOMPARE(bool(run.shown(QStringLiteral("salah-share-facebook"))), goneAfterOpening);
        QCOMPARE(bool(run.shown(QStringLiteral("salah-share-apps"))), goneAfterOpening);
        if (goneAfterOpening)
            run.share.makeUnavailable();

        // Called directly and not by a click, since in one of the rows the buttons do not exist.
        // No question may come up either: there is nothing to confirm when sharing cannot work.
        settle(panel->facebook());
        QVERIFY(!run.shown(QStringLiteral("confirm-dialog")));
        settle(panel->exportPicture(false, nullptr));
        QVERIFY(!panel->busy());
        QVERIFY(!panel->unconfirmed());
        QVERIFY(panel->failure());
        try {
            // The failure is kept as an exception pointer, so it has to be thrown again to read
            // its code. A failure of another type is not caught here and makes the test fail.
            std::rethrow_exception(panel->failure());
        } catch (const PlatformFailure& failure) {
            QCOMPARE(QString::fromStdString(failure.code()), QStringLiteral("share_unavailable"));
        }
        QVERIFY(run.sent("POST", "/api/v1/worship/salah-share-images").isEmpty());
        QVERIFY(run.share.shares().empty());
        // Only the targets that can work stay on offer.
        QVERIFY(!run.shown(QStringLiteral("salah-share-facebook")));
        QVERIFY(!run.shown(QStringLiteral("salah-share-apps")));
        // Saving does not need the share service, and the failure must not take it away.
        QVERIFY(run.enabled(QStringLiteral("salah-share-save")));
    }

    // The panel is hidden at the worst moment, while the service is answering the upload. The
    // upload still counts, so its link is kept for later, but no share sheet may open for a panel
    // nobody sees.
    void aPanelHiddenDuringTheUploadIsNotLeftBusy()
    {
        Panel run(true);
        SalahShare* panel = run.open();
        QVERIFY(panel);
        // The handler below stays with the fake service and could be called after the panel is
        // gone; the guarded pointer is then null.
        QPointer<SalahShare> watched(panel);
        // Runs when the upload reaches the fake service, which places the hiding exactly between
        // sending the picture and receiving its id.
        run.fake.on("POST", "/api/v1/worship/salah-share-images", [watched](const FakeRequest&) {
            if (watched)
                watched->hide();
            return FakeReply::json(201, {{"id", pictureId}, {"width", 2400}, {"height", 3000}});
        });
        run.click(QStringLiteral("salah-share-facebook"));
        QTRY_VERIFY(run.shown(QStringLiteral("confirm-dialog")));
        run.answerDialog(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            !run.sent("POST", "/api/v1/worship/salah-share-images").isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->busy(), 20000);
        // The id did arrive, so nothing is in doubt and the panel is not locked.
        QVERIFY(!panel->unconfirmed());
        QVERIFY(run.share.shares().empty());
        // Shown again, the panel shares the stored link without a second upload.
        panel->show();
        run.click(QStringLiteral("salah-share-facebook"));
        QTRY_VERIFY(run.shown(QStringLiteral("confirm-dialog")));
        run.answerDialog(true);
        QTRY_VERIFY_WITH_TIMEOUT(!run.share.shares().empty(), 20000);
        QTRY_VERIFY(!panel->busy());
        // Still the one upload from before the panel was hidden, although the link has now been
        // shared.
        QCOMPARE(run.sent("POST", "/api/v1/worship/salah-share-images").size(), 1);
        QCOMPARE(*run.share.shares().back().text,
            salahShareLink(QStringLiteral("en"), QString::fromLatin1(pictureId)));
    }

    void pictureIdForm_data()
    {
        // Each refused row breaks one thing: the digit 4 that opens the third group, the a that
        // opens the fourth, the length (10 digits at the end where 12 belong), or the absence of
        // anything around the id. The trailing newline has a row of its own because a pattern that
        // ends in "$" can match in front of one.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower case") << QString::fromLatin1(pictureId) << true;
        QTest::newRow("upper case") << QString::fromLatin1(pictureId).toUpper() << true;
        QTest::newRow("third group not 4") << "0f8fad5b-d9cb-369f-a165-70867728950e" << false;
        QTest::newRow("fourth group c") << "0f8fad5b-d9cb-469f-c165-70867728950e" << false;
        QTest::newRow("short") << "0f8fad5b-d9cb-469f-a165-7086772895" << false;
        QTest::newRow("trailing newline") << QString::fromLatin1(pictureId) + QLatin1Char('\n')
                                          << false;
        QTest::newRow("leading newline") << QLatin1Char('\n') + QString::fromLatin1(pictureId)
                                         << false;
        QTest::newRow("trailing space") << QString::fromLatin1(pictureId) + QLatin1Char(' ')
                                        << false;
    }

    // The check is called by itself, without a panel, as it decides whether an id from the service
    // may go into a public link.
    void pictureIdForm()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(isSalahPictureId(id), valid);
    }

    // The widget is 4.2 times as high as it is wide. At the 2400 pixels of width that saveJpg
    // expects, it would come to 2400 by 10080. The capture has to fail with its own code and not
    // try to draw it.
    void aTallCardIsRefusedBeforeRendering()
    {
        QWidget tall;
        tall.resize(100, 420);
        const auto captured = settle(captureSalah(&tall));
        QVERIFY(captured.failedWith<PlatformFailure>());
        QVERIFY(captured.error());
        try {
            std::rethrow_exception(captured.error());
        } catch (const PlatformFailure& failure) {
            QCOMPARE(QString::fromStdString(failure.code()), QStringLiteral("image_too_large"));
        }
    }
};

// Writes the main function that creates the application and runs the slots above. The include
// after it is needed because a class with Q_OBJECT is declared in this .cpp file, so its generated
// code has to be compiled here.
QTEST_MAIN(SalahSharePanelTest)
#include "salah_share_panel_test.moc"

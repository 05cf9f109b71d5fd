// The composer's panel: what it shows for each kind and state, which controls it offers, and how
// saving closes it.

#include "screens/feed_compose.h"

#include "core/strings.h"
#include "widgets/button_icons.h"
#include "widgets/common.h"
#include "widgets/glyphs.h"

#include "support/compose_service.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <chrono>

namespace {

// Both a refused connection and a create that timed out show this same sentence, so the tests that
// compare against it also check for the retry button and "compose-uncertain" to tell the two
// outcomes apart.
const QString offlineText = QStringLiteral("You are offline. Check your connection and try again.");

// Holds one signed-in window, a fake service and a composer opened on a page of that window. A
// test first waits with loaded() when the form has reads to finish, then works the widgets by
// object name, and at the end takes the outcome from result(). The member order matters: service
// is built from run.fake, so run must be declared first, and opening is destroyed before either of
// them.
struct Panel
{
    // Empty options open the composer for a new post. The tests that need the form to overflow its
    // sheet pass a narrower window of 600 by 800.
    explicit Panel(ComposeForm::Options options = {}, QSize window = {1280, 800})
        : run(Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}}, window)
        , service(run.fake)
    {
        page = run.place(new QWidget);
        // The task is stored rather than awaited, because the composer stays open until the writer
        // saves or closes it and the test has to play the writer meanwhile.
        opening.emplace(ComposeForm::open(page, run.controller, std::move(options)));
    }

    // Looks the form up afresh on each call and may give null while none is shown, which is why
    // loaded() tests the pointer before it asks for the state.
    ComposeForm* form() const { return run.shown<ComposeForm>(QStringLiteral("compose-form")); }

    // Runs the event loop until the form is there and its first reads have ended. It gives false
    // once testWait has passed, so callers wrap it in QVERIFY to stop at this point rather than at
    // a missing widget later.
    bool loaded()
    {
        const auto done = [this] { return form() && !form()->state().loading(); };
        return QTest::qWaitFor(done, testWait);
    }

    // The menu stores template keys and not kinds, so the kind is first turned into its template's
    // key and then looked up. These helpers return void because QVERIFY leaves the enclosing
    // function with a bare return when it fails.
    void chooseKind(const std::string& kind)
    {
        auto* menu = run.shown<QComboBox>(QStringLiteral("compose-kind"));
        QVERIFY(menu);
        const int index = menu->findData(
            QString::fromStdString(ComposeService::templateOf(kind)["key"].get<std::string>()));
        QVERIFY(index >= 0);
        menu->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand. Without it, code that listens for the writer's choice would not
        // hear of it.
        Q_EMIT menu->activated(index);
    }

    void chooseVisibility(const QString& key)
    {
        chooseIn(QStringLiteral("compose-visibility"), key);
    }

    // Chooses the entry of that value in the named menu, as the writer does.
    void chooseIn(const QString& name, const QString& key)
    {
        auto* menu = run.shown<QComboBox>(name);
        QVERIFY2(menu, qPrintable(name));
        const int index = menu->findData(key);
        QVERIFY2(index >= 0, qPrintable(name + QLatin1Char(' ') + key));
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    QPushButton* save() const { return run.shown<QPushButton>(QStringLiteral("compose-save")); }

    // The panel's result once it closed.
    Json result()
    {
        // Waits for the composer to finish and uses the task up, so it can be called only once per
        // panel: afterwards opening is empty. A task that does not settle well gives the string
        // "failed", which equals neither true nor null and so fails each comparison the tests
        // make.
        Settled<Json> settled = settle(std::move(*opening));
        opening.reset();
        return settled.ok() ? settled.value() : Json("failed");
    }

    SignedIn run;
    ComposeService service;
    QWidget* page;
    // Optional so that the constructor can fill it after page exists, and so that result() can
    // move the task out and leave it empty.
    std::optional<QCoro::Task<Json>> opening;
};

// Collects the stored values and not the translated captions, in menu order, so comparing the list
// checks the order of the entries as well as which ones are offered.
QStringList menuValues(const QComboBox* menu)
{
    QStringList values;
    for (int i = 0; i < menu->count(); ++i)
        values << menu->itemData(i).toString();
    return values;
}

// Options that carry a post open the composer on that post for editing. The service does not learn
// of it from here: a test that saves must also put the post in service.posts under its id.
ComposeForm::Options editingPost(const Json& post)
{
    ComposeForm::Options options;
    options.post = sharedPost(post);
    return options;
}

} // namespace

// Each private slot is run as a test of its own, and a slot ending in _data supplies the rows for
// the slot of the same name. Every test builds its own window and service, so no state passes from
// one test or row to the next.
class ComposeFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The send arrow takes the enabled button's colour with the keystroke that enables it.
    void theSendArrowIsDrawnInTheEnabledColour()
    {
        Panel p;
        QVERIFY(p.loaded());
        QPushButton* save = p.save();
        QVERIFY(!save->isEnabled());
        // The colour is read while the button is still disabled. Asking for the Active group by
        // name gives the enabled colour whatever the button's present state.
        const QColor enabled = save->palette().color(QPalette::Active, QPalette::ButtonText);
        // If the two colours were equal, the image comparison at the end would pass even with an
        // arrow left in the disabled colour.
        QVERIFY(enabled != save->palette().color(QPalette::Disabled, QPalette::ButtonText));
        QTest::keyClick(p.run.shown<QPlainTextEdit>("compose-body"), Qt::Key_S);
        QVERIFY(save->isEnabled());
        // Built with the same glyph, size and direction as the button's own icon, so that colour
        // is the one thing left that could make the pixels differ.
        const QIcon expected
            = readingWayGlyphIcon(glyph(u"send"), enabled, 18, save->layoutDirection());
        QCOMPARE(save->icon().pixmap(18).toImage(), expected.pixmap(18).toImage());
    }

    void writingAndPostingClosesWithTrue()
    {
        Panel p;
        QVERIFY(p.loaded());
        QCOMPARE(p.run.shown<QLabel>("compose-writer")->text(), QStringLiteral("Amina Rahman"));
        QVERIFY(!p.save()->isEnabled());
        QCOMPARE(p.save()->text(), QStringLiteral("Post"));
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Jumu'ah mubarak");
        QVERIFY(p.save()->isEnabled());
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        // The notice is awaited after the panel has closed, so it must belong to the window and
        // outlive the form that caused it.
        QTRY_VERIFY(p.run.shown<QLabel>("snack-bar"));
        QCOMPARE(p.run.shown<QLabel>("snack-bar")->text(), QStringLiteral("Posted"));
        const auto created = p.run.fake.requests("POST", "/api/v1/social/posts");
        QCOMPARE(created.size(), 1);
        QCOMPARE(dumpJson(created[0].json()["body"]), dumpJson(Json("Jumu'ah mubarak")));
    }

    // The Post arrow points the way of reading, and a small ring turns in its place while the
    // post is sent.
    void theSaveButtonsIconFollowsTheWork()
    {
        Panel p;
        QVERIFY(p.loaded());
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Salaam");
        // Taken after the first text is typed, so the button is enabled in both pictures and only
        // the direction of reading differs between them.
        const QImage leftToRight = p.save()->icon().pixmap(18).toImage();
        p.run.window.setLayoutDirection(Qt::RightToLeft);
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "!");
        const QImage rightToLeft = p.save()->icon().pixmap(18).toImage();
        QVERIFY(rightToLeft != leftToRight);
        // Flips the picture left to right and not top to bottom. The check before it is needed
        // too, since an arrow that ignored the direction but happened to be symmetrical would pass
        // this one alone.
        QCOMPARE(rightToLeft, leftToRight.mirrored(true, false));

        p.run.click("compose-save");
        // Read straight after the click and without waiting, because the label and the ring last
        // only while the post is being sent. The call to result() below then lets the sending
        // finish.
        QCOMPARE(p.save()->text(), QStringLiteral("Posting…"));
        QCOMPARE(p.save()->icon().name(), QStringLiteral("progress-ring"));
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
    }

    void pollNeedsTwoToTenOptions()
    {
        Panel p;
        QVERIFY(p.loaded());
        p.chooseKind("poll");
        QVERIFY(p.run.shown("compose-poll-card"));
        QVERIFY(!p.run.shown("compose-media-card"));
        QTest::keyClicks(p.run.shown<QLineEdit>("compose-question"), "Which night?");
        auto* options = p.run.shown<QPlainTextEdit>("compose-options");
        // Three lines of text but a single option: lines that are empty or hold only spaces do not
        // count, so the poll is still one short of the two it needs.
        options->setPlainText("Thursday\n  \n");
        QVERIFY(!p.save()->isEnabled());
        options->setPlainText("Thursday\nFriday");
        QVERIFY(p.save()->isEnabled());
        p.run.shown<QCheckBox>("compose-allow-multiple")->setChecked(true);
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        // The poll travels in a request of its own, sent to the post that the create has just
        // made. The fake service names its first post "post-1", hence the path.
        const auto polls = p.run.fake.requests("POST", "/api/v1/social/posts/post-1/poll");
        QCOMPARE(polls.size(), 1);
        QCOMPARE(dumpJson(polls[0].json()["allow_multiple"]), dumpJson(Json(true)));
    }

    void textAreasGrowWithTheirLines_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        // The words take up to twelve lines, the poll's options up to ten.
        QTest::newRow("words, seven lines") << "compose-body" << "text" << 7 << false;
        // Exactly at the limit: the area must still show all twelve lines without a scroll bar.
        // The row of sixteen lines is the one that goes over it.
        QTest::newRow("words, twelve lines") << "compose-body" << "text" << 12 << false;
        QTest::newRow("words, past twelve") << "compose-body" << "text" << 16 << true;
        QTest::newRow("poll options, ten") << "compose-options" << "poll" << 10 << false;
    }
    void textAreasGrowWithTheirLines()
    {
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        Panel p;
        QVERIFY(p.loaded());
        // A new post starts as text, so the rows for the words leave the kind menu alone. The poll
        // row has to switch first, or its options area would not be shown.
        if (kind != "text")
            p.chooseKind(kind.toStdString());
        auto* area = p.run.shown<QPlainTextEdit>(key);
        QVERIFY(area);
        QTest::keyClicks(area, "One");
        // Waits for the layout to settle with one line in place, so that the height taken next is
        // a true starting point for the growth check.
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
        const int short_ = area->height();
        for (int line = 2; line <= lines; ++line) {
            QTest::keyClick(area, Qt::Key_Return);
            QTest::keyClicks(area, QStringLiteral("Line %1").arg(line));
        }
        QCoreApplication::processEvents();
        if (scrolls) {
            // It stops growing at its largest and scrolls the rest.
            QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        } else {
            // Growth alone is not enough: an area could grow a little and still hide some lines,
            // so the scroll range must also come back to 0 and the bar must stay out of view.
            QTRY_VERIFY(area->height() > short_);
            QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
            QVERIFY(!area->verticalScrollBar()->isVisible());
        }
    }

    void storyOffersOnlyWideAudiences()
    {
        ComposeForm::Options options;
        options.story = true;
        Panel p(options);
        QVERIFY(p.loaded());
        // The whole list is compared, so narrower choices that other tests make for an ordinary
        // post, such as "private", "family", "circle" and "mosque", must be missing for a story.
        QCOMPARE(menuValues(p.run.shown<QComboBox>("compose-visibility")),
            (QStringList{"city", "country", "global"}));
        QVERIFY(p.run.shown("compose-story-hint"));
        QVERIFY(p.run.shown("compose-audience"));
        QVERIFY(!p.run.shown("compose-anonymous"));
    }

    // A menu right under a card titled with the same words keeps those words as its name but
    // does not show them a second time; a menu whose caption differs shows it.
    void captionsDoNotRepeatTheCardTitle()
    {
        Panel p;
        QVERIFY(p.loaded());
        const auto visibleTexts = [&p](const QString& card) {
            QStringList texts;
            QWidget* frame = p.run.shown(card);
            for (const QLabel* label : frame->findChildren<QLabel*>()) {
                // Asks whether the label would be seen if the card were, so a label hidden inside
                // the card is left out while the state of the window around it plays no part.
                if (label->isVisibleTo(frame) && !label->text().isEmpty())
                    texts << label->text();
            }
            return texts;
        };
        // The card's title accounts for the one match. A count of 2 would mean that the menu's own
        // caption is showing the same words again.
        QCOMPARE(visibleTexts("compose-kind-card").count(QStringLiteral("What kind of post")), 1);
        QCOMPARE(p.run.shown<QLabel>("compose-kind-card-title")->text(),
            QStringLiteral("What kind of post"));
        // Leaving the caption out must not leave the menu nameless for screen readers, so the
        // words have to remain as its accessible name.
        QCOMPARE(p.run.shown<QComboBox>("compose-kind")->accessibleName(),
            QStringLiteral("What kind of post"));
        QCOMPARE(visibleTexts("compose-visibility-card").count(QStringLiteral("Who can see it")), 1);
        QCOMPARE(p.run.shown<QComboBox>("compose-visibility")->accessibleName(),
            QStringLiteral("Who can see it"));

        p.chooseVisibility("circle");
        QCOMPARE(p.run.shown<QLabel>("compose-circle-label")->text(), QStringLiteral("Which circle"));
        // Moving from circle to mosque swaps one dependent menu for another: the circle's caption
        // has to go and the audience's has to come, with words that differ from the card's title.
        p.chooseVisibility("mosque");
        QVERIFY(!p.run.shown("compose-circle-label"));
        QCOMPARE(p.run.shown<QLabel>("compose-audience-label")->text(), QStringLiteral("Addressed to"));
    }

    void audienceMenuFollowsVisibility()
    {
        Panel p;
        QVERIFY(p.loaded());
        p.chooseVisibility("family");
        QVERIFY(!p.run.shown("compose-audience"));
        p.chooseVisibility("circle");
        QVERIFY(p.run.shown("compose-circle"));
        p.chooseVisibility("mosque");
        auto* audience = p.run.shown<QComboBox>("compose-audience");
        QVERIFY(audience);
        QCOMPARE(menuValues(audience), (QStringList{"everyone", "men", "women"}));
        // The default audience is everyone, which calls for no warning. The note about a
        // restricted audience appears only after "men" is picked below.
        QVERIFY(!p.run.shown("compose-audience-restricted"));
        const int men = audience->findData("men");
        audience->setCurrentIndex(men);
        Q_EMIT audience->activated(men);
        QVERIFY(p.run.shown("compose-audience-restricted"));
    }

    void worshipKindsSendTheWriterElsewhere()
    {
        Panel p;
        QVERIFY(p.loaded());
        p.chooseKind("salah_milestone");
        QVERIFY(!p.run.shown("compose-body"));
        QCOMPARE(p.run.shown<QPushButton>("compose-kind-action")->text(),
            QStringLiteral("Open Salah"));
        QVERIFY(!p.save()->isEnabled());
        p.run.click("compose-kind-action");
        // Null and not true: the writer was sent to another screen and no post was made. The panel
        // has to finish first, and then the controller is checked for the destination it was asked
        // to open.
        QVERIFY(p.result().is_null());
        QCOMPARE(p.run.controller.requestedDestination(), std::optional<int>(0));
    }

    void unavailableKindsExplainThemselves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("action");
        // An empty action stands for no button at all, not for a button without a caption.
        QTest::newRow("lesson") << "knowledge_post"
                                << "This post format is not available in the native composer yet."
                                << "";
        QTest::newRow("reel") << "reel"
                              << "This destination is not available in the mobile app yet."
                              << "Open Reels";
        QTest::newRow("quran")
            << "quran_milestone" << "This destination is not available in the mobile app yet."
            << "Not available yet";
    }

    void unavailableKindsExplainThemselves()
    {
        QFETCH(QString, kind);
        QFETCH(QString, notice);
        QFETCH(QString, action);
        Panel p;
        QVERIFY(p.loaded());
        p.chooseKind(kind.toStdString());
        QCOMPARE(p.run.shown<QLabel>("compose-kind-notice")->text(), notice);
        auto* button = p.run.shown<QPushButton>("compose-kind-action");
        // A missing button is turned into an empty string, so one comparison serves both the rows
        // with a button and the row without.
        QCOMPARE(button ? button->text() : QString(), action);
        QVERIFY(!p.save()->isEnabled());
    }

    void publicAttachmentNeedsADescription()
    {
        Panel p;
        QVERIFY(p.loaded());
        p.chooseVisibility("city");
        // Attached straight through the form's state, which spares the test a file picker. No
        // words are typed anywhere in this test, so the attachment alone is what makes the post
        // worth saving.
        p.form()->state().attach(ComposeService::upload());
        QVERIFY(p.run.shown("compose-media-note"));
        QVERIFY(!p.save()->isEnabled());
        // The same attachment without a description may be saved for a private audience, which
        // shows that the demand comes from the visibility. Going back to city brings the demand
        // back until the description is typed.
        p.chooseVisibility("private");
        QVERIFY(p.save()->isEnabled());
        p.chooseVisibility("city");
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-media-alt"), "Lanterns at iftar");
        QVERIFY(p.save()->isEnabled());
        QCOMPARE(p.form()->state().draft().media[0].altText, QStringLiteral("Lanterns at iftar"));
        p.run.click("compose-media-remove");
        QVERIFY(p.form()->state().draft().media.empty());
    }

    // Attachments made before the writer turned to a kind without media are still part of the
    // post: they stay in sight, with their descriptions and a way to take them out, and no way
    // to add more.
    void attachmentsStayInSightUnderAKindWithoutMedia()
    {
        Panel p;
        QVERIFY(p.loaded());
        // City is chosen because a wide audience makes the description compulsory. That is what
        // holds the save button back later, when the poll itself is already complete.
        p.chooseVisibility("city");
        p.form()->state().attach(ComposeService::upload());
        QVERIFY(p.run.shown("compose-media-alt"));
        p.chooseKind("poll");
        QVERIFY(p.run.shown("compose-media-card"));
        QVERIFY(p.run.shown("compose-media-alt"));
        QVERIFY(p.run.shown("compose-media-remove"));
        // The card is shown for the sake of what is already attached, so the buttons that would
        // add more must be absent.
        QVERIFY(!p.run.shown("post-media-options"));
        QTest::keyClicks(p.run.shown<QLineEdit>("compose-question"), "Which night?");
        p.run.shown<QPlainTextEdit>("compose-options")->setPlainText("Thursday\nFriday");
        // Still wanting its description, and it says so where it can be given.
        QVERIFY(!p.save()->isEnabled());
        p.run.click("compose-media-remove");
        QVERIFY(p.form()->state().draft().media.empty());
        // Once the last attachment is gone, the card has no reason to stay under a poll, and the
        // finished poll can be saved.
        QVERIFY(!p.run.shown("compose-media-card"));
        QVERIFY(p.save()->isEnabled());
    }

    void mediaAvailability_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("photo");
        QTest::newRow("open") << "" << "" << true;
        QTest::newRow("photo off") << "photo" << "Photo uploads are currently unavailable." << false;
        QTest::newRow("both off")
            << "both" << "Photo and video uploads are currently unavailable." << false;
        QTest::newRow("capability off") << "capability" << "Attachments are not open at this stage."
                                        << false;
        // The policy is answered with status 200 but as an array where an object belongs, so this
        // row covers a reply that arrives and cannot be understood, not a request that fails.
        QTest::newRow("unreadable") << "unreadable" << "Could not check attachment availability."
                                    << false;
    }

    void mediaAvailability()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(bool, photo);
        // The panel's reads are answered after these changes.
        Panel p;
        if (change == "photo")
            p.service.mediaPolicy["photo_uploads_enabled"] = false;
        if (change == "both")
            p.service.mediaPolicy = {{"photo_uploads_enabled", false}, {"video_uploads_enabled", false}};
        if (change == "capability")
            p.service.capabilities["social.media.image"] = {{"enabled", false}};
        if (change == "unreadable")
            p.run.fake.on("GET", "/api/v1/social/post-media-policy", FakeReply::json(200, Json::array()));
        QVERIFY(p.loaded());
        QCOMPARE(p.form()->mediaMessage().value_or(QString()), message);
        QTRY_VERIFY(p.run.shown<QPushButton>("post-media-photo"));
        auto* button = p.run.shown<QPushButton>("post-media-photo");
        // The photo button stays in its place when uploads are closed and is only disabled, while
        // the button to check again appears only beside a message.
        QCOMPARE(button->isEnabled(), photo);
        QCOMPARE(bool(p.run.shown("post-media-check-again")), !message.isEmpty());
    }

    void createdPostLocksTheForm()
    {
        Panel p;
        QVERIFY(p.loaded());
        // The create goes through and only the read that follows it fails, once. The composer
        // therefore knows that the post exists but has not confirmed it.
        p.service.answerOnce("GET", "/api/v1/social/posts/post-1",
            FakeReply::json(503, {{"code", "unavailable"}}));
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Salam");
        p.run.click("compose-save");
        QTRY_VERIFY(p.run.shown("compose-exists"));
        QVERIFY(p.run.shown("compose-error"));
        QVERIFY(!p.run.shown<QComboBox>("compose-kind")->isEnabled());
        QVERIFY(!p.run.shown<QPlainTextEdit>("compose-body")->isEnabled());
        // Saving stays possible while the fields are locked, because the second press only has to
        // finish confirming the post. The count of 1 at the end proves that it does not create
        // another.
        QVERIFY(p.save()->isEnabled());
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        QCOMPARE(p.service.created(), 1);
    }

    void uncertainCreateDisablesSaving()
    {
        Panel p;
        QVERIFY(p.loaded());
        // A bad gateway does not tell whether the service behind it handled the create. Saving is
        // therefore shut off, since another press could make a second post, and the form does not
        // claim that the post exists.
        p.run.fake.once("POST", "/api/v1/social/posts",
            FakeReply::json(502, {{"code", "bad_gateway"}}));
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Salam");
        p.run.click("compose-save");
        QTRY_VERIFY(p.run.shown("compose-uncertain"));
        QVERIFY(!p.save()->isEnabled());
        QVERIFY(!p.run.shown("compose-exists"));
    }

    // A form closed on a post that was made, or may have been, without its confirmation still
    // completes with true, so that its opener reads the feed again; one that made nothing does not.
    void closingOnAnUnconfirmedPostAsksForAFreshFeed_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("uncertain") << "uncertain" << true;
        QTest::newRow("made, read-back failed") << "made" << true;
        QTest::newRow("refused") << "refused" << false;
        QTest::newRow("nothing sent") << "nothing" << false;
    }
    void closingOnAnUnconfirmedPostAsksForAFreshFeed()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, fresh);
        Panel p;
        QVERIFY(p.loaded());
        QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Salam");
        if (outcome == QLatin1String("uncertain"))
            p.run.fake.once(
                "POST", "/api/v1/social/posts", FakeReply::json(502, {{"code", "bad_gateway"}}));
        else if (outcome == QLatin1String("made"))
            p.service.answerOnce("GET", "/api/v1/social/posts/post-1",
                FakeReply::json(503, {{"code", "unavailable"}}));
        else if (outcome == QLatin1String("refused"))
            p.run.fake.once(
                "POST", "/api/v1/social/posts", FakeReply::json(422, {{"code", "invalid"}}));
        // The row that sends nothing goes straight to closing, as no error would ever appear for
        // it. The others wait until the error is up and saving has ended, so that the form is
        // closed on a settled outcome.
        if (outcome != QLatin1String("nothing")) {
            p.run.click("compose-save");
            QTRY_VERIFY(p.run.shown("compose-error") && !p.form()->state().saving());
        }
        p.run.click("salah-form-close");
        // Json() is null, the same result as leaving without a post, so the opener can tell it
        // from the true that asks for a fresh feed.
        QCOMPARE(dumpJson(p.result()), dumpJson(fresh ? Json(true) : Json()));
    }

    // A press that never left this device (every connection refused) cannot have made the post:
    // all that was written stays, editable, the offline failure with its "Try again" stands where
    // the writer looks, and once the service is back the next press makes the one post.
    void postThatNeverLeftIsSentAgain()
    {
        Panel p({}, QSize(600, 800));
        QVERIFY(p.loaded());
        auto* body = p.run.shown<QPlainTextEdit>("compose-body");
        QTest::keyClicks(body, "Reflection after Fajr");
        p.chooseVisibility("family");
        // The service goes away only after the form has loaded, so the create is the one call that
        // meets a refused connection.
        p.run.fake.goAway();
        p.run.click("compose-save");

        QTRY_VERIFY(p.run.shown("compose-error"));
        QCOMPARE(
            p.run.shown("compose-error")->findChild<QLabel*>("state-message-text")->text(),
            offlineText);
        QVERIFY(p.run.shown("compose-error")->findChild<QPushButton*>("state-message-retry"));
        QVERIFY(!p.run.shown("compose-uncertain"));
        QCOMPARE(body->toPlainText(), QStringLiteral("Reflection after Fajr"));
        QVERIFY(body->isEnabled() && !body->isReadOnly());
        QCOMPARE(p.run.shown<QComboBox>("compose-visibility")->currentData().toString(),
            QStringLiteral("family"));
        QVERIFY(p.save()->isEnabled());
        // The form is taller than the sheet: the failure is brought up, not left under the fold.
        auto* scroll = qobject_cast<QScrollArea*>(p.form()->findChild<QScrollArea*>());
        // Makes sure the form really overflows. If it all fitted in the sheet, the error would be
        // in sight without any scrolling and the next check would prove nothing.
        QVERIFY(scroll && scroll->widget()->height() > scroll->viewport()->height());
        QTRY_VERIFY(inSight(p.run.shown("compose-error")));
        QVERIFY(p.run.fake.requests("POST", "/api/v1/social/posts").isEmpty());

        p.run.fake.comeBack();
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        const auto created = p.run.fake.requests("POST", "/api/v1/social/posts");
        // Counts both the requests that arrived and the posts the service made, so neither a
        // repeated send nor a double create can slip by.
        QCOMPARE(created.size(), 1);
        QCOMPARE(p.service.created(), 1);
        QCOMPARE(dumpJson(created[0].json()["body"]), dumpJson(Json("Reflection after Fajr")));
        QCOMPARE(dumpJson(created[0].json()["visibility"]), dumpJson(Json("family")));
    }

    // "Try again" under a post that never left sends that same post once the service answers,
    // with every choice it had: the cited ayah, the poll, the subject and the looks.
    void tryAgainSendsTheFailedPostWithEveryChoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ayah") << "quran_ayah";
        QTest::newRow("poll") << "poll";
    }
    void tryAgainSendsTheFailedPostWithEveryChoice()
    {
        QFETCH(QString, kind);
        const bool ayah = kind == QLatin1String("quran_ayah");
        Panel p;
        QVERIFY(p.loaded());
        p.chooseKind(kind.toStdString());
        if (ayah) {
            p.form()->state().setReference(ComposeService::quranReference(), true);
            QTest::keyClicks(p.run.shown<QPlainTextEdit>("compose-body"), "Ayat al-Kursi");
        } else {
            QTest::keyClicks(p.run.shown<QLineEdit>("compose-question"), "Which night?");
            p.run.shown<QPlainTextEdit>("compose-options")->setPlainText("Friday\nSaturday");
            p.run.shown<QCheckBox>("compose-allow-multiple")->setChecked(true);
        }
        // The subject and the looks sit behind this toggle, so their menus can be found only after
        // it is opened.
        p.run.click("compose-details-toggle");
        QTRY_VERIFY(p.run.shown("compose-category"));
        p.chooseIn(QStringLiteral("compose-category"), QStringLiteral("family"));
        if (ayah) {
            p.chooseIn(QStringLiteral("compose-layout"), QStringLiteral("banner"));
            p.chooseIn(QStringLiteral("compose-skin"), QStringLiteral("emerald"));
        }
        QVERIFY(p.save()->isEnabled());

        p.run.fake.goAway();
        p.run.click("compose-save");
        QTRY_VERIFY(p.run.shown("compose-error"));
        auto* retry = p.run.shown("compose-error")->findChild<QPushButton*>("state-message-retry");
        QVERIFY(retry);
        QVERIFY(p.run.fake.requests("POST", "/api/v1/social/posts").isEmpty());
        p.run.fake.comeBack();
        QTest::mouseClick(retry, Qt::LeftButton);

        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        QCOMPARE(p.service.created(), 1);
        // Reads what the service finally holds instead of a single request, because a poll is sent
        // separately from its post and only the stored post shows both together.
        const Json post = p.service.posts.at("post-1");
        QCOMPARE(dumpJson(post["kind"]), dumpJson(Json(kind.toStdString())));
        QCOMPARE(dumpJson(post["category_key"]), dumpJson(Json("family")));
        if (ayah) {
            QCOMPARE(dumpJson(post["body"]), dumpJson(Json("Ayat al-Kursi")));
            // A single ayah is sent as a range that starts and ends at the same number, here surah
            // 2 from 255 to 255.
            QCOMPARE(dumpJson(post["quran_reference"]),
                dumpJson(Json({{"surah", 2}, {"ayah_start", 255}, {"ayah_end", 255}})));
            QCOMPARE(dumpJson(post["display_template_key"]), dumpJson(Json("banner")));
            QCOMPARE(dumpJson(post["ayah_card"]["skin"]), dumpJson(Json("emerald")));
        } else {
            QCOMPARE(dumpJson(post["poll"]["question"]), dumpJson(Json("Which night?")));
            QCOMPARE(dumpJson(post["poll"]["options"]), dumpJson(Json({"Friday", "Saturday"})));
            QCOMPARE(dumpJson(post["poll"]["allow_multiple"]), dumpJson(Json(true)));
        }
    }

    // The service read the post and closed the connection without answering, then refused the
    // copy Qt sent again: the post may exist, and the composer locks as it does without a reply.
    void aPostThatArrivedBeforeARefusalLocks()
    {
        Panel p;
        QVERIFY(p.loaded());
        auto* body = p.run.shown<QPlainTextEdit>("compose-body");
        QTest::keyClicks(body, "Reflection after Fajr");
        // The request is recorded first, then the service goes away and hangs up. The order gives
        // the case its meaning: one copy has arrived, and the copy sent again finds no one
        // listening.
        p.run.fake.once("POST", "/api/v1/social/posts", [&p](const FakeRequest&) {
            p.run.fake.goAway();
            return FakeReply::hangUp();
        });
        p.run.click("compose-save");

        QTRY_VERIFY(p.run.shown("compose-uncertain"));
        QCOMPARE(p.run.fake.requests("POST", "/api/v1/social/posts").size(), 1);
        // A retry button would invite a second copy of a post that may already exist, so the error
        // must come without one.
        QVERIFY(!p.run.shown("compose-error")->findChild<QPushButton*>("state-message-retry"));
        QVERIFY(!body->isEnabled());
        QVERIFY(!p.save()->isEnabled());
    }

    // A create whose reply never came (the call timed out after it was sent) may have made the
    // post: the composer keeps the text but locks, as it must not make a second one.
    void postThatTimedOutLocks()
    {
        Panel p({}, QSize(600, 800));
        QVERIFY(p.loaded());
        auto* body = p.run.shown<QPlainTextEdit>("compose-body");
        QTest::keyClicks(body, "Reflection after Fajr");
        p.run.fake.once("POST", "/api/v1/social/posts", FakeReply::silence());
        // Shortened only after the form has loaded, so that a slow machine cannot make the opening
        // reads time out as well.
        p.run.api.setDeadline(std::chrono::milliseconds(500));
        p.run.click("compose-save");

        // Only the create runs on the short deadline: it ends timed out however slow the machine.
        QTRY_VERIFY(p.run.shown("compose-uncertain"));
        QCOMPARE(
            p.run.shown("compose-error")->findChild<QLabel*>("state-message-text")->text(),
            offlineText);
        QVERIFY(!p.run.shown("compose-error")->findChild<QPushButton*>("state-message-retry"));
        QCOMPARE(body->toPlainText(), QStringLiteral("Reflection after Fajr"));
        QVERIFY(!body->isEnabled());
        QVERIFY(!p.save()->isEnabled());
        QTRY_VERIFY(inSight(p.run.shown("compose-error")));
    }

    void timePickerSetsTheJamaahTime()
    {
        Panel p;
        QVERIFY(p.loaded());
        p.chooseKind("prayer_time_card");
        // With no time chosen the button carries this plain caption, and it shows the time itself
        // once the picker is accepted.
        QCOMPARE(p.run.shown<QPushButton>("compose-time")->text(), QStringLiteral("Time"));
        // The card was just laid out; press the button itself.
        p.run.shown<QPushButton>("compose-time")->click();
        QTRY_VERIFY(p.run.shown("time-picker"));
        p.run.shown<QSpinBox>("time-picker-hour")->setValue(6);
        p.run.shown<QSpinBox>("time-picker-minute")->setValue(5);
        p.run.click("time-picker-ok");
        QTRY_VERIFY(p.form()->state().jamaahTime.has_value());
        // Only a part of the caption is compared, as the screen may write the time in its own
        // style. The request below must use the fixed form, with hour 6 and minute 5 padded to
        // "06:05".
        QVERIFY(p.run.shown<QPushButton>("compose-time")->text().contains("6:05"));
        QVERIFY(p.save()->isEnabled());
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        QCOMPARE(dumpJson(p.run.fake.requests("POST", "/api/v1/social/posts")[0].json()["prayer_time_card"]
                                                                             ["jamaah_time"]), dumpJson(Json("06:05")));
    }

    void closedLoadOffersTryAgain()
    {
        SignedIn run;
        ComposeService service(run.fake);
        // Panel is not used here, so that the failing reply is in place before the form opens. It
        // is given once, for the first load alone.
        run.fake.once("GET", "/api/v1/social/post-templates",
            FakeReply::json(503, {{"code", "unavailable"}}));
        QWidget* page = run.place(new QWidget);
        QCoro::Task<Json> opening = ComposeForm::open(page, run.controller, {});
        QTRY_VERIFY(run.shown("compose-error"));
        QVERIFY(!run.shown("compose-kind"));
        // The second load succeeds but brings an empty list of templates. With no kind to offer,
        // the form must say that composing is closed instead of showing the error again.
        run.fake.on("GET", "/api/v1/social/post-templates", FakeReply::json(200, Json::array()));
        const auto buttons = run.shown("compose-error")->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QTRY_VERIFY(run.shown("compose-closed"));
        QVERIFY(!run.shown("compose-error"));
    }

    void editSavedButUnverifiedOffersVerifyAndReturn()
    {
        const Json post = {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old words"}};
        Panel p(editingPost(post));
        p.service.posts["p9"] = post;
        QVERIFY(p.form());
        QVERIFY(!p.run.shown("compose-kind-card"));
        QVERIFY(!p.run.shown("compose-details-toggle"));
        QCOMPARE(p.save()->text(), QStringLiteral("Save"));
        // The save is accepted, but the first read after it returns other words than those just
        // written. That mismatch is what leaves the change saved and yet unverified.
        p.service.answerOnce("GET", "/api/v1/social/posts/p9",
            FakeReply::json(200, {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
                                     {"body", "Stale words"}}));
        auto* body = p.run.shown<QPlainTextEdit>("compose-body");
        QCOMPARE(body->toPlainText(), QStringLiteral("Old words"));
        body->setPlainText("New words");
        p.run.click("compose-save");
        QTRY_VERIFY(p.run.shown("compose-saved-unverified"));
        QCOMPARE(p.run.shown<QLabel>("compose-saved-unverified")->text(),
            QStringLiteral("Your changes were saved. Retry to verify the saved post."));
        QCOMPARE(p.save()->text(), QStringLiteral("Verify changes"));
        QVERIFY(!body->isEnabled());
        // Forgets the requests made so far, so that the count below covers the second press alone.
        // It must be a single GET: verifying reads the post again and does not send the change
        // twice.
        p.run.fake.clearRequests();
        p.run.click("compose-save");
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
        QCOMPARE(p.run.fake.requests().size(), 1);
        QCOMPARE(p.run.fake.requests()[0].method, QStringLiteral("GET"));
    }

    void returnToFeedClosesWithTrue()
    {
        const Json post = {{"id", "p9"}, {"kind", "poll"}, {"visibility", "city"}, {"body", "Old"}};
        Panel p(editingPost(post));
        p.service.posts["p9"] = post;
        // Here the read after saving fails outright instead of returning stale words, which is the
        // other way to end up with an unverified change.
        p.service.answerOnce("GET", "/api/v1/social/posts/p9", FakeReply::json(500, {{"code", "x"}}));
        p.run.shown<QPlainTextEdit>("compose-body")->setPlainText("New");
        p.run.click("compose-save");
        QTRY_VERIFY(p.run.shown("compose-return"));
        p.run.click("compose-return");
        // The change was already saved, so leaving without verifying it still ends with true, just
        // as a confirmed save does.
        QCOMPARE(dumpJson(p.result()), dumpJson(Json(true)));
    }
};

QTEST_MAIN(ComposeFormTest)
#include "compose_form_test.moc"

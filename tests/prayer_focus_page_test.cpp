// The prayer focus page in a window of its own, as the Salah workspace will push it: saved
// choices, the start confirmation and its stale answers, the timer panel, the owner lock, the
// layout on both sides of 760 pixels, the choice rows at the user's text size and the focus copy.

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/prayer_focus.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/prayer_focus.h"
#include "widgets/navigator.h"

#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/themed_application.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace std::chrono;

namespace {

// A signed-in window with the page's clock, lifecycle and storage under the test's control. Its
// helpers use QVERIFY, which on failure marks the test as failed but returns from the helper
// alone, so the calling test still goes on to its next line.
struct PageRun
{
    explicit PageRun(QSize size = {1000, 800})
        : run(Json{{"id", 42}, {"display_name", "Amina Rahman"}}, size)
    {
        // The page starts in the foreground; leave() later moves away from this state and back to
        // it.
        lifecycle.setState(LifecycleState::resumed);
    }

    void open()
    {
        // The page is held through a guarded pointer, which turns null when the page is deleted.
        // Tests that close the page wait for exactly that.
        page = new PrayerFocusPage(run.controller, &lifecycle, &clock);
        run.navigator->push(page);
        QTRY_VERIFY(page->isVisible());
        // A load that fails, or never starts because nobody is signed in, ends the wait too. Tests
        // of those cases can therefore use open() and look at what the page shows instead of the
        // choices.
        QTRY_VERIFY(page->model().loaded() || !page->model().busy());
    }
    // The storage key of the account signed in above, used to plant a record before the page loads
    // it or to read what the page saved. The id must stay the same as the one in the constructor.
    std::string key() const { return "tq.mobile." + focusRecordKey(run.api.origin(), "42"); }
    bool shown(const QString& name) const { return run.shown(name) != nullptr; }
    bool shownText(const QString& text) const
    {
        // Compares the whole text of visible labels and does not wait; callers wrap it in
        // QTRY_VERIFY where the text may come later.
        for (QLabel* label : run.window.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    void choose(const QString& prayer, int minutes)
    {
        auto* box = run.shown<QComboBox>(QStringLiteral("duration-") + prayer);
        QVERIFY(box);
        const int index = box->findData(minutes);
        box->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is sent by hand.
        Q_EMIT box->activated(index);
    }
    QString countdown() const
    {
        auto* label = run.shown<QLabel>(QStringLiteral("countdown"));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Puts the start dialog of Fajr at 5 minutes on screen.
    void askFajr()
    {
        // The button that opens the dialog is not there until Fajr has a duration, so the choice
        // has to come first.
        choose(QStringLiteral("fajr"), 5);
        run.click(QStringLiteral("try-fajr"));
        QTRY_VERIFY(shown(QStringLiteral("consent-start")));
    }

    // The page reads the clock and the lifecycle until it is gone: they outlive the window.
    AppLifecycle lifecycle;
    // Time stands still until a test advances it, which keeps a running timer at an exact value.
    FakeClock clock;
    SignedIn run;
    // Points at the page without owning it; the window's navigator has it after open().
    QPointer<PrayerFocusPage> page;
};

// The ways a window leaves the user's sight, and back: hidden or minimised, or still shown while
// another program has the keyboard focus.
void leavings()
{
    // The rows are shared by the tests of the dialog and of the running timer, so both meet the
    // same three ways of leaving.
    QTest::addColumn<QString>("leaving");
    QTest::newRow("hidden") << QStringLiteral("hidden");
    QTest::newRow("inactive") << QStringLiteral("inactive");
    QTest::newRow("another program focused") << QStringLiteral("focus");
}

void leave(AppLifecycle& lifecycle, const QString& leaving)
{
    // Losing the focus is reported by a call of its own and not as a state. Each way ends with the
    // window resumed, so the tests see what remains after coming back, not just what shows while
    // away.
    if (leaving == u"focus") {
        lifecycle.loseFocus();
    } else {
        lifecycle.setState(
            leaving == u"hidden" ? LifecycleState::hidden : LifecycleState::inactive);
    }
    lifecycle.setState(LifecycleState::resumed);
}

// Compared as text with what the page stores, so the order of the keys and the lack of spaces
// matter. It also serves as a readable record put in storage by other tests.
const std::string fajrFive
    = R"({"v":1,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})";

} // namespace

class PrayerFocusPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also after a failed one, so a
    // language set in one does not reach the next.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    // The title stands as far from the start edge as in English, the close button as far from
    // the end edge, when the page reads right to left, and follows a change while it is shown.
    void theTitleBarsGapsMirrorWithTheLayout()
    {
        PageRun page(QSize(600, 800));
        page.open();
        // Returns the gap at the start and the gap at the end, swapping sides when the bar reads
        // right to left. The right edge of a QRect is its last pixel, hence the -1: in a bar 600
        // wide, a box from 560 to 583 leaves 600 - 1 - 583 = 16. While a widget is not shown the
        // pair is -1, which lets the comparison keep polling.
        const auto gaps = [&page] {
            const QWidget* title = page.run.shown(QStringLiteral("page-title"));
            const QWidget* close = page.run.shown(QStringLiteral("close"));
            const QWidget* bar = title ? title->parentWidget() : nullptr;
            if (!bar || !close)
                return std::pair{-1, -1};
            const bool rtl = bar->isRightToLeft();
            const QRect titleBox = title->geometry();
            const QRect closeBox = close->geometry();
            return std::pair{rtl ? bar->width() - 1 - titleBox.right() : titleBox.left(),
                rtl ? closeBox.left() : bar->width() - 1 - closeBox.right()};
        };
        const auto english = gaps();
        // Also rules out the -1 of widgets not found; otherwise three failed measurements would
        // compare as equal.
        QVERIFY(english.first > 0);
        page.run.window.setLayoutDirection(Qt::RightToLeft);
        QTRY_COMPARE(gaps(), english);
        page.run.window.setLayoutDirection(Qt::LeftToRight);
        QTRY_COMPARE(gaps(), english);
    }

    void savesFajrOverNoRecord()
    {
        PageRun run;
        run.open();
        QVERIFY(run.shownText(QStringLiteral("Optional · off by default")));
        QVERIFY(!run.shown(QStringLiteral("try-fajr")));
        // The button follows unsaved edits: it is off on a fresh page, on once a duration is
        // chosen, and off again after saving.
        QVERIFY(!run.run.shown<QPushButton>(QStringLiteral("keep"))->isEnabled());
        run.choose(QStringLiteral("fajr"), 5);
        QVERIFY(run.shown(QStringLiteral("try-fajr")));
        QVERIFY(run.run.shown<QPushButton>(QStringLiteral("keep"))->isEnabled());
        run.run.click(QStringLiteral("keep"));
        QTRY_VERIFY(run.shownText(QStringLiteral("Saved on this device")));
        QCOMPARE(run.run.backend->entries.at(run.key()), fajrFive);
        QVERIFY(!run.run.shown<QPushButton>(QStringLiteral("keep"))->isEnabled());
    }

    void unreadableRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        // A valid record padded with blanks to one byte over 4096. Blanks after a JSON value keep
        // it valid, so the length is the one thing that can make it unreadable. The row below
        // changes nothing but the version.
        QTest::newRow("4097 bytes")
            << QByteArray(fajrFive.c_str()) + QByteArray(4097 - int(fajrFive.size()), ' ');
        QTest::newRow("version 2")
            << QByteArray(R"({"v":2,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})");
    }

    void unreadableRecord()
    {
        QFETCH(QByteArray, record);
        PageRun run;
        // Planted before the page opens, so that its first load meets the bad record.
        run.run.backend->entries[run.key()] = record.toStdString();
        run.open();
        QTRY_VERIFY(run.shownText(QStringLiteral("Saved choices unavailable")));
        QVERIFY(run.shown(QStringLiteral("load-retry")));
        QVERIFY(!run.shown(QStringLiteral("duration-fajr")));
        // Once the record is readable again, trying again shows the choices.
        run.run.backend->entries[run.key()] = fajrFive;
        run.run.click(QStringLiteral("load-retry"));

        QTRY_VERIFY(run.shown(QStringLiteral("try-fajr")));
    }

    void recordChangedSinceLoad()
    {
        PageRun run;
        run.open();
        run.choose(QStringLiteral("isha"), 10);
        // Stands for another writer replacing the record after the page loaded it and while an
        // edit is pending.
        run.run.backend->entries[run.key()] = fajrFive;
        run.run.click(QStringLiteral("keep"));
        QTRY_VERIFY(run.shownText(QStringLiteral("Saved choices changed. Review before saving.")));
        // The save must not overwrite the other writer's record. The choices stay disabled until
        // the user has asked to review.
        QCOMPARE(run.run.backend->entries.at(run.key()), fajrFive);
        QVERIFY(!run.run.shown<QComboBox>(QStringLiteral("duration-isha"))->isEnabled());
        run.run.click(QStringLiteral("review"));
        QTRY_VERIFY(run.shownText(QStringLiteral("Saved choices loaded. Review your edits.")));
        // Reviewing loads the new record but keeps the user's pending edit: Isha is still at 10
        // although the stored record has 0.
        QCOMPARE(
            run.run.shown<QComboBox>(QStringLiteral("duration-isha"))->currentData().toInt(), 10);
        QVERIFY(run.run.shown<QComboBox>(QStringLiteral("duration-isha"))->isEnabled());
    }

    void confirmedTimerRunsToItsEnd()
    {
        PageRun run;
        run.open();
        run.askFajr();
        QVERIFY(run.shownText(QStringLiteral("Fajr · 5 min")));
        run.run.click(QStringLiteral("consent-start"));
        QTRY_COMPARE(run.countdown(), QStringLiteral("5:00"));
        QVERIFY(run.shownText(QStringLiteral("Focus timer")));
        run.clock.advance(1s);
        // Advancing the fake clock notifies nobody, so the model is told to look at it. It does so
        // at once, and the label can be compared without waiting.
        run.page->model().tick();
        QCOMPARE(run.countdown(), QStringLiteral("4:59"));
        // With the second already passed this makes 300, exactly the five minutes chosen, so the
        // timer ends on the boundary itself.
        run.clock.advance(299s);
        run.page->model().tick();
        QVERIFY(run.shownText(QStringLiteral("Timer finished")));
        QVERIFY(run.shownText(QStringLiteral("No prayer was recorded.")));
        run.run.click(QStringLiteral("back-choices"));
        QVERIFY(run.shown(QStringLiteral("duration-fajr")));
    }

    // The paragraphs stand on the dialog's surface: no box of another colour whose edges they
    // would touch.
    void theDialogsParagraphsStandOnItsSurface_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void theDialogsParagraphsStandOnItsSurface()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        PageRun run;
        const ThemedApplication themed(&run.run.window);
        run.open();
        run.askFajr();
        QWidget* consent = run.run.window.findChild<QWidget*>(QStringLiteral("focus-consent"));
        QVERIFY(consent);
        QWidget* title = consent->findChild<QWidget*>(QStringLiteral("consent-title"));
        QLabel* first = nullptr;
        // Finds the topmost visible paragraph by position, because findChildren() follows the
        // object tree and not the layout. The title is left out, as it stands outside the body
        // being checked.
        for (QLabel* label : consent->findChildren<QLabel*>()) {
            if (label->isVisible() && label != title && !label->text().isEmpty()
                && (!first
                    || label->mapTo(consent, QPoint()).y() < first->mapTo(consent, QPoint()).y()))
                first = label;
        }
        QVERIFY(first);
        // Lets pending layout and style changes take effect before the window is grabbed.
        QCoreApplication::processEvents();
        // The window as shown: the dialog's surface is its frame's, drawn behind it.
        QWidget& window = run.run.window;
        const QImage shot = window.grab().toImage();
        // The reference colour comes from the middle of the dialog, four pixels below its top
        // edge, where there is no text.
        const QColor surface
            = shot.pixelColor(consent->mapTo(&window, QPoint(consent->width() / 2, 4)));
        // Above and below the first paragraph's line, from the body's start to its end.
        const QRect line(first->mapTo(&window, QPoint()), first->size());
        // The points lie two pixels outside the label, where its letters do not reach, so they
        // show the background around it. A body with a colour of its own would differ from the
        // dialog's surface here.
        for (const int y : {line.top() - 2, line.bottom() + 2}) {
            for (const int x : {line.left() + 1, line.center().x(), line.right() - 1})
                QCOMPARE(shot.pixelColor(x, y), surface);
        }
    }

    // In Arabic on a phone-sized window, every line of the dialog's paragraphs starts at the
    // body's leading edge: a line that wrapped was drawn a space's width further on, and a full
    // one ran past the body's end, under the scroll bar.
    void theDialogsLinesStandInsideItsBody_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("large text") << 1.5;
        QTest::newRow("largest text") << 2.0;
    }
    void theDialogsLinesStandInsideItsBody()
    {
        QFETCH(double, scale);
        registerApplicationFonts();
        // Language and text size are set before the window is made and undone when these objects
        // go out of scope, even if a check returns early.
        const ScopedLanguage speaking(QStringLiteral("ar"));
        const ScopedTextScale sized(scale, true);
        PageRun run(QSize(600, 800));
        run.run.window.setLayoutDirection(Qt::RightToLeft);
        const ThemedApplication themed(&run.run.window);
        run.open();
        run.askFajr();
        QWidget* consent = run.run.window.findChild<QWidget*>(QStringLiteral("focus-consent"));
        QVERIFY(consent);
        auto* scroll = consent->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        int wrapped = 0;
        for (QLabel* paragraph : scroll->widget()->findChildren<QLabel*>()) {
            // Each line's rows, a line's spacing apart; in right-to-left reading a line starts
            // at the right, where the body starts.
            const QImage shot = paragraph->grab().toImage();
            // The bottom right corner serves as the background colour; any pixel that differs from
            // it is counted as text.
            const QColor ground = shot.pixelColor(shot.width() - 1, shot.height() - 1);
            const int spacing = QFontMetrics(paragraph->font()).lineSpacing();
            QList<int> starts;
            // A remainder of less than half a line is not taken for another line: with a spacing
            // of 20 and a height of 45 the rows start at 0 and 20, and the last 5 pixels are left
            // out.
            for (int top = 0; top + spacing / 2 < shot.height(); top += spacing) {
                int rightmost = -1;
                for (int y = top; y < std::min(top + spacing, shot.height()); ++y) {
                    // Scans from the right and stops at the best position so far, so later rows
                    // can only move the line's start further right. Letters differ in shape, and
                    // one row alone would not give the edge.
                    for (int x = shot.width() - 1; x > rightmost; --x) {
                        if (shot.pixelColor(x, y) != ground) {
                            rightmost = x;
                            break;
                        }
                    }
                }
                if (rightmost >= 0)
                    starts << rightmost;
            }
            // Adds one for a paragraph of more than one line. The check after the loop fails if
            // nothing wrapped, since the wrapped lines are the case this test is about.
            wrapped += starts.size() > 1;
            for (const int start : starts)
                QVERIFY2(start >= shot.width() - 3,
                    qPrintable(QStringLiteral("a line of \"%1\" starts %2 pixels in")
                                   .arg(paragraph->text())
                                   .arg(shot.width() - 1 - start)));
        }
        QVERIFY(wrapped > 0);
    }

    void cancelledDialogStartsNothing()
    {
        PageRun run;
        run.open();
        run.askFajr();
        run.run.click(QStringLiteral("consent-cancel"));
        QTRY_VERIFY(!run.shown(QStringLiteral("consent-cancel")));
        // The model is checked as well as the screen, because a timer could have started without
        // its panel being shown yet.
        QCOMPARE(run.page->model().phase(), FocusPhase::choices);
    }

    // Leaving the foreground, or another program taking the focus from the window, while the
    // dialog is open.
    void leavingTheForegroundMakesTheDialogStale_data() { leavings(); }
    void leavingTheForegroundMakesTheDialogStale()
    {
        QFETCH(QString, leaving);
        PageRun run;
        run.open();
        run.askFajr();
        leave(run.lifecycle, leaving);
        // The dialog stays open after the return and its button can still be pressed, but the
        // answer belongs to a moment before the window was left and must not start a timer.
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(!run.shown(QStringLiteral("consent-start")));
        // The answer reaches the page once the dialog has gone: give it the time to start.
        QTest::qWait(100);
        QVERIFY(!run.shown(QStringLiteral("countdown")));
        QCOMPARE(run.page->model().phase(), FocusPhase::choices);
        // A stale answer costs the user nothing but the start: the chosen five minutes are still
        // there to try again.
        QCOMPARE(
            run.run.shown<QComboBox>(QStringLiteral("duration-fajr"))->currentData().toInt(), 5);
    }

    void leavingTheForegroundInterruptsTheTimer_data() { leavings(); }
    void leavingTheForegroundInterruptsTheTimer()
    {
        QFETCH(QString, leaving);
        PageRun run;
        run.open();
        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(run.shown(QStringLiteral("countdown")));
        leave(run.lifecycle, leaving);
        // Checked without waiting, so the interruption has to be complete when leave() returns. By
        // then the window is resumed again, which shows that coming back does not restart the
        // timer.
        QVERIFY(run.shownText(QStringLiteral("Timer interrupted")));
        QVERIFY(run.shownText(
            QStringLiteral("Start again when ready. Nothing resumes automatically.")));
        QVERIFY(!run.shown(QStringLiteral("countdown")));
        QVERIFY(!run.page->model().ticking());
    }

    void signingOutLocksPageAndDialog()
    {
        PageRun run;
        run.open();
        run.askFajr();
        // The sign-out request needs a prepared answer; settle() then waits for it, and the
        // account is gone before the page is looked at.
        run.run.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        settle(run.run.controller.logout());
        QVERIFY(!run.run.controller.account());
        // The dialog and the page lock separately: the dialog trades its start button for one that
        // closes it, while the page behind it drops the choices. Closing the dialog must leave the
        // page locked.
        QTRY_VERIFY(run.shown(QStringLiteral("consent-close")));
        QVERIFY(!run.shown(QStringLiteral("consent-start")));
        QVERIFY(run.shown(QStringLiteral("locked-close")));
        QVERIFY(!run.shown(QStringLiteral("duration-fajr")));
        run.run.click(QStringLiteral("consent-close"));
        QTRY_VERIFY(!run.shown(QStringLiteral("consent-close")));
        QCOMPARE(run.page->model().phase(), FocusPhase::locked);
    }

    void openingWithoutAnAccountIsLocked()
    {
        PageRun run;
        run.run.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        // Signs out before the page exists, so the page has to find the account missing when it
        // opens and not through a change.
        settle(run.run.controller.logout());
        QVERIFY(!run.run.controller.account());
        run.open();
        QVERIFY(run.shownText(QStringLiteral("Account changed")));
        run.run.click(QStringLiteral("locked-close"));
        // The guarded pointer turns null once the page is really deleted, so this waits for its
        // destruction and not merely for it to be hidden.
        QTRY_VERIFY(!run.page);
    }

    void closingStopsTheTimer()
    {
        PageRun run;
        run.open();
        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(run.shown(QStringLiteral("countdown")));
        run.run.click(QStringLiteral("leave"));
        QTRY_VERIFY(!run.page);
    }

    void closingStopsTheTimerWithoutRebuildingThePage()
    {
        PageRun run;
        run.open();
        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(run.shown(QStringLiteral("countdown")));
        // Views put into the page while it is taken down would be a rebuild inside its own
        // destruction.
        struct Additions : QObject
        {
            // Installed on the application, the filter sees the events of every object in this
            // thread. It counts child widgets being added and returns false so that the events go
            // on as usual.
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::ChildAdded
                    && static_cast<QChildEvent*>(event)->child()->isWidgetType())
                    ++count;
                return false;
            }
            int count = 0;
        } additions;
        qApp->installEventFilter(&additions);
        // Deleted directly and not through the close button, so that the whole destruction falls
        // between installing and removing the filter.
        delete run.page.data();
        qApp->removeEventFilter(&additions);
        QVERIFY(!run.page);
        QCOMPARE(additions.count, 0);
    }

    void theCloseButtonIsNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("close");
        QTest::newRow("en") << "en"
                            << "Close";
        QTest::newRow("bn") << "bn"
                            << "বন্ধ করুন";
        QTest::newRow("ar") << "ar"
                            << "إغلاق";
    }
    void theCloseButtonIsNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, close);
        setInterfaceLanguage(language);
        PageRun run;
        run.open();
        auto* button = run.run.shown<QToolButton>(QStringLiteral("close"));
        // Set back before the checks. The names must still be those of the language the page was
        // opened in.
        setInterfaceLanguage(QStringLiteral("en"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), close);
        QCOMPARE(button->accessibleName(), close);
    }

    // The content area inside the page's margins decides, not the page.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // The two rows stand on either side of the limit: 760 is the first width with two columns.
        QTest::newRow("759") << 759 << false;
        QTest::newRow("760") << 760 << true;
    }

    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        PageRun run(QSize(1000, 800));
        run.open();
        // The page as wide as the content area and what surrounds it.
        auto* scroll = run.page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Whatever the content's height, the bar takes the same room.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        // Everything between the window's edge and the content area: the frame, the scroll bar and
        // 32 pixels of margins. With a page 1000 wide and a viewport of 985 this is 47, so a
        // window of 807 leaves a content area of 760.
        const int around = run.page->width() - scroll->viewport()->width() + 32;
        run.run.window.resize(width + around, 800);
        QTRY_COMPARE(scroll->viewport()->width() - 32, width);
        QWidget* choices = run.run.shown(QStringLiteral("focus-choices"));
        QWidget* explanation = run.run.shown(QStringLiteral("focus-explanation"));
        QVERIFY(choices && explanation);
        // The two panels may have different parents, so both positions are taken relative to the
        // page before they are compared.
        const QRect choiceBox(choices->mapTo(run.page, QPoint()), choices->size());
        const QRect explanationBox(explanation->mapTo(run.page, QPoint()), explanation->size());
        if (sideBySide)
            QCOMPARE(choiceBox.top(), explanationBox.top());
        else
            QVERIFY(explanationBox.bottom() < choiceBox.top());

        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(run.shown(QStringLiteral("focus-timer")));
        // While a timer runs, the narrow layout drops the explanation altogether instead of
        // stacking it above the timer.
        QCOMPARE(run.shown(QStringLiteral("focus-explanation")), sideBySide);
    }

    // The page opens in the layout of its width, and a scroll bar that comes or goes (the
    // page's own size unchanged) chooses again.
    void theLayoutFollowsTheViewportsWidth_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("bn") << QStringLiteral("bn");
    }

    void theLayoutFollowsTheViewportsWidth()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        PageRun run(QSize(1280, 800));
        run.open();
        // Has no value while either panel is not shown, so a page that is still being built does
        // not pass for a stacked one.
        const auto sideBySide = [&run]() -> std::optional<bool> {
            QWidget* choices = run.run.shown(QStringLiteral("focus-choices"));
            QWidget* explanation = run.run.shown(QStringLiteral("focus-explanation"));
            if (!choices || !explanation)
                return std::nullopt;
            return choices->mapTo(run.page, QPoint()).y()
                == explanation->mapTo(run.page, QPoint()).y();
        };
        QTRY_VERIFY(sideBySide().has_value());
        QCOMPARE(sideBySide(), std::optional<bool>(true));

        auto* scroll = run.page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        // Without the bar the content area is 765 wide; the bar takes it under 760.
        const int around = run.page->width() - scroll->viewport()->width() + 32;
        run.run.window.resize(765 + around, 800);
        QTRY_COMPARE(scroll->viewport()->width() - 32, 765);
        QTRY_COMPARE(sideBySide(), std::optional<bool>(true));
        // Kept to show at the end that the page never changed size, so that the switches came from
        // the viewport alone.
        const int pageWidth = run.page->width();
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Holds for a scroll bar wider than 5 pixels, the margin that 765 leaves above the limit.
        QTRY_VERIFY(scroll->viewport()->width() - 32 < 760);
        QTRY_COMPARE(sideBySide(), std::optional<bool>(false));
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTRY_COMPARE(sideBySide(), std::optional<bool>(true));
        QCOMPARE(run.page->width(), pageWidth);
    }

    // Just above 760 a running timer stands beside the explanation, taller than alone, so that it
    // needs a scroll bar that takes the area under 760; alone it needs none. The layout holds
    // instead of switching back and forth with the bar.
    void theColumnsHoldWhereOnlyTheScrollBarWouldSwitchThem()
    {
        setInterfaceLanguage(QStringLiteral("bn"));
        // Twice the text size makes the explanation tall enough that the two layouts differ
        // clearly in height.
        const ScopedTextScale large(2.0, true);
        PageRun run(QSize(1280, 800));
        run.open();
        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        QTRY_VERIFY(run.shown(QStringLiteral("countdown")));
        auto* scroll = run.page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QWidget* content = scroll->widget();
        // Handles pending events first, so that a switch of layout is finished, then asks the
        // content how tall it would be at the current width.
        const auto contentHeight = [&] {
            QCoreApplication::processEvents();
            return content->heightForWidth(scroll->viewport()->width());
        };
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
        const int around = run.page->width() - scroll->viewport()->width() + 32;
        run.run.window.resize(765 + around, 800);
        QTRY_COMPARE(scroll->viewport()->width() - 32, 765);
        QTRY_VERIFY(run.shown(QStringLiteral("focus-explanation")));
        const int twoColumns = contentHeight();
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QTRY_VERIFY(!run.shown(QStringLiteral("focus-explanation")));
        const int oneColumn = contentHeight();
        // The two heights must lie clearly apart, as the window is next sized to the middle
        // between them. If they were nearly equal, the test would not reach the case it is meant
        // for.
        QVERIFY2(twoColumns > oneColumn + 8,
            qPrintable(QStringLiteral("%1 beside, %2 alone").arg(twoColumns).arg(oneColumn)));

        // Room for the timer alone, not for both side by side.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int tall = run.run.window.height() - scroll->viewport()->height();
        // Gives the viewport the average of the two heights: with 700 beside and 600 alone it
        // becomes 650, where the timer alone fits and both together need the scroll bar.
        run.run.window.resize(run.run.window.width(), tall + (twoColumns + oneColumn) / 2);
        QTest::qWait(200);
        QWidget* timer = run.run.shown(QStringLiteral("focus-timer"));
        QVERIFY(timer);
        const QPointer<QWidget> shownTimer = timer;
        // Either layout is accepted here. What counts is that the one found after settling is
        // still there 300 milliseconds later.
        const bool beside = run.shown(QStringLiteral("focus-explanation"));
        QTest::qWait(300);
        // The guarded pointer is checked first, because a rebuilt panel could be given the address
        // of the deleted one and pass for it in a plain comparison.
        QVERIFY2(shownTimer && run.run.shown(QStringLiteral("focus-timer")) == shownTimer.data(),
            "the timer panel was built again");
        QCOMPARE(run.shown(QStringLiteral("focus-explanation")), beside);
    }

    void choiceRowsAtTheUsersTextSize_data()
    {
        QTest::addColumn<double>("scale");
        // Whether the choice is expected under the prayer's name or beside it.
        QTest::addColumn<bool>("below");
        QTest::newRow("normal") << 1.0 << false;
        // 14 points grow to 19.6, then to 21.
        QTest::newRow("under 20 points") << 1.4 << false;
        QTest::newRow("over 20 points") << 1.5 << true;
        QTest::newRow("double") << 2.0 << true;
    }
    void choiceRowsAtTheUsersTextSize()
    {
        QFETCH(double, scale);
        QFETCH(bool, below);
        const ScopedTextScale text(scale);
        PageRun run;
        run.open();
        auto* choice = run.run.shown<QComboBox>(QStringLiteral("duration-fajr"));
        QVERIFY(choice);
        QLabel* name = nullptr;
        for (QLabel* label : run.run.window.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == QStringLiteral("Fajr"))
                name = label;
        }
        QVERIFY(name);
        const QRect nameBox(name->mapTo(run.page, QPoint()), name->size());
        const QRect choiceBox(choice->mapTo(run.page, QPoint()), choice->size());
        // The bottom of a QRect is its last row of pixels, so a choice that starts right under the
        // name counts as below. Beside the name its top lies higher than that row.
        QCOMPARE(choiceBox.top() >= nameBox.bottom(), below);
        if (below)
            QCOMPARE(choiceBox.left(), nameBox.left());
    }

    void focusCopyInBengali()
    {
        setInterfaceLanguage(QStringLiteral("bn"));
        QCOMPARE(focusCopy(QStringLiteral("Prayer focus")), QStringLiteral("সালাতে মনোযোগ"));
        QCOMPARE(focusCopy(QStringLiteral("5 min")), QStringLiteral("৫ মিনিট"));
        // A text without a translation comes back unchanged, so a gap in the table shows English
        // and not an empty label.
        QCOMPARE(focusCopy(QStringLiteral("Not in the table")), QStringLiteral("Not in the table"));
        setInterfaceLanguage(QStringLiteral("ar"));
        QCOMPARE(focusCopy(QStringLiteral("Timer finished")), QStringLiteral("انتهى المؤقّت"));
        QCOMPARE(PrayerFocusPage::prayerText("maghrib"), QStringLiteral("المغرب"));
        QCOMPARE(PrayerFocusPage::prayerText(""), QString());

        // Opened while the language is Arabic, so the page itself, and not just the lookup, has to
        // use the translated copy.
        PageRun run;
        run.open();
        QCOMPARE(run.run.shown<QLabel>(QStringLiteral("page-title"))->text(),
            QStringLiteral("التركيز في الصلاة"));
        run.askFajr();
        run.run.click(QStringLiteral("consent-start"));
        // The remaining time stays in ASCII digits.
        QTRY_COMPARE(run.countdown(), QStringLiteral("5:00"));
    }
};

// Widgets need a full application object, which this macro creates before running the tests.
QTEST_MAIN(PrayerFocusPageTest)
#include "prayer_focus_page_test.moc"

// The protection screens against a running controller: the prayer-lock cover over open panels and
// sheets (its countdown, the keys it swallows, the corner timer), the page's site check and refusal
// line, and the lock-length sheet that cannot shorten a running lock.

#include <QTest>

#ifndef Q_MOC_RUN
#include "core/controller.h"
#include "core/protection/protection_controller.h"
#include "core/strings.h"
#include "screens/prayer_lock_overlay.h"
#include "screens/protection.h"
#include "screens/protection_duration.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/largest_text.h"
#include "support/protection_run.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>
#endif

using namespace std::chrono;

namespace {

// Builds the change that switches the prayer lock on in the given mode. Only these two settings
// are replaced through copyWith; the lengths and everything else stay as the state had them, which
// is why the tests can count on maghrib's default ten minutes.
ProtectionMutation enablePrayer(LockMode mode)
{
    // The mode is captured by value because the returned function is run later, by apply, when the
    // parameter is gone.
    return [mode](const ProtectionState& state, Instant) {
        return state.updatePrayer(
            state.prayer().copyWith({.enabled = true, .mode = mode}), std::nullopt);
    };
}

// A window holding a navigator (with its page) inside the prayer-lock host, as the application
// lays them out.
struct Screen
{
    // The page goes into the navigator and the navigator into the host, so the host can lay its
    // cover above whatever panel or sheet the navigator opens.
    Screen(ProtectionController& protection, QWidget* page)
    {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the navigator is exactly as large as the window. The fitting tests rely
        // on it: they resize the window and wait until the navigator has the very same size.
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(page);
        host = new PrayerLockHost(protection, navigator);
        layout->addWidget(host);
        window.resize(1000, 760);
        window.show();
        // Tests send keys and read geometry straight after construction, so the window has to be
        // on the screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Finds a widget anywhere below the window by its object name and gives null both when there
    // is none and when it is hidden. A widget that merely lies beneath another still counts as
    // visible in Qt, so a sheet under the cover is found here; that it is covered must be checked
    // in another way, by geometry or pixels.
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        T* widget = window.findChild<T*>(name);
        return widget && widget->isVisible() ? widget : nullptr;
    }
    // A missing or hidden label gives a marker instead of an empty text, so a failed comparison
    // tells an absent label from one that shows nothing.
    QString text(const QString& name) const
    {
        const QLabel* label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // The window is a member, not a pointer, so its widgets go when the Screen does. The tests
    // declare their run before the Screen, and so the widgets are destroyed while the controller
    // they refer to still exists; keep that order.
    QWidget window;
    Navigator* navigator = nullptr;
    PrayerLockHost* host = nullptr;
};

// A running controller whose maghrib (ten minutes by default) begins at 12:00, covering the screen.
void startCoveringWindow(ProtectionRun& run)
{
    // The run's clock starts at 11:59:50, so nothing covers the screen when this function returns.
    // Tests step eleven seconds on to reach 12:00:01, one second inside the window. The times are
    // set before the load so that they are there when it happens.
    run.times = PrayerInstants{{"maghrib", run.at(12, 0)}};
    // The replies are in place before the load and the enabling, so they are ready for calls made
    // by either.
    for (const char* method : {"playAdhan", "lockWorkstation", "present", "taskbar", "stopAdhan"})
        run.channel->answer(method, nullptr);
    run.load();
    // An empty result means the change was made; a refusal would leave the tests without a window
    // to cover the screen.
    QVERIFY(settle(run.protection->apply(enablePrayer(LockMode::overlay))).value() == std::nullopt);
}

// The colour that `view` draws its text in.
QRgb foreground(const QWidget* view)
{
    // Asks the palette under the widget's own foreground role, so nothing has to be rendered.
    // QColor::rgb() returns an opaque value, which is why the expected colours are written with a
    // leading FF.
    return view->palette().color(view->foregroundRole()).rgb();
}

// Whether the status card's own background (its texts left out) runs from `start` at its top
// leading corner to `end` at the opposite one.
bool cardRuns(QWidget* card, QRgb start, QRgb end)
{
    QImage image(card->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it makes a point that the card does not paint
    // read as zero in each channel instead of as leftover memory.
    image.fill(Qt::transparent);
    // DrawChildren is left out of the flags, so the labels are not painted and cannot hide a
    // sampled point.
    card->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const auto mix = [](int a, int b, double t) { return a + (b - a) * t; };
    // The points vary across as well as down. A gradient running only sideways would match in the
    // middle but fail at (0.5, 0.1), where it would be half way while 0.3 is expected.
    for (const QPointF at :
        {QPointF(0.5, 0.5), QPointF(0.5, 0.1), QPointF(0.5, 0.9), QPointF(0.2, 0.5)}) {
        const QColor seen
            = image.pixelColor(int(at.x() * card->width()), int(at.y() * card->height()));
        // The mean of both coordinates is the way covered along the diagonal, 0 at the top left
        // and 1 at the bottom right. At (0.5, 0.1) it is 0.3, so from 0B6B22 to 119B33 the green
        // part should be 107 + 48 * 0.3, about 121.
        const double t = (at.x() + at.y()) / 2;
        const QColor a = QColor::fromRgb(start);
        const QColor b = QColor::fromRgb(end);
        // Four steps for each channel leave room for rounding in the gradient and for cutting the
        // position down to a whole pixel. It is still narrow enough to refuse a flat fill: on the
        // green card the green part is about 121 at 0.3 but about 141 at 0.7.
        if (std::abs(seen.red() - mix(a.red(), b.red(), t)) > 4
            || std::abs(seen.green() - mix(a.green(), b.green(), t)) > 4
            || std::abs(seen.blue() - mix(a.blue(), b.blue(), t)) > 4) {
            // The caller's QVERIFY reports only that the result was false, so the point and its
            // colour are logged here.
            qWarning() << "the card at" << at << "is" << seen.name();
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data is not a test itself but
// supplies the rows for the one it is named after, which then runs once for each row. The class
// has no fields, and each test builds its own run or chooser. The interface language and the text
// scale outlive a single object, so tests that change them put them back through a scope guard or
// a scoped object.
class ProtectionScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // The panel and the sheet are opened before the window begins, so the cover has to rise above
    // things that were already there, hold back their keys and leave them as they were when it
    // goes.
    void theCoverLiesOverPanelsAndSheetsAndKeepsItsKeys()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        Screen screen(*run.protection, new QWidget);
        auto* panelField = new QLineEdit;
        panelField->setObjectName(QStringLiteral("panel-field"));
        screen.navigator->openPanel(panelField, 360);
        auto* sheetBody = new QLabel(QStringLiteral("sheet"));
        sheetBody->setObjectName(QStringLiteral("sheet-body"));
        screen.navigator->openSheet(sheetBody);
        QTRY_VERIFY(screen.shown(QStringLiteral("sheet-body")));
        // At 11:59:50 the window has not begun. This makes the appearance below the work of the
        // clock and not of enabling the lock.
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-cover")));

        run.tickFor(seconds(11)); // 12:00:01
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        // Ten minutes are 600 seconds; one has passed, and 599 seconds read 09:59.
        QCOMPARE(screen.text(QStringLiteral("prayer-lock-remaining")), QStringLiteral("09:59"));
        QWidget* layer = screen.shown(QStringLiteral("prayer-lock-layer"));
        QVERIFY(layer);
        // The layer has to fill the host exactly, or a strip of the page at an edge would stay in
        // reach.
        QCOMPARE(layer->geometry(), screen.host->rect());
        // The cover is its own dark green all over, nothing of the page or scrim below showing.
        const QImage shot = screen.host->grab().toImage();
        // The picture is taken of the host, including what lies beneath the layer, so a cover that
        // let something through would change these pixels.
        for (const QPoint at : {QPoint(5, 5), QPoint(shot.width() - 40, 5)})
            QCOMPARE(shot.pixelColor(at), QColor(0x07, 0x3B, 0x22));
        // The layer is the topmost child, above the navigator's sheet and panel.
        QWidget* top = screen.host->childAt(screen.host->rect().center());
        // childAt gives the deepest widget at the point, so a label or a button inside the layer
        // is as good an answer as the layer itself.
        QVERIFY(top == layer || layer->isAncestorOf(top));

        // Escape closes nothing below, and a key sent to a field below never reaches it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : layer,
            Qt::Key_Escape);
        // The key goes straight to the field, whichever widget has the focus. A cover that only
        // took the focus for itself would let this one through.
        QTest::keyClick(panelField, Qt::Key_A);
        // A close or an edit that was only queued gets its chance to happen before the checks,
        // which would otherwise pass too early.
        QCoreApplication::processEvents();
        QVERIFY(screen.shown(QStringLiteral("sheet-body")));
        QVERIFY(panelField->isVisible());
        QVERIFY(panelField->text().isEmpty());
        QVERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));

        // To the corner: the host is told, and the small timer replaces the cover.
        run.channel->clearCalls();
        QPushButton* corner = screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"));
        QVERIFY(corner);
        // The recorded calls were cleared just before, so the last "present" call examined below
        // was made because of this click.
        corner->click();
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-mini-timer")));
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-cover")));
        QVERIFY(run.protection->mini());
        // The last call is the one that counts, since it leaves the host in its present mode. Both
        // sides are compared as text, which makes a mismatch readable.
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()),
            dumpJson(Json({{"mode", "mini"}})));
        // One tick moves the clock by one second, from 12:00:01 to 12:00:02, and the corner timer
        // must follow from 09:59 to 09:58.
        run.tick();
        QCOMPARE(screen.text(QStringLiteral("prayer-lock-mini-remaining")), QStringLiteral("09:58"));

        // At the window's end everything below is usable again.
        run.tickFor(minutes(10));
        // The clock now stands at 12:10:02, past the end at 12:10. The whole layer must go, the
        // corner timer with it.
        QTRY_VERIFY(!screen.shown(QStringLiteral("prayer-lock-layer")));
        QVERIFY(screen.shown(QStringLiteral("sheet-body")));
    }

    // With the adhan silent, "To the corner" stands alone in the middle of the cover.
    void theCornerButtonIsCentredWhileTheAdhanIsSilent()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        Screen screen(*run.protection, new QWidget);
        run.tickFor(seconds(11));
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        // Makes sure of the case under test: were the adhan playing, a second button could rightly
        // push this one off the middle.
        QVERIFY(!run.protection->adhanPlaying());
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-stop-adhan")));
        QWidget* cover = screen.shown(QStringLiteral("prayer-lock-cover"));
        QPushButton* corner = screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"));
        QVERIFY(corner);
        // The button's centre is mapped into the cover's coordinates, since the button may sit in
        // a nested layout whose own origin is not the cover's.
        const int middle = corner->mapTo(cover, corner->rect().center()).x();
        // One pixel is allowed for whole-number halves. A rectangle 100 px wide has its QRect
        // centre at 49, while half of its width is 50.
        QVERIFY2(std::abs(middle - cover->width() / 2) <= 1,
            qPrintable(QStringLiteral("%1 in %2").arg(middle).arg(cover->width())));
    }

    // The refusal has to come before the length is asked for, leave the stored sites alone and
    // keep the typed text so that it can be corrected.
    void aSiteThatIsNoAddressIsRefusedOnThePage()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        QLineEdit* input = screen.shown<QLineEdit>(QStringLiteral("protection-site-input"));
        QVERIFY(input);
        input->setText(QStringLiteral("example"));
        screen.shown<QPushButton>(QStringLiteral("protection-site-add"))->click();
        QTRY_COMPARE(screen.text(QStringLiteral("protection-site-error")),
            QStringLiteral("That is not a website address."));
        // Checked after the error line has appeared, when the click has had its effect; straight
        // after the click the absence of a sheet would prove little.
        QVERIFY(!screen.shown(QStringLiteral("duration-sheet")));
        QVERIFY(run.protection->state().sites().empty());
        QCOMPARE(input->text(), QStringLiteral("example"));
    }

    // No button of the page is left with the platform's own look: each takes a variant of the
    // theme or a style of its own.
    void everyButtonOfThePageIsThemed()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        // Makes sure the page has been built and shown before its buttons are collected.
        QVERIFY(screen.shown(QStringLiteral("protection-site-add")));
        // The search takes in hidden buttons too, so a button that appears only in some other
        // state of the page is held to the same rule if it already exists.
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        // One of four marks is enough. In the search of the page's style sheet, the space after
        // the name makes the whole name match: a rule for "#add-more" does not count for a button
        // named "add". A failure names the button and its text.
        for (const QPushButton* button : buttons) {
            // A variant of the theme, a tone of the page's theme-made sheet, or named by it.
            QVERIFY2(button->property("variant").isValid() || button->property("tone").isValid()
                    || page->styleSheet().contains(
                        QLatin1Char('#') + button->objectName() + QLatin1Char(' '))
                    || !button->styleSheet().isEmpty(),
                qPrintable(button->objectName() + QLatin1Char(' ') + button->text()));
        }
    }

    // The status card, its failure line, "Why?" and a stopped search keep the page's own colours
    // in every palette; the rest of the page follows it.
    void thePagesOwnColoursHoldInEveryPalette_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QRgb>("why");
        // The light palettes share one expected colour. The leading FF is the opaque alpha that
        // foreground() returns.
        QTest::newRow("green") << QStringLiteral("green") << QRgb(0xFF0B6B22);
        QTest::newRow("peach") << QStringLiteral("peach") << QRgb(0xFF0B6B22);
        QTest::newRow("blue") << QStringLiteral("blue") << QRgb(0xFF0B6B22);
        // On a dark surface the deep green would not read; a light one stands there.
        QTest::newRow("dark") << QStringLiteral("dark") << QRgb(0xFF7EE08F);
    }

    // Runs in the whole signed-in application, because the palette is chosen through its
    // controller and reaches the page through the root's theme. The card is checked twice, first
    // with a filter that failed to start and then with one that runs.
    void thePagesOwnColoursHoldInEveryPalette()
    {
        QFETCH(QString, palette);
        QFETCH(QRgb, why);
        AppRun run;
        QVERIFY(run.signIn());
        run.app->controller().choosePalette(palette);
        // Waits for the theme to follow the choice, so that the colours below are not read from
        // the palette before it.
        QTRY_COMPARE(run.root()->screenTheme().dark, palette == QLatin1String("dark"));
        ProtectionController& protection = run.app->protection();
        auto pushed = run.root()->navigator()->push(new ProtectionPage(protection));
        QTRY_VERIFY(run.shown(QStringLiteral("protection-status")));
        auto* card = run.shown<QFrame>(QStringLiteral("protection-status"));
        const QRgb white = 0xFFFFFFFF;

        // A port another socket holds: the filter cannot start, and the card says so.
        QUdpSocket taken;
        // Port 0 lets the system pick a free port. The socket keeps it until the test ends, so the
        // filter started on the same number finds it in use without any port being assumed free.
        QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
        protection.startFilter(taken.localPort());
        QTRY_VERIFY(run.shown(QStringLiteral("protection-filter-error")));
        // The failed filter and the running one have different pairs of colours, so the check of
        // the green pair further down also shows that the card changes with the state.
        QVERIFY(cardRuns(card, 0xFF072E27, 0xFF1D4A3C));
        QCOMPARE(
            foreground(run.shown(QStringLiteral("protection-filter-error"))), QRgb(0xFFFFB4AB));
        QCOMPARE(foreground(run.shown(QStringLiteral("protection-status-title"))), white);

        // Without an argument the filter starts on its default port. This also shows that a failed
        // start does not stand in the way of a later one.
        protection.startFilter();
        QTRY_VERIFY(run.shown(QStringLiteral("protection-status-detail")));
        QVERIFY(cardRuns(card, 0xFF0B6B22, 0xFF119B33));
        // Counted because the loop would pass without a single label; the check after it demands
        // at least four.
        int texts = 0;
        // Labels of the other states may exist but be hidden, and their colours do not matter
        // here.
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                QCOMPARE(foreground(label), white);
                ++texts;
            }
        }
        QVERIFY2(texts >= 4, qPrintable(QString::number(texts)));

        QCOMPARE(foreground(run.shown(QStringLiteral("protection-category-gambling-why"))), why);
        auto* search = run.shown<QLineEdit>(QStringLiteral("protection-search-input"));
        QVERIFY(search);
        search->setText(QStringLiteral("XXX"));
        QTRY_VERIFY(run.shown(QStringLiteral("protection-search-verdict")));
        QCOMPARE(
            foreground(run.shown(QStringLiteral("protection-search-verdict"))), QRgb(0xFFB42318));
        // Another verdict takes the page's own text colour again.
        search->setText(QStringLiteral("quran"));
        // Both sides are read again at each try, as the verdict changes some time after the text
        // does. The red must not stay on the label once the search is no longer stopped.
        QTRY_COMPARE(foreground(run.shown(QStringLiteral("protection-search-verdict"))),
            run.shown(QStringLiteral("protection-page"))
                ->palette()
                .color(QPalette::WindowText)
                .rgb());
        // Each row starts a real filter, so it is stopped before the next row needs the same port.
        protection.stopFilter();
    }

    // The change goes through the page and not straight to the controller, because the refusal has
    // to reach the user as a message as well as leave the state alone.
    void fewerMinutesForTheRunningWindowAreRefused()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        run.tickFor(seconds(11));
        // The refusal depends on a window that is running, so the test does not go on until the
        // controller has one.
        QTRY_VERIFY(run.protection->currentWindow());

        // A copy of the lengths, so editing it below does not touch the controller's own state.
        PrayerMinutes shorter = run.protection->state().prayer().minutes();
        // Only maghrib, whose window is running, goes down from ten minutes to five. The others
        // keep their lengths, so the refusal can come only from this one.
        for (auto& [prayer, length] : shorter) {
            if (prayer == "maghrib")
                length = 5;
        }
        settle(page->savePrayer(run.protection->state().prayer().copyWith({.minutes = shorter})));
        QTRY_VERIFY(screen.shown(QStringLiteral("snack-bar")));
        QCOMPARE(screen.text(QStringLiteral("snack-bar")),
            QStringLiteral("It cannot be shortened while a lock is running."));
        // Still the ten minutes the window started with: the change was dropped and not held back
        // for later.
        QCOMPARE(run.protection->state().prayer().minutesFor("maghrib", false), 10);
    }

    void leavingTheAccountDuringAWindowKeepsItToItsEnd_data()
    {
        // The three rows end the first account's session in different ways, and the window must
        // outlast each of them.
        QTest::addColumn<QString>("leaving");
        QTest::newRow("signing out") << QStringLiteral("sign out");
        QTest::newRow("a revoked session") << QStringLiteral("revoke");
        QTest::newRow("another account without times yet") << QStringLiteral("switch");
    }

    // The cover and the filter's blocking hold until the window's own end, whatever becomes of the
    // session that fetched the day's prayer times.
    void leavingTheAccountDuringAWindowKeepsItToItsEnd()
    {
        QFETCH(QString, leaving);
        ProtectionRun run;
        // As the application's source: no times while signed out; the other account's do not
        // come.
        run.accountTimes[""] = std::nullopt;
        run.accountTimes["77"] = std::nullopt;
        startCoveringWindow(run);
        // Called after the load, so the first account's times have already produced the window
        // when the run begins to follow the account.
        run.followAccount();
        Screen screen(*run.protection, new QWidget);
        run.tickFor(seconds(11)); // 12:00:01
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        // The calls made while the cover went up are dropped, so the loop over "present" below
        // sees only those made from the leaving on.
        run.channel->clearCalls();

        if (leaving == QStringLiteral("sign out")) {
            run.account.signOut();
        } else if (leaving == QStringLiteral("revoke")) {
            // Two refusals are needed to play a revoked session: the request is told that its
            // token has expired, and the refresh that follows is told that the session is gone.
            run.account.fake.on("GET", "/api/v1/account/me",
                FakeReply::json(401, {{"code", "token_expired"}}));
            run.account.fake.on("POST", "/api/v1/auth/refresh",
                FakeReply::json(401, {{"code", "session_revoked"}}));
            // The answers above do nothing until a request is made; this one runs into them. Its
            // own result is not needed.
            settle(run.account.controller->get("/account/me"));
        } else {
            run.account.signOut();
            run.account.signIn(Json{{"id", 77}, {"display_name", "Another"}});
        }
        // Makes sure that each row really left account 42. Otherwise the checks below would pass
        // simply because nothing had happened.
        QVERIFY(run.account.controller->accountId() != std::optional<std::string>("42"));

        // The window ends at 12:10:00, so at 12:09:01 there are 59 seconds left. A cover that had
        // started afresh on the change of account would show more.
        run.tickFor(minutes(9)); // 12:09:01
        QVERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        QCOMPARE(screen.text(QStringLiteral("prayer-lock-remaining")), QStringLiteral("00:59"));
        // example.org was never added as a site, so the running prayer window is the only reason
        // to block it.
        QVERIFY(run.protection->decide("example.org").reason == std::optional(BlockReason::prayer));
        // A cover taken down and put up again would look right at the end, so the calls in between
        // are searched for a return to normal mode.
        for (const Json& presented : run.channel->argumentsOf("present"))
            QVERIFY(presented != Json({{"mode", "normal"}}));

        run.tickFor(minutes(1)); // 12:10:01: the window's own end
        QTRY_VERIFY(!screen.shown(QStringLiteral("prayer-lock-layer")));
        // The blocking ends together with the cover, and a site without a lock of its own is
        // allowed again.
        QVERIFY(run.protection->decide("example.org") == Decision::allow());
    }

    // Another account's own prayer times take over once they have come.
    void anotherAccountsTimesReplaceTheDaysWhenTheyArrive()
    {
        ProtectionRun run;
        run.accountTimes["77"] = PrayerInstants{{"maghrib", run.at(18, 0)}};
        startCoveringWindow(run);
        run.followAccount();
        // The clock still stands at 11:59:50, so this window is only upcoming. That is the
        // difference from the test above, where a running one is kept.
        QCOMPARE(run.protection->upcomingWindow()->start(), run.at(12, 0));
        run.account.signOut();
        run.account.signIn(Json{{"id", 77}, {"display_name", "Another"}});
        // The tick gives the controller its turn to take up the new account's times before they
        // are read.
        run.tick();
        QCOMPARE(run.protection->upcomingWindow()->start(), run.at(18, 0));
        // Signing back in as the first account asks for its times again.
        const int fetches = run.fetches;
        run.account.signOut();
        run.account.signIn();
        run.tick();
        // Exactly one more fetch: the first account's earlier times are not simply reused, and
        // they are not asked for twice either.
        QCOMPARE(run.fetches, fetches + 1);
        QCOMPARE(run.protection->upcomingWindow()->start(), run.at(12, 0));
    }

    // The state in memory must follow what could be written. If the write fails, the list of
    // sites, the filter's decision and the page all stay as they were, and the same steps succeed
    // once the obstacle is gone.
    void aChangeThatCannotBeStoredIsNotMadeAndSaysSo()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        // A folder where the state file goes: nothing can be put in its place.
        const QString blocker = run.statePath();
        QVERIFY(QDir().mkpath(blocker));
        // Goes the whole way a user goes, from the field through the length sheet to its
        // confirmation. It is used twice so that the failed and the successful attempt differ only
        // in the state of the disk.
        const auto addSite = [&] {
            screen.shown<QLineEdit>(QStringLiteral("protection-site-input"))
                ->setText(QStringLiteral("example.com"));
            screen.shown<QPushButton>(QStringLiteral("protection-site-add"))->click();
            QTRY_VERIFY(screen.shown(QStringLiteral("duration-confirm")));
            screen.shown<QPushButton>(QStringLiteral("duration-confirm"))->click();
        };

        addSite();
        QTRY_VERIFY(screen.shown(QStringLiteral("snack-bar")));
        QCOMPARE(screen.text(QStringLiteral("snack-bar")),
            QStringLiteral("That could not be saved. Your choice has not changed."));
        QVERIFY(run.protection->state().sites().empty());
        // The filter is asked as well as the state, so a site that was never stored is not blocked
        // in the meantime.
        QVERIFY(run.protection->decide("example.com") == Decision::allow());
        // The path does exist, as a folder; isFile() tells that apart from a state file that was
        // written after all.
        QVERIFY(!QFileInfo(run.statePath()).isFile());
        QVERIFY(!screen.shown(QStringLiteral("protection-site-example.com")));
        // The address stays in the field after a failure, ready for another try. After the
        // successful attempt below it is emptied.
        QCOMPARE(screen.shown<QLineEdit>(QStringLiteral("protection-site-input"))->text(),
            QStringLiteral("example.com"));

        // Once the file can be written the same change is made, and kept.
        QVERIFY(QDir(blocker).removeRecursively());
        addSite();
        QTRY_VERIFY(screen.shown(QStringLiteral("protection-site-example.com")));
        // Read from the file itself, since the row on the page shows only what the controller
        // holds in memory.
        QVERIFY(run.stateFile()["sites"].contains("example.com"));
        QVERIFY(screen.shown<QLineEdit>(QStringLiteral("protection-site-input"))->text().isEmpty());
    }

    // The sheet counts from the moment "Close it" is pressed, so the lock's row says the very
    // minute the sheet promised, however long the sheet stood open.
    void theSheetPromisesTheEndTheLockGets()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        screen.shown<QLineEdit>(QStringLiteral("protection-site-input"))
            ->setText(QStringLiteral("example.com"));
        screen.shown<QPushButton>(QStringLiteral("protection-site-add"))->click();
        QTRY_VERIFY(screen.shown(QStringLiteral("duration-confirm")));
        screen.shown<QPushButton>(QStringLiteral("duration-hours24"))->click();
        // A function and not a value, so that each use reads the label as it stands at that
        // moment.
        const auto notice = [&] { return screen.text(QStringLiteral("duration-notice-text")); };
        // Opened at 11:59:50.
        QVERIFY2(notice().contains(QStringLiteral(", 11:59.")), qPrintable(notice()));

        // Only the clock moves here, from 11:59:50 to 12:00:05, across a minute. The run is not
        // ticked, so the sheet has to notice by its own timer.
        run.clock.advance(seconds(15));
        auto* clock = screen.shown(QStringLiteral("duration-sheet"))
                          ->findChild<QTimer*>(QStringLiteral("duration-clock"));
        // An active timer would fire by itself in real use; the next line only spares the test the
        // wait.
        QVERIFY(clock && clock->isActive());
        QVERIFY(QMetaObject::invokeMethod(clock, "timeout"));
        QVERIFY2(notice().contains(QStringLiteral(", 12:00.")), qPrintable(notice()));
        // Takes what follows the first ": " and cuts it at the first full stop. A text shaped like
        // "a: b, 12:00. c" gives "b, 12:00"; the colon inside the time has no space after it and
        // so does not split.
        const QString promised = notice().section(QStringLiteral(": "), 1).section(u'.', 0, 0);

        screen.shown<QPushButton>(QStringLiteral("duration-confirm"))->click();
        const QString until = QStringLiteral("protection-site-example.com-until");
        QTRY_VERIFY(screen.shown(until));
        // The confirmation comes after 12:00, so a lock counted from the opening of the sheet
        // would say 11:59 here and differ from the promise.
        QCOMPARE(screen.text(until), QStringLiteral("This is still locked until ") + promised);
    }

    // The page shows no stand-in as the user's choices: it says the state could not be read,
    // offers no change, and shows the locks once the file can be read again.
    void anUnreadableStateIsSaidAndOffersNoChange()
    {
        ProtectionRun run(false);
        run.load();
        // A real lock is stored first, so that there is something to find again once the state can
        // be read.
        QVERIFY(settle(run.protection->apply([](const ProtectionState& state, Instant now) {
            return state.addSite("example.com", LockDuration::week, now);
        })).value()
            == std::nullopt);
        // Set before the restart, so the load that follows meets a state it cannot read and has no
        // earlier copy in memory to fall back on.
        run.stateUnreadable = true;
        run.restart();
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        QCOMPARE(screen.text(QStringLiteral("protection-status-title")),
            QStringLiteral("Protection could not be read on this computer"));
        QCOMPARE(screen.text(QStringLiteral("protection-status-detail")),
            QStringLiteral("Your choices and locks are kept as they were. Tavrin keeps trying to "
                           "read them and shows them here as soon as it can."));
        // These would change the stored choices or act on them. With the choices unknown, none of
        // them may be shown.
        for (const char* name : {"protection-site-input", "protection-prayer-enabled",
                 "protection-rehearse", "protection-managed"})
            QVERIFY2(!screen.shown(QString::fromLatin1(name)), name);
        // Switching the filter and trying a search do not depend on reading the stored choices, so
        // they stay on offer.
        QVERIFY(screen.shown(QStringLiteral("protection-filter-toggle")));
        QVERIFY(screen.shown(QStringLiteral("protection-search-input")));

        run.stateUnreadable = false;
        // No restart this time: a single tick is enough for the controller to read the state
        // again. That the site comes back shows that nothing was written over it while it was
        // unreadable.
        run.tick();
        QTRY_VERIFY(screen.shown(QStringLiteral("protection-site-example.com")));
        QCOMPARE(screen.text(QStringLiteral("protection-status-title")),
            QStringLiteral("Protection is off on this computer"));
        QVERIFY(screen.shown(QStringLiteral("protection-site-input")));
    }

    // The remaining time ticks on the row as it stands: an open "Why?" stays open and a click on
    // "Extend" reaches its button.
    void aRunningLockCountsDownOnItsRowAsItStands()
    {
        ProtectionRun run(false);
        run.load();
        // The lock begins at the clock's present moment and lasts 24 hours, so after one tick
        // 23:59:59 remain.
        QVERIFY(settle(run.protection->apply([](const ProtectionState& state, Instant at) {
            return state.enableCategory("gossip", LockDuration::hours24, at);
        })).value() == std::nullopt);
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        const QString key = QStringLiteral("protection-category-gossip");
        run.tick();
        QCOMPARE(screen.text(key + QStringLiteral("-remaining")), QStringLiteral("23:59:59 left"));
        // A QPointer turns null when its widget is deleted. That is how the test tells a row that
        // was updated from one that was rebuilt with the same name and texts.
        const QPointer<QWidget> row = screen.shown(key);
        const QPointer<QLabel> remaining = screen.shown<QLabel>(key + QStringLiteral("-remaining"));
        QPointer<QPushButton> why = screen.shown<QPushButton>(key + QStringLiteral("-why"));
        QVERIFY(row && remaining && why);
        why->click();
        QVERIFY(screen.shown(key + QStringLiteral("-evidence")));

        for (const char* expected : {"23:59:58 left", "23:59:57 left"}) {
            run.tick();
            // A widget given up with deleteLater lives on until this event is delivered. Without
            // it a replaced row would still be there and the pointers would not be null yet.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(screen.text(key + QStringLiteral("-remaining")), QString::fromUtf8(expected));
            QVERIFY(row && remaining && why);
            // The row found by name must also be the same object, which rules out a second row
            // beside the old one.
            QCOMPARE(screen.shown(key), row.data());
            QVERIFY(screen.shown(key + QStringLiteral("-evidence")));
        }

        // Extending the lock keeps the row too; only its texts change.
        screen.shown<QPushButton>(key + QStringLiteral("-extend"))->click();
        QTRY_VERIFY(screen.shown(QStringLiteral("duration-sheet")));
        screen.shown<QPushButton>(QStringLiteral("duration-week"))->click();
        screen.shown<QPushButton>(QStringLiteral("duration-confirm"))->click();
        // Waits for the stored lock itself, because pressing the button only begins the change.
        QTRY_COMPARE(run.protection->state().categories().find("gossip")->lock.duration(),
            LockDuration::week);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row && remaining && why);
        // The week counts from the confirmation, and the clock has not moved since, so seven full
        // days remain. The text has gone from hours, minutes and seconds to days on the same
        // label.
        QCOMPARE(screen.text(key + QStringLiteral("-remaining")), QStringLiteral("7 days left"));
        QVERIFY(screen.shown(key + QStringLiteral("-evidence")));
    }

    // Every text with a size of its own (the page's small lines and titles, the cover's lines,
    // the length sheet's note) grows with the desktop's text size while it is shown, as the text
    // of the rest of the window does.
    void everyOwnTextSizeFollowsTheTextSize_data()
    {
        QTest::addColumn<QString>("shown");
        // The smallest number of texts that must have been compared in the row, so that a search
        // which finds nothing cannot pass.
        QTest::addColumn<int>("least");
        QTest::newRow("page") << "page" << 8;
        QTest::newRow("length sheet") << "sheet" << 2;
        QTest::newRow("cover") << "cover" << 3;
        QTest::newRow("corner timer") << "corner" << 2;
    }
    void everyOwnTextSizeFollowsTheTextSize()
    {
        QFETCH(QString, shown);
        QFETCH(int, least);
        ProtectionRun run(false);
        const bool covering = shown == u"cover" || shown == u"corner";
        if (covering)
            startCoveringWindow(run);
        else
            run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        // Holds the pending question outside the block that asks it. The sheet has to stay open
        // until its texts have been compared at the end of the test.
        std::optional<QCoro::Task<std::optional<LockDuration>>> asked;
        if (shown == u"sheet") {
            // The sheet takes a function for the time and not a moment, so that its notice can
            // move on while it is open.
            asked = chooseDuration(page, true, [&run] { return run.protection->trusted(); });
            QTRY_VERIFY(screen.shown(QStringLiteral("duration-confirm")));
        }
        if (covering) {
            run.tickFor(seconds(11));
            QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        }
        if (shown == u"corner") {
            screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"))->click();
            QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-mini-timer")));
        }
        // Each row looks only at its own part. The cover and the corner timer share the layer as
        // their root, and the click above decides which of the two is showing.
        QWidget* root = shown == u"sheet" ? screen.shown(QStringLiteral("duration-sheet"))
            : covering                    ? screen.shown(QStringLiteral("prayer-lock-layer"))
                                          : static_cast<QWidget*>(page);
        QVERIFY(root);
        int compared = 0;
        // Gives the texts that did not follow the scale and counts in compared how many were
        // looked at.
        const QStringList stuck = textNotFollowingTheScale(root, &compared);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(QStringLiteral("; "))));
        QVERIFY2(compared >= least, qPrintable(QString::number(compared)));
    }

    // The time left stands inside its ring at double text, on the cover and in the corner, in
    // Bengali digits too.
    void theTimeLeftStandsInsideItsRing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("corner");
        QTest::newRow("cover, en") << QStringLiteral("en") << false;
        QTest::newRow("cover, bn") << QStringLiteral("bn") << false;
        QTest::newRow("corner, en") << QStringLiteral("en") << true;
        QTest::newRow("corner, bn") << QStringLiteral("bn") << true;
    }
    void theTimeLeftStandsInsideItsRing()
    {
        QFETCH(QString, language);
        QFETCH(bool, corner);
        setInterfaceLanguage(language);
        // The language holds for the whole program. The guard puts English back even when a check
        // fails, since a failing QVERIFY returns from the function at once.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        // Set before the page and the cover are built, and declared before them too, so the double
        // scale lasts until they are gone.
        const ScopedTextScale text(2, true);
        ProtectionRun run(false);
        startCoveringWindow(run);
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        run.tickFor(seconds(11));
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        if (corner) {
            screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"))->click();
            QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-mini-timer")));
        }
        const QLabel* left = screen.shown<QLabel>(corner
                ? QStringLiteral("prayer-lock-mini-remaining")
                : QStringLiteral("prayer-lock-remaining"));
        QVERIFY(left);
        // The width of the ring's line, as the test assumes it: 5 px for the small ring in the
        // corner and 12 px on the cover.
        const int stroke = corner ? 5 : 12;
        const int textWidth = left->fontMetrics().horizontalAdvance(left->text());
        // The ring is the label's parent, and its line takes room on both sides. A text 100 px
        // wide needs a ring of at least 124 px on the cover and 110 px in the corner.
        QVERIFY2(left->parentWidget()->width() >= textWidth + 2 * stroke,
            qPrintable(QStringLiteral("%1 in %2").arg(textWidth).arg(left->parentWidget()->width())));
    }

    // Each line under "Why?" reads in the interface's direction: its reference at the start
    // edge, the sentence's full stop at the end edge, in Arabic as in English.
    void theEvidenceLinesReadInTheInterfacesDirection_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("bn") << QStringLiteral("bn") << false;
        QTest::newRow("ar") << QStringLiteral("ar") << true;
    }

    void theEvidenceLinesReadInTheInterfacesDirection()
    {
        QFETCH(QString, language);
        QFETCH(bool, rightToLeft);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        const QString key = QStringLiteral("protection-category-pornography");
        screen.shown<QPushButton>(key + QStringLiteral("-why"))->click();
        const QLabel* list = screen.shown<QLabel>(key + QStringLiteral("-evidence"));
        QVERIFY(list);
        const QStringList lines = list->text().split(u'\n');
        // The count is checked first, so an empty or joined-up text cannot slip through the loop.
        QCOMPARE(lines.size(), 4);
        for (const QString& line : lines) {
            // Laid out as the label lays out plain text: its direction from the text itself.
            QTextLayout layout(line, list->font());
            layout.beginLayout();
            QTextLine laid = layout.createLine();
            // Wide enough to keep the sentence on one line. Only this one line is created, so a
            // wrapped remainder would be missing from the measurement.
            laid.setLineWidth(4000);
            layout.endLayout();
            // A line refers either to the Quran or to a collection beginning with "Sahih", written
            // in Latin letters in each language. If neither is found the value is -1, which the
            // next check refuses.
            const int reference = int(line.indexOf(QStringLiteral("Quran")) >= 0
                    ? line.indexOf(QStringLiteral("Quran"))
                    : line.indexOf(QStringLiteral("Sahih")));
            QVERIFY2(reference >= 0, qPrintable(line));
            const qreal opening = laid.cursorToX(reference);
            // The position after the last character, where the closing full stop has its outer
            // edge.
            const qreal closing = laid.cursorToX(int(line.size()));
            // Horizontal positions grow to the right. Read from left to right, the reference lies
            // at a smaller value than the end; read from right to left, at a larger one.
            QVERIFY2((opening > closing) == rightToLeft, qPrintable(line));
        }
    }

    // At 600 px and double text every part of the page stays inside the window, across its
    // width, and no text is cut.
    void thePageFitsANarrowWindowAtDoubleText_data()
    {
        addLanguageRows();
    }
    void thePageFitsANarrowWindowAtDoubleText()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        const ThemedApplication themed;
        const ScopedTextScale text(2, true);
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        // Set on the window itself so that the page inside inherits it; the Arabic row is then
        // measured in its mirrored layout.
        screen.window.setLayoutDirection(
            language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        screen.window.resize(600, 800);
        // The layout follows the resize through events. It may also never arrive, if the page's
        // smallest width is above 600 px, and then this line fails.
        QTRY_COMPARE(screen.navigator->width(), 600);
        QCoreApplication::processEvents();

        const int right = screen.navigator->width();
        QStringList outside;
        // All offenders are collected before the check, so one run names each widget that sticks
        // out.
        for (const QWidget* widget : page->findChildren<QWidget*>()) {
            // Hidden and empty widgets show nothing that could stick out, and scroll bars are not
            // part of the page's content.
            if (!widget->isVisible() || widget->width() == 0
                || qobject_cast<const QScrollBar*>(widget))
                continue;
            const QPoint at = widget->mapTo(screen.navigator, QPoint(0, 0));
            // Measured against both edges, as mirrored content may run out on the left. A widget
            // at 590 that is 20 px wide ends at 610 and is listed.
            if (at.x() < 0 || at.x() + widget->width() > right)
                outside << QStringLiteral("%1 at %2, %3 wide")
                               .arg(widget->objectName().isEmpty()
                                       ? QString::fromLatin1(widget->metaObject()->className())
                                       : widget->objectName())
                               .arg(at.x())
                               .arg(widget->width());
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
        // A widget can lie inside the window and still be too small for its text, so cut texts are
        // looked for separately.
        const QStringList cut = cutTexts(page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void theLengthSheetFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("1280x800") << QSize(1280, 800) << QStringLiteral("en");
        QTest::newRow("600 px") << QSize(600, 800) << QStringLiteral("en");
        QTest::newRow("600 px, Bengali") << QSize(600, 800) << QStringLiteral("bn");
        QTest::newRow("600 px, Arabic") << QSize(600, 800) << QStringLiteral("ar");
    }

    // The whole sheet shows with its buttons, and every chip, chosen or not, shows its whole label.
    void theLengthSheetFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        screen.window.resize(size);
        // The sheet is opened only once the navigator has its final size, so it is laid out for
        // the window under test.
        QTRY_COMPARE(screen.navigator->size(), size);
        QCoro::Task<std::optional<LockDuration>> asked
            = chooseDuration(page, true, [&run] { return run.protection->trusted(); });
        QTRY_VERIFY(screen.shown(QStringLiteral("duration-confirm")));
        QCoreApplication::processEvents();

        const QRect area = screen.navigator->rect();
        // Gives a widget's place in the navigator's coordinates, whatever it is nested in, so that
        // it can be compared with the navigator's own area.
        const auto placed = [&](const QWidget* widget) {
            return QRect(widget->mapTo(screen.navigator, QPoint(0, 0)), widget->size());
        };
        for (const char* name : {"duration-confirm", "duration-cancel"}) {
            const QWidget* button = screen.shown(QString::fromLatin1(name));
            QVERIFY2(area.contains(placed(button)), name);
        }
        const auto* scroll = screen.shown<QScrollArea>(QStringLiteral("duration-scroll"));
        QVERIFY(scroll);
        // The sheet's content can scroll, so its buttons could be in place while part of it is out
        // of sight. A hidden scroll bar means that the content fits; a failure gives the heights
        // and the width.
        QVERIFY2(!scroll->verticalScrollBar()->isVisible(),
            qPrintable(QStringLiteral("%1 of %2 at %3").arg(scroll->viewport()->height())
                    .arg(scroll->widget()->height()).arg(scroll->widget()->width())));

        for (const char* name : {"duration-hours24", "duration-hours72", "duration-week",
                 "duration-month", "duration-year", "duration-open"}) {
            auto* chip = screen.shown<QPushButton>(QString::fromLatin1(name));
            QVERIFY2(chip, name);
            // Clicking one chip after the other puts each of them into its chosen look, and the
            // width is checked in that state.
            chip->click();
            QCoreApplication::processEvents();
            QFont bold = chip->font();
            // Measured in the heavier weight, so that the label still fits when it is drawn bold.
            // A label 60 px wide in bold needs a chip of 88 px.
            bold.setWeight(QFont::DemiBold);
            // The chip's padding is 14 px on either side.
            QVERIFY2(chip->width() >= QFontMetrics(bold).horizontalAdvance(chip->text()) + 28,
                name);
            QVERIFY2(area.contains(placed(chip)), name);
        }
        // Closing the sheet answers the question that is still waiting in asked before the test
        // lets go of it.
        screen.shown<QPushButton>(QStringLiteral("duration-cancel"))->click();
        QTRY_VERIFY(!screen.shown(QStringLiteral("duration-sheet")));
    }

    void theLengthSheetCannotShortenARunningLock_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("allowed");
        // The running lock has ten days left. A week and 72 hours would both end before that and
        // are refused; a month ends after it and is allowed.
        QTest::newRow("1 week ends before the lock") << QStringLiteral("duration-week") << false;
        QTest::newRow("72 hours ends before the lock") << QStringLiteral("duration-hours72") << false;
        QTest::newRow("1 month outlasts it") << QStringLiteral("duration-month") << true;
    }

    void theLengthSheetCannotShortenARunningLock()
    {
        QFETCH(QString, chip);
        QFETCH(bool, allowed);
        // A constant moment, so the result does not depend on the day the test is run.
        const Instant now{microseconds(1'900'000'000'000'000)};
        // A month's lock begun twenty days ago ends in ten days.
        const DurationLock running
            = DurationLock::start(LockDuration::month, now - days(20));
        // The chooser is built on its own, with no controller or navigator, and gets its time from
        // a function that gives back the constant moment. The running lock is handed in as the
        // limit it may not go below.
        DurationChooser chooser(
            true, [now] { return now; }, running);
        chooser.show();
        chooser.findChild<QPushButton*>(chip)->click();
        QCOMPARE(chooser.findChild<QPushButton*>(QStringLiteral("duration-confirm"))->isEnabled(),
            allowed);
        const QString notice
            = chooser.findChild<QLabel*>(QStringLiteral("duration-notice-text"))->text();
        // Checks both directions at once: the refusal must be shown when the choice is not allowed
        // and must be absent when it is.
        QCOMPARE(notice == QStringLiteral("A lock can be extended, never shortened."), !allowed);
    }
};

// Supplies the main function, which creates the QApplication that widgets need and runs the tests.
// As the class is declared in a source file and not in a header, its generated moc code has to be
// included after it.
QTEST_MAIN(ProtectionScreensTest)
#include "protection_screens_test.moc"

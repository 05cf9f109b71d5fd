// Whatever the service or other people write reaches the screen as text: every page and panel of
// the application, opened against the demo service whose texts all carry markup, an "&", a
// right-to-left override and much more text, shows them as they stand, fits them in the width it
// has, and nothing hangs.

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/feed_context_cards.h"
#include "widgets/navigator.h"
#include "widgets/salah_dashboard.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/hostile_replies.h"
#include "support/settle.h"
#include "support/shown.h"
#include "support/signed_in.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>

namespace {

// Labels that show a hostile text (as characters or not).
int hostileShown(const QWidget& root)
{
    int count = 0;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains(hostileBold))
            ++count;
    }
    return count;
}

QString named(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty())
            return widget->objectName();
    }
    return QStringLiteral("(unnamed)");
}

// Whether `widget` sits in a strip that scrolls sideways, where content wider than the strip is
// meant to be.
bool scrollsSideways(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (const auto* area = qobject_cast<const QScrollArea*>(widget)) {
            if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                return true;
        }
    }
    return false;
}

// The views under `root` (and in the other windows shown) whose content stands wider than the
// room they show it in: a list that scrolls up and down holding content wider than its viewport
// (cut at its edge), a window or a part of a form whose content needs more width than it has, a
// view placed past its parent's edge, a push button narrower than its text, or a wrapped text
// given less height than its lines take. Strips that scroll sideways are meant to be wider.
QStringList widerThanShown(const QWidget& root)
{
    QStringList found;
    QList<const QWidget*> tops{&root};
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &root && top->isVisible() && !top->inherits("QMenu"))
            tops << top;
    }
    for (const QWidget* top : tops) {
        for (const QScrollArea* area : top->findChildren<QScrollArea*>()) {
            const QWidget* content = area->widget();
            if (!area->isVisible() || !content
                || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                continue;
            if (content->width() > area->viewport()->width())
                found << QStringLiteral("%1 holds %2 pixels wide in %3")
                             .arg(named(area))
                             .arg(content->width())
                             .arg(area->viewport()->width());
        }
        if (top->minimumSizeHint().width() > top->width())
            found << QStringLiteral("%1 needs %2 pixels wide in %3")
                         .arg(named(top))
                         .arg(top->minimumSizeHint().width())
                         .arg(top->width());
        for (const QWidget* view : top->findChildren<QWidget*>()) {
            const QWidget* parent = view->parentWidget();
            if (!view->isVisible() || view->isWindow() || !parent || scrollsSideways(view))
                continue;
            // A scroll area's content is placed by the area: the first check reads it.
            const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (area && parent == area->viewport())
                continue;
            // A part squeezed below its least width loses its ends, borders and arrows at the
            // edge of what holds it.
            if (view->layout()
                && view->layout()->minimumSize().width() > view->width() + 1)
                found << QStringLiteral("%1 needs %2 pixels wide in %3")
                             .arg(named(view))
                             .arg(view->layout()->minimumSize().width())
                             .arg(view->width());
            // Texts, buttons and fields placed past the edge of the view that holds them (a
            // control's own parts are the control's business).
            const bool shows = view->inherits("QLabel") || view->inherits("QAbstractButton")
                || view->inherits("QComboBox") || view->inherits("QLineEdit");
            const bool control = parent->inherits("QComboBox") || parent->inherits("QLineEdit")
                || parent->inherits("QAbstractSpinBox") || parent->inherits("QTabBar")
                || parent->inherits("QAbstractScrollArea");
            const QRect box = view->geometry();
            if (shows && !control && (box.left() < -1 || box.right() > parent->width() + 1))
                found << QStringLiteral("%1 runs past the edge of %2 (%3 to %4 in %5)")
                             .arg(named(view), named(parent))
                             .arg(box.left())
                             .arg(box.right())
                             .arg(parent->width());
            // A push button given less width than the least its text needs is cut at both
            // ends, as it centres its text (one that cuts or wraps its text asks for less).
            const auto* push = qobject_cast<const QPushButton*>(view);
            if (push && !push->text().isEmpty()
                && push->width() + 1 < push->minimumSizeHint().width())
                found << QStringLiteral("%1 shows its text in %2 of the %3 pixels it needs: %4")
                             .arg(named(push))
                             .arg(push->width())
                             .arg(push->minimumSizeHint().width())
                             .arg(push->text().left(40));
            const auto* label = qobject_cast<const QLabel*>(view);
            // A wrapped text is as tall as its lines, unless its view holds it to fewer on purpose.
            if (label && label->wordWrap() && !label->text().isEmpty()
                && label->maximumHeight() == QWIDGETSIZE_MAX
                && label->heightForWidth(label->width()) > label->height() + 1)
                found << QStringLiteral("%1 takes %2 pixels tall in %3: %4")
                             .arg(named(label))
                             .arg(label->heightForWidth(label->width()))
                             .arg(label->height())
                             .arg(label->text().left(40));
        }
    }
    return found;
}

} // namespace

class HostileContentTest : public QObject
{
    Q_OBJECT

private slots:
    // The walk changes the interface language; each test starts in English.
    void init() { setInterfaceLanguage(QStringLiteral("en")); }
    void pagesAndPanelsShowOthersWordsAsText_data();
    void pagesAndPanelsShowOthersWordsAsText();
    void badHijriNumbersShowTheCalculatedDate_data();
    void badHijriNumbersShowTheCalculatedDate();
    void badSalahCountsShowNoCount_data();
    void badSalahCountsShowNoCount();
    void buttonTextKeepsEveryAmpersand_data();
    void buttonTextKeepsEveryAmpersand();
    void aStoredTitleSentBackAsItCameIsReadBackTheSame();
};

void HostileContentTest::pagesAndPanelsShowOthersWordsAsText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Counts out of range instead of hostile texts.
    QTest::addColumn<bool>("numbers");
    QTest::newRow("english, wide") << QStringLiteral("en") << 1280 << false;
    QTest::newRow("arabic, narrow") << QStringLiteral("ar") << 600 << false;
    QTest::newRow("bengali, wide") << QStringLiteral("bn") << 1280 << false;
    QTest::newRow("counts, english, wide") << QStringLiteral("en") << 1280 << true;
    QTest::newRow("counts, bengali, narrow") << QStringLiteral("bn") << 600 << true;
}

void HostileContentTest::pagesAndPanelsShowOthersWordsAsText()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(bool, numbers);
    // A picture that is not there: a view that loaded it would not hang the test, and the
    // markup check below still finds the view.
    QTemporaryDir scratch;
    HostileOptions options;
    options.picture = scratch.filePath(QStringLiteral("missing.png"));
    options.numbers = numbers;

    // The application's own call deadline: the walk is about what pages show, and many views
    // loading at once on a loaded machine take longer than the fixture's short one.
    AppRun run(true, ApiOptions().deadline, {width, 800});
    DemoService demo(run.fake);
    run.fake.setReplyFilter(hostileReplies(options));
    run.preferences->setString("tq.locale", utf8(language));
    QVERIFY(run.start());
    QVERIFY(settle(run.app->controller().login(QStringLiteral("amina@example.org"),
                       QStringLiteral("pw"), QString()))
                .ok());

    QStringList leaks;
    QStringList overflows;
    QStringList visited;
    const auto look = [&](const QString& where, bool hostileExpected) {
        QTRY_VERIFY2(nothingLoading(run.window), qPrintable(where));
        if (hostileExpected && !numbers)
            QTRY_VERIFY2(hostileShown(run.window) > 0, qPrintable(where));
        for (const QString& leak : hostileLeaks(run.window))
            leaks << where + QStringLiteral(": ") + leak;
        // Laid out for what is shown now: a page that has just taken its data lays itself out
        // over a few turns of the event loop, more of them on a loaded machine.
        // Once one view has been found too wide the test fails anyway: the others are given
        // less time, so that the whole list is reported within the test's limit.
        AppRun::turns();
        QStringList wider;
        (void)QTest::qWaitFor(
            [&] {
                wider = widerThanShown(run.window);
                return wider.isEmpty();
            },
            overflows.isEmpty() ? testWait : 1000);
        for (const QString& wide : std::as_const(wider))
            overflows << where + QStringLiteral(": ") + wide;
        visited << where;
    };

    // The feed with its cards, then what a post opens.
    QTRY_VERIFY(!visibleNames(run.window, QStringLiteral("post-card-")).isEmpty());
    look(QStringLiteral("feed"), true);
    for (const QString& opener : {QStringLiteral("post-replies"),
             QStringLiteral("post-reaction-label"), QStringLiteral("post-reactions"),
             QStringLiteral("post-share"), QStringLiteral("post-name"), QStringLiteral("hijri-row"),
             QStringLiteral("feed-salah-today-jumuah")}) {
        if (run.clickFirst(opener)) {
            look(opener, false);
            run.closeOverlays();
        }
    }

    // The header's panels.
    for (const QString& header : {QStringLiteral("header-notifications"),
             QStringLiteral("header-messages"), QStringLiteral("header-account"),
             QStringLiteral("header-apps")}) {
        if (!run.shown(header))
            continue;
        run.click(header);
        AppRun::turns();
        look(header, header != QStringLiteral("header-apps"));
        if (run.clickFirst(QStringLiteral("conversation-")))
            look(header + QStringLiteral(" conversation"), false);
        // What each notification opens: a person, a post, a page.
        QStringList notifications;
        for (const QAbstractButton* row : run.window.findChildren<QAbstractButton*>()) {
            const QString name = row->objectName();
            if (row->isVisible() && row->isEnabled() && name.startsWith(u"notification-")
                && !name.endsWith(u"-mark-read"))
                notifications << name;
        }
        for (const QString& notification : std::as_const(notifications)) {
            run.closeOverlays();
            if (!run.shown(notification))
                run.click(header);
            AppRun::turns();
            if (!run.clickFirst(notification))
                continue;
            look(header + QStringLiteral(" › ") + notification, false);
        }
        run.closeEverything();
    }

    // Every destination of the rail, and the search.
    const QStringList railItems = destinations(run.window);
    for (const QString& destination : railItems) {
        if (!run.shown(destination))
            continue;
        run.click(destination);
        AppRun::turns();
        look(destination, false);
        run.closeOverlays();
        // What a page opens over itself: the record of a prayer, a voluntary prayer, a plan and
        // the Qibla.
        for (const QString& opener :
            {QStringLiteral("prayer-place-"), QStringLiteral("prayer-review-"),
                QStringLiteral("prayer-extras-add"), QStringLiteral("prayer-extras-add-plan"),
                QStringLiteral("salah-qibla")}) {
            const QList<QAbstractButton*> buttons = run.window.findChildren<QAbstractButton*>();
            const auto found = std::find_if(buttons.begin(), buttons.end(), [&](auto* button) {
                const QString name = button->objectName();
                return button->isVisible() && button->isEnabled()
                    && (opener.endsWith(QLatin1Char('-')) ? name.startsWith(opener)
                                                          : name == opener);
            });
            if (found == buttons.end())
                continue;
            (*found)->click();
            AppRun::turns();
            look(destination + QStringLiteral(" › ") + opener, false);
            run.closeOverlays();
        }
    }
    if (auto* search = run.shown<QLineEdit>(QStringLiteral("header-search"))) {
        search->setText(QStringLiteral("a"));
        QTest::keyClick(search, Qt::Key_Return);
        AppRun::turns();
        look(QStringLiteral("search"), false);
        run.closeOverlays();
    }

    QVERIFY2(visited.size() >= 8, qPrintable(visited.join(QStringLiteral(", "))));
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join(QLatin1Char('\n'))));
}

void HostileContentTest::badHijriNumbersShowTheCalculatedDate_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("shown");
    QTest::newRow("whole numbers") << "23" << "1448" << true;
    QTest::newRow("day beyond any integer") << "1e20" << "1448" << false;
    QTest::newRow("day with a fraction") << "2.5" << "1448" << false;
    QTest::newRow("day past a month") << "31" << "1448" << false;
    QTest::newRow("day zero") << "0" << "1448" << false;
    QTest::newRow("year beyond 64 bits") << "23" << "18446744073709551615" << false;
    QTest::newRow("year beyond any integer") << "23" << "-1e300" << false;
}

void HostileContentTest::badHijriNumbersShowTheCalculatedDate()
{
    QFETCH(QString, day);
    QFETCH(QString, year);
    QFETCH(bool, shown);
    SignedIn run;
    run.fake.on("GET", "/api/v1/prayer/hijri",
        FakeReply::json(200,
            {{"hijri_day", *parseJson(day.toUtf8())}, {"hijri_year", *parseJson(year.toUtf8())},
                {"month_key", "ramadan"}}));
    auto* cards = run.place(new FeedContextCards(run.controller, {}, {}));
    QTRY_VERIFY(!cards->loading());
    QTRY_VERIFY(run.shown("hijri-row") || run.shown("hijri-calculated"));
    QCOMPARE(bool(run.shown("hijri-row")), shown);
    QCOMPARE(bool(run.shown("hijri-calculated")), !shown);
    if (shown)
        QCOMPARE(run.shown<QLabel>("hijri-date")->text(), QStringLiteral("23 Ramadan 1448 AH"));
}

void HostileContentTest::badSalahCountsShowNoCount_data()
{
    QTest::addColumn<QString>("completed");
    QTest::addColumn<QString>("applicable");
    QTest::addColumn<QString>("lifetime");
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("all");
    QTest::newRow("whole numbers") << "12" << "35" << "1234" << "12 / 35" << "1,234";
    QTest::newRow("beyond any integer") << "1e20" << "35" << "1e20" << "—" << "—";
    QTest::newRow("fractions") << "2.5" << "35" << "2.5" << "—" << "—";
    QTest::newRow("applicable with a fraction") << "12" << "35.5" << "1234" << "—" << "1,234";
    QTest::newRow("beyond 64 bits")
        << "18446744073709551615" << "35" << "18446744073709551615" << "—" << "—";
    QTest::newRow("below zero") << "-1" << "35" << "-1" << "—" << "—";
}

void HostileContentTest::badSalahCountsShowNoCount()
{
    QFETCH(QString, completed);
    QFETCH(QString, applicable);
    QFETCH(QString, lifetime);
    QFETCH(QString, week);
    QFETCH(QString, all);
    SalahProgressCards::Inputs inputs;
    inputs.today = QDate(2026, 12, 15);
    inputs.day = inputs.today;
    const Json period = {{"start", "2026-12-13"}, {"end", "2026-12-15"},
        {"completed", *parseJson(completed.toUtf8())},
        {"applicable", *parseJson(applicable.toUtf8())}, {"percent", 34}};
    inputs.progress = Json{{"This Week", period}};
    inputs.counts = {{"lifetime_completed", *parseJson(lifetime.toUtf8())}};
    SalahProgressCards cards(inputs);
    QCOMPARE(cards.countFor(QStringLiteral("This Week")), week);
    QCOMPARE(cards.countFor(QStringLiteral("Lifetime")), all);
}

void HostileContentTest::buttonTextKeepsEveryAmpersand_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QStringLiteral("Sunnah & Nafl");
    QTest::newRow("before a letter") << QStringLiteral("R&D");
    QTest::newRow("doubled") << QStringLiteral("a && b");
    QTest::newRow("last") << QStringLiteral("Q&");
    QTest::newRow("none") << QStringLiteral("Fajr");
}

void HostileContentTest::buttonTextKeepsEveryAmpersand()
{
    QFETCH(QString, text);
    QPushButton button(buttonText(text));
    // No letter becomes a shortcut, and what the button draws is the text itself.
    QVERIFY(QKeySequence::mnemonic(button.text()).isEmpty());
    QString drawn = button.text();
    QCOMPARE(drawn.replace(QStringLiteral("&&"), QStringLiteral("&")), text);
}

// The hostile service keeps what it is sent, as a service does: a profile saved with a new Mind
// title and the markup title left as it came reads both back as sent, and the save succeeds.
void HostileContentTest::aStoredTitleSentBackAsItCameIsReadBackTheSame()
{
    // The demo service answers on the thread that lays out the hostile feed, whose written words
    // each hold a word longer than any line: in the instrumented build that layout can outlast a
    // call's usual deadline and the usual wait, and the save would fail as offline or never be
    // seen to end.
    AppRun run(true, std::chrono::minutes(3));
    DemoService demo(run.fake);
    run.fake.setReplyFilter(hostileReplies());
    QVERIFY(run.start());
    AppController& controller = run.app->controller();
    QVERIFY(settle(controller.login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok());
    const Json stored = object(controller.account().value_or(Json())).value("headline", Json());
    QVERIFY2(stored.is_string() && qstr(stored.get<std::string>()).contains(hostileBold),
        stored.dump().c_str());
    const auto saved = settle(
        controller.updateProfile(Json{{"headline", stored}, {"mind_title", "Seeking knowledge"}}),
        std::chrono::minutes(3));
    QVERIFY2(saved.ok(), qPrintable(saved.failureCode()));
    const Json now = *controller.account();
    QCOMPARE(now.value("headline", Json()), stored);
    QCOMPARE(now.value("mind_title", Json()), Json("Seeking knowledge"));
}

QTEST_MAIN(HostileContentTest)
#include "hostile_content_test.moc"

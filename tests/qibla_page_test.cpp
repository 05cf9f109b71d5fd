// The Qibla page on the desktop: the manual bearing of the saved place on the dial, its texts in
// the interface language, the layout by width, and the lock once the page's session is gone.

#include "core/app_lifecycle.h"
#include "core/strings.h"
#include "screens/qibla.h"
#include "widgets/navigator.h"
#include "widgets/qibla_compass.h"

#include "support/controller_run.h"
#include "support/settle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// The default profile for PageRun. Its coordinates give a bearing of 118.99, which the page shows
// as 119.0°.
const Json london = {{"latitude", 51.5074}, {"longitude", -0.1278}, {"city_label", "London"},
    {"timezone", "Europe/London"}};

// The page in a window of its own, as the Salah page would push it.
struct PageRun
{
    explicit PageRun(const Json& profile = london, QSize size = {1000, 800})
    {
        // The account has to be signed in before the page is built, since a page whose session is
        // gone shows only the request to sign in.
        run.signIn();
        page = new QiblaPage(*run.controller, profile, &lifecycle);
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The navigator gets an empty root widget, which pages() doesn't count: with the Qibla
        // page pushed its size is 1.
        navigator = new Navigator(new QWidget);
        layout->addWidget(navigator);
        navigator->push(page);
        window.show();
        // Card positions, the dial's size and its grabbed image are read later, so the window has
        // to be on screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Gives null both for a widget that doesn't exist and for one hidden within the page, so a
    // test needs one check for either. isVisibleTo() asks about the page and not the screen, so
    // the answer doesn't depend on the window being shown.
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        T* widget = page->findChild<T*>(name);
        return widget && widget->isVisibleTo(page) ? widget : nullptr;
    }
    QString text(const QString& name) const
    {
        const QLabel* label = shown<QLabel>(name);
        // A placeholder instead of a null dereference: a missing label then fails the comparison
        // with a readable value.
        return label ? label->text() : QStringLiteral("<none>");
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // window deletes the page while the lifecycle and the controller it was given still exist.
    ControllerRun run;
    AppLifecycle lifecycle;
    QWidget window;
    Navigator* navigator;
    // A QPointer turns null when the page is deleted, which closePopsThePage waits for.
    QPointer<QiblaPage> page;
};

} // namespace

// Each test builds a PageRun of its own, so no session, window or page passes from one to the
// next. The interface language is the exception, being global.
class QiblaPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, also after a failed one, so a language
    // set by one row can't reach the next.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void londonShowsTheManualBearing()
    {
        PageRun r;
        QCOMPARE(r.text("qibla-title"), "Qibla");
        QCOMPARE(r.text("qibla-unsupported"), "Live compass is unavailable on this device.");
        // The city is the service's: isolated, so that nothing in it turns the line after it.
        QCOMPARE(r.text("qibla-location-text"),
            QChar(0x2068) + QStringLiteral("London") + QChar(0x2069) + "\nSaved prayer location");
        QCOMPARE(r.text("qibla-status"), "Manual bearing");
        QCOMPARE(r.text("qibla-bearing"), "119.0°");
        QCOMPARE(r.text("qibla-bearing-note"), "Clockwise from true north");
        QCOMPARE(r.text("qibla-help-use"),
            "Without live sensors, use a compass set to true north with this bearing.");
        // No live compass: no filled button, nothing to go back to, no turn.
        QVERIFY(!r.shown("qibla-action"));
        QVERIFY(!r.shown("qibla-manual"));
        QVERIFY(!r.shown("qibla-settings"));
        QVERIFY(!r.shown("qibla-turn"));
        QVERIFY(!r.shown("qibla-timed-out"));

        auto* dial = r.shown<QiblaCompassPainter>("qibla-dial");
        QVERIFY(dial);
        QVERIFY(dial->accessibleName().startsWith(QStringLiteral("Qibla 119.0°. Manual bearing")));
        // The needle takes the exact bearing and not the rounded 119.0. With no heading the dial
        // isn't turned, so the needle's angle is the bearing itself.
        QVERIFY(std::abs(dial->needleAngle() - 118.99) < 0.01);
        QVERIFY(!dial->heading());
        QCOMPARE(dial->width(), 300);
        QCOMPARE(dial->height(), 300);
    }

    void theNeedleIsDrawnTowardsTheBearing()
    {
        PageRun r;
        auto* dial = r.shown<QiblaCompassPainter>("qibla-dial");
        QVERIFY(dial);
        const QImage drawn = dial->grab().toImage();
        // Points are worked out in widget coordinates and read from the image as they are, which
        // fits a device pixel ratio of 1.
        const QPointF centre(dial->width() / 2.0, dial->height() / 2.0);
        // For the 300 pixel dial this is 150 - 12 = 138, so the samples lie 0.3 * 138 = 41.4
        // pixels from the centre.
        const double radius = std::min(dial->width(), dial->height()) / 2.0 - 12;
        // Halfway along the needle: needle-coloured at 119°, plain at north and at 239°.
        const auto at = [&](double degrees) {
            // Compass degrees run clockwise from north while y grows downwards, hence the sine for
            // x and the negated cosine for y. At 119° the offset is about (36, 20), which is right
            // and down of the centre.
            const double a = degrees * std::numbers::pi / 180;
            const QPointF point = centre + QPointF(std::sin(a), -std::cos(a)) * radius * 0.3;
            return drawn.pixelColor(point.toPoint());
        };
        // The plain colour is taken due south, 61° from the needle, so the test needs no knowledge
        // of the theme's colours.
        const QColor background = drawn.pixelColor(centre.toPoint() + QPoint(0, int(radius * 0.3)));
        QVERIFY(at(119) != background);
        QCOMPARE(at(0), background);
        // 239 is 119 + 120, far from both ends of the needle's line.
        QCOMPARE(at(239), background);
    }

    void aPlaceWithoutABearingHasNoDial()
    {
        // Latitude 95 is beyond the pole, so there is no direction to draw. The profile also lacks
        // a city label.
        PageRun r(Json{{"latitude", 95}, {"longitude", 10}});
        QCOMPARE(r.text("qibla-status"), "Direction unavailable here");
        QVERIFY(!r.shown("qibla-dial"));
        QVERIFY(!r.shown("qibla-bearing"));
        // Without a city label the location line still names the saved place.
        QCOMPARE(r.text("qibla-location-text"), "\nSaved prayer location");
    }

    void losingTheSessionLocksThePage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sign-out") << "sign-out";
        QTest::newRow("a renewed session epoch") << "renewed";
        QTest::newRow("another account") << "switch";
        QTest::newRow("profile completion") << "completion";
    }
    void losingTheSessionLocksThePage()
    {
        QFETCH(QString, how);
        PageRun r;
        if (how == "sign-out") {
            r.run.signOut();
        } else if (how == "renewed") {
            // The same account signs in a second time. The page was opened under the earlier
            // session and must not carry over to the new one.
            r.run.signIn();
        } else if (how == "switch") {
            r.run.signIn(Json{{"id", 7}});
        } else {
            // The account stays signed in here but is held for profile completion. The signal is
            // emitted by hand so that listeners look at the controller again.
            r.run.controller->holdProfileCompletion();
            Q_EMIT r.run.controller->changed();
        }
        QCOMPARE(r.text("qibla-status"), "Sign in to continue");
        QVERIFY(!r.shown("qibla-dial"));
        QVERIFY(!r.shown("qibla-location"));
        QVERIFY(!r.shown("qibla-unsupported"));
        QVERIFY(r.page->session().locked());

        // Signing in again does not give the page back.
        if (how == "sign-out")
            r.run.signIn();
        // One more call on the controller in each of the four cases: the lock has to outlast it as
        // well.
        r.run.controller->chooseLocale(QStringLiteral("en"));
        QCOMPARE(r.text("qibla-status"), "Sign in to continue");
    }

    void theBackgroundAndBackKeepsTheManualBearing()
    {
        PageRun r;
        r.lifecycle.setState(LifecycleState::hidden);
        QCOMPARE(r.text("qibla-status"), "Manual bearing");
        r.lifecycle.setState(LifecycleState::resumed);
        QCOMPARE(r.text("qibla-status"), "Manual bearing");
        QCOMPARE(r.text("qibla-bearing"), "119.0°");
    }

    // Bengali keeps the point as decimal separator while Arabic has its own. A language without a
    // table falls back to English for both words and digits.
    void textsFollowTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("bearing");
        QTest::newRow("Bengali") << "bn"
                                 << "ম্যানুয়াল দিক-কোণ"
                                 << "বন্ধ করুন"
                                 << "১১৯.০°";
        QTest::newRow("Arabic") << "ar"
                                << "الاتجاه اليدوي"
                                << "إغلاق"
                                << "١١٩٫٠°";
        QTest::newRow("a language without a table") << "fr"
                                                    << "Manual bearing"
                                                    << "Close"
                                                    << "119.0°";
    }
    void textsFollowTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, close);
        QFETCH(QString, bearing);
        PageRun r;
        // The page was already built in English, so the test covers the change of texts on an open
        // page and not just their first rendering.
        setInterfaceLanguage(language);
        r.run.controller->chooseLocale(language);
        QCOMPARE(r.text("qibla-status"), status);
        QCOMPARE(r.shown<QAbstractButton>("qibla-close")->toolTip(), close);
        // The degrees in the interface's digits, read left to right in every language.
        QCOMPARE(r.text("qibla-bearing"), bearing);
        QCOMPARE(r.shown<QLabel>("qibla-bearing")->layoutDirection(), Qt::LeftToRight);
        // The dial's spoken description has to use the same digits as the label.
        QVERIFY(r.shown("qibla-dial")->accessibleName().contains(bearing));
    }

    void everyTextOfTheTableIsTranslated()
    {
        const QStringList english = {"Qibla", "Live compass is unavailable on this device.",
            "Saved prayer location", "Current location · device only", "Manual bearing",
            "Clockwise from true north", "Use live compass", "Stop compass", "Open device settings",
            "Use manual bearing", "Finding direction…", "Live direction not ready",
            "Check location access or try near a window. You can also use the manual bearing.",
            "Location access is off", "Compass unavailable", "Calibrate your compass",
            "Reading expired", "Direction approximately aligned", "Turn right", "Turn left",
            "Nearly aligned", "Direction unavailable here", "Sign in to continue", "Close",
            "Try again", "How to use",
            "Hold the phone flat, away from magnets. Follow the top edge of the screen.",
            "Without live sensors, use a compass set to true north with this bearing.",
            "Live mode needs location permission. It does not change your saved prayer location.",
            "Approximate guidance. Check your surroundings if the reading jumps."};
        // Guards the list itself, so that a text lost from it doesn't go unnoticed.
        QCOMPARE(english.size(), 30);
        for (const QString& language : {QStringLiteral("bn"), QStringLiteral("ar")}) {
            setInterfaceLanguage(language);
            // Collects the translations to find two English texts sharing one, such as left and
            // right given the same words.
            QSet<QString> seen;
            for (const QString& text : english) {
                const QString rendered = qiblaCopy(text);
                // A text missing from the table comes back unchanged, as the last check in this
                // loop shows, so equality with the English means a missing translation.
                QVERIFY2(
                    rendered != text && !rendered.isEmpty(), qPrintable(language + ": " + text));
                seen.insert(rendered);
            }
            QCOMPARE(seen.size(), english.size());
            QCOMPARE(qiblaCopy(QStringLiteral("Not in the table")), "Not in the table");
        }
    }

    void theCardsStandSideBySideOnlyWhenWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("wide") << 1000 << true;
        QTest::newRow("narrow") << 500 << false;
    }
    void theCardsStandSideBySideOnlyWhenWide()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        PageRun r(london, QSize(width, 900));
        QWidget* status = r.shown("qibla-status-card");
        QWidget* help = r.shown("qibla-help");
        QVERIFY(status && help);
        // geometry() is relative to the parent widget, so these comparisons hold for cards placed
        // in the same container.
        const QRect a = status->geometry();
        const QRect b = help->geometry();
        if (sideBySide) {
            QCOMPARE(a.top(), b.top());
            // QRect::right() is left + width - 1, so cards that touch without overlapping pass.
            // The width ratio after it may lie between 1.4 and 1.6, leaving room for spacing and
            // rounding.
            QVERIFY(b.left() >= a.right());
            // Three parts to two.
            QVERIFY(std::abs(double(a.width()) / b.width() - 1.5) < 0.1);
        } else {
            QVERIFY(b.top() >= a.bottom());
            QCOMPARE(a.width(), b.width());
        }
    }

    void closePopsThePage()
    {
        PageRun r;
        QCOMPARE(r.navigator->pages().size(), 1);
        auto* close = r.shown<QAbstractButton>("qibla-close");
        QVERIFY(close);
        close->click();
        // The page leaves the navigator's list at once, but its deletion may need the event loop,
        // so the pointer is polled.
        QCOMPARE(r.navigator->pages().size(), 0);
        QTRY_VERIFY(!r.page);
    }
};

// The page and its dial are widgets, so this needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(QiblaPageTest)
#include "qibla_page_test.moc"

// Views the home shell keeps alive while the user works elsewhere follow what changes: an open
// side panel takes a new language and palette at once, the palette chips show the chosen palette,
// the header takes the palette's surface, and the Salah view follows a switch while it shows and
// goes when it is left. A change of palette reaches the window whole, never half switched.

#include "screens/shell.h"

#include "core/controller.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/feed.h"
#include "screens/salah.h"
#include "widgets/common.h"
#include "widgets/desktop_workspace.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/salah_service.h"
#include "support/screen_frames.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

struct Shell : AppRun
{
    Shell()
    {
        SalahServiceDay().serve(fake);
        if (!signIn())
            qFatal("start-up failed");
        AppRun::turns();
    }

    HomeShell* shell() const { return shown<HomeShell>(QStringLiteral("home-shell")); }
    AppController& controller() const { return app->controller(); }
};

bool bengali(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0x0980 && c.unicode() <= 0x09FF; });
}

// Whether a visible label or button below `view` reads in Bengali.
bool readsBengali(const QWidget* view)
{
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->isVisible() && bengali(label->text()))
            return true;
    }
    for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && bengali(button->text()))
            return true;
    }
    return false;
}

// The most chips of a row found checked at once when one of them was painted.
class PaintedChecks : public QObject
{
public:
    explicit PaintedChecks(const QList<QAbstractButton*>& chips)
        : m_chips(chips.begin(), chips.end())
    {
        for (QAbstractButton* chip : chips)
            chip->installEventFilter(this);
    }

    int paints = 0;
    int mostChecked = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const auto checked = std::count_if(m_chips.begin(), m_chips.end(),
                [](const QPointer<QAbstractButton>& chip) { return chip && chip->isChecked(); });
            mostChecked = std::max(mostChecked, int(checked));
        }
        return false;
    }

private:
    QList<QPointer<QAbstractButton>> m_chips;
};

const char* const panels[][3] = {
    {"Apps", "header-apps", "Apps"},
    {"Profile", "header-account", "Account"},
    {"Messages", "header-messages", "Messages"},
    {"Notifications", "header-notifications", "Notifications"},
};

} // namespace

class KeptViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anOpenPanelTakesTheNewLanguage_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        for (const auto& [panel, button, title] : panels)
            QTest::newRow(panel) << panel << button << title;
    }
    void anOpenPanelTakesTheNewLanguage()
    {
        QFETCH(QString, panel);
        QFETCH(QString, button);
        QFETCH(QString, title);
        Shell run;
        run.click(button);
        QWidget* open = run.shown(QStringLiteral("desktop-panel-") + panel);
        QVERIFY(open);
        QCOMPARE(run.text("desktop-panel-title"), title);

        run.controller().chooseLocale(QStringLiteral("bn"));
        AppRun::turns();
        QWidget* now = run.shown(QStringLiteral("desktop-panel-") + panel);
        QVERIFY(now);
        QCOMPARE(run.text("desktop-panel-title"), translate(title, QStringLiteral("bn")));
        QVERIFY(run.text("desktop-panel-title") != title);
        QTRY_VERIFY(readsBengali(now));
        QCOMPARE(run.shell()->openPanel(), std::optional<QString>(panel));
        run.controller().chooseLocale(QStringLiteral("en"));
    }

    void aPaletteSwitchReachesTheHeaderAndTheOpenPanel_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("button");
        for (const auto& [panel, button, title] : panels)
            QTest::newRow(panel) << panel << button;
    }
    void aPaletteSwitchReachesTheHeaderAndTheOpenPanel()
    {
        QFETCH(QString, panel);
        QFETCH(QString, button);
        Shell run;
        run.click(button);
        const QString name = QStringLiteral("desktop-panel-") + panel;
        QVERIFY(run.shown(name));
        const auto header = [&run] { return run.shown<DesktopHeader>("desktop-header"); };
        const QColor light = header()->palette().color(QPalette::Window);

        run.controller().choosePalette(QStringLiteral("dark"));
        const QColor dark = currentTheme(header()).scheme.surface;
        QVERIFY(dark != light);
        // Once the window has faded into the palette, the header and the open panel are drawn in
        // it, and the panel is still open.
        QTRY_VERIFY(header() && header()->palette().color(QPalette::Window) == dark);
        QTRY_VERIFY(run.shown(name) && run.shown(name)->palette().color(QPalette::Base)
            == currentTheme(header()).palette().color(QPalette::Base));
        QCOMPARE(run.shell()->openPanel(), std::optional<QString>(panel));
        run.controller().choosePalette(QStringLiteral("green"));
    }

    // From the moment the palette is chosen until the change is over, the window would draw
    // itself in the old palette, in the new one or in an even mix of the two: never a part of it
    // (a card, a button, the header) in the new palette on a page still in the old one.
    void aPaletteChangeNeverShowsTheWindowHalfSwitched_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // clang-format off
        QTest::newRow("green to dark") << "green" << "dark";
        QTest::newRow("dark to peach") << "dark" << "peach";
        // clang-format on
    }
    void aPaletteChangeNeverShowsTheWindowHalfSwitched()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        Shell run;
        run.controller().choosePalette(from);
        run.click("header-account");
        QVERIFY(run.shown("palette-chip-" + to));
        const auto over = [&run] { return run.paletteSettled(); };
        QTRY_VERIFY(over());
        AppRun::turns();
        const QImage before = run.window.grab().toImage();

        run.click("palette-chip-" + to);
        // What the window would draw at this moment and at every turn until the change is over.
        QList<QImage> frames{run.window.grab().toImage()};
        QTRY_VERIFY((frames << run.window.grab().toImage(), over()));
        AppRun::turns();
        const QImage after = run.window.grab().toImage();
        QVERIFY(after != before);
        for (qsizetype i = 0; i < frames.size(); ++i)
            QVERIFY2(!halfSwitched(frames[i], before, after), qPrintable(QString::number(i)));
    }

    void theChipsShowTheChosenPalette()
    {
        Shell run;
        run.click("header-account");
        const auto checked = [&run](const char* key) {
            return run.shown<QAbstractButton>(QStringLiteral("palette-chip-") + key)->isChecked();
        };
        QVERIFY(checked("green"));
        run.click("palette-chip-dark");
        AppRun::turns();
        QVERIFY(checked("dark"));
        QVERIFY(!checked("green"));
        // Chosen elsewhere, the open panel's chips follow.
        run.controller().choosePalette(QStringLiteral("green"));
        AppRun::turns();
        QVERIFY(checked("green"));
        QVERIFY(!checked("dark"));
    }

    // A click on a palette chip selects it alone: whenever a chip is painted, and in every frame
    // of the window until the new palette is in, the chip of the old palette is drawn as a chip
    // that was never chosen, and the clicked one is not.
    void theClickedChipIsTheOnlyOneLit()
    {
        Shell run;
        run.click("header-account");
        QVERIFY(run.shown("palette-chip-dark"));
        const auto over = [&run] { return run.paletteSettled(); };
        QTRY_VERIFY(over());
        AppRun::turns();
        const QStringList keys{"green", "peach", "dark"};
        QList<QAbstractButton*> chips;
        for (const QString& key : keys)
            chips << run.shown<QAbstractButton>("palette-chip-" + key);
        QCOMPARE(chips.size(), 3);
        PaintedChecks painted(chips);
        const auto area = [&run](QWidget* chip) {
            return QRect(chip->mapTo(&run.window, QPoint()), chip->size());
        };
        const QRect oldChip = area(chips[0]);
        const QRect untouched = area(chips[1]);
        const QRect clicked = area(chips[2]);

        run.click("palette-chip-dark");
        QList<QImage> frames{run.window.grab().toImage()};
        QTRY_VERIFY((frames << run.window.grab().toImage(), over()));
        AppRun::turns();
        frames << run.window.grab().toImage();
        QVERIFY(painted.paints > 0);
        QCOMPARE(painted.mostChecked, 1);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QRgb plain = fillOf(frames[i], untouched);
            QVERIFY2(fillOf(frames[i], oldChip) == plain, qPrintable(QString::number(i)));
            QVERIFY2(fillOf(frames[i], clicked) != plain, qPrintable(QString::number(i)));
        }
        run.controller().choosePalette(QStringLiteral("green"));
    }

    // "My Salah today" in the feed's side column takes a new palette where it stands: from the
    // change until the window has faded into the palette, its title is the one shown before, at
    // the same place, and its glyphs end in the new primary colour.
    void theSalahTodayCardStaysInPlaceThroughAPaletteChange()
    {
        Shell run;
        QLabel* title = nullptr;
        QTRY_VERIFY((title = run.shown<QLabel>("feed-salah-today-title")));
        QTRY_VERIFY(!run.shown("feed-salah-today-loading"));
        AppRun::turns();
        title = run.shown<QLabel>("feed-salah-today-title");
        const QPoint place = title->mapTo(&run.window, QPoint());
        QWidget* card = run.shown("feed-salah-today-title")->parentWidget();
        const auto inColour = [card](const QColor& colour) {
            int count = 0;
            for (const QLabel* label : card->findChildren<QLabel*>()) {
                count += label->isVisible()
                    && label->palette().color(label->foregroundRole()).rgb() == colour.rgb();
            }
            return count;
        };
        const QColor before = currentTheme(card).scheme.primary;
        const int glyphs = inColour(before);
        QVERIFY(glyphs > 0);
        const auto over = [&run] { return run.paletteSettled(); };

        run.controller().choosePalette(QStringLiteral("dark"));
        QList<QPoint> places;
        const auto look = [&] {
            auto* shown = run.shown<QLabel>("feed-salah-today-title");
            places << (shown == title ? shown->mapTo(&run.window, QPoint()) : QPoint(-1, -1));
        };
        look();
        QTRY_VERIFY((look(), over()));
        AppRun::turns();
        look();
        for (qsizetype i = 0; i < places.size(); ++i)
            QVERIFY2(places[i] == place, qPrintable(QString::number(i)));
        const QColor after = currentTheme(card).scheme.primary;
        QVERIFY(after.rgb() != before.rgb());
        QCOMPARE(inColour(before), 0);
        QCOMPARE(inColour(after), glyphs);
        run.controller().choosePalette(QStringLiteral("green"));
    }

    // The feed's tag chip takes a new palette in place: its close glyph is drawn in the new
    // primary colour without the feed being drawn again.
    void theFeedsTagChipTakesANewPalette()
    {
        Shell run;
        run.shell()->select(HomeShell::zezudTab);
        AppRun::turns();
        FeedPageState* feed = run.shell()->feed();
        QVERIFY(feed);
        feed->data().setTag(std::string("fajr"));
        feed->refresh();
        QTRY_VERIFY(run.shown("feed-tag-chip"));
        auto* chip = run.shown<QAbstractButton>("feed-tag-chip");
        const auto drawnInPrimary = [chip] {
            const QColor primary = currentTheme(chip).scheme.primary;
            return chip->icon().pixmap(18).toImage()
                == glyphIcon(Icons::close, primary, 18).pixmap(18).toImage();
        };
        QVERIFY(drawnInPrimary());
        const QColor before = currentTheme(chip).scheme.primary;

        run.controller().choosePalette(QStringLiteral("dark"));
        QTRY_VERIFY(currentTheme(chip).scheme.primary != before);
        QTRY_VERIFY(drawnInPrimary());
        run.controller().choosePalette(QStringLiteral("green"));
    }

    // The Messages search field's magnifier takes a new palette in place.
    void theMessagesSearchIconTakesANewPalette()
    {
        Shell run;
        run.click("header-messages");
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = run.shown<QLineEdit>("messages-search")));
        QCOMPARE(field->actions().size(), 1);
        const auto drawnInMuted = [field] {
            const QColor muted = currentTheme(field).scheme.onSurfaceVariant;
            return field->actions().first()->icon().pixmap(20).toImage()
                == glyphIcon(Icons::search, muted).pixmap(20).toImage();
        };
        QVERIFY(drawnInMuted());
        const QColor before = currentTheme(field).scheme.onSurfaceVariant;

        run.controller().choosePalette(QStringLiteral("dark"));
        QTRY_VERIFY(currentTheme(field).scheme.onSurfaceVariant != before);
        QTRY_VERIFY(drawnInMuted());
        run.controller().choosePalette(QStringLiteral("green"));
        QTRY_VERIFY(drawnInMuted());
    }

    void theSalahViewFollowsALanguageSwitchAndGoesWhenLeft()
    {
        Shell run;
        run.shell()->openSalah();
        QPointer<SalahPage> page = run.shell()->salahPage();
        QVERIFY(page);
        QTRY_VERIFY(!page->loading());
        QVERIFY(!readsBengali(page));
        const int loads = page->refreshCount();

        run.controller().chooseLocale(QStringLiteral("bn"));
        AppRun::turns();
        QVERIFY(readsBengali(page));
        // A switch draws again what is loaded; it loads nothing.
        QCOMPARE(page->refreshCount(), loads);
        run.controller().chooseLocale(QStringLiteral("en"));
        AppRun::turns();
        QVERIFY(!readsBengali(page));

        // Leaving the view ends the page, its timers and its loads.
        run.shell()->select(HomeShell::zezudTab);
        AppRun::turns();
        QVERIFY(!page);
        QVERIFY(!run.shell()->salahPage());
    }

    void aClosedSettingsPanelLeavesNothingBehindTheFeed()
    {
        Shell run;
        run.shell()->openSalah();
        QTRY_VERIFY(run.shell()->salahPage() && !run.shell()->salahPage()->loading());
        run.click("salah-settings");
        QTRY_VERIFY(run.shown("prayer-settings-form"));
        QPointer<QWidget> form = run.shown("prayer-settings-form");
        run.click("prayer-focus-settings");
        AppRun::turns();
        Navigator* navigator = run.root()->navigator();
        // Closed, then the focus page closed, then home.
        while (navigator->back())
            AppRun::turns();
        run.shell()->select(HomeShell::zezudTab);
        AppRun::turns();
        QVERIFY(run.shown("feed-page"));
        QVERIFY(!form);
        QVERIFY(!run.shown("salah-form-frame"));
        QVERIFY(navigator->overlays().isEmpty());
        QVERIFY(navigator->pages().isEmpty());
    }

    // The focus page opened from the prayer settings covers them; its own close button gives the
    // panel (a sheet on a narrow window) back on top, where its close button takes the click; then
    // nothing of it stays behind the feed.
    void aPageOpenedFromAPanelGivesThePanelBackOnTop_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 600;
    }
    void aPageOpenedFromAPanelGivesThePanelBackOnTop()
    {
        QFETCH(int, width);
        Shell run;
        run.window.resize(width, 720);
        AppRun::turns();
        Navigator* navigator = run.root()->navigator();
        // The widget that a click at the middle of `view` lands on lies inside it.
        const auto onTop = [navigator](const QWidget* view) {
            const QPoint middle = view->mapTo(navigator, view->rect().center());
            const QWidget* hit = navigator->childAt(middle);
            return hit && (hit == view || view->isAncestorOf(hit));
        };
        run.shell()->openSalah();
        QTRY_VERIFY(run.shell()->salahPage() && !run.shell()->salahPage()->loading());
        run.click("salah-settings");
        QTRY_VERIFY(run.shown("prayer-settings-form"));
        QPointer<QWidget> form = run.shown("prayer-settings-form");
        QVERIFY(onTop(form));

        run.click("prayer-focus-settings");
        AppRun::turns();
        QPointer<QWidget> focus = run.shown("prayer-focus-page");
        QVERIFY(focus);
        QVERIFY(onTop(focus));
        QVERIFY(!onTop(form));

        auto* leave = focus->findChild<QAbstractButton*>(QStringLiteral("close"));
        QVERIFY(leave);
        QTest::mouseClick(leave, Qt::LeftButton);
        AppRun::turns();
        QVERIFY(!focus);
        QVERIFY(form && form->isVisible());
        QVERIFY(onTop(form));
        QWidget* close = run.shown("salah-form-close");
        QVERIFY(close && onTop(close));
        run.click("salah-form-close");
        AppRun::turns();
        QVERIFY(!form);
        QVERIFY(navigator->overlays().isEmpty());

        run.shell()->select(HomeShell::zezudTab);
        AppRun::turns();
        QVERIFY(run.shown("feed-page"));
        QVERIFY(!run.shown("salah-form-frame"));
        QVERIFY(!run.shown("navigator-panel") && !run.shown("navigator-sheet"));
    }

    void theProfileTabNarrowsWithTheWindowInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Bengali") << "bn";
        QTest::newRow("Arabic") << "ar";
    }
    void theProfileTabNarrowsWithTheWindowInEveryLanguage()
    {
        QFETCH(QString, language);
        Shell run;
        run.controller().chooseLocale(language);
        AppRun::turns();
        run.shell()->select(HomeShell::profileTab);
        AppRun::turns();
        QTRY_VERIFY(run.shown("profile-wide"));
        run.window.resize(600, 720);
        AppRun::turns();
        QCOMPARE(run.window.width(), 600);
        QTRY_VERIFY(run.shown("profile-narrow"));
        QVERIFY(!run.shown("profile-wide"));
        run.controller().chooseLocale(QStringLiteral("en"));
    }

    void anUnknownTabIsIgnored()
    {
        Shell run;
        QWidget* feed = run.shell()->tabView(HomeShell::zezudTab);
        run.shell()->select(7);
        AppRun::turns();
        QVERIFY(!run.shell()->tabView(7));
        run.shell()->select(HomeShell::zezudTab);
        QVERIFY(feed->isVisible());
    }
};

QTEST_MAIN(KeptViewsTest)
#include "kept_views_test.moc"

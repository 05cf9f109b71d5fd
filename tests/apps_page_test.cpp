// The app registry and the apps page: reading the asset, the page's texts, which apps a search or
// an expanded category shows, the tile grid's columns, the tiles, and a failed read with its retry.

#include "screens/apps.h"

#include "core/app_registry.h"
#include "core/assets.h"
#include "core/errors.h"
#include "core/strings.h"
#include "widgets/desktop_workspace.h"

#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>

namespace {

// The name under which `AppRegistry::load` looks for its JSON in the assets it is given. The
// fixtures must add their registry under exactly this name, or a load fails as if the store were
// empty.
const QString asset = QStringLiteral("assets/data/app-registry.json");

// Builds one registry entry. Both languages are written every time, so passing "" for Bengali
// makes a label that is present but empty, which is a different case from a label that is absent.
Json app(const std::string& href, const std::string& english, const std::string& bengali,
    Json keywords = Json::array())
{
    return {{"href", href}, {"label", {{"en", english}, {"bn", bengali}}},
        {"keywords", std::move(keywords)}, {"path", "M2 2 L14 14"}, {"color", "#0F766E"}};
}

// Builds the smallest registry that covers the cases below. "deen" has one app held back in
// "more", and that app matches "salah" only through its keyword. "community" has an empty "more"
// and no Bengali title. The second account entry is a string where a list belongs. Several tests
// count on these exact contents, so changing an entry here changes their expected values.
Json registry()
{
    return {
        {"categories",
            {{{"id", "deen"}, {"label", {{"en", "Deen"}, {"bn", "দ্বীন"}}},
                 {"apps", {app("/deen/salah", "Salah", "সালাত"), app("/deen/quran", "Quran", "")}},
                 {"more", {app("/deen/duas", "Duas", "দোয়া", {"after salah"})}}},
                {{"id", "community"}, {"label", {{"en", "Community"}}},
                    {"apps", {app("/zezud", "Zezud", "Zezud")}}, {"more", Json::array()}}}},
        {"labels",
            {{"search", {{"en", "Search apps"}, {"bn", "অ্যাপ খুঁজুন"}}},
                {"viewAll", {{"en", "View all"}}}, {"noResults", {{"en", "No apps match"}}}}},
        {"rail", Json::array()}, {"account", {Json::array({{{"href", "/more/settings"}}}), "x"}}};
}

// Adds the registry and hands back the same object, so the call can stand inside an argument list.
// Adding over an existing asset replaces it, which the tests that go from a failed read to a good
// one depend on.
MemoryAssets& withRegistry(MemoryAssets& assets)
{
    assets.add(asset, QByteArray::fromStdString(dumpJson(registry())));
    return assets;
}

// Takes a category as `AppRegistry::visible` returns it, since it reads the "visible" list, a key
// that `registry()` doesn't write.
QStringList hrefs(const Json& category)
{
    QStringList list;
    for (const Json& entry : valueAt(category, "visible"))
        list.append(qstr(stringAt(entry, "href").value_or("")));
    return list;
}

// Gives the names of the tiles on screen, in the order the page holds them. `isVisible()` is true
// only when the ancestors are shown too, so the page must have been shown first.
QStringList shownTiles(const QWidget& page)
{
    QStringList list;
    for (auto* tile : page.findChildren<QAbstractButton*>()) {
        // The hyphen matters: "app-" takes in "app-/deen/salah" but leaves out "apps-expand-deen"
        // and "apps-search-clear", which are buttons as well.
        if (tile->isVisible() && tile->objectName().startsWith(QStringLiteral("app-")))
            list.append(tile->objectName());
    }
    return list;
}

// A registry of `count` categories of four apps each, every one with more to open.
Json longRegistry(int count)
{
    Json categories = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "c" + std::to_string(i);
        Json apps = Json::array();
        for (int j = 0; j < 4; ++j)
            apps.push_back(app("/" + id + "/" + std::to_string(j), "App", "অ্যাপ"));
        categories.push_back({{"id", id}, {"label", {{"en", "Section " + id}}}, {"apps", apps},
            {"more", {app("/" + id + "/more", "More", "আরও")}}});
    }
    // Only the categories are replaced. The labels stay, so the page still has its "View all"
    // text.
    Json made = registry();
    made["categories"] = categories;
    return made;
}

// The page with its heading over the test registry, 500 wide, noting the links it opens.
struct ShownPage
{
    ShownPage()
        : page(true, [this](const QString& href) { opened.append(href); }, withRegistry(assets))
    {
        page.resize(500, 800);
        page.show();
    }

    // The order of these members matters. `page` is initialised from `assets` and its callback
    // appends to `opened`, so both must be built before it and destroyed after it.
    MemoryAssets assets;
    QStringList opened;
    AppsPage page;
};

} // namespace

class AppsPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, even when a check has failed
    // and returned early. The interface language is global, so without the reset a Bengali or
    // Arabic row would change the texts that later tests compare.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void readsTheRegistry()
    {
        MemoryAssets assets;
        const AppRegistry loaded = finish(AppRegistry::load(withRegistry(assets)));
        QCOMPARE(loaded.categories().size(), 2u);
        // The three lookups take the three paths in turn: the text in the language asked for, the
        // English text when that language is absent, and the key itself when there is no such
        // text.
        QCOMPARE(loaded.copy("search", QStringLiteral("bn")), QStringLiteral("অ্যাপ খুঁজুন"));
        QCOMPARE(loaded.copy("viewAll", QStringLiteral("ar")), QStringLiteral("View all"));
        QCOMPARE(loaded.copy("missing", QStringLiteral("en")), QStringLiteral("missing"));
        // An account entry that is not a list is an empty group.
        QCOMPARE(loaded.account().size(), 2u);
        QVERIFY(loaded.account()[1].empty());

        // A top level that is not a map gives an empty registry.
        const AppRegistry empty(Json::array({1, 2}));
        QVERIFY(empty.categories().empty());
        QCOMPARE(empty.copy("noResults", QStringLiteral("en")), QStringLiteral("noResults"));
    }

    // Loads three times from one store: with nothing in it, with text that doesn't parse, and with
    // a good registry. The last load must succeed, so neither failure may be remembered for the
    // next read.
    void aFailedReadKeepsNothing()
    {
        MemoryAssets assets;
        QVERIFY(settle(AppRegistry::load(assets)).failedWith<PlatformFailure>());
        assets.add(asset, "{not json");
        QVERIFY(settle(AppRegistry::load(assets)).failedWith<FormatError>());
        withRegistry(assets);
        QVERIFY(settle(AppRegistry::load(assets)).ok());
    }

    // Reads the registry through `load()` without test assets. All four category ids are passed as
    // expanded, so that apps listed under "more" are found too. Further apps may be added freely;
    // only the absence of a listed one fails.
    void theShippedRegistryServesEveryDestination()
    {
        const AppRegistry shipped = finish(AppRegistry::load());
        QStringList found;
        for (const Json& category :
            shipped.visible(QString(), {"deen", "community", "discover", "you"}))
            found += hrefs(category);
        for (const char* href : {"/deen/salah", "/deen/quran", "/deen/hadith", "/deen/duas",
                 "/deen/calendar", "/zezud", "/zezud/messages", "/zezud/reels", "/zezud/events",
                 "/mosques", "/scholars", "/keep", "/more/profile"}) {
            QVERIFY2(found.contains(QString::fromLatin1(href)), href);
        }
        QVERIFY(!shipped.rail().empty());
        QVERIFY(!shipped.account().empty());
        // `copy` answers with the key when it finds no text, so a result that differs from the key
        // proves there is one. For a language other than English it may be the English fallback.
        for (const char* key : {"search", "viewAll", "noResults"}) {
            for (const char* language : {"en", "bn", "ar"})
                QVERIFY(shipped.copy(key, QString::fromLatin1(language)) != QLatin1String(key));
        }
    }

    void visibleApps_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("expanded");
        // The hrefs expected in the first category. The last column counts the categories that
        // remain.
        QTest::addColumn<QStringList>("deen");
        QTest::addColumn<int>("categories");
        const QStringList shown{"/deen/salah", "/deen/quran"};
        const QStringList all{"/deen/salah", "/deen/quran", "/deen/duas"};
        QTest::newRow("collapsed") << "" << false << shown << 2;
        QTest::newRow("expanded") << "" << true << all << 2;
        // The search ignores case and outer blanks. It finds Salah by its label and Duas by its
        // keyword "after salah", though "deen" isn't expanded. Nothing in "community" matches, so
        // that category drops out and one remains.
        QTest::newRow("capitals and blanks")
            << " SALAH " << false << QStringList{"/deen/salah", "/deen/duas"} << 1;
        // `visible` is given no language, so a Bengali label must be found whatever language the
        // interface is in.
        QTest::newRow("a Bengali label") << "দোয়া" << false << QStringList{"/deen/duas"} << 1;
        QTest::newRow("no match") << "hajj" << false << QStringList{} << 0;
    }
    void visibleApps()
    {
        QFETCH(QString, search);
        QFETCH(bool, expanded);
        QFETCH(QStringList, deen);
        QFETCH(int, categories);
        const AppRegistry loaded(registry());
        std::set<std::string> open;
        if (expanded)
            open.insert("deen");
        const Json visible = loaded.visible(search, open);
        QCOMPARE(int(visible.size()), categories);
        // The "no match" row leaves no categories, so there is no `visible[0]` to look at.
        if (!deen.isEmpty()) {
            QCOMPARE(qstr(stringAt(visible[0], "id").value_or("")), QStringLiteral("deen"));
            QCOMPARE(hrefs(visible[0]), deen);
        }
    }

    // The expected counts follow from 82 pixels a column at scale 1, rounded down and held between
    // 2 and 6. So 400 / 82 = 4.9 gives 4, 100 / 82 = 1.2 is raised to 2, and 1000 / 82 = 12.2 is
    // cut to 6.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("500") << 500 << 1.0 << 6;
        QTest::newRow("200") << 200 << 1.0 << 2;
        QTest::newRow("100 at least 2") << 100 << 1.0 << 2;
        QTest::newRow("1000 at most 6") << 1000 << 1.0 << 6;
        QTest::newRow("400") << 400 << 1.0 << 4;
        // With the scale held at 2 a column counts 164 pixels, and 500 / 164 gives 3. Uncapped it
        // would count 246 and give 2.
        QTest::newRow("scale 3 counts as 2") << 500 << 3.0 << 3;
        QTest::newRow("scale under 1 counts as 1") << 500 << 0.5 << 6;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QCOMPARE(appColumns(width, scale), columns);
    }

    void searchingShowsMoreAndHidesTheExpandButtons()
    {
        ShownPage shown;
        AppsPage& page = shown.page;
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("apps-heading"))->text(),
            QStringLiteral("Apps"));
        auto* field = page.findChild<QLineEdit*>(QStringLiteral("apps-search"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Search apps"));
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("apps-expand-deen"))->isVisible());
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("apps-search-clear"))->isVisible());
        QVERIFY(!shownTiles(page).contains(QStringLiteral("app-/deen/duas")));

        QTest::keyClicks(field, QStringLiteral(" SALAH "));
        // A widget released with `deleteLater` stays a child of the page, and `findChild` still
        // finds it, until its DeferredDelete event is delivered. No event loop runs here, so the
        // test delivers those events itself before it looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The tiles are compared as an ordered list, so the matches must keep the registry's
        // order: the category's own apps first, then those from "more".
        QCOMPARE(shownTiles(page),
            (QStringList{QStringLiteral("app-/deen/salah"), QStringLiteral("app-/deen/duas")}));
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("apps-expand-deen")));
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("apps-search-clear"))->isVisible());

        // Clearing has to come before the next search, because `keyClicks` adds to whatever the
        // field already holds.
        QTest::mouseClick(
            page.findChild<QAbstractButton*>(QStringLiteral("apps-search-clear")), Qt::LeftButton);
        QVERIFY(field->text().isEmpty());
        QTest::keyClicks(field, QStringLiteral("hajj"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("apps-no-results"))->text(),
            QStringLiteral("No apps match"));
        QVERIFY(shownTiles(page).isEmpty());
    }

    void expandingAddsTheMoreApps()
    {
        MemoryAssets assets;
        AppsPage page(false, {}, withRegistry(assets));
        page.resize(500, 800);
        page.show();
        QVERIFY(!page.findChild<QLabel*>(QStringLiteral("apps-heading")));
        auto* expand = page.findChild<QPushButton*>(QStringLiteral("apps-expand-deen"));
        QCOMPARE(expand->text(), QStringLiteral("View all"));
        // A category whose "more" is empty has no button.
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("apps-expand-community")));
        QTest::mouseClick(expand, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page.expanded(), std::set<std::string>{"deen"});
        QVERIFY(shownTiles(page).contains(QStringLiteral("app-/deen/duas")));
        // The button is looked up again because the click may have replaced it, and the old
        // pointer could then refer to a deleted widget.
        expand = page.findChild<QPushButton*>(QStringLiteral("apps-expand-deen"));
        QCOMPARE(expand->text(), QStringLiteral("Show less"));
        QTest::mouseClick(expand, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page.expanded().empty());
        QVERIFY(!shownTiles(page).contains(QStringLiteral("app-/deen/duas")));
    }

    // The registry entries carry no flag for "Coming soon", so the page itself tells Quran from
    // Salah. The mark is shown in the tooltip and the accessible description, and clicking a
    // marked tile must still report its link.
    void tilesSayWhatIsComingAndStillOpen()
    {
        ShownPage shown;
        AppsPage& page = shown.page;
        // A reference, not a copy, so it shows the links appended by the clicks further down.
        const QStringList& opened = shown.opened;
        auto* quran = page.findChild<QAbstractButton*>(QStringLiteral("app-/deen/quran"));
        auto* salah = page.findChild<QAbstractButton*>(QStringLiteral("app-/deen/salah"));
        QCOMPARE(quran->toolTip(), QStringLiteral("Coming soon"));
        QCOMPARE(quran->accessibleDescription(), QStringLiteral("Coming soon"));
        QVERIFY(salah->toolTip().isEmpty());
        QVERIFY(!salah->findChild<QLabel*>(QStringLiteral("app-tile-soon")));
        QCOMPARE(quran->accessibleName(), QStringLiteral("Quran"));
        // Tiles share the grid's width in columns 12 apart.
        const int grid = page.findChild<QWidget*>("apps-grid")->width();
        const int columns = appColumns(grid, 1.0);
        // The gaps are taken off first and the rest is divided in whole pixels. A grid 460 wide
        // has 5 columns, so each tile is (460 - 48) / 5 = 82 wide.
        QCOMPARE(quran->width(), (grid - 12 * (columns - 1)) / columns);
        QCOMPARE(salah->y(), quran->y());

        QTest::mouseClick(quran, Qt::LeftButton);
        QTest::mouseClick(salah, Qt::LeftButton);
        QCOMPARE(
            opened, (QStringList{QStringLiteral("/deen/quran"), QStringLiteral("/deen/salah")}));
    }

    void tilesWidenWithTheUsersText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("counted");
        QTest::newRow("normal") << 1.0 << 1.0;
        QTest::newRow("one and a half") << 1.5 << 1.5;
        QTest::newRow("double") << 2.0 << 2.0;
        QTest::newRow("triple counts as double") << 3.0 << 2.0;
    }
    void tilesWidenWithTheUsersText()
    {
        QFETCH(double, scale);
        QFETCH(double, counted);
        // Set before the page is built, so the page is laid out at this scale, and undone only
        // after the page is gone.
        const ScopedTextScale text(scale);
        ShownPage shown;
        auto* quran = shown.page.findChild<QAbstractButton*>(QStringLiteral("app-/deen/quran"));
        const int grid = shown.page.findChild<QWidget*>("apps-grid")->width();
        // Uses the scale as counted, not as set. In the "triple" row the tiles must therefore come
        // out as wide as at double size.
        const int columns = appColumns(grid, counted);
        QCOMPARE(columns, std::clamp(int(grid / (82 * counted)), 2, 6));
        QCOMPARE(quran->width(), (grid - 12 * (columns - 1)) / columns);
    }

    // "Coming soon" under a tile and "View all" beside a title show whole at a large text size, in
    // a panel's width.
    void itsTextsStandWholeAtTheUsersTextSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 1.5, 360") << "en" << 1.5 << 360;
        QTest::newRow("en, 2, 360") << "en" << 2.0 << 360;
        QTest::newRow("bn, 2, 360") << "bn" << 2.0 << 360;
        QTest::newRow("ar, 2, 300") << "ar" << 2.0 << 300;
        QTest::newRow("en, 2, 224") << "en" << 2.0 << 224;
    }
    void itsTextsStandWholeAtTheUsersTextSize()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        const ThemedApplication themed;
        const ScopedTextScale text(scale, true);
        MemoryAssets assets;
        AppsPage page(false, {}, withRegistry(assets));
        page.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        page.resize(width, 800);
        page.show();
        // Layouts settle only once the window is up and its pending events have run. Measured
        // earlier, the texts and the list could still have provisional sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        // Both texts must be on screen before the search for cut ones, since a missing text could
        // not be reported as cut.
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("app-tile-soon"))->isVisible());
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("apps-expand-deen"))->isVisible());
        const QStringList cut = cutTexts(&page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // Nothing of the list stands past the viewport's edge, under the scroll bar.
        const auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("apps-scroll"));
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
            qPrintable(QStringLiteral("%1 in %2")
                    .arg(scroll->widget()->width())
                    .arg(scroll->viewport()->width())));
    }

    // Each "View all" stands at the end edge of its category, beside its title or under it.
    void viewAllStandsAtTheEndEdge_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void viewAllStandsAtTheEndEdge()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        // Runs on an early return from a failed check as well. It is declared before the page, so
        // the language changes back only after the page has been destroyed.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        const ThemedApplication themed;
        const ScopedTextScale text(2.0, true);
        MemoryAssets assets;
        AppsPage page(false, {}, withRegistry(assets));
        const bool rtl = language == u"ar";
        page.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        page.resize(224, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        // Counts the buttons that stand below their title. The check after the loop needs at least
        // one, so the narrow width is certain to have exercised that arrangement too.
        int under = 0;
        for (QPushButton* toggle : page.findChildren<QPushButton*>()) {
            if (!toggle->objectName().startsWith(u"apps-expand-") || !toggle->isVisible())
                continue;
            const QWidget* row = toggle->parentWidget();
            const QLabel* title = row->findChild<QLabel*>(QStringLiteral("apps-category-title"));
            QVERIFY(title);
            if (toggle->y() >= title->geometry().bottom())
                ++under;
            // `QRect::right()` is the last pixel inside, hence the extra 1: in a row 200 wide, a
            // button 60 wide at x 140 has its right at 199, and 200 - 199 - 1 = 0. Right to left,
            // the end edge is the left one, so x itself is the gap.
            const int endGap = rtl ? toggle->x() : row->width() - toggle->geometry().right() - 1;
            QVERIFY2(endGap == 0, qPrintable(toggle->objectName()));
        }
        QVERIFY(under > 0);
    }

    // Opening or closing a section far down the list leaves the list where it was, with the
    // section in view.
    void openingASectionKeepsItInView()
    {
        MemoryAssets assets;
        assets.add(asset, QByteArray::fromStdString(dumpJson(longRegistry(10))));
        AppsPage page(false, {}, assets);
        page.resize(400, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("apps-scroll"));
        QVERIFY(scroll);
        // The scroll range grows as the layout runs, so this polls for it. Without enough range
        // the list could not be scrolled far enough to test anything.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 300);
        auto* toggle = page.findChild<QPushButton*>(QStringLiteral("apps-expand-c6"));
        scroll->ensureWidgetVisible(toggle);
        const int scrolled = scroll->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // Two rounds on the same section: the first click opens it, so the button then says "Show
        // less", and the second closes it again.
        for (const QString& shownText : {QStringLiteral("Show less"), QStringLiteral("View all")}) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            scroll = page.findChild<QScrollArea*>(QStringLiteral("apps-scroll"));
            toggle = page.findChild<QPushButton*>(QStringLiteral("apps-expand-c6"));
            QVERIFY(scroll && toggle);
            QCOMPARE(toggle->text(), shownText);
            // Polled, because the position may be settled only after the new content has been laid
            // out. Both rounds compare with the position from before the first click, so a small
            // drift in either one shows.
            QTRY_COMPARE(scroll->verticalScrollBar()->value(), scrolled);
            // Maps the button's corner into the viewport's coordinates. The whole button must lie
            // inside, not just a part of it.
            const QPoint at = toggle->mapTo(scroll->viewport(), QPoint(0, 0));
            QVERIFY2(scroll->viewport()->rect().contains(QRect(at, toggle->size())),
                qPrintable(
                    QStringLiteral("at %1 of %2").arg(at.y()).arg(scroll->viewport()->height())));
        }
    }

    void labelsFallBackToEnglish()
    {
        setInterfaceLanguage(QStringLiteral("bn"));
        MemoryAssets assets;
        // The language must be set before this, as the tiles take their labels while the page is
        // built. The page is never shown and no events are run, so the tiles have to exist as soon
        // as the constructor returns.
        AppsPage page(true, {}, withRegistry(assets));
        QCOMPARE(
            page.findChild<QAbstractButton*>(QStringLiteral("app-/deen/salah"))->accessibleName(),
            QStringLiteral("সালাত"));
        // Its Bengali label is empty text: that is a label, shown as it stands.
        QCOMPARE(
            page.findChild<QAbstractButton*>(QStringLiteral("app-/deen/quran"))->accessibleName(),
            QString());
        // Here the Arabic label is absent, not empty, so the English one takes its place.
        QCOMPARE(appLabel(Json{{"label", {{"en", "Quran"}}}}, QStringLiteral("ar")),
            QStringLiteral("Quran"));
    }

    void aFailedReadOffersTryAgain()
    {
        MemoryAssets assets;
        // The store is still empty, so the first read fails and the page shows its message. The
        // registry goes in afterwards, and only the click on the button makes the page read again.
        AppsPage page(true, {}, assets);
        page.show();
        auto* retry = page.findChild<QPushButton*>(QStringLiteral("state-message-retry"));
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        withRegistry(assets);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("state-message")));
        QVERIFY(page.findChild<QAbstractButton*>(QStringLiteral("app-/zezud")));
    }

    void glyphsAreStrokedInTheirColour()
    {
        WebAppGlyph glyph(QStringLiteral("M1 8 H15"), QColor(0x0F, 0x76, 0x6E));
        glyph.resize(32, 32);
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // `DrawChildren` alone leaves out the window background, which would otherwise fill the
        // image and hide whether a pixel was left transparent.
        glyph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // A horizontal stroke across the middle, 1.5 × 2 = 3 pixels thick; nothing else.
        QCOMPARE(image.pixelColor(16, 16).rgb(), QColor(0x0F, 0x76, 0x6E).rgb());
        QCOMPARE(image.pixelColor(16, 4).alpha(), 0);
        QCOMPARE(registryColor("#0f766e", Qt::black), QColor(0x0F, 0x76, 0x6E));
        // Without the leading "#", or when the value isn't a string at all, the fallback colour is
        // returned.
        QCOMPARE(registryColor("0F766E", Qt::black), QColor(Qt::black));
        QCOMPARE(registryColor(12, Qt::black), QColor(Qt::black));

        // A path that would break out of its attribute stays a path.
        WebAppGlyph hostile(QStringLiteral("M1 1\"/><circle r=\"8"), Qt::red);
        hostile.resize(16, 16);
        QImage other(16, 16, QImage::Format_ARGB32);
        other.fill(Qt::transparent);
        hostile.render(&other, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(other.pixelColor(8, 8).alpha(), 0);
    }
};

// Supplies `main()` with a QApplication, which widgets need. The moc file is included below
// because the `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_MAIN(AppsPageTest)
#include "apps_page_test.moc"

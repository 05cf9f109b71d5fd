// In-app routes and the notice pages: how a path is normalized, which page, tab, person or sheet
// it opens signed in and signed out, and how a notice's blocks are shown.

#include "screens/native_routes.h"

#include "core/assets.h"
#include "core/controller.h"
#include "screens/follow_list.h"
#include "screens/post_detail.h"
#include "screens/public_profile.h"
#include "screens/shell.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/settle.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// An application run for route tests, ready signed in or at the sign-in page. Paths are opened
// from whichever page is the navigator's root at that moment, so the same helpers serve both
// states.
struct Routes : AppRun
{
    // A constructor cannot report failure to QTest, so a failed start aborts the whole program
    // instead of letting each test run on a half-built window.
    explicit Routes(bool signedIn = true)
    {
        if (!(signedIn ? signIn() : start()))
            qFatal("start-up failed");
        AppRun::turns();
    }

    QWidget* rootPage() const { return root()->navigator()->rootPage(); }
    Navigator* navigator() const { return root()->navigator(); }
    // Null when the root page is not the shell, so tests may use it without a check only where the
    // run is signed in.
    HomeShell* shell() const { return qobject_cast<HomeShell*>(rootPage()); }

    // The task that comes back lasts as long as the route does: for a page or the sheet until that
    // is closed, for a shell tab or a person only until it has been opened.
    QCoro::Task<void> open(const QString& path)
    {
        return AppRouteScope::of(rootPage())->open(rootPage(), path);
    }

    // Opens the path, expects the "not available" sheet, closes it and expects the route to end.
    void expectSheet(const QString& path)
    {
        // The task is held and not yet settled: it ends only when the sheet closes, and the click
        // that closes it comes further down.
        auto opened = open(path);
        // No turn of the event loop comes before this check, so the route has to show the sheet
        // before it first suspends. A failed QVERIFY here leaves only this helper; the calling
        // test is marked as failed but goes on.
        QVERIFY2(shown("native-unavailable"), qPrintable(path));
        click("native-unavailable-close");
        QVERIFY(settle(std::move(opened)).ok());
        AppRun::turns();
        QVERIFY(navigator()->overlays().isEmpty());
    }
};

// Notes when a task has ended.
QCoro::Task<void> mark(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    // The task and the flag are taken by value, so the coroutine's frame keeps both after the
    // caller has dropped its own. If the task throws, the flag stays false.
    co_await std::move(task);
    *done = true;
}

// A small asset for noticeBlocks, holding the "terms" document alone. Its "quote" block is there
// to be a kind the page does not know.
QByteArray notices()
{
    return R"({"documents": {
        "terms": [
            {"kind": "h1", "text": "Terms of use"},
            {"kind": "h2", "text": "Your account"},
            {"kind": "li", "text": "Be kind"},
            {"kind": "quote", "text": "An unknown kind"},
            {"kind": "link", "text": "Privacy", "href": "/privacy"}
        ]}})";
}

} // namespace

class NativeRoutesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A leading language and then a leading "app" are dropped, at most one of each and in that
    // order; what is left is split at the slashes.
    void segments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("language then app") << "/bn/app/zezud" << QStringList{"zezud"} << true;
        // Once "app" is dropped no language is looked for, so "en" stays as a segment and the path
        // leads nowhere but to the sheet.
        QTest::newRow("app then language") << "/app/en/zezud" << QStringList{"en", "zezud"} << true;
        // The empty piece after the last slash is kept, which makes this path a different one from
        // "/zezud".
        QTest::newRow("trailing slash") << "/zezud/" << QStringList{"zezud", ""} << true;
        QTest::newRow("query and fragment") << "/zezud?x=1#y" << QStringList{"zezud"} << true;
        // An empty list is a valid result, distinct from the missing value that the invalid rows
        // below expect.
        QTest::newRow("language alone") << "/en" << QStringList{} << true;
        QTest::newRow("root") << "/" << QStringList{} << true;
        // Splitting comes before decoding: "%2F" turns into a slash inside the second segment and
        // does not start a third.
        QTest::newRow("decoded") << "/u/a%20b%2Fc" << QStringList{"u", "a b/c"} << true;
        QTest::newRow("language twice") << "/ar/bn/x" << QStringList{"bn", "x"} << true;
        QTest::newRow("scheme") << "https://tavrin.app/zezud" << QStringList{} << false;
        // A leading slash is not enough: two of them begin a network path with a host, which is
        // refused like a full address.
        QTest::newRow("authority") << "//tavrin.app/zezud" << QStringList{} << false;
        QTest::newRow("relative") << "zezud" << QStringList{} << false;
        QTest::newRow("empty") << "" << QStringList{} << false;
        // clang-format on
    }
    void segments()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, segments);
        QFETCH(bool, valid);
        const std::optional<QStringList> found = appPathSegments(path);
        QCOMPARE(found.has_value(), valid);
        // The list is compared only for valid rows, since a refused path has no value to read.
        if (valid)
            QCOMPARE(*found, segments);
    }

    void destinationsGoToTheShell_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("salah");
        QTest::newRow("language and app") << "/bn/app/zezud" << 2 << false;
        QTest::newRow("query and fragment") << "/zezud?x#y" << 2 << false;
        QTest::newRow("messages") << "/en/zezud/messages" << 3 << false;
        QTest::newRow("profile") << "/more/profile" << 4 << false;
        QTest::newRow("salah") << "/deen/salah" << 0 << true;
    }
    void destinationsGoToTheShell()
    {
        QFETCH(QString, path);
        QFETCH(int, tab);
        QFETCH(bool, salah);
        Routes run;
        // No row expects tab 1, so a route that changed nothing would fail the comparison below.
        run.shell()->select(1);
        // Everything above the shell closes first.
        QPointer<QLabel> page = new QLabel(QStringLiteral("page"));
        auto pushed = run.navigator()->push(page);
        auto sheetOpen = run.navigator()->openSheet(new QLabel(QStringLiteral("sheet")));

        QVERIFY(settle(run.open(path)).ok());
        QTRY_COMPARE(run.shell()->tab(), tab);
        QCOMPARE(run.shell()->salahShown(), salah);
        // The QPointer clears itself when the label is destroyed, so this shows that the page is
        // really gone and not merely hidden.
        QVERIFY(!page);
        QVERIFY(run.navigator()->overlays().isEmpty());
    }

    void otherPathsShowTheSheet_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("language after app") << "/app/en/zezud";
        QTest::newRow("trailing slash") << "/zezud/";
        QTest::newRow("language alone") << "/en";
        QTest::newRow("full address") << "https://tavrin.app/zezud";
        QTest::newRow("network path") << "//tavrin.app/zezud";
        // The post route takes only an id in UUID form, as the post tests below use; "1234" falls
        // through to the sheet.
        QTest::newRow("post id of another form") << "/zezud/post/1234";
        QTest::newRow("reels") << "/zezud/reels";
        QTest::newRow("a conversation") << "/zezud/messages/abc";
        QTest::newRow("unknown") << "/mosques";
        // A plain slash adds a segment, while the encoded one in "/u/a%20b%2Fc" stays within the
        // identifier.
        QTest::newRow("three segments of a person") << "/u/a/b";
    }
    void otherPathsShowTheSheet()
    {
        QFETCH(QString, path);
        Routes run;
        run.expectSheet(path);
        QVERIFY(run.navigator()->pages().isEmpty());
    }

    void pagesOpenAndTheRouteEndsWithThem()
    {
        Routes run;
        // The id ends in a capital E and is compared exactly below, so the route must accept
        // either case and pass the id on unchanged.
        const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950E");
        auto opened = run.open(QStringLiteral("/en/zezud/post/") + id);
        auto* post = qobject_cast<PostDetailPage*>(run.navigator()->pages().value(0));
        QVERIFY(post);
        QCOMPARE(QString::fromStdString(post->postId()), id);
        // Settling the route here would wait for a page that is still open, so a flag tells
        // whether it has ended: not after a turn of the event loop, but soon after the back
        // button.
        auto done = std::make_shared<bool>(false);
        mark(std::move(opened), done);
        AppRun::turns();
        QVERIFY(!*done);
        run.click("page-back");
        QTRY_VERIFY(*done);

        auto following = run.open(QStringLiteral("/zezud/people/following"));
        auto* list = qobject_cast<FollowListPage*>(run.navigator()->pages().value(0));
        QVERIFY(list && list->following());
        QCOMPARE(list->title(), QStringLiteral("People you follow"));
        run.navigator()->closeAll();
        QVERIFY(settle(std::move(following)).ok());
        auto followers = run.open(QStringLiteral("/zezud/people/followers"));
        list = qobject_cast<FollowListPage*>(run.navigator()->pages().value(0));
        QVERIFY(list && !list->following());
    }

    void peopleOpenByTheirDecodedIdentifier()
    {
        Routes run;
        // Unlike a post's route, this one ends while its page stays open, so it can be settled
        // before the page is looked at.
        QVERIFY(settle(run.open(QStringLiteral("/u/a%20b"))).ok());
        auto* person = qobject_cast<PersonProfilePage*>(run.navigator()->pages().value(0));
        QVERIFY(person);
        QCOMPARE(person->identifier(), QStringLiteral("a b"));
        run.navigator()->closeAll();

        // An empty identifier opens nothing, not even the sheet.
        QVERIFY(settle(run.open(QStringLiteral("/people/"))).ok());
        QVERIFY(run.navigator()->pages().isEmpty());
        QVERIFY(run.navigator()->overlays().isEmpty());
    }

    void signedOutOnlyTheNoticesOpen()
    {
        Routes run(false);
        QVERIFY(run.shown("auth-page"));
        auto opened = run.open(QStringLiteral("/en/terms"));
        auto* notice = qobject_cast<NativeNoticePage*>(run.navigator()->pages().value(0));
        QVERIFY(notice);
        QCOMPARE(notice->document(), QStringLiteral("terms"));
        QCOMPARE(notice->title(), QStringLiteral("Terms"));
        run.navigator()->closeAll();
        QVERIFY(settle(std::move(opened)).ok());

        // These three lead somewhere when signed in; signed out, even a well-formed post id gets
        // the sheet.
        run.expectSheet(QStringLiteral("/zezud"));
        run.expectSheet(QStringLiteral("/u/amina"));
        run.expectSheet(QStringLiteral("/zezud/post/0f8fad5b-d9cb-469f-a165-70867728950e"));
    }

    void noticeBlocks()
    {
        MemoryAssets assets;
        assets.add(QStringLiteral("assets/data/native-notices.json"), notices());
        NativeNoticePage page(QStringLiteral("terms"), assets);
        // The page is given a size and shown so that its layout has placed the labels before their
        // distance is measured.
        page.resize(800, 1200);
        page.show();
        QCOMPARE(page.title(), QStringLiteral("Terms"));
        const auto text = [&](const char* name) {
            // A missing label gives a text that matches no expectation, so the comparison fails
            // with a readable message instead of following a null pointer.
            auto* label = page.findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->property("plainText").toString() : QStringLiteral("<none>");
        };
        QCOMPARE(text("native-notice-h1"), QStringLiteral("Terms of use"));
        QCOMPARE(text("native-notice-li"), QStringLiteral("• Be kind"));
        // An unknown kind is a paragraph.
        QCOMPARE(text("native-notice-p"), QStringLiteral("An unknown kind"));
        auto* h1 = page.findChild<QLabel*>(QStringLiteral("native-notice-h1"));
        auto* h2 = page.findChild<QLabel*>(QStringLiteral("native-notice-h2"));
        QCOMPARE(h1->font().pixelSize(), 26);
        // QRect's bottom() is top + height - 1, hence the extra 1: a title at 0 that is 30 high
        // has its bottom at 29, and a heading at 62 then gives 62 - 29 - 1 = 32.
        QCOMPARE(h2->font().pixelSize(), 21);
        // 12 below the title, 20 above the section heading.
        QCOMPARE(h2->geometry().top() - h1->geometry().bottom() - 1, 32);
        QVERIFY(h1->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(h1->layoutDirection(), Qt::LeftToRight);
        auto* link = page.findChild<QPushButton*>(QStringLiteral("native-notice-link"));
        QVERIFY(link);
        QCOMPARE(link->property("href").toString(), QStringLiteral("/privacy"));
    }

    // An asset that is missing or cannot be parsed shows the failure message; a readable one that
    // merely lacks the document shows neither message nor paragraph.
    void noticeFailures_data()
    {
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<bool>("failed");
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("not JSON") << QByteArray("{nope") << true;
        QTest::newRow("no such document") << QByteArray(R"({"documents": {}})") << false;
    }
    void noticeFailures()
    {
        QFETCH(QByteArray, asset);
        QFETCH(bool, failed);
        MemoryAssets assets;
        // The empty row adds no asset at all, which tests a missing file and not an empty one.
        if (!asset.isEmpty())
            assets.add(QStringLiteral("assets/data/native-notices.json"), asset);
        NativeNoticePage page(QStringLiteral("privacy"), assets);
        QCOMPARE(page.title(), QStringLiteral("Privacy"));
        QCOMPARE(bool(page.findChild<QWidget*>(QStringLiteral("state-message"))), failed);
        QVERIFY(!page.findChild<QLabel*>(QStringLiteral("native-notice-p")));
    }

    void theShippedNoticesHaveEveryDocument()
    {
        for (const char* name : {"privacy", "terms", "about"}) {
            // With no assets passed in, the page reads the application's own, so this fails if a
            // shipped document loses its title or its links.
            NativeNoticePage page(QString::fromLatin1(name));
            QVERIFY2(page.findChild<QLabel*>(QStringLiteral("native-notice-h1")), name);
            QVERIFY(
                !page.findChildren<QPushButton*>(QStringLiteral("native-notice-link")).isEmpty());
        }
        QCOMPARE(NativeNoticePage(QStringLiteral("about")).title(), QStringLiteral("Help"));
        // A name with no title of its own falls back to "Help", the title "about" has too.
        QCOMPARE(NativeNoticePage(QStringLiteral("other")).title(), QStringLiteral("Help"));
    }
};

QTEST_MAIN(NativeRoutesTest)
#include "native_routes_test.moc"

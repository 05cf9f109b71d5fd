// The decision for one host name: always-allowed hosts, prayer-lock windows, encrypted-DNS
// bypass hosts, categories, own sites, daily windows and safe-search redirects, in that order.

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/protection/catalogue.h"
#include "core/protection/policy.h"

#include <atomic>
#include <thread>

using namespace std::chrono;

namespace {

// Locks and prayer windows are built from this fixed instant, so no result depends on the real
// clock.
const Instant T = Instant(seconds(1'717'200'000));

// A state from the compact text "categories|sites", each a comma list of keys, where a key may
// carry a daily window as "key@start-end" (minutes).
ProtectionState stateOf(const QString& spec)
{
    // The bar is expected even when a side is empty: "|" gives two empty lists, "music|"
    // categories alone and "|example.com" sites alone.
    const auto parts = spec.split('|');
    const auto rules = [](const QString& list) {
        RuleMap map;
        // Skipping empty parts turns an empty list into an empty map; otherwise it would yield a
        // rule with an empty key.
        for (const auto& item : list.split(',', Qt::SkipEmptyParts)) {
            const auto pieces = item.split('@');
            std::optional<DailyWindow> window;
            if (pieces.size() > 1) {
                const auto bounds = pieces[1].split('-');
                // "gambling@1320-360" gives the bounds 1320 and 360, that is 22:00 to 06:00.
                window = DailyWindow(bounds[0].toInt(), bounds[1].toInt());
            }
            // Keys go in as they are listed, and several rows depend on that order. The week's
            // lock is the same throughout, since these tests vary keys and windows, not locks.
            map.set(utf8(pieces[0]), Rule{DurationLock::start(LockDuration::week, T), window});
        }
        return map;
    };
    // copyWith() takes the maps as they are, so a state can hold a key such as "knitting", which
    // enableCategory() refuses. value() gives an empty text for a missing part.
    return ProtectionState().copyWith(
        {.categories = rules(parts.value(0)), .sites = rules(parts.value(1))});
}

// Flattens a decision into one comparable text. A redirect is looked at first, then whether the
// host is blocked, and only a blocked one has its reason and detail read.
QString shown(const Decision& decision)
{
    if (decision.redirect)
        return "redirect " + qstr(*decision.redirect);
    if (!decision.blocked)
        return "allow";
    // The words are picked by the numeric value of the reason, so their order must follow the
    // enumeration; reordering one without the other makes rows fail with the wrong word.
    static const char* const reasons[] = {"prayer", "category", "own", "bypass"};
    // value() throws if a blocked decision carries no detail, so a missing detail ends in a
    // failure and not in a blank text.
    return QString("%1 %2").arg(reasons[int(*decision.reason)], qstr(decision.detail.value()));
}

} // namespace

// The tables name a state in the short form of stateOf(), run it through decide() and compare the
// text from shown(). Rows in which two steps would both match pin which one comes first. The
// catalogue is shared by the whole process, so a test that replaces it has to put it back.
class ProtectionDecisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The test that swaps catalogues ends each round with a
    // reset, so later tests find the same one.
    void initTestCase() { resetCatalogue(); }

    void decide_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("inWindow"); // a Fajr prayer-lock window is active
        QTest::addColumn<int>("hour"); // local time of day
        QTest::addColumn<QString>("expected");

        // A name with a single label is let through before the prayer window is considered,
        // although one is active in this row.
        QTest::newRow("not a host") << "pornography|example.com"
                                    << "localhost" << true << 12 << "allow";
        QTest::newRow("nothing on") << "|"
                                    << "pornhub.com" << false << 12 << "allow";
        QTest::newRow("own site") << "|example.com"
                                  << "example.com" << false << 12 << "own example.com";
        // Case and the closing dot are ignored and parent names are tried; the detail names the
        // rule that matched, not the host that was asked for.
        QTest::newRow("own subdomain") << "|example.com"
                                       << "A.b.Example.COM." << false << 12 << "own example.com";
        // A match must fall on a label boundary, so sharing the ending "example.com" is not
        // enough.
        QTest::newRow("own, no dot before") << "|example.com"
                                            << "xexample.com" << false << 12 << "allow";
        QTest::newRow("own parent not listed") << "|b.example.com"
                                               << "example.com" << false << 12 << "allow";
        // The order in the state decides, not the more specific name; the next row swaps the two
        // sites and gets the other answer.
        QTest::newRow("first own site in order")
            << "|b.example.com,example.com"
            << "a.b.example.com" << false << 12 << "own b.example.com";
        QTest::newRow("first own site in order, other order")
            << "|example.com,b.example.com"
            << "a.b.example.com" << false << 12 << "own example.com";
        // The first rule covers 01:00 to 02:00. At noon it is passed over and the search goes on,
        // instead of ending in "allow".
        QTest::newRow("own site outside its window falls to the next")
            << "|b.example.com@60-120,example.com"
            << "a.b.example.com" << false << 12 << "own example.com";
        QTest::newRow("category") << "pornography|"
                                  << "cdn.pornhub.com" << false << 12 << "category pornography";
        QTest::newRow("category before own site")
            << "gambling|bet365.com"
            << "bet365.com" << false << 12 << "category gambling";
        QTest::newRow("first category in order")
            << "music,youtube|"
            << "music.youtube.com" << false << 12 << "category music";
        QTest::newRow("unknown category key skipped")
            << "knitting,gambling|"
            << "bwin.com" << false << 12 << "category gambling";
        // 23:00 is minute 1380, past the start at 1320, so the window that runs over midnight
        // covers it. Noon, minute 720, is neither from 1320 on nor before 360.
        QTest::newRow("night rule at 23:00") << "gambling@1320-360|"
                                             << "bwin.com" << false << 23 << "category gambling";
        QTest::newRow("night rule at noon") << "gambling@1320-360|"
                                            << "bwin.com" << false << 12 << "allow";
        QTest::newRow("night site at noon") << "|example.com@1320-360"
                                            << "example.com" << false << 12 << "allow";
        // No rule is needed for this: an active window blocks an ordinary host, and the detail is
        // the window's prayer key.
        QTest::newRow("prayer blocks everything") << "|"
                                                  << "example.org" << true << 12 << "prayer fajr";
        QTest::newRow("prayer before own site") << "|example.org"
                                                << "example.org" << true << 12 << "prayer fajr";
        QTest::newRow("prayer spares connectivity test")
            << "pornography|"
            << "www.msftconnecttest.com" << true << 12 << "allow";
        QTest::newRow("prayer spares updates")
            << "|"
            << "download.windowsupdate.com" << true << 12 << "allow";
        QTest::newRow("always allowed beats own site")
            << "|msftconnecttest.com"
            << "msftconnecttest.com" << false << 12 << "allow";
        // The bypass step needs a managed category to be on, such as gambling; with music alone, a
        // suggested one, the same host is allowed.
        QTest::newRow("bypass with managed on")
            << "gambling|"
            << "dns.google" << false << 12 << "bypass secure_dns";
        QTest::newRow("bypass subdomain")
            << "dating|"
            << "mozilla.cloudflare-dns.com" << false << 12 << "bypass secure_dns";
        QTest::newRow("bypass with suggested only") << "music|"
                                                    << "dns.google" << false << 12 << "allow";
        // It matters that the managed rule is on, not that its window covers the moment: 60-120 is
        // over by noon, yet the host stays blocked.
        QTest::newRow("bypass with a managed rule outside its window")
            << "gambling@60-120|"
            << "dns.google" << false << 12 << "bypass secure_dns";
        QTest::newRow("safe search www")
            << "pornography|"
            << "www.google.com" << false << 12 << "redirect forcesafesearch.google.com";
        QTest::newRow("safe search bare")
            << "pornography|"
            << "google.com" << false << 12 << "redirect forcesafesearch.google.com";
        QTest::newRow("safe search Bangladesh")
            << "pornography|"
            << "www.google.com.bd" << false << 12 << "redirect forcesafesearch.google.com";
        QTest::newRow("safe search second engine")
            << "pornography|"
            << "WWW.BING.COM." << false << 12 << "redirect strict.bing.com";
        QTest::newRow("safe search third engine")
            << "pornography|"
            << "duckduckgo.com" << false << 12 << "redirect safe.duckduckgo.com";
        QTest::newRow("safe search video api")
            << "pornography|"
            << "youtubei.googleapis.com" << false << 12 << "redirect restrict.youtube.com";
        QTest::newRow("safe search video no-cookie")
            << "pornography|"
            << "www.youtube-nocookie.com" << false << 12 << "redirect restrict.youtube.com";
        // Redirects look up the exact host, not its parents, so a subdomain of google.com is left
        // alone.
        QTest::newRow("image host is no key") << "pornography|"
                                              << "images.google.com" << false << 12 << "allow";
        // The target of a redirect is not itself redirected, so a lookup of it cannot go round in
        // a circle.
        QTest::newRow("safe host itself") << "pornography|"
                                          << "forcesafesearch.google.com" << false << 12 << "allow";
        QTest::newRow("no safe search without the category")
            << "gambling|"
            << "www.google.com" << false << 12 << "allow";
        // Blocking comes before redirecting: with the category off, this host would be a
        // safe-search case.
        QTest::newRow("video category before safe search")
            << "pornography,youtube|"
            << "www.youtube.com" << false << 12 << "category youtube";
    }

    void decide()
    {
        QFETCH(QString, state);
        QFETCH(QString, host);
        QFETCH(bool, inWindow);
        QFETCH(int, hour);
        QFETCH(QString, expected);
        // A window that is passed in counts as active, because decide() receives no instant to
        // test it against. That is why rows at hour 12 still block with a window of ten minutes
        // from T.
        std::optional<PrayerLockWindow> window;
        if (inWindow)
            window = PrayerLockWindow("fajr", T, T + minutes(10));
        const auto decision
            = stateOf(state).decide(utf8(host), window, CivilDateTime(2024, 6, 1, hour, 0));
        QCOMPARE(shown(decision), expected);
    }

    void namesNotInNormalForm_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<QString>("expected");

        // Five labels of 60 make 300 characters and the four dots 304. Each label is within the 63
        // that DNS permits, so the total length is what puts the name out of normal form.
        const QString longLabels = QStringList(5, QString(60, 'a')).join('.'); // 304 characters
        // clang-format off
        QTest::newRow("bang under an own site") << "|example.com" << "x!.example.com" << false << "own example.com";
        QTest::newRow("blank under an own site") << "|example.com" << "a b.example.com" << false << "own example.com";
        QTest::newRow("star under a category") << "pornography|" << "*.pornhub.com" << false << "category pornography";
        QTest::newRow("odd label deeper down") << "|example.com" << "www.x!.cdn.example.com." << false << "own example.com";
        QTest::newRow("over 253 characters") << "|example.com" << longLabels + ".example.com" << false << "own example.com";
        // Cutting at the colon would leave "allowed.org", which no rule lists. The expected answer
        // shows that the parent after the odd label is matched instead.
        QTest::newRow("port cut off a parent") << "|example.com" << "allowed.org:.example.com" << false << "own example.com";
        QTest::newRow("under a bypass host") << "gambling|" << "x!.dns.google" << false << "bypass secure_dns";
        QTest::newRow("unlisted parent") << "|example.com" << "x!.example.org" << false << "allow";
        QTest::newRow("no parent in normal form") << "|example.com" << "x!.y!" << false << "allow";
        // Blocking rules reach an odd name through its parents, but a redirect needs the host
        // itself, so this one is neither blocked nor redirected.
        QTest::newRow("under a safe-search host, not redirected") << "pornography|" << "x!.www.google.com" << false << "allow";
        QTest::newRow("prayer window") << "|" << "x!.example.org" << true << "prayer fajr";
        QTest::newRow("prayer window, no parent in normal form") << "|" << "*.y!" << true << "prayer fajr";
        // The exemption of an always allowed host does not pass down to an odd name beneath it
        // during a prayer window.
        QTest::newRow("prayer window, always allowed parent") << "|" << "*.msftconnecttest.com" << true << "prayer fajr";
        // Without a dot the name is treated like "localhost" and let through, odd character or
        // not.
        QTest::newRow("prayer window, one odd label") << "|" << "x!" << true << "allow";
        // Were the name cut at the colon, it would become an always allowed host and get past the
        // window.
        QTest::newRow("prayer window, port cut off an allowed host") << "|" << "msftconnecttest.com:.example.org" << true << "prayer fajr";
        // clang-format on
    }
    void namesNotInNormalForm()
    {
        QFETCH(QString, state);
        QFETCH(QString, host);
        QFETCH(bool, inWindow);
        QFETCH(QString, expected);
        std::optional<PrayerLockWindow> window;
        if (inWindow)
            window = PrayerLockWindow("fajr", T, T + minutes(10));
        const auto decision
            = stateOf(state).decide(utf8(host), window, CivilDateTime(2024, 6, 1, 12, 0));
        QCOMPARE(shown(decision), expected);
    }

    void serviceDomainAlwaysAllowed()
    {
        // Taken from the list so that the name is not repeated here; the list must not be empty.
        // The host is then also made an own site and a prayer window is passed, so two later steps
        // would each block it.
        const auto service = alwaysAllowedHostNames().front();
        const auto state = stateOf("|" + qstr(service));
        const auto window = PrayerLockWindow("isha", T, T + minutes(15));
        QVERIFY(!state.decide("www." + service, window, CivilDateTime(2024, 6, 1, 20)).blocked);
    }

    void decisionsWhileTheCatalogueChanges()
    {
        // The DNS filter decides on its own thread while synchronisation replaces the catalogue.
        const auto state = stateOf("music|");
        const CivilDateTime noon(2024, 6, 1, 12);
        // The replacement holds a single music category with another domain. Under it
        // open.spotify.com is allowed and a.tunes.example blocked; under the built-in catalogue it
        // is the reverse, so both answers are valid for both hosts.
        const auto other = Category::fromJson(
            Json::parse(R"({"key":"music","tier":"suggested","domains":["tunes.example"]})"));
        std::atomic<bool> done = false;
        std::atomic<int> unexpected = 0;
        // The thread borrows the test's locals, so it must be joined before they go out of scope.
        // No check that can return early may stand between here and the join, since destroying a
        // running std::thread ends the program. Surprises are therefore counted and compared
        // afterwards.
        std::thread filter([&] {
            while (!done) {
                // Each decision sees one catalogue or the other, whole.
                for (const char* host : {"open.spotify.com", "a.tunes.example"}) {
                    const auto answer = shown(state.decide(host, std::nullopt, noon));
                    if (answer != "allow" && answer != "category music")
                        ++unexpected;
                }
            }
        });
        // How the threads interleave is up to the scheduler; the many rounds make an overlap
        // likely but do not prove the absence of a race.
        for (int i = 0; i < 2000; ++i) {
            useCatalogue({*other});
            resetCatalogue();
        }
        // Must come before the join, which would otherwise wait for a loop that does not end.
        done = true;
        filter.join();
        QCOMPARE(unexpected.load(), 0);
        // The last round ended with a reset, so the built-in music list applies again.
        QCOMPARE(shown(state.decide("open.spotify.com", std::nullopt, noon)), "category music");
    }

    void managedAndSafeSearch_data()
    {
        QTest::addColumn<QString>("categories");
        QTest::addColumn<bool>("managed");
        QTest::addColumn<bool>("safeSearch");
        QTest::newRow("none") << "" << false << false;
        QTest::newRow("suggested") << "music,games" << false << false;
        // One managed category among others is enough, while safe search hangs on the pornography
        // category and stays off here.
        QTest::newRow("managed") << "music,occult" << true << false;
        QTest::newRow("enforcing") << "pornography" << true << true;
        // A key the catalogue does not know counts towards neither answer.
        QTest::newRow("unknown key") << "knitting" << false << false;
    }

    void managedAndSafeSearch()
    {
        QFETCH(QString, categories);
        QFETCH(bool, managed);
        QFETCH(bool, safeSearch);
        const auto state = stateOf(categories + "|");
        QCOMPARE(state.anyManaged(), managed);
        QCOMPARE(state.safeSearch(), safeSearch);
    }
};

QTEST_GUILESS_MAIN(ProtectionDecisionTest)
#include "protection_decision_test.moc"

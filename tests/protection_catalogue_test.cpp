// Host names and the category catalogue: the normal form, host sets with parent matching, the
// service's category format, the merge of catalogues and the built-in content.

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/protection/catalogue.h"
#include "core/protection/domains.h"
#include "core/protection/policy.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

QString shown(const std::optional<std::string>& text)
{
    return text ? qstr(*text) : QStringLiteral("<none>");
}

// The order is kept, so comparing two key lists checks where a category stands as well as whether
// it is there.
std::vector<std::string> keysOf(const std::vector<Category>& categories)
{
    std::vector<std::string> keys;
    for (const auto& category : categories)
        keys.push_back(category.key());
    return keys;
}

// For texts that must be readable: value() throws if fromJson refuses one, so a broken fixture
// stops the test at once. Refusals are tested by calling fromJson directly.
Category serviceCategory(const std::string& json)
{
    return Category::fromJson(Json::parse(json)).value();
}

} // namespace

// The slots share one piece of state, the process-wide active catalogue, which useCatalogue
// changes and resetCatalogue puts back. Slots ending in _data supply the rows for the slot of the
// same name, which Qt Test runs once per row.
class ProtectionCatalogueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a catalogue set by one
    // test, including categories carried over from earlier changes, is not seen by the next.
    void init() { resetCatalogue(); }
    void cleanupTestCase() { resetCatalogue(); }

    void normaliseHost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normal");
        const QString none = "<none>";
        QTest::newRow("plain") << "example.com"
                               << "example.com";
        QTest::newRow("everything") << " \tHTTPS://WWW.Example.COM.:8080/path?q=1 "
                                    << "example.com";
        QTest::newRow("trailing dots") << "example.com.."
                                       << "example.com";
        QTest::newRow("www once") << "www.www.example.com"
                                  << "www.example.com";
        QTest::newRow("www alone") << "www." << none;
        QTest::newRow("www and a label") << "www.com" << none;
        QTest::newRow("single label") << "localhost" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blank") << "   " << none;
        // An underscore is accepted, although host names in the strict sense do not have one; DNS
        // names such as this do.
        QTest::newRow("underscore") << "_dmarc.example.com"
                                    << "_dmarc.example.com";
        QTest::newRow("inner hyphen") << "my-site.example"
                                      << "my-site.example";
        QTest::newRow("leading hyphen") << "-bad.example" << none;
        QTest::newRow("trailing hyphen") << "bad-.example" << none;
        QTest::newRow("empty label") << "a..example" << none;
        // DNS allows at most 63 bytes in a label; this row and the next stand on either side of
        // that limit.
        QTest::newRow("label of 63") << QString(63, 'a') + ".com" << QString(63, 'a') + ".com";
        QTest::newRow("label of 64") << QString(64, 'a') + ".com" << none;
        // 61 + 63 + 63 + 63 letters and three dots make 253, the longest name accepted.
        const QString name253 = QString(61, 'a') + "." + QString(63, 'b') + "." + QString(63, 'c')
            + "." + QString(63, 'd');
        QTest::newRow("name of 253") << name253 << name253;
        // The extra letter makes the first label 62 long, which is still allowed, so the row fails
        // on the total length of 254 alone.
        QTest::newRow("name of 254") << "e" + name253 << none;
        QTest::newRow("ipv6 with port") << "[2001:db8::1]:53" << none;
        // Four numeric labels pass as a host name once the port is cut off, unlike the bracketed
        // address above.
        QTest::newRow("ipv4 with port") << "127.0.0.1:53"
                                        << "127.0.0.1";
        // User info is not stripped the way a scheme or port is, so the "@" stays and the name is
        // refused.
        QTest::newRow("user info") << "user@example.com" << none;
        QTest::newRow("non-ascii") << QString::fromUtf8("bücher.de") << none;
        // U+212A is not ASCII, but its lower case is the plain letter k. Lower-casing therefore
        // has to know Unicode and come before non-ASCII characters are refused.
        QTest::newRow("kelvin sign lower-cases to ascii")
            << QString::fromUtf8("\u212Aitten.com") << "kitten.com";
        // An ideographic space in front and a no-break space behind: trimming covers Unicode
        // blanks, not just the ASCII ones.
        QTest::newRow("unicode blanks")
            << QString::fromUtf8("\u3000example.com\u00A0") << "example.com";
        QTest::newRow("scheme only") << "https://" << none;
        // The host is what stands before the first slash, which here is nothing.
        QTest::newRow("path only") << "/example.com" << none;
        // What the scheme, path and port take away cannot make the rest fail, however odd or
        // long it was.
        QTest::newRow("odd scheme") << "ht!tp://Example.com"
                                    << "example.com";
        QTest::newRow("scheme with empty labels") << "a..b://example.com"
                                                  << "example.com";
        QTest::newRow("long path") << "https://example.com/" + QString(300, 'a') << "example.com";
        QTest::newRow("www before a scheme") << "www.x://y.com"
                                             << "y.com";
        // The colon goes even when no digits follow it.
        QTest::newRow("empty port") << "www.example.com:"
                                    << "example.com";
        // A closing bracket before the colon stops the port from being cut, so bracket and colon
        // both stay and the name is refused.
        QTest::newRow("bracket keeps the port") << "x.com]:80" << none;
        QTest::newRow("inner blank") << "a b.com" << none;
    }

    void normaliseHost()
    {
        QFETCH(QString, text);
        QFETCH(QString, normal);
        // The leading :: is needed because this slot has the same name as the function it tests
        // and would hide it.
        QCOMPARE(shown(::normaliseHost(utf8(text))), normal);
    }

    void domainSetMatchesParents_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("entry");
        QTest::newRow("itself") << "example.com"
                                << "example.com";
        QTest::newRow("three levels below") << "a.b.c.example.com"
                                            << "example.com";
        // Both "deep.example.com" and "example.com" are listed. The longer one is expected, so the
        // search has to go from the full name towards its parents and stop at the first hit.
        QTest::newRow("nearest parent") << "x.deep.example.com"
                                        << "deep.example.com";
        QTest::newRow("normalised first") << "HTTP://WWW.Deep.Example.com/x"
                                          << "deep.example.com";
        // Parents are found at dots. A plain comparison of endings would wrongly match
        // "example.com" here.
        QTest::newRow("same ending, no dot") << "xexample.com"
                                             << "<none>";
        QTest::newRow("parent not listed") << "com"
                                           << "<none>";
        QTest::newRow("other") << "example.org"
                               << "<none>";
        // "localhost" is among the names given to the set, but it has no normal form, so it is
        // neither stored nor found.
        QTest::newRow("not a host") << "localhost"
                                    << "<none>";
        QTest::newRow("listed in another form") << "sub.foo.co.uk"
                                                << "foo.co.uk";
    }

    void domainSetMatchesParents()
    {
        QFETCH(QString, host);
        QFETCH(QString, entry);
        // Six names leave three entries: "not a host" and "localhost" have no normal form, and the
        // second "example.com" is a duplicate.
        const DomainSet set(std::vector<std::string>{"example.com", "Deep.Example.com",
            "https://www.foo.co.uk/", "not a host", "localhost", "example.com"});
        QCOMPARE(set.size(), size_t(3));
        QCOMPARE(shown(set.match(utf8(host))), entry);
        QCOMPARE(set.contains(utf8(host)), entry != "<none>");
    }

    void largeDomainSet()
    {
        // Enough names to grow the table many times over.
        std::vector<std::string> names;
        // The running number makes each name distinct, so the size must equal the number of names.
        // The last label varies from example0 to example6.
        for (int i = 0; i < 50'000; ++i)
            names.push_back("site" + std::to_string(i) + ".example" + std::to_string(i % 7));
        const DomainSet set(names);
        QCOMPARE(set.size(), names.size());
        // Steps of 7 give i % 7 == 0, so the probes all end in ".example0". For i = 7,
        // "deep.sub.site7.example0" must climb two levels to "site7.example0".
        for (int i = 0; i < 50'000; i += 7) {
            const auto name = names[size_t(i)];
            QCOMPARE(shown(set.match("deep.sub." + name)), qstr(name));
            QVERIFY(!set.contains("site" + std::to_string(i) + ".other"));
        }
        // Thousands of listed names lie below "example0", but a parent does not become an entry
        // through its children.
        QVERIFY(!set.contains("example0"));
        QVERIFY(!DomainSet().contains("example.com"));
    }

    void domainSetOfSubdomainsAndLongNames()
    {
        // Listed subdomains whose parents are not listed, parents listed only after their
        // subdomains, and names too long to sit beside others: the table grows well past what
        // the texts promised.
        const auto site = [](int i) { return "site" + std::to_string(i) + ".example"; };
        // Two labels of 60 letters plus the number and ".example" give at most 133 characters,
        // within the limits for a label and a name. The number keeps the names distinct, since the
        // letter repeats after 20.
        const auto longName = [](int i) {
            return std::string(60, 'a') + "." + std::string(60, char('b' + i % 20)) + "."
                + std::to_string(i) + ".example";
        };
        std::vector<std::string> names;
        for (int i = 0; i < 20'000; ++i)
            names.push_back("x.y." + site(i));
        // Each fifth site is listed itself, 4,000 in all, and only after its subdomain is already
        // in the list.
        for (int i = 0; i < 20'000; i += 5)
            names.push_back(site(i));
        for (int i = 0; i < 500; ++i)
            names.push_back(longName(i));
        names.push_back("X.Y." + site(0)); // listed before in another form
        const DomainSet set(names);
        // The last name normalises to "x.y.site0.example", which is already there, so it adds
        // nothing to the sum.
        QCOMPARE(set.size(), size_t(20'000 + 4'000 + 500));
        for (int i = 0; i < 20'000; i += 3) {
            QCOMPARE(shown(set.match("q.x.y." + site(i))), qstr("x.y." + site(i)));
            // For i = 15 the site is listed and answers for the names below it. For i = 3 just
            // "x.y.site3.example" is listed, so "y.site3.example", between the entry and its site,
            // must find nothing.
            const QString parent = i % 5 == 0 ? qstr(site(i)) : QString("<none>");
            QCOMPARE(shown(set.match("y." + site(i))), parent);
            QCOMPARE(shown(set.match("z." + site(i))), parent);
            QCOMPARE(shown(set.match(site(i))), parent);
        }
        for (int i = 0; i < 500; i += 7) {
            QCOMPARE(shown(set.match("www.cdn." + longName(i))), qstr(longName(i)));
            // "7.example" is the parent of a listed long name but is not listed itself.
            QVERIFY(!set.contains(std::to_string(i) + ".example"));
        }
    }

    // A category needs a key that is text and a tier spelled exactly "managed" or "suggested".
    // Anything else gives no category, and even a valid object is refused when wrapped in an
    // array.
    void categoryFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("read");
        QTest::newRow("minimal") << R"({"key":"k","tier":"managed"})" << true;
        QTest::newRow("suggested") << R"({"key":"k","tier":"suggested"})" << true;
        QTest::newRow("no key") << R"({"tier":"managed"})" << false;
        QTest::newRow("numeric key") << R"({"key":1,"tier":"managed"})" << false;
        QTest::newRow("unknown tier") << R"({"key":"k","tier":"Managed"})" << false;
        QTest::newRow("no tier") << R"({"key":"k"})" << false;
        QTest::newRow("array") << R"([{"key":"k","tier":"managed"}])" << false;
    }

    void categoryFromJson()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QCOMPARE(Category::fromJson(Json::parse(utf8(json))).has_value(), read);
    }

    void categoryFields()
    {
        // Mixes good values with wrong types, to show that a bad optional field falls back or is
        // dropped without losing the category.
        const auto category = serviceCategory(
            R"({"key":"cards","tier":"suggested","labels":{"bn":"তাস","en":"Cards","n":2},)"
            R"("icon":7,"safe_search":"true","contested":true,)"
            R"("domains":["Cards.example",5,"bad host","www.cards.example"],)"
            R"("evidence":[{"reference":"Quran 5:90","meaning_en":"Avoid it.",)"
            R"("meaning_ar":"اجتنبوه","meaning_bn":"","meaning_en_extra":"x"},)"
            R"({"meaning_en":"no reference"},{"reference":"Other","meaning_en":null}]})");
        QCOMPARE(qstr(category.key()), "cards");
        QCOMPARE(qstr(category.label()), "Cards");
        // The numeric label is kept as the text "2", so three labels remain.
        QCOMPARE(category.labels().size(), size_t(3));
        QCOMPARE(qstr(std::string(*textFor(category.labels(), "n"))), "2");
        QCOMPARE(category.tier(), Tier::suggested);
        // An icon that is not text falls back to "shield".
        QCOMPARE(qstr(category.icon()), "shield");
        // The text "true" is not the boolean true, so safe search stays off.
        QCOMPARE(category.safeSearch(), SafeSearch::none);
        QVERIFY(category.contested());
        QVERIFY(!category.seed());
        // The number is dropped, but texts stay as written, even "bad host". Normalising and
        // discarding bad names happens when a DomainSet is built.
        QCOMPARE(category.domains(),
            (std::vector<std::string>{"Cards.example", "bad host", "www.cards.example"}));
        // The entry without a reference is dropped. The one whose meaning is null stays, with an
        // empty meaning.
        QCOMPARE(category.evidence().size(), size_t(2));
        QCOMPARE(category.evidence()[0].meaningEn, std::string("Avoid it."));
        // The empty Bengali meaning is left out, and "meaning_en_extra" is not taken for a
        // language.
        const LanguageTexts meanings{{"en", "Avoid it."}, {"ar", "اجتنبوه"}};
        QCOMPARE(category.evidence()[0].meanings, meanings);
        QCOMPARE(category.evidence()[1].meaningEn, std::string());

        const auto unlabelled = serviceCategory(
            R"({"key":"bets","tier":"managed","icon":"casino","safe_search":true})");
        // Without labels the key serves as the label.
        QCOMPARE(qstr(unlabelled.label()), "bets");
        QCOMPARE(qstr(unlabelled.icon()), "casino");
        QCOMPARE(unlabelled.safeSearch(), SafeSearch::enforce);
        QVERIFY(!unlabelled.contested());
    }

    void useCatalogueMergesByKey()
    {
        const auto builtIn = keysOf(builtInCatalogue());
        // "music" is given twice and also exists in the built-in catalogue, so both kinds of clash
        // are covered.
        useCatalogue({serviceCategory(R"({"key":"music","tier":"suggested",)"
                                      R"("labels":{"en":"Songs"},"domains":["tunes.example"]})"),
            serviceCategory(R"({"key":"cards","tier":"managed","domains":["cards.example"]})"),
            serviceCategory(R"({"key":"music","tier":"suggested","labels":{"en":"Audio"},)"
                            R"("domains":["audio.example"]})")});
        auto expected = builtIn;
        // Expected order: the given categories by first appearance, then the built-in ones that
        // were not replaced. The erase relies on "music" being built in, since erasing end() is
        // undefined.
        expected.erase(std::find(expected.begin(), expected.end(), "music"));
        expected.insert(expected.begin(), {"music", "cards"});
        QCOMPARE(keysOf(activeCatalogue()), expected);
        // Of two entries with the same key the later one wins, though it keeps the place of the
        // first.
        QCOMPARE(qstr(categoryFor("music")->label()), "Audio");
        QVERIFY(!categoryFor("music")->seed());

        // A later catalogue that no longer lists "cards" keeps it while the application runs.
        useCatalogue({serviceCategory(R"({"key":"gossip","tier":"suggested"})")});
        QCOMPARE(keysOf(activeCatalogue())[0], std::string("gossip"));
        QVERIFY(categoryFor("cards"));
        QVERIFY(!categoryFor("knitting"));

        // A reset also forgets "cards", which a plain change of catalogue would have carried
        // along.
        resetCatalogue();
        QCOMPARE(keysOf(activeCatalogue()), builtIn);
    }

    void newCatalogueEmptiesTheSetCache()
    {
        const auto on = *ProtectionState().enableCategory("music", LockDuration::open, {}).state();
        // A fixed time keeps the decisions independent of the clock.
        const CivilDateTime noon(2024, 6, 1, 12);
        // This first decision uses the built-in hosts of "music", so a host set for that key has
        // been in use before the catalogue changes. Without it the checks below would not show
        // that an old set is replaced.
        QCOMPARE(on.decide("open.spotify.com", std::nullopt, noon).detail,
            std::optional<std::string>("music"));
        useCatalogue(
            {serviceCategory(R"({"key":"music","tier":"suggested","domains":["tunes.example"]})")});
        // The same state object is asked again: it has "music" switched on by key, and the hosts
        // behind that key come from the catalogue active at the time of the call.
        QVERIFY(!on.decide("open.spotify.com", std::nullopt, noon).blocked);
        QVERIFY(on.decide("a.tunes.example", std::nullopt, noon).blocked);
    }

    void whatTheAccessorsGiveOutlivesACatalogueChange()
    {
        useCatalogue({serviceCategory(R"({"key":"music","tier":"suggested",)"
                                      R"("labels":{"en":"Songs"},"domains":["tunes.example"]})")});
        // All three are taken while "Songs" is active and held across two changes; the checks
        // below must still see that version.
        const auto category = categoryFor("music");
        const auto set = domainSetFor("music");
        const auto catalogue = activeCatalogue();
        QVERIFY(category && set);

        // The snapshot they came from is dropped by the next change.
        useCatalogue({serviceCategory(R"({"key":"music","tier":"managed",)"
                                      R"("labels":{"en":"Audio"},"domains":["audio.example"]})")});
        resetCatalogue();

        QCOMPARE(qstr(category->label()), "Songs");
        QCOMPARE(shown(set->match("a.tunes.example")), "tunes.example");
        QVERIFY(!set->contains("audio.example"));
        // "music" is in front because given categories come before the built-in ones.
        QCOMPARE(qstr(catalogue.front().label()), "Songs");
        // Asking anew gives the built-in set, which does not have this host. Only what was already
        // held keeps the old answer.
        QCOMPARE(domainSetFor("music")->contains("tunes.example"), false);
    }

    void accessorsHeldOnAnotherThreadWhileTheCatalogueChanges()
    {
        // The versions differ in their single host, so a set from either one contains exactly one
        // of the two names.
        const std::vector<Category> versions{
            serviceCategory(R"({"key":"music","tier":"suggested","domains":["tunes.example"]})"),
            serviceCategory(R"({"key":"music","tier":"suggested","domains":["audio.example"]})")};
        std::atomic<bool> done = false;
        std::atomic<int> wrong = 0;
        std::atomic<int> reads = 0;
        // One of the two is in place before the reader starts: the built-in "music" that stood
        // before has seven hosts, and a reader that ran ahead of the first change read it.
        useCatalogue({versions[1]});
        // Failures are counted, not checked with QVERIFY, which would return from the lambda and
        // not from the test.
        std::thread reader([&] {
            while (!done.load()) {
                const auto set = domainSetFor("music");
                const auto category = categoryFor("music");
                // Whichever version was taken, it answers for itself while held.
                if (!set || !category
                    || set->contains("tunes.example") == set->contains("audio.example")
                    || category->domains().size() != 1)
                    ++wrong;
                ++reads;
            }
        });
        // Goes on until there have been at least 2,000 changes and 100 reads, so a reader that
        // starts late still overlaps with the changes.
        for (int i = 0; i < 2000 || reads.load() < 100; ++i)
            useCatalogue({versions[size_t(i % 2)]});
        // Must come before join, or the reader would never leave its loop. No checking macro
        // stands between start and join either: its early return would destroy a running
        // std::thread, which ends the process.
        done = true;
        reader.join();
        QCOMPARE(wrong.load(), 0);
    }

    void builtInContent()
    {
        // One row per built-in category, in catalogue order. "hosts" is a count, while "evidence"
        // lists the references in their order.
        struct Expected
        {
            const char* key;
            const char* label;
            Tier tier;
            const char* icon;
            bool safeSearch;
            bool contested;
            bool seed;
            size_t hosts;
            std::vector<std::string> evidence;
        };
        const std::vector<Expected> table{
            {"pornography", "Pornography and indecent content", Tier::managed, "block", true, false,
                true, 16, {"Quran 24:30-31", "Quran 17:32", "Quran 7:33", "Sahih al-Bukhari 6243"}},
            {"gambling", "Gambling and betting", Tier::managed, "casino", false, false, true, 16,
                {"Quran 5:90-91"}},
            {"dating", "Dating and hookup", Tier::managed, "heart_broken", false, false, true, 14,
                {"Quran 17:32", "Sahih al-Bukhari 5233"}},
            {"occult", "Fortune-telling, horoscopes and magic", Tier::managed, "auto_awesome",
                false, false, true, 7, {"Sahih Muslim 2230"}},
            {"drugs_violence", "Drugs, violence and hate", Tier::managed, "warning", false, false,
                true, 4, {}},
            {"facebook", "Facebook and Messenger", Tier::suggested, "facebook", false, false, false,
                10, {}},
            {"instagram", "Instagram and Threads", Tier::suggested, "photo_camera", false, false,
                false, 4, {}},
            {"tiktok", "TikTok", Tier::suggested, "music_note", false, false, false, 7, {}},
            {"youtube", "YouTube", Tier::suggested, "smart_display", false, false, false, 5, {}},
            {"snapchat_x", "Snapchat, X and others", Tier::suggested, "forum", false, false, false,
                10, {}},
            {"games", "Online games", Tier::suggested, "sports_esports", false, false, false, 9,
                {}},
            {"gossip", "Gossip and rumour sites", Tier::suggested, "record_voice_over", false,
                false, false, 4, {"Quran 49:12", "Sahih Muslim 2589", "Quran 49:6"}},
            {"music", "Music streaming", Tier::suggested, "headphones", false, true, false, 7, {}},
        };
        // Kept apart from the table because "Quran 17:32" is used by two categories. The lookup
        // with at() throws if a reference has no meaning here.
        const std::map<std::string, std::string> meanings{
            {"Quran 24:30-31", "Lower the gaze and guard chastity."},
            {"Quran 17:32", "Do not even approach zina."},
            {"Quran 7:33", "Indecencies, open and hidden, are forbidden."},
            {"Sahih al-Bukhari 6243", "The zina of the eye is the look."},
            {"Quran 5:90-91", "Intoxicants and gambling are filth of Satan's work."},
            {"Sahih al-Bukhari 5233", "No man is alone with a woman except with a mahram."},
            {"Sahih Muslim 2230",
                "Going to a fortune-teller: prayer not accepted for forty nights."},
            {"Quran 49:12", "Do not spy or backbite."},
            {"Sahih Muslim 2589", "Backbiting is mentioning your brother with what he dislikes."},
            {"Quran 49:6", "Verify news before acting on it."},
        };

        const auto& catalogue = builtInCatalogue();
        // QCOMPARE leaves the function on failure, so this check keeps the loop from indexing past
        // the shorter list. The evidence count below does the same for its inner loop.
        QCOMPARE(catalogue.size(), table.size());
        std::set<std::string> allHosts;
        for (size_t i = 0; i < table.size(); ++i) {
            const auto& category = catalogue[i];
            const auto& expected = table[i];
            QCOMPARE(qstr(category.key()), expected.key);
            QCOMPARE(qstr(category.label()), expected.label);
            // Built-in categories have their name from label() alone; the map of labels by
            // language is empty.
            QVERIFY(category.labels().empty());
            QCOMPARE(category.tier(), expected.tier);
            QCOMPARE(qstr(category.icon()), expected.icon);
            QCOMPARE(category.safeSearch() == SafeSearch::enforce, expected.safeSearch);
            QCOMPARE(category.contested(), expected.contested);
            QCOMPARE(category.seed(), expected.seed);
            QCOMPARE(category.domains().size(), expected.hosts);
            QCOMPARE(category.evidence().size(), expected.evidence.size());
            for (size_t j = 0; j < expected.evidence.size(); ++j) {
                const auto& evidence = category.evidence()[j];
                QCOMPARE(evidence.reference, expected.evidence[j]);
                QCOMPARE(qstr(evidence.meaningEn), qstr(meanings.at(expected.evidence[j])));
                QVERIFY(evidence.meanings.empty());
            }
            for (const auto& host : category.domains()) {
                // Built-in hosts must already be in normal form, so normalising one changes
                // nothing.
                QCOMPARE(shown(::normaliseHost(host)), qstr(host));
                // insert reports false for a name seen before, so a host may not appear twice,
                // whether in one category or in two.
                QVERIFY2(allHosts.insert(host).second, host.c_str());
            }
        }
    }

    void fixedHostLists()
    {
        const auto& allowed = alwaysAllowedHostNames();
        QCOMPARE(allowed.size(), size_t(3));
        QCOMPARE(bypassHostNames().size(), size_t(10));
        QCOMPARE(safeSearchHostNames().size(), size_t(14));
        // The sets are as large as the name lists, so no name was dropped for lack of a normal
        // form or merged with another.
        QCOMPARE(alwaysAllowedHosts().size(), size_t(3));
        QCOMPARE(bypassHosts().size(), size_t(10));

        std::vector<std::string> every = allowed;
        every.insert(every.end(), bypassHostNames().begin(), bypassHostNames().end());
        std::set<std::string> targets;
        // Both the host and its target go into the list checked below. Fourteen hosts share four
        // distinct targets.
        for (const auto& [host, target] : safeSearchHostNames()) {
            every.push_back(host);
            every.push_back(target);
            targets.insert(target);
            QVERIFY(::normaliseHost(host));
            // The lookup is given the normal form, so a listed host must be found by that form
            // even if it is written differently in the list.
            QCOMPARE(
                safeSearchTarget(*::normaliseHost(host)), std::optional<std::string_view>(target));
        }
        QCOMPARE(targets.size(), size_t(4));
        for (const auto& category : builtInCatalogue())
            every.insert(every.end(), category.domains().begin(), category.domains().end());
        for (const auto& host : every) {
            QVERIFY2(::normaliseHost(host), host.c_str());
            // Answering the browsers' encrypted-DNS canary would switch their encrypted DNS on.
            QVERIFY2(host.find("use-application-dns") == std::string::npos, host.c_str());
        }
        // Stricter than the check above: these names must be in normal form already, not merely
        // have one.
        for (const auto& host : allowed)
            QCOMPARE(shown(::normaliseHost(host)), qstr(host));
    }
};

// Supplies main() with a QCoreApplication and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ProtectionCatalogueTest)
#include "protection_catalogue_test.moc"

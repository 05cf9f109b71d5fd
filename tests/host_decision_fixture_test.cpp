// The decision for one host name, the normal form and host-set matching against answers recorded
// in tests/data/host-decisions.json: thousands of generated names (listed names and their
// subdomains, near misses, odd spellings and junk) under generated protection states, with the
// built-in catalogue and with a service catalogue merged over it. The file pins the results down
// so that work on the speed of these functions cannot change a single answer.
// Recorded with TAVRIN_RECORD_FIXTURES=1 build/tests/host_decision_fixture_test
// (see support/recorded_answers.h).

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/protection/catalogue.h"
#include "core/protection/policy.h"
#include "support/recorded_answers.h"

#include <cstring>
#include <map>
#include <random>
#include <set>

using namespace std::chrono;

namespace {

const QString fixturePath = QStringLiteral(TAVRIN_TEST_DATA_DIR "/host-decisions.json");
const Instant T = Instant(seconds(1'717'200'000));

// A state from its compact form: {"categories": [...], "sites": [...]}, each rule a key or
// [key, start, end] with a daily window in minutes.
ProtectionState stateOf(const Json& form)
{
    const auto rules = [](const Json& list) {
        RuleMap map;
        for (const auto& item : list) {
            if (item.is_string()) {
                map.set(item.get<std::string>(),
                    Rule{DurationLock::start(LockDuration::week, T), std::nullopt});
                continue;
            }
            map.set(item[0].get<std::string>(),
                Rule{DurationLock::start(LockDuration::week, T),
                    DailyWindow(item[1].get<int>(), item[2].get<int>())});
        }
        return map;
    };
    return ProtectionState().copyWith(
        {.categories = rules(form["categories"]), .sites = rules(form["sites"])});
}

std::string shown(const Decision& decision)
{
    if (decision.redirect)
        return "redirect " + *decision.redirect;
    if (!decision.blocked)
        return "allow";
    static const char* const reasons[] = {"prayer", "category", "own", "bypass"};
    return std::string(reasons[int(*decision.reason)]) + " " + decision.detail.value_or("?");
}

Json optionalText(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::vector<Category> serviceCatalogue(const Json& list)
{
    std::vector<Category> categories;
    for (const auto& item : list)
        categories.push_back(*Category::fromJson(item));
    return categories;
}

// The names the generated cases draw on.
struct NamePool
{
    std::vector<std::string> listed; // names of the categories' lists, as given
    std::vector<std::string> fixed; // bypass, safe-search and always-allowed names
    std::vector<std::string> sites; // own sites
};

class Generator
{
public:
    explicit Generator(std::uint64_t seed)
        : m_random(seed)
    { }

    std::uint64_t below(std::uint64_t count) { return m_random() % count; }
    bool chance(int percent) { return int(below(100)) < percent; }

    template <typename List> const auto& pick(const List& list)
    {
        return list[below(std::size(list))];
    }

    std::string label(size_t length, const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789")
    {
        const size_t size = std::strlen(alphabet);
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[below(size)];
        return text;
    }

    std::string registrable()
    {
        static const char* const suffixes[]
            = {".com", ".net", ".org", ".co.uk", ".com.bd", ".io", ".test", ".example"};
        return label(3 + below(10)) + pick(suffixes);
    }

    // A text a resolver or a user might hand over, built around a base name.
    std::string dressed(std::string name)
    {
        static const char* const prefixes[] = {"www.", "cdn.", "a.b.", "img.static.cdn.", "m.",
            "api.", "x", "-", "_dmarc.", "www.www."};
        if (chance(40))
            name = pick(prefixes) + name;
        if (chance(15))
            name = label(1 + below(8)) + "." + name;
        if (chance(10)) {
            for (auto& c : name) {
                if (chance(50))
                    c = char(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (chance(8))
            name += ".";
        if (chance(5))
            name += ":" + std::to_string(below(65536));
        if (chance(5))
            name = (chance(50) ? "https://" : "HTTP://") + name + "/path?q=1";
        if (chance(4))
            name = " \t" + name + " \n";
        return name;
    }

    std::string oddity()
    {
        static const char* const odd[] = {"", " ", "localhost", "www.", "www.com", "com", ".com",
            "..example.com", "example..com", "-a.com", "a-.com", "a_b.com", "[::1]:53",
            "[2001:db8::1]", "192.168.0.1", "1.2.3.4:80", "example.com:", "https://", "a.b",
            "\xe2\x84\xaa"
            "elvin.example", // the Kelvin sign lower-cases to "k"
            "b\xc3\xbc"
            "cher.de",
            "\xef\xbc\xa5xample.com", // full-width E
            "WWW.\xe2\x80\x83"
            "example.com", // an em space
            "\xc2\xa0pornhub.com\xc2\xa0", "xn--bcher-kva.de", "www.pornhub.com.", "WWW.GOOGLE.COM",
            "google.com.bd.", "images.google.com", "forcesafesearch.google.com",
            "restrict.youtube.com", "dns.google.", "mozilla.cloudflare-dns.com",
            "download.windowsupdate.com", "www.msftconnecttest.com"};
        switch (below(6)) {
        case 0:
            return std::string(pick(odd));
        case 1: // labels of 63 and 64 characters
            return label(63 + below(2)) + ".com";
        case 2: { // names of about 253 characters
            std::string name;
            while (name.size() < 240)
                name += label(1 + below(20)) + ".";
            return name + label(1 + below(15)) + ".com";
        }
        case 3: // junk
            return label(1 + below(30), "abc.-_:/[]@ !ABC\x7f\x01");
        case 4: // many labels
        {
            std::string name = registrable();
            for (size_t i = below(40); i > 0; --i)
                name = label(1 + below(3)) + "." + name;
            return name;
        }
        default:
            return label(2 + below(10), "abcdefghij0123456789-_");
        }
    }

    std::string host(const NamePool& pool)
    {
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
            return dressed(pick(pool.listed));
        case 3:
            return dressed(pick(pool.fixed));
        case 4:
        case 5:
            return dressed(pick(pool.sites));
        case 6:
            return dressed(registrable());
        case 7: // a listed name's text with another suffix or prefix glued on
            return chance(50) ? "x" + pick(pool.listed) : pick(pool.listed) + ".evil.test";
        default:
            return oddity();
        }
    }

    Json rule(const std::string& key)
    {
        if (chance(75))
            return key;
        return Json::array({key, int(below(1440)), int(below(1440))});
    }

    Json state(const std::vector<std::string>& keys, const NamePool& pool)
    {
        Json categories = Json::array();
        for (size_t i = below(4); i > 0; --i)
            categories.push_back(rule(pick(keys)));
        Json sites = Json::array();
        for (size_t i = below(6); i > 0; --i)
            sites.push_back(rule(pick(pool.sites)));
        return {{"categories", std::move(categories)}, {"sites", std::move(sites)}};
    }

private:
    std::mt19937_64 m_random;
};

// The service catalogue of the fixture: one category replaced, a managed one that forces safe
// search with a messy list, and one with no list at all.
Json generatedCatalogue(Generator& random)
{
    Json messy
        = Json::array({"Example-Messy.COM", "https://www.messy-host.net/path", " spaced.org ",
            "not a host", "single", "dup.example", "DUP.example.", "sub.dup.example", 42, nullptr});
    for (int i = 0; i < 400; ++i)
        messy.push_back(random.dressed(random.registrable()));
    Json music = Json::array();
    for (int i = 0; i < 50; ++i)
        music.push_back(random.registrable());
    return Json::array({
        {{"key", "music"}, {"tier", "suggested"}, {"domains", std::move(music)}},
        {{"key", "fixture_managed"}, {"tier", "managed"}, {"safe_search", true},
            {"domains", std::move(messy)}},
        {{"key", "fixture_empty"}, {"tier", "suggested"}},
    });
}

Json generatedInputs()
{
    Generator random(30);
    Json fixture = Json::object();
    fixture["catalogue"] = generatedCatalogue(random);

    resetCatalogue();
    useCatalogue(serviceCatalogue(fixture["catalogue"]));
    NamePool pool;
    std::map<std::string, std::vector<std::string>> lists;
    std::vector<std::string> keys{"knitting"}; // no category has it
    for (const auto& category : activeCatalogue()) {
        keys.push_back(category.key());
        lists[category.key()] = category.domains();
        pool.listed.insert(pool.listed.end(), category.domains().begin(), category.domains().end());
    }
    resetCatalogue();
    pool.fixed = bypassHostNames();
    for (const auto& [host, target] : safeSearchHostNames()) {
        pool.fixed.push_back(host);
        pool.fixed.push_back(target);
    }
    // The service's own domain follows a build setting, so it stays out of the recorded names.
    pool.fixed.insert(
        pool.fixed.end(), alwaysAllowedHostNames().begin() + 1, alwaysAllowedHostNames().end());
    for (int i = 0; i < 60; ++i) {
        auto site = random.registrable();
        if (random.chance(30))
            site = "sub." + site;
        pool.sites.push_back(site);
    }
    pool.sites.push_back("google.com"); // a safe-search host that is also an own site

    Json states = Json::array();
    for (int i = 0; i < 40; ++i)
        states.push_back(random.state(keys, pool));
    states.push_back({{"categories", {"pornography"}}, {"sites", Json::array()}});
    states.push_back({{"categories", {"fixture_managed", "youtube"}}, {"sites", {"youtube.com"}}});

    // Each case: [host, state index, merged catalogue, prayer window, minute of the day]. Half
    // of the hosts come from the names that the case's state refers to, so that every step of
    // the decision gets its share.
    Json cases = Json::array();
    for (int i = 0; i < 5000; ++i) {
        const size_t index = random.below(states.size());
        std::vector<std::string> near;
        for (const auto& rule : states[index]["categories"]) {
            const auto& key = rule.is_string() ? rule : rule[0];
            const auto& list = lists[key.get<std::string>()];
            near.insert(near.end(), list.begin(), list.end());
        }
        for (const auto& rule : states[index]["sites"])
            near.push_back((rule.is_string() ? rule : rule[0]).get<std::string>());
        const std::string host = !near.empty() && random.chance(50)
            ? random.dressed(random.pick(near))
            : random.host(pool);
        cases.push_back(
            {host, int(index), random.chance(60), random.chance(5), int(random.below(1440))});
    }
    // The fixed lists against the two states that force safe search.
    for (const auto& name : pool.fixed) {
        for (int i = 0; i < 4; ++i) {
            const auto host = i == 0 ? name : random.dressed(name);
            cases.push_back({host, int(states.size()) - 1 - i % 2, i < 2, false, 720});
        }
    }
    fixture["states"] = std::move(states);
    fixture["cases"] = std::move(cases);
    return fixture;
}

void useFixtureCatalogue(const Json& fixture, bool merged)
{
    resetCatalogue();
    if (merged)
        useCatalogue(serviceCatalogue(fixture["catalogue"]));
}

// Every answer of the present code for the fixture's inputs.
Json answersFor(const Json& fixture)
{
    Json answers = Json::object();

    std::vector<std::string> hosts;
    for (const auto& item : fixture["cases"])
        hosts.push_back(item[0].get<std::string>());

    Json normal = Json::array();
    for (const auto& host : hosts)
        normal.push_back(optionalText(normaliseHost(host)));
    answers["normal"] = std::move(normal);

    // The merged catalogue's messy list as a set, asked for every host.
    const DomainSet messy(serviceCatalogue(fixture["catalogue"])[1].domains());
    Json matches = Json::array();
    for (const auto& host : hosts)
        matches.push_back(optionalText(messy.match(host)));
    answers["matches"] = std::move(matches);

    Json targets = Json::array();
    for (const auto& host : hosts) {
        const auto normalHost = normaliseHost(host);
        const auto target = normalHost ? safeSearchTarget(*normalHost) : std::nullopt;
        targets.push_back(target ? Json(std::string(*target)) : Json(nullptr));
    }
    answers["safe_search_targets"] = std::move(targets);

    Json flags = Json::array();
    for (const bool merged : {false, true}) {
        useFixtureCatalogue(fixture, merged);
        for (const auto& form : fixture["states"]) {
            const auto state = stateOf(form);
            flags.push_back({state.anyManaged(), state.safeSearch()});
        }
    }
    answers["managed_and_safe_search"] = std::move(flags);

    std::vector<ProtectionState> states;
    for (const auto& form : fixture["states"])
        states.push_back(stateOf(form));
    // In the order of the cases, each under its catalogue.
    const auto& cases = fixture["cases"];
    Json decisions(Json::array_t(cases.size()));
    for (const bool merged : {false, true}) {
        useFixtureCatalogue(fixture, merged);
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto& item = cases[i];
            if (item[2].get<bool>() != merged)
                continue;
            std::optional<PrayerLockWindow> window;
            if (item[3].get<bool>())
                window = PrayerLockWindow("asr", T, T + minutes(15));
            const int minute = item[4].get<int>();
            const auto decision = states[item[1].get<size_t>()].decide(item[0].get<std::string>(),
                window, CivilDateTime(2024, 6, 1, minute / 60, minute % 60));
            decisions[i] = shown(decision);
        }
    }
    answers["decisions"] = std::move(decisions);
    resetCatalogue();
    return answers;
}

} // namespace

class HostDecisionFixtureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (recorded::recording()) {
            // The inputs go through their text form first, so that the answers recorded are
            // those of exactly what the check reads back.
            Json fixture = *parseJson(dumpJson(generatedInputs()));
            fixture["answers"] = answersFor(fixture);
            QVERIFY(recorded::write(fixturePath, fixture));
        }
        m_fixture = recorded::read(fixturePath);
        QVERIFY2(m_fixture.is_object(), qPrintable(fixturePath));
        m_answers = answersFor(m_fixture);
    }

    void answersAsRecorded_data()
    {
        QTest::addColumn<QString>("part");
        for (const char* part :
            {"normal", "matches", "safe_search_targets", "managed_and_safe_search", "decisions"})
            QTest::newRow(part) << part;
    }

    void answersAsRecorded()
    {
        QFETCH(QString, part);
        const Json& expected = m_fixture["answers"][utf8(part)];
        const Json& actual = m_answers[utf8(part)];
        QVERIFY(!expected.empty());
        QCOMPARE(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            if (actual[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("%1 %2: %3, recorded %4")
                                     .arg(part)
                                     .arg(i)
                                     .arg(qstr(dumpJson(actual[i])), qstr(dumpJson(expected[i])))));
        }
    }

    void everyKindOfAnswerIsRecorded()
    {
        // The recorded decisions exercise every step of the decision, not only "allow".
        std::set<std::string> kinds;
        for (const auto& answer : m_fixture["answers"]["decisions"])
            kinds.insert(answer.get<std::string>().substr(0, answer.get<std::string>().find(' ')));
        for (const char* kind : {"allow", "prayer", "category", "own", "bypass", "redirect"})
            QVERIFY2(kinds.count(kind), kind);
    }

private:
    Json m_fixture;
    Json m_answers;
};

QTEST_GUILESS_MAIN(HostDecisionFixtureTest)
#include "host_decision_fixture_test.moc"

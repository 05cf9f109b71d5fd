// Posts published to the demo service show their Quran citations: the service puts the passage
// (surah, Arabic, the chosen translations) on the post and its Quran references.

#include "core/api.h"
#include "core/controller.h"
#include "core/preferences.h"
#include "widgets/governed_text.h"
#include "widgets/scripture_citation.h"

#include "demo_service.h"
#include "support/isolates.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// The demo's own Arabic of an ayah, as its reference data holds it.
QString demoArabic(int surah, int ayah)
{
    // The source directory is joined to the path at compile time, so the file is read from the
    // source tree. A file that cannot be opened, or one without this surah and ayah, gives an
    // empty string.
    QFile file(QStringLiteral(TAVRIN_SOURCE_DIR "/tools/fake-service/demo/compose_media.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Json data = parseJson(file.readAll()).value_or(Json());
    for (const Json& entry : objects(valueAt(data, "quran"))) {
        if (valueAt(entry, "surah_number") != surah)
            continue;
        for (const Json& row : objects(valueAt(entry, "arabic"))) {
            if (valueAt(row, "ayah") == ayah)
                return qstr(textOf(valueAt(row, "arabic")));
        }
    }
    return {};
}

QStringList texts(const QWidget* view)
{
    // findChildren searches the whole tree, so labels at every depth are collected, visible or
    // not. Each label gives one entry, which is why the contains() checks below match a label's
    // full text.
    QStringList shown;
    // A quotation sets its passage as rich text; its passage is what it quotes.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        const auto* quoted = qobject_cast<const Quotation*>(label);
        shown << (quoted ? quoted->passage() : label->text());
    }
    return shown;
}

// The Arabic flag and the translation are the same in every choice; only `order` and `lead` vary.
// With the order {"en.pickthall"} the flag still says true, yet the service is expected to answer
// arabic_included false: the order decides.
Json renderings(Json order, Json lead)
{
    return {{"arabic", true}, {"translations", {"en.pickthall"}}, {"order", std::move(order)},
        {"lead", std::move(lead)}};
}

// A post citing 2:255 as the composer sends it.
Json ayatAlKursi(Json chosen)
{
    return {{"kind", "quran_ayah"}, {"body", "Ayat al-Kursi"}, {"visibility", "global"},
        {"category_key", nullptr}, {"tags", Json::array()}, {"posted_anonymously", false},
        {"amount_hidden", true},
        {"quran_reference", {{"surah", 2}, {"ayah_start", 255}, {"ayah_end", 255}}},
        {"quran_renderings", std::move(chosen)}, {"references", Json::array()}};
}

// Wires a client and a controller to a fake service that the demo answers for. Nobody is signed in
// until publish() runs.
struct Demo
{
    Demo()
        : demo(fake)
        , store(std::make_shared<TestStore>())
        , api(store, fake.apiOptions())
        , controller(api, preferences)
    { }

    // Signs in, publishes the post and reads it back.
    Json publish(const Json& post)
    {
        // A failed sign-in, post or read gives null, which the callers' checks then trip over. The
        // session opened here stays in the store, so a test can go on using `api` after
        // publishing.
        if (!settle(controller.login("amina@example.org", "pw", "")).ok())
            return Json();
        Settled<Json> created
            = settle(api.request("POST", "/social/posts", ApiRequest::json(post)));
        if (!created.ok())
            return Json();
        const std::string id = textOf(valueAt(created.value(), "id"));
        // Reading the post by its id tests what the service kept, not just what it answered to the
        // POST.
        Settled<Json> read = settle(api.request("GET", "/social/posts/" + id));
        return read.ok() ? read.value() : Json();
    }

    // Members are built in this order and destroyed in reverse: the service and the store must
    // exist before `api`, and `api` and the preferences before the controller that takes both.
    FakeService fake;
    DemoService demo;
    SecureSessionStore store;
    MemoryPreferences preferences;
    Api api;
    AppController controller;
};

} // namespace

class DemoComposeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedQuranPostShowsItsPassage()
    {
        Demo d;
        const Json post
            = d.publish(ayatAlKursi(renderings({"en.pickthall", "arabic"}, "en.pickthall")));
        const Json& quran = valueAt(post, "quran");
        QVERIFY2(quran.is_object(), dumpJson(post).c_str());
        // The translation was sent before the Arabic, and the passage must keep that order.
        QCOMPARE(dumpJson(valueAt(quran, "rendition_order")),
            dumpJson(Json({"en.pickthall", "arabic"})));

        QuranPostCitation view(quran, Json::object());
        QStringList shown;
        // The direction marks around a line are invisible but would make it differ from the plain
        // strings compared below.
        for (const QString& line : texts(&view))
            shown << withoutFirstStrongIsolates(line);
        QVERIFY2(shown.contains(QStringLiteral("Al-Baqarah · 2:255")), qPrintable(shown.join('|')));
        // Asks for a label that reads exactly "2:255"; the heading above contains those characters
        // but does not count as a match.
        QVERIFY(shown.contains(QStringLiteral("2:255")));
        const QString arabic = demoArabic(2, 255);
        // Without this, unreadable reference data would turn the next check into a search for an
        // empty label.
        QVERIFY(!arabic.isEmpty());
        QVERIFY(shown.contains(arabic));
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Allah! There is no God"));
        }));
    }

    void publishedQuranReferencesCarryTheirPassage()
    {
        Demo d;
        const Json post = d.publish({{"kind", "text"}, {"body", "Read these tonight"},
            {"visibility", "global"}, {"category_key", nullptr}, {"tags", Json::array()},
            {"posted_anonymously", false}, {"amount_hidden", true},
            {"references",
                {{{"kind", "quran"}, {"surah", 112}, {"ayah_start", 1}, {"ayah_end", 2},
                     {"renderings", renderings({"arabic", "en.pickthall"}, "arabic")},
                     {"note", "Short and whole"}},
                    // Not in the demo's data: shown as a passage that cannot be shown.
                    {{"kind", "quran"}, {"surah", 3}, {"ayah_start", 1}, {"ayah_end", 1},
                        {"renderings", renderings({"arabic"}, "arabic")}, {"note", ""}}}}});
        const Json references = objects(valueAt(post, "references"));
        // The reference without a passage is kept in the list, and both stay in the order they
        // were sent, as the indexes below rely on.
        QCOMPARE(references.size(), size_t(2));

        const Json& found = references[0];
        QCOMPARE(dumpJson(valueAt(found, "available")), dumpJson(Json(true)));
        QCOMPARE(dumpJson(valueAt(found, "kind")), dumpJson(Json("quran")));
        QCOMPARE(dumpJson(valueAt(found, "note")), dumpJson(Json("Short and whole")));
        QuranPostCitation view(valueAt(found, "quran"), Json::object());
        QStringList shown;
        for (const QString& line : texts(&view))
            shown << withoutFirstStrongIsolates(line);
        QVERIFY2(
            shown.contains(QStringLiteral("Al-Ikhlas · 112:1-2")), qPrintable(shown.join('|')));
        // The range 1-2 is set as two separate labels, one for each ayah, and the second ayah
        // carries its own number, "112:2".
        QVERIFY(shown.contains(demoArabic(112, 1)));
        QVERIFY(shown.contains(demoArabic(112, 2)));
        QVERIFY(shown.contains(QStringLiteral("112:2")));

        const Json& missing = references[1];
        // An unavailable reference still tells where it points and why it has no passage. What was
        // sent as "surah" comes back as "surah_number".
        QCOMPARE(dumpJson(valueAt(missing, "available")), dumpJson(Json(false)));
        QCOMPARE(dumpJson(valueAt(missing, "surah_number")), dumpJson(Json(3)));
        QCOMPARE(dumpJson(valueAt(missing, "ayah_start")), dumpJson(Json(1)));
        QCOMPARE(dumpJson(valueAt(missing, "reason_code")), dumpJson(Json("quran_not_imported")));
    }

    void anEditedOrderReachesThePassage()
    {
        Demo d;
        const Json post = d.publish(ayatAlKursi(renderings({"arabic", "en.pickthall"}, "arabic")));
        const std::string id = textOf(valueAt(post, "id"));
        // An edit sends the choice under "renderings", whereas publishing sends it under
        // "quran_renderings". The post began with the Arabic leading, so the values below can only
        // come from this PATCH.
        QVERIFY(settle(d.api.request("PATCH", "/social/posts/" + id,
                           ApiRequest::json({{"body", "Ayat al-Kursi"},
                               {"renderings", renderings({"en.pickthall"}, "en.pickthall")}})))
                    .ok());
        Settled<Json> read = settle(d.api.request("GET", "/social/posts/" + id));
        QVERIFY(read.ok());
        const Json& quran = valueAt(read.value(), "quran");
        QCOMPARE(dumpJson(valueAt(quran, "rendition_order")), dumpJson(Json({"en.pickthall"})));
        QCOMPARE(dumpJson(valueAt(quran, "arabic_included")), dumpJson(Json(false)));
    }
};

QTEST_MAIN(DemoComposeTest)
#include "demo_compose_test.moc"

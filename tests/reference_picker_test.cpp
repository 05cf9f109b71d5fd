// Attaching a scripture reference: the Quran span checked before anything is sent (digits of any
// script), its request, the renditions chosen by default and as the writer changes them, the
// reference map the panel closes with, Hadith that may not be shared yet, duas whose source is
// unavailable, overlapping searches, and the preview map of a Quran share reply.

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/feed_reference.h"
#include "widgets/common.h"

#include "support/compose_media_service.h"
#include "support/settle.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/signed_in.h"
#include "support/themed_application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Full paths as the fake service sees them, used to pick out the requests of one kind.
const QString hadithPath = QStringLiteral("/api/v1/knowledge/hadith");
const QString duasPath = QStringLiteral("/api/v1/duas/board");

// How a panel ended. done is kept apart from result because an empty result is also a possible
// ending, so result alone couldn't tell an open panel from a closed one.
struct Closed
{
    bool done = false;
    std::optional<NativeReference> result;
};

// Waits for the panel's answer and stores it. Both parameters are taken by value, so the coroutine
// owns them while it is suspended and the record stays alive even if the test has already ended.
QCoro::Task<void> keep(
    QCoro::Task<std::optional<NativeReference>> task, std::shared_ptr<Closed> closed)
{
    // The result is stored before done is set, so a test that waits for done can read the result
    // straight away.
    closed->result = co_await std::move(task);
    closed->done = true;
}

// The signed-in window of the base with the sample service replies added, and a record of how the
// panel closed. Each test or data row makes its own, so recorded requests start afresh.
struct Picking : SignedIn
{
    Picking() { routes = std::make_unique<ComposeMediaRoutes>(fake, ComposeMediaRoutes::sample()); }

    FeedReferencePicker* open(const char* kind, bool main = false)
    {
        // The returned task isn't kept: a QCoro task starts running when it is called, so the
        // panel is already open when the next line looks for it. With main set, the chooser of the
        // kind is absent, as hadithReview checks.
        keep(FeedReferencePicker::open(navigator->rootPage(), controller, kind, main), closed);
        return shown<FeedReferencePicker>(QStringLiteral("reference-picker"));
    }

    void type(const char* field, const QString& text)
    {
        auto* edit = shown<QLineEdit>(QLatin1String(field));
        QVERIFY(edit);
        // Replaces the whole text at once. QLineEdit reports this through textChanged but not
        // through textEdited, which is for typing by the user.
        edit->setText(text);
    }

    // The Quran requests sent so far.
    QList<FakeRequest> quranRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : fake.requests()) {
            // Matches by prefix, so a request for any surah counts while those to other parts of
            // the service don't.
            if (request.path.startsWith(QLatin1String("/api/v1/quran/")))
                found << request;
        }
        return found;
    }

    // Members of this struct are destroyed before those of its base, so the routes go before the
    // fake service they were given.
    std::unique_ptr<ComposeMediaRoutes> routes;
    std::shared_ptr<Closed> closed = std::make_shared<Closed>();
};

// Gives the service's code for an ApiFailure and an empty string for no error or one of another
// kind. Comparing with a code therefore fails in both of those cases. An exception_ptr can't be
// looked into directly, hence the rethrow.
QString failureCode(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return qstr(failure.code());
    } catch (...) { }
    return QString();
}

// Keeps the order of the list, so a comparison checks the sequence as well as the contents.
std::vector<std::string> ids(const Json& items)
{
    std::vector<std::string> found;
    for (const Json& item : items)
        found.push_back(textOf(valueAt(item, "id")));
    return found;
}

} // namespace

// The tests drive the panel through its widgets and then read its state, the requests the fake
// service recorded, or the reference it closed with. Replies come through the event loop, so
// results are polled with QTRY_ macros instead of being read right after a click.
class ReferencePickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows surround each limit: surahs 1 to 114, a first ayah of at least 1, a last ayah not
    // before the first, and at most twenty ayahs in a span.
    void quranSpan_data()
    {
        QTest::addColumn<QString>("surah");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The path and "ayah_end" sent, or empty when the span is refused.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("end");
        const QString refused;
        QTest::newRow("surah 0") << "0"
                                 << "1"
                                 << "" << refused << refused;
        QTest::newRow("surah 115") << "115"
                                   << "1"
                                   << "" << refused << refused;
        // An empty last ayah means a single verse, so the first ayah is sent as the end as well.
        QTest::newRow("surah 114") << "114"
                                   << "1"
                                   << ""
                                   << "/api/v1/quran/share/114/1"
                                   << "1";
        // Both ends count: 1 to 20 is 20 - 1 + 1 = 20 ayahs and passes, while 1 to 21 in the next
        // row is one too many.
        QTest::newRow("twenty ayahs") << "1"
                                      << "1"
                                      << "20"
                                      << "/api/v1/quran/share/1/1"
                                      << "20";
        QTest::newRow("twenty-one ayahs") << "1"
                                          << "1"
                                          << "21" << refused << refused;
        QTest::newRow("last before first") << "2"
                                           << "5"
                                           << "4" << refused << refused;
        // Text that isn't a number is refused and not treated as a field left empty, which would
        // have meant ayah 5 alone.
        QTest::newRow("last not a number") << "2"
                                           << "5"
                                           << "x" << refused << refused;
        QTest::newRow("first ayah 0") << "2"
                                      << "0"
                                      << "" << refused << refused;
        QTest::newRow("no surah") << " "
                                  << "1"
                                  << "" << refused << refused;
        // A last ayah of only spaces counts as empty. The digits reach the path in ASCII form: ২
        // and ২৫৫ become 2 and 255.
        QTest::newRow("Bengali digits, no last ayah")
            << QStringLiteral("২") << QStringLiteral("২৫৫") << " "
            << "/api/v1/quran/share/2/255"
            << "255";
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢") << QStringLiteral("٢٥٥")
                                             << QStringLiteral("٢٥٥") << "/api/v1/quran/share/2/255"
                                             << "255";
        // These digits have code points of their own, apart from the Arabic-Indic ones in the row
        // before, though several look alike. Both sets have to be read.
        QTest::newRow("Extended Arabic-Indic digits")
            << QStringLiteral("۱۱۲") << QStringLiteral("۱") << QStringLiteral("۴")
            << "/api/v1/quran/share/112/1"
            << "4";
    }

    void quranSpan()
    {
        QFETCH(QString, surah);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, path);
        QFETCH(QString, end);
        Picking run;
        FeedReferencePicker* picker = run.open("quran");
        QVERIFY(picker);
        // Opening the panel on the Quran sends nothing, unlike Hadith, which searches at once.
        QVERIFY(run.fake.requests().isEmpty());
        run.type("reference-surah", surah);
        run.type("reference-first-ayah", first);
        run.type("reference-last-ayah", last);
        run.click(QStringLiteral("reference-quran-search"));
        QTRY_VERIFY(!picker->loading());
        const QList<FakeRequest> sent = run.quranRequests();
        // An empty path marks a row whose span must be refused: the panel reports the failure
        // itself, selects nothing, and the service never hears of it.
        if (path.isEmpty()) {
            QVERIFY(sent.isEmpty());
            QCOMPARE(failureCode(picker->error()), QStringLiteral("quran_ayah_out_of_range"));
            QVERIFY(run.shown(QStringLiteral("reference-error")));
            QVERIFY(!picker->selected());
            return;
        }
        QCOMPARE(sent.size(), 1);
        // The surah and first ayah are in the path and only the end is in the query.
        QCOMPARE(sent[0].path, path);
        QCOMPARE(sent[0].query, QStringLiteral("ayah_end=") + end);
    }

    // A span the service holds no text for says so, in the interface's language; other
    // failures keep their general words.
    void aVerseWithoutTextSaysSo_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en" << "This verse is not in the Qur'an editions available here yet.";
        QTest::newRow("ar") << "ar" << translate(
            QStringLiteral("This verse is not in the Qur'an editions available here yet."), "ar");
    }

    void aVerseWithoutTextSaysSo()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        setInterfaceLanguage(language);
        // A failed check returns from the test early, so the language is restored by a guard and
        // not by a last line that might not be reached.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Picking run;
        FeedReferencePicker* picker = run.open("quran");
        run.type("reference-surah", QStringLiteral("2"));
        // Ayah 286 passes the panel's own check, so the failure here comes from the service's
        // reply and not from the refusal that quranSpan tests.
        run.type("reference-first-ayah", QStringLiteral("286"));
        run.click(QStringLiteral("reference-quran-search"));
        QTRY_VERIFY(!picker->loading() && run.shown(QStringLiteral("reference-error")));
        // Makes sure the row can tell the two messages apart: if this text equalled the general
        // one, the last comparison would prove nothing.
        QVERIFY(text != translate(QStringLiteral("Please check your details and try again."), language));
        auto* words = run.shown(QStringLiteral("reference-error"))->findChild<QLabel*>("state-message-text");
        QVERIFY(words);
        QCOMPARE(words->text(), text);
    }

    // A Quran passage starts with the Arabic first and each available translation in the app's
    // language; the lead follows removals; the reference map keeps its key order.
    void quranRenditions()
    {
        Picking run;
        FeedReferencePicker* picker = run.open("quran");
        run.type("reference-surah", QStringLiteral("2"));
        run.type("reference-first-ayah", QStringLiteral("255"));
        run.click(QStringLiteral("reference-quran-search"));
        QTRY_VERIFY(picker->selected());
        // The English translation is chosen because the app's language is English here, and it
        // comes after the Arabic.
        QCOMPARE(picker->order(), (std::vector<std::string>{"arabic", "en.pickthall"}));
        QCOMPARE(picker->lead(), std::optional<std::string>("arabic"));
        // The Bengali rendition is listed but cannot be ticked.
        QVERIFY(!run.shown(QStringLiteral("reference-rendition-bn.pending"))->isEnabled());
        auto* add = run.shown<QPushButton>(QStringLiteral("reference-add"));
        QVERIFY(add->isEnabled());

        // The Arabic was the lead, so unticking it passes the lead to the rendition that remains.
        // Unticking that one too leaves no lead and nothing to add.
        run.shown<QCheckBox>(QStringLiteral("reference-rendition-arabic"))->click();
        QCOMPARE(picker->order(), std::vector<std::string>{"en.pickthall"});
        QCOMPARE(picker->lead(), std::optional<std::string>("en.pickthall"));
        run.shown<QCheckBox>(QStringLiteral("reference-rendition-en.pickthall"))->click();
        QVERIFY(picker->order().empty());
        QVERIFY(!picker->lead());
        // Polled, since the widget may go only after the event loop has run, while the panel's own
        // state is read directly above.
        QTRY_VERIFY(!run.shown(QStringLiteral("reference-lead")));
        QVERIFY(!add->isEnabled());

        // Ticked again, the Arabic goes to the end; moving it earlier puts it first again, and
        // the lead stays what the writer chose.
        run.shown<QCheckBox>(QStringLiteral("reference-rendition-en.pickthall"))->click();
        // English was ticked first and so became the lead; the Arabic joins behind it without
        // taking the lead over.
        run.shown<QCheckBox>(QStringLiteral("reference-rendition-arabic"))->click();
        QCOMPARE(picker->order(), (std::vector<std::string>{"en.pickthall", "arabic"}));
        QVERIFY(!run.shown(QStringLiteral("reference-move-up-0"))->isEnabled());
        // The number in the button's name is the row's position, so this moves the second
        // rendition up. Order and lead are separate: the Arabic now comes first while English
        // still leads.
        run.click(QStringLiteral("reference-move-up-1"));
        QCOMPARE(picker->order(), (std::vector<std::string>{"arabic", "en.pickthall"}));
        QCOMPARE(picker->lead(), std::optional<std::string>("en.pickthall"));

        run.shown<QPlainTextEdit>(QStringLiteral("reference-note"))
            ->setPlainText(QStringLiteral("  Read before sleep \n"));
        run.click(QStringLiteral("reference-add"));
        QTRY_VERIFY(run.closed->done);
        QVERIFY(run.closed->result);
        // Compared as text, so the order of the keys counts too. ayah_end is 255 although the
        // field was left empty, the Arabic is a flag of its own and not one of the translations,
        // and the note has lost its outer spaces and line break.
        QCOMPARE(dumpJson(run.closed->result->reference),
            std::string(R"({"kind":"quran","surah":2,"ayah_start":255,"ayah_end":255,)"
                        R"("renderings":{"arabic":true,"translations":["en.pickthall"],)"
                        R"("order":["arabic","en.pickthall"],"lead":"en.pickthall"},)"
                        R"("note":"Read before sleep"})"));
        // A span of one ayah is labelled with a single number and not as 2:255-255.
        QCOMPARE(run.closed->result->label, QStringLiteral("2:255"));
        QCOMPARE(textOf(valueAt(run.closed->result->source, "surah_name_transliterated")),
            std::string("Al-Baqarah"));
    }

    // In Bengali no translation of the app's language is available: the Arabic alone.
    void quranDefaultsFollowTheLanguage()
    {
        Picking run;
        run.controller.chooseLocale(QStringLiteral("bn"));
        FeedReferencePicker* picker = run.open("quran");
        // The passage is handed to the panel directly, without a search, so the rows can hold
        // combinations that the sample replies needn't contain.
        picker->choose(object(parseJson(
            std::string_view(
                R"({"reference":"1:1","translations":[)"
                R"({"translation_key":"bn.a","locale":"bn","available":false,"text_available":true},)"
                R"({"translation_key":"bn.b","locale":"bn","available":false,"text_available":false},)"
                R"({"translation_key":"en.c","locale":"en","available":true},)"
                R"({"translation_key":7,"locale":"bn","available":true}]})"))
                                  .value()));
        // bn.a is chosen because its text is available, even though its available flag is false.
        // bn.b has neither, en.c is in another language, and the row with the number 7 has no
        // usable key. The Arabic leads the order although the map says nothing of it.
        QCOMPARE(picker->order(), (std::vector<std::string>{"arabic", "bn.a"}));
    }

    // Hadith: searched at once; a narration that has not completed review shows but cannot be
    // added.
    void hadithReview()
    {
        Picking run;
        // The panel is fixed to one kind here, so there is no chooser to switch it.
        FeedReferencePicker* picker = run.open("hadith", true);
        QVERIFY(!run.shown(QStringLiteral("reference-kind")));
        QTRY_VERIFY(!picker->loading());
        const auto sent = run.fake.requests("GET", hadithPath);
        QCOMPARE(sent.size(), 1);
        // The first search runs with an empty query, and the limit of 20 is sent with it.
        QCOMPARE(sent[0].query, QStringLiteral("q=&limit=20"));
        QCOMPARE(ids(picker->items()),
            (std::vector<std::string>{
                "hadith-bukhari-1", "hadith-bukhari-13", "hadith-tirmidhi-2516"}));

        run.click(QStringLiteral("reference-item-hadith-tirmidhi-2516"));
        QVERIFY(picker->selected());
        QCOMPARE(picker->order(), std::vector<std::string>{"arabic"});
        // Selected and ready are separate states: a narration may be looked at with its renditions
        // while the button to add it stays disabled.
        QVERIFY(!picker->ready());
        QTRY_VERIFY(run.shown(QStringLiteral("reference-unreviewed")));
        QVERIFY(!run.shown(QStringLiteral("reference-add"))->isEnabled());

        // Choosing another narration replaces the first, and the notice about review goes with it.
        run.click(QStringLiteral("reference-item-hadith-bukhari-13"));
        QVERIFY(picker->ready());
        QTRY_VERIFY(!run.shown(QStringLiteral("reference-unreviewed")));
        run.click(QStringLiteral("reference-add"));
        QTRY_VERIFY(run.closed->done);
        // No note was written, so the reference has no note key at all. The empty list of
        // translations is still sent, as the renderings always name both parts here.
        QCOMPARE(dumpJson(run.closed->result->reference),
            std::string(R"({"kind":"hadith","hadith_entry_id":"hadith-bukhari-13",)"
                        R"("renderings":{"arabic":true,"translations":[],"order":["arabic"],)"
                        R"("lead":"arabic"}})"));
        QCOMPARE(run.closed->result->label, QStringLiteral("Sahih al-Bukhari 13"));
    }

    // In a narrow sheet the sentence under an unavailable dua wraps and is read whole, while the
    // dua's name keeps to one line.
    void aRowsSentenceWrapsInANarrowSheet()
    {
        Picking run;
        run.window.resize(360, 800);
        FeedReferencePicker* picker = run.open("dua", true);
        QTRY_VERIFY(!picker->loading());
        QWidget* row = nullptr;
        // The assignment is part of the polled condition, so it runs again on each try and leaves
        // the row that was finally found.
        QTRY_VERIFY((row = run.shown(QStringLiteral("reference-item-dua-travel"))));
        // Lets pending layout events run, so the sizes below are the settled ones.
        QCoreApplication::processEvents();
        auto* subtitle = row->findChild<QLabel*>(QStringLiteral("reference-item-subtitle"));
        auto* title = row->findChild<QLabel*>(QStringLiteral("reference-item-title"));
        QVERIFY(subtitle && title);
        QCOMPARE(subtitle->text(), ft("duaStudy.unavailableSource"));
        const QFontMetrics metrics(subtitle->font());
        // Narrower than the sentence set on one line, which proves that it has to wrap. Without
        // this check a wide enough row would pass without testing anything.
        QVERIFY(subtitle->width() < metrics.horizontalAdvance(subtitle->text()));
        QVERIFY(subtitle->height() >= 2 * metrics.lineSpacing());
        // Two lines might still cut off a third. heightForWidth() gives the height the whole text
        // needs at this width, so nothing of it is hidden.
        QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));
        QVERIFY(row->rect().contains(subtitle->geometry()));
        // Less than two line heights means the name takes one line, with some room for margins.
        QVERIFY(title->height() < 2 * QFontMetrics(title->font()).lineSpacing());
    }

    // On a phone-sized window at a large text size, in Arabic too, the sheet is no wider than
    // its body: the Quran's three number fields and their search button fit its width, and what
    // the search finds (or the message that it found nothing) stands inside it.
    void theQuranSearchFitsANarrowSheet_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("ayah");
        // Ayah 286 brings the message that there is no text and 255 brings a passage, so the rows
        // cover both things that can stand below the fields.
        QTest::newRow("ar, not found") << "ar" << 1.5 << "286";
        QTest::newRow("ar, found") << "ar" << 1.5 << "255";
        QTest::newRow("ar, largest text") << "ar" << 2.0 << "255";
        QTest::newRow("bn, largest text") << "bn" << 2.0 << "255";
        QTest::newRow("en, largest text") << "en" << 2.0 << "286";
    }

    void theQuranSearchFitsANarrowSheet()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(QString, ayah);
        // Done before any widget is made, since the measured widths depend on the fonts in use.
        registerApplicationFonts();
        // Language and text scale are set before the run is made and, being declared earlier,
        // outlast it: the window is gone before either of them ends.
        const ScopedLanguage speaking(language);
        const ScopedTextScale sized(scale, true);
        Picking run;
        run.window.resize(600, 800);
        if (language == QLatin1String("ar"))
            run.window.setLayoutDirection(Qt::RightToLeft);
        const ThemedApplication themed(&run.window);
        FeedReferencePicker* picker = run.open("quran");
        run.type("reference-surah", QStringLiteral("2"));
        run.type("reference-first-ayah", ayah);
        run.click(QStringLiteral("reference-quran-search"));
        QTRY_VERIFY(!picker->loading());
        // Waits for whichever outcome the row brings, so the measurements can't be taken between
        // the end of loading and the appearance of its result.
        QTRY_VERIFY(run.shown(QStringLiteral("reference-error"))
            || run.shown(QStringLiteral("reference-selected-label")));
        QCoreApplication::processEvents();
        auto* scroll = run.shown<QScrollArea>(QStringLiteral("salah-form-body"));
        QVERIFY(scroll);
        const QWidget* viewport = scroll->viewport();
        // Content wider than the viewport would have to be scrolled sideways. The message gives
        // both widths.
        QVERIFY2(scroll->widget()->width() <= viewport->width(),
            qPrintable(QStringLiteral("%1 in %2").arg(scroll->widget()->width()).arg(
                viewport->width())));
        for (const char* name : {"reference-hint", "reference-surah", "reference-first-ayah",
                 "reference-last-ayah", "reference-quran-search", "reference-error",
                 "reference-selected-label", "reference-lead"}) {
            const QWidget* part = run.shown(QLatin1String(name));
            // Not every part exists in each row, since the message and the chosen passage stand
            // for different outcomes. A part that isn't shown has nothing to measure.
            if (!part)
                continue;
            // The parts may sit in different containers, so each is mapped to the viewport before
            // its edges are compared.
            const QRect placed(part->mapTo(viewport, QPoint(0, 0)), part->size());
            // QRect::right() is the last pixel inside. A part from 0 with width 500 ends at 499,
            // which just fits a viewport of 500.
            QVERIFY2(placed.left() >= 0 && placed.right() < viewport->width(),
                qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                               .arg(QLatin1String(name))
                               .arg(placed.left())
                               .arg(placed.right())
                               .arg(viewport->width())));
        }
    }

    // Duas: the board of the app's language, filtered by the search text as it is typed; an
    // unavailable source cannot be chosen; a dua carries no renderings and a blank note adds none.
    void duaBoard()
    {
        Picking run;
        run.controller.chooseLocale(QStringLiteral("ar"));
        FeedReferencePicker* picker = run.open("quran");
        auto* kinds = run.shown<QComboBox>(QStringLiteral("reference-kind"));
        QVERIFY(kinds);
        // Typed before the kind changes, to see at the end that the text survives the change.
        run.type("reference-surah", QStringLiteral("2"));
        kinds->setCurrentIndex(kinds->findData(QStringLiteral("dua")));
        // setCurrentIndex() doesn't emit activated(), which QComboBox keeps for a choice made by
        // the user, so the test emits it.
        Q_EMIT kinds->activated(kinds->currentIndex());
        QTRY_VERIFY(!picker->loading());
        QCOMPARE(picker->kind(), std::string("dua"));
        const auto sent = run.fake.requests("GET", duasPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].query, QStringLiteral("locale=ar"));
        QVERIFY(!run.shown(QStringLiteral("reference-item-dua-travel"))->isEnabled());

        // Written in capitals to check that the filter ignores case.
        run.type("reference-query", QStringLiteral("BUKHARI"));
        QTRY_VERIFY(!run.shown(QStringLiteral("reference-item-dua-rabbana-atina")));
        QVERIFY(run.shown(QStringLiteral("reference-item-dua-on-waking")));
        // Still the one request from opening the board: filtering works on the duas already
        // loaded.
        QCOMPARE(run.fake.requests("GET", duasPath).size(), 1);
        // Changing the kind kept the Quran field's text.
        QCOMPARE(picker->findChild<QLineEdit*>(QStringLiteral("reference-surah"))->text(),
            QStringLiteral("2"));
        run.click(QStringLiteral("reference-item-dua-on-waking"));
        QTRY_VERIFY(run.shown(QStringLiteral("reference-note")));
        // Only spaces, which trimming leaves empty, so the reference below must come without a
        // note key.
        run.shown<QPlainTextEdit>(QStringLiteral("reference-note"))
            ->setPlainText(QStringLiteral("  "));
        run.click(QStringLiteral("reference-add"));
        QTRY_VERIFY(run.closed->done);
        QCOMPARE(dumpJson(run.closed->result->reference),
            std::string(R"({"kind":"dua","dua_entry_id":"dua-on-waking"})"));
    }

    // Submitting the search again while one runs starts a new one; the first one's late reply
    // changes nothing.
    void newerSearchWins()
    {
        Picking run;
        const Json older = Json::array({{{"id", "older"}, {"collection_title", "Old"}}});
        const Json newer = Json::array({{{"id", "newer"}, {"collection_title", "New"}}});
        // Holds back the first reply until the test releases it, which fixes the order in which
        // the two replies arrive.
        FakeHold late;
        // The two replies for this path are used up in order. Opening the panel searches at once
        // and takes the held one; the search for "neighbour" gets the second.
        run.fake.once("GET", hadithPath, FakeReply::json(200, older).heldBy(late).closing());
        run.fake.once("GET", hadithPath, FakeReply::json(200, newer));
        run.fake.on("GET", QStringLiteral("/api/v1/marker"), FakeReply::json(200, {}));
        FeedReferencePicker* picker = run.open("hadith");
        QVERIFY(picker->loading());
        // The button is disabled while a search runs, so the newer search has to be submitted with
        // Return in the field.
        QVERIFY(!run.shown(QStringLiteral("reference-search"))->isEnabled());
        auto* query = run.shown<QLineEdit>(QStringLiteral("reference-query"));
        query->setText(QStringLiteral("neighbour"));
        QTest::keyClick(query, Qt::Key_Return);
        QTRY_COMPARE(run.fake.requests("GET", hadithPath).size(), 2);
        QCOMPARE(
            run.fake.requests("GET", hadithPath)[1].query, QStringLiteral("q=neighbour&limit=20"));
        QTRY_VERIFY(!picker->loading());
        QCOMPARE(ids(picker->items()), std::vector<std::string>{"newer"});
        // Shows that the older reply is still held at this point. Loading has ended because the
        // newer search finished, without waiting for the older one.
        QCOMPARE(late.waiting(), 1);

        // The older reply closes its connection once the client has read it; a call made after
        // that has been answered once the older reply has been dealt with.
        late.release();
        QTRY_COMPARE(run.fake.closedByClient(), 1);
        QVERIFY(settle(run.api.request("GET", "/marker")).ok());
        // The late reply must leave all three alone: the items, the loading state and the error.
        QCOMPARE(ids(picker->items()), std::vector<std::string>{"newer"});
        QVERIFY(!picker->loading());
        QVERIFY(!picker->error());
    }

    // A search after the account's session changed shows the session failure and nothing else.
    void sessionChanged()
    {
        Picking run;
        FeedReferencePicker* picker = run.open("hadith");
        // The search that opening starts has to end first, so that it can't add a request or items
        // after the account changes.
        QTRY_VERIFY(!picker->loading());
        // Another account signs in while the panel stays open; the panel still belongs to the
        // session it was opened in.
        QVERIFY(run.signIn({{"id", 43}, {"display_name", "Bilal"}}));
        // Forgets the first search, so that the empty list at the end speaks only of the click
        // that follows.
        run.fake.clearRequests();
        run.click(QStringLiteral("reference-search"));
        QTRY_VERIFY(!picker->loading());
        QCOMPARE(failureCode(picker->error()), QStringLiteral("session_changed"));
        // The narrations found under the earlier session are dropped and not left beside the
        // error.
        QVERIFY(picker->items().empty());
        // The change is noticed before anything is sent, so no search goes out under the new
        // account.
        QVERIFY(run.fake.requests("GET", hadithPath).isEmpty());
    }

    void sharePreview()
    {
        // The reply mixes good rows with ones to pass over: a repeated ayah 1 whose second text
        // must not win, a number given as a string, an unavailable translation, ayahs that aren't
        // a list, and a translation nobody chose. Ayahs 4, 5 and 6 occur only in such rows, so any
        // of them in the preview shows which row slipped through.
        const Json share = object(parseJson(std::string_view(R"({
            "reference": "2:1-3", "arabic_available": true,
            "arabic": [{"ayah": 2, "arabic": "b"}, {"ayah": 1, "arabic": "a"},
                       {"ayah": "3", "arabic": "skipped"}, {"ayah": 1, "arabic": "second"}],
            "translations": [
                {"translation_key": "t1", "available": true, "title": "One",
                 "ayahs": [{"ayah": 1, "text": "one"}, {"ayah": 3, "text": "three"}]},
                {"translation_key": "t2", "available": false,
                 "ayahs": [{"ayah": 4, "text": "unavailable"}]},
                {"translation_key": "t3", "available": true, "ayahs": {"ayah": 5}},
                {"translation_key": "t4", "available": true,
                 "ayahs": [{"ayah": 6, "text": "not chosen"}]}]})"))
                                      .value());
        const Json preview = quranSharePreview(share, {"t3", "arabic", "t1", "t2"}, "t1");
        QCOMPARE(dumpJson(valueAt(preview, "reference")), dumpJson(Json("2:1-3")));
        QCOMPARE(dumpJson(valueAt(preview, "text_available")), dumpJson(Json(true)));
        QCOMPARE(dumpJson(valueAt(preview, "arabic_included")), dumpJson(Json(true)));
        QCOMPARE(dumpJson(valueAt(preview, "lead_rendition")), dumpJson(Json("t1")));
        // The order is handed on as the writer chose it, including t2 and t3, though neither gives
        // the ayahs below any text.
        QCOMPARE(dumpJson(valueAt(preview, "rendition_order")),
            std::string(R"(["t3","arabic","t1","t2"])"));
        // Ayahs 1 to 3 in order; 2 has no row in t1; 3 has no Arabic row that counts; the
        // translations keep the reply's order.
        QCOMPARE(dumpJson(valueAt(preview, "ayahs")),
            std::string(R"([{"ayah":1,"arabic":"a","translations":[{"translation_key":"t1",)"
                        R"("available":true,"title":"One","ayahs":[{"ayah":1,"text":"one"},)"
                        R"({"ayah":3,"text":"three"}],"text":"one"}]},)"
                        R"({"ayah":2,"arabic":"b","translations":[]},)"
                        R"({"ayah":3,"arabic":null,"translations":[{"translation_key":"t1",)"
                        R"("available":true,"title":"One","ayahs":[{"ayah":1,"text":"one"},)"
                        R"({"ayah":3,"text":"three"}],"text":"three"}]}])"));

        // With nothing chosen, the Arabic rows still supply ayahs 1 and 2, while ayah 3 is gone
        // because it was known only through t1. The missing lead becomes null.
        const Json none = quranSharePreview(share, {}, std::nullopt);
        QCOMPARE(dumpJson(valueAt(none, "arabic_included")), dumpJson(Json(false)));
        QCOMPARE(dumpJson(valueAt(none, "lead_rendition")), dumpJson(Json(nullptr)));
        QCOMPARE(valueAt(none, "ayahs").size(), std::size_t(2));
    }
};

// The panel is made of widgets, so a QApplication is needed, and the included .moc holds the
// meta-object code of the class above.
QTEST_MAIN(ReferencePickerTest)
#include "reference_picker_test.moc"

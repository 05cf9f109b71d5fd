// The save form in its panel against the fake service: finding the saved item page by page,
// ticks and note filled once, the save with its unlinks and read-back, a new collection without a
// definite answer, encrypted notes, people as targets, and removing the saved item.

#include "screens/save_form.h"

#include "widgets/failure_text.h"
#include "widgets/salah_workspace.h"

#include "support/hostile_replies.h"
#include "support/isolates.h"
#include "support/scoped_language.h"
#include "support/settle.h"
#include "support/shown.h"
#include "support/signed_in.h"
#include "support/themed_application.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the form through its visible widgets and checks what it sends, what it shows and what it
// leaves in the shared post. A Form fixture registers default replies. A test replaces those it
// needs, calls open(), which waits for loading to end, and then ticks, types and clicks. The
// fake's request log shows which calls were made and how often. A save that goes through closes
// the panel and completes `closed`, while a failed one keeps the panel open with an error view and
// a retry button. Replies must be registered before the action that asks for them.
const Json collections = Json::array({
    {{"id", "c1"}, {"key", "k1"}, {"labels", {{"en", "Read later"}, {"bn", "পরে পড়ব"}}}},
    {{"id", "c2"}, {"key", "k2"}, {"labels", {{"ar", "تذكيرات"}}}},
    {{"id", 3}, {"key", "k3"}},
});

// The signed-in application plus the default replies of a plain successful save. The post and the
// panel's task are kept here so that a test can look at both after the form has closed.
struct Form : SignedIn
{
    // A later on() for the same route takes the place of these replies, which is how single tests
    // change them. The list of saved items has no default: a test whose target is marked as saved
    // registers it before open().
    Form()
    {
        fake.on("GET", "/api/v1/keep/collections", FakeReply::json(200, collections));
        fake.on("POST", "/api/v1/keep/items", FakeReply::json(201, {{"id", "i1"}}));
        // The read-back after a save is compared with the target, so this default fits only the
        // post "p1". A test that saves another target has to replace it.
        fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"}}));
    }

    // Opens the form over the page; `closed` completes when the panel closes.
    SaveForm* open(Json target, QString kind = QStringLiteral("post"))
    {
        // The post is shared with the form, so a change the form makes to "viewer_saved" can be
        // read here afterwards.
        post = sharedPost(target);
        closed.emplace(salahPanel(navigator, new SaveForm(kind, controller, post)));
        // The result is null when the form is not on screen, and a test that depends on it checks
        // that first.
        SaveForm* form = shown<SaveForm>("save-form");
        // A timeout gives only a warning and the form is returned still loading, so the failure
        // then appears in the test's own checks.
        if (form && !QTest::qWaitFor([form] { return !form->loading(); }, testWait))
            qWarning("the save form is still loading");
        // Views added to a shown layout show themselves on the next turn.
        QCoreApplication::processEvents();
        return form;
    }

    // Finds a collection's tick box by the id in its object name. Numeric ids are looked up by
    // their text, so the collection with id 3 is box("3").
    QCheckBox* box(const char* id) const
    {
        return shown<QCheckBox>(QStringLiteral("save-form-collection-") + QLatin1String(id));
    }

    QString message(const QString& name) const
    {
        QWidget* view = shown(name);
        auto* text = view ? view->findChild<QLabel*>("state-message-text") : nullptr;
        return text ? text->text() : QStringLiteral("<none>");
    }

    // Requests come in the order they arrived: [0] is the first and last() the newest.
    QList<FakeRequest> sent(const QString& method, const QString& path) const
    {
        return fake.requests(method, path);
    }

    PostMap post;
    // Empty until open() fills it. settle() takes the task by move, so a test can wait for the
    // closing once per open().
    std::optional<QCoro::Task<Json>> closed;
};

// Saved items of kind "post" over three pages; the target is on the third.
void pageItems(FakeService& fake, int lastNext)
{
    // The ampersand after the number makes the match exact: "offset=120&" would not match an
    // offset of 1200. The first page holds a foreign item and the second none at all, yet both
    // name a next offset, so neither a miss nor an empty page may end the search.
    fake.on("GET", "/api/v1/keep/items", [lastNext](const FakeRequest& request) {
        if (request.query.contains("offset=0&"))
            return FakeReply::json(200,
                {{"items", {{{"id", "i7"}, {"target_id", "p7"}}}}, {"next_offset", 120}});
        if (request.query.contains("offset=120&"))
            return FakeReply::json(200, {{"items", Json::array()}, {"next_offset", 240}});
        // Any other offset, here 240, gets this page. Two items name "p1", and the tests expect
        // the first, "i1", to be taken.
        Json page = {{"items", {{{"id", "i1"}, {"target_id", "p1"}}, {{"id", "i2"}, {"target_id", "p1"}}}}};
        // A negative value leaves "next_offset" out, which ends the list.
        if (lastNext >= 0)
            page["next_offset"] = lastNext;
        return FakeReply::json(200, page);
    });
}

} // namespace

// Each test builds its own Form, so requests, replies and the post do not carry over from one test
// or data row to the next.
class SaveFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNewSaveSendsItsTicksAndIsReadBack()
    {
        Form run;
        SaveForm* form = run.open({{"id", "p1"}});
        QVERIFY(form);
        // The collections are asked for with the target, so that the service can answer for this
        // post.
        QCOMPARE(run.sent("GET", "/api/v1/keep/collections")[0].query,
            QStringLiteral("target_kind=post&target_id=p1"));
        // The post carries no "viewer_saved", so the form has no reason to look for a saved item
        // and offers neither removal nor a shelf.
        QVERIFY(run.sent("GET", "/api/v1/keep/items").isEmpty());
        QVERIFY(!run.shown("save-form-remove"));
        QVERIFY(!run.shown("save-form-shelf"));
        QCOMPARE(run.box("c1")->text(), QStringLiteral("Read later"));
        // In its own isolate on an English form, so that it reads its own way.
        QCOMPARE(withoutFirstStrongIsolates(run.box("c2")->text()), QStringLiteral("تذكيرات"));
        // This collection has a numeric id and no labels: the id becomes text in the object name,
        // and the key "k3" serves as the label.
        QCOMPARE(run.box("3")->text(), QStringLiteral("k3"));
        QVERIFY(!run.box("c1")->isChecked());

        run.box("c2")->click();
        run.box("3")->click();
        run.click("save-form-save");
        // The task completes only when the panel closes, so from here on the whole chain of
        // creation and read-back has run.
        QVERIFY(settle(std::move(*run.closed)).ok());
        const QList<FakeRequest> posts = run.sent("POST", "/api/v1/keep/items");
        QCOMPARE(posts.size(), 1);
        // The ids follow the ticks, with the numeric 3 sent as the text "3". A note that was never
        // written is left out altogether, unlike an emptied one, which is sent as "".
        QCOMPARE(posts[0].body,
            QByteArray(R"({"target_kind":"post","target_id":"p1","collection_ids":["c2","3"],)"
                       R"("category_keys":[]})"));
        // The id "i1" comes from the creation reply. Nothing read this item before the save, so
        // the single request is the read-back.
        QCOMPARE(run.sent("GET", "/api/v1/keep/items/i1").size(), 1);
        QVERIFY(valueAt(*run.post, "viewer_saved") == Json(true));
        QTRY_VERIFY(run.shown("snack-bar"));
    }

    // A long collection name is cut short with an ellipsis inside the panel: the new
    // collection's field and the private note stay in the panel, in English and in Arabic.
    void aLongCollectionNameIsCutInsideThePanel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void aLongCollectionNameIsCutInsideThePanel()
    {
        QFETCH(QString, language);
        // The language and the theme are declared before the Form, so they are destroyed after it
        // and stay in force while its window exists.
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        Form run;
        run.controller.chooseLocale(language);
        run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // The name is far wider than the panel, and it is given under both languages so that
        // neither run falls back to the key.
        const std::string name = utf8(hostileText(QStringLiteral("Reflections on the Seerah")
            + QStringLiteral(" and more").repeated(20)));
        run.fake.on("GET", "/api/v1/keep/collections",
            FakeReply::json(200,
                Json::array(
                    {{{"id", "c1"}, {"key", "k1"}, {"labels", {{"en", name}, {"ar", name}}}}})));
        SaveForm* form = run.open({{"id", "p1"}});
        QVERIFY(form);
        QCheckBox* box = run.box("c1");
        QVERIFY(box);
        // Inside every view that holds it, up to the window, from edge to edge: nothing of it
        // is cut off at the panel's side, as it is laid out once the name came.
        const auto inside = [form](const char* key) {
            QWidget* view = firstShown<QWidget>(*form, QLatin1String(key));
            if (!view)
                return false;
            // Checking the direct parent is not enough: a view can fit a parent that itself sticks
            // out of an outer one. The walk therefore goes up through each holder to the window.
            for (QWidget* holder = view->parentWidget(); holder; holder = holder->parentWidget()) {
                // mapTo() gives the view's top left corner in the holder's coordinates.
                // QRect::right() is left + width - 1, so in a holder 300 wide a right edge of 299
                // passes and 300 fails.
                const QRect at(view->mapTo(holder, QPoint()), view->size());
                if (at.left() < 0 || at.right() >= holder->width())
                    return false;
            }
            return true;
        };
        // Retried, because the layout may still be settling after the long name arrived. The key
        // is passed as the message, so a failure names the view that sticks out.
        for (const char* key : {"save-form-collection-c1", "save-form-new-collection",
                 "save-form-note", "save-form-new-caption", "save-form-note-caption"})
            QTRY_VERIFY2(inside(key), key);
        const QString shown = withoutFirstStrongIsolates(box->text());
        // Qt cuts text with U+2026, or with three dots where the font lacks that character, so
        // both count. The isolate marks are removed first because a closing mark would otherwise
        // be the last character.
        QVERIFY2(shown.endsWith(QChar(0x2026)) || shown.endsWith(QStringLiteral("...")),
            qPrintable(shown));
        QCOMPARE(box->toolTip().isEmpty(), false);
    }

    void theSavedItemIsFoundPageByPage()
    {
        Form run;
        pageItems(run.fake, -1);
        // The item names its collections by key, the boxes by id: "k2" ticks box "c2". The key
        // "k9" belongs to no collection in the list, so it has no box and must not disturb the
        // loading.
        run.fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"},
                                     {"collection_keys", {"k2", "k9"}}, {"note", "Remember"}}));
        SaveForm* form = run.open({{"id", "p1"}, {"viewer_saved", true},
            {"shelf", {{"labels", {{"en", "Reflections"}}}}}});
        QVERIFY(form && !form->error());
        QStringList offsets;
        for (const FakeRequest& request : run.sent("GET", "/api/v1/keep/items"))
            offsets.append(request.query);
        // Each request uses the "next_offset" of the reply before it: 0 gives 120, and 120 gives
        // 240. The limit stays the same throughout.
        QCOMPARE(offsets, (QStringList{"kind=post&offset=0&limit=120",
                              "kind=post&offset=120&limit=120", "kind=post&offset=240&limit=120"}));
        // The list entries carry only ids, so the note and the collection keys come from one
        // further read of the item itself.
        QCOMPARE(run.sent("GET", "/api/v1/keep/items/i1").size(), 1);
        QVERIFY(run.box("c2")->isChecked());
        QVERIFY(!run.box("c1")->isChecked());
        QCOMPARE(run.shown<QPlainTextEdit>("save-form-note")->toPlainText(),
            QStringLiteral("Remember"));
        QVERIFY(run.shown("save-form-remove"));
        QCOMPARE(run.shown<QLabel>("save-form-shelf-title")->text(), QStringLiteral("Reflections"));
    }

    // Offline or refused, nothing is known of the categories: the failure shows alone, and "none
    // made yet" only once a read answered with none.
    void theCategoriesAreToldOfOnlyOnceRead_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline") << true;
        QTest::newRow("refused") << false;
    }
    void theCategoriesAreToldOfOnlyOnceRead()
    {
        QFETCH(bool, offline);
        Form run;
        if (offline)
            run.fake.goAway();
        else
            run.fake.once("GET", "/api/v1/keep/collections",
                FakeReply::json(503, {{"code", "service_unavailable"}}));
        run.fake.on("GET", "/api/v1/keep/collections", FakeReply::json(200, Json::array()));
        SaveForm* form = run.open({{"id", "p1"}});
        QVERIFY(form && form->error());
        QVERIFY(run.shown("save-form-error"));
        QVERIFY(!run.shown("save-form-empty"));
        // The service does not come back in this row, so there is nothing to retry.
        if (offline)
            return;
        // The button is looked up inside the error view, since its object name is the general one
        // of message views and not the form's own.
        run.shown("save-form-error")->findChild<QPushButton*>("state-message-retry")->click();
        QTRY_VERIFY(!form->loading() && !form->error());
        QCOMPARE(run.shown<QLabel>("save-form-empty")->text(),
            QStringLiteral("You have not made any categories yet."));
    }

    void pagingMustMoveOn_data()
    {
        // The text is parsed as JSON, so the rows can differ in type as well as value: 0 is a
        // number, "120" in quotes a string and 120.0 a fraction. An integer that does not move
        // past the current offset is an error, while a value that is not an integer counts as no
        // further page.
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the same offset") << "0" << "invalid_response";
        QTest::newRow("back") << "-5" << "invalid_response";
        QTest::newRow("a text ends it") << R"("120")" << "";
        QTest::newRow("a fraction ends it") << "120.0" << "";
    }

    void pagingMustMoveOn()
    {
        QFETCH(QString, next);
        QFETCH(QString, failure);
        Form run;
        // The same reply is given for any offset, so a form that followed it without a check would
        // ask without end. The count of one request below rules that out.
        run.fake.on("GET", "/api/v1/keep/items",
            FakeReply::json(200, {{"items", Json::array()},
                                     {"next_offset", *parseJson(next.toStdString())}}));
        SaveForm* form = run.open({{"id", "p1"}, {"viewer_saved", true}});
        QCOMPARE(run.sent("GET", "/api/v1/keep/items").size(), 1);
        // The search ended normally without a match. The form then has no item and no error, even
        // though the post said it was saved.
        if (failure.isEmpty()) {
            QVERIFY(!form->error());
            QVERIFY(!form->item());
            return;
        }
        QCOMPARE(run.message("save-form-error"), failureText(ApiFailure("invalid_response", 502)));
        QVERIFY(run.shown("save-form-error")->findChild<QPushButton*>("state-message-retry"));
        // With the saved item unknown, saving is held back until a retry has read the list
        // properly.
        QVERIFY(!run.shown("save-form-save")->isEnabled());
    }

    void theExistingItemIsUpdatedUnlinkedAndReadBack()
    {
        Form run;
        pageItems(run.fake, -1);
        const Json item = {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"},
            {"collection_keys", {"k1", "k2"}}, {"note", "Remember"}};
        run.fake.on("GET", "/api/v1/keep/items/i1", FakeReply::json(200, item));
        run.fake.on("DELETE", "/api/v1/keep/items/i1/collections/c1",
            FakeReply::json(200, Json::object()));
        run.open({{"id", "p1"}, {"viewer_saved", true}});
        // Both boxes start ticked from "k1" and "k2". Clearing "c1" is what must lead to the
        // DELETE of that one link.
        run.box("c1")->click();
        // A note of spaces alone is trimmed to nothing. As the item had a note, the empty text is
        // sent and clears it.
        run.shown<QPlainTextEdit>("save-form-note")->setPlainText(QStringLiteral("  "));

        // The read-back names another post.
        Json wrong = item;
        wrong["target_id"] = "p2";
        // Registered after open() has already read the item, so this one reply goes to the
        // read-back. The retry then gets the right item again from on().
        run.fake.once("GET", "/api/v1/keep/items/i1", FakeReply::json(200, wrong));
        run.click("save-form-save");
        QTRY_COMPARE(run.message("save-form-error"), failureText(ApiFailure("profile_readback", 0)));
        // The creation call also updates an existing item. It carries only the remaining tick
        // "c2"; leaving out "c1" is not relied on to unlink it, which is why the DELETE follows.
        QCOMPARE(run.sent("POST", "/api/v1/keep/items")[0].body,
            QByteArray(R"({"target_kind":"post","target_id":"p1","collection_ids":["c2"],)"
                       R"("category_keys":[],"note":""})"));
        QCOMPARE(run.sent("DELETE", "/api/v1/keep/items/i1/collections/c1").size(), 1);
        QCOMPARE(run.sent("DELETE", "/api/v1/keep/items/i1/collections/c1")[0].body,
            QByteArray("{}"));
        // Once the item exists every input waits.
        QVERIFY(!run.box("c2")->isEnabled());
        QVERIFY(!run.shown("save-form-note")->isEnabled());

        // Trying again repeats only the read-back.
        run.shown("save-form-error")->findChild<QPushButton*>("state-message-retry")->click();
        QVERIFY(settle(std::move(*run.closed)).ok());
        QCOMPARE(run.sent("POST", "/api/v1/keep/items").size(), 1);
        QCOMPARE(run.sent("DELETE", "/api/v1/keep/items/i1/collections/c1").size(), 1);
        // One read while loading, one read-back that named the wrong post and one repeated
        // read-back make three. The POST and DELETE counts stay at one, so the retry did not write
        // anything again.
        QCOMPARE(run.sent("GET", "/api/v1/keep/items/i1").size(), 3);
        QVERIFY(valueAt(*run.post, "viewer_saved") == Json(true));
    }

    // "reachable" false: every connection is refused, so the creation never left this device;
    // the service comes back before "Try again".
    void aNewCollectionWithoutADefiniteAnswerLocksTheForm_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("locked");
        // This row and the next send the same code, "not_now", so it is the status that decides:
        // after a 503 the collection may exist, after a 422 it does not.
        QTest::newRow("unavailable") << 503 << QByteArray(R"({"code":"not_now"})") << true << true;
        QTest::newRow("refused") << 422 << QByteArray(R"({"code":"not_now"})") << true << false;
        // Made, perhaps, but not named: as uncertain as no answer at all.
        QTest::newRow("created without a text id")
            << 201 << QByteArray(R"({"id":9})") << true << true;
        QTest::newRow("created without an id") << 201 << QByteArray("{}") << true << true;
        // The reply here reaches the form only after the service is back. The first attempt finds
        // no connection, so nothing can have been made and the form stays open for use.
        QTest::newRow("service unreachable")
            << 201 << QByteArray(R"({"id":"c9"})") << false << false;
    }

    void aNewCollectionWithoutADefiniteAnswerLocksTheForm()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, reachable);
        QFETCH(bool, locked);
        Form run;
        run.fake.on("POST", "/api/v1/keep/collections",
            FakeReply::json(status, Json::parse(answer.toStdString())));
        SaveForm* form = run.open({{"id", "p1"}});
        // The spaces are there on purpose: the request must carry the trimmed "For Eid", while the
        // field keeps exactly what was typed.
        run.shown<QLineEdit>("save-form-new-collection")->setText(QStringLiteral(" For Eid  "));
        // Cut off only after open(), so the form has loaded and the failure belongs to the save
        // alone.
        if (!reachable)
            run.fake.goAway();
        run.click("save-form-save");
        QTRY_VERIFY(form->error());
        // A refused connection does not reach the fake and leaves no entry in its log.
        const qsizetype sent = reachable ? 1 : 0;
        QCOMPARE(run.sent("POST", "/api/v1/keep/collections").size(), sent);
        if (reachable)
            QCOMPARE(run.sent("POST", "/api/v1/keep/collections")[0].body,
                QByteArray(R"({"labels":{"en":"For Eid"},"target_kind":"post","target_id":"p1"})"));
        // The collection is made first because its id belongs in the item's request. When that
        // step fails, the item must not be sent.
        QVERIFY(run.sent("POST", "/api/v1/keep/items").isEmpty());
        QCOMPARE(form->collectionUncertain(), locked);
        QCOMPARE(bool(run.shown("save-form-uncertain")), locked);
        QCOMPARE(run.shown("save-form-new-collection")->isEnabled(), !locked);
        QCOMPARE(run.shown("save-form-other")->isEnabled(), !locked);
        QCOMPARE(run.shown<QLineEdit>("save-form-new-collection")->text(),
            QStringLiteral(" For Eid  "));
        QTRY_VERIFY(inSight(run.shown("save-form-error")));

        // A locked form offers no way to save again, but "Try again" reads the form again, which
        // shows whether the collection was made; any other is ready to save, with "Try again" too.
        QCOMPARE(run.shown("save-form-save")->isEnabled(), !locked);
        auto* retry = run.shown("save-form-error")->findChild<QPushButton*>("state-message-retry");
        QVERIFY(retry);
        if (locked) {
            Json made = collections;
            made.push_back({{"id", "c9"}, {"key", "k9"}, {"labels", {{"en", "For Eid"}}}});
            run.fake.on("GET", "/api/v1/keep/collections", FakeReply::json(200, made));
            // The earlier reads are counted first, so that the check proves exactly one new read
            // came from the retry.
            const qsizetype reads = run.sent("GET", "/api/v1/keep/collections").size();
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_VERIFY(!form->loading() && run.box("c9"));
            QCOMPARE(run.sent("GET", "/api/v1/keep/collections").size(), reads + 1);
            QCOMPARE(run.box("c9")->text(), QStringLiteral("For Eid"));
            QVERIFY(!form->error());
            // Reading the form again shows the new collection but does not lift the lock: the
            // typed name is still there, and a second save could make the collection twice.
            QVERIFY(form->collectionUncertain());
            QVERIFY(run.shown("save-form-uncertain"));
            QVERIFY(!run.shown("save-form-save")->isEnabled());
        }
        if (!reachable)
            run.fake.comeBack();
        // Called directly, since a disabled button would hide whether save() itself respects the
        // lock. It ends without an exception even when the service refuses again, because such a
        // failure is shown in the form.
        QVERIFY(settle(form->save()).ok());
        // A locked form sends nothing more, so "unavailable" stays at 1. "refused" goes from 1 to
        // 2, and "service unreachable" from 0 to 1.
        QCOMPARE(run.sent("POST", "/api/v1/keep/collections").size(), sent + (locked ? 0 : 1));
    }

    // A save refused before anything left keeps the whole form, ticks, new name and note, with
    // Save ready; once the service is back, Save or "Try again" sends it once, as it stands.
    void aSaveThatNeverLeftIsSentAgainWhole_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("save") << "save-form-save";
        QTest::newRow("try again") << "state-message-retry";
    }
    void aSaveThatNeverLeftIsSentAgainWhole()
    {
        QFETCH(QString, press);
        Form run;
        run.fake.on("POST", "/api/v1/keep/collections", FakeReply::json(201, {{"id", "c9"}}));
        SaveForm* form = run.open({{"id", "p1"}});
        QVERIFY(form);
        run.box("c2")->click();
        auto* name = run.shown<QLineEdit>("save-form-new-collection");
        name->setText(QStringLiteral("For Eid"));
        auto* note = run.shown<QPlainTextEdit>("save-form-note");
        note->setPlainText(QStringLiteral("Read it on Friday"));

        run.fake.goAway();
        run.click("save-form-save");
        // The error alone is not enough to wait for: the button is usable again only when the save
        // has ended as well.
        QTRY_VERIFY(form->error() && !form->saving());
        QCOMPARE(run.message("save-form-error"),
            QStringLiteral("You are offline. Check your connection and try again."));
        QVERIFY(run.sent("POST", "/api/v1/keep/collections").isEmpty());
        QVERIFY(!form->collectionUncertain());
        QVERIFY(run.box("c2")->isChecked());
        QCOMPARE(name->text(), QStringLiteral("For Eid"));
        QCOMPARE(note->toPlainText(), QStringLiteral("Read it on Friday"));
        QVERIFY(run.shown("save-form-save")->isEnabled());

        run.fake.comeBack();
        // Both buttons must lead to the same complete save. The retry button is found inside the
        // error view, the other by its own name.
        QWidget* button = press == QLatin1String("save-form-save")
            ? run.shown("save-form-save")
            : run.shown("save-form-error")->findChild<QPushButton*>(press);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(settle(std::move(*run.closed)).ok());
        const QList<FakeRequest> created = run.sent("POST", "/api/v1/keep/collections");
        QCOMPARE(created.size(), 1);
        QCOMPARE(dumpJson(created[0].json()["labels"]), dumpJson(Json({{"en", "For Eid"}})));
        const QList<FakeRequest> saved = run.sent("POST", "/api/v1/keep/items");
        QCOMPARE(saved.size(), 1);
        // The ticked collection comes first and the one just made is added after it, although the
        // new one has no box of its own yet.
        QCOMPARE(dumpJson(saved[0].json()["collection_ids"]), dumpJson(Json({"c2", "c9"})));
        QCOMPARE(dumpJson(saved[0].json()["note"]), dumpJson(Json("Read it on Friday")));
        QVERIFY(valueAt(*run.post, "viewer_saved") == Json(true));
    }

    void aCreatedCollectionIsTickedAndSent()
    {
        Form run;
        run.fake.on("POST", "/api/v1/keep/collections", FakeReply::json(201, {{"id", "c9"}}));
        // The locale is chosen before the form opens. It decides both which label a box shows and
        // under which language key the new collection's name is sent.
        run.controller.chooseLocale(QStringLiteral("bn"));
        run.open({{"id", "p1"}});
        QCOMPARE(run.box("c1")->text(), QStringLiteral("পরে পড়ব"));
        run.shown<QLineEdit>("save-form-new-collection")->setText(QStringLiteral("ঈদের জন্য"));
        run.click("save-form-save");
        QVERIFY(settle(std::move(*run.closed)).ok());
        QCOMPARE(run.sent("POST", "/api/v1/keep/collections")[0].body,
            QByteArray(R"({"labels":{"bn":"ঈদের জন্য"},"target_kind":"post","target_id":"p1"})"));
        QVERIFY(run.sent("POST", "/api/v1/keep/items")[0].json()["collection_ids"]
            == Json::array({"c9"}));
    }

    void aCreationReplyWithoutAnIdIsRefused()
    {
        Form run;
        // A creation reply must name the item with a text id. A number is refused here, although
        // the collection list may use one, and the form keeps no item id.
        run.fake.on("POST", "/api/v1/keep/items", FakeReply::json(201, {{"id", 5}}));
        SaveForm* form = run.open({{"id", "p1"}});
        run.click("save-form-save");
        QTRY_VERIFY(form->error());
        QCOMPARE(run.message("save-form-error"), failureText(ApiFailure("invalid_response", 502)));
        QVERIFY(!form->itemId());
    }

    // A paste past the note's limit loses its own end, never the end of the note written
    // before, and one undo takes it back whole.
    void aPasteIntoTheNoteKeepsWhatWasWritten()
    {
        Form run;
        run.open({{"id", "p1"}});
        auto* note = run.shown<QPlainTextEdit>("save-form-note");
        // 3995 characters and "tail" make 3999, one short of the limit of 4000. Of the six pasted
        // characters only "1" fits, and the "tail" must survive.
        const QString written = QString(3995, QLatin1Char('x')) + QStringLiteral("tail");
        note->setPlainText(written);
        QTextCursor cursor = note->textCursor();
        cursor.setPosition(10);
        // textCursor() returns a copy, so the moved cursor has to be set again before the paste
        // goes in at position 10.
        note->setTextCursor(cursor);
        note->insertPlainText(QStringLiteral("123456"));
        QTRY_COMPARE(note->toPlainText().size(), 4000);
        QCOMPARE(note->toPlainText(), written.left(10) + QStringLiteral("1") + written.mid(10));
        // Cutting the paste must belong to the same undo step as the paste. Otherwise one undo
        // would restore the overflowing text instead of the written note.
        note->undo();
        QCOMPARE(note->toPlainText(), written);
    }

    void anEncryptedNoteStaysAsItIs()
    {
        Form run;
        pageItems(run.fake, -1);
        // "note_ciphertext" decides, even though a plain "note" is present too: the field gives
        // way to a label and "hidden" is not offered for editing.
        run.fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"},
                                     {"note_ciphertext", "x"}, {"note", "hidden"}}));
        run.open({{"id", "p1"}, {"viewer_saved", true}});
        QVERIFY(!run.shown("save-form-note"));
        QCOMPARE(run.shown<QLabel>("save-form-note-locked")->text(),
            QStringLiteral("This encrypted note can be edited on its original device."));
        run.click("save-form-save");
        QVERIFY(settle(std::move(*run.closed)).ok());
        // The key must be missing, not empty, because an empty text is how the form clears a note.
        QVERIFY(!run.sent("POST", "/api/v1/keep/items")[0].json().contains("note"));
    }

    void aPersonIsSavedWithoutANote()
    {
        Form run;
        // The default item is a post, and the read-back checks the target, so without this reply
        // the save would end in an error.
        run.fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "person"}, {"target_id", "u1"}}));
        run.open({{"id", "u1"}}, QStringLiteral("person"));
        QVERIFY(run.sent("GET", "/api/v1/keep/items").isEmpty());
        QVERIFY(!run.shown("save-form-note"));
        QCOMPARE(run.sent("GET", "/api/v1/keep/collections")[0].query,
            QStringLiteral("target_kind=person&target_id=u1"));
        run.click("save-form-save");
        QVERIFY(settle(std::move(*run.closed)).ok());
        QCOMPARE(run.sent("POST", "/api/v1/keep/items")[0].body,
            QByteArray(R"({"target_kind":"person","target_id":"u1","collection_ids":[],)"
                       R"("category_keys":[]})"));
    }

    void otherCollectionsTickWhatTheItemHolds()
    {
        Form run;
        pageItems(run.fake, -1);
        // "k8" is held by the item but is not in the first list, so it has no box until the other
        // collections are loaded.
        run.fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"},
                                     {"collection_keys", {"k1", "k8"}}}));
        run.open({{"id", "p1"}, {"viewer_saved", true}});
        run.box("c1")->click();
        QVERIFY(!run.box("c1")->isChecked());

        // Replaced only now, after the form has loaded, so the new list reaches just the request
        // made by the button below.
        run.fake.on("GET", "/api/v1/keep/collections",
            FakeReply::json(200, Json::array({{{"id", "c1"}, {"key", "k1"}},
                                     {{"id", "c8"}, {"key", "k8"}}})));
        run.click("save-form-other");
        QTRY_VERIFY(run.box("c8"));
        // Without a target in the query the service is asked for all collections and not only
        // those that suit the post.
        QCOMPARE(run.sent("GET", "/api/v1/keep/collections").last().query, QString());
        // Met here for the first time: ticked from the item. Met before: the user's choice stays.
        QVERIFY(run.box("c8")->isChecked());
        QVERIFY(!run.box("c1")->isChecked());
        QVERIFY(run.shown<QPushButton>("save-form-other")->isChecked());
    }

    void removingAsksAndClearsTheBookmark()
    {
        Form run;
        pageItems(run.fake, -1);
        run.fake.on("GET", "/api/v1/keep/items/i1",
            FakeReply::json(200, {{"id", "i1"}, {"target_kind", "post"}, {"target_id", "p1"}}));
        run.fake.on("DELETE", "/api/v1/keep/items/i1", FakeReply::json(200, Json::object()));
        run.open({{"id", "p1"}, {"viewer_saved", true}});
        run.click("save-form-remove");
        QCOMPARE(run.shown<QLabel>("confirm-dialog-title")->text(),
            QStringLiteral("Remove saved item?"));
        // Declining must leave everything as it was: the dialog goes, no DELETE is sent and the
        // form stays open for the second attempt.
        run.answerDialog(false);
        QTRY_VERIFY(!run.shown("confirm-dialog"));
        QVERIFY(run.sent("DELETE", "/api/v1/keep/items/i1").isEmpty());

        run.click("save-form-remove");
        run.answerDialog(true);
        QVERIFY(settle(std::move(*run.closed)).ok());
        QCOMPARE(run.sent("DELETE", "/api/v1/keep/items/i1").size(), 1);
        QCOMPARE(run.sent("DELETE", "/api/v1/keep/items/i1")[0].body, QByteArray("{}"));
        // The flag is set to false on the shared post and not merely removed, so other views of
        // that post can drop their mark.
        QVERIFY(valueAt(*run.post, "viewer_saved") == Json(false));
    }
};

// QTEST_MAIN creates the application object that widgets need before the tests run. The moc output
// is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(SaveFormTest)
#include "save_form_test.moc"

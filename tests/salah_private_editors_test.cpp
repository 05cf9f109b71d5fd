// The Qada editor and the not-required editor against the fake service: the exact writes, digits
// of every system, the encoded obligation type, the unconfirmed lock and what leaves it usable,
// and a private reason that reaches the service only sealed.

#include "core/strings.h"
#include "core/theme.h"
#include "core/vault.h"
#include "screens/salah_private/not_required_editor.h"
#include "screens/salah_private/qada_editor.h"

#include "support/salah_panel_bench.h"
#include "support/settle.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Qada tests that need real counts open the editor on this row. The counts 7 and 3 differ so each
// can be found on its own in the label, and there is no opening balance key, which the starting
// estimate test relies on.
const Json fajrRow{{"obligation_type", "salah_fajr"}, {"outstanding_count", 7},
    {"completed_count", 3}};

} // namespace

// Each test builds its own bench, so replies and recorded requests don't carry over. The task from
// bench.open is the editor's outcome: it yields true once a write succeeds and stays unready while
// a failed write keeps the editor open.
class SalahPrivateEditorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the fonts are in place before any editor is
    // laid out or measured.
    void initTestCase() { registerApplicationFonts(); }

    void qadaCountsInTheLanguagesDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("seven");
        QTest::addColumn<QString>("three");
        QTest::newRow("en") << "en" << "7" << "3";
        QTest::newRow("bn") << "bn" << QStringLiteral("৭") << QStringLiteral("৩");
        QTest::newRow("ar") << "ar" << QStringLiteral("٧") << QStringLiteral("٣");
    }
    void qadaCountsInTheLanguagesDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, seven);
        QFETCH(QString, three);
        SalahPanelBench bench;
        // The language is chosen before the editor is built, so the counts label is first written
        // in that language's digits.
        bench.run.controller->chooseLocale(language);
        QCoro::Task<Json> opened
            = bench.open(new QadaEditor(*bench.run.controller, fajrRow, false));
        const QString counts = bench.find<QLabel>("qada-editor-counts")->text();
        // English is restored before the checks because a failing QVERIFY2 returns from the
        // function at once and would skip a reset placed after it. The label text has already been
        // copied, so the switch cannot change what is checked.
        bench.run.controller->chooseLocale(QStringLiteral("en"));
        QVERIFY2(counts.contains(seven) && counts.contains(three), qPrintable(counts));
        // Finding the local digit is not enough, since a label showing both forms would pass.
        // Outside English the ASCII 7 must be absent too.
        if (language != QLatin1String("en"))
            QVERIFY2(!counts.contains(QLatin1Char('7')), qPrintable(counts));
    }

    void qadaCompletedInBengaliDigits()
    {
        SalahPanelBench bench;
        bench.run.fake.on("POST", "/api/v1/worship/qada/salah_fajr/complete",
            FakeReply::json(200, Json::object()));
        QCoro::Task<Json> opened
            = bench.open(new QadaEditor(*bench.run.controller, fajrRow, false));
        // When recording completed prayers the field starts at 1, so confirming straight away
        // records a single one.
        QCOMPARE(bench.find<QLineEdit>("qada-editor-count")->text(), "1");
        QCOMPARE(bench.find<QLabel>("qada-editor-counts")->text(), "Outstanding: 7 · Completed: 3");
        // Bengali digits go in and ASCII digits must come out: "১২" in the field has to reach the
        // service as count=12.
        bench.find<QLineEdit>("qada-editor-count")->setText(QStringLiteral("১২"));
        bench.click("qada-editor-confirm");
        COMPARE_JSON(settle(std::move(opened)).value(), Json(true));
        const auto sent = bench.run.fake.requests("POST", "/api/v1/worship/qada/salah_fajr/complete");
        // Exactly one request is expected, so a write sent twice for one click fails here. The
        // count travels in the query and the body stays an empty object.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query, "count=12");
        COMPARE_JSON(sent.first().json(), Json::object());
    }

    void startingEstimateWithoutOpeningBalanceStartsAtZero()
    {
        SalahPanelBench bench;
        bench.run.fake.on("PUT", "/api/v1/worship/qada/salah_fajr/opening-balance",
            FakeReply::json(200, Json::object()));
        // Passing true as the last argument opens the editor for the starting estimate, which is
        // written with PUT to opening-balance instead of POST to complete. The field shows 0, not
        // the row's outstanding 7.
        QCoro::Task<Json> opened = bench.open(new QadaEditor(*bench.run.controller, fajrRow, true));
        QCOMPARE(bench.find<QLineEdit>("qada-editor-count")->text(), "0");
        bench.click("qada-editor-confirm");
        COMPARE_JSON(settle(std::move(opened)).value(), Json(true));
        QCOMPARE(bench.run.fake.requests("PUT", "/api/v1/worship/qada/salah_fajr/opening-balance")
                     .first()
                     .query,
            "count=0");
    }

    // Zero is refused as a completed count but accepted as a starting estimate. For completed
    // counts 100000 is the last accepted value and 100001 is refused. An empty field is not read
    // as 0, so it disables confirm even where 0 is allowed.
    void countBounds_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("completed 0") << false << "0" << false;
        QTest::newRow("completed 100000") << false << "100000" << true;
        QTest::newRow("completed 100001") << false << "100001" << false;
        QTest::newRow("opening 0") << true << "0" << true;
        QTest::newRow("empty") << true << "" << false;
    }
    void countBounds()
    {
        QFETCH(bool, opening);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        SalahPanelBench bench;
        QCoro::Task<Json> opened
            = bench.open(new QadaEditor(*bench.run.controller, fajrRow, opening));
        bench.find<QLineEdit>("qada-editor-count")->setText(typed);
        // This is checked straight after setText with no waiting, so the button has to follow the
        // text synchronously.
        QCOMPARE(bench.find("qada-editor-confirm")->isEnabled(), enabled);
    }

    void lettersCannotBeTyped()
    {
        SalahPanelBench bench;
        QCoro::Task<Json> opened = bench.open(new QadaEditor(*bench.run.controller, fajrRow, false));
        auto* field = bench.find<QLineEdit>("qada-editor-count");
        // The field opens with "1" in it, which would otherwise end up in the expected text.
        field->clear();
        // Typed key by key, "1a-2 +" leaves "12". The two inserts then add one digit each, "৩"
        // without its x and "٤", so digits of different systems may stand side by side in the
        // field.
        QTest::keyClicks(field, QStringLiteral("1a-2 +"));
        field->insert(QStringLiteral("৩x"));
        field->insert(QStringLiteral("٤"));
        QCOMPARE(field->text(), QStringLiteral("12৩٤"));
    }

    // Stray characters are dropped one by one rather than the whole paste being refused. The
    // cursor ends after the digits that were kept, not after the pasted length: "12a3" is four
    // characters but leaves the cursor at 3.
    void aPasteKeepsOnlyItsDigits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");
        QTest::newRow("one stray letter") << "" << 0 << "12a3" << "123" << 3;
        QTest::newRow("grouped") << "" << 0 << "1,200" << "1200" << 4;
        QTest::newRow("surrounding blanks") << "" << 0 << " 45 " << "45" << 2;
        QTest::newRow("Bengali with a sign") << "" << 0 << "-১২" << "১২" << 2;
        // These digits have their own code points, separate from the Arabic-Indic ones used in the
        // other tests, so they need a row of their own.
        QTest::newRow("Extended Arabic-Indic") << "" << 0 << "۱۲۳." << "۱۲۳" << 3;
        // With the cursor between 1 and 9, "x0" is reduced to "0" and lands there: "19" becomes
        // "109" and the cursor moves from 1 to 2.
        QTest::newRow("in the middle") << "19" << 1 << "x0" << "109" << 2;
        // A paste with no digits must leave both the text and the cursor as they were.
        QTest::newRow("nothing usable") << "7" << 1 << "abc" << "7" << 1;
    }

    void aPasteKeepsOnlyItsDigits()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        SalahPanelBench bench;
        QCoro::Task<Json> opened = bench.open(new QadaEditor(*bench.run.controller, fajrRow, true));
        auto* field = bench.find<QLineEdit>("qada-editor-count");
        field->setText(before);
        // The cursor is placed after setText because setText moves it to the end, which would turn
        // the insertion in the middle into an append.
        field->setCursorPosition(cursor);
        // A paste goes through the same insertion as this.
        field->insert(pasted);
        QCOMPARE(field->text(), after);
        QCOMPARE(field->cursorPosition(), cursorAfter);
    }

    void obligationTypeIsEncoded()
    {
        SalahPanelBench bench;
        QList<QString> paths;
        // Replying by prefix lets any path below qada succeed, so a wrongly encoded path shows up
        // in the comparison of recorded paths instead of as a failed request.
        bench.run.fake.onPrefix("POST", "/api/v1/worship/qada/", [&](const FakeRequest& request) {
            paths.append(request.path);
            return FakeReply::json(200, Json::object());
        });
        // The type contains slashes and a parent step. It must stay one path segment, each slash
        // sent as %2F, or the write would address another resource. The row has no counts, and the
        // editor must still open with confirm usable.
        QCoro::Task<Json> opened = bench.open(new QadaEditor(
            *bench.run.controller, {{"obligation_type", "a/../b"}}, false));
        bench.click("qada-editor-confirm");
        COMPARE_JSON(settle(std::move(opened)).value(), Json(true));
        QCOMPARE(paths, QList<QString>{"/api/v1/worship/qada/a%2F..%2Fb/complete"});
    }

    // The lock depends on whether the outcome is known. A 422 is a definite refusal, so the user
    // may correct and retry. After a 503 the write may or may not have been stored, so repeating
    // it could count it twice. Both show the same text, and only the lock tells them apart.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("locked");
        QTest::newRow("refused") << 422 << "Please check your details and try again." << false;
        QTest::newRow("server error") << 503 << "Please check your details and try again." << true;
        // Status 0 here: every connection refused, so the write never left.
        QTest::newRow("service unreachable")
            << 0 << "You are offline. Check your connection and try again." << false;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, locked);
        SalahPanelBench bench;
        FakeHold held;
        // Holding the reply keeps the write in flight long enough to look at the editor before the
        // answer arrives. In the status 0 row this reply is never served, because the service goes
        // away before the click.
        bench.run.fake.on("POST", "/api/v1/worship/qada/salah_fajr/complete",
            FakeReply::json(status, {{"code", "refused"}}).heldBy(held));
        QCoro::Task<Json> opened = bench.open(new QadaEditor(*bench.run.controller, fajrRow, false));
        QVERIFY(bench.find("salah-form-close")->isVisible());
        if (status == 0)
            bench.run.fake.goAway();
        bench.click("qada-editor-confirm");
        if (status != 0) {
            // While the write runs there is no close button at all.
            QTRY_COMPARE(held.waiting(), 1);
            QVERIFY(!bench.find("salah-form-close")->isVisible());
            held.release();
        }
        QTRY_VERIFY(bench.find("qada-editor-failure")->isVisible());
        // Close comes back after every failure, locked or not, so a locked editor can still be
        // left.
        QVERIFY(bench.find("salah-form-close")->isVisible());
        QCOMPARE(bench.find<QLabel>("qada-editor-failure")->text(), text);
        QCOMPARE(bench.find("qada-editor-unconfirmed")->isVisible(), locked);
        QCOMPARE(bench.find("qada-editor-count")->isEnabled(), !locked);
        QCOMPARE(bench.find("qada-editor-confirm")->isEnabled(), !locked);
        QVERIFY(!opened.isReady());
    }

    void offlineLocksTheQadaEditor()
    {
        SalahPanelBench bench;
        // The connections drop only once the request has reached the handler, so the service may
        // have acted on it. The user sees the same offline text as when nothing could be sent, but
        // here the editor has to lock.
        bench.run.fake.on("POST", "/api/v1/worship/qada/salah_fajr/complete",
            [&](const FakeRequest&) {
                bench.run.fake.dropConnections();
                return FakeReply::silence();
            });
        QCoro::Task<Json> opened = bench.open(new QadaEditor(*bench.run.controller, fajrRow, false));
        bench.click("qada-editor-confirm");
        QTRY_VERIFY(bench.find("qada-editor-failure")->isVisible());
        QCOMPARE(bench.find<QLabel>("qada-editor-failure")->text(),
            "You are offline. Check your connection and try again.");
        QVERIFY(bench.find("qada-editor-unconfirmed")->isVisible());
        QVERIFY(!bench.find("qada-editor-confirm")->isEnabled());
    }

    void notRequiredAtOnce()
    {
        SalahPanelBench bench;
        bench.run.fake.on("POST", "/api/v1/worship/exemptions", FakeReply::json(200, Json::object()));
        QCoro::Task<Json> opened
            = bench.open(new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10)));
        bench.click("not-required-confirm");
        COMPARE_JSON(settle(std::move(opened)).value(), Json(true));
        // Without an end date the key is still sent, as null. Comparing the whole body means an
        // unexpected extra field, such as one for a reason, fails the test just as a wrong value
        // does.
        const Json expected{{"start_date", "2025-03-10"}, {"end_date", nullptr},
            {"covers_salah", true}, {"covers_fasting", false}, {"creates_qada_for_fasting", false},
            {"kind", "unspecified"}};
        QCOMPARE(bench.run.fake.requests("POST", "/api/v1/worship/exemptions").first().json().dump(),
            expected.dump());
    }

    void reasonIsSealedOnTheDevice()
    {
        SalahPanelBench bench;
        bench.run.fake.on("POST", "/api/v1/worship/exemptions", FakeReply::json(200, Json::object()));
        auto* editor = new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10));
        QCoro::Task<Json> opened = bench.open(editor);
        // The end is set first and the start then moves to the 12th, still before the 14th, so the
        // end survives. A start past the end would clear it.
        editor->setEnd(QDate(2025, 3, 14));
        editor->setStart(QDate(2025, 3, 12));
        bench.find<QPlainTextEdit>("not-required-reason")->setPlainText("  my private reason  ");
        QVERIFY(bench.find("not-required-acknowledge")->isVisible());
        // A reason that is not blank brings up the acknowledgement and blocks confirm until the
        // box is ticked.
        QVERIFY(!bench.find("not-required-confirm")->isEnabled());
        bench.find<QCheckBox>("not-required-acknowledge")->setChecked(true);
        bench.click("not-required-confirm");
        COMPARE_JSON(settle(std::move(opened)).value(), Json(true));
        const FakeRequest sent = bench.run.fake.requests("POST", "/api/v1/worship/exemptions").first();
        // The raw body is searched rather than one field, so the plain text is caught wherever it
        // might appear.
        QVERIFY(!sent.body.contains("private reason"));
        const Json body = sent.json();
        COMPARE_JSON(body["start_date"], Json("2025-03-12"));
        COMPARE_JSON(body["end_date"], Json("2025-03-14"));
        QVERIFY(body["reason_ciphertext"].get<std::string>().starts_with("e2ee:"));
        COMPARE_JSON(body["vault_envelope"]["mode"], Json("device_only"));
        // Only this account's key on this device opens it, trimmed.
        const DeviceVault vault(bench.run.api->store(), "42");
        // If nothing could be decrypted, value_or gives an empty string and the comparison fails
        // with a readable message.
        QCOMPARE(settle(vault.decrypt(body)).value().value_or(""), QStringLiteral("my private reason"));
    }

    void consentWrapsWithinTheEditor()
    {
        SalahPanelBench bench;
        auto* editor = new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10));
        QCoro::Task<Json> opened = bench.open(editor);
        SalahPanelBench::turn();
        // Both widths are taken while the acknowledgement is still hidden. Showing it must not
        // raise either one, so its long text has to wrap instead of widening the editor.
        const int hinted = editor->sizeHint().width();
        const int least = editor->minimumSizeHint().width();
        bench.find<QPlainTextEdit>("not-required-reason")->setPlainText("x");
        SalahPanelBench::turn();
        QVERIFY(bench.find("not-required-acknowledge")->isVisible());
        QVERIFY(editor->sizeHint().width() <= hinted);
        QVERIFY(editor->minimumSizeHint().width() <= least);
        for (QWidget* child : editor->findChildren<QWidget*>()) {
            if (!child->isVisible())
                continue;
            // A child's position is relative to its own parent, so it is mapped to the editor
            // before its edges are compared. Hidden children are skipped, as their geometry says
            // nothing about the visible layout.
            const QRect placed(child->mapTo(editor, QPoint(0, 0)), child->size());
            QVERIFY2(placed.left() >= 0 && placed.right() <= editor->width(),
                qPrintable(child->objectName() + QStringLiteral(" ")
                    + QString::fromLatin1(child->metaObject()->className())));
        }
        // The text is part of the box: pressing it ticks the box.
        auto* text = bench.find<QLabel>("not-required-acknowledge-text");
        // A plain QLabel does not toggle a check box when clicked, so the editor has to pass the
        // press on itself.
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        QVERIFY(bench.find<QCheckBox>("not-required-acknowledge")->isChecked());
        QVERIFY(bench.find("not-required-confirm")->isEnabled());
    }

    void startAfterTheEndClearsTheEnd()
    {
        SalahPanelBench bench;
        auto* editor = new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10));
        QCoro::Task<Json> opened = bench.open(editor);
        editor->setEnd(QDate(2025, 3, 12));
        QVERIFY(bench.find("not-required-keep-ongoing")->isVisible());
        // Moving the start to the 13th, past the end on the 12th, drops the end instead of keeping
        // a reversed range. The exemption is then open-ended again, so the keep-ongoing control
        // disappears.
        editor->setStart(QDate(2025, 3, 13));
        QVERIFY(!editor->end());
        QVERIFY(!bench.find("not-required-keep-ongoing")->isVisible());
    }

    void blankReasonAndLimit()
    {
        SalahPanelBench bench;
        QCoro::Task<Json> opened
            = bench.open(new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10)));
        auto* reason = bench.find<QPlainTextEdit>("not-required-reason");
        // Spaces alone count as no reason: no acknowledgement is asked for and confirm stays
        // enabled.
        reason->setPlainText("   ");
        QVERIFY(!bench.find("not-required-acknowledge")->isVisible());
        QVERIFY(bench.find("not-required-confirm")->isEnabled());
        reason->setPlainText(QString(2100, QLatin1Char('a')));
        QTRY_COMPARE(reason->toPlainText().size(), 2000);

        // A character that would straddle the limit goes whole: no half of a pair is kept to be
        // sealed as a replacement character.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\x99");
        // The limit counts UTF-16 units and this character takes two. After 1999 letters it would
        // end at 2001, so it is dropped whole along with the "c", leaving 1999.
        reason->setPlainText(QString(1999, QLatin1Char('b')) + emoji + QStringLiteral("c"));
        QTRY_COMPARE(reason->toPlainText(), QString(1999, QLatin1Char('b')));
        // With 1998 letters the pair ends exactly at 2000 and is kept; only the "c" falls away.
        reason->setPlainText(QString(1998, QLatin1Char('b')) + emoji + QStringLiteral("c"));
        QTRY_COMPARE(reason->toPlainText(), QString(1998, QLatin1Char('b')) + emoji);
    }

    // "answer": a status of the service, "hang up" (the connection dropped once the write was
    // sent) or "unreachable" (every connection refused: nothing is sent).
    void notRequiredFailures_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("locked");
        const QString check = QStringLiteral("Please check your details and try again.");
        const QString offline
            = QStringLiteral("You are offline. Check your connection and try again.");
        QTest::newRow("refused") << "422" << check << false;
        QTest::newRow("server error") << "500" << check << true;
        // This row and the next show the same offline text. They differ in whether the write left
        // the device: once it was sent its outcome is unknown and the editor locks, otherwise a
        // retry is harmless.
        QTest::newRow("connection lost after sending") << "hang up" << offline << true;
        QTest::newRow("service unreachable") << "unreachable" << offline << false;
    }
    void notRequiredFailures()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(bool, locked);
        SalahPanelBench bench;
        FakeHold held;
        // toInt gives 0 for "unreachable", so that row builds a reply with status 0, which is
        // never served because the service is gone before the click.
        const FakeReply reply = answer == QLatin1String("hang up")
            ? FakeReply::hangUp()
            : FakeReply::json(answer.toInt(), {{"code", "refused"}});
        bench.run.fake.on("POST", "/api/v1/worship/exemptions", reply.heldBy(held));
        QCoro::Task<Json> opened
            = bench.open(new NotRequiredEditor(*bench.run.controller, QDate(2025, 3, 10)));
        QVERIFY(bench.find("salah-form-close")->isVisible());
        const bool reachable = answer != QLatin1String("unreachable");
        if (!reachable)
            bench.run.fake.goAway();
        bench.click("not-required-confirm");
        // Only the numeric rows pass this test, since toInt yields 0 for both words. Those are the
        // rows whose reply is held and then released.
        if (answer.toInt() > 0) {
            // While the write runs there is no close button at all.
            QTRY_COMPARE(held.waiting(), 1);
            QVERIFY(!bench.find("salah-form-close")->isVisible());
            held.release();
        }
        QTRY_VERIFY(bench.find("not-required-failure")->isVisible());
        QVERIFY(bench.find("salah-form-close")->isVisible());
        QCOMPARE(bench.find<QLabel>("not-required-failure")->text(), text);
        QCOMPARE(bench.find("not-required-unconfirmed")->isVisible(), locked);
        QCOMPARE(bench.find("not-required-confirm")->isEnabled(), !locked);
        // The lock covers the reason as well as the button, so the text cannot be changed while
        // the fate of the sent write is unknown.
        QCOMPARE(bench.find("not-required-reason")->isEnabled(), !locked);
        // A dropped connection is tried again by the network layer before it fails.
        QCOMPARE(
            bench.run.fake.requests("POST", "/api/v1/worship/exemptions").isEmpty(), !reachable);
        QVERIFY(!opened.isReady());
    }
};

// The macro supplies main with a QApplication, which the widgets need. The moc output is included
// below it because the Q_OBJECT class is declared in a .cpp file, not a header.
QTEST_MAIN(SalahPrivateEditorsTest)
#include "salah_private_editors_test.moc"

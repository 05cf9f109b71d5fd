// The extra prayer form against the fake service: what a record and a plan send, the rak'ah and
// minutes checks, the time and relative time excluding each other, and a failed save (refused
// stays editable, unconfirmed locks the form).

#include "core/controller.h"
#include "core/errors.h"
#include "core/qada.h"
#include "screens/prayer_extras/extra_prayer_form.h"
#include "widgets/salah_workspace.h"

#include "support/prayer_extras_service.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Works the extra prayer form the way a user does, against a signed-in session and a fake service,
// and compares the JSON that goes out. Each test makes its own Form, calls open first, edits
// fields by object name, then saves and reads back the last PUT body. Plan mode and record mode
// write to different paths and send different keys. The day declared here is handed to each form
// that is opened, and it returns as the start date of a new plan.
const QDate shownDay(2026, 3, 14);

// A plan may be for fajr as well as for the voluntary kinds, so fajr is put in front of them. The
// test that edits a record passes the voluntary kinds alone.
Json planChoices()
{
    Json choices = Json::array({{{"key", "fajr"}, {"rakat", 2}, {"labels", {{"en", "Fajr"}}}}});
    for (const Json& kind : demoVoluntaryKinds())
        choices.push_back(kind);
    return choices;
}

// The fixture for one form. It adds the prayer replies to the signed-in session and wraps opening,
// editing and saving, so that tests deal in field names and JSON bodies.
class Form : public SignedIn
{
public:
    // The ordinary replies are registered first. A test that wants a failing save sets its own PUT
    // reply afterwards.
    Form() { servePrayerExtras(fake); }

    // Puts the form in a panel and gives back the form found on screen, or null if none appeared,
    // so callers check the result before using it. Without an existing entry the form starts a new
    // one.
    ExtraPrayerForm* open(bool planMode, std::optional<Json> existing = std::nullopt,
        std::optional<QString> prayer = std::nullopt, Json choices = planChoices())
    {
        // The panel's task is kept in the fixture instead of being dropped, so a test can wait on
        // it later for the value the panel closes with.
        closed.emplace(salahPanel(navigator,
            new ExtraPrayerForm(controller, choices, shownDay, QStringLiteral("Asia/Dhaka"),
                planMode, existing, prayer)));
        // Pending events are run so that the panel can be put up before the form is looked for.
        QCoreApplication::processEvents();
        return shown<ExtraPrayerForm>(QStringLiteral("extra-prayer-form"));
    }

    void type(const QString& name, const QString& text)
    {
        auto* edit = shown<QLineEdit>(name);
        // A failed check inside a helper marks the test as failed but returns only from the
        // helper, so the calling test still runs on.
        QVERIFY2(edit, qPrintable(name));
        edit->setText(text);
    }

    void choose(const QString& name, const QString& value)
    {
        auto* menu = shown<QComboBox>(name);
        QVERIFY2(menu, qPrintable(name));
        // findData gives -1 for a value the menu does not hold, which would clear the selection,
        // so callers must pass a value that is offered.
        menu->setCurrentIndex(menu->findData(value));
        // Qt emits activated for a user's pick and not for setCurrentIndex, so it is emitted here
        // for a form that listens to it.
        Q_EMIT menu->activated(menu->currentIndex());
    }

    // Saves and gives the body sent, null when nothing went out.
    Json save(const QString& path)
    {
        click(QStringLiteral("extra-prayer-save"));
        // A saved form closes: the guard sees it go.
        const QPointer<ExtraPrayerForm> form
            = shown<ExtraPrayerForm>(QStringLiteral("extra-prayer-form"));
        // The wait ends when the form is gone or is no longer saving. A form whose own checks
        // refused the input is not saving, so the wait ends without any request.
        if (!QTest::qWaitFor([&form] { return !form || !form->saving(); }, testWait))
            qWarning("the extra prayer form is still saving");
        const auto sent = fake.requests("PUT", path);
        // The latest PUT is the one returned, and a null Json tells the caller that nothing was
        // sent to that path.
        return sent.isEmpty() ? Json() : sent.back().json();
    }

    // An error label is named after its field with "-error" added. The result is empty when no
    // such label is on screen, so comparing with the expected words also proves that it shows.
    QString error(const QString& name) const
    {
        auto* label = shown<QLabel>(name + QStringLiteral("-error"));
        return label ? label->text() : QString();
    }

    // Empty until open is called. The task can be moved out and awaited once, after which it must
    // not be used again.
    std::optional<QCoro::Task<Json>> closed;
};

// Gives the service code of an ApiFailure and an empty string for any other exception. The pointer
// must not be null, because rethrowing a null one is undefined.
QString failureCode(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& apiFailure) {
        return QString::fromStdString(apiFailure.code());
    } catch (...) {
        return QString();
    }
}

// The same two paths serve for registering replies and for finding what was sent, so a changed
// path has to be changed here alone.
const QString plans = QStringLiteral("/api/v1/worship/prayer-plans");
const QString records = QStringLiteral("/api/v1/worship/voluntary-prayer");

} // namespace

class ExtraPrayerFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNewPlanSendsItsDefaults()
    {
        Form run;
        QVERIFY(run.open(true, std::nullopt, QStringLiteral("tahajjud")));
        // The form fills in the count for tahajjud by itself, and the same 8 is in the body below
        // though nothing was typed.
        QCOMPARE(run.shown<QLineEdit>(QStringLiteral("extra-prayer-rakat"))->text(),
            QStringLiteral("8"));
        // A plan that happens once has no end date to ask for, and the relative time stays out of
        // sight while the reminder fold is closed.
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-end")));
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-anchor")));
        QCOMPARE(run.shown<QPushButton>(QStringLiteral("extra-prayer-time"))->text(),
            QStringLiteral("Choose time"));
        const Json body = run.save(plans);
        // The body is compared as text, so the order of the keys counts too, and a value that was
        // not set must be sent as an explicit null instead of being left out.
        QCOMPARE(QString::fromStdString(dumpJson(body)),
            QStringLiteral(R"({"prayer_key":"tahajjud","rakat":8,"start_date":"2026-03-14",)"
                           R"("end_date":null,"recurrence":"once","timezone":"Asia/Dhaka",)"
                           R"("context":"home","mosque_page_id":null,"activities":[],)"
                           R"("label":null,"anchor":null,"local_time":null,)"
                           R"("reminder_lead_minutes":0})"));
        // A successful save closes the panel with true, which is how the opener learns that
        // something was saved.
        const auto closed = settle(std::move(*run.closed));
        QVERIFY(closed.ok() && closed.value() == Json(true));
    }

    // A label pasted past its 80 characters keeps whole characters: an emoji the limit falls
    // inside goes whole, and what is saved holds no half of one.
    void aLabelKeepsWholeCharactersAtItsLimit()
    {
        Form run;
        QVERIFY(run.open(true, std::nullopt, QStringLiteral("tahajjud")));
        auto* label = run.shown<QLineEdit>(QStringLiteral("extra-prayer-label"));
        QVERIFY(label);
        const QString words(79, QLatin1Char('a'));
        // The moon takes two UTF-16 units, so 79 letters and the moon make 81 and the limit of 80
        // falls between its halves. The whole moon goes along with "bc", which leaves the 79
        // letters.
        label->insert(words + QString::fromUtf16(u"\U0001F319") + QStringLiteral("bc"));
        // The check is retried because the label may be trimmed just after the insert and not
        // during it.
        QTRY_COMPARE(label->text(), words);
        const Json body = run.save(plans);
        QCOMPARE(qstr(textOf(valueAt(body, "label"))), words);
    }

    void theReminderFoldShowsItsTitleAsWritten()
    {
        Form run;
        QVERIFY(run.open(true, std::nullopt, QStringLiteral("tahajjud")));
        auto* fold = run.shown<QPushButton>(QStringLiteral("extra-prayer-reminder-toggle"));
        QVERIFY(fold);
        QVERIFY(!fold->isChecked());
        // The "&" is drawn, not taken for the mark of a shortcut key.
        QVERIFY(QKeySequence::mnemonic(fold->text()).isEmpty());
        // Button text spells a drawn ampersand as "&&". text() returns a copy, so undoing the
        // doubling here leaves the button as it is.
        QCOMPARE(fold->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
            QStringLiteral("Time & reminder"));
        // Opening it keeps it so.
        run.click(QStringLiteral("extra-prayer-reminder-toggle"));
        QVERIFY(fold->isChecked());
        QVERIFY(QKeySequence::mnemonic(fold->text()).isEmpty());
    }

    void editingAPlanKeepsWhatItCarries()
    {
        Form run;
        Json plan = demoPrayerPlans()[1];
        // The second demo plan already has a relative time, so adding a clock time gives the form
        // both at once, which it must not send back.
        plan["local_time"] = "07:05";
        QVERIFY(run.open(true, plan));
        // The kind of prayer is fixed once a plan exists, so its menu is shown but cannot be used.
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-kind"))->isEnabled());
        // Both a time and a relative time came: only the time goes back.
        const Json body = run.save(plans);
        QVERIFY(body.value("id", Json()) == Json(9));
        QVERIFY(body.value("mosque_page_id", Json()) == Json("m-5"));
        QVERIFY(body.value("local_time", Json()) == Json("07:05"));
        // The fallback of 1 is not null, so a missing key fails the check. Only a null that was
        // really sent passes.
        QVERIFY(body.value("anchor", Json(1)).is_null());
        QVERIFY(body.value("label", Json()) == Json("<b>With the family</b>"));
        QVERIFY(body.value("timezone", Json()) == Json("Asia/Dhaka"));
    }

    void leavingTheMosqueDropsItsPage()
    {
        Form run;
        QVERIFY(run.open(true, demoPrayerPlans()[1]));
        run.choose(QStringLiteral("extra-prayer-place"), QStringLiteral("home"));
        // A label of nothing but spaces counts as no label and is sent as null.
        run.type(QStringLiteral("extra-prayer-label"), QStringLiteral("   "));
        const Json body = run.save(plans);
        // The plan came with a mosque page, which belongs to the mosque setting, so choosing home
        // must clear it.
        QVERIFY(body.value("mosque_page_id", Json(1)).is_null());
        QVERIFY(body.value("label", Json(1)).is_null());
    }

    // Whole minutes from 0 to 120 are accepted. An empty field is refused and not read as 0.
    void minutes_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("120") << QStringLiteral("120") << true;
        // Digits of another script are read as numbers, so these two Bengali digits must be sent
        // as 45.
        QTest::newRow("Bengali 45") << QStringLiteral("৪৫") << true;
        QTest::newRow("121") << QStringLiteral("121") << false;
        QTest::newRow("-1") << QStringLiteral("-1") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void minutes()
    {
        QFETCH(QString, minutes);
        QFETCH(bool, accepted);
        Form run;
        QVERIFY(run.open(true));
        // Typed while "Time & reminder" is open, checked after it is closed again.
        run.click(QStringLiteral("extra-prayer-reminder-toggle"));
        run.type(QStringLiteral("extra-prayer-lead"), minutes);
        // Closing the fold hides the field but must not exempt it from the check, nor lose what
        // was typed in it.
        run.click(QStringLiteral("extra-prayer-reminder-toggle"));
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-lead")));
        const Json body = run.save(plans);
        if (accepted) {
            // The expected value goes through the same digit conversion, so the Bengali row
            // compares the number 45 with the number that was sent.
            QVERIFY(body.value("reminder_lead_minutes", Json())
                == Json(normalizeQadaDigits(minutes).toInt()));
            return;
        }
        QVERIFY(body.is_null());
        QCOMPARE(run.error(QStringLiteral("extra-prayer-lead")), QStringLiteral("Enter 0 to 120"));
        // A refused value opens the fold again, since otherwise the error would sit out of sight
        // under a closed title.
        QVERIFY(run.shown(QStringLiteral("extra-prayer-lead")));
    }

    // "sent" is the JSON text expected for the count. The text "null" means a null is sent, while
    // an empty string means the form must refuse and send nothing.
    void rakat_data()
    {
        QTest::addColumn<bool>("planMode");
        QTest::addColumn<QString>("rakat");
        QTest::addColumn<QString>("sent");
        // A record may leave its count open, so a blank field becomes null. The plan rows below
        // differ: a plan refuses an empty count but accepts 0.
        QTest::newRow("record empty") << false << QStringLiteral(" ") << QStringLiteral("null");
        QTest::newRow("record Arabic-Indic four") << false << QStringLiteral("٤") << "4";
        QTest::newRow("record Bengali four") << false << QStringLiteral("৪") << "4";
        // One above the highest count these rows treat as too many, refused with the same message
        // as a word in place of a number.
        QTest::newRow("record 101") << false << QStringLiteral("101") << QString();
        QTest::newRow("record words") << false << QStringLiteral("two") << QString();
        QTest::newRow("plan empty") << true << QString() << QString();
        QTest::newRow("plan zero") << true << QStringLiteral("0") << "0";
    }

    void rakat()
    {
        QFETCH(bool, planMode);
        QFETCH(QString, rakat);
        QFETCH(QString, sent);
        Form run;
        // Both modes open on witr, and the typed text then replaces whatever count the form filled
        // in.
        QVERIFY(run.open(planMode, std::nullopt, QStringLiteral("witr")));
        run.type(QStringLiteral("extra-prayer-rakat"), rakat);
        const Json body = run.save(planMode ? plans : records);
        if (sent.isEmpty()) {
            QVERIFY(body.is_null());
            QCOMPARE(run.error(QStringLiteral("extra-prayer-rakat")),
                QStringLiteral("Please check your details and try again."));
            return;
        }
        // A missing key would give "-1", which matches no row, so an omitted count cannot pass for
        // a null one.
        QCOMPARE(QString::fromStdString(dumpJson(body.value("rakat", Json(-1)))), sent);
    }

    void aRecordKeepsWhatItWas()
    {
        Form run;
        Json record = demoVoluntaryRecords("2026-03-14")[0];
        // The details are not among the fields edited here, yet they must go back unchanged, or
        // saving would wipe them from the record.
        record["details"] = {{"note", "kept"}};
        // "school" is not one of the form's usual places. The form has to add it to the end of the
        // menu, or the record's place would be lost on saving.
        record["context"] = "school";
        QVERIFY(run.open(false, record, std::nullopt, demoVoluntaryKinds()));
        auto* places = run.shown<QComboBox>(QStringLiteral("extra-prayer-place"));
        QStringList offered;
        for (int i = 0; i < places->count(); ++i)
            offered.append(places->itemData(i).toString());
        QCOMPARE(offered,
            QStringList({"home", "mosque", "travel", "workplace", "unspecified", "school"}));
        const Json body = run.save(records);
        // A record sends prayer_date and its own flags where a plan sends its dates, recurrence
        // and reminder.
        QCOMPARE(QString::fromStdString(dumpJson(body)),
            QStringLiteral(R"({"prayer_key":"witr","rakat":3,"prayer_date":"2026-03-14",)"
                           R"("context":"school","in_jamaat":false,"niyyah_declared":true,)"
                           R"("details":{"note":"kept"}})"));
    }

    // The window narrowed or widened across the phone's width while the form is open: it is
    // arranged at once as one opened at the new width is (the activities folded under their
    // title on the phone, standing open on the desktop), keeping what was typed.
    void theArrangementFollowsTheWindowAcrossThePhoneWidth_data() { addPhoneCrossingRows(); }
    void theArrangementFollowsTheWindowAcrossThePhoneWidth()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const QString tahajjud = QStringLiteral("tahajjud");
        QStringList fresh;
        {
            // A separate form opened at the target width gives the arrangement to match. The inner
            // scope destroys it before the form under test is opened.
            Form run;
            // The window is sized before the form opens, so this arrangement owes nothing to a
            // later resize.
            run.window.resize(to, 800);
            const ExtraPrayerForm* form = run.open(true, std::nullopt, tahajjud);
            QVERIFY(form);
            fresh = arrangement(*form);
        }
        Form run;
        run.window.resize(from, 800);
        const QPointer<ExtraPrayerForm> form = run.open(true, std::nullopt, tahajjud);
        QVERIFY(form);
        run.type(QStringLiteral("extra-prayer-label"), QStringLiteral("After the talk"));
        const QStringList before = arrangement(*form);
        // If both widths gave the same arrangement, the comparisons below would pass without
        // proving anything.
        QVERIFY(before != fresh);
        run.window.resize(to, 800);
        QCoreApplication::processEvents();
        // The pointer taken before the resize is still used here, so the form must rearrange
        // itself in place and not be replaced by a new one.
        QCOMPARE(arrangement(*form), fresh);
        QCOMPARE(run.shown<QLineEdit>(QStringLiteral("extra-prayer-label"))->text(),
            QStringLiteral("After the talk"));
        // Going back has to restore the first arrangement, so both directions of the crossing are
        // covered in each row.
        run.window.resize(from, 800);
        QCoreApplication::processEvents();
        QCOMPARE(arrangement(*form), before);
    }

    void choosingATimeClearsTheRelativeTime()
    {
        Form run;
        QVERIFY(run.open(true, std::nullopt, QStringLiteral("fajr")));
        // The relative time and the clock time sit under this fold, which starts closed for a new
        // plan.
        run.click(QStringLiteral("extra-prayer-reminder-toggle"));
        run.choose(QStringLiteral("extra-prayer-anchor"), QStringLiteral("after_sunrise"));
        run.click(QStringLiteral("extra-prayer-time"));
        QTRY_VERIFY(run.shown(QStringLiteral("time-picker")));
        run.shown<QSpinBox>(QStringLiteral("time-picker-hour"))->setValue(7);
        run.shown<QSpinBox>(QStringLiteral("time-picker-minute"))->setValue(5);
        run.click(QStringLiteral("time-picker-ok"));
        // The shown time has a narrow no-break space before AM, so an ordinary space in the
        // expected text would not match.
        QTRY_COMPARE(run.shown<QPushButton>(QStringLiteral("extra-prayer-time"))->text(),
            QStringLiteral("7:05\u202FAM"));
        // The menu's entry for no relative time carries an empty string as its data, so this shows
        // that the earlier "after_sunrise" is gone.
        QCOMPARE(run.shown<QComboBox>(QStringLiteral("extra-prayer-anchor"))->currentData(),
            QVariant(QString()));
        Json body = run.save(plans);
        QVERIFY(body.value("local_time", Json()) == Json("07:05"));
        QVERIFY(body.value("anchor", Json(1)).is_null());
    }

    void choosingARelativeTimeClearsTheTime()
    {
        Form run;
        Json plan = demoPrayerPlans()[0];
        QVERIFY(run.open(true, plan));
        // The first demo plan has a clock time, so the button for removing it is on screen without
        // the fold being opened by hand.
        QVERIFY(run.shown(QStringLiteral("extra-prayer-remove-time")));
        run.choose(QStringLiteral("extra-prayer-anchor"), QStringLiteral("before_dhuhr"));
        // The button goes as soon as the relative time is chosen, so the clock time is cleared at
        // once and not just when saving.
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-remove-time")));
        const Json body = run.save(plans);
        QVERIFY(body.value("local_time", Json(1)).is_null());
        QVERIFY(body.value("anchor", Json()) == Json("before_dhuhr"));
        // Changing the time must leave the rest of the plan alone: its activity and its 10 minutes
        // of notice go back as they came.
        QVERIFY(body.value("activities", Json()) == Json::array({"dua"}));
        QVERIFY(body.value("reminder_lead_minutes", Json()) == Json(10));
    }

    void aOncePlanSendsNoEndDate()
    {
        Form run;
        Json plan = demoPrayerPlans()[0];
        // The end date is put on a plan that repeats, so there is a stored value that could slip
        // into the body after the change to once.
        plan["end_date"] = "2026-04-01";
        QVERIFY(run.open(true, plan));
        QVERIFY(run.shown(QStringLiteral("extra-prayer-end")));
        run.choose(QStringLiteral("extra-prayer-repeat"), QStringLiteral("once"));
        // Hiding the field is not enough on its own, so the body is also checked for a null end
        // date.
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-end")));
        const Json body = run.save(plans);
        QVERIFY(body.value("end_date", Json(1)).is_null());
        QVERIFY(body.value("recurrence", Json()) == Json("once"));
    }

    // What decides the lock is whether the write may have happened. A 422 says it was turned down,
    // so the form stays open to correction, while a 503 leaves the outcome unknown.
    void aFailedSave_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("locked");
        QTest::newRow("refused") << 422 << false;
        QTest::newRow("server failure") << 503 << true;
        // A reply that does not decode: the write may have taken effect all the same.
        QTest::newRow("undecodable reply") << 200 << true;
    }

    void aFailedSave()
    {
        QFETCH(int, status);
        QFETCH(bool, locked);
        Form run;
        // The 200 row claims to be JSON but breaks off after the opening brace, so decoding fails
        // although the status says success.
        run.fake.on("PUT", records,
            status == 200 ? FakeReply::raw(200, "{not json", {{"Content-Type", "application/json"}})
                          : FakeReply::json(status, {{"code", "invalid_rakat"}}));
        ExtraPrayerForm* form = run.open(false, std::nullopt, QStringLiteral("witr"));
        QVERIFY(form);
        // The button is clicked directly because the fixture's save waits for the end, and this
        // test has to look at the form while the request is still under way.
        run.click(QStringLiteral("extra-prayer-save"));
        QVERIFY(form->saving());
        QVERIFY(!run.shown(QStringLiteral("extra-prayer-save"))->isEnabled());
        // The failure and the end of saving are each waited for, so the checks below do not rely
        // on which of them comes first.
        QTRY_VERIFY(form->failure());
        QTRY_VERIFY(!form->saving());
        QCOMPARE(form->unconfirmed(), locked);
        QVERIFY(run.shown(QStringLiteral("extra-prayer-failure")));
        QCOMPARE(bool(run.shown(QStringLiteral("extra-prayer-unconfirmed"))), locked);
        QCOMPARE(run.shown(QStringLiteral("extra-prayer-save"))->isEnabled(), !locked);
        // The lock covers the fields as well as the button, so the input cannot be altered while
        // the first attempt is in doubt.
        QCOMPARE(run.shown(QStringLiteral("extra-prayer-rakat"))->isEnabled(), !locked);
    }

    void aChangedSessionSendsNothing()
    {
        Form run;
        // The reply is set for one request, and a 422 keeps the form open and editable so that a
        // second save can be tried.
        run.fake.once("PUT", records, FakeReply::json(422, {{"code", "invalid_rakat"}}));
        ExtraPrayerForm* form = run.open(false, std::nullopt, QStringLiteral("witr"));
        QVERIFY(form);
        // The first save binds the form to the session of its moment.
        QVERIFY(settle(form->save()).ok());
        QVERIFY(form->failure());
        // A different user signs in while the form stays open, so the form now belongs to a
        // session that is no longer current.
        QVERIFY(run.signIn(Json{{"id", 43}, {"display_name", "Other"}}));
        // save() finishes normally even though it fails. The error is kept in the form and read
        // from failure(), not thrown to the caller.
        QVERIFY(settle(form->save()).ok());
        QCOMPARE(failureCode(form->failure()), QStringLiteral("session_changed"));
        QVERIFY(run.fake.requests("PUT", records).isEmpty());
        // The second save stopped before a request, so there is no doubt about its outcome and the
        // form stays unlocked.
        QVERIFY(!form->unconfirmed());
        QVERIFY(run.shown(QStringLiteral("extra-prayer-save"))->isEnabled());
    }

    void anchorLabels_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("label");
        QTest::newRow("after sunrise") << "after_sunrise"
                                       << "After sunrise";
        QTest::newRow("before dhuhr") << "before_dhuhr"
                                      << "Before Dhuhr";
        QTest::newRow("after dhuhr") << "after_dhuhr"
                                     << "After Dhuhr";
        QTest::newRow("before sleep") << "before_sleep"
                                      << "Before sleep";
        // An anchor the form does not know reads the same as having none, so a new value from the
        // service is not shown raw.
        QTest::newRow("other") << "at_noon"
                               << "No time selected";
    }

    void anchorLabels()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, label);
        QCOMPARE(prayerAnchorLabel(anchor), label);
        QCOMPARE(prayerAnchorLabel(std::nullopt), QStringLiteral("No time selected"));
    }
};

// The macro supplies main with a QApplication for the widgets, and the moc include below is needed
// because the test class is declared in this source file.
QTEST_MAIN(ExtraPrayerFormTest)
#include "extra_prayer_form_test.moc"

// The reminders panel where the device has no background scheduling: what the device card says,
// the minute choices read from the profile, the validation of typed minutes, the one PATCH of the
// prayer profile and the checks of its reply. And the device card of a Linux desktop, whose
// reminders the application shows itself.

#include "core/desktop_reminders.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/platform_channel.h"
#include "core/strings.h"
#include "screens/prayer_alarms.h"
#include "widgets/failure_text.h"
#include "widgets/salah_workspace.h"

#include "support/fit_check.h"
#include "support/largest_text.h"
#include "support/prayer_fixtures.h"
#include "support/prayer_profile_service.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono;

namespace {

// A desktop notification service that is there and shows everything.
class ShowingNotifier final : public DesktopNotifier
{
public:
    // The answer is ready at once: the coroutine holds no co_await, so nothing waits on a real
    // desktop.
    QCoro::Task<bool> available() override { co_return true; }
    // The number grows before it is returned, so the first notice gets 1, the second 2, and 0 is
    // not handed out first.
    QCoro::Task<quint32> show(Notice) override { co_return ++m_shown; }

private:
    quint32 m_shown = 0;
};

// A desktop notification service that answers, once it is there, only while `up` holds.
class SwitchedNotifier final : public DesktopNotifier
{
public:
    explicit SwitchedNotifier(bool up)
        : m_up(up)
    {
    }
    // Read afresh at each call, so a service that already holds this notifier sees a later setUp.
    QCoro::Task<bool> available() override { co_return m_up; }
    QCoro::Task<quint32> show(Notice) override { co_return ++m_shown; }
    void setUp(bool up) { m_up = up; }

private:
    bool m_up;
    quint32 m_shown = 0;
};

// A Linux desktop that shows reminders itself, with an audio channel that stores every sound
// and plays it only while `plays` holds.
AlarmDevice desktopDevice(FakeClock& clock, bool plays)
{
    // The device keeps a plain pointer to `clock`, so the caller's clock must outlive the device
    // and any panel built on it. The tests declare the clock first for that reason.
    AlarmDevice device;
    // The two callbacks do nothing: these tests look at the panel and the schedule, not at what
    // follows from a shown notice.
    device.notifications = std::make_shared<DesktopReminderService>(
        std::make_shared<ShowingNotifier>(), [](std::string) {}, [] {}, clock);
    device.clock = &clock;
    device.audioChannel = std::make_shared<LocalPlatformChannel>(
        "tavrinapp/prayer_audio", [plays](std::string method, Json arguments) -> QCoro::Task<Json> {
            // The reply to "prepare" is the name under which the sound counts as stored: the key
            // "ringtone" gives "ringtone.wav". It does not depend on `plays`, so a sound can be
            // stored and still fail later, when it is played.
            if (method == "prepare")
                co_return Json(textOf(valueAt(arguments, "key")) + ".wav");
            // Thrown inside a coroutine, the failure is kept in the task and reaches the caller
            // where it awaits the reply, as a failure of the platform would.
            if (method == "play" && !plays)
                throw PlatformFailure("audio_unavailable", "The sound cannot be opened");
            // The remaining methods succeed with a plain true, "stop" among them, even on a device
            // that cannot play. The preview test relies on that to clear its failure line.
            co_return true;
        });
    return device;
}

// A signed-in window with the reminders panel open in it, over a fake service that holds the
// prayer profile. Each test builds its own, so no request, choice or opened prayer carries over
// from another test.
struct PanelRun
{
    // With no arguments the profile is an empty object and the device a default AlarmDevice, the
    // one whose card says that background scheduling is not available. The same profile is given
    // to the panel and, as a copy of its own, to the fake service.
    explicit PanelRun(Json profile = Json::object(), AlarmDevice device = AlarmDevice(),
        QSize window = QSize(1280, 800))
        : run(Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}}, window,
            std::move(device))
        , stored(std::make_shared<Json>(profile))
    {
        // The service answers from `stored` and writes accepted changes back to it, so a test can
        // read there what a save did.
        servePrayerProfile(run.fake, stored);
        // Signing in has made requests of its own; dropping them lets the tests inspect only what
        // came after the panel was set up.
        run.fake.clearRequests();
        context = run.place(new QWidget);
        panel = new PrayerAlarmsPanel(run.controller, profile);
        salahPanel(context, panel);
        // A failure here returns from the constructor only. The test is marked as failed, but its
        // body still runs on.
        QTRY_VERIFY(panel->isVisible());
    }

    // The view of that name in the panel as drawn now (a rebuilt panel drops its old views
    // later).
    template <typename T = QWidget> T* find(const QString& name) const
    {
        // isVisibleTo asks whether the view would show if the panel did, so views hidden on their
        // own or by a parent inside the panel are passed over. A null result means that nothing of
        // that name and type is drawn.
        for (T* view : panel->findChildren<T*>(name))
            if (view->isVisibleTo(panel))
                return view;
        return nullptr;
    }
    QString text(const QString& name) const
    {
        const auto* label = find<QLabel>(name);
        return label && label->isVisibleTo(panel) ? label->text() : QStringLiteral("<none>");
    }
    void expand(const QString& prayer)
    {
        // The prayer's key completes the button's name: "fajr" gives "prayer-alarm-expand-fajr".
        // Its sound list, minutes field and device buttons can be looked up only once the prayer
        // is open.
        run.click(QStringLiteral("prayer-alarm-expand-") + prayer);
    }
    void type(const QString& prayer, const QString& minutes)
    {
        // The prayer must be open, otherwise there is no field. The check below ends this helper
        // alone and the calling test goes on.
        auto* field = find<QLineEdit>(QStringLiteral("minutes-") + prayer);
        QVERIFY(field);
        // The first character replaces the selected text, so "15" typed over "0" gives "15" and
        // not "015". With empty `minutes` no key is sent: the old text stays, selected, and the
        // caller has to delete it.
        field->selectAll();
        // One key event per character: keyClicks knows only ASCII keys.
        for (const QChar character : minutes)
            QTest::sendKeyEvent(
                QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    // The saves the service has received since the panel was set up, in order. A save refused at
    // the connection is not among them, which is how a test tells "not sent" from "sent and
    // unanswered".
    QList<FakeRequest> patches() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : run.fake.requests())
            if (request.method == QLatin1String("PATCH"))
                found << request;
        return found;
    }
    // The chip must be drawn when this is called, since the result of find is used without a
    // check.
    bool checked(const QString& chip) const { return find<QPushButton>(chip)->isChecked(); }

    // Declared first, so it is built before the other members and destroyed after them; the
    // constructor body needs its window, service and controller.
    SignedIn run;
    // Shared with the fake service, not a snapshot: it shows the profile as it stands after a
    // save.
    std::shared_ptr<Json> stored;
    QWidget* context;
    // Becomes null by itself if the panel is deleted, so a test does not keep a dangling pointer.
    QPointer<PrayerAlarmsPanel> panel;
};

// What the panel sends for an empty profile: all five prayers written out with the sound "browser"
// and 0 minutes, not left out. One test compares the request with it byte for byte; another takes
// a copy and removes a prayer to make a faulty reply.
const Json emptyBody = Json::parse(
    R"({"adhan_enabled":false,"alarm_sounds":{"fajr":"browser","dhuhr":"browser","asr":"browser",)"
    R"("maghrib":"browser","isha":"browser"},"reminder_lead_minutes":{"fajr":0,"dhuhr":0,"asr":0,)"
    R"("maghrib":0,"isha":0},"silent_prayers":[]})");

} // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data fills a table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH; column
// names and types must match on both sides.
class PrayerAlarmsPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each test and each data row, failed ones included. The language is
    // set for the whole process, so without this a Bengali or Arabic row would change the English
    // texts expected by the next test.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void unsupportedDeviceSavesTheEmptyProfile()
    {
        // An empty profile and a default device, so both the device card and the choices must come
        // from the panel's own defaults.
        PanelRun panel;
        QCOMPARE(panel.panel->objectName(), QStringLiteral("prayer-alarms-panel"));
        QCOMPARE(panel.text(QStringLiteral("prayer-device-status-line")),
            QStringLiteral("Background scheduling is not available on this device."));
        QVERIFY(panel.find(QStringLiteral("prayer-device-status")));
        // With nothing to schedule, the card offers no action: the status line stands without
        // buttons to allow, refresh or pause. The name is passed on as the message, so a failure
        // tells which one was drawn.
        for (const char* absent : {"allow-notifications", "open-settings", "refresh-alarms",
                 "pause-alarms", "allow-notifications-row"})
            QVERIFY2(!panel.find(QString::fromLatin1(absent)), absent);
        // The default sound "browser" reads as "Device sound" and a lead of 0 minutes as "At
        // prayer time". All five prayers share that 0, so the common chip for 0 is the checked one
        // below.
        QCOMPARE(panel.text(QStringLiteral("prayer-alarm-subtitle-fajr")),
            QStringLiteral("Device sound · At prayer time"));
        QVERIFY(panel.checked(QStringLiteral("lead-all-0")));

        panel.run.click(QStringLiteral("save-preferences"));
        // The save runs asynchronously; its confirmation line marks the end, and only then are the
        // number of requests and the button's state settled.
        QTRY_VERIFY(panel.text(QStringLiteral("prayer-alarms-saved")) != QStringLiteral("<none>"));
        QCOMPARE(panel.patches().size(), 1);
        QCOMPARE(panel.patches().first().path, QStringLiteral("/api/v1/prayer/profile"));
        // Compared as bytes, so an added, missing or reordered field in the request fails the test
        // too.
        QCOMPARE(panel.patches().first().body, QByteArray::fromStdString(dumpJson(emptyBody)));
        QVERIFY(panel.find<QPushButton>(QStringLiteral("save-preferences"))->isEnabled());
        // The stand-in took the preferences into its profile.
        QVERIFY(
            valueAt(*panel.stored, "reminder_lead_minutes") == emptyBody["reminder_lead_minutes"]);
    }

    // A sound that lives on the device can be chosen but not handled where there is no audio
    // channel: the buttons to import, play and stop are drawn, yet disabled.
    void deviceControlsNeedScheduling()
    {
        // Fajr has an imported sound and so an import button as well; Dhuhr has the adhan, which
        // can only be played and stopped. Asr is missing from the sounds and is not opened, so no
        // preview button may appear for it.
        PanelRun panel(Json{{"adhan_enabled", true},
            {"alarm_sounds", {{"fajr", "custom"}, {"dhuhr", "adhan"}}}, {"plans", Json::array()}});
        panel.expand(QStringLiteral("fajr"));
        panel.expand(QStringLiteral("dhuhr"));
        for (const char* name :
            {"import-fajr", "preview-fajr", "stop-fajr", "preview-dhuhr", "stop-dhuhr"}) {
            auto* button = panel.find<QPushButton>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QVERIFY2(!button->isEnabled(), name);
        }
        // The switch for the adhan belongs to the profile and not to the device, so it still shows
        // the stored choice.
        QVERIFY(panel.find<QCheckBox>(QStringLiteral("adhan-enabled"))->isChecked());
        QVERIFY(!panel.find(QStringLiteral("preview-asr")));
    }

    void linuxDeviceCardShowsTheScheduledWeek()
    {
        // Midnight in Dhaka; the desktop shows the reminders itself.
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        // Kept in a variable of its own, though it is the same kind of service as desktopDevice
        // makes: this test needs a device that is allowed to notify and schedules for itself.
        auto reminders = std::make_shared<DesktopReminderService>(
            std::make_shared<ShowingNotifier>(), [](std::string) {}, [] {}, clock);
        AlarmDevice device;
        device.notifications = reminders;
        device.clock = &clock;
        device.audioChannel = std::make_shared<LocalPlatformChannel>("tavrinapp/prayer_audio",
            [](std::string, Json) -> QCoro::Task<Json> { co_return true; });
        const Json profile = reminderProfile("42");
        PanelRun panel(profile, std::move(device));
        // Both lists answer empty, so the reminders counted below rest on the profile alone. The
        // replies are set before the refresh that needs them.
        panel.run.fake.on(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        panel.run.fake.on(
            "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        QVERIFY(settle(panel.run.controller.refreshAlarms(true)).ok());
        // Five prayers on seven days, 1 to 7 March, make 35. The clock stands at midnight, so Fajr
        // of the first day is still ahead; a later start would lose the prayers already past.
        QCOMPARE(panel.run.controller.alarms().scheduledCount(), 35);
        QTRY_COMPARE(panel.text(QStringLiteral("prayer-device-status-line")),
            QStringLiteral("Device reminders scheduled"));

        // The last reminder is Isha of 7 March, read on Dhaka's clock (UTC+6), on every redraw.
        const Instant isha = prayerInstant(profile, "2025-03-07", "isha");
        // Six hours are added to reach Dhaka's clock, and the remainder by one day leaves the
        // minutes since midnight there. An Isha at 19:12 gives 1152.
        const auto local = duration_cast<minutes>(isha.time_since_epoch() + hours(6)) % days(1);
        // From 1152 minutes, 1152 / 60 - 12 is 7 and 1152 % 60 is 12, so the text is "7:12"; a
        // minute below ten is padded, as in "7:05". Subtracting 12 holds because Isha falls in the
        // evening, after 13:00.
        const QString clockText = QStringLiteral("%1:%2")
                                      .arg(local.count() / 60 - 12)
                                      .arg(local.count() % 60, 2, 10, QLatin1Char('0'));
        // Drawn three times in a row, because one drawing would not show a line that is added
        // again, lost or worded differently when the card is rebuilt.
        for (int redraw = 0; redraw < 3; ++redraw) {
            Q_EMIT panel.run.controller.alarms().changed();
            QStringList lines;
            for (const QLabel* label : panel.panel->findChildren<QLabel*>())
                if (label->isVisibleTo(panel.panel) && label->text().startsWith(u"Scheduled until"))
                    lines << label->text();
            // Exactly one visible line: views of an earlier drawing may still exist for a moment,
            // but they must not show.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].contains(u"Mar 7, 2025") && lines[0].contains(clockText),
                qPrintable(lines[0]));
        }
    }

    void allowNotificationsAnswersEveryPress_data()
    {
        QTest::addColumn<bool>("serviceComesUp");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no notification service")
            << false << QStringLiteral("Notifications are not allowed on this device.");
        QTest::newRow("the service has come up") << true << QStringLiteral("<none>");
    }

    void allowNotificationsAnswersEveryPress()
    {
        QFETCH(bool, serviceComesUp);
        QFETCH(QString, failure);
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        // Starts refused in both rows, so the button that asks for permission is there to be
        // pressed.
        auto notifier = std::make_shared<SwitchedNotifier>(false);
        auto reminders = std::make_shared<DesktopReminderService>(
            notifier, [](std::string) {}, [] {}, clock);
        AlarmDevice device;
        device.notifications = reminders;
        device.clock = &clock;
        device.audioChannel = std::make_shared<LocalPlatformChannel>("tavrinapp/prayer_audio",
            [](std::string, Json) -> QCoro::Task<Json> { co_return true; });
        PanelRun panel(reminderProfile("42"), std::move(device));
        panel.run.fake.on(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        panel.run.fake.on(
            "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        QVERIFY(settle(panel.run.controller.refreshAlarms(true)).ok());
        // The refusal is first stated by the device card alone. The failure line stays empty until
        // the user has asked for something that then fails.
        QTRY_COMPARE(panel.text(QStringLiteral("prayer-device-status-line")),
            QStringLiteral("Notifications are not allowed on this device."));
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), QStringLiteral("<none>"));

        // The service shares this notifier, so the change reaches it without building the panel
        // again.
        notifier->setUp(serviceComesUp);
        panel.run.click(QStringLiteral("allow-notifications-row"));
        // The panel is locked while the request runs; the outcome is read only after it has ended.
        QTRY_VERIFY(!panel.panel->locked());
        QTRY_COMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), failure);
        // Only a device that still refuses keeps offering the request.
        QCOMPARE(bool(panel.find(QStringLiteral("allow-notifications-row"))), !serviceComesUp);
    }

    // The message must blame the device in each language, and must not read as a fault of the
    // connection or of the service.
    void aPreviewTheDeviceCannotPlayBlamesTheDevice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("failure");
        QTest::newRow("English") << "en"
                                 << QStringLiteral(
                                        "This sound could not be played on this device.");
        QTest::newRow("Bengali") << "bn" << QStringLiteral("এই ডিভাইসে শব্দটি বাজানো যায়নি।");
        QTest::newRow("Arabic") << "ar" << QStringLiteral("تعذّر تشغيل هذا الصوت على هذا الجهاز.");
    }

    void aPreviewTheDeviceCannotPlayBlamesTheDevice()
    {
        QFETCH(QString, language);
        QFETCH(QString, failure);
        setInterfaceLanguage(language);
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        // The built-in chime is stored, but this machine has no player that sounds it.
        Json profile = reminderProfile("42");
        // A list holding one pair whose first part is a string becomes an object, {"fajr":
        // "ringtone"}. It replaces the sounds that the fixture's profile came with.
        profile["alarm_sounds"] = {{"fajr", "ringtone"}};
        // With `plays` false the channel still stores sounds and fails only when asked to play
        // one.
        PanelRun panel(profile, desktopDevice(clock, false));
        panel.run.fake.on(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        panel.run.fake.on(
            "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        QVERIFY(settle(panel.run.controller.refreshAlarms(true)).ok());
        // The chime has its stored name before the preview is pressed, so the failure that follows
        // comes from playing it and not from a sound that was not there.
        QVERIFY(valueAt(panel.run.controller.alarms().soundRefs(), "ringtone").is_string());
        panel.expand(QStringLiteral("fajr"));
        // The button is looked up again on each try, since a redraw may replace it while the test
        // waits.
        QTRY_VERIFY(panel.find<QPushButton>(QStringLiteral("preview-fajr"))
            && panel.find<QPushButton>(QStringLiteral("preview-fajr"))->isEnabled());
        panel.run.click(QStringLiteral("preview-fajr"));
        QTRY_COMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), failure);

        // The player is this device's, whichever sound is chosen: the line stays with another
        // choice, and goes with the next device action that completes.
        auto* sound = panel.find<QComboBox>(QStringLiteral("sound-fajr"));
        const int custom = sound->findData(QStringLiteral("custom"));
        sound->setCurrentIndex(custom);
        // Setting the index from code does not emit `activated`, which Qt keeps for a choice made
        // by the user. The test emits it so that the panel takes the new sound as chosen.
        Q_EMIT sound->activated(custom);
        // The import button comes with the sound "custom", so its appearance shows that the panel
        // has been drawn with the new choice before the failure line is read again.
        QTRY_VERIFY(panel.find<QPushButton>(QStringLiteral("import-fajr")));
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), failure);
        // The channel answers "stop" with true, which makes it the device action that completes
        // and clears the line.
        panel.find<QPushButton>(QStringLiteral("stop-fajr"))->click();
        QTRY_COMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), QStringLiteral("<none>"));
    }

    // "Import MP3 / M4A" ends with its dialog however it is closed: the panel is usable again,
    // and an accepted file becomes the prayer's own sound, its name shown whole: a name of one
    // long word breaks across lines inside the prayer's card rather than widen the panel.
    void importEndsWithItsDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("cancelled") << false << QStringLiteral("adhan.mp3");
        QTest::newRow("accepted") << true << QStringLiteral("adhan.mp3");
        // One hundred letters and three symbols without a space leave no ordinary place to break
        // the line. In UTF-8 the name takes 100 + 11 + 4 = 115 bytes, still within the 255 that
        // common file systems allow.
        QTest::newRow("accepted, a name of one long word")
            << true
            << QStringLiteral("b").repeated(100) + QStringLiteral(u"\U0001F319\U0001F54C\U00002728")
                + QStringLiteral(".mp3");
    }

    void importEndsWithItsDialog()
    {
        QFETCH(bool, accept);
        QFETCH(QString, fileName);
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        Json profile = reminderProfile("42");
        // Only the sound "custom" brings the import button and the line with the file's name.
        profile["alarm_sounds"] = {{"fajr", "custom"}};
        PanelRun panel(profile, desktopDevice(clock, true));
        panel.run.fake.on(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        panel.run.fake.on(
            "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        QVERIFY(settle(panel.run.controller.refreshAlarms(true)).ok());
        panel.expand(QStringLiteral("fajr"));
        QTRY_VERIFY(panel.find<QPushButton>(QStringLiteral("import-fajr"))
            && panel.find<QPushButton>(QStringLiteral("import-fajr"))->isEnabled());
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A small file of 3 + 61 = 64 bytes that opens with the ID3 mark many MP3 files start
        // with. The channel of this test does not read it; the file has to exist so that the
        // dialog can accept it.
        file.write(QByteArray("ID3") + QByteArray(61, '\x01'));
        file.close();

        panel.find<QPushButton>(QStringLiteral("import-fajr"))->click();
        QFileDialog* dialog = nullptr;
        // Looked for under the window and not through find, which searches the panel only. The
        // extra parentheses make the assignment a single condition for the macro, tried again
        // until the dialog exists.
        QTRY_VERIFY((dialog
            = panel.run.window.findChild<QFileDialog*>(QStringLiteral("prayer-audio-dialog"))));
        QTRY_VERIFY(dialog->isVisible());
        // The panel counts as busy for as long as the dialog is open, and the save button says so.
        // This is the state that has to end again on both ways out of the dialog.
        QCOMPARE(panel.find<QPushButton>(QStringLiteral("save-preferences"))->text(),
            QStringLiteral("Saving…"));
        if (accept) {
            // Typed into the name field, as a user choosing it would.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            // The dialog works out its selection from the typed text; accepting before that is
            // done could return another file or none.
            QTRY_COMPARE(dialog->selectedFiles().value(0), path);
            // QFileDialog keeps accept protected, so it is called by name through the meta-object.
            // The reject used in the other branch is public.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        // The button's own text shows that the import has ended, whether by a file or by a
        // cancelled dialog. The checks after it would be too early without this wait.
        QTRY_COMPARE(panel.find<QPushButton>(QStringLiteral("save-preferences"))->text(),
            QStringLiteral("Save preferences"));
        QVERIFY(panel.find<QPushButton>(QStringLiteral("save-preferences"))->isEnabled());
        QVERIFY(panel.find<QPushButton>(QStringLiteral("import-fajr"))->isEnabled());
        QVERIFY(panel.panel->closable());
        // Closing the dialog without a file is a choice and not an error, so no failure line may
        // appear in any row.
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), QStringLiteral("<none>"));
        QCOMPARE(panel.text(QStringLiteral("custom-name-fajr")),
            accept ? fileName : QStringLiteral("<none>"));
        // Waits for the layout to settle. On failure the message lists the views that run past the
        // window.
        QTRY_VERIFY2(overhangs(&panel.run.window, panel.run.window.size()).isEmpty(),
            qPrintable(overhangs(&panel.run.window, panel.run.window.size()).join(u'\n')));
    }

    void mixedMinutesSelectNoCommonChip()
    {
        // Fajr has 10 minutes and the other four have 5, so there is no value that all five share.
        PanelRun panel(Json{{"reminder_lead_minutes",
            {{"fajr", 10}, {"dhuhr", 5}, {"asr", 5}, {"maghrib", 5}, {"isha", 5}}}});
        for (const int minutes : {0, 5, 10, 15, 20})
            QVERIFY(!panel.checked(QStringLiteral("lead-all-%1").arg(minutes)));
        // The prayer's own chips follow its own value: 10 is checked for Fajr, although 5 is the
        // more common choice among the prayers.
        panel.expand(QStringLiteral("fajr"));
        QVERIFY(panel.checked(QStringLiteral("lead-fajr-10")));
        QVERIFY(!panel.checked(QStringLiteral("lead-fajr-5")));
        // Choosing for all five makes them one again.
        panel.run.click(QStringLiteral("lead-all-15"));
        // Fajr is still open, so its field must take the common value as well: 10 has become 15
        // there.
        QVERIFY(panel.checked(QStringLiteral("lead-all-15")));
        QCOMPARE(
            panel.find<QLineEdit>(QStringLiteral("minutes-fajr"))->text(), QStringLiteral("15"));
    }

    void typedMinutes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent"); // -1: refused, nothing sent
        // The digits of three scripts must be read as numbers. 120 is the highest value allowed
        // and 121 the first one refused.
        QTest::newRow("Bengali 15") << QStringLiteral("১৫") << 15;
        QTest::newRow("Arabic-Indic 120") << QStringLiteral("١٢٠") << 120;
        // This digit has another code point than the Arabic-Indic 7, though they look alike, so it
        // needs a row of its own.
        QTest::newRow("Extended Arabic-Indic 7") << QStringLiteral("۷") << 7;
        QTest::newRow("121") << QStringLiteral("121") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void typedMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        PanelRun panel;
        panel.expand(QStringLiteral("fajr"));
        panel.type(QStringLiteral("fajr"), typed);
        // Typing nothing leaves the old text selected; Backspace deletes the selection and makes
        // the field truly empty.
        if (typed.isEmpty())
            QTest::keyClick(
                panel.find<QLineEdit>(QStringLiteral("minutes-fajr")), Qt::Key_Backspace);
        panel.run.click(QStringLiteral("save-preferences"));
        // A refused value shows the range under its own prayer and stops the whole save.
        if (sent < 0) {
            QCOMPARE(
                panel.text(QStringLiteral("minutes-error-fajr")), QStringLiteral("Enter 0 to 120"));
            // Gives a request that was wrongly started the chance to go out, so that the empty
            // list means more than "not yet".
            QCoreApplication::processEvents();
            QVERIFY(panel.patches().isEmpty());
            return;
        }
        QTRY_COMPARE(panel.patches().size(), 1);
        // The dumped value is compared as text: the number 15 gives 15, while a string would bring
        // its quotes along. The minutes must leave as a number in plain digits, whatever script
        // they were typed in.
        QCOMPARE(QString::fromStdString(
                     dumpJson(panel.patches().first().json()["reminder_lead_minutes"]["fajr"])),
            QString::number(sent));
    }

    // A redraw in the middle of typing may not cost the user the text, the focus or the place of
    // the cursor. Each of the three is checked, and then one more key is typed.
    void aRenderKeepsTheMinutesBeingTyped()
    {
        PanelRun panel;
        // A field has keyboard focus only in the active window, so the window is activated before
        // the focus is set.
        QApplication::setActiveWindow(&panel.run.window);
        QVERIFY(QTest::qWaitForWindowActive(&panel.run.window));
        panel.expand(QStringLiteral("fajr"));
        QLineEdit* field = panel.find<QLineEdit>(QStringLiteral("minutes-fajr"));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        panel.type(QStringLiteral("fajr"), QStringLiteral("1"));

        // The reminders change underneath (a refresh ends): the panel is drawn again.
        Q_EMIT panel.run.controller.alarms().changed();
        // Looked up anew, because the redraw may have replaced the field and the old pointer would
        // then show the old view.
        QLineEdit* now = panel.find<QLineEdit>(QStringLiteral("minutes-fajr"));
        QVERIFY(now);
        QCOMPARE(now->text(), QStringLiteral("1"));
        QTRY_VERIFY(now->hasFocus());
        QCOMPARE(now->cursorPosition(), 1);
        // The key goes to whatever holds the focus and not to the field directly. The result "15"
        // needs both the focus and the cursor after the 1; a cursor at the start would give "51".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        QCOMPARE(now->text(), QStringLiteral("15"));
    }

    void ownSoundKindIsOfferedLast()
    {
        // A kind the panel has no name for must survive: it is added after the three known ones
        // and selected, instead of being replaced by a default that the next save would store.
        PanelRun panel(Json{{"alarm_sounds", {{"isha", "owner_adhan_2"}}}});
        panel.expand(QStringLiteral("isha"));
        auto* sound = panel.find<QComboBox>(QStringLiteral("sound-isha"));
        QStringList kinds;
        for (int index = 0; index < sound->count(); ++index)
            kinds << sound->itemData(index).toString();
        QCOMPARE(kinds, (QStringList{"browser", "ringtone", "custom", "owner_adhan_2"}));
        // Without a name of its own the kind is shown as it is stored, while the known "browser"
        // has a readable name.
        QCOMPARE(sound->currentText(), QStringLiteral("owner_adhan_2"));
        QCOMPARE(sound->itemText(0), QStringLiteral("Device sound"));
    }

    void replyMissingAPrayerBlocksThePanel()
    {
        PanelRun panel;
        Json reply = emptyBody;
        // The reply has status 200 and is valid JSON, but the minutes hold four prayers out of
        // five. The panel must check the content and cannot take the status as proof that the save
        // went as asked.
        reply["reminder_lead_minutes"].erase("isha");
        // Answers the next PATCH only, in place of the service that would store the preferences
        // and reply in full.
        panel.run.fake.once("PATCH", "/api/v1/prayer/profile", FakeReply::json(200, reply));
        panel.run.click(QStringLiteral("save-preferences"));
        QTRY_VERIFY(panel.text(QStringLiteral("prayer-alarms-unconfirmed")) != "<none>");
        // The faulty reply is reported like an invalid answer of the service, with the code
        // "invalid_response", even though the reply itself came with 200.
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")),
            failureText(ApiFailure("invalid_response", 502)));
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-saved")), QStringLiteral("<none>"));
        // What was stored is now unknown, so no choice may be changed on top of it. The buttons
        // that open a prayer are left out of the check, as they only show what is there.
        for (QWidget* control : panel.panel->body()->findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control)
                || qobject_cast<QComboBox*>(control))
                if (!control->objectName().startsWith(QLatin1String("prayer-alarm-expand")))
                    QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        QVERIFY(!panel.find<QPushButton>(QStringLiteral("save-preferences"))->isEnabled());
        // It can still be closed.
        QVERIFY(panel.panel->closable());
    }

    // A save that never left this device (every connection refused) changed nothing: the offline
    // failure shows where the user looks, the choices stay and the panel stays usable, and once
    // the service is back the next press saves them, once. A save whose reply never came (timed
    // out after it was sent) may have been applied: it keeps the choices but locks the panel.
    void saveWithoutAnAnswer_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("locked");
        QTest::newRow("connection refused") << true << false;
        QTest::newRow("timed out") << false << true;
    }
    void saveWithoutAnAnswer()
    {
        QFETCH(bool, refused);
        QFETCH(bool, locked);
        // A narrow window, so that the failure line has to be brought into sight and is not there
        // merely because everything fits.
        PanelRun panel(Json::object(), AlarmDevice(), QSize(600, 800));
        // Two changes are made before the save, so the checks below can tell kept choices from a
        // panel that went back to the profile's defaults.
        panel.run.click(QStringLiteral("lead-all-15"));
        panel.find<QCheckBox>(QStringLiteral("adhan-enabled"))->click();
        QVERIFY(panel.find<QCheckBox>(QStringLiteral("adhan-enabled"))->isChecked());
        if (refused) {
            // The connection is refused, so the request does not reach the service and there is
            // nothing to be unsure about.
            panel.run.fake.goAway();
        } else {
            // The request arrives and is left without a reply, so the panel cannot know whether it
            // was applied.
            panel.run.fake.once("PATCH", "/api/v1/prayer/profile", FakeReply::silence());
            // Only the save runs on it: it ends timed out however slow the machine.
            panel.run.api.setDeadline(milliseconds(500));
        }
        panel.run.click(QStringLiteral("save-preferences"));

        QTRY_VERIFY(panel.text(QStringLiteral("prayer-alarms-failure")) != "<none>");
        // Both cases show the same text. What separates them is the line about an unconfirmed
        // save, expected only in the locked case.
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")),
            QStringLiteral("You are offline. Check your connection and try again."));
        QTRY_VERIFY(inSight(panel.find(QStringLiteral("prayer-alarms-failure"))));
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-unconfirmed")) != "<none>", locked);
        // The choices stay visible in both cases; being locked only takes away the means to change
        // or send them.
        QVERIFY(panel.checked(QStringLiteral("lead-all-15")));
        QVERIFY(panel.find<QCheckBox>(QStringLiteral("adhan-enabled"))->isChecked());
        QCOMPARE(panel.find<QCheckBox>(QStringLiteral("adhan-enabled"))->isEnabled(), !locked);
        QCOMPARE(panel.find<QPushButton>(QStringLiteral("lead-all-15"))->isEnabled(), !locked);
        QCOMPARE(panel.find<QPushButton>(QStringLiteral("save-preferences"))->isEnabled(), !locked);
        QVERIFY(panel.panel->closable());
        if (locked)
            return;

        // The refused save left no trace at the service, which makes it right to offer the same
        // save again.
        QVERIFY(panel.patches().isEmpty());
        panel.run.fake.comeBack();
        panel.run.click(QStringLiteral("save-preferences"));
        QTRY_VERIFY(panel.text(QStringLiteral("prayer-alarms-saved")) != "<none>");
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")), QStringLiteral("<none>"));
        // One press, one request: the save that failed before was not kept back and sent as well.
        QCOMPARE(panel.patches().size(), 1);
        const Json sent = panel.patches().first().json();
        // The body carries what was chosen before the connection was lost, without the user
        // choosing it again.
        QVERIFY(sent["adhan_enabled"] == Json(true));
        QVERIFY(sent["reminder_lead_minutes"]
            == (Json{{"fajr", 15}, {"dhuhr", 15}, {"asr", 15}, {"maghrib", 15}, {"isha", 15}}));
    }

    void rejectedSaveLeavesThePanelUsable()
    {
        PanelRun panel;
        // A refusal with a code is a definite answer that the save was not taken. Unlike a faulty
        // reply or a missing one, it leaves nothing unconfirmed, so the panel stays open for
        // another try.
        panel.run.fake.once("PATCH", "/api/v1/prayer/profile",
            FakeReply::json(401, {{"code", "session_renewed_retry"}}));
        panel.run.click(QStringLiteral("save-preferences"));
        QTRY_VERIFY(panel.text(QStringLiteral("prayer-alarms-failure")) != "<none>");
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-failure")),
            failureText(ApiFailure("session_renewed_retry", 401)));
        QCOMPARE(panel.text(QStringLiteral("prayer-alarms-unconfirmed")), QStringLiteral("<none>"));
        QVERIFY(panel.find<QPushButton>(QStringLiteral("save-preferences"))->isEnabled());
    }

    void fileNamesArePlainText()
    {
        // An unknown sound is shown by its stored text, which makes it a way to bring markup into
        // the label.
        PanelRun panel(Json{{"alarm_sounds", {{"fajr", "<b>bold</b>"}}}});
        QCOMPARE(panel.text(QStringLiteral("prayer-alarm-subtitle-fajr")),
            QStringLiteral("<b>bold</b> · At prayer time"));
        // Checked apart from the text: a label returns the same string either way, but in its
        // default format it would take this one for rich text and draw it bold without the tags.
        QCOMPARE(panel.find<QLabel>(QStringLiteral("prayer-alarm-subtitle-fajr"))->textFormat(),
            Qt::PlainText);
    }

    void minutesInTheReadersDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fifteen");
        // Plain literals are taken as UTF-8 and stored as QString, which is the type of both
        // columns.
        QTest::newRow("bn") << "bn" << "১৫";
        QTest::newRow("ar") << "ar" << "١٥";
    }
    void minutesInTheReadersDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, fifteen);
        setInterfaceLanguage(language);
        PanelRun panel;
        // The panel was built before the controller learned the locale, so it is drawn once more
        // at once, ahead of the first reading.
        panel.run.controller.chooseLocale(language);
        panel.panel->render();
        static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
        const QString before = panel.text(QStringLiteral("prayer-alarm-subtitle-fajr"));
        QVERIFY2(!before.contains(latinDigit), qPrintable(before));
        panel.run.click(QStringLiteral("lead-all-15"));
        panel.expand(QStringLiteral("fajr"));
        // The field that the user types in shows the reader's digits too, not only the labels
        // around it.
        QCOMPARE(panel.find<QLineEdit>(QStringLiteral("minutes-fajr"))->text(), fifteen);
        const QString after = panel.text(QStringLiteral("prayer-alarm-subtitle-fajr"));
        QVERIFY2(after.contains(fifteen) && !after.contains(latinDigit), qPrintable(after));
        panel.run.click(QStringLiteral("save-preferences"));
        QTRY_COMPARE(panel.patches().size(), 1);
        // The digits of the language end at the screen: the request carries the number 15 just as
        // in English.
        QCOMPARE(QString::fromStdString(
                     dumpJson(panel.patches().first().json()["reminder_lead_minutes"]["fajr"])),
            QStringLiteral("15"));
    }

    // A number and its unit read as the language says them: Arabic takes the plural that the
    // number asks for ("١٠ دقائق", not "١٠ دقيقة"), English keeps its own texts.
    void minutesInTheReadersGrammar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("lead");
        QTest::newRow("en 10") << "en" << 10 << "10 min"
                               << "10 minutes before";
        QTest::newRow("bn 10") << "bn" << 10 << "১০ মিনিট"
                               << "১০ মিনিট আগে";
        // Arabic uses the plural for 3 to 10 and the singular form from 11 on, so 5 and 10 take
        // one word and 20 the other. The rows for 10 and 20 stand on either side of that change.
        QTest::newRow("ar 5") << "ar" << 5 << "٥ دقائق"
                              << "قبل الوقت بـ٥ دقائق";
        QTest::newRow("ar 10") << "ar" << 10 << "١٠ دقائق"
                               << "قبل الوقت بـ١٠ دقائق";
        QTest::newRow("ar 20") << "ar" << 20 << "٢٠ دقيقة"
                               << "قبل الوقت بـ٢٠ دقيقة";
    }
    void minutesInTheReadersGrammar()
    {
        QFETCH(QString, language);
        QFETCH(int, minutes);
        QFETCH(QString, chip);
        QFETCH(QString, lead);
        setInterfaceLanguage(language);
        PanelRun panel;
        panel.run.controller.chooseLocale(language);
        panel.panel->render();
        const QString key = QStringLiteral("lead-all-%1").arg(minutes);
        QCOMPARE(panel.find<QPushButton>(key)->text(), chip);
        // The chip has room for the short form only; its tooltip gives the full phrase, the same
        // one that ends the prayer's subtitle.
        QCOMPARE(panel.find<QPushButton>(key)->toolTip(), lead);
        panel.run.click(key);
        // The subtitle starts with the name of the sound, so only its end is compared.
        QVERIFY2(panel.text(QStringLiteral("prayer-alarm-subtitle-fajr")).endsWith(lead),
            qPrintable(panel.text(QStringLiteral("prayer-alarm-subtitle-fajr"))));
    }

    // At double text the panel keeps its width: rows of buttons wrap, long words are cut at
    // their own end, and nothing of the device card or an opened prayer runs past its edge.
    void everythingStaysInsideThePanelAtDoubleText_data()
    {
        addLanguageRows();
    }
    void everythingStaysInsideThePanelAtDoubleText()
    {
        QFETCH(QString, language);
        // Made before the panel, so that the panel is built and measured with the large text from
        // the start.
        const LargestText largest(language);
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        AlarmDevice device;
        // A notifier that is down brings out the row asking for permission, which adds to what the
        // device card has to fit.
        device.notifications = std::make_shared<DesktopReminderService>(
            std::make_shared<SwitchedNotifier>(false), [](std::string) {}, [] {}, clock);
        device.clock = &clock;
        device.audioChannel = std::make_shared<LocalPlatformChannel>("tavrinapp/prayer_audio",
            [](std::string, Json) -> QCoro::Task<Json> { co_return true; });
        Json profile = reminderProfile("42");
        // One prayer with an import button and one with a preview of the adhan, so that both kinds
        // of button row are measured.
        profile["alarm_sounds"] = {{"fajr", "custom"}, {"dhuhr", "adhan"}};
        PanelRun panel(profile, std::move(device));
        // The window is mirrored for Arabic, because there a view can run past the left edge
        // instead of the right one.
        panel.run.window.setLayoutDirection(
            language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        panel.run.controller.chooseLocale(language);
        panel.run.fake.on(
            "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        panel.run.fake.on(
            "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        QVERIFY(settle(panel.run.controller.refreshAlarms(true)).ok());
        panel.panel->render();
        panel.expand(QStringLiteral("fajr"));
        panel.expand(QStringLiteral("dhuhr"));
        // Makes sure that the parts at risk are really drawn; a panel without them would pass the
        // measuring below for nothing.
        for (const char* name : {"open-settings", "refresh-alarms", "allow-notifications-row",
                 "import-fajr", "preview-dhuhr", "lead-fajr-15", "sound-fajr"})
            QTRY_VERIFY2(panel.find(QString::fromLatin1(name)), name);
        // Nothing past the panel, nor sideways past its scrolling body.
        QTRY_VERIFY2(overhangs(&panel.run.window, {1280, 800}).isEmpty(),
            qPrintable(overhangs(&panel.run.window, {1280, 800}).join(u'\n')));
    }

    // The window narrowed or widened across the phone's width while the panel is open: it is
    // arranged at once as one opened at the new width is (the device's card a folded row on the
    // phone, open on the desktop), and the prayer opened before stays open.
    void theArrangementFollowsTheWindowAcrossThePhoneWidth_data() { addPhoneCrossingRows(); }
    void theArrangementFollowsTheWindowAcrossThePhoneWidth()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        // Builds a panel at the given width with the replies a refresh needs. It is made on the
        // heap so that it can be returned without being moved, and it uses the test's clock, which
        // outlives it.
        const auto opened = [&clock](int width) {
            auto panel = std::make_unique<PanelRun>(
                reminderProfile("42"), desktopDevice(clock, true), QSize(width, 800));
            panel->run.fake.on(
                "GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
            panel->run.fake.on(
                "GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
            return panel;
        };
        // The arrangement to expect is taken from a panel opened at the target width, not written
        // down by hand. Its scope ends before the second panel is made, so two windows are not
        // open at once.
        QStringList fresh;
        {
            const std::unique_ptr<PanelRun> panel = opened(to);
            QVERIFY(settle(panel->run.controller.refreshAlarms(true)).ok());
            panel->expand(QStringLiteral("fajr"));
            fresh = arrangement(*panel->panel);
        }
        const std::unique_ptr<PanelRun> panel = opened(from);
        QVERIFY(settle(panel->run.controller.refreshAlarms(true)).ok());
        panel->expand(QStringLiteral("fajr"));
        const QStringList before = arrangement(*panel->panel);
        // The two widths must really lead to different arrangements, otherwise the comparison
        // after resizing would prove nothing.
        QVERIFY(before != fresh);
        panel->run.window.resize(to, 800);
        // A single pass through the events and no retrying: the change of arrangement has to come
        // with the resize and not some time later.
        QCoreApplication::processEvents();
        QCOMPARE(arrangement(*panel->panel), fresh);
        QVERIFY(panel->find(QStringLiteral("sound-fajr")));
        // Going back must restore the first arrangement exactly, so nothing of the other width may
        // stay behind.
        panel->run.window.resize(from, 800);
        QCoreApplication::processEvents();
        QCOMPARE(arrangement(*panel->panel), before);
    }

    void bengaliChips()
    {
        setInterfaceLanguage(QStringLiteral("bn"));
        PanelRun panel;
        panel.run.controller.chooseLocale(QStringLiteral("bn"));
        panel.panel->render();
        // The number is written in Bengali digits, while the unit comes from the translations. The
        // leading :: picks the application's tr, since inside this class the name alone would find
        // QObject::tr.
        QCOMPARE(panel.find<QPushButton>(QStringLiteral("lead-all-15"))->text(),
            QStringLiteral("১৫ ") + ::tr(QStringLiteral("min")));
    }
};

// Provides main with the application object that widgets need and runs the tests. The .moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(PrayerAlarmsPanelTest)
#include "prayer_alarms_panel_test.moc"

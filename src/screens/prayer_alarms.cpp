/*
 * Draws and runs the prayer reminder panel: reminder times and sounds that belong to the account,
 * and alarms, permissions and audio files that belong to this device. Edits go into members first,
 * and render() builds the whole view anew from those and the controller's alarm state. Account
 * edits wait there until save() sends them in one PATCH and compares the reply, while device
 * changes run at once through action(). Both raise m_saving while they work and leave a failure in
 * m_failure, which footer() puts into words. After their awaits both check that the panel still
 * exists before touching it.
 */
#include "screens/prayer_alarms.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/date_format.h"
#include "core/errors.h"
#include "core/file_dialog.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/prayer_alarms.h"
#include "core/prayer_sound.h"
#include "core/prayer_timing.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "widgets/arranged_box.h"
#include "widgets/common.h"
#include "widgets/failure_text.h"
#include "widgets/form_views.h"
#include "widgets/salah_dashboard.h"
#include "widgets/theme_follow.h"
#include "widgets/start_margins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one-press choices, drawn as chips. A lead in between, such as 7, can still be typed into a
// prayer's own field, and then no chip of that prayer is checked.
constexpr std::array<int, 5> leadMinutes{0, 5, 10, 15, 20};
// validate() checks against this, but the texts "Enter 0 to 120" and "maximum 120 minutes" in
// prayerCard() spell the number out, so a new limit has to be changed there as well.
constexpr int maxLeadMinutes = 120;
constexpr char16_t audioFileGlyph = 0xEB82;
constexpr char16_t playGlyph = 0xE037;
constexpr char16_t expandGlyph = 0xE5CF;
constexpr char16_t collapseGlyph = Icons::expandLess;
// The failure of "Allow notifications" that the device turned down.
constexpr std::string_view notificationsRefused = "notifications_refused";
// The failure of "Preview sound" when the device could not play a stored sound.
constexpr std::string_view unplayable = "audio_unplayable";

std::vector<std::string> allPrayers()
{
    return {prayerKeys.begin(), prayerKeys.end()};
}

QLabel* text(const QString& value, QWidget* parent, bool bold = false, int size = 0)
{
    return plainLine(value, parent, bold, size);
}

QPushButton* button(const QString& label, const QString& key, QWidget* parent,
    const QString& variant = QStringLiteral("outlined"))
{
    return keyedButton(label, key, variant, parent);
}

QCheckBox* toggle(const QString& label, const QString& key, bool on, QWidget* parent)
{
    auto* view = new QCheckBox(buttonText(label), parent);
    view->setObjectName(key);
    // Set before the caller connects to toggled, so building the box is not taken for an edit.
    // Connected first, a checked box would call edited(), which renders, which builds the box
    // again.
    view->setChecked(on);
    return view;
}

// How long before the prayer a reminder comes: "At prayer time" for none, else the minutes in
// the language's grammar.
QString leadText(int minutes, const QString& language)
{
    return minutes == 0
        ? translate(QStringLiteral("At prayer time"), language)
        : translateCount(QStringLiteral("{count} minutes before"), minutes, language);
}

// The whole number a minute text reads as, in any of the interface's digit systems.
std::optional<int> leadNumber(const QString& typed)
{
    // Brought to 0 to 9 first, as the digit check below accepts no others.
    const QString digits = normalizeQadaDigits(typed);
    bool ok = false;
    const int number = digits.toInt(&ok);
    // toInt() also takes a sign, so "+5" parses and is then turned down by the digit check; an
    // empty text and a number too big for an int fail at toInt() itself. They give no number
    // rather than 0, which would mean "at prayer time".
    if (!ok || digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return std::nullopt;
    return number;
}

bool catalogueHas(const Json& catalogue, std::string_view kind)
{
    // An empty catalogue answers false, which leaves the adhan and Quran choices out unless one of
    // them is picked already.
    for (const Json& entry : objects(catalogue))
        if (valueAt(entry, "kind") == Json(kind))
            return true;
    return false;
}

QString allowed(const QString& label, bool value)
{
    // Reads as "Sound: Not allowed", with the label and the answer translated apart.
    return ::tr(label) + QStringLiteral(": ")
        + ::tr(value ? QStringLiteral("Allowed") : QStringLiteral("Not allowed"));
}

} // namespace

// Takes a starting copy of the account's settings from the profile; later edits change this copy
// and save() sends it. What the profile lacks gets a default: lead 0, sound kind "browser", and
// reminders off for anything but a plain true.
PrayerAlarmsPanel::PrayerAlarmsPanel(
    AppController& controller, const Json& profile, QWidget* parent)
    : SalahFormFrame(Parts(), parent)
    , m_controller(&controller)
    , m_enabled(valueAt(profile, "adhan_enabled") == Json(true))
{
    setObjectName(QStringLiteral("prayer-alarms-panel"));
    const Json& leads = valueAt(profile, "reminder_lead_minutes");
    const Json& sounds = valueAt(profile, "alarm_sounds");
    for (const std::string_view key : prayerKeys) {
        const std::string prayer(key);
        // The lead is kept as text in the interface's digits, the form the minutes field edits, so
        // half-typed input survives a rebuild. leadNumber() turns it into a number where one is
        // needed.
        m_leads[prayer] = withLanguageDigits(leads.is_object() && leads.contains(prayer)
                ? QString::fromStdString(textOf(leads[prayer]))
                : QStringLiteral("0"),
            m_controller->languageCode());
        m_selected[prayer] = sounds.is_object() && sounds.contains(prayer) ? textOf(sounds[prayer])
                                                                           : std::string("browser");
    }
    const Json& silent = valueAt(profile, "silent_prayers");
    if (silent.is_array())
        for (const Json& item : silent) {
            const std::string key = textOf(item);
            // A prayer listed twice is taken once, in the order of first mention.
            if (std::find(m_silent.begin(), m_silent.end(), key) == m_silent.end())
                m_silent.push_back(key);
        }
    // Connected before the refresh below, so that a change announced at once already redraws the
    // panel.
    connect(&controller.alarms(), &PrayerAlarms::changed, this, &PrayerAlarmsPanel::render);
    // The device's card is a folded row on the phone and open on the desktop: drawn again
    // across the phone's width.
    connect(this, &SalahFormFrame::phoneChanged, this, &PrayerAlarmsPanel::render);
    // Not awaited: the panel is drawn from what is known now, and later news arrives through
    // changed.
    controller.refreshAlarms();
    render();
}

PrayerAlarmsPanel::~PrayerAlarmsPanel() = default;

QString PrayerAlarmsPanel::soundLabel(const std::string& kind)
{
    static const std::map<std::string, QString> labels{
        {"browser", QStringLiteral("Device sound")},
        {"ringtone", QStringLiteral("Gentle chime")},
        {"adhan", QStringLiteral("Adhan")},
        {"quran", QStringLiteral("Quran")},
        {"custom", QStringLiteral("My audio")},
    };
    // A kind that is not in the table is shown by its own key, so a saved sound this panel does
    // not know still has a label in the drop-down.
    const auto found = labels.find(kind);
    return ::tr(found != labels.end() ? found->second : QString::fromStdString(kind));
}

QString PrayerAlarmsPanel::prayerLabel(const std::string& key) const
{
    // Without a controller the English names are used.
    const QString language = m_controller ? m_controller->languageCode() : QStringLiteral("en");
    if (const auto name = builtInVoluntaryName(language, key))
        return *name;
    return ::tr(QString::fromStdString(salahName(key)));
}

// Rebuilds title, body and footer from the present state. Edits call it, as do action() and save()
// before and after their work. The controls are made anew each time, so whatever must outlast a
// call, such as which cards are open, has to be in a member.
void PrayerAlarmsPanel::render()
{
    if (!m_controller)
        return;
    const PrayerAlarms& alarms = m_controller->alarms();
    // A minutes field being typed in keeps the keyboard and the caret across the rebuild (its
    // text is in m_leads already).
    QString typingIn;
    int caret = 0;
    // Has to be read before the body is replaced. The object name links the old field to the new
    // one, as both are called "minutes-" plus the prayer key. Focus in other controls is not
    // restored.
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        field && isAncestorOf(field) && field->objectName().startsWith(QLatin1String("minutes-"))) {
        typingIn = field->objectName();
        caret = field->cursorPosition();
    }
    // Both maps point at widgets of the body about to be replaced. They are emptied first because
    // the cards refill them and call refreshLeadViews() on the way, which writes to each entry it
    // finds.
    m_chips.clear();
    m_subtitles.clear();
    setTitle(::tr(QStringLiteral("Prayer reminders")));
    // Closing is held back while an operation runs, so that its outcome can be shown here.
    setClosable(!m_saving);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(deviceCard(body));

    const bool supported = alarms.supported();
    // Offered outside the device card as well, so the way to the permission stays in view while
    // that card is folded on a phone. It waits for a finished refresh: until then a false
    // notificationsAllowed is not taken for a refusal.
    if (supported && !alarms.refreshing() && alarms.lastRefreshed()
        && !alarms.permission().notificationsAllowed) {
        auto* row = new ChipRow(body);
        QPushButton* allow = button(::tr(QStringLiteral("Allow notifications")),
            QStringLiteral("allow-notifications-row"), body);
        themedGlyphIcon(allow, Icons::notifications, &ColorScheme::primary);
        QPushButton* settings = button(::tr(QStringLiteral("Open device settings")),
            QStringLiteral("open-settings-row"), body, QStringLiteral("text"));
        for (QPushButton* view : {allow, settings}) {
            view->setEnabled(!locked());
            row->add(view);
        }
        connect(allow, &QPushButton::clicked, this, &PrayerAlarmsPanel::allowNotifications);
        connect(settings, &QPushButton::clicked, this,
            [this] { action([this] { return m_controller->alarms().openSoundSettings(); }); });
        column->addWidget(row);
    }

    column->addWidget(
        text(::tr(QStringLiteral("This account preference is separate from permission and "
                                 "delivery on this device.")),
            body));
    QCheckBox* enabled = toggle(::tr(QStringLiteral("Saved prayer reminders")),
        QStringLiteral("adhan-enabled"), m_enabled, body);
    enabled->setEnabled(!locked());
    // A local edit: it reaches the account when save() runs, unlike the pause box in the device
    // card, which acts at once.
    connect(enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_enabled = on;
        edited();
    });
    column->addWidget(enabled);

    column->addWidget(text(::tr(QStringLiteral("All five prayers")), body, true));
    column->addWidget(
        text(::tr(QStringLiteral("Choose a time, then adjust each prayer below.")), body));
    // A press in this row writes the same lead to all five prayers, replacing what was set for
    // each.
    column->addWidget(leadChoices(QStringLiteral("all"), allPrayers()));
    for (const std::string_view prayer : prayerKeys)
        column->addWidget(prayerCard(std::string(prayer), body));

    column->addWidget(
        text(::tr(QStringLiteral("Native notification clips use at most the first 29 seconds. "
                                 "Focus, Silent mode and device settings can affect standard "
                                 "notifications.")),
            body));
    if (!alarms.plans().empty())
        column->addWidget(plansSection(body));
    for (const QString& notice : alarms.notices())
        column->addWidget(text(::tr(notice), body));
    if (alarms.lastError()) {
        // Left empty while the panel is locked, so that no retry starts beside a running
        // operation. The lambda holds the controller rather than the panel and tests it at the
        // press.
        std::function<void()> retry;
        if (!locked())
            retry = [controller = m_controller] {
                if (controller)
                    controller->refreshAlarms();
            };
        auto* message = new StateMessage(alarms.lastError(), retry, std::nullopt, body);
        message->setObjectName(QStringLiteral("prayer-alarms-error"));
        column->addWidget(message);
    }
    column->addStretch();
    setBody(body, QStringLiteral("prayer-alarms"));
    setFooter(footer());
    if (!typingIn.isEmpty()) {
        // The new field can be missing, when its card was folded by this very rebuild, or disabled
        // by the lock; the focus is then let go.
        if (auto* field = body->findChild<QLineEdit*>(typingIn); field && field->isEnabled()) {
            field->setFocus(Qt::OtherFocusReason);
            field->setCursorPosition(caret);
        }
    }
}

QWidget* PrayerAlarmsPanel::deviceCard(QWidget* parent)
{
    const PrayerAlarms& alarms = m_controller->alarms();
    const AlarmPermission& permission = alarms.permission();
    const QString language = m_controller->languageCode();
    const bool supported = alarms.supported();

    QString status;
    // The first match wins: a refresh in progress hides an older error, and an error hides a
    // pause. The missing permission comes last, once lastRefreshed() is set and neither
    // notifications nor iOS alarms are allowed; before that the count of scheduled reminders
    // decides the line.
    if (!supported)
        status = QStringLiteral("Background scheduling is not available on this device.");
    else if (alarms.refreshing())
        status = QStringLiteral("Refreshing device reminders…");
    else if (alarms.lastError())
        status = QStringLiteral("Device scheduling could not be confirmed.");
    else if (alarms.paused())
        status = QStringLiteral("Paused on this device");
    else if (!alarms.lastRefreshed() || permission.notificationsAllowed
        || permission.alarmKitAllowed)
        status = alarms.scheduledCount() > 0
            ? QStringLiteral("Device reminders scheduled")
            : QStringLiteral("No reminders scheduled on this device");
    else
        status = QStringLiteral("Notifications are not allowed on this device.");

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("prayer-device-status"));
    card->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    const bool phone = phoneLayout(this);
    // Bold on the desktop, where this line heads the card; on the phone the button above it does
    // that.
    QLabel* statusLine = text(::tr(status), card, !phone);
    statusLine->setObjectName(QStringLiteral("prayer-device-status-line"));
    if (phone) {
        // A collapsed row: "On this device" over the status line, the details inside.
        auto* header = new QPushButton(card);
        header->setObjectName(QStringLiteral("prayer-device-status-toggle"));
        header->setProperty("variant", QStringLiteral("text"));
        themedGlyphIcon(header, Icons::notifications, &ColorScheme::primary);
        header->setText(::tr(QStringLiteral("On this device")));
        connect(header, &QPushButton::clicked, this, [this] {
            // The fold is kept in a member because render() discards this card and draws another.
            m_deviceExpanded = !m_deviceExpanded;
            render();
        });
        column->addWidget(header, 0, Qt::AlignLeading);
    }
    column->addWidget(statusLine);
    // An unsupported device stops here on either layout: it has no permissions or schedule to
    // report, and none of the buttons below would have anything to act on.
    if (!supported || (phone && !m_deviceExpanded))
        return card;

    QStringList details{allowed(QStringLiteral("Notifications"), permission.notificationsAllowed),
        allowed(QStringLiteral("Sound"), permission.soundAllowed)};
    if (permission.alarmKitAvailable)
        details << allowed(QStringLiteral("iOS alarms"), permission.alarmKitAllowed);
    // While an error stands, no end of the schedule is claimed.
    if (!alarms.lastError() && alarms.scheduledUntil()) {
        // Left out when the profile names no zone the database knows: a time in another zone
        // would read as the wrong hour.
        const std::optional<Json>& profile = alarms.profile();
        const Json* zoneName = profile ? &valueAt(*profile, "timezone") : nullptr;
        const auto zone = zoneName && zoneName->is_string()
            ? ZoneDb::find(zoneName->get<std::string>())
            : std::nullopt;
        if (zone)
            details << ::tr(QStringLiteral("Scheduled until")) + QStringLiteral(": ")
                    + formatCivil(zone->toCivil(*alarms.scheduledUntil()), language,
                        QStringLiteral("yMMMdjm"));
    }
    // Told in the device's own zone, unlike the line above: this is when the device did its work,
    // not a moment in the profile's day.
    if (alarms.lastRefreshed())
        details << ::tr(QStringLiteral("Last refreshed")) + QStringLiteral(": ")
                + formatCivil(ZoneDb::system().toCivil(*alarms.lastRefreshed()), language,
                    QStringLiteral("jm"));
    if (alarms.offline())
        details << ::tr(QStringLiteral("Using saved settings while offline."));
    if (alarms.skipped() > 0)
        details << ::tr(QStringLiteral("Some times could not be resolved and were not scheduled."));
    if (alarms.truncated())
        details << ::tr(QStringLiteral(
            "The device limit was reached. Reopen the app to refresh upcoming reminders."));
    for (const QString& detail : details)
        column->addWidget(text(detail, card));

    // The device's buttons wrap onto a new line where the card is too narrow for them all (a
    // long language at a large text size), rather than widen the panel past its edge.
    auto* row = new ChipRow(card);
    if (!permission.notificationsAllowed) {
        QPushButton* allow = button(::tr(QStringLiteral("Allow notifications")),
            QStringLiteral("allow-notifications"), card);
        connect(allow, &QPushButton::clicked, this, &PrayerAlarmsPanel::allowNotifications);
        row->add(allow);
    }
    QPushButton* settings = button(::tr(QStringLiteral("Open device settings")),
        QStringLiteral("open-settings"), card, QStringLiteral("text"));
    connect(settings, &QPushButton::clicked, this,
        [this] { action([this] { return m_controller->alarms().openSoundSettings(); }); });
    QPushButton* refresh = button(::tr(QStringLiteral("Refresh")), QStringLiteral("refresh-alarms"),
        card, QStringLiteral("text"));
    connect(refresh, &QPushButton::clicked, this,
        [this] { action([this] { return m_controller->refreshAlarms(); }); });
    row->add(settings);
    row->add(refresh);
    column->addWidget(row);
    QCheckBox* pause = toggle(::tr(QStringLiteral("Pause on this device")),
        QStringLiteral("pause-alarms"), alarms.paused(), card);
    // Takes effect on this device at once and is no part of "Save preferences". The redraw at the
    // end of action() sets the box from alarms.paused() again, so it shows the state the device
    // holds and not merely what was pressed.
    connect(pause, &QCheckBox::toggled, this,
        [this](bool on) { action([this, on] { return m_controller->alarms().pause(on); }); });
    column->addWidget(pause);
    if (permission.alarmKitAvailable) {
        QCheckBox* alarmMode = toggle(::tr(QStringLiteral("Use iOS alarm mode")),
            QStringLiteral("alarm-mode"), alarms.alarmKit(), card);
        connect(alarmMode, &QCheckBox::toggled, this, [this](bool on) {
            action([this, on]() -> QCoro::Task<void> {
                PrayerAlarms& alarms = m_controller->alarms();
                // Turning the mode on may first need the system's question; turning it off asks
                // nothing. The permission is read again after the answer, so a refusal makes the
                // call below choose false.
                if (on && !alarms.permission().alarmKitAllowed) {
                    QCoro::Task<void> asking = alarms.requestPermissions(true);
                    co_await std::move(asking);
                }
                QCoro::Task<void> choosing
                    = alarms.chooseAlarmKit(on && alarms.permission().alarmKitAllowed);
                co_await std::move(choosing);
            });
        });
        column->addWidget(alarmMode);
        column->addWidget(text(::tr(QStringLiteral("Requires a separate alarm permission. "
                                                   "Standard reminders remain available.")),
            card));
    }
    // One pass at the end locks the buttons and boxes of the card, so a control added above is
    // covered without a call of its own. The fold toggle is left out: it changes the view alone
    // and may be used during an operation.
    for (QWidget* control : card->findChildren<QWidget*>())
        if (qobject_cast<QPushButton*>(control) || qobject_cast<QCheckBox*>(control))
            if (control->objectName() != QLatin1String("prayer-device-status-toggle"))
                control->setEnabled(!locked());
    return card;
}

// Serves both the row for all prayers, with scope "all", and the row in an open card, whose scope
// is the prayer key. The chips are filed under the scope together with the prayers they stand for,
// so refreshLeadViews() can treat both rows alike.
QWidget* PrayerAlarmsPanel::leadChoices(
    const QString& scope, const std::vector<std::string>& prayers)
{
    auto* row = new ChipRow;
    const QString language = m_controller->languageCode();
    for (const int minutes : leadMinutes) {
        auto* chip = new QPushButton(minutes == 0
                ? ::tr(QStringLiteral("At prayer time"))
                : translateCount(QStringLiteral("{count} min"), minutes, language));
        chip->setObjectName(QStringLiteral("lead-%1-%2").arg(scope).arg(minutes));
        chip->setProperty("variant", QStringLiteral("chip"));
        // Read back by refreshLeadViews() to decide whether this chip is the chosen one.
        chip->setProperty("minutes", minutes);
        chip->setCheckable(true);
        chip->setToolTip(leadText(minutes, language));
        chip->setEnabled(!locked());
        // Listens to clicked, which setChecked() does not emit, so refreshLeadViews() can check
        // and uncheck chips without starting an edit.
        connect(chip, &QPushButton::clicked, this, [this, prayers, minutes] {
            // Written in the interface's digits because the minutes field shows this very text.
            for (const std::string& prayer : prayers)
                m_leads[prayer] = formatInteger(minutes, m_controller->languageCode());
            edited();
        });
        row->add(chip);
        m_chips[scope].push_back({chip, prayers});
    }
    refreshLeadViews();
    return row;
}

// Brings chips and subtitles in line with m_leads without a rebuild, which is what lets typed()
// follow each keystroke. It also runs midway through render(), when the maps hold just the widgets
// built so far.
void PrayerAlarmsPanel::refreshLeadViews()
{
    for (auto& [scope, chips] : m_chips)
        for (auto& [chip, prayers] : chips) {
            // A chip is checked when its prayers all read as one number and that number is the
            // chip's own. With five prayers at 10, the "all" chip for 10 is checked; with one of
            // them at 15, shared and the next number differ at some point and no "all" chip is. A
            // text that is no number has the same effect.
            std::optional<int> shared;
            bool same = true;
            for (const std::string& prayer : prayers) {
                const auto number = leadNumber(m_leads[prayer]);
                if (!number || (shared && *shared != *number)) {
                    same = false;
                    break;
                }
                shared = number;
            }
            chip->setChecked(same && shared == chip->property("minutes").toInt());
        }
    const QString language = m_controller->languageCode();
    for (auto& [prayer, subtitle] : m_subtitles) {
        // A minute text that is no number yet (being typed, or wrong) is shown as it stands.
        const std::optional<int> minutes = leadNumber(m_leads[prayer]);
        subtitle->setText(soundLabel(m_selected[prayer]) + partSeparator()
            + (minutes ? leadText(*minutes, language)
                       : withLanguageDigits(m_leads[prayer], language) + QLatin1Char(' ')
                        + ::tr(QStringLiteral("minutes before"))));
    }
}

// Folded, the card is a name and a one-line summary; open, it adds the lead, sound and silence
// controls. m_expanded decides which is drawn, and both the arrow and validate() can open a card
// through it.
QWidget* PrayerAlarmsPanel::prayerCard(const std::string& prayer, QWidget* parent)
{
    const PrayerAlarms& alarms = m_controller->alarms();
    const QString key = QString::fromStdString(prayer);
    const std::string& kind = m_selected[prayer];
    const bool expanded = m_expanded.count(prayer) > 0;

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("prayer-alarm-") + key);
    card->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    setStartEndMargins(column, card, 16, 8, 8, 8);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(text(::tr(QString::fromStdString(salahName(prayer))), card, true));
    // Created empty: refreshLeadViews(), called on both ways out of this method, writes the text
    // once the label is in m_subtitles.
    QLabel* subtitle = text(QString(), card);
    subtitle->setObjectName(QStringLiteral("prayer-alarm-subtitle-") + key);
    m_subtitles[prayer] = subtitle;
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    QToolButton* expand = iconButton(
        expanded ? collapseGlyph : expandGlyph, QStringLiteral("prayer-alarm-expand-") + key, card);
    connect(expand, &QToolButton::clicked, this, [this, prayer] {
        // erase() returns how many entries it removed; 0 means the card was folded, so it is
        // opened instead.
        if (!m_expanded.erase(prayer))
            m_expanded.insert(prayer);
        render();
    });
    header->addWidget(expand);
    column->addLayout(header);
    if (!expanded) {
        refreshLeadViews();
        return card;
    }

    column->addWidget(leadChoices(key, {prayer}));

    column->addWidget(text(::tr(QStringLiteral("Minutes before prayer")), card));
    auto* field = new QLineEdit(m_leads[prayer], card);
    field->setObjectName(QStringLiteral("minutes-") + key);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // Lets through 0 to 9 and the Bengali, Arabic-Indic and Extended Arabic-Indic digits, and the
    // empty text too, so a number can be cleared and typed anew. The range is not checked here:
    // 500 can be typed and is turned down by validate().
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\\x{09E6}-\\x{09EF}\\x{0660}-\\x{0669}"
                                          "\\x{06F0}-\\x{06F9}]*")),
        field));
    field->setEnabled(!locked());
    // textEdited comes from the user's typing and not from setText(). It leads to typed() rather
    // than edited(), so that a keystroke does not rebuild the field it was made in.
    connect(field, &QLineEdit::textEdited, this,
        [this, prayer](const QString& value) { typed(prayer, value); });
    column->addWidget(field);
    // Marked by validate() when a save was tried; the mark lasts until the next try checks again.
    if (m_invalid.count(prayer)) {
        QLabel* error = text(::tr(QStringLiteral("Enter 0 to 120")), card);
        error->setObjectName(QStringLiteral("minutes-error-") + key);
        themedForeground(error, &ColorScheme::error);
        column->addWidget(error);
    }
    column->addWidget(
        text(::tr(QStringLiteral("0 means at prayer time · maximum 120 minutes")), card));

    column->addWidget(text(::tr(QStringLiteral("Sound")), card));
    // These three are on offer for each prayer, while adhan and quran need the catalogue or an
    // earlier choice. The chosen kind is listed even if the catalogue lacks it or this panel does
    // not know it: without that, findData() would give -1 and the drop-down would show no choice.
    std::vector<std::string> kinds{"browser", "ringtone", "custom"};
    for (const char* offered : {"adhan", "quran"})
        if (catalogueHas(alarms.soundCatalogue(), offered) || kind == offered)
            kinds.push_back(offered);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        kinds.push_back(kind);
    auto* sound = new DropDown(std::nullopt, card);
    sound->setObjectName(QStringLiteral("sound-") + key);
    for (const std::string& option : kinds)
        sound->addItem(soundLabel(option), QString::fromStdString(option));
    sound->setCurrentIndex(sound->findData(QString::fromStdString(kind)));
    sound->setEnabled(!locked());
    // activated comes from the user's pick, so setCurrentIndex() above is no edit. The rebuild
    // that follows is needed to show or hide the import and preview rows for the new kind.
    connect(sound, &QComboBox::activated, this, [this, sound, prayer](int index) {
        m_selected[prayer] = sound->itemData(index).toString().toStdString();
        edited();
    });
    column->addWidget(sound);

    const bool silent = std::find(m_silent.begin(), m_silent.end(), prayer) != m_silent.end();
    QCheckBox* silence = toggle(
        ::tr(QStringLiteral("Silence sound")), QStringLiteral("silent-") + key, silent, card);
    silence->setEnabled(!locked());
    connect(silence, &QCheckBox::toggled, this, [this, prayer](bool on) {
        // Taken out first whether the box goes on or off, so the prayer cannot stand in the list
        // twice.
        std::erase(m_silent, prayer);
        if (on)
            m_silent.push_back(prayer);
        edited();
    });
    column->addWidget(silence);
    column->addWidget(text(::tr(QStringLiteral("Keep a quiet notification")), card));

    const bool supported = alarms.supported();
    if (kind == "custom") {
        column->addWidget(text(::tr(QStringLiteral("Audio stays on this device. Save preferences "
                                                   "to use it for this prayer.")),
            card));
        // Null while this prayer has no imported file; then neither a file name nor "Remove" is
        // drawn.
        const Json& name = valueAt(alarms.customNames(), prayer);
        auto* row = new ChipRow(card);
        if (!name.is_null()) {
            QLabel* file = text(QString::fromStdString(textOf(name)), card);
            file->setObjectName(QStringLiteral("custom-name-") + key);
            column->addWidget(file);
        }
        QPushButton* importButton = button(
            ::tr(QStringLiteral("Import MP3 / M4A")), QStringLiteral("import-") + key, card);
        themedGlyphIcon(importButton, audioFileGlyph, &ColorScheme::primary);
        importButton->setEnabled(!locked() && supported);
        connect(importButton, &QPushButton::clicked, this,
            [this, prayer] { action([this, prayer] { return import(prayer); }); });
        row->add(importButton);
        if (!name.is_null()) {
            QPushButton* remove = button(::tr(QStringLiteral("Remove")),
                QStringLiteral("remove-") + key, card, QStringLiteral("text"));
            // Does not ask for a supported device as importing does, so a file kept earlier can
            // still be removed.
            remove->setEnabled(!locked());
            connect(remove, &QPushButton::clicked, this, [this, prayer] {
                action([this, prayer] { return m_controller->alarms().removeCustom(prayer); });
            });
            row->add(remove);
        }
        column->addWidget(row);
    }
    if (kind != "browser") {
        // An imported file belongs to one prayer and is looked up as "custom:" plus the prayer
        // key; the other kinds are shared between prayers and are their own key. The same key
        // serves the test for a stored sound and the playback.
        const std::string soundKey = kind == "custom" ? "custom:" + prayer : kind;
        auto* row = new ChipRow(card);
        QPushButton* preview
            = button(::tr(QStringLiteral("Preview sound")), QStringLiteral("preview-") + key, card);
        themedGlyphIcon(preview, playGlyph, &ColorScheme::primary);
        // Off until a sound is stored under the key, as when "My audio" has just been picked and
        // no file imported yet.
        preview->setEnabled(!locked() && valueAt(alarms.soundRefs(), soundKey).is_string());
        connect(preview, &QPushButton::clicked, this,
            [this, soundKey] { action([this, soundKey] { return playPreview(soundKey); }); });
        QPushButton* stop = button(::tr(QStringLiteral("Stop")), QStringLiteral("stop-") + key,
            card, QStringLiteral("text"));
        stop->setEnabled(!locked() && supported);
        connect(stop, &QPushButton::clicked, this,
            [this] { action([this] { return m_controller->alarms().stopSound(); }); });
        row->add(preview);
        row->add(stop);
        column->addWidget(row);
    }
    refreshLeadViews();
    return card;
}

// The choices here belong to the device: each pick goes to choosePlan() at once through action(),
// and save() does not send them.
QWidget* PrayerAlarmsPanel::plansSection(QWidget* parent)
{
    const PrayerAlarms& alarms = m_controller->alarms();
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(::tr(QStringLiteral("Saved plan alarms")), section, true, 18));
    column->addWidget(text(::tr(QStringLiteral("Each plan needs a separate choice on this device. "
                                               "Relative plans have no executable alarm time.")),
        section));
    const bool adhanOffered = catalogueHas(alarms.soundCatalogue(), "adhan");
    for (const Json& plan : objects(alarms.plans())) {
        const std::string id = textOf(valueAt(plan, "id"));
        const Json& localTime = valueAt(plan, "local_time");
        const QString label = prayerLabel(textOf(valueAt(plan, "prayer_key")))
            + partSeparator()
            + (localTime.is_null() ? ::tr(QStringLiteral("Relative time"))
                                   : QString::fromStdString(textOf(localTime)));
        const Json& chosen = valueAt(alarms.planChoices(), id);
        // A plan with no choice made on this device counts as off, so an alarm has to be asked
        // for.
        const std::string value = chosen.is_null() ? "off" : textOf(chosen);
        column->addWidget(text(label, section));
        auto* choice = new DropDown(std::nullopt, section);
        choice->setObjectName(QStringLiteral("plan-") + QString::fromStdString(id));
        choice->addItem(::tr(QStringLiteral("Off")), QStringLiteral("off"));
        choice->addItem(soundLabel("ringtone"), QStringLiteral("ringtone"));
        // An adhan chosen earlier stays in the list even when the catalogue does not offer it, so
        // the drop-down can show what is set.
        if (adhanOffered || value == "adhan")
            choice->addItem(soundLabel("adhan"), QStringLiteral("adhan"));
        // A stored value that is not in the list gives -1 and becomes index 0. "Off" therefore has
        // to remain the first item.
        choice->setCurrentIndex(std::max(0, choice->findData(QString::fromStdString(value))));
        // An alarm needs a clock time. A plan without local_time, or with an anchor, keeps its
        // drop-down in view but disabled.
        choice->setEnabled(!locked() && alarms.supported() && !localTime.is_null()
            && valueAt(plan, "anchor").is_null());
        connect(choice, &QComboBox::activated, this, [this, choice, id](int index) {
            const std::string picked = choice->itemData(index).toString().toStdString();
            action([this, id, picked] { return m_controller->alarms().choosePlan(id, picked); });
        });
        column->addWidget(choice);
        column->addWidget(text(QString::fromStdString(textOf(valueAt(plan, "timezone"))), section));
    }
    return section;
}

// Built apart from the body so that typed() can replace it alone. A failure and the saved note can
// stand together, when the write went through and the alarm refresh after it failed.
QWidget* PrayerAlarmsPanel::footer()
{
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_failure) {
        QString message;
        try {
            // Thrown again to sort it by type, as an exception_ptr cannot be looked into directly.
            // The catch clauses give the audio and permission cases their own words and leave the
            // rest to failureText().
            std::rethrow_exception(m_failure);
        } catch (const FormatError&) {
            message = ::tr(QStringLiteral("Choose an MP3 or M4A audio file up to 20 MB."));
        } catch (const PlatformFailure& failure) {
            if (failure.code() == "audio_unavailable")
                message = ::tr(QStringLiteral(
                    "This audio could not be prepared. Try another MP3 or M4A file."));
            else if (failure.code() == unplayable)
                message = ::tr(QStringLiteral("This sound could not be played on this device."));
            else if (failure.code() == notificationsRefused)
                message = ::tr(QStringLiteral("Notifications are not allowed on this device."));
            else
                message = failureText(m_failure);
        } catch (...) {
            message = failureText(m_failure);
        }
        QLabel* failure = text(message, bar);
        failure->setObjectName(QStringLiteral("prayer-alarms-failure"));
        column->addWidget(failure);
    }
    if (m_unconfirmed) {
        QLabel* note = text(::tr(QStringLiteral("The result could not be confirmed. Close and "
                                                "review the refreshed information before making "
                                                "another change.")),
            bar);
        note->setObjectName(QStringLiteral("prayer-alarms-unconfirmed"));
        column->addWidget(note);
    }
    if (m_saved) {
        QLabel* note = text(
            ::tr(QStringLiteral("Account preference saved. Check device delivery status above.")),
            bar);
        note->setObjectName(QStringLiteral("prayer-alarms-saved"));
        column->addWidget(note);
    }
    QPushButton* saveButton
        = button(::tr(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save preferences")),
            QStringLiteral("save-preferences"), bar, QStringLiteral("filled"));
    saveButton->setEnabled(!locked());
    // The returned task is let go: save() catches what its request throws and reports it through
    // this footer.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton);
    return bar;
}

// The path for a keystroke: the text is stored as it stands, number or not, and the chips and
// subtitles follow in place. The footer is replaced just once, at the first key after a save, to
// withdraw the saved note.
void PrayerAlarmsPanel::typed(const std::string& prayer, const QString& value)
{
    m_leads[prayer] = value;
    refreshLeadViews();
    if (m_saved) {
        m_saved = false;
        setFooter(footer());
    }
}

// The path for edits made by a press or a pick. The saved note is withdrawn because the panel no
// longer shows what was last sent.
void PrayerAlarmsPanel::edited()
{
    m_saved = false;
    render();
}

bool PrayerAlarmsPanel::validate()
{
    m_invalid.clear();
    // Goes on past the first bad entry, so that one try marks all wrong fields. 0 and 120 pass;
    // 121, an empty text and a number too big for an int do not.
    for (const auto& [prayer, value] : m_leads) {
        const auto number = leadNumber(value);
        if (!number || *number < 0 || *number > maxLeadMinutes) {
            m_invalid.insert(prayer);
            // The field with the message must be in view.
            m_expanded.insert(prayer);
        }
    }
    return m_invalid.empty();
}

bool PrayerAlarmsPanel::ownerUnchanged(const std::optional<std::string>& account, int epoch) const
{
    // The epoch is compared besides the account id, so a changed session counts as a new owner
    // even when the id is the same.
    return m_controller && m_controller->accountId() == account
        && m_controller->api().sessionEpoch() == epoch;
}

void PrayerAlarmsPanel::allowNotifications()
{
    action([this]() -> QCoro::Task<void> {
        PrayerAlarms& alarms = m_controller->alarms();
        QCoro::Task<void> asking = alarms.requestPermissions();
        co_await std::move(asking);
        // Runs whatever the answer was, and the permission is looked at after it. The throw below
        // ends up in action(), which keeps it for the footer.
        QCoro::Task<void> syncing = alarms.sync();
        co_await std::move(syncing);
        // A desktop asks nobody: when no notification service answers, the request comes back
        // as it went. Said under the panel, so the press is not met with nothing.
        if (!alarms.permission().notificationsAllowed)
            throw PlatformFailure(std::string(notificationsRefused));
    });
}

// Runs one device operation with the panel locked and then shows its outcome. While the panel is
// locked the call returns without doing anything, so operations do not overlap.
QCoro::Task<void> PrayerAlarmsPanel::action(Operation operation)
{
    if (locked() || !m_controller)
        co_return;
    // The panel can be destroyed during the wait while this coroutine goes on; members may be
    // touched again only after this pointer has been tested.
    QPointer self = this;
    // Shared with save(), so during a device operation the panel cannot be closed either and the
    // footer's button reads "Saving…".
    m_saving = true;
    render();
    std::exception_ptr failure;
    try {
        // The operation stays in this coroutine's frame until it has finished. That matters for
        // the lambdas that are coroutines themselves: their captures live in the lambda object,
        // and they read them after an await.
        QCoro::Task<void> running = operation();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Assigned even when empty, so a success clears the failure of an earlier operation.
    m_failure = failure;
    m_saving = false;
    render();
}

// Called through action(), like import(). The new code keeps the words and details of the failure
// and lets footer() tell a failed playback from a file that could not be prepared; failures with
// other codes pass through as they are.
QCoro::Task<void> PrayerAlarmsPanel::playPreview(std::string soundKey)
{
    try {
        QCoro::Task<void> playing = m_controller->alarms().play(std::move(soundKey));
        co_await std::move(playing);
    } catch (const PlatformFailure& failure) {
        // The sound is stored (the button needs it); what failed is this device's player, which
        // no other file would mend.
        if (failure.code() == "audio_unavailable")
            throw PlatformFailure(std::string(unplayable), failure.what(), failure.details());
        throw;
    }
}

// Runs inside action(), which has locked the panel and shows what is thrown here. The sound choice
// changes last, so an import that fails leaves the earlier choice in place.
QCoro::Task<void> PrayerAlarmsPanel::import(std::string prayer)
{
    QPointer self = this;
    // The dialog deletes itself as it closes, before a waiter of its own signal could look at
    // it: its answer is kept for this step instead.
    QFileDialog* dialog = openFileDialog(this, ::tr(QStringLiteral("Import MP3 / M4A")), QString(),
        QStringLiteral("MP3 / M4A (*.mp3 *.m4a)"), QStringLiteral("prayer-audio-dialog"));
    QCoro::Task<std::optional<QString>> choosing = chosenFile(dialog);
    const std::optional<QString> chosen = co_await std::move(choosing);
    // A cancelled dialog is no failure: the return is an ordinary one and the settings stay as
    // they were.
    if (!self || !chosen)
        co_return;
    const QString path = *chosen;
    // The size is checked before a byte is read.
    if (QFileInfo(path).size() > maxPrayerAudioBytes)
        throw FormatError("invalid_audio");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("audio_unavailable");
    // One byte more than the limit is asked for. A file that grew after its size was taken then
    // gives a result longer than the limit and is refused, without being read to its end.
    const QByteArray bytes = file.read(maxPrayerAudioBytes + 1);
    if (bytes.size() > maxPrayerAudioBytes)
        throw FormatError("invalid_audio");
    QCoro::Task<void> importing
        = m_controller->alarms().importCustom(prayer, QFileInfo(path).fileName(), bytes);
    co_await std::move(importing);
    if (!self)
        co_return;
    // The file is with the device by now, but choosing it is still an account edit that waits for
    // save(). No render() is needed, as action() draws once this returns.
    m_selected[prayer] = "custom";
    m_saved = false;
}

// Sends the account's settings in one request and counts them as saved when the reply repeats
// them. The device's part follows: asking for the permission and refreshing the alarms. A failure
// there is shown but leaves m_saved standing.
QCoro::Task<void> PrayerAlarmsPanel::save()
{
    if (locked() || !m_controller)
        co_return;
    if (!validate()) {
        // Shows the marked fields in their opened cards; nothing has been sent.
        render();
        co_return;
    }
    QPointer self = this;
    // A copy of its own, because after an await the panel and its members may be gone while the
    // controller is still needed.
    QPointer<AppController> controller = m_controller;
    // Account and epoch are taken before the first wait: they name the owner this write is made
    // for.
    const std::optional<std::string> account = controller->accountId();
    const int epoch = controller->api().sessionEpoch();
    m_saving = true;
    m_invalid.clear();
    render();
    bool confirmed = false;
    try {
        Json body = Json::object();
        body["adhan_enabled"] = m_enabled;
        Json sounds = Json::object();
        Json leads = Json::object();
        // The request carries all five prayers, not just the changed ones, and the leads go out as
        // numbers: the text "১৫" becomes 15. validate() has passed, so the fallback 0 is not
        // reached.
        for (const std::string_view key : prayerKeys) {
            const std::string prayer(key);
            sounds[prayer] = m_selected[prayer];
            leads[prayer] = leadNumber(m_leads[prayer]).value_or(0);
        }
        body["alarm_sounds"] = sounds;
        body["reminder_lead_minutes"] = leads;
        body["silent_prayers"] = Json(m_silent);
        QCoro::Task<Json> writing = controller->write("PATCH", "/prayer/profile", body);
        const Json reply = object(co_await std::move(writing));
        const Json replyLeads = object(valueAt(reply, "reminder_lead_minutes"));
        // The switch and each prayer's lead must come back as sent. Of the sounds just the shape
        // is tested, so a reply naming another sound is accepted.
        bool accepted = valueAt(reply, "adhan_enabled") == body["adhan_enabled"]
            && valueAt(reply, "alarm_sounds").is_object();
        for (const std::string_view key : prayerKeys)
            accepted = accepted && valueAt(replyLeads, key) == leads[std::string(key)];
        // Thrown while confirmed is still false, so the handler below asks this failure, too,
        // whether the write may have taken effect.
        if (!accepted)
            throw ApiFailure("invalid_response", 502);
        // From here on the write is known to be done: a later failure comes from the device's part
        // and must not raise the unconfirmed note.
        confirmed = true;
        // If the account or session changed during the wait, the result belongs to someone else's
        // view: the panel is unlocked, but no saved note appears and no signal goes out.
        if (!self || !ownerUnchanged(account, epoch)) {
            if (self) {
                m_saving = false;
                render();
            }
            co_return;
        }
        m_saved = true;
        m_failure = nullptr;
        Json preferences = Json::object();
        // The service's own values go first, and what was sent fills in for a key the reply leaves
        // out, such as silent_prayers, which the test above does not ask for.
        for (const char* key :
            {"adhan_enabled", "alarm_sounds", "reminder_lead_minutes", "silent_prayers"})
            preferences[key] = reply.contains(key) ? reply[key] : body[key];
        // Sent before the permission question, so listeners do not have to wait for the user's
        // answer.
        Q_EMIT saved(preferences);
        PrayerAlarms& alarms = controller->alarms();
        // Asked just when reminders are on and the permission is missing; saving with reminders
        // off raises no question.
        if (m_enabled && alarms.supported() && !alarms.permission().notificationsAllowed) {
            QCoro::Task<void> asking = alarms.requestPermissions();
            co_await std::move(asking);
        }
        // Tested again because the question may have stood open for long, and the panel or the
        // owner may have changed meanwhile.
        if (self && ownerUnchanged(account, epoch)) {
            QCoro::Task<void> refreshing = controller->refreshAlarms();
            co_await std::move(refreshing);
        }
    } catch (...) {
        if (self) {
            m_failure = std::current_exception();
            bool blocking = !confirmed;
            if (blocking) {
                try {
                    // The bare throw raises the failure being handled once more to learn its type.
                    // An ApiFailure says itself whether the write may have taken effect; any other
                    // kind leaves blocking true, since nothing shows that the service did not act.
                    throw;
                } catch (const ApiFailure& failure) {
                    blocking = failure.mayHaveTakenEffect();
                } catch (...) { }
            }
            m_unconfirmed = blocking;
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the lock does not outlast the save; the return
    // for a changed owner unlocks by itself.
    m_saving = false;
    render();
}

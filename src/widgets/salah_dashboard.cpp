/*
 * Builds the card of one prayer, full or compact, from a record in JSON, the slot's status, the
 * plans and a set of callbacks. deriveCard() first turns these inputs into the values to show:
 * status, colour, glyph, times and counts. The constructor passes them to buildFull() or
 * buildCompact(), which share the menu, the lines on the time prayed and the block for a missed
 * prayer. The child widgets are built once from the inputs, while accessors such as statusLabel()
 * derive their value again on each call. A callback left empty leaves its control disabled or
 * unconnected.
 */
#include "widgets/salah_dashboard.h"

#include "core/date_format.h"
#include "core/date_text.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/salah_record_display.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "widgets/arranged_box.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/glyphs.h"
#include "widgets/parts_button.h"
#include "widgets/theme_follow.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_view_bits.h"
#include "widgets/touch_menu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace SalahViews;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Gives nothing for null, numbers and other values that are not strings, so that each caller picks
// its own fallback with value_or().
std::optional<QString> stringOf(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return qs(value.get<std::string>());
}

void setColour(QWidget* widget, const QColor& colour)
{
    // Works on a copy of the widget's palette, so the roles not set here keep their colours.
    // Labels draw their text with WindowText and buttons with ButtonText, hence more than one
    // role.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// A plan's outlined button ("prayer-plan-" + its id) that opens the plan; given a label, one cut
// short with an ellipsis in a narrow row.
QPushButton* planButton(const Json& plan, QPushButton* button,
    const std::function<void(const Json&)>& open, QObject* receiver);

QPushButton* planButton(const Json& plan, const QString& label,
    const std::function<void(const Json&)>& open, QObject* receiver)
{
    // The call goes to the overload defined below, which is why that one is declared ahead.
    return planButton(plan, new ElidedButton(label), open, receiver);
}

QPushButton* planButton(const Json& plan, QPushButton* button,
    const std::function<void(const Json&)>& open, QObject* receiver)
{
    const Json& id = member(plan, "id");
    // An id that is not a string is written as JSON, so the number 7 gives "prayer-plan-7".
    button->setObjectName(
        QStringLiteral("prayer-plan-") + qs(id.is_string() ? id.get<std::string>() : id.dump()));
    button->setProperty("variant", QStringLiteral("outlined"));
    // The plan and the callback are copied into the handler, so a click does not depend on the
    // caller's list still being there. The connection ends with `receiver`.
    if (open)
        QObject::connect(button, &QPushButton::clicked, receiver, [open, plan] { open(plan); });
    return button;
}

// The number of units shown when a prayer has no record: 2 for fajr, 3 for maghrib and 4 for every
// other key, an unknown one included.
int defaultFard(const QString& prayer)
{
    if (prayer == u"fajr")
        return 2;
    if (prayer == u"maghrib")
        return 3;
    return 4;
}

} // namespace

// The names are the English source texts that callers pass through tt(). A key that is none of the
// five comes back unchanged.
std::string salahName(std::string_view key)
{
    if (key == "fajr")
        return "Fajr";
    if (key == "dhuhr")
        return "Dhuhr";
    if (key == "asr")
        return "Asr";
    if (key == "maghrib")
        return "Maghrib";
    if (key == "isha")
        return "Isha";
    return std::string(key);
}

// A recorded 0 is shown as a number; only a missing count reads "Not recorded".
QString countText(std::optional<long long> count, const QString& language)
{
    if (!count)
        return tt("Not recorded");
    return decimalText(*count, language);
}

// ---------------------------------------------------------------------------------------------
// The prayer card

struct SalahPrayerCard::Derived
{
    // True only for a record in state completed or qada_completed, so a record that says missed
    // does not count.
    bool performed = false;
    std::optional<std::string> tone;
    QColor statusColour;
    char16_t statusGlyph = 0;
    QString statusLabel;
    // Missed with no record at all. A record whose own state is missed leaves this false and so
    // does not bring up the block of elapsedActions().
    bool missedSlot = false;
    bool showSunnah = false;
    bool showNafl = false;
    std::optional<long long> naflCount;
    // Empty when the zone's name is not found. prayedAt and windowStart are then empty as well, so
    // code that holds either of them may dereference the zone.
    std::optional<Zone> zone;
    std::optional<Instant> prayedAt;
    std::optional<Instant> windowStart;
    QString shownTime;
    QString timingText;
    // The record's details, or an empty object, so that lookups by key work with or without a
    // record.
    Json details = Json::object();
};

namespace {


std::optional<Instant> instantOf(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return parseInstant(value.get<std::string>());
}

} // namespace

// Depends only on its arguments and keeps nothing, so the accessors can call it at will. The order
// inside matters: state and tone come first because colour, glyph and label read them, the zone
// comes before the instants that need it, and the timing text is worked out last from those
// instants.
static SalahPrayerCard::Derived deriveCard(const SalahPrayerCardInputs& in, bool dark,
    const ColorScheme& scheme)
{
    SalahPrayerCard::Derived d;
    const Json& record = in.record;
    const bool hasRecord = record.is_object();
    // Without a record or a readable state this is an empty string, which matches none of the
    // state names compared below.
    const QString state = hasRecord ? stringOf(member(record, "state")).value_or(QString()) : QString();
    d.performed = hasRecord && (state == u"completed" || state == u"qada_completed");
    d.tone = hasRecord ? salahCompletionTone(record) : std::nullopt;
    d.missedSlot = !hasRecord && in.slotStatus == SalahSlotStatus::missed;

    const QColor amber = dark ? QColor::fromRgba(0xFFFFD180) : QColor::fromRgba(0xFF805000);
    const QColor green = dark ? QColor::fromRgba(0xFFA5D6A7) : QColor::fromRgba(0xFF0B6C51);
    // An empty tone equals neither text. Amber goes before green because a late completion is
    // performed too, and the failing states below override both.
    if (d.tone == "qada" || d.tone == "late")
        d.statusColour = amber;
    else if (d.performed)
        d.statusColour = green;
    else
        d.statusColour = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    // Gathers the three ways to fail: a record that says missed, a record with qada still due, and
    // a missed slot without a record.
    const bool failing = state == u"missed" || state == u"qada_due" || d.missedSlot;
    if (failing)
        d.statusColour = scheme.error;

    // The first match wins. The failing states come first, then the slots without a record, then
    // whatever is not performed, so the tone is looked at only for performed prayers.
    if (failing)
        d.statusGlyph = glyph(u"error_outline");
    else if (!hasRecord && in.slotStatus == SalahSlotStatus::exempt)
        d.statusGlyph = glyph(u"event_available_outlined");
    else if (!hasRecord && in.slotStatus == SalahSlotStatus::unknown)
        d.statusGlyph = glyph(u"help_outline");
    else if (!d.performed)
        d.statusGlyph = glyph(u"circle_outlined");
    else if (d.tone == "qada")
        d.statusGlyph = glyph(u"history_rounded");
    else if (d.tone == "late")
        d.statusGlyph = glyph(u"schedule");
    else
        d.statusGlyph = glyph(u"check_circle_rounded");

    // The labels are left in English here; buildFull() and buildCompact() pass them through tt()
    // when they show them.
    if (!hasRecord) {
        switch (in.slotStatus) {
        case SalahSlotStatus::missed:
            d.statusLabel = QStringLiteral("Missed");
            break;
        case SalahSlotStatus::exempt:
            d.statusLabel = QStringLiteral("Not required");
            break;
        case SalahSlotStatus::unknown:
            d.statusLabel = QStringLiteral("Status unavailable");
            break;
        default:
            // The remaining slot statuses share this label: a day still to come reads "Planned
            // day", any other "Not yet".
            d.statusLabel = in.futureDay ? QStringLiteral("Planned day") : QStringLiteral("Not yet");
        }
    } else {
        d.statusLabel = d.tone == "late" ? QStringLiteral("Late completion") : salahState(state);
    }

    // A known count decides alone: 0 hides the Sunnah even if there are records of it. Only
    // without a count does the flag decide.
    d.showSunnah = in.sunnahCount ? *in.sunnahCount > 0 : in.hasSunnahRecords;
    d.details = mapOf(member(record, "details"));
    d.naflCount = integerOf(member(d.details, "nafl_rakat"));
    // A nafl_rakat that is present but does not read as an integer still shows its part, and
    // countText() then gives "Not recorded".
    d.showNafl = d.naflCount ? *d.naflCount > 0 : d.details.contains("nafl_rakat");

    // The zone stored with the record goes before the card's own, so a prayer recorded elsewhere
    // shows the times of that place. A stored name that is not found leaves the zone empty; the
    // card's zone is not tried after it.
    const std::string zoneName = stringOf(member(d.details, "timezone"))
                                     .value_or(in.timezone)
                                     .toStdString();
    d.zone = ZoneDb::find(zoneName);
    if (d.zone) {
        d.prayedAt = instantOf(member(d.details, "prayed_at"));
        // Only a performed prayer shows the window start stored with its record; others keep the
        // time given in the inputs.
        if (d.performed)
            d.windowStart = instantOf(member(mapOf(member(d.details, "timing")), "start"));
    }

    // The sources in order: the stored window start, the time text of the inputs, a dash. A text
    // such as "05:12" is split into 5 and 12 and formatted for the locale; one without a colon
    // counts as no time.
    if (d.windowStart) {
        d.shownTime = zonedText(*d.windowStart, {"jm"}, in.locale, *d.zone);
    } else if (in.timeText && in.timeText->contains(u':')) {
        const QStringList parts = in.timeText->split(u':');
        d.shownTime = formatTimeOfDay(parts[0].toInt(), parts[1].toInt(), in.locale);
    } else {
        d.shownTime = QStringLiteral("—");
    }

    const QString timingStatus
        = stringOf(member(mapOf(member(d.details, "timing")), "status")).value_or(QString());
    const QString appStatus
        = stringOf(member(mapOf(member(d.details, "app_label")), "status")).value_or(QString());
    std::optional<long long> minutes;
    // The same stored start as windowStart, but read whether or not the prayer was performed.
    const std::optional<Instant> timingStart
        = d.zone ? instantOf(member(mapOf(member(d.details, "timing")), "start")) : std::nullopt;
    // duration_cast cuts off towards zero, so 59 seconds give 0 minutes and 90 seconds give 1. A
    // prayer before the start gives a negative number or 0.
    if (timingStart && d.prayedAt)
        minutes = std::chrono::duration_cast<std::chrono::minutes>(*d.prayedAt - *timingStart)
                      .count();
    // The first match wins, so a stored status of after or before the window goes ahead of the
    // minutes. Prayed at 05:12 for a start of 05:00, with none of those statuses, gives 12 and
    // "min after start". Below one minute the text is "Within prayer time" if the record says so
    // and otherwise empty, and actualTime() then shows the date instead.
    if (state == u"qada_completed" || timingStatus == u"after_window")
        d.timingText = tt("After prayer window");
    else if (timingStatus == u"early")
        d.timingText = tt("Before prayer time");
    else if (appStatus == u"late")
        d.timingText = tt("Late · app window");
    else if (!minutes || *minutes < 1)
        d.timingText = timingStatus == u"within_window" ? tt("Within prayer time") : QString();
    else
        d.timingText = decimalText(*minutes, in.locale) + u' ' + tt("min after start");
    return d;
}

SalahPrayerCard::SalahPrayerCard(SalahPrayerCardInputs inputs, QWidget* parent)
    : QFrame(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("prayer-card-") + m_inputs.prayer);
    m_tone = prayerTone(m_inputs.prayer, parent);
    const AppTheme theme = currentTheme(parent);
    const Derived derived = deriveCard(m_inputs, theme.dark, theme.scheme);
    // `derived` ends with the constructor, so the builders must copy whatever a click handler
    // needs later.
    if (m_inputs.compact)
        buildCompact(derived);
    else
        buildFull(derived);
}

// Returns the English label, not yet translated, unlike timingText(), whose texts have already
// gone through tt().
QString SalahPrayerCard::statusLabel() const
{
    const AppTheme theme = currentTheme(this);
    return deriveCard(m_inputs, theme.dark, theme.scheme).statusLabel;
}

QString SalahPrayerCard::timingText() const
{
    const AppTheme theme = currentTheme(this);
    return deriveCard(m_inputs, theme.dark, theme.scheme).timingText;
}

QString SalahPrayerCard::shownTime() const
{
    const AppTheme theme = currentTheme(this);
    return deriveCard(m_inputs, theme.dark, theme.scheme).shownTime;
}

bool SalahPrayerCard::performed() const
{
    const AppTheme theme = currentTheme(this);
    return deriveCard(m_inputs, theme.dark, theme.scheme).performed;
}

// A day still to come leads to planning, any other to recording. The result may be empty, and both
// builders then disable the controls that would run it.
std::function<void()> SalahPrayerCard::primaryAction() const
{
    return m_inputs.futureDay ? m_inputs.onPlan : m_inputs.onRecord;
}

void SalahPrayerCard::paintEvent(QPaintEvent* event)
{
    // Only the full card paints its own background and border; the compact one leaves it to
    // QFrame.
    if (m_inputs.compact) {
        QFrame::paintEvent(event);
        return;
    }
    const AppTheme theme = currentTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so that the 1-pixel border falls on whole pixels and is
    // not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    // Mixed channel by channel into an opaque colour: a surface value of 1.0 with a tone value of
    // 0.2 gives 0.87 + 0.026 = 0.896.
    QColor top = m_tone;
    const QColor surface = theme.scheme.surface;
    // The tone at 13 % over the surface, fading into the surface.
    top = QColor::fromRgbF(surface.redF() * 0.87 + m_tone.redF() * 0.13,
        surface.greenF() * 0.87 + m_tone.greenF() * 0.13,
        surface.blueF() * 0.87 + m_tone.blueF() * 0.13);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, surface);
    painter.fillPath(path, gradient);
    painter.setPen(QPen(theme.border.isValid() ? theme.border : theme.scheme.outlineVariant, 1));
    painter.drawPath(path);
}

NameAndTime::NameAndTime(QLabel* name, QLabel* time, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_time(time)
{
    setObjectName(QStringLiteral("prayer-header"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(name);
    // In a row the stretch pushes the time to the far end.
    m_layout->addStretch();
    m_layout->addWidget(time);
    // Only the width it is given decides: it must not ask for the width of the side-by-side row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // arrange() returns early when the direction stays the same, so the direction, spacing and
    // alignment set above have to be those of the side-by-side form.
    arrange(width());
}

// The text limit lies at a scale of 19 / 14, about 1.36: at 1.35 the text is 18.9 and passes, at
// 1.4 it is 19.6 and the two are stacked whatever the width.
bool NameAndTime::sideBySide(int width)
{
    return width >= 175 && textScaleFactor() * 14 <= 19;
}

void NameAndTime::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void NameAndTime::arrange(int width)
{
    // Side by side only where both show whole, or the time would be drawn over the name.
    const int both = m_name->sizeHint().width() + m_time->sizeHint().width() + 8;
    // Both tests must pass. A name of 110 and a time of 90 need 208 with the gap of 8, so at a
    // width of 190 they are stacked although 190 is over 175.
    const bool beside = sideBySide(width) && width >= both;
    const QBoxLayout::Direction direction
        = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() == direction)
        return;
    m_layout->setDirection(direction);
    m_layout->setSpacing(beside ? 0 : 2);
    m_layout->setAlignment(m_time, beside ? Qt::Alignment() : Qt::AlignLeading);
    // The stacked form is taller, so the layouts above have to ask for the size again. Thanks to
    // the early return, a resize that changes nothing does not set this off.
    updateGeometry();
}

QToolButton* SalahPrayerCard::moreMenu(bool compact)
{
    auto* button = iconButton(compact ? glyph(u"more_horiz") : glyph(u"more_vert"),
        QStringLiteral("prayer-more-") + m_inputs.prayer, nullptr, 20);
    button->setToolTip(tt(salahName(m_inputs.prayer.toStdString()).c_str()) + partSeparator()
        + tt("More options"));
    // setMenu() does not take ownership of a menu, so the button is made its parent and deletes
    // it.
    auto* menu = new QMenu(button);
    // Items as tall as a touch target, as the button is.
    touchMenu(menu);
    // An entry without an action stays in the menu but disabled, so the menu has the same entries
    // whichever callbacks are set. The action is copied into the handler because the reference
    // does not outlive the call.
    const auto add = [&](const char* text, const std::function<void()>& action) {
        QAction* item = menu->addAction(tt(text));
        item->setEnabled(bool(action));
        if (action)
            connect(item, &QAction::triggered, button, [action] { action(); });
    };
    if (compact) {
        add("Details", m_inputs.onDetails);
        add("Edit prayer", m_inputs.onRecord);
        add("Plan", m_inputs.onPlan);
        add("Share Salah", m_inputs.onShare);
    } else {
        add("Edit prayer", m_inputs.onRecord);
        add("Share Salah", m_inputs.onShare);
        add("Plan", m_inputs.onPlan);
        add("Prayer settings", m_inputs.onSettings);
    }
    button->setMenu(menu);
    // A press opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// One line without a recorded moment, two with one. The box is returned without a parent, and the
// caller's layout takes it over.
QWidget* SalahPrayerCard::actualTime(const Derived& d, bool centred)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const Qt::Alignment align = centred ? Qt::AlignHCenter : Qt::AlignLeading;
    QString first = tt("Prayed at") + partSeparator();
    if (!d.prayedAt) {
        first += tt("Not recorded");
    } else {
        // The date is added only when the day in the prayer's zone differs from the record's day,
        // as for an isha prayed at 00:30 the next morning. A record without a day counts as the
        // same day, so the time stands alone.
        const std::optional<QString> recordDay = stringOf(member(m_inputs.record, "prayer_date"));
        const QString prayedDay = qs(d.zone->toCivil(*d.prayedAt).dateText());
        if (!recordDay || *recordDay == prayedDay)
            first += zonedText(*d.prayedAt, {"jms"}, m_inputs.locale, *d.zone);
        else
            first += zonedText(*d.prayedAt, {"yMMMd", "jms"}, m_inputs.locale, *d.zone);
    }
    auto* line = plainLabel(first, QStringLiteral("prayer-actual-") + m_inputs.prayer);
    line->setAlignment(align);
    setPixelSize(line, 12, 600);
    column->addWidget(line);
    if (d.prayedAt) {
        // Without a timing text the second line gives the date, so it is never blank. The tooltip
        // holds the full date and time in either case.
        const QString second = d.timingText.isEmpty()
            ? zonedText(*d.prayedAt, {"yMMMd"}, m_inputs.locale, *d.zone)
            : d.timingText;
        auto* timing = plainLabel(second, QStringLiteral("prayer-timing-") + m_inputs.prayer);
        timing->setAlignment(align);
        timing->setToolTip(zonedText(*d.prayedAt, {"yMMMd", "jms"}, m_inputs.locale, *d.zone));
        setPixelSize(timing, 12);
        column->addWidget(timing);
    }
    return box;
}

// The block for a slot that was missed and has no record; both card forms add it when missedSlot
// is set.
QWidget* SalahPrayerCard::elapsedActions(const Derived&)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("prayer-missed-") + m_inputs.prayer);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    column->addWidget(plainLabel(tt("No prayer record yet.")));
    if (m_inputs.windowEnd) {
        // Uses the card's zone, as there is no record to name another. If the name is not found,
        // the end of the window is left out.
        if (const std::optional<Zone> zone = ZoneDb::find(m_inputs.timezone.toStdString())) {
            auto* ended = plainLabel(tt("Window ended") + partSeparator()
                    + zonedText(*m_inputs.windowEnd, {"MMMd"}, m_inputs.locale, *zone)
                    + partSeparator()
                    + zonedText(*m_inputs.windowEnd, {"jm"}, m_inputs.locale, *zone),
                QStringLiteral("prayer-window-end-") + m_inputs.prayer);
            setPixelSize(ended, 12);
            column->addWidget(ended);
            auto* zoneLine = plainLabel(m_inputs.timezone);
            // Names of zones, such as Asia/Dhaka, are Latin text and read from left to right in
            // every language.
            zoneLine->setLayoutDirection(Qt::LeftToRight);
            setPixelSize(zoneLine, 11);
            column->addWidget(zoneLine);
        }
    }
    const auto button = [&](const QString& text, const char* glyphName, const char* variant,
                            const QString& key, const std::function<void()>& action) {
        // The card may be narrower than a label in a longer language: the label breaks between
        // its words rather than lose both its ends.
        auto* pushButton = PartsButton::sentence(text);
        pushButton->setObjectName(key);
        pushButton->setProperty("variant", QString::fromLatin1(variant));
        // The icon in the colour of the label beside it: on the palette's primary for a filled
        // button, in it for the others, following a change of palette.
        if (glyphName)
            themedGlyphIcon(pushButton, glyph(QString::fromLatin1(glyphName)),
                qstrcmp(variant, "filled") == 0 ? &ColorScheme::onPrimary : &ColorScheme::primary);
        pushButton->setLeastHeight(48);
        pushButton->setEnabled(bool(action));
        if (action)
            connect(pushButton, &QPushButton::clicked, this, [action] { action(); });
        column->addWidget(pushButton);
    };
    button(tt("Record Qada"), "history_rounded", "filled", QStringLiteral("prayer-qada-") + m_inputs.prayer,
        m_inputs.onQada);
    button(tt("Plan for later"), "event_note_outlined", "outlined",
        QStringLiteral("prayer-later-") + m_inputs.prayer, {});
    auto* later = plainLabel(tt("Planning for this prayer is not available yet."));
    setPixelSize(later, 11);
    column->addWidget(later);
    button(tt("Already prayed? Review your record"), nullptr, "text",
        QStringLiteral("prayer-review-") + m_inputs.prayer, m_inputs.onRecord);
    return box;
}

// The Sunnah and place buttons of a compact card. buildCompact() puts them into a performed
// prayer's card and also builds a set for the others just to measure its width.
QWidget* SalahPrayerCard::contextActions(const Derived&)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sunnah = new QPushButton(tt("Sunnah"));
    sunnah->setObjectName(QStringLiteral("sunnah-") + m_inputs.prayer);
    sunnah->setProperty("variant", QStringLiteral("text"));
    sunnah->setToolTip(tt("Sunnah"));
    sunnah->setMinimumSize(48, 48);
    sunnah->setEnabled(bool(m_inputs.onSunnah));
    if (m_inputs.onSunnah)
        connect(sunnah, &QPushButton::clicked, this, [action = m_inputs.onSunnah] { action(); });
    row->addWidget(sunnah);
    // An absent record or context gives an empty string, which is still passed on to pick a glyph
    // and a text.
    const QString place = stringOf(member(m_inputs.record, "context")).value_or(QString());
    auto* placeButton = iconButton(salahPlaceGlyph(place), QStringLiteral("prayer-place-") + m_inputs.prayer,
        nullptr, 20);
    placeButton->setFixedSize(48, 48);
    // The place is the service's key where it is none of ours: shown as it stands, isolated.
    placeButton->setToolTip(plainToolTip(
        tt("Where you prayed") + partSeparator() + isolated(::tr(salahPlace(place)))));
    placeButton->setEnabled(bool(m_inputs.onPlace));
    if (m_inputs.onPlace)
        connect(placeButton, &QToolButton::clicked, this, [action = m_inputs.onPlace] { action(); });
    row->addWidget(placeButton);
    return box;
}

void SalahPrayerCard::buildFull(const Derived& d)
{
    setMinimumWidth(160);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 14);
    column->setSpacing(6);
    const auto centred = [&](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignHCenter); };

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(moreMenu(false));
    column->addLayout(top);
    centred(iconLabel(prayerGlyph(m_inputs.prayer), 36, m_tone));

    // Shared by the name and the status button, so both do the same. Each handler keeps its own
    // copy.
    const std::function<void()> primary = primaryAction();
    auto* name = new QPushButton(tt(salahName(m_inputs.prayer.toStdString()).c_str()));
    name->setObjectName(QStringLiteral("prayer-name-") + m_inputs.prayer);
    name->setProperty("variant", QStringLiteral("text"));
    setPixelSize(name, 18, 700);
    name->setEnabled(bool(primary));
    if (primary)
        connect(name, &QPushButton::clicked, this, [primary] { primary(); });
    centred(name);

    auto* time = plainLabel(d.shownTime, QStringLiteral("prayer-time-") + m_inputs.prayer);
    time->setAlignment(Qt::AlignCenter);
    setPixelSize(time, 26, 700);
    centred(time);

    // Five cards share a laptop's width: a longer state ("Not recorded", "Status unavailable")
    // goes onto a second line rather than losing its ends.
    auto* status = PartsButton::sentence(tt(d.statusLabel.toUtf8().constData()));
    status->setObjectName(QStringLiteral("prayer-status-") + m_inputs.prayer);
    status->setProperty("variant", QStringLiteral("outlined"));
    status->setProperty("glyph", int(d.statusGlyph));
    status->setIcon(glyphIcon(d.statusGlyph, d.statusColour, 20));
    status->setStyleSheet(
        QStringLiteral("color: %1; padding: 0 12px;").arg(d.statusColour.name()));
    status->setEnabled(bool(primary));
    if (primary)
        connect(status, &QPushButton::clicked, this, [primary] { primary(); });
    centred(status);

    // At most one of this block and the next applies: missedSlot requires that there is no record,
    // performed that there is one.
    if (d.missedSlot)
        column->addWidget(elapsedActions(d));
    if (d.performed) {
        // Wrapped lines take the card's whole width and centre their text: placed at the width
        // they would choose, they wrap where the card's height did not count on it.
        column->addWidget(actualTime(d, true));
        const QString place = stringOf(member(m_inputs.record, "context")).value_or(QString());
        auto* placeLabel = plainLabel(::tr(salahPlace(place)), QStringLiteral("prayer-context-") + m_inputs.prayer);
        placeLabel->setAlignment(Qt::AlignCenter);
        setPixelSize(placeLabel, 12);
        column->addWidget(placeLabel);
        auto* chips = new ChipRow(nullptr, 6);
        // Every wrapped line stands in the middle, as the rest of the card does.
        chips->setCentred(true);
        int chipCount = 0;
        for (const auto& [key, text] : { std::pair { "dhikr", "Dhikr" }, { "dua", "Dua" },
                 { "quran_before", "Quran before" }, { "quran_after", "Quran after" } }) {
            // Only a JSON true counts; a missing key, false or the text "true" gives no chip.
            if (member(d.details, key) == Json(true)) {
                auto* chip = new QLabel(tt(text));
                chip->setObjectName(QStringLiteral("prayer-chip-") + QString::fromLatin1(key));
                setPixelSize(chip, 11);
                chip->setStyleSheet(QStringLiteral(
                    "border: 1px solid palette(mid); border-radius: 8px; padding: 1px 6px;"));
                chips->add(chip);
                ++chipCount;
            }
        }
        // A row without chips has no parent yet, so it is deleted here. Added to the column, it
        // would also cost an empty gap of spacing.
        if (chipCount)
            column->addWidget(chips);
        else
            delete chips;
    }

    auto* divider = new QFrame;
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);

    auto* counts = new ChipRow(nullptr, 16);
    counts->setEven(true);
    counts->setLineGap(8);
    counts->setObjectName(QStringLiteral("prayer-counts-") + m_inputs.prayer);
    // Adds one caption with its value to the row of counts. The value label's name is the box's
    // name with "-value" after it, so each can be found by itself.
    const auto count = [&](const char* caption, const QString& value, const QString& key) {
        auto* box = new QWidget;
        box->setObjectName(key);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* captionLabel = plainLabel(tt(caption));
        captionLabel->setAlignment(Qt::AlignCenter);
        setPixelSize(captionLabel, 11);
        auto* valueLabel = plainLabel(value);
        valueLabel->setObjectName(key + QStringLiteral("-value"));
        valueLabel->setAlignment(Qt::AlignCenter);
        setPixelSize(valueLabel, 15, 700);
        stack->addWidget(captionLabel);
        stack->addWidget(valueLabel);
        counts->add(box);
    };
    if (d.showSunnah)
        count("Sunnah", countText(m_inputs.sunnahCount, m_inputs.locale),
            QStringLiteral("prayer-sunnah-summary-") + m_inputs.prayer);
    // A whole number in the record is written in the locale's digits, a text is shown as it stands
    // and anything else becomes a dash. Without a record the usual number from defaultFard() is
    // shown.
    QString fard;
    if (m_inputs.record.is_object()) {
        const Json& rakat = member(m_inputs.record, "rakat");
        const auto whole = integerOf(rakat);
        fard = whole                     ? decimalText(*whole, m_inputs.locale)
            : rakat.is_string()          ? qs(rakat.get<std::string>())
                                         : QStringLiteral("—");
    } else {
        fard = decimalText(defaultFard(m_inputs.prayer), m_inputs.locale);
    }
    count("Fard", fard, QStringLiteral("prayer-fard-") + m_inputs.prayer);
    if (d.showNafl)
        count("Nafl", countText(d.naflCount, m_inputs.locale),
            QStringLiteral("prayer-nafl-summary-") + m_inputs.prayer);
    column->addWidget(counts);

    for (const Json& plan : m_inputs.plans) {
        // A plan gives two parts, or three if it has a local time. A missing start date leaves its
        // part empty.
        QStringList parts{tt("Planned"),
            leftToRightDigits(
                stringOf(member(plan, "start_date")).value_or(QString()), m_inputs.locale)};
        if (const std::optional<QString> at = stringOf(member(plan, "local_time")))
            parts << withLanguageDigits(*at, m_inputs.locale);
        column->addWidget(planButton(plan, new PartsButton(parts), m_inputs.onPlanOpen, this));
    }
    // Keeps the content at the top when the card is made taller than it needs.
    column->addStretch();
}

// Whether the card counts as narrow is settled once, while it is built; a window resized later
// does not move the context actions of a card that already exists.
void SalahPrayerCard::buildCompact(const Derived& d)
{
    // A narrow screen, or text scaled so far that 14 points grow past 19.
    const bool narrow = (screen() && screen()->geometry().width() < 360)
        || (window() && window()->width() < 360) || 14 * textScaleFactor() > 19;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Here the whole tappable row runs this action, where the full card has separate name and
    // status buttons for it.
    const std::function<void()> primary = primaryAction();
    // As wide and tall as what it holds asks at its width: in a narrow card its lines wrap and
    // the card grows to show them, rather than drawing them over one another.
    auto* tap = new LinkRow;
    tap->setObjectName(QStringLiteral("prayer-tap-") + m_inputs.prayer);
    tap->setEnabled(bool(primary));
    if (primary)
        connect(tap, &QAbstractButton::clicked, this, [primary] { primary(); });
    auto* tapRow = new QHBoxLayout(tap);
    tapRow->setContentsMargins(0, 0, 0, 0);
    tapRow->setSpacing(10);
    auto* tile = iconLabel(prayerGlyph(m_inputs.prayer), 22, m_tone);
    tile->setFixedSize(38, 38);
    // The tile's background is the tone at 9 % opacity. The style sheet needs a form that keeps
    // the alpha, which QColor::name() drops by default.
    QColor wash = m_tone;
    wash.setAlphaF(0.09);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(cssColour(wash)));
    tapRow->addWidget(tile, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = plainLabel(tt(salahName(m_inputs.prayer.toStdString()).c_str()));
    name->setObjectName(QStringLiteral("prayer-name-") + m_inputs.prayer);
    setPixelSize(name, 15, 700);
    auto* time = plainLabel(d.shownTime, QStringLiteral("prayer-time-") + m_inputs.prayer);
    time->setLayoutDirection(Qt::LeftToRight);
    setPixelSize(time, 15, 600);
    // Both labels were made without a parent; the new row's layout takes them over and decides
    // whether they stand beside or under each other.
    text->addWidget(new NameAndTime(name, time));
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    auto* statusGlyph = iconLabel(d.statusGlyph, 12, d.statusColour);
    statusGlyph->setObjectName(QStringLiteral("prayer-status-") + m_inputs.prayer);
    statusGlyph->setProperty("glyph", int(d.statusGlyph));
    statusLine->addWidget(statusGlyph);
    QString statusText = tt(d.statusLabel.toUtf8().constData());
    // Added to whatever the status is as soon as there is a plan, so a missed prayer with a plan
    // shows both.
    if (!m_inputs.plans.empty())
        statusText += partSeparator() + tt("Planned");
    auto* statusLabel = plainLabel(statusText, QStringLiteral("prayer-status-label-") + m_inputs.prayer);
    setColour(statusLabel, d.statusColour);
    setPixelSize(statusLabel, 12);
    statusLine->addWidget(statusLabel, 1);
    text->addLayout(statusLine);
    if (d.performed)
        text->addWidget(actualTime(d, false));
    if (d.showSunnah || d.showNafl) {
        QStringList parts;
        if (d.showSunnah)
            parts << tt("Sunnah") + partSeparator() + countText(m_inputs.sunnahCount, m_inputs.locale);
        if (d.showNafl)
            parts << tt("Nafl") + partSeparator() + countText(d.naflCount, m_inputs.locale);
        auto* summary = plainLabel(parts.join(QStringLiteral("   ")),
            QStringLiteral("prayer-sunnah-summary-") + m_inputs.prayer);
        setPixelSize(summary, 12);
        text->addWidget(summary);
    }
    tapRow->addLayout(text, 1);
    row->addWidget(tap, 1);

    auto* endBox = new QWidget;
    auto* end = new QVBoxLayout(endBox);
    end->setContentsMargins(0, 0, 0, 0);
    end->setSpacing(0);
    end->addWidget(moreMenu(true), 0, Qt::AlignTrailing);
    // Made only for a performed prayer. It goes to one of two places, the end column on a wide
    // card or a line of its own under the row on a narrow one, so a layout takes it over in either
    // case.
    QWidget* context = d.performed ? contextActions(d) : nullptr;
    if (context && !narrow)
        end->addWidget(context, 0, Qt::AlignTrailing);
    end->addStretch();
    // Every row of the list keeps the room of the context actions at its end, so that the
    // prayers' names and times line up from one row to the next.
    if (!narrow) {
        // With no real buttons to measure, a set is built for its width alone and deleted again.
        // The real ones belong to the card and must not be deleted here.
        QWidget* measure = context ? context : contextActions(d);
        // Applies the style first; a size hint taken earlier could miss the style's font and
        // padding and come out wrong.
        measure->ensurePolished();
        endBox->setMinimumWidth(measure->sizeHint().width());
        if (!context)
            delete measure;
    }
    row->addWidget(endBox);
    column->addLayout(row);

    if (d.missedSlot) {
        QWidget* missed = elapsedActions(d);
        // The compact card's column has no side margins, so the block is moved in by 14 pixels
        // here. The full card has margins of its own and keeps the block's default of 0.
        missed->layout()->setContentsMargins(14, 4, 14, 4);
        column->addWidget(missed);
    }
    if (context && narrow)
        column->addWidget(context, 0, Qt::AlignTrailing);

    for (const Json& plan : m_inputs.plans) {
        QString label = tt("Planned") + partSeparator();
        const QString start = stringOf(member(plan, "start_date")).value_or(QString());
        // A date that can be read is written out for the locale; any other text is shown as
        // stored, so the user still sees what the plan holds.
        const QDate startDate = QDate::fromString(start, Qt::ISODate);
        label += startDate.isValid()
            ? calendarDateText(std::chrono::year_month_day(std::chrono::year(startDate.year()),
                                   std::chrono::month(startDate.month()),
                                   std::chrono::day(startDate.day())),
                  "yMMMd", m_inputs.locale)
            : start;
        if (const std::optional<QString> at = stringOf(member(plan, "local_time")))
            label += partSeparator() + withLanguageDigits(*at, m_inputs.locale);
        // The plan's name is the user's words: isolated, so that it reads its own way after
        // ours and, cut short, ends in its own ellipsis.
        if (const std::optional<QString> planLabel = stringOf(member(plan, "label")))
            label += partSeparator() + isolated(*planLabel);
        QPushButton* button = planButton(plan, label, m_inputs.onPlanOpen, this);
        button->setIcon(glyphIcon(glyph(u"event_note_outlined"), m_tone));
        column->addWidget(button, 0, Qt::AlignLeading);
    }
}

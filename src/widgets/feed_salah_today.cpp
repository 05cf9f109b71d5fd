/*
 * Draws the user's prayer day as one card and hands clicks to two callbacks, one for the Salah
 * workspace and one for the mosque. The data lives in a context object, which is asked to refresh
 * at the start and on a retry; its change signal leads to a full redraw. Nothing is patched in
 * place: render() hides the old card, builds a new one from the summary and the plans, and leaves
 * the old one to the event loop to delete. The minute timer and a return to the foreground ask the
 * controller for a reload instead, and skip it while the context is loading.
 */
#include "widgets/feed_salah_today.h"

#include "core/app_lifecycle.h"
#include "core/controller.h"
#include "core/date_format.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/feed_salah_context.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/text_scale.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/parts_button.h"
#include "widgets/salah_view_bits.h"
#include "widgets/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The keys give the row order, look up the summary and the translations, form part of the rows'
// object names and decide which next prayer may be shown.
const QStringList prayers{QStringLiteral("fajr"), QStringLiteral("dhuhr"), QStringLiteral("asr"),
    QStringLiteral("maghrib"), QStringLiteral("isha")};

// All the card's text is of one size, its lines one and a half times that size apart.
constexpr int textSize = 13;
constexpr double lineHeight = 1.5;

// Rich text only for the line height: a fixed multiple of the type size, whatever the face's own
// line spacing. What goes in is markup of ours around escaped text, its spaces kept as they are
// (a time's narrow no-break space among them).
QString spaced(const QString& html)
{
    // The number is filled in before the text, so a percent sign and digit inside `html` are not
    // taken for a place marker. With a scaled size of 13 the line height is 13 * 1.5, written as
    // 19.5px. It is fixed in the markup here, which is why a change of text scale has to rebuild
    // the lines.
    return QStringLiteral("<p style=\"line-height:%1px; -qt-line-height-type:fixed; margin:0; "
                          "white-space:pre-wrap\">%2</p>")
        .arg(scaledTextSize(textSize) * lineHeight, 0, 'f', 1)
        .arg(html);
}

// A line of the card from `html`, in the card's size.
QLabel* htmlLine(const QString& html, QWidget* parent, const QString& key = QString())
{
    QLabel* label = feedLabel(key, parent);
    label->setTextFormat(Qt::RichText);
    label->setText(spaced(html));
    SalahViews::setPixelSize(label, textSize);
    return label;
}

QLabel* line(const QString& text, QWidget* parent, const QString& key = QString())
{
    return htmlLine(text.toHtmlEscaped(), parent, key);
}

// Gives the summary's own date, or nothing when salahContextDay() finds none. Flooring the instant
// to whole days drops its time of day: 12:00 on 8 March 2024 becomes 8 March 2024.
std::optional<QDate> dayOf(const Json& today)
{
    const std::optional<Instant> noon = salahContextDay(valueAt(today, "date"));
    if (!noon)
        return std::nullopt;
    const auto days = std::chrono::floor<std::chrono::days>(*noon);
    const std::chrono::year_month_day date(days);
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}


} // namespace

QString clock(const Json& value)
{
    // The check comes before any cutting, so both toInt() calls below get two digits: "09:05"
    // gives 9 and 5, while "9:05", "24:00" and "09:05:00" end as the dash.
    static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    if (!value.is_string())
        return QStringLiteral("—");
    const QString text = qstr(value.get<std::string>());
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("—");
    return formatTimeOfDay(text.left(2).toInt(), text.mid(3, 2).toInt(), interfaceLanguage());
}

FeedSalahTodayCard::FeedSalahTodayCard(AppController& controller, OpenSalah openSalah,
    std::function<void()> mosque, AppLifecycle* lifecycle, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_openSalah(std::move(openSalah))
    , m_mosque(std::move(mosque))
    , m_lifecycle(lifecycle ? lifecycle : new AppLifecycle(this))
{
    setObjectName(QStringLiteral("feed-salah-today"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_context = new FeedSalahContext(controller, this);
    connect(m_context, &FeedSalahContext::changed, this, &FeedSalahTodayCard::render);
    // tick() does nothing in the background, so the card may be well over a minute old on return;
    // this reloads at once rather than at the next tick.
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
        if (state == LifecycleState::resumed && !m_context->loading())
            m_controller.reloadWorship();
    });
    // The card shows the day in the interface language; its colours follow the theme in place,
    // so a change of palette leaves it standing where it is.
    connect(&m_controller, &AppController::changed, this, [this] {
        if (m_controller.languageCode() != m_renderedLanguage)
            render();
    });
    connect(&TextScale::instance(), &TextScale::changed, this, &FeedSalahTodayCard::render);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("feed-salah-today-refresh"));
    m_timer->setInterval(std::chrono::seconds(60));
    connect(m_timer, &QTimer::timeout, this, &FeedSalahTodayCard::tick);
    render();
    m_context->refresh();
    m_timer->start();
}

FeedSalahTodayCard::~FeedSalahTodayCard()
{
    // Done while this object's own members are still alive; its child objects go later, in the
    // base destructor. A change signal that still arrives ends at the disposed() check in
    // render().
    m_timer->stop();
    m_context->dispose();
}

void FeedSalahTodayCard::tick()
{
    // Through the controller, so that every summary of the day (the header's next prayer too)
    // keeps the card's minute.
    if (m_lifecycle->resumed() && !m_context->loading())
        m_controller.reloadWorship();
}

void FeedSalahTodayCard::render()
{
    if (m_context->disposed())
        return;
    if (m_content) {
        // Later, not now: "Try again" may still be in its click.
        m_content->hide();
        // The old card lives on for a while beside a new one with the same object names. Clearing
        // them, at every depth, keeps a search by name from finding the hidden widgets.
        m_content->setObjectName(QString());
        for (QWidget* inside : m_content->findChildren<QWidget*>())
            inside->setObjectName(QString());
        m_content->deleteLater();
    }
    const QString language = m_controller.languageCode();
    m_renderedLanguage = language;
    auto* card = new QFrame(this);
    m_content = card;
    card->setProperty("variant", QStringLiteral("card"));
    card->setAccessibleName(ft("worship.dashboard.mySalahToday"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    const std::optional<Json>& today = m_context->today();
    // No summary or an unreadable date leaves `day` empty: the date line and the Friday parts are
    // left out, and the workspace opens without a day.
    const std::optional<QDate> day = today ? dayOf(*today) : std::nullopt;

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        themedIconLabel(Icons::mosque, 22, &ColorScheme::primary, card), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    QLabel* title = line(ft("worship.dashboard.mySalahToday"), card,
        QStringLiteral("feed-salah-today-title"));
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    title->setAccessibleDescription(QStringLiteral("heading"));
    titles->addWidget(title);
    if (day) {
        titles->addWidget(line(formatDay(day->year(), day->month(), day->day(), language,
                                   QStringLiteral("yMMMd")),
            card, QStringLiteral("feed-salah-today-day")));
    }
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(10);
    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(6);
    privacy->addWidget(themedIconLabel(Icons::lock, 14, &ColorScheme::onSurfaceVariant, card));
    privacy->addWidget(line(ft("worship.dashboard.privateOnly"), card), 1);
    column->addLayout(privacy);
    // Loading doesn't clear the card: the bar stands above whatever the context still holds.
    if (m_context->loading()) {
        column->addSpacing(12);
        column->addWidget(thinProgressBar(QStringLiteral("feed-salah-today-loading"), card));
    }
    const auto retry = [this, card](const QString& key) {
        QPushButton* button = feedTextButton(key, card);
        SalahViews::setPixelSize(button, textSize);
        button->setText(::tr(QStringLiteral("Try again")));
        connect(button, &QPushButton::clicked, this, [this] { m_context->refresh(); });
        return button;
    };

    // A summary in hand wins over a failure: todayFailure() is asked only when there is none, so
    // rows the context still holds stay up after a failed reload. Without either, the card says it
    // is waiting.
    if (!today) {
        column->addSpacing(12);
        if (const std::exception_ptr failure = m_context->todayFailure()) {
            column->addWidget(line(failureText(failure), card, QStringLiteral("feed-salah-today-failure")));
            column->addWidget(retry(QStringLiteral("feed-salah-today-retry")), 0, Qt::AlignLeading);
        } else {
            column->addWidget(line(ft("worship.dashboard.loadingPrivateRecords"), card,
                QStringLiteral("feed-salah-today-waiting")));
        }
    } else {
        // Friday is read from the summary's date, not from the device's clock, so it agrees with
        // the times shown even around midnight.
        const bool friday = day && day->dayOfWeek() == Qt::Friday;
        const Json next = object(valueAt(*today, "next_prayer"));
        const std::optional<std::string> nextPrayer = stringAt(next, "prayer");
        if (nextPrayer && prayers.contains(qstr(*nextPrayer))) {
            column->addSpacing(14);
            auto* box = new QFrame(card);
            box->setObjectName(QStringLiteral("feed-salah-today-next"));
            themedStyleSheet(box, [](const AppTheme& theme) {
                const ColorScheme& scheme = theme.scheme;
                const QColor fill
                    = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
                // The selector names this frame because QLabel is a QFrame too: a bare QFrame rule
                // would also paint the label inside.
                return QStringLiteral("QFrame#feed-salah-today-next { background: %1; "
                                      "border-radius: 12px; }")
                    .arg(fill.name(QColor::HexArgb));
            });
            auto* inside = new QVBoxLayout(box);
            inside->setContentsMargins(12, 12, 12, 12);
            // Each piece is escaped by itself and the tags are put around them, since htmlLine()
            // takes markup as it is. A malformed time shows as the dash.
            QLabel* text = htmlLine(ft("prayer.nextPrayer").toHtmlEscaped() + QStringLiteral(" <b>")
                    + ft("prayer.names." + *nextPrayer).toHtmlEscaped() + QStringLiteral("</b> ")
                    + clock(valueAt(next, "time")).toHtmlEscaped(),
                box, QStringLiteral("feed-salah-today-next-text"));
            inside->addWidget(text);
            column->addWidget(box);
            column->addSpacing(8);
        }
        for (const QString& prayer : prayers) {
            column->addWidget(prayerRow(*today, prayer, friday, card));
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            column->addWidget(divider);
        }
        // Failed plans don't take the rows away; the message stands under them. A failure that
        // isn't held as an exception is worded as an invalid response.
        if (const auto& plansFailure = m_context->plansFailure()) {
            column->addSpacing(10);
            const std::exception_ptr failure
                = std::holds_alternative<std::exception_ptr>(*plansFailure)
                ? std::get<std::exception_ptr>(*plansFailure)
                : std::make_exception_ptr(ApiFailure("invalid_response", 502));
            column->addWidget(line(failureText(failure), card, QStringLiteral("feed-salah-today-plans-failure")));
            column->addWidget(retry(QStringLiteral("feed-salah-today-plans-retry")), 0, Qt::AlignLeading);
        }
        if (friday) {
            column->addSpacing(10);
            const Json mosque = object(valueAt(*today, "mosque"));
            const Json& time = valueAt(mosque, "jumuah_prayer_time");
            // In the side column at a large text size the mosque's name and the time break
            // between their words under "Jumu'ah" rather than losing both ends; the separator
            // stays at the end of the name's line.
            QStringList words;
            QString nameEnd;
            // A null time brings the help text. A time that is there but malformed takes the other
            // branch and shows as the dash.
            if (time.is_null()) {
                words = ft("prayer.fridayMosqueHelp").split(QLatin1Char(' '), Qt::SkipEmptyParts);
            } else {
                words = qstr(stringAt(mosque, "name").value_or(""))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QString separator = partSeparator().trimmed();
                // The name "Central Mosque" makes three parts: the opening isolate with "Central",
                // then "Mosque" with the closing isolate, a space and the separator, then the
                // time. A name of one word gets both marks on that word, as first() and last() are
                // the same. With no name the separator stands alone before the time and nameEnd
                // stays empty.
                if (words.isEmpty()) {
                    words << separator;
                } else {
                    // The name is the service's: one isolate around all its words keeps a mark
                    // or an override in it from turning the separator and the time around.
                    words.first().prepend(QChar(0x2068));
                    nameEnd = QChar(0x2069) + QLatin1Char(' ') + separator;
                    words.last() += nameEnd;
                }
                words << clock(time);
            }
            auto* jumuah = new PartsButton(words, QStringLiteral(" "), card);
            jumuah->setHeading(ft("calendar.marker.jummah"));
            // A word of the mosque's name longer than the side column is cut at its own end; the
            // separator after the name stays whole.
            jumuah->setLongPartsCut(true, nameEnd);
            SalahViews::setPixelSize(jumuah, textSize);
            jumuah->setObjectName(QStringLiteral("feed-salah-today-jumuah"));
            jumuah->setProperty("variant", QStringLiteral("outlined"));
            jumuah->setStyleSheet(QStringLiteral("border-radius: 10px; padding: 12px;"));
            jumuah->setMinimumWidth(44);
            jumuah->setLeastHeight(44);
            connect(jumuah, &QPushButton::clicked, this, [this] {
                if (m_mosque)
                    m_mosque();
            });
            column->addWidget(jumuah);
        }
    }
    column->addSpacing(12);
    // In the narrow rail at a large text size the name breaks between its words rather than
    // losing both ends.
    PartsButton* open = PartsButton::sentence(ft("worship.dashboard.title"), card);
    SalahViews::setPixelSize(open, textSize);
    open->setObjectName(QStringLiteral("context-open-salah"));
    open->setProperty("variant", QStringLiteral("outlined"));
    open->setStyleSheet(QStringLiteral("border-radius: 10px;"));
    open->setMinimumWidth(44);
    open->setLeastHeight(44);
    followTheme(open, [open](const AppTheme& theme) {
        followDirection(open, Icons::arrowForward, theme.scheme.primary);
    });
    // `day` is captured by value, as it is a local of this call and the click comes later. The
    // empty second argument stands for no particular prayer.
    connect(open, &QPushButton::clicked, this, [this, day] {
        if (m_openSalah)
            m_openSalah(day, std::nullopt);
    });
    column->addWidget(open);
    m_layout->addWidget(card);
}

// Builds one clickable row from lookups under the same key: the name in the translations, the time
// in prayer_times, and the state from the summary together with the plans. The caller places the
// row in its layout.
QWidget* FeedSalahTodayCard::prayerRow(
    const Json& today, const QString& prayer, bool friday, QWidget* parent)
{
    const std::string key = utf8(prayer);
    auto* row = new LinkRow(parent);
    row->setObjectName(QStringLiteral("context-prayer-") + prayer);
    row->setMinimumHeight(44);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* name = line(ft("prayer.names." + key), row, QStringLiteral("context-prayer-name"));
    QFont semi = name->font();
    semi.setWeight(QFont::DemiBold);
    name->setFont(semi);
    names->addWidget(name);
    if (friday && prayer == QLatin1String("dhuhr"))
        names->addWidget(line(ft("calendar.marker.jummah"), row, QStringLiteral("context-prayer-jummah")));
    QLabel* time = line(clock(valueAt(valueAt(today, "prayer_times"), key)), row,
        QStringLiteral("context-prayer-time"));
    time->setWordWrap(false);
    auto* state = new QHBoxLayout;
    state->setSpacing(4);
    state->addStretch();
    const std::optional<std::string> recorded
        = stringAt(valueAt(valueAt(today, "recorded_today"), key), "state");
    // An absent record is an empty optional, which equals neither string, so the icon is left out.
    // The text beside it is drawn in either case.
    if (recorded == "completed" || recorded == "qada_completed")
        state->addWidget(themedIconLabel(0xE86C, 14, &ColorScheme::primary, row));
    QLabel* stateText = line(ft(salahContextState(today, m_context->plans(), key)), row,
        QStringLiteral("context-prayer-state"));
    stateText->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    state->addWidget(stateText);

    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 8, 0, 8);
    outer->setSpacing(3);
    // Text scaled up so far that 13 pixels grow past 18: the name and the time share a line and
    // the state stands under them.
    const bool large = 13 * textScaleFactor() > 18;
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addLayout(names, 1);
    first->addWidget(time);
    // A factor of 1.3 gives 16.9 and keeps everything on one line; 1.4 gives 18.2 and moves the
    // state below. `state` has no parent layout until one of the branches adds it, so both must.
    if (large) {
        outer->addLayout(first);
        outer->addLayout(state);
    } else {
        first->addLayout(state, 1);
        outer->addLayout(first);
    }
    // Day and prayer are copied into the handler, since `today` belongs to the context and may be
    // replaced before the click.
    const std::optional<QDate> day = dayOf(today);
    connect(row, &QAbstractButton::clicked, this, [this, day, prayer] {
        if (m_openSalah)
            m_openSalah(day, prayer);
    });
    return row;
}

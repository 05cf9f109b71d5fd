/*
 * Fills a column of side cards from several service reads and rebuilds those cards from stored
 * answers. load() starts the reads, each answer lands in m_results or m_failures under a key, and
 * render() makes the cards again from those two maps, so a card is never patched in place. A
 * second round of reads depends on the first: followed pages lead to their events, and listed
 * scholars lead to their profiles. Every load takes a new m_generation and a new session, and
 * after each wait the code must check both through stillCurrent() before it touches shared state.
 * The Salah card and the follow controls are the widgets that outlive a render; the other cards
 * are thrown away and remade.
 */
#include "widgets/feed_context_cards.h"

#include "core/api.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/date_format.h"
#include "core/feed_copy.h"
#include "core/instant.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/profile_media.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "core/web_origin.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/feed_salah_today.h"
#include "widgets/follow_control.h"
#include "widgets/profile_image.h"
#include "widgets/scaled_style.h"
#include "widgets/title_row.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "yyyy-MM-dd" at the start of a text, as it stands (no zone).
std::optional<QDate> leadingDate(const QString& text)
{
    // Only the first ten characters matter, so "2024-03-09T12:00:00" gives 9 March 2024 whatever
    // time or offset follows. The shape alone is not enough: "2024-02-30" matches the pattern but
    // is no real day, and the validity check below turns it into nothing.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Picks one text out of an object keyed by language code. A missing or empty text in the wanted
// language falls back to "en", and without that the result is an empty string, which callers test
// for before choosing their own substitute.
QString inLanguage(const Json& texts, const std::string& language)
{
    if (const auto text = stringAt(texts, language); text && !text->empty())
        return qstr(*text);
    return qstr(stringAt(texts, "en").value_or(""));
}

// One row of the upcoming card, the common form that hosted events and calendar observances are
// both turned into before any widget is made.
struct Entry
{
    // A text that begins with "yyyy-MM-dd"; the row reads just that part through leadingDate().
    QString date;
    QString title;
    QString detail;
    // The application path that a click on the row hands to m_openApp.
    QString route;
    // The title, and the detail, are the service's own words (an event's title and description)
    // rather than our sentences: they read their own way.
    bool ownTitle = false;
    bool ownDetail = false;
};

QLabel* smallLine(const QString& text, QWidget* parent, const QString& key = QString())
{
    QLabel* label = feedLabel(key, parent, true);
    label->setText(text);
    return label;
}

// A text button of the service's words: one line, cut short to the card's width.
QPushButton* elidedTextButton(const QString& key, const QString& text, QWidget* parent)
{
    auto* button = new ElidedButton(text, parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

// The sponsor's picture: 16 to 9 at whatever width the card gives it. The box has no layout of
// its own, since a layout would answer for its height in its place (the picture's own is empty
// while nothing stands in for it, and would make it no height at all); it fills the box with the
// picture itself.
class SponsorPicture final : public QWidget
{
public:
    SponsorPicture(NetworkImage* picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The box becomes the picture's parent, so the picture is destroyed with it and is placed
        // in its coordinates.
        picture->setParent(this);
        // A picture that does not load takes no room.
        connect(picture, &NetworkImage::settled, this, [this] {
            if (!m_picture->loaded())
                hide();
        });
    }

    bool hasHeightForWidth() const override { return true; }
    // Whole-number arithmetic, rounded down: 320 wide gives 180 high, and 300 wide gives 168.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    // A zero minimum lets the card become narrower than the 320 pixels of the size hint.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // With no layout in the box, this is where the picture gets its size; without it the picture
    // would not follow the card's width.
    void resizeEvent(QResizeEvent*) override { m_picture->setGeometry(rect()); }

private:
    NetworkImage* m_picture;
};

} // namespace

// Builds the fixed skeleton once: a slot for the sponsor, the Salah card, and a slot for the rest.
// render() empties and refills the two slots and leaves the Salah card alone, so that card keeps
// its own state through every redraw.
FeedContextCards::FeedContextCards(AppController& controller, OpenSalah openSalah,
    OpenApp openApp, QWidget* parent, Clock* clock, AppLifecycle* lifecycle)
    : QWidget(parent)
    , m_controller(controller)
    , m_openSalah(std::move(openSalah))
    , m_openApp(std::move(openApp))
    , m_clock(clock ? clock : &systemClock())
    , m_session(controller)
{
    setObjectName(QStringLiteral("feed-context-cards"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // No spacing here because each card carries its own 16 pixels of bottom margin, so an empty
    // sponsor slot leaves no gap. The Salah card is not made by card(), which is why 16 pixels are
    // added after it by hand.
    m_column->setSpacing(0);
    m_before = new QWidget(this);
    new QVBoxLayout(m_before);
    m_before->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_before);
    m_salah = new FeedSalahTodayCard(
        controller, m_openSalah,
        [this] {
            // The callback may be empty, and calling an empty std::function throws, so each use of
            // m_openApp is guarded like this.
            if (m_openApp)
                m_openApp(QStringLiteral("/mosques"));
        },
        lifecycle, this);
    m_column->addWidget(m_salah);
    m_column->addSpacing(16);
    m_after = new QWidget(this);
    new QVBoxLayout(m_after);
    m_after->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_after);
    m_column->addStretch();
    connect(&controller, &AppController::changed, this, &FeedContextCards::accountChanged);
    // Drawn once before the load so that the column has its cards from the start, even when there
    // is no current session and load() returns early.
    render();
    // The returned task is dropped on purpose: a QCoro task starts running at the call and carries
    // on without its handle.
    load();
}

FeedContextCards::~FeedContextCards()
{
    // Reads still waiting then fail the generation test if they resume while the object is being
    // taken down; after that their QPointer is null.
    ++m_generation;
}

// Tells whether an answer still belongs here. The session test catches a change of account, and
// the generation test catches a newer load for the same account. It reads members, so a coroutine
// that has been suspended must check its QPointer first.
bool FeedContextCards::stillCurrent(int generation) const
{
    return m_session.current() && generation == m_generation;
}

// Separates a change of account from any other change of the controller. When the session is no
// longer current, everything held for the old account is dropped and drawn away before the new
// load starts, so one account's answers never appear under another.
void FeedContextCards::accountChanged()
{
    if (m_session.current()) {
        // The cards show the service's answers in the interface language: any other change (a
        // palette) finds them as they are, and they are drawn again in its colours.
        if (m_controller.languageCode() != m_renderedLanguage)
            render();
        return;
    }
    // Raised before the maps are cleared, so a late answer of the old account cannot put its entry
    // back.
    ++m_generation;
    m_results.clear();
    m_failures.clear();
    m_session = FeedSession(m_controller);
    m_loading = m_session.current();
    // With the results empty no scholar is drawn, so this render also discards every follow
    // control in m_follows. The next account gets new ones.
    render();
    if (m_session.current())
        load();
}

// Fetches one answer and files it under the key: a success replaces the stored answer, a failure
// removes it and keeps the exception instead. Errors end here rather than in load(), so one failed
// read does not stop the others. The text parameters are taken by value because the coroutine
// outlives the call that started it.
QCoro::Task<void> FeedContextCards::read(int generation, std::string key, std::string path, Json query)
{
    QPointer<FeedContextCards> self(this);
    // A copy, since m_session may be replaced while this read is waiting.
    const FeedSession session = m_session;
    try {
        QCoro::Task<Json> reading = session.get(std::move(path), std::move(query));
        Json reply = co_await std::move(reading);
        if (self && stillCurrent(generation)) {
            m_results[key] = std::move(reply);
            render();
        }
    } catch (...) {
        if (self && stillCurrent(generation)) {
            // The old answer goes when its refresh fails, so a key does not hold an answer and a
            // failure from the same load. The cards rely on this: after a failed "scholars" read,
            // scholarsCard() finds no scholars and places no follow control in contents that
            // card() will delete.
            m_results.erase(key);
            m_failures[key] = std::current_exception();
            render();
        }
    }
}

// Runs in two rounds. The five first reads go out together and each draws its card as it answers;
// then up to eight pages are asked for their events and up to three scholars for their profiles,
// and those results are published in one step at the end. Answers from an earlier load stay on
// screen meanwhile, since only the failures are cleared at the start.
QCoro::Task<void> FeedContextCards::load()
{
    // Taking a new number makes every earlier load and its reads stale, so calling load() again
    // while one is running is allowed: the older one stops at its next check.
    const int generation = ++m_generation;
    m_session = FeedSession(m_controller);
    if (!m_session.current())
        co_return;
    QPointer<FeedContextCards> self(this);
    const FeedSession session = m_session;
    m_loading = true;
    m_failures.clear();
    render();

    // QCoro tasks start when they are called, so all five are under way before the first co_await.
    // The order of the waits below does not delay any of them; together they take about as long as
    // the slowest.
    QCoro::Task<void> sponsor = read(generation, "sponsor", "/social/sponsored");
    QCoro::Task<void> hijri = read(generation, "hijri", "/prayer/hijri");
    QCoro::Task<void> observances
        = read(generation, "observances", "/prayer/calendar/upcoming", Json{{"limit", 4}});
    QCoro::Task<void> scholars = read(generation, "scholars", "/scholars");
    QCoro::Task<void> pages = read(generation, "pages", "/pages/following");
    co_await std::move(sponsor);
    co_await std::move(hijri);
    co_await std::move(observances);
    co_await std::move(scholars);
    co_await std::move(pages);
    // The widget may have been destroyed, or a newer load begun, during the waits. Leaving here
    // does not clear m_loading, because that flag then belongs to the newer load.
    if (!self || !stillCurrent(generation))
        co_return;

    // These gather the second round outside m_results, so an unfinished or outdated round never
    // shows. Each read shares ownership of the collection it fills.
    auto candidates = std::make_shared<Json>(Json::array());
    auto people = std::make_shared<Json>(Json::object());
    const Json followed = objects(m_results.count("pages") ? m_results["pages"] : Json());
    const Json scholarList
        = objects(m_results.count("scholars") ? m_results["scholars"] : Json());
    std::vector<QCoro::Task<void>> reads;
    for (size_t index = 0; index < followed.size() && index < 8; ++index) {
        const Json page = followed[index];
        // The lambda is a temporary that is gone after this statement, while its coroutine goes
        // on. Everything it needs is therefore passed as a parameter, which is copied into the
        // coroutine's frame; captures would dangle after the first wait.
        reads.push_back([](QPointer<FeedContextCards> self, FeedSession session, int generation,
                            Json page, std::shared_ptr<Json> candidates) -> QCoro::Task<void> {
            try {
                QCoro::Task<Json> reading
                    = session.get(apiPath({"pages", textOf(valueAt(page, "id")), "events"}),
                        Json{{"upcoming_only", true}});
                const Json events = objects(co_await std::move(reading));
                if (!self || !self->stillCurrent(generation))
                    co_return;
                for (Json event : events) {
                    // The event carries its page along, because upcomingCard() later needs the
                    // page's name for the host line and its handle for the route.
                    event["page"] = page;
                    candidates->push_back(std::move(event));
                }
            } catch (...) {
                // One page's failure is noted while the events of the other pages are kept, so the
                // card can show an error and rows at the same time. With several failures the last
                // one stands.
                if (self && self->stillCurrent(generation))
                    self->m_failures["hosted"] = std::current_exception();
            }
        }(self, session, generation, page, candidates));
    }
    // The same limit of three as in scholarsCard(), so no profile is fetched for a scholar who is
    // not shown.
    for (size_t index = 0; index < scholarList.size() && index < 3; ++index) {
        const Json scholar = scholarList[index];
        const std::optional<std::string> identifier = personIdentifier(scholar);
        if (!identifier)
            continue;
        reads.push_back([](QPointer<FeedContextCards> self, FeedSession session, int generation,
                            std::string identifier, std::string userId,
                            std::shared_ptr<Json> people) -> QCoro::Task<void> {
            try {
                QCoro::Task<Json> reading = session.get(apiPath({"social", "people", identifier}));
                Json person = co_await std::move(reading);
                // Filed under the scholar's user id, the key by which scholarsCard() looks the
                // person up.
                if (self && self->stillCurrent(generation))
                    (*people)[userId] = std::move(person);
            } catch (...) {
                // That scholar goes without a follow control.
            }
        }(self, session, generation, *identifier, textOf(valueAt(scholar, "user_id")), people));
    }
    // Both kinds of read must be finished before the collections are used below.
    for (QCoro::Task<void>& running : reads)
        co_await std::move(running);
    if (!self || !stillCurrent(generation))
        co_return;

    const Instant now = m_clock->now();
    Json upcoming = Json::array();
    // Keeps the events whose start can be read and lies strictly after now; one that starts at
    // this very instant is left out. This filter also means that the sort below finds a text in
    // "starts_at" for every event it compares.
    for (const Json& event : *candidates) {
        const std::optional<std::string> starts = stringAt(event, "starts_at");
        const std::optional<Instant> at = starts ? parseInstant(*starts) : std::nullopt;
        if (at && *at > now)
            upcoming.push_back(event);
    }
    // Stable, so events with equal start texts keep the order in which their pages' answers
    // arrived.
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const Json& a, const Json& b) {
        return valueAt(a, "starts_at").get<std::string>() < valueAt(b, "starts_at").get<std::string>();
    });
    // Cut after sorting, so the three kept are the first in order and not the first to arrive.
    if (upcoming.size() > 3)
        upcoming.erase(upcoming.begin() + 3, upcoming.end());
    m_results["hosted"] = std::move(upcoming);
    m_results["people"] = *people;
    m_loading = false;
    render();
}

// Decides by host whether a link leads into the application. "/mosques" has neither scheme nor
// host and opens as it is; "mosques" lacks the leading slash, and a "mailto:" link has a scheme
// but no host, so both end in the "not available" sheet. A query or fragment is dropped, since
// only the path is handed on.
void FeedContextCards::openSponsorLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QUrl web(publicWebOrigin());
    // Only the path is ever used, so the host alone decides: a link written with "http:", without
    // a scheme or with the default port still leads to our own pages.
    const bool ours = url.isValid()
        && ((!url.host().isEmpty() && url.host() == web.host())
            || (url.scheme().isEmpty() && url.authority().isEmpty()));
    // Kept percent-encoded, so an escaped slash inside a segment is not mistaken for a separator.
    const QString path = url.path(QUrl::FullyEncoded);
    if (ours && path.startsWith(QLatin1Char('/'))) {
        if (m_openApp)
            m_openApp(path);
        return;
    }
    nativeUnavailable(this);
}

// Puts the shared frame, heading and optional "view all" button around a card's contents, and
// takes ownership of them. The key does more than name the widget: it selects the entries of
// m_results and m_failures that decide whether a progress bar or an error appears. The returned
// holder has no parent until render() places it.
QWidget* FeedContextCards::card(
    const std::string& key, const char* title, QWidget* contents, std::optional<QString> route)
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("context-card-") + qstr(key));
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 16);
    auto* frame = new QFrame(holder);
    frame->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    QLabel* heading = feedLabel(QStringLiteral("context-card-title"), frame);
    heading->setText(ft(title));
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    setScaledPixelSize(heading, 14);
    QPushButton* all = nullptr;
    if (route) {
        all = feedTextButton(QStringLiteral("context-card-view-all"), frame);
        all->setText(ft("feed.viewAll"));
        const QString path = *route;
        connect(all, &QPushButton::clicked, this, [this, path] {
            if (m_openApp)
                m_openApp(path);
        });
    }
    // In a narrow rail at a large text size the title would break word by word beside the
    // button: the button goes under it instead, still at the end.
    auto* header = new TitleRow(heading, all, TitleRow::Beside::WholeTitle, frame);
    header->setObjectName(QStringLiteral("context-card-header"));
    column->addWidget(header);
    // The bar is for a card with nothing to show yet. A reload over an existing answer shows none,
    // while a retry after a failure does, because read() removed the answer and load() cleared the
    // failure.
    if (m_loading && !m_results.count(key))
        column->addWidget(thinProgressBar(QStringLiteral("context-card-loading"), frame));
    const auto failure = m_failures.find(key);
    if (failure != m_failures.end()) {
        // The contents were made in this same render and never shown, so they can be deleted at
        // once rather than later.
        delete contents;
        auto* message = new StateMessage(failure->second, [this] { load(); }, std::nullopt, frame);
        message->setObjectName(QStringLiteral("context-card-error"));
        column->addWidget(message);
    } else if (contents) {
        contents->setParent(frame);
        column->addWidget(contents);
    }
    outer->addWidget(frame);
    return holder;
}

// Rebuilds every card from m_results and m_failures. The order matters: focus is released, the
// follow controls are moved to safety, the old cards are retired, the new ones are made and
// placed, and last the controls that no card took up are dropped.
void FeedContextCards::render()
{
    m_renderedLanguage = m_controller.languageCode();
    // Focus inside the cards is let go of first: hiding the focus widget hands the focus on,
    // and the scrolling list around the column would scroll to wherever it lands. A follow
    // control is kept, and gets it back at the end.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && (m_before->isAncestorOf(focused) || m_after->isAncestorOf(focused)))
        focused->clearFocus();
    else
        focused = nullptr;
    // The follow controls step out before the cards they stand in go.
    for (auto& [userId, control] : m_follows) {
        if (control) {
            control->hide();
            // Parented to the column itself, a control survives the deletion of its old card until
            // scholarsCard() moves it into the new one.
            control->setParent(this);
        }
    }
    m_followsShown.clear();
    // Later, not now: a button of a card may still be in its click.
    for (QWidget* slot : {m_before, m_after}) {
        for (QWidget* old : slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            // The old cards live on until the event loop deletes them. Without names they cannot
            // be confused with the new cards, which use the same ones.
            old->setObjectName(QString());
            for (QWidget* inside : old->findChildren<QWidget*>())
                inside->setObjectName(QString());
            // Leaving the slot takes the card out of its layout too, and keeps a second render
            // before the deletion from finding it again.
            old->setParent(nullptr);
            old->deleteLater();
        }
    }
    // Shown now rather than on the next turn (as a layout would): in between, the column would
    // lay itself out without any card, and the scrolling list around it would clamp its
    // position to that short column and so jump back to the top.
    const auto place = [](QWidget* slot, QWidget* made) {
        slot->layout()->addWidget(made);
        made->setVisible(true);
    };
    // The sponsor card is the one that may be absent; the four below are always made, with a
    // substitute line where there is no data.
    if (QWidget* sponsor = sponsorCard())
        place(m_before, sponsor);
    for (QWidget* made : {hijriCard(), upcomingCard(), scholarsCard(), rulesCard()})
        place(m_after, made);
    // Removes the controls of scholars who are no longer drawn. Deletion is deferred because a
    // control's own refresh leads through load() to this very place.
    for (auto entry = m_follows.begin(); entry != m_follows.end();) {
        if (m_followsShown.count(entry->first)) {
            ++entry;
            continue;
        }
        if (entry->second)
            entry->second->deleteLater();
        entry = m_follows.erase(entry);
    }
    if (focused && focused->isVisible() && isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
}

QWidget* FeedContextCards::sponsorCard()
{
    const auto found = m_results.find("sponsor");
    if (found == m_results.end() || !found->second.is_object() || found->second.empty())
        return nullptr;
    const Json sponsor = found->second;
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(smallLine(ft("feed.ad"), contents, QStringLiteral("sponsor-ad")));
    // The picture is fetched only when its address, stripped of path, query and fragment, equals
    // the origin of the API. An image on any other host, scheme or port is left out and the card
    // goes on with its texts.
    if (const std::optional<QUrl> image = profileImageUri(m_controller.api(), valueAt(sponsor, "image_url"));
        image && image->adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                == QUrl(m_controller.api().origin())) {
        auto* picture = new SponsorPicture(
            new NetworkImage(m_controller, *image, [] { return nullptr; }, {.cornerRadius = 12}),
            contents);
        picture->setObjectName(QStringLiteral("sponsor-image"));
        column->addWidget(picture);
    }
    QLabel* headline = feedLabel(QStringLiteral("sponsor-headline"), contents);
    setWrittenText(headline, qstr(stringAt(sponsor, "headline").value_or("")));
    QFont bold = headline->font();
    bold.setWeight(QFont::DemiBold);
    headline->setFont(bold);
    column->addWidget(headline);
    if (const auto body = stringAt(sponsor, "body")) {
        QLabel* text = feedLabel(QStringLiteral("sponsor-body"), contents);
        setWrittenText(text, qstr(*body));
        column->addWidget(text);
    }
    // The button's text is the link's own label, or else the sponsor's name, so a link without a
    // label still says where it belongs.
    if (!valueAt(sponsor, "link_url").is_null()) {
        QPushButton* link = elidedTextButton(QStringLiteral("sponsor-link"),
            qstr(stringAt(sponsor, "link_label")
                     .value_or(stringAt(sponsor, "sponsor_name").value_or(""))),
            contents);
        const QString target = qstr(textOf(valueAt(sponsor, "link_url")));
        connect(link, &QPushButton::clicked, this, [this, target] { openSponsorLink(target); });
        column->addWidget(link, 0, Qt::AlignLeading);
    }
    QPushButton* by = elidedTextButton(QStringLiteral("sponsor-by"),
        ft("feed.sponsoredBy", {{"name", stringAt(sponsor, "sponsor_name").value_or("")}}),
        contents);
    column->addWidget(by, 0, Qt::AlignLeading);
    // Starts hidden, and each click on the "sponsored by" button turns it over. The state lives in
    // the label alone, so a new render closes it again.
    QLabel* explain = smallLine(ft("feed.sponsoredExplain"), contents, QStringLiteral("sponsor-explain"));
    explain->hide();
    connect(by, &QPushButton::clicked, explain, [explain] { explain->setVisible(!explain->isVisible()); });
    column->addWidget(explain);
    return card("sponsor", "feed.sponsored", contents, std::nullopt);
}

QWidget* FeedContextCards::hijriCard()
{
    const std::string language = utf8(m_controller.languageCode());
    const auto found = m_results.find("hijri");
    const Json hijri = found != m_results.end() ? object(found->second) : Json::object();
    // A day or year that is not a whole number in range counts as missing.
    const auto day = integerAt(hijri, "hijri_day", 1, 30);
    const auto year = integerAt(hijri, "hijri_year", 1, std::numeric_limits<std::int32_t>::max());
    QWidget* contents;
    // Both numbers are needed for the full date. If either is missing, a plain line about the
    // calculated date stands in and there is no row to click.
    if (day && year) {
        auto* row = new LinkRow(this);
        contents = row;
        row->setObjectName(QStringLiteral("hijri-row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(iconLabel(0xE935, 22, std::nullopt, row));
        auto* texts = new QVBoxLayout;
        const QString lang = m_controller.languageCode();
        QLabel* title = feedLabel(QStringLiteral("hijri-date"), row);
        title->setText(QStringList{formatInteger(*day, lang),
            ft("prayer.hijriMonth." + textOf(valueAt(hijri, "month_key"))),
            formatInteger(*year, lang), ft("feed.ah")}
                .join(QLatin1Char(' ')));
        texts->addWidget(title);
        if (const auto date = leadingDate(qstr(stringAt(hijri, "gregorian_date").value_or("")))) {
            texts->addWidget(smallLine(formatDay(date->year(), date->month(), date->day(), lang,
                                           QStringLiteral("yMMMEd")),
                row, QStringLiteral("hijri-gregorian")));
        }
        line->addLayout(texts, 1);
        connect(row, &QAbstractButton::clicked, this, [this] {
            if (m_openApp)
                m_openApp(QStringLiteral("/deen/calendar"));
        });
    } else {
        contents = smallLine(ft("feed.calculatedDate"), nullptr, QStringLiteral("hijri-calculated"));
    }
    return card("hijri", "feed.islamicCalendar", contents, QStringLiteral("/deen/calendar"));
}

// Merges two sources into at most three rows: hosted events first, then observances in the room
// left. With one hosted event and four observances, two observances are taken. The rows are not
// sorted across the two sources.
QWidget* FeedContextCards::upcomingCard()
{
    const std::string language = utf8(m_controller.languageCode());
    const QString lang = m_controller.languageCode();
    std::vector<Entry> entries;
    const auto hosted = m_results.find("hosted");
    if (hosted != m_results.end()) {
        for (const Json& event : objects(hosted->second)) {
            const Json page = object(valueAt(event, "page"));
            QString title = inLanguage(valueAt(event, "title"), language);
            if (title.isEmpty())
                title = qstr(stringAt(event, "event_kind").value_or(""));
            // Only the first line of the description is used: "Open to all\nBring food" gives
            // "Open to all". A description that starts with a line break counts as empty and gets
            // the host line instead.
            QString detail = inLanguage(valueAt(event, "description"), language)
                                 .section(QLatin1Char('\n'), 0, 0);
            // Must be read before the substitute below is filled in, as that sentence is ours and
            // not the service's.
            const bool ownDetail = !detail.isEmpty();
            if (detail.isEmpty())
                detail = ft("feed.hostedBy", {{"name", stringAt(page, "display_name").value_or("")}});
            entries.push_back({qstr(stringAt(event, "starts_at").value_or("")), title, detail,
                QStringLiteral("/mosques/") + qstr(encodePathSegment(textOf(valueAt(page, "handle")))),
                true, ownDetail});
        }
    }
    const auto observances = m_results.find("observances");
    if (observances != m_results.end()) {
        for (const Json& observance : objects(observances->second)) {
            if (entries.size() >= 3)
                break;
            const std::optional<std::string> authority = stringAt(observance, "authority_name");
            // The announced wording needs both the determination and the name of the authority;
            // when either is missing the date is described as calculated.
            const QString detail
                = stringAt(observance, "determination") == "authority_announced" && authority
                ? ft("feed.announcedDate", {{"authority", *authority}})
                : ft("feed.calculatedDate");
            // The added time gives the date the same form as an event's start. It does not affect
            // the row, which reads only the day.
            entries.push_back({qstr(textOf(valueAt(observance, "date"))) + QStringLiteral("T12:00:00"),
                ft(stringAt(observance, "name_message_key").value_or("")), detail,
                QStringLiteral("/deen/calendar")});
        }
    }
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Hosted events depend on both reads, so a failure of either is reported here, inside the
    // contents. One message is enough, since its retry runs the whole load, hence the break.
    for (const char* key : {"pages", "hosted"}) {
        const auto failure = m_failures.find(key);
        if (failure != m_failures.end()) {
            auto* message = new StateMessage(failure->second, [this] { load(); }, std::nullopt, contents);
            message->setObjectName(QStringLiteral("upcoming-error"));
            column->addWidget(message);
            break;
        }
    }
    if (entries.empty())
        column->addWidget(smallLine(ft("feed.noUpcoming"), contents, QStringLiteral("upcoming-none")));
    int index = 0;
    for (const Entry& entry : entries) {
        auto* row = new LinkRow(contents);
        row->setObjectName(QStringLiteral("upcoming-%1").arg(index++));
        row->setProperty("route", entry.route);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto* dateColumn = new QWidget(row);
        // 48 pixels, or as wide as its month and day on one line each where they need more (a
        // long month, a larger text size): a month is never broken inside, and the title and
        // detail beside it keep every pixel the block does not need.
        dateColumn->setMinimumWidth(48);
        dateColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto* dateLines = new QVBoxLayout(dateColumn);
        dateLines->setContentsMargins(0, 0, 0, 0);
        dateLines->setSpacing(0);
        // If the text has no valid date the block stays empty but keeps its 48 pixels, so the
        // row's texts still line up with those of the other rows.
        if (const auto date = leadingDate(entry.date)) {
            QLabel* month = feedLabel(QStringLiteral("upcoming-month"), dateColumn);
            month->setText(formatDay(date->year(), date->month(), date->day(), lang, QStringLiteral("MMM")));
            setScaledPixelSize(month, 11);
            month->setWordWrap(false);
            month->setAlignment(Qt::AlignHCenter);
            dateLines->addWidget(month);
            QLabel* day = feedLabel(QStringLiteral("upcoming-day"), dateColumn);
            day->setText(formatNumber(date->day(), lang));
            QFont big = day->font();
            big.setWeight(QFont::Bold);
            day->setFont(big);
            setScaledPixelSize(day, 20);
            day->setWordWrap(false);
            day->setAlignment(Qt::AlignHCenter);
            dateLines->addWidget(day);
        }
        line->addWidget(dateColumn, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        const QString titleKey = QStringLiteral("upcoming-title");
        QLabel* title = entry.ownTitle ? feedValueLabel(titleKey, row) : feedLabel(titleKey, row);
        title->setText(entry.title);
        texts->addWidget(title);
        const QString detailKey = QStringLiteral("upcoming-detail");
        QLabel* detail = entry.ownDetail ? feedValueLabel(detailKey, row, true)
                                         : feedLabel(detailKey, row, true);
        detail->setText(entry.detail);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        // Copied for the click handler, because the entries are gone when this method returns.
        const QString route = entry.route;
        connect(row, &QAbstractButton::clicked, this, [this, route] {
            if (m_openApp)
                m_openApp(route);
        });
        column->addWidget(row);
    }
    // The card goes by the "observances" key, so the progress bar follows that read and not the
    // slower reads of hosted events.
    return card("observances", "feed.upcomingEvents", contents, QStringLiteral("/zezud/events"));
}

// Lists up to three scholars, each with a follow control where a profile was loaded. The profiles
// arrive only at the end of load(), so on a first load the names are drawn before any control
// appears.
QWidget* FeedContextCards::scholarsCard()
{
    const auto found = m_results.find("scholars");
    const Json scholars = objects(found != m_results.end() ? found->second : Json());
    const auto peopleFound = m_results.find("people");
    const Json people = peopleFound != m_results.end() ? peopleFound->second : Json::object();
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (scholars.empty())
        column->addWidget(smallLine(ft("feed.noScholars"), contents, QStringLiteral("scholars-none")));
    for (size_t index = 0; index < scholars.size() && index < 3; ++index) {
        const Json& scholar = scholars[index];
        const std::string honorific = textOf(valueAt(scholar, "honorific"));
        QString prefix;
        // An honorific of "none", an empty one, or one whose translated title is empty adds no
        // prefix, so the name never starts with a stray space.
        if (honorific != "none" && !honorific.empty()) {
            const QString title = ft("scholars.honorific." + honorific);
            if (!title.isEmpty())
                prefix = title + QLatin1Char(' ');
        }
        const QString name = prefix + qstr(stringAt(scholar, "public_name").value_or(""));
        const std::optional<std::string> identifier = personIdentifier(scholar);
        auto* row = new LinkRow(contents);
        row->setObjectName(QStringLiteral("scholar-%1").arg(index));
        // Without an identifier there is no page to open; the row is still shown but cannot be
        // clicked.
        row->setEnabled(bool(identifier));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(avatar(name, 18, row));
        auto* texts = new QVBoxLayout;
        QLabel* title = feedValueLabel(QStringLiteral("scholar-name"), row);
        title->setText(name);
        texts->addWidget(title);
        texts->addWidget(smallLine(ft("feed.scholarRole"), row));
        line->addLayout(texts, 1);
        if (identifier) {
            // The route handler opens the person's page for the decoded second segment.
            const QString path = QLatin1Char('/') + m_controller.languageCode()
                + QStringLiteral("/people/") + qstr(encodePathSegment(*identifier));
            connect(row, &QAbstractButton::clicked, this, [this, path] { openAppRoute(this, path); });
        }
        column->addWidget(row);
        const std::string userId = textOf(valueAt(scholar, "user_id"));
        const auto person = people.find(userId);
        // No control is made for the reader's own profile, for a scholar whose profile could not
        // be read, or when the follow state is not a text. The last test also protects the
        // get<std::string>() below, which would throw on another type.
        if (person != people.end() && !flagSet(*person, "is_self")
            && valueAt(*person, "viewer_follow_state").is_string()) {
            QPointer<FeedContextCards> self(this);
            // The control may call this after the cards are gone, hence the QPointer. It is read
            // only before the wait, so the coroutine does not depend on the lambda staying alive
            // during the load.
            const FollowControl::Refresh refresh = [self]() -> QCoro::Task<void> {
                if (self) {
                    QCoro::Task<void> loading = self->load();
                    co_await std::move(loading);
                }
            };
            const std::string state = valueAt(*person, "viewer_follow_state").get<std::string>();
            // A new map entry starts as a null pointer, and so does one whose widget was destroyed
            // elsewhere; both get a new control. A living control is updated instead, which keeps
            // a follow still in progress.
            QPointer<FollowControl>& control = m_follows[userId];
            if (control)
                control->update(m_controller, userId, state, refresh);
            else
                control = new FollowControl(m_controller, userId, state, refresh, true, contents);
            column->addWidget(control);
            // render() hid the control explicitly, so it would stay hidden in the new card unless
            // it is shown again. This comes after addWidget(), which moves it into the new
            // contents.
            control->setVisible(control->drawn());
            // Without this mark render() would delete the control it has just placed.
            m_followsShown.insert(userId);
        }
    }
    column->addWidget(smallLine(ft("feed.scholarsExplain"), contents, QStringLiteral("scholars-explain")));
    return card("scholars", "feed.scholars", contents, QStringLiteral("/scholars"));
}

// Fixed texts that depend on no read, made again with the other cards so that they follow a change
// of language.
QWidget* FeedContextCards::rulesCard()
{
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const char* key : {"feed.rule.newestFirst", "feed.rule.noTrending", "feed.rule.noAutoPost",
             "feed.rule.noAds"})
        column->addWidget(smallLine(ft(key), contents));
    return card("rules", "feed.howItWorks", contents, std::nullopt);
}

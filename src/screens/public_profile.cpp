/*
 * Shows a person's profile as a page: reads it from the service, projects the reply and rebuilds
 * the body from what it holds. load and accountChanged change the state (m_loading, m_error,
 * m_person), and render turns that state into progress, a failure with retry, or the profile. Each
 * load takes a new number from m_counter, and its reply is dropped once that number has moved on,
 * the page has gone or the session has ended. personCard lays out the person's card, which ends
 * early with a note when the profile is not marked full.
 */
#include "screens/public_profile.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/profile_media.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "screens/people_copy.h"
#include "screens/people_views.h"
#include "screens/post_card.h"
#include "screens/save_form.h"
#include "widgets/common.h"
#include "widgets/follow_control.h"
#include "widgets/navigator.h"
#include "widgets/profile_image.h"
#include "widgets/profile_titles.h"
#include "widgets/salah_workspace.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// A band as wide as it is given and 592/1600 of that high: the cover's shape. The picture is
// placed by hand rather than by a layout, whose own height for a width (none, for a picture)
// would stand in for the band's and leave it no height at all.
class CoverBand : public QWidget
{
public:
    explicit CoverBand(QWidget* content, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_content(content)
    {
        setObjectName(QStringLiteral("person-cover"));
        content->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Multiplying first matters in whole numbers: 760 * 592 / 1600 gives 281, while 592 / 1600 on
    // its own would be 0.
    int heightForWidth(int width) const override { return width * 592 / 1600; }
    QSize sizeHint() const override { return QSize(760, heightForWidth(760)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_content->setGeometry(rect());
    }

private:
    QWidget* m_content;
};

// A plain band in the theme's primary container colour, standing in for a cover picture.
class PlainBand : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looked up on each paint, so no colour is kept that a theme change would make stale. A
        // scheme with no valid primaryContainer falls back to primary.
        const ColorScheme scheme = currentTheme(this).scheme;
        QPainter painter(this);
        painter.fillRect(
            rect(), scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary);
    }
};

// `key` becomes the object name. A size of 0 and the Normal weight leave the label's own font as
// it is.
QLabel* plainLabel(const QString& text, const QString& key, QWidget* parent, int size = 0,
    QFont::Weight weight = QFont::Normal)
{
    auto* label = plainTextLabel(text, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    if (weight != QFont::Normal) {
        QFont font = label->font();
        font.setWeight(weight);
        label->setFont(font);
    }
    if (size)
        setScaledPixelSize(label, size);
    return label;
}

} // namespace

// An empty identifier opens nothing. The page is created only once a navigator is found, so none
// is left without an owner.
void openPerson(QWidget* context, AppController& controller, const QString& identifier)
{
    if (identifier.isEmpty())
        return;
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new PersonProfilePage(controller, identifier));
}

PersonProfilePage::PersonProfilePage(AppController& controller, QString identifier, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
    , m_identifier(std::move(identifier))
{
    setObjectName(QStringLiteral("person-profile-page"));
    m_refresh = iconButton(PeopleIcons::refresh, QStringLiteral("person-refresh"), this);
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    addBarAction(m_refresh);

    m_body = new PageBody(
        760, [this] { load(); }, this);
    setBody(m_body);

    connect(&controller, &AppController::changed, this, &PersonProfilePage::accountChanged);
    render();
    // The returned task is not awaited: load runs up to its first wait, the read goes on by
    // itself, and a failed read ends in m_error, where render finds it.
    load();
}

PersonProfilePage::~PersonProfilePage()
{
    // A read still under way applies nothing.
    ++m_counter;
}

// Made on first use and then reused, so current() tells whether the session the page began with
// still holds.
FeedSession& PersonProfilePage::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

void PersonProfilePage::accountChanged()
{
    if (!session().current()) {
        // Retires a read still under way. Such a read returns early in load without clearing
        // m_loading, so it is cleared here; otherwise the page would go on showing progress.
        ++m_counter;
        m_person.reset();
        m_loading = false;
        m_error = std::make_exception_ptr(ApiFailure("session_changed", 401));
    }
    render();
}

QCoro::Task<void> PersonProfilePage::load()
{
    // If two refreshes take numbers 5 and 6, m_counter is 6 when reply 5 arrives, so 5 is dropped
    // whichever finishes first.
    const int generation = ++m_counter;
    m_loading = true;
    m_error = nullptr;
    render();

    QPointer<PersonProfilePage> self(this);
    // A copy in the coroutine's own frame, usable after the page has gone.
    const FeedSession guard = session();
    try {
        QCoro::Task<Json> reading
            = guard.get("/social/people/" + encodePathSegment(utf8(m_identifier)));
        const Json reply = co_await std::move(reading);
        // self comes first in the test because m_counter is a member of the page, which may have
        // been deleted during the wait.
        if (self && generation == m_counter && guard.current())
            m_person = publicProfileProjection(object(reply));
    } catch (...) {
        if (self && generation == m_counter)
            m_error = std::current_exception();
    }
    if (!self || generation != m_counter)
        co_return;
    m_loading = false;
    render();
}

void PersonProfilePage::render()
{
    const Json name = m_person ? valueAt(*m_person, "display_name") : Json();
    // The leading :: picks the free function; a plain tr would find QObject's member first.
    setTitle(name.is_null() ? ::tr(QStringLiteral("Profile")) : shownText(name));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(::tr(QStringLiteral("Refresh")));
    m_refresh->setEnabled(!m_loading);

    QVBoxLayout* column = m_body->fresh();
    QWidget* shown = column->parentWidget();
    // The order of the tests matters: m_person can still hold the earlier profile during a reload
    // or after a failed one, and must not hide the progress or the error.
    if (m_loading) {
        addProgress(column, QStringLiteral("person-loading"));
    } else if (m_error) {
        addFailureWithRetry(column, QStringLiteral("person-error"), m_error, [this] { load(); });
    } else if (m_person) {
        const Json& person = *m_person;
        // Only a JSON true counts, so a missing or differently typed value gives the restricted
        // page.
        const bool full = valueAt(person, "full") == Json(true);
        column->addWidget(personCard(person));
        const QString language = m_controller.languageCode();
        for (const Json& place : objects(valueAt(person, "volunteering"))) {
            auto* row = new PeopleRow(QStringLiteral("person-volunteering"), nullptr,
                shownText(valueAt(place, "page_name")), shownText(valueAt(place, "role_label")),
                iconLabel(PeopleIcons::openInNew, 20));
            const QString path = QStringLiteral("/") + language + QStringLiteral("/mosques/")
                + qstr(encodePathSegment(utf8(shownText(valueAt(place, "page_handle")))));
            connect(row, &PeopleRow::clicked, this, [this, path] { openAppRoute(this, path); });
            column->addWidget(row);
        }
        if (full) {
            auto* postsHeading = heading(profileText("posts"), std::nullopt, 20, shown);
            postsHeading->setObjectName(QStringLiteral("person-posts-heading"));
            column->addWidget(postsHeading);
            const Json posts = objects(valueAt(person, "posts"));
            if (posts.empty()) {
                auto* none
                    = new StateMessage(nullptr, {}, profileText("nothingSharedPublicly"), shown);
                none->setObjectName(QStringLiteral("person-no-posts"));
                column->addWidget(none);
            }
            for (const Json& post : posts) {
                PostCard::Options options;
                options.onChanged = reloadWhileShown(this);
                options.interactive = false;
                options.lowData = true;
                options.depth = 0;
                options.repliesOpen = false;
                options.canReply = true;
                column->addWidget(new PostCard(m_controller, sharedPost(post), options, shown));
            }
        }
    }
    column->addStretch(1);
}

QWidget* PersonProfilePage::remote(const Json& person)
{
    // A factory rather than a widget: it is called at once when there is no cover address, and
    // otherwise handed to NetworkImage as a function.
    const auto band = [] {
        auto* plain = new PlainBand;
        plain->setObjectName(QStringLiteral("person-cover-plain"));
        return static_cast<QWidget*>(plain);
    };
    const std::optional<QUrl> address
        = profileImageUri(m_controller.api(), valueAt(person, "cover_url"));
    if (!address)
        return new CoverBand(band());
    return new CoverBand(new NetworkImage(m_controller, *address, band));
}

QWidget* PersonProfilePage::personCard(const Json& person)
{
    const bool full = valueAt(person, "full") == Json(true);
    const bool self = valueAt(person, "is_self") == Json(true);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("person-card"));
    card->setProperty("variant", QStringLiteral("card"));
    auto* outer = new QVBoxLayout(card);
    // No margins here, so the cover reaches the card's edges; the 16 pixels of padding belong to
    // the inner widget.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (full)
        outer->addWidget(remote(person));
    auto* inner = new QWidget(card);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    outer->addWidget(inner);

    // Leading means left in a left-to-right layout and right in a right-to-left one; the alignment
    // also keeps the avatar from being stretched across the card.
    column->addWidget(userAvatar(m_controller, person, 36, inner), 0, Qt::AlignLeading);
    column->addSpacing(12);
    auto* name
        = valueHeading(shownText(valueAt(person, "display_name")), std::nullopt, 28, inner);
    name->setObjectName(QStringLiteral("person-name"));
    column->addWidget(name);
    // Without this test an empty handle would show as a lone @.
    if (const auto handle = stringAt(person, "handle"); handle && !handle->empty())
        column->addWidget(plainLabel(
            QStringLiteral("@") + qstr(*handle), QStringLiteral("person-handle"), inner));

    const std::string userId
        = valueAt(person, "user_id").is_null() ? std::string() : textOf(valueAt(person, "user_id"));
    if (!self) {
        // An explicit viewer_follow_state wins, and becomes an empty string when it is not text.
        // Without the field, viewer_follows set to true gives "accepted", and anything else leaves
        // "none".
        std::string state = "none";
        if (person.contains("viewer_follow_state"))
            state = stringAt(person, "viewer_follow_state").value_or("");
        else if (valueAt(person, "viewer_follows") == Json(true))
            state = "accepted";
        auto* follow
            = new FollowControl(m_controller, userId, state, reloadWhileShown(this), false, inner);
        follow->setProperty("followState", qstr(state));
        column->addWidget(follow, 0, Qt::AlignLeading);

        auto* save = variantButton(::tr(QStringLiteral("Save")), QStringLiteral("person-save"),
            QStringLiteral("outlined"), inner);
        themedGlyphIcon(save, Icons::bookmarkBorder, &ColorScheme::primary);
        // userId is captured by value because `person` refers to the page's m_person, which a
        // reload replaces.
        connect(save, &QPushButton::clicked, this, [this, userId] {
            salahPanel(this,
                new SaveForm(
                    QStringLiteral("person"), m_controller, sharedPost(Json{{"id", userId}})));
        });
        column->addWidget(save, 0, Qt::AlignLeading);
    }

    // Counts, titles, facts and the scholar part are skipped here even if the profile carries
    // them.
    if (!full) {
        column->addSpacing(16);
        column->addWidget(
            plainLabel(profileText("profileRestricted",
                           {{QStringLiteral("name"), shownText(valueAt(person, "display_name"))}}),
                QStringLiteral("person-restricted"), inner));
        return card;
    }

    column->addSpacing(12);
    // A null count is left out, whereas 0 is shown. With both null there is no row at all.
    const bool followers = !valueAt(person, "followers_count").is_null();
    const bool following = !valueAt(person, "following_count").is_null();
    if (followers || following) {
        auto* counts = new ChipRow(inner, 16);
        counts->setObjectName(QStringLiteral("person-counts"));
        if (followers)
            counts->add(graphCount(person, QStringLiteral("followers")));
        if (following)
            counts->add(graphCount(person, QStringLiteral("following")));
        column->addWidget(counts);
    }
    column->addWidget(new ProfileTitles(person, inner));

    // Each pair holds a profile field and the copy key of its label, in the order shown. A field
    // with empty text drops its label as well.
    for (const auto& [key, label] :
        {std::pair{"occupation", "workLabel"}, std::pair{"education", "studiedLabel"},
            std::pair{"location_label", "whereLabel"}, std::pair{"joined_month", "joinedLabel"}}) {
        QString value = shownText(valueAt(person, key));
        if (value.isEmpty())
            continue;
        // The month one joined ("2024-02") in the reader's digits, kept in its order.
        if (key == std::string_view("joined_month"))
            value = leftToRightDigits(value, interfaceLanguage());
        column->addSpacing(16);
        // For "occupation" the value is named person-fact-occupation and its label
        // person-fact-occupation-label.
        const QString factKey = QStringLiteral("person-fact-") + QLatin1String(key);
        column->addWidget(plainLabel(
            profileText(label), factKey + QStringLiteral("-label"), inner, 14, QFont::Medium));
        column->addWidget(plainLabel(value, factKey, inner));
    }

    if (const Json& scholar = valueAt(person, "scholar"); scholar.is_object()) {
        column->addSpacing(16);
        column->addWidget(scholarCard(scholar));
    }
    return card;
}

// `direction` must be "followers" or "following", since it builds the field name, the object name,
// the fallback's copy key and the route: with language code "en", "followers" reads
// followers_count and leads to /en/zezud/people/followers. A person's own counts are buttons that
// open the list; those of others are plain labels.
QWidget* PersonProfilePage::graphCount(const Json& person, const QString& direction)
{
    // The projection keeps only whole counts of 0 or more; one past what a signed 64-bit number
    // holds is shown as the service wrote it.
    const Json& count = valueAt(person, utf8(direction + QStringLiteral("_count")));
    // 9223372036854775807 is the last count worded by translateCount; one more takes the fallback.
    const auto whole = integerOf(count);
    // A whole count and its word in the reader's grammar.
    const QString text = whole
        ? translateCount(direction == QLatin1String("followers")
                ? QStringLiteral("{count} Followers")
                : QStringLiteral("{count} Following"),
            *whole, m_controller.languageCode())
        : qstr(textOf(count)) + QLatin1Char(' ') + ft(utf8(QStringLiteral("people.") + direction));
    const QString key = QStringLiteral("person-count-") + direction;
    if (valueAt(person, "is_self") != Json(true))
        return plainLabel(text, key, nullptr);
    auto* button = variantButton(text, key, QStringLiteral("text"));
    const QString path = QStringLiteral("/") + m_controller.languageCode()
        + QStringLiteral("/zezud/people/") + direction;
    connect(button, &QPushButton::clicked, this, [this, path] { openFollowList(path); });
    return button;
}

QCoro::Task<void> PersonProfilePage::openFollowList(QString path)
{
    // The page can be closed while the list is open, so it is watched from before the wait. `path`
    // is taken by value because the coroutine outlives the click that started it.
    QPointer<PersonProfilePage> self(this);
    QCoro::Task<void> opened = openAppRoute(this, std::move(path));
    co_await std::move(opened);
    // Whoever was followed or unfollowed from the list is counted as soon as it closes.
    if (self)
        co_await self->load();
}

QWidget* PersonProfilePage::scholarCard(const Json& scholar)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("person-scholar"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(shownText(valueAt(scholar, "public_name")),
        QStringLiteral("person-scholar-name"), box, 16, QFont::DemiBold));

    // Countries and expertise that are not lists count as none.
    QStringList countries;
    // With Json::array() as the other branch, the conditional yields a Json of its own, which the
    // range-for keeps alive for the whole loop.
    for (const Json& country : valueAt(scholar, "verified_countries").is_array()
            ? valueAt(scholar, "verified_countries")
            : Json::array())
        countries << qstr(textOf(country));
    // The flag alone is not enough, because the wording names the countries: verified set to true
    // with an empty list still reads as not verified.
    const bool verified = valueAt(scholar, "verified") == Json(true) && !countries.isEmpty();
    column->addWidget(plainLabel(verified
            ? profileText("verifiedIn", {{QStringLiteral("countries"), countries.join(", ")}})
            : profileText("scholarNotVerified"),
        QStringLiteral("person-scholar-verification"), box));

    const Json& expertise = valueAt(scholar, "expertise_labels");
    if (expertise.is_array() && !expertise.empty()) {
        auto* chips = new ChipRow(box);
        chips->setObjectName(QStringLiteral("person-scholar-expertise"));
        for (const Json& item : expertise) {
            auto* chip = plainTextLabel(expertiseLabel(m_controller.languageCode(), textOf(item)));
            chip->setObjectName(QStringLiteral("person-expertise"));
            chip->setProperty("variant", QStringLiteral("chip"));
            chip->setContentsMargins(10, 4, 10, 4);
            chips->add(chip);
        }
        column->addWidget(chips);
    }

    auto* more = variantButton(profileText("seeFullScholarProfile"),
        QStringLiteral("person-scholar-open"), QStringLiteral("text"), box);
    // Uses the identifier the page was opened with, the one load reads by, not a field of
    // `scholar`.
    const QString path = QStringLiteral("/") + m_controller.languageCode()
        + QStringLiteral("/scholars/") + qstr(encodePathSegment(utf8(m_identifier)));
    connect(more, &QPushButton::clicked, this, [this, path] { openAppRoute(this, path); });
    column->addWidget(more, 0, Qt::AlignLeading);
    return box;
}

/*
 * Shows the people the user follows, or their followers, as a column of cards. Opening the page, a
 * retry and a follow control's reload come through load(), which reads the capability and then the
 * list under one FeedSession. load() and accountChanged() write the rows, the error and the
 * loading flag, and render() rebuilds the page's body from them. m_counter numbers the reads, so
 * an answer that comes after a newer read or a session change is dropped.
 */
#include "screens/follow_list.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/public_profile.h"
#include "screens/people_views.h"
#include "screens/public_profile.h"
#include "widgets/follow_control.h"
#include "widgets/profile_image.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

FollowListPage::FollowListPage(AppController& controller, bool following, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
    , m_following(following)
{
    setObjectName(QStringLiteral("follow-list-page"));
    m_body = new PageBody(
        720, [this] { load(); }, this);
    setBody(m_body);
    connect(&controller, &AppController::changed, this, &FollowListPage::accountChanged);
    render();
    load();
}

FollowListPage::~FollowListPage()
{
    ++m_counter;
}

// The session is made on first use and then kept, so current() keeps comparing against the one
// this page began under.
FeedSession& FollowListPage::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

void FollowListPage::accountChanged()
{
    // The controller reports other changes too, so the rows go only when the session is no longer
    // current. Raising the counter makes a read still running drop its answer; that read will then
    // not reset m_loading, so it is cleared here.
    if (!session().current()) {
        ++m_counter;
        m_rows = Json::array();
        m_loading = false;
        m_error = std::make_exception_ptr(ApiFailure("session_changed", 401));
    }
    render();
}

QCoro::Task<void> FollowListPage::load()
{
    const int generation = ++m_counter;
    m_loading = true;
    m_error = nullptr;
    render();

    // The page may be closed during either wait. The session and the direction are therefore
    // copied into the coroutine, and members are touched only after `self` has been tested.
    QPointer<FollowListPage> self(this);
    const FeedSession guard = session();
    const bool following = m_following;
    try {
        QCoro::Task<Json> bootstrapping = guard.get("/policy/bootstrap");
        const Json bootstrap = co_await std::move(bootstrapping);
        const Json entry
            = object(valueAt(object(valueAt(bootstrap, "capabilities")), "social.follow"));
        // Only a literal true switches following on. A null reason code is reported as
        // "not_in_manifest", so the failure carries a reason either way.
        if (valueAt(entry, "enabled") != Json(true)) {
            const Json& reason = valueAt(entry, "reason_code");
            throw ApiFailure("capability_disabled", 403,
                {{"reason", reason.is_null() ? Json("not_in_manifest") : reason}});
        }
        QCoro::Task<Json> reading = guard.get(
            "/social/follows", Json{{"direction", following ? "following" : "followers"}});
        const Json reply = co_await std::move(reading);
        if (!reply.is_array())
            throw ApiFailure("invalid_response", 502);
        if (self && generation == m_counter && guard.current())
            m_rows = objects(reply);
    } catch (...) {
        if (self && generation == m_counter)
            m_error = std::current_exception();
    }
    // A newer read owns the loading flag and the drawing, so an older one leaves both alone.
    if (!self || generation != m_counter)
        co_return;
    m_loading = false;
    render();
}

// One state shows at a time: loading hides an error, and an error hides the rows. Only the
// followers list has an introduction above it.
void FollowListPage::render()
{
    setTitle(ft(m_following ? "people.followingTitle" : "people.followersTitle"));
    QVBoxLayout* column = m_body->fresh();
    QWidget* shown = column->parentWidget();
    if (!m_following) {
        auto* intro = new QLabel(ft("people.followersIntro"), shown);
        intro->setObjectName(QStringLiteral("follow-list-intro"));
        intro->setWordWrap(true);
        column->addWidget(intro);
    }
    if (m_loading) {
        addProgress(column, QStringLiteral("follow-list-loading"));
    } else if (m_error) {
        // Under another session the list is not the user's to read again.
        std::function<void()> retry;
        if (session().current()) {
            QPointer<FollowListPage> self(this);
            retry = [self] {
                if (self)
                    self->load();
            };
        }
        auto* failure = new StateMessage(m_error, retry, std::nullopt, shown);
        failure->setObjectName(QStringLiteral("follow-list-error"));
        column->addWidget(failure);
    } else if (m_rows.empty()) {
        auto* none = new StateMessage(nullptr, {},
            ft(m_following ? "people.notFollowingAnyone" : "people.noFollowers"), shown);
        none->setObjectName(QStringLiteral("follow-list-empty"));
        column->addWidget(none);
    } else {
        for (const Json& row : m_rows)
            column->addWidget(rowCard(row, shown));
    }
    column->addStretch(1);
}

QWidget* FollowListPage::rowCard(const Json& row, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("follow-row"));
    card->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);

    const Json& name = valueAt(row, "display_name");
    const std::optional<std::string> handle = stringAt(row, "handle");
    const std::optional<std::string> identifier = personIdentifier(row);
    // Without an identifier there is no profile to open, so the row is not clickable. An empty
    // handle leaves the second line blank rather than showing a lone "@".
    auto* person = new PeopleRow(QStringLiteral("follow-person"), userAvatar(m_controller, row, 22),
        name.is_null() ? ft("people.someone") : shownText(name),
        handle && !handle->empty() ? QStringLiteral("@") + qstr(*handle) : QString(), nullptr,
        identifier.has_value(), card);
    if (identifier) {
        const QString target = qstr(*identifier);
        connect(person, &PeopleRow::clicked, this,
            [this, target] { openPerson(this, m_controller, target); });
    }
    column->addWidget(person);

    if (valueAt(row, "basis") == Json("approved")) {
        auto* approved = new QLabel(ft("people.acceptedYourRequest"), card);
        approved->setObjectName(QStringLiteral("follow-approved"));
        approved->setContentsMargins(16, 0, 16, 8);
        column->addWidget(approved);
    }
    const std::optional<std::string> userId = stringAt(row, "user_id");
    // The control needs a user id and an accepted follow, so a follow in another state has none.
    // The followers list never offers it, since its rows are other people's follows.
    if (m_following && userId && valueAt(row, "state") == Json("accepted")) {
        auto* follow = new FollowControl(
            m_controller, *userId, "accepted", reloadWhileShown(this), false, card);
        column->addWidget(follow, 0, Qt::AlignLeading);
    }
    return card;
}

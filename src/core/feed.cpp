/*
 * Loads the social feed and keeps its posts, stories, categories and options for the screens.
 * Calls go through a FeedSession, which remembers the account and session epoch it was made for
 * and refuses a reply that arrives after either has changed. FeedData adds a generation number:
 * refresh and dispose raise it, and a coroutine that resumes under another number leaves the lists
 * alone. After each wait the code therefore tests that the object still exists, then the
 * generation, and only then writes members and signals the change.
 */
#include "core/feed.h"

#include "core/controller.h"
#include "core/follow_state.h"

#include <QPointer>

#include <set>

namespace {

// The text "null" stands for no account, so identities can be compared as plain strings; current()
// tests separately that an account is there.
std::string idText(const AppController& controller)
{
    const std::optional<Json>& account = controller.account();
    return account ? textOf(object(*account).value("id", Json())) : std::string("null");
}

// The guard travels by value, so a screen that closes while the call runs takes nothing with it.
QCoro::Task<Json> guardedGet(FeedSession session, std::string path, Json query)
{
    // Checked on both sides of the wait: the first check keeps a stale session from sending, the
    // second keeps a reply meant for the earlier account from reaching the caller.
    session.check();
    Json reply = co_await session.controller().get(std::move(path), std::move(query));
    session.check();
    co_return reply;
}

QCoro::Task<Json> guardedWrite(
    FeedSession session, std::string method, std::string path, Json body, Json query)
{
    session.check();
    ApiRequest options;
    if (!body.is_null())
        options.body = std::move(body);
    if (!query.is_null())
        options.query = std::move(query);
    // The path is moved into the request, so a copy is kept for wrote().
    const std::string written = path;
    Json reply = co_await session.controller().api().request(
        std::move(method), std::move(path), std::move(options));
    // Comes before wrote(), so a write that outlives its session is not announced to the
    // controller of the new one.
    session.check();
    session.controller().wrote(written);
    co_return reply;
}

// The rows whose "id" is a text, the first of each id, in order.
PostList unique(const PostList& rows)
{
    PostList kept;
    std::set<std::string> seen;
    for (const PostMap& row : rows) {
        const Json& id = valueAt(*row, "id");
        // The insertion reports whether the id was new, which keeps the first row and drops later
        // ones: ids a, b, a leave a, b.
        if (id.is_string() && seen.insert(id.get<std::string>()).second)
            kept.push_back(row);
    }
    return kept;
}

bool sameId(const PostMap& post, const Json& id)
{
    return valueAt(*post, "id") == id;
}

} // namespace

// Turns a failure into part of the result, so that a caller waiting for several reads can judge
// each by itself. The value means something only while failure is null.
QCoro::Task<FeedRead> readSafely(FeedSession session, std::string path, Json query)
{
    FeedRead result;
    try {
        QCoro::Task<Json> reply = session.get(std::move(path), std::move(query));
        result.value = co_await std::move(reply);
    } catch (const std::exception&) {
        result.failure = std::current_exception();
    } catch (...) {
        result.failure = std::make_exception_ptr(ApiFailure("request_failed", 0));
    }
    co_return result;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. A 503 or a lost
// reply answers true; a 422, an unsent call or another kind of exception answers false.
bool uncertainFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& error) {
        return error.mayHaveTakenEffect();
    } catch (...) {
        return false;
    }
}

std::string confirmedId(const Json& reply)
{
    const std::optional<std::string> id = stringAt(reply, "id");
    if (!id)
        throw ApiFailure("invalid_response", 502);
    return *id;
}

// Takes its picture of the account at construction; the controller is held by plain pointer and
// must outlive the session and its copies.
FeedSession::FeedSession(AppController& controller)
    : m_controller(&controller)
    , m_accountId(idText(controller))
    , m_epoch(controller.api().sessionEpoch())
{ }

bool FeedSession::current() const
{
    // The epoch is compared as well as the id, so a new session of the same account also ends this
    // one.
    return m_controller->account() && idText(*m_controller) == m_accountId
        && m_controller->api().sessionEpoch() == m_epoch;
}

void FeedSession::check() const
{
    if (!current())
        throw ApiFailure("session_changed", 401);
}

QCoro::Task<Json> FeedSession::get(std::string path, Json query) const
{
    return guardedGet(*this, std::move(path), std::move(query));
}

QCoro::Task<Json> FeedSession::write(
    std::string method, std::string path, Json body, Json query) const
{
    return guardedWrite(
        *this, std::move(method), std::move(path), std::move(body), std::move(query));
}

// ---------------------------------------------------------------------------------------------
// Capabilities

Capabilities::Capabilities(const Json& bootstrap)
    : m_capabilities(object(valueAt(object(bootstrap), "capabilities")))
{ }

QCoro::Task<Capabilities> Capabilities::load(FeedSession session)
{
    QCoro::Task<Json> reply = session.get("/policy/bootstrap");
    co_return Capabilities(co_await std::move(reply));
}

Json Capabilities::entry(std::string_view key) const
{
    return object(valueAt(m_capabilities, key));
}

bool Capabilities::enabled(std::string_view key) const
{
    return flagSet(entry(key), "enabled");
}

ApiFailure Capabilities::refusal(std::string_view key) const
{
    const std::optional<std::string> reason = stringAt(entry(key), "reason_code");
    // The refusal carries the service's own reason when the entry has one; "not_in_manifest"
    // covers an entry without it.
    return ApiFailure("capability_disabled", 403, {{"reason", reason.value_or("not_in_manifest")}});
}

void Capabilities::require(std::string_view key) const
{
    if (!enabled(key))
        throw refusal(key);
}

// ---------------------------------------------------------------------------------------------
// FeedData

FeedData::FeedData(AppController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_session(controller)
{
    // A follow written anywhere (a card, the side column, a person's page) reaches the kept copies
    // of that person's posts, so a card drawn again from them shows it.
    connect(FollowNews::of(controller), &FollowNews::written, this,
        [this](const QString& userId, const QString& state) {
            takeFollowState(utf8(userId), utf8(state));
        });
}

void FeedData::takeFollowState(const std::string& userId, const std::string& state)
{
    // Text that followState does not recognise is dropped before it can reach the posts.
    if (m_disposed || !m_session.current() || !followState(Json(state)))
        return;
    // Written into the shared maps: the cards already show the state, so nothing is drawn again.
    const auto take = [&](const PostList& list) {
        for (const PostMap& post : list) {
            // Only posts that already carry a follow state as text are changed; one without it
            // gains none.
            if (post && post->is_object() && valueAt(*post, "viewer_follow_state").is_string()
                && stringAt(valueAt(*post, "author"), "user_id") == userId)
                (*post)["viewer_follow_state"] = state;
        }
    };
    take(m_posts);
    for (const StoryGroup& group : m_stories)
        take(group.posts);
}

std::vector<std::string> FeedData::audiences() const
{
    const Json& options = valueAt(m_audienceOptions, "options");
    // Missing options mean "everyone" alone, whereas options that are present but not an array
    // give an empty list.
    if (options.is_null())
        return {"everyone"};
    std::vector<std::string> list;
    if (options.is_array()) {
        for (const Json& option : options) {
            if (option.is_string())
                list.push_back(option.get<std::string>());
        }
    }
    return list;
}

std::string FeedData::defaultAudience() const
{
    const Json& value = valueAt(m_audienceOptions, "default");
    return value.is_null() ? std::string("everyone") : textOf(value);
}

Json FeedData::query(int offset) const
{
    Json query = {{"scope", m_scope}, {"limit", pageSize}, {"offset", offset}};
    if (m_category)
        query["category"] = *m_category;
    if (m_tag)
        query["tag"] = *m_tag;
    return query;
}

// Names what the lists belong to, such as "global/null/null/42/3" for no category, no tag, account
// 42 and epoch 3. A refresh that finds another text than the stored one empties the posts and
// stories.
std::string FeedData::currentIdentity() const
{
    const std::string none = "null";
    return m_scope + "/" + m_category.value_or(none) + "/" + m_tag.value_or(none) + "/"
        + m_controller.accountId().value_or(none) + "/"
        + std::to_string(m_controller.api().sessionEpoch());
}

void FeedData::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void FeedData::chooseScope(std::string scope)
{
    // Only records the choice; the lists follow at the next refresh. The flag keeps a refresh that
    // is still waiting for the capabilities from replacing the user's scope.
    m_scope = std::move(scope);
    m_scopeChosen = true;
}

void FeedData::clearLists()
{
    m_posts.clear();
    m_stories.clear();
    m_categories = Json::array();
}

void FeedData::dispose()
{
    m_disposed = true;
    // Makes the loads still under way find another generation and end without touching the lists.
    ++m_generation;
    disconnect(this, &FeedData::changed, nullptr, nullptr);
}

QCoro::Task<void> FeedData::refresh()
{
    if (m_disposed)
        co_return;
    // Raising the number makes this the load that counts: an earlier refresh or loadMore still
    // waiting will give up when it resumes.
    const int generation = ++m_generation;
    const std::string identity = currentIdentity();
    // With the same identity the old posts stay in view while the new ones load; with another they
    // must go at once, as they belong to a different filter or account.
    if (identity != m_identity) {
        m_posts.clear();
        m_stories.clear();
        m_offset = 0;
    }
    m_identity = identity;
    m_session = FeedSession(m_controller);
    m_loading = true;
    m_more = false;
    m_error = nullptr;
    m_firstPageFailed = false;
    m_storyError = nullptr;
    notify();

    // The object may be deleted during a wait, so the guarded pointer is tested before members are
    // read.
    QPointer<FeedData> self(this);
    const FeedSession session = m_session;
    const auto abandoned = [&] { return !self || m_disposed || m_generation != generation; };

    // The scope is decided once, by the first load or by the user, whichever comes first.
    if (!m_scopeChosen && m_scope == "following") {
        QCoro::Task<FeedRead> bootstrap = readSafely(session, "/policy/bootstrap");
        const FeedRead reply = co_await std::move(bootstrap);
        if (abandoned() || !session.current())
            co_return;
        // Tested again because the user may have chosen a scope during the wait.
        if (!m_scopeChosen && m_scope == "following") {
            const Capabilities capabilities(reply.failure ? Json() : reply.value);
            if (capabilities.enabled("social.global_feed"))
                m_scope = "global";
            else if (capabilities.enabled("social.country_feed"))
                m_scope = "country";
        }
        // Set even when the read failed: the scope then stays "following" and later refreshes do
        // not ask again.
        m_scopeChosen = true;
        // The scope is part of the identity. Left at the old text, the next refresh would take the
        // posts for another filter's and empty them.
        m_identity = currentIdentity();
    }

    Json storyQuery;
    if (m_category)
        storyQuery = {{"category", *m_category}};
    // A QCoro task starts running when it is called, so the five reads are under way together
    // before the first wait. Awaiting each in turn would add up their delays.
    QCoro::Task<FeedRead> feedRead = readSafely(session, "/social/feed", query(0));
    QCoro::Task<FeedRead> storiesRead = readSafely(session, "/social/stories", storyQuery);
    QCoro::Task<FeedRead> categoriesRead = readSafely(session, "/social/categories");
    QCoro::Task<FeedRead> audienceRead = readSafely(session, "/social/audience-options");
    QCoro::Task<FeedRead> settingsRead = readSafely(session, "/account/settings");
    const FeedRead feed = co_await std::move(feedRead);
    const FeedRead stories = co_await std::move(storiesRead);
    const FeedRead categories = co_await std::move(categoriesRead);
    const FeedRead audience = co_await std::move(audienceRead);
    const FeedRead settings = co_await std::move(settingsRead);
    // One test after the last wait is enough, since no member is written between the waits.
    if (abandoned() || !session.current())
        co_return;

    m_loading = false;
    if (feed.failure) {
        m_error = feed.failure;
        // Tells retry() to load from the start again instead of asking for a next page.
        m_firstPageFailed = true;
        // Posts kept from an unchanged filter keep what they knew of a next page.
        if (m_posts.empty())
            m_hasMore = false;
    } else {
        const Json rows = objects(feed.value);
        // Counts the rows as received, before repeats and rows without a text id are dropped,
        // because the offset sent to the service counts its rows, not ours.
        m_offset = int(rows.size());
        m_posts = unique(sharedPosts(rows));
        // A full page suggests that more follow. When the total is an exact multiple of the page
        // size, one further, empty page settles it.
        m_hasMore = rows.size() == size_t(pageSize);
    }
    if (stories.failure) {
        m_storyError = stories.failure;
        m_stories.clear();
    } else {
        m_stories.clear();
        for (const Json& group : objects(stories.value))
            m_stories.push_back(StoryGroup::read(group));
    }
    // A failed read keeps the earlier categories, while the audience options and settings below
    // fall back to empty; audiences() then offers "everyone".
    if (!categories.failure)
        m_categories = objects(categories.value);
    m_audienceOptions = audience.failure ? Json::object() : object(audience.value);
    m_settings = settings.failure ? Json::object() : object(settings.value);
    notify();
}

QCoro::Task<void> FeedData::loadMore()
{
    // One page at a time, and none during a refresh, which will set the offset anew.
    if (m_disposed || m_more || m_loading || !m_hasMore)
        co_return;
    // Read but not raised: a next page does not displace other loads, yet a refresh displaces it.
    const int generation = m_generation;
    m_more = true;
    m_error = nullptr;
    m_firstPageFailed = false;
    notify();

    QPointer<FeedData> self(this);
    const FeedSession session = m_session;
    Json rows;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reply = session.get("/social/feed", query(m_offset));
        rows = objects(co_await std::move(reply));
    } catch (...) {
        failure = std::current_exception();
    }
    // A refresh that started meanwhile owns the lists and has already cleared `more`.
    if (!self || m_disposed || m_generation != generation)
        co_return;
    if (failure) {
        m_error = failure;
    } else {
        // Moves on only after success, so a retry asks for the same page. If 20 rows arrive and 2
        // are already shown, the offset still grows by 20 while the list grows by 18.
        m_offset += int(rows.size());
        PostList all = m_posts;
        const PostList page = sharedPosts(rows);
        all.insert(all.end(), page.begin(), page.end());
        // Rows can shift between two pages and come back; the copy already shown keeps its place.
        m_posts = unique(all);
        m_hasMore = rows.size() == size_t(pageSize);
    }
    m_more = false;
    notify();
}

QCoro::Task<void> FeedData::reloadPost(std::string id)
{
    if (m_disposed)
        co_return;
    const int generation = m_generation;
    QPointer<FeedData> self(this);
    const FeedSession session = m_session;
    Json reply;
    std::exception_ptr gone;
    try {
        QCoro::Task<Json> read = session.get(apiPath({"social", "posts", id}));
        reply = object(co_await std::move(read));
    } catch (const ApiFailure& failure) {
        // Only a 404 means that the post is gone. Other failures go to the caller and leave the
        // lists as they were.
        if (failure.status() != 404)
            throw;
        gone = std::current_exception();
    }
    if (!self || m_disposed || m_generation != generation) {
        // A post that is gone is news to the caller even when the lists moved on.
        if (gone)
            std::rethrow_exception(gone);
        co_return;
    }
    const Json wanted = id;
    // A reply about another post must not take this one's place.
    if (!gone && valueAt(reply, "id") != wanted)
        co_return;

    // One fresh map stands wherever the post was shown; a post that is gone leaves every list.
    const PostMap fresh = gone ? nullptr : std::make_shared<Json>(std::move(reply));
    // Builds new lists and leaves the old post map unchanged, so a holder of the earlier map keeps
    // its content. A null fresh drops the post.
    const auto replaced = [&](const PostList& list) {
        PostList result;
        for (const PostMap& post : list) {
            if (!sameId(post, wanted))
                result.push_back(post);
            else if (fresh)
                result.push_back(fresh);
        }
        return result;
    };
    m_posts = replaced(m_posts);
    for (StoryGroup& group : m_stories)
        group.posts = replaced(group.posts);
    notify();
}

QCoro::Task<void> FeedData::retry()
{
    // A failed first page needs the full refresh; after a failed next page the posts stay and
    // loading goes on from the same offset.
    if (m_firstPageFailed) {
        QCoro::Task<void> load = refresh();
        co_await std::move(load);
    } else {
        QCoro::Task<void> next = loadMore();
        co_await std::move(next);
    }
}

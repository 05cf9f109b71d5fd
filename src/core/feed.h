#pragma once
// The community feed's model and what every feed screen shares: the session guard that a screen
// or form makes when it opens, the reading of the service's switchable features, and FeedData,
// the feed's filter, posts, stories and option lists loaded page by page.

#include "core/errors.h"
#include "core/json.h"
#include "core/post_record.h"

#include <QObject>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AppController;

// The guard remembers the account and the session it was made under, and its calls fail with
// "session_changed" (401) instead of reaching or answering for another account after a sign-out,
// a new sign-in or a change of session.

class FeedSession
{
public:
    explicit FeedSession(AppController& controller);

    AppController& controller() const { return *m_controller; }
    // "null" when the guard was made while signed out.
    const std::string& accountId() const { return m_accountId; }
    int epoch() const { return m_epoch; }

    bool current() const;
    // Throws ApiFailure "session_changed" (401) unless current().
    void check() const;

    // AppController::get between two checks.
    QCoro::Task<Json> get(std::string path, Json query = Json()) const;
    // The API client's call between two checks; it leaves the device reminders alone.
    QCoro::Task<Json> write(
        std::string method, std::string path, Json body = Json(), Json query = Json()) const;

private:
    AppController* m_controller;
    std::string m_accountId;
    int m_epoch;
};

// What a read gave: the decoded reply, or its failure kept as a value.
struct FeedRead
{
    Json value;
    std::exception_ptr failure;
};

// A guarded GET that never fails, for reads that run side by side: a thrown exception is kept as
// it is, anything else thrown becomes "request_failed" (0).
QCoro::Task<FeedRead> readSafely(FeedSession session, std::string path, Json query = Json());

// A failure after which the service may have done the write all the same: an ApiFailure without
// a status (no answer came) or with 500 and above, of a call that left this device.
bool uncertainFailure(const std::exception_ptr& failure);

// The text "id" that confirms a creation; ApiFailure "invalid_response" (502) without one.
std::string confirmedId(const Json& reply);

// The service's switchable features, as GET "/policy/bootstrap" lists them under "capabilities".
// A feature is on only when its entry's "enabled" is the JSON literal true; an unreadable reply
// counts as every feature off.
class Capabilities
{
public:
    Capabilities() = default;
    explicit Capabilities(const Json& bootstrap);

    // Reads the bootstrap through the guard; its failures pass on.
    static QCoro::Task<Capabilities> load(FeedSession session);

    bool enabled(std::string_view key) const;
    // "capability_disabled" (403) whose details hold the entry's "reason_code" as "reason", or
    // "not_in_manifest" when it has none.
    ApiFailure refusal(std::string_view key) const;
    // Throws refusal(key) unless the feature is on.
    void require(std::string_view key) const;

private:
    Json entry(std::string_view key) const;

    Json m_capabilities = Json::object();
};

// The community feed behind the feed page: filter, posts in service order without repeats, story
// groups, categories, audience options and account settings. refresh() reads all of them at once;
// loadMore() reads the next twenty posts. Every read goes through a session guard that a full load
// renews, and a result applies only while the guard is current and no newer load has started, so
// nothing loaded under one account or session is applied under another. Emits changed() when a
// load starts and when its results apply, never after dispose().
class FeedData : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageSize = 20;

    explicit FeedData(AppController& controller, QObject* parent = nullptr);

    AppController& controller() const { return m_controller; }
    const FeedSession& session() const { return m_session; }

    // "following", "family", "mosque", "city", "country" or "global".
    const std::string& scope() const { return m_scope; }
    bool scopeChosen() const { return m_scopeChosen; }
    const std::optional<std::string>& category() const { return m_category; }
    const std::optional<std::string>& tag() const { return m_tag; }
    // The filter and owner the lists were loaded under.
    const std::optional<std::string>& identity() const { return m_identity; }
    // Filters take effect at the next refresh().
    void setCategory(std::optional<std::string> category) { m_category = std::move(category); }
    void setTag(std::optional<std::string> tag) { m_tag = std::move(tag); }

    const PostList& posts() const { return m_posts; }
    const std::vector<StoryGroup>& stories() const { return m_stories; }
    // Category maps: "key" and "label" (language code to text).
    const Json& categories() const { return m_categories; }
    const Json& audienceOptions() const { return m_audienceOptions; }
    const Json& settings() const { return m_settings; }
    // The text items of the audience options' "options"; "everyone" alone when it is missing.
    std::vector<std::string> audiences() const;
    // The options' "default" as text; "everyone" when it is missing.
    std::string defaultAudience() const;

    // The failure of the last feed read (first or next page) and of the last stories read.
    const std::exception_ptr& error() const { return m_error; }
    const std::exception_ptr& storyError() const { return m_storyError; }
    bool loading() const { return m_loading; }
    bool more() const { return m_more; }
    bool hasMore() const { return m_hasMore; }
    bool firstPageFailed() const { return m_firstPageFailed; }
    int generation() const { return m_generation; }
    int offset() const { return m_offset; }
    bool disposed() const { return m_disposed; }

    // One full load; completes when its results applied or were abandoned. Never fails.
    QCoro::Task<void> refresh();
    // Reads the next page; a failure is kept in error(). Never fails.
    QCoro::Task<void> loadMore();
    // Reads one post again and puts the reply wherever the post is shown; a post that is gone
    // (404) leaves the lists. Other failures pass on.
    QCoro::Task<void> reloadPost(std::string id);
    // A full refresh after a failed first page, else the next page again.
    QCoro::Task<void> retry();
    // Takes the user's scope; the caller refreshes next.
    void chooseScope(std::string scope);
    // The query of a feed read at `offset`.
    Json query(int offset) const;
    // Empties posts, stories and categories without a notification, for an account that changed.
    void clearLists();
    // Abandons every pending read and stops notifying.
    void dispose();
    // Takes a follow state just written for a person into the kept copies of that person's
    // posts.
    void takeFollowState(const std::string& userId, const std::string& state);

Q_SIGNALS:
    void changed();

private:
    std::string currentIdentity() const;
    void notify();

    AppController& m_controller;
    FeedSession m_session;
    std::string m_scope = "following";
    bool m_scopeChosen = false;
    std::optional<std::string> m_category;
    std::optional<std::string> m_tag;
    std::optional<std::string> m_identity;
    PostList m_posts;
    std::vector<StoryGroup> m_stories;
    Json m_categories = Json::array();
    Json m_audienceOptions = Json::object();
    Json m_settings = Json::object();
    std::exception_ptr m_error;
    std::exception_ptr m_storyError;
    bool m_loading = true;
    bool m_more = false;
    bool m_hasMore = true;
    bool m_firstPageFailed = false;
    int m_generation = 0;
    int m_offset = 0;
    bool m_disposed = false;
};

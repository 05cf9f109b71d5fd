/*
 * Shows one post on a page of its own and keeps it in step with the server. load() reads the post
 * and then the comment capability, stores the result in the members, and render() draws progress,
 * message and card from them. A generation counter decides which of several overlapping reads may
 * store its result. The session is taken once and kept, so an account change shows as that session
 * no longer being current. Changes made in the card come back through load().
 */
#include "screens/post_detail.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "screens/post_card.h"
#include "widgets/common.h"
#include "widgets/pull_to_refresh.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t refreshGlyph = 0xE5D5;

// An exception_ptr can't be inspected, so it is thrown again to reach its type. Only an ApiFailure
// with status 404 gives true; null, a 502 or another exception type gives false.
bool notFound(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return failure.status() == 404;
    } catch (...) { }
    return false;
}

} // namespace

PostDetailPage::PostDetailPage(AppController& controller, std::string postId, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_postId(std::move(postId))
{
    setObjectName(QStringLiteral("post-detail-page"));
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(body);
    scroll->setObjectName(QStringLiteral("post-detail-scroll"));
    // Pulled down, the list reads the post again, whatever it shows.
    pullToRefresh(scroll, [this] { load(); });
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* list = new QWidget(holder);
    list->setMaximumWidth(720);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_progress = thinProgressBar(QStringLiteral("post-detail-progress"), list);
    column->addWidget(m_progress);
    m_message = new MessageSlot(list);
    column->addWidget(m_message);
    m_cardSlot = new QVBoxLayout;
    column->addLayout(m_cardSlot);
    column->addStretch();
    addCentred(centre, list);
    scroll->setWidget(holder);

    auto* page = new AppPage(body, this);
    page->setTitle(::tr(QStringLiteral("Zezud")));
    // The refresh stands at the end of the page's bar.
    m_refresh = iconButton(refreshGlyph, QStringLiteral("post-detail-refresh"), page);
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    if (auto* bar = page->findChild<QToolButton*>(QStringLiteral("page-back"))) {
        if (auto* row = qobject_cast<QHBoxLayout*>(bar->parentWidget()->layout()))
            row->addWidget(m_refresh);
    }
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    connect(&m_controller, &AppController::changed, this, &PostDetailPage::accountChanged);
    // Comes last because the task runs at once up to its first wait, and its first render()
    // already uses the button, the progress bar and the message slot.
    load();
}

const FeedSession& PostDetailPage::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

QCoro::Task<void> PostDetailPage::load()
{
    // With reads 1 and 2 under way, an answer to 1 that arrives last finds m_generation at 2 and
    // is dropped.
    const int generation = ++m_generation;
    m_loading = true;
    m_error = nullptr;
    render();

    QPointer<PostDetailPage> self(this);
    const FeedSession guard = session();
    std::exception_ptr failure;
    Json reply;
    bool comments = false;
    try {
        QCoro::Task<Json> read = guard.get(apiPath({"social", "posts", m_postId}));
        reply = object(co_await std::move(read));
        if (!self)
            co_return;
        // A reply for another post counts as a failed read. Its 502 is not a 404, so a retry can
        // still be offered.
        if (textOf(valueAt(reply, "id")) != m_postId)
            throw ApiFailure("invalid_response", 502);
        try {
            QCoro::Task<Capabilities> reading = Capabilities::load(guard);
            const Capabilities capabilities = co_await std::move(reading);
            comments = capabilities.enabled("social.comment.create");
        } catch (...) {
            // Without the capability the replies show without the composer.
        }
        if (!self)
            co_return;
        // Stands inside the outer try, so a throw from here is stored like a failed read and the
        // post just fetched is not shown.
        guard.check();
    } catch (...) {
        failure = std::current_exception();
    }
    // The catch above skips the earlier tests of self, so it is tested again here. An outdated
    // read also leaves m_loading alone, since that now belongs to the newer one.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_post.reset();
        m_error = failure;
    } else {
        m_post = sharedPost(reply);
        m_commentsAllowed = comments;
    }
    m_loading = false;
    render();
}

void PostDetailPage::accountChanged()
{
    if (!m_session || m_session->current())
        return;
    // Makes a read in flight discard its result. That read will then not clear m_loading, so it is
    // cleared here.
    ++m_generation;
    m_post.reset();
    m_loading = false;
    m_error = std::make_exception_ptr(ApiFailure("session_changed", 401));
    render();
}

void PostDetailPage::render()
{
    m_refresh->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    if (m_error) {
        const bool missing = notFound(m_error);
        std::function<void()> retry;
        if (!missing && session().current())
            retry = [this] { load(); };
        m_message->set(QStringLiteral("post-detail-message"), m_error, retry,
            missing ? std::optional<QString>(ft("common.post.repostUnavailable")) : std::nullopt);
    } else {
        m_message->clear();
    }
    if (!m_post) {
        // The QPointer turns null with the deletion, so the next post read gets a new card.
        delete m_card;
        return;
    }
    PostCard::Options options;
    QPointer<PostDetailPage> self(this);
    options.onChanged = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> reread = self->load();
        co_await std::move(reread);
    };
    options.interactive = true;
    options.lowData = true;
    options.repliesOpen = true;
    options.canReply = m_commentsAllowed;
    options.depth = 0;
    if (m_card) {
        m_card->setPost(m_post, options);
        return;
    }
    m_card = new PostCard(m_controller, m_post, options);
    m_card->setProperty("postId", qstr(m_postId));
    m_cardSlot->addWidget(m_card);
}

/*
 * Shows saved posts as a column of cards, rebuilt on each render() from m_loading, m_error and
 * m_items. load() moves that state along: it numbers the read, shows progress, waits for the reply
 * and draws again unless a newer read has begun. The controller's changed signal redraws the state
 * at hand without reading.
 */
#include "screens/saved_posts.h"

#include "core/controller.h"
#include "core/strings.h"
#include "screens/people_views.h"
#include "screens/post_card.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SavedPostsPage::SavedPostsPage(AppController& controller, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("saved-posts-page"));
    m_body = new PageBody(
        760, [this] { load(); }, this);
    setBody(m_body);
    connect(&controller, &AppController::changed, this, &SavedPostsPage::render);
    render();
    load();
}

QCoro::Task<void> SavedPostsPage::load()
{
    // Reads may overlap (a pull, a card's change); an older one ending last would bring back
    // what a newer one no longer holds, such as a post just unsaved.
    const int generation = ++m_counter;
    m_loading = true;
    m_error = nullptr;
    render();

    QPointer<SavedPostsPage> self(this);
    try {
        QCoro::Task<Json> reading
            = m_controller.get("/social/saved", Json{{"target_type", "post"}});
        const Json reply = co_await std::move(reading);
        if (self && generation == m_counter) {
            // The first reply applied fixes the owner for the life of the page. A reply that
            // arrives under another account leaves m_items as it was, though loading still ends.
            if (!m_owner)
                m_owner = m_controller.accountId().value_or("");
            if (m_controller.accountId().value_or("") == *m_owner)
                m_items = objects(reply);
        }
    } catch (...) {
        if (self && generation == m_counter)
            m_error = std::current_exception();
    }
    // The page may be destroyed during the wait, so self is tested before any member is touched.
    // An overtaken read leaves m_loading alone, since that flag now belongs to the newer read.
    if (!self || generation != m_counter)
        co_return;
    m_loading = false;
    render();
}

void SavedPostsPage::render()
{
    setTitle(::tr(QStringLiteral("Saved")));
    QVBoxLayout* column = m_body->fresh();
    QWidget* shown = column->parentWidget();
    if (m_loading) {
        addProgress(column, QStringLiteral("saved-loading"));
    } else {
        if (m_error) {
            addFailureWithRetry(column, QStringLiteral("saved-error"), m_error, [this] { load(); });
        } else if (m_items.empty()) {
            auto* none
                = new StateMessage(nullptr, {}, ::tr(QStringLiteral("No saved posts yet.")), shown);
            none->setObjectName(QStringLiteral("saved-empty"));
            column->addWidget(none);
        }
        // A failed reload keeps the earlier m_items, so their cards still appear below the failure
        // message.
        for (const Json& item : m_items) {
            const Json& post = valueAt(item, "post");
            if (!post.is_object()) {
                auto* gone = new StateMessage(nullptr, {},
                    ::tr(QStringLiteral("This saved post is no longer available.")), shown);
                gone->setObjectName(QStringLiteral("saved-gone"));
                column->addWidget(gone);
                continue;
            }
            PostCard::Options options;
            options.onChanged = reloadWhileShown(this);
            options.interactive = true;
            options.lowData = true;
            column->addWidget(new PostCard(m_controller, sharedPost(object(post)), options, shown));
        }
    }
    column->addStretch(1);
}

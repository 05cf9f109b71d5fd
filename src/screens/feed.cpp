#include "screens/feed.h"

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"

#include <QPointer>

FeedPageState::FeedPageState(AppController& controller, QWidget* page)
    : QObject(page)
    , m_controller(controller)
    , m_page(page)
{ }

QCoro::Task<void> FeedPageState::refresh()
{
    ++m_refreshes;
    Q_EMIT refreshed();
    co_return;
}

QCoro::Task<void> FeedPageState::compose(bool story)
{
    QPointer<QWidget> page(m_page);
    QCoro::Task<void> shown = nativeUnavailable(
        page, story ? ::tr(QStringLiteral("Create story")) : ::tr(QStringLiteral("Create post")));
    co_await std::move(shown);
}

FeedPage::FeedPage(AppController& controller, QWidget* parent)
    : PlaceholderView(
        controller, Icons::home, QStringLiteral("feed-page"),
        [] { return ::tr(QStringLiteral("Zezud")); }, parent)
    , m_state(new FeedPageState(controller, this))
{ }

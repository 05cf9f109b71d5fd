/*
 * Runs an asynchronous loader and shows one child widget for the present state: an indicator, a
 * failure with a retry, an empty message or the rows. load() sets the state and calls render(),
 * which drops the old child and builds the next. A counter raised by each load tells the newest
 * result from older ones.
 */
#include "widgets/remote_list.h"

#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/errors.h"
#include "widgets/progress.h"

#include <exception>
#include <optional>
#include <utility>

RemoteList::RemoteList(
    Loader loader, RowBuilder rowBuilder, EmptyMessage emptyMessage, QWidget* parent)
    : QWidget(parent)
    , m_loader(std::move(loader))
    , m_rowBuilder(std::move(rowBuilder))
    , m_emptyMessage(std::move(emptyMessage))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("remote-list"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void RemoteList::setLoader(Loader loader)
{
    m_loader = std::move(loader);
}

void RemoteList::setRowBuilder(RowBuilder rowBuilder)
{
    m_rowBuilder = std::move(rowBuilder);
    // In the other states no rows are shown, and the new builder waits for the next loaded list.
    if (m_state == State::loaded)
        render();
}

void RemoteList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the idle state starts a load, so hiding and showing the list again keeps its rows or
    // its failure.
    if (m_state == State::idle)
        reload();
}

void RemoteList::reload()
{
    load();
}

QCoro::Task<void> RemoteList::load()
{
    // If a reload comes during load 1, the member becomes 2; when load 1 resumes, 1 differs from 2
    // and its result is dropped.
    const int generation = ++m_generation;
    m_state = State::loading;
    m_failure = nullptr;
    m_rows = Json::array();
    render();

    // The widget may be destroyed while the coroutine is suspended, so this pointer has to be
    // tested before any member is touched again.
    QPointer<RemoteList> self(this);
    Json rows;
    std::exception_ptr failure;
    // The loader's own copy: a new loader may replace it while this one is still at work.
    const Loader loader = m_loader;
    try {
        if (!loader)
            throw StateError("The list has nothing to load");
        QCoro::Task<Json> pending = loader();
        rows = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load, or the list's end, makes this result stale.
    if (!self || generation != m_generation)
        co_return;
    m_failure = failure;
    m_rows = failure ? Json::array() : objects(rows);
    m_state = failure ? State::failed : State::loaded;
    render();
}

void RemoteList::render()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deleted later, not at once, because render() can be running from a click on the retry
        // button inside this very widget.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }

    switch (m_state) {
    case State::idle:
        return;
    case State::loading: {
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("remote-list-loading"));
        auto* box = new QVBoxLayout(m_content);
        box->setContentsMargins(32, 32, 32, 32);
        box->addWidget(new ProgressIndicator(36, m_content), 0, Qt::AlignCenter);
        break;
    }
    case State::failed: {
        QPointer<RemoteList> self(this);
        m_content = new StateMessage(
            m_failure,
            [self] {
                if (self)
                    self->reload();
            },
            std::nullopt, this);
        break;
    }
    case State::loaded:
        if (m_rows.empty()) {
            StateMessage* message = m_emptyMessage ? m_emptyMessage() : nullptr;
            // The fallback also covers an EmptyMessage function that returns null.
            m_content = message ? message : new StateMessage(nullptr, {}, std::nullopt);
            m_content->setParent(this);
            break;
        }
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("remote-list-rows"));
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const Json& row : m_rows) {
            // A builder may return null to leave a row out.
            if (QWidget* view = m_rowBuilder ? m_rowBuilder(row) : nullptr)
                column->addWidget(view);
        }
        break;
    }
    m_layout->addWidget(m_content);
    m_content->show();
}

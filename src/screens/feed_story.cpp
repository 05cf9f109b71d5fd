#include "screens/feed_story.h"

#include "core/api.h"
#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/post_card.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/navigator.h"
#include "widgets/theme_follow.h"
#include "widgets/view_disposal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

constexpr std::chrono::hours storyLife{24};

// The stories' positions: one rounded segment each, the shown one in the primary colour.
class PositionBar : public QWidget
{
public:
    explicit PositionBar(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("story-position"));
        setFixedHeight(4);
    }

    void set(int count, int index)
    {
        m_count = count;
        m_index = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_count <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const AppTheme theme = currentTheme(this);
        const double gap = 2;
        const double width = (this->width() - gap * (m_count - 1)) / m_count;
        for (int i = 0; i < m_count; ++i) {
            // The bar runs with the reading direction, as the story strip does.
            const int slot = layoutDirection() == Qt::RightToLeft ? m_count - 1 - i : i;
            painter.setBrush(i == m_index ? theme.scheme.primary : theme.scheme.outlineVariant);
            painter.drawRoundedRect(QRectF(slot * (width + gap), 0, width, 4), 2, 2);
        }
    }

private:
    int m_count = 0;
    int m_index = 0;
};

// Each chevron stands at the row's outer side, pointing the way its button moves on the screen.
EdgeIconButton* stepButton(
    EdgeIconButton::Edge edge, char16_t glyph, const QString& key, QWidget* parent)
{
    auto* button = new EdgeIconButton(edge, parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("outlined"));
    followTheme(button, [button, glyph](const AppTheme& theme) {
        button->setDirectedGlyph(glyph, theme.scheme.primary, 18);
    });
    // The page keeps the focus, so the arrow keys step on after a click; a focused button would
    // hand the focus out of the page when it is disabled at either end.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

std::optional<Instant> storyExpiry(const Json& post)
{
    if (const std::optional<std::string> expires = stringAt(post, "story_expires_at")) {
        if (std::optional<Instant> instant = parseInstant(*expires))
            return instant;
    }
    if (const std::optional<std::string> published = stringAt(post, "published_at")) {
        if (std::optional<Instant> instant = parseInstant(*published))
            return *instant + storyLife;
    }
    return std::nullopt;
}

StoryViewer::StoryViewer(AppController& controller, Json group, Changed onChanged,
    AppLifecycle* lifecycle, const Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_group(object(group))
    , m_onChanged(std::move(onChanged))
    , m_lifecycle(lifecycle ? lifecycle : new AppLifecycle(this))
    , m_clock(clock ? *clock : systemClock())
    , m_stories(sharedPosts(valueAt(m_group, "posts")))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("story-viewer"));
    setFocusPolicy(Qt::StrongFocus);
    m_timer->setObjectName(QStringLiteral("story-expiry"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &StoryViewer::expire);
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &StoryViewer::lifecycleChanged);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 12);
    column->setSpacing(12);
    m_bar = new PositionBar(content);
    column->addWidget(m_bar);
    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("story-body"));
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_previous = stepButton(
        EdgeIconButton::Edge::start, Icons::chevronLeft, QStringLiteral("story-previous"), content);
    m_counter = new QLabel(content);
    m_counter->setObjectName(QStringLiteral("story-counter"));
    m_counter->setLayoutDirection(Qt::LeftToRight);
    m_next = stepButton(
        EdgeIconButton::Edge::end, Icons::chevronRight, QStringLiteral("story-next"), content);
    row->addWidget(m_previous);
    row->addWidget(m_counter);
    row->addWidget(m_next);
    row->addStretch();
    column->addLayout(row);
    // The buttons are not mirrored: Previous always goes back in the list.
    connect(m_previous, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { move(1); });
    // The keys work wherever the focus is inside the page (a clicked button, a control of the
    // card); a text field keeps its own arrows, as it claims them before any shortcut.
    const auto key = [this](Qt::Key pressed, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(pressed), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(Qt::Key_Escape, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this);
    });
    key(Qt::Key_Left, [this] { move(layoutDirection() == Qt::RightToLeft ? 1 : -1); });
    key(Qt::Key_Right, [this] { move(layoutDirection() == Qt::RightToLeft ? -1 : 1); });

    m_page = new AppPage(content, this);
    m_page->setTitle(
        qstr(personName(object(valueAt(m_group, "author")), m_controller.account()).value_or("")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    load();
}

StoryViewer::~StoryViewer()
{
    m_timer->stop();
}

QCoro::Task<void> StoryViewer::open(
    QWidget* context, AppController& controller, Json group, Changed onChanged)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    QCoro::Task<Json> shown
        = navigator->push(new StoryViewer(controller, std::move(group), std::move(onChanged)));
    co_await std::move(shown);
}

const FeedSession& StoryViewer::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

QCoro::Task<void> StoryViewer::load()
{
    return read(false);
}

QCoro::Task<void> StoryViewer::reread()
{
    return read(true);
}

QCoro::Task<void> StoryViewer::read(bool keepShown)
{
    const int generation = ++m_generation;
    m_timer->stop();
    m_expiry.reset();
    m_error = nullptr;
    if (!keepShown || !m_card) {
        m_loading = true;
        m_post.reset();
        render();
    }

    QPointer<StoryViewer> self(this);
    std::exception_ptr failure;
    try {
        if (m_stories.empty())
            throw ApiFailure("not_found", 404);
        const Json& story = *m_stories[size_t(m_index)];
        const Json id = valueAt(story, "id");
        QCoro::Task<Json> read = session().get(apiPath({"social", "posts", textOf(id)}));
        const Json reply = object(co_await std::move(read));
        if (!self)
            co_return;
        const std::optional<Instant> expiry = storyExpiry(reply);
        if (valueAt(reply, "id") != id || !expiry || *expiry <= m_clock.now())
            throw ApiFailure("story_ended", 404);
        if (generation == m_generation) {
            m_post = sharedPost(reply);
            arm(*expiry);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    m_error = failure;
    if (failure)
        m_post.reset();
    m_loading = false;
    render();
}

void StoryViewer::arm(Instant expiry)
{
    m_expiry = expiry;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(expiry - m_clock.now());
    m_timer->start(std::chrono::milliseconds(
        std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max())));
}

void StoryViewer::expire()
{
    if (!m_expiry)
        return;
    // A long wait is taken in steps; the clock decides when the story is over.
    if (*m_expiry > m_clock.now()) {
        arm(*m_expiry);
        return;
    }
    m_expiry.reset();
    m_post.reset();
    m_error = std::make_exception_ptr(ApiFailure("story_ended", 404));
    render();
}

void StoryViewer::lifecycleChanged()
{
    if (m_lifecycle->resumed()) {
        load();
        return;
    }
    m_timer->stop();
    m_expiry.reset();
    ++m_generation;
    m_post.reset();
    m_loading = true;
    render();
}

void StoryViewer::move(int step)
{
    const int target = m_index + step;
    if (target < 0 || target >= int(m_stories.size()))
        return;
    m_index = target;
    render();
    load();
}

void StoryViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

PostCard::Options StoryViewer::cardOptions()
{
    PostCard::Options options;
    QPointer<StoryViewer> self(this);
    options.onChanged = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        Changed changed = self->m_onChanged;
        QCoro::Task<void> reading = self->reread();
        co_await std::move(reading);
        if (changed) {
            QCoro::Task<void> refreshed = changed();
            co_await std::move(refreshed);
        }
    };
    options.interactive = true;
    options.lowData = true;
    options.repliesOpen = false;
    options.canReply = true;
    options.depth = 0;
    return options;
}

void StoryViewer::render()
{
    const int count = int(m_stories.size());
    static_cast<PositionBar*>(m_bar)->set(count, m_index);
    m_previous->setText(ft("common.previous"));
    m_next->setText(ft("common.next"));
    m_previous->setEnabled(m_index >= 1);
    m_next->setEnabled(m_index + 1 < count);
    m_counter->setText(formatPosition(m_index + 1, count, interfaceLanguage()));

    // The same story read again goes to the card that shows it.
    if (!m_loading && !m_error && m_post && m_card && postId(*m_card->post()) == postId(*m_post)) {
        m_card->setPost(m_post, cardOptions());
        return;
    }
    // A control of the old story may hold the focus: keep it in the page, where the keys work.
    if (m_shown && m_shown->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Later, not now: its "Try again" may still be in its click.
    deleteViewLater(m_shown);
    // Its card goes with it: a story read again must not be handed to it.
    m_card = nullptr;
    if (m_loading) {
        m_shown = new ProgressIndicator;
        m_shown->setObjectName(QStringLiteral("story-loading"));
        m_body->addWidget(m_shown, 0, Qt::AlignCenter);
        return;
    }
    if (!m_error && m_post) {
        QScrollArea* scroll = plainScrollArea();
        scroll->setObjectName(QStringLiteral("story-scroll"));
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        // The card takes the height its width asks for; the stretch below keeps it at the top.
        column->addStretch();
        auto* card = new PostCard(m_controller, m_post, cardOptions(), holder);
        m_card = card;
        // One width for every story, whatever it holds.
        card->setMaximumWidth(680);
        addCentred(row, card);
        scroll->setWidget(holder);
        m_shown = scroll;
        m_body->addWidget(m_shown);
        return;
    }
    std::optional<QString> message;
    try {
        if (m_error)
            std::rethrow_exception(m_error);
    } catch (const ApiFailure& failure) {
        if (failure.status() == 404)
            message = ft("common.storyEnded");
    } catch (...) { }
    auto* state = new StateMessage(m_error, [this] { load(); }, message);
    state->setObjectName(QStringLiteral("story-message"));
    m_shown = state;
    // The body's room to spare goes above and below it.
    m_body->addWidget(m_shown, 0, Qt::AlignVCenter);
}

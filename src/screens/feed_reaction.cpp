#include "screens/feed_reaction.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/elided.h"
#include "widgets/feed_bits.h"
#include "widgets/profile_image.h"
#include "widgets/salah_workspace.h"
#include "widgets/style_property.h"
#include "widgets/theme_follow.h"
#include "widgets/touch_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace {

struct Kind
{
    std::string_view kind;
    std::string_view suffix;
    const char16_t* emoji;
};

constexpr Kind kinds[] = {
    {"ameen", "ameen", u"\U0001F932"},
    {"dua", "dua", u"\U0001F932"},
    {"thank_you", "jazakallah", u"\U0001F91D"},
    {"subhanallah", "subhanallah", u"\u2728"},
    {"alhamdulillah", "alhamdulillah", u"\U0001F33F"},
    {"mashaallah", "mashaallah", u"\u2B50"},
    {"respect", "respect", u"\U0001F90D"},
    {"sympathy", "sympathy", u"\U0001F54A\uFE0F"},
    {"encouragement", "accept", u"\U0001F932"},
    {"helpful", "goodContent", u"\U0001F33F"},
    {"allahu_akbar", "allahuAkbar", u"\u261D\uFE0F"},
    {"love", "love", u"\u2764\uFE0F"},
    {"inspired", "inspired", u"\U0001F4A1"},
    {"bismillah", "bismillah", u"\U0001F331"},
    {"inshaallah", "inshaallah", u"\U0001F319"},
};

const Kind& kindOf(std::string_view kind)
{
    for (const Kind& known : kinds) {
        if (known.kind == kind)
            return known;
    }
    return kinds[0];
}

bool knownKind(std::string_view kind)
{
    return std::any_of(
        std::begin(kinds), std::end(kinds), [kind](const Kind& k) { return k.kind == kind; });
}

QString labelOf(std::string_view kind)
{
    return reactionEmoji(kind) + QStringLiteral("  ") + reactionText(kind);
}

// A button drawn around a row of its own (the label with the chevron or the spinner): its size
// is the row's, where a push button would measure only a text of its own, which it has none of.
class RowButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
    }
    // As narrow as the row allows: its label is cut short with an ellipsis on a card too narrow
    // for the whole of it (a long expression at a large text size), rather than widen the card.
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize().expandedTo(minimumSize())
                        : QPushButton::minimumSizeHint();
    }
};

// Shows `text`, which leads with an emoji, from the interface's faces with the colour emoji one
// among them. A view styled before it joins the window keeps the application's single system
// face, which draws some emoji (a star, a heart) in plain black.
template <typename View> void showWithEmoji(View* view, const QString& text)
{
    QFont faces;
    faces.setFamilies(familiesForText(text, QStringLiteral("Noto Sans")));
    view->setFont(faces);
    if constexpr (std::is_same_v<View, ElidedLabel>)
        view->setWholeText(text);
    else
        view->setText(text);
}

} // namespace

const std::vector<std::string_view>& reactionKinds()
{
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> list;
        for (const Kind& kind : kinds)
            list.push_back(kind.kind);
        return list;
    }();
    return all;
}

QString reactionEmoji(std::string_view kind)
{
    return QString::fromUtf16(kindOf(kind).emoji);
}

QString reactionText(std::string_view kind)
{
    return ft(std::string("common.post.reaction.") + std::string(kindOf(kind).suffix));
}

FeedReaction::FeedReaction(
    AppController& controller, PostMap post, PostChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_post(std::move(post))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("post-reaction"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_button = new RowButton(this);
    m_button->setObjectName(QStringLiteral("post-reaction-button"));
    // The ground of a reaction of one's own, in the theme of the page the post is shown in (it
    // is made before it is put in one).
    m_button->setProperty("reacted", false);
    themedStyleSheet(m_button, [](const AppTheme& theme) {
        const ColorScheme& scheme = theme.scheme;
        const QColor fill
            = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        return QStringLiteral("QPushButton#post-reaction-button { border: 1px solid %1;"
                              " border-radius: 14px; background: transparent; }"
                              " QPushButton#post-reaction-button[reacted=\"true\"] {"
                              " background: %2; }")
            .arg(scheme.outlineVariant.name(QColor::HexArgb), fill.name(QColor::HexArgb));
    });
    m_button->setMinimumHeight(48);
    // A push button takes at least its whole label; this one may take less, its label cut.
    m_button->setSizePolicy(QSizePolicy::Preferred, m_button->sizePolicy().verticalPolicy());
    auto* inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(12, 10, 12, 10);
    inside->setSpacing(4);
    m_label = new ElidedLabel(QString(), m_button);
    m_label->setObjectName(QStringLiteral("post-reaction-label"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_label);
    m_chevron = iconLabel(Icons::expandMore, 18, std::nullopt, m_button);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_chevron);
    // The spinner and the failure's line are made when first needed: a feed's every card has
    // this button, and hardly one of them is ever busy or failed.
    connect(m_button, &QPushButton::clicked, this, &FeedReaction::openMenu);
    column->addWidget(m_button, 0, Qt::AlignLeading);
    m_failureColumn = column;
    render();
}

std::vector<std::string> FeedReaction::offered() const
{
    std::vector<std::string> list;
    const Json& choices = valueAt(*m_post, "reaction_choices");
    if (!choices.is_array())
        return list;
    for (const Json& choice : choices) {
        if (choice.is_string() && knownKind(choice.get<std::string>()))
            list.push_back(choice.get<std::string>());
    }
    return list;
}

void FeedReaction::render()
{
    const std::vector<std::string> kinds = offered();
    if (kinds.empty()) {
        m_button->hide();
        if (m_failureText)
            m_failureText->hide();
        setFixedSize(0, 0);
        return;
    }
    const std::optional<std::string> mine = stringAt(*m_post, "my_reaction");
    std::string shownKind = kinds.front();
    if (mine)
        shownKind = *mine;
    else if (std::find(kinds.begin(), kinds.end(), "ameen") != kinds.end())
        shownKind = "ameen";
    // A post first read without a kind this control knows may bring some when read again.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_button->show();
    showWithEmoji(m_label, labelOf(shownKind));
    m_chevron->setVisible(!m_busy);
    if (m_busy && !m_spinner) {
        m_spinner = new ProgressIndicator(16, m_button);
        m_button->layout()->addWidget(m_spinner);
    }
    if (m_spinner)
        m_spinner->setVisible(m_busy);
    m_button->setEnabled(!m_busy);
    m_button->setToolTip(ft("common.post.reaction.chooseExpression"));
    setStyleProperty(m_button, "reacted", bool(mine));
    // Not placed in its row yet, or squeezed under its least while the control was hidden, the
    // label shows the whole expression rather than none of it; its next place cuts it as needed.
    if (!m_label->testAttribute(Qt::WA_Resized)
        || m_label->width() < m_label->minimumSizeHint().width())
        m_label->setText(m_label->fullText());
    if (m_failure && !m_failureText) {
        m_failureText = feedLabel(QStringLiteral("post-reaction-failure"), this);
        if (m_failureColumn)
            m_failureColumn->addWidget(m_failureText);
    }
    if (m_failureText)
        m_failureText->setVisible(bool(m_failure));
    if (m_failure) {
        m_failureText->setText(failureText(m_failure));
        paintAsError(m_failureText);
    }
}

void FeedReaction::openMenu()
{
    if (m_busy)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("post-reaction-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Items as tall as a touch target, as the button is.
    touchMenu(menu);
    const std::optional<std::string> mine = stringAt(*m_post, "my_reaction");
    for (const std::string& kind : offered()) {
        QAction* item = menu->addAction(labelOf(kind));
        item->setData(qstr(kind));
        item->setCheckable(true);
        item->setChecked(mine == kind);
        connect(item, &QAction::triggered, this, [this, kind] { react(kind); });
    }
    // Under the button, or over it when the window has no room below and more above: the menu
    // is kept on the screen by itself, not in the window. Opened without a nested event loop; it
    // closes by itself on a choice or a click outside.
    // Its start edge on the button's: the right one in a right-to-left interface.
    const QRect window(m_button->window()->mapToGlobal(QPoint(0, 0)), m_button->window()->size());
    const int start = isRightToLeft() ? m_button->width() - menu->sizeHint().width() : 0;
    const QPoint below = m_button->mapToGlobal(QPoint(start, m_button->height()));
    const QPoint top = m_button->mapToGlobal(QPoint(start, 0));
    const int height = menu->sizeHint().height();
    const bool over = below.y() + height > window.bottom() + 1
        && top.y() - window.top() > window.bottom() + 1 - below.y();
    menu->popup(over ? QPoint(top.x(), top.y() - height) : below);
}

void FeedReaction::placeFailureLine(QBoxLayout* column)
{
    m_failureColumn = column;
    if (m_failureText) {
        layout()->removeWidget(m_failureText);
        column->addWidget(m_failureText);
        render();
    }
}

void FeedReaction::setPost(PostMap post, PostChanged onChanged)
{
    m_post = std::move(post);
    m_onChanged = std::move(onChanged);
    render();
}

QCoro::Task<void> FeedReaction::react(std::string kind)
{
    if (m_busy)
        co_return;
    const bool same = stringAt(*m_post, "my_reaction") == kind;
    m_busy = true;
    m_failure = nullptr;
    render();
    if (!m_session)
        m_session.emplace(m_controller);
    const FeedSession session = *m_session;
    const PostMap post = m_post;
    const PostChanged onChanged = m_onChanged;
    QPointer<FeedReaction> self(this);
    std::exception_ptr failure;
    try {
        const std::string path = apiPath({"social", "posts", postId(*post), "reactions"});
        if (same) {
            QCoro::Task<Json> removing = session.write("DELETE", path, Json::object());
            co_await std::move(removing);
        } else {
            QCoro::Task<Json> setting
                = session.write("POST", path, Json::object(), Json{{"kind", kind}});
            const Json reply = object(co_await std::move(setting));
            if (valueAt(reply, "kind") != Json(kind))
                throw ApiFailure("invalid_response", 502);
        }
        if (self) {
            // Into the map the card holds now: it may have read the post again meanwhile.
            (*self->m_post)["my_reaction"] = same ? Json() : Json(kind);
            render();
            if (onChanged) {
                QCoro::Task<void> reread = onChanged();
                co_await std::move(reread);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_failure = failure;
    m_busy = false;
    render();
}

ReactionPeople::ReactionPeople(AppController& controller, std::string postId, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_postId(std::move(postId))
{
    setObjectName(QStringLiteral("reaction-people"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(8);
    m_chipSlot = new QWidget(body);
    new QVBoxLayout(m_chipSlot);
    m_chipSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipSlot);
    m_progress = thinProgressBar(QStringLiteral("reaction-people-loading"), body);
    column->addWidget(m_progress);
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    m_rows = new QWidget(body);
    m_rows->setObjectName(QStringLiteral("reaction-people-rows"));
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    m_limited = feedLabel(QStringLiteral("reaction-people-limited"), body);
    column->addWidget(m_limited);
    column->addStretch();
    SalahFormFrame::Parts parts;
    parts.body = body;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    render();
    load();
}

QCoro::Task<void> ReactionPeople::open(
    QWidget* context, AppController& controller, std::string postId)
{
    QCoro::Task<Json> shown = salahPanel(context, new ReactionPeople(controller, postId));
    co_await std::move(shown);
}

void ReactionPeople::choose(std::optional<std::string> kind)
{
    m_filter = std::move(kind);
    load();
}

QCoro::Task<void> ReactionPeople::load()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_failure = nullptr;
    render();
    if (!m_session)
        m_session.emplace(m_controller);
    Json query = {{"limit", 100}};
    if (m_filter)
        query["kind"] = *m_filter;
    QPointer<ReactionPeople> self(this);
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<Json> reading = m_session->get(
            apiPath({"social", "posts", m_postId, "reactions"}), std::move(query));
        reply = object(co_await std::move(reading));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (failure)
        m_failure = failure;
    else
        m_reply = std::move(reply);
    m_loading = false;
    render();
}

void ReactionPeople::render()
{
    m_frame->setTitle(ft("common.post.reactionsTitle"));
    // Later, not now: the chip whose press led here may still be in its click.
    if (m_chips) {
        m_chips->hide();
        m_chips->setObjectName(QString());
        m_chips->deleteLater();
    }
    m_chips = new ChipRow(m_chipSlot);
    m_chips->setObjectName(QStringLiteral("reaction-people-chips"));
    m_chipSlot->layout()->addWidget(m_chips);
    // A count that is not a whole number from 0 up counts as absent: the total as 0, a kind's
    // count as none.
    constexpr std::int64_t none = 0;
    auto* all = new QPushButton(buttonText(ft(
        "common.post.allReactions", {{"count", integerAt(m_reply, "total", none).value_or(0)}})));
    all->setObjectName(QStringLiteral("reaction-chip-all"));
    all->setProperty("variant", QStringLiteral("chip"));
    all->setCheckable(true);
    all->setChecked(!m_filter);
    connect(all, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    m_chips->add(all);
    for (const Json& item : objects(valueAt(m_reply, "breakdown"))) {
        const std::string kind = textOf(valueAt(item, "kind"));
        // A whole number in the interface's digits, as the "All" chip writes its total.
        // A count the service sends as text is its own words and shows as they came, kept to
        // their own span; a number that is not whole or out of range counts as none.
        const Json& count = valueAt(item, "count");
        const auto whole = integerAt(item, "count", none);
        const QString countText = whole ? formatInteger(*whole, interfaceLanguage())
            : count.is_string()         ? isolated(qstr(count.get<std::string>()))
                                        : QString();
        auto* chip = new QPushButton;
        showWithEmoji(chip,
            buttonText(reactionEmoji(kind) + QLatin1Char(' ') + reactionText(kind) + partSeparator()
                + countText));
        chip->setObjectName(QStringLiteral("reaction-chip-") + qstr(kind));
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(m_filter == kind);
        connect(chip, &QPushButton::clicked, this, [this, kind] { choose(kind); });
        m_chips->add(chip);
    }

    m_progress->setVisible(m_loading);
    const Json people = objects(valueAt(m_reply, "people"));
    if (m_failure) {
        m_message->set(QStringLiteral("reaction-people-error"), m_failure, [this] { load(); });
    } else if (!m_loading && people.empty()) {
        m_message->set(QStringLiteral("reaction-people-empty"), nullptr, {},
            ft("common.post.noReactionsYet"));
    } else {
        m_message->clear();
    }
    for (QWidget* row : m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete row;
    int index = 0;
    for (const Json& person : people) {
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("reaction-person-%1").arg(index++));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        line->addWidget(userAvatar(m_controller, person));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainTextLabel(qstr(stringAt(person, "display_name").value_or("")), row);
        name->setObjectName(QStringLiteral("reaction-person-name"));
        // A long name wraps inside the panel rather than widen the row past its edge.
        name->setWordWrap(true);
        texts->addWidget(name);
        const std::string kind = textOf(valueAt(person, "kind"));
        auto* expression = new QLabel(row);
        showWithEmoji(expression, reactionEmoji(kind) + QLatin1Char(' ') + reactionText(kind));
        expression->setObjectName(QStringLiteral("reaction-person-kind"));
        expression->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(expression);
        line->addLayout(texts, 1);
        m_rows->layout()->addWidget(row);
    }
    m_limited->setText(::tr(QStringLiteral("Showing the first 100 responses.")));
    m_limited->setVisible(people.size() == 100);
}

#include "screens/post_card.h"

#include "core/api.h"
#include "core/number_format.h"
#include "core/settled.h"
#include "core/controller.h"
#include "core/date_text.h"
#include "core/feed_copy.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/feed_actions.h"
#include "screens/feed_compose.h"
#include "screens/feed_replies.h"
#include "screens/feed_report.h"
#include "screens/public_profile.h"
#include "screens/save_form.h"
#include "widgets/common.h"
#include "widgets/elided.h"
#include "widgets/follow_control.h"
#include "widgets/post_content.h"
#include "widgets/post_media.h"
#include "widgets/profile_image.h"
#include "widgets/profile_titles.h"
#include "widgets/salah_workspace.h"
#include "widgets/scaled_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

const std::array<std::string_view, 5> followStates{
    "none", "requested", "accepted", "declined", "blocked"};

// The author's avatar or name as a link to their page; without a page to open it only shows.
class PersonLink : public SurfaceButton
{
public:
    PersonLink(const QString& key, QWidget* content, bool live, QWidget* parent)
        : SurfaceButton(parent)
    {
        setObjectName(key);
        setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(live ? Qt::TabFocus : Qt::NoFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        passClicksThrough();
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override { }
};

QLabel* smallText(const QString& text, const QString& key, QWidget* parent)
{
    auto* label = plainTextLabel(text, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    setScaledPixelSize(label, 12);
    return label;
}

QPushButton* textButton(const QString& text, const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(text), parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

// A notice in place of a repost that cannot be shown.
StateMessage* repostNotice(std::string_view key, QWidget* parent)
{
    auto* notice = new StateMessage(nullptr, {}, ft(key), parent);
    notice->setObjectName(QStringLiteral("post-repost-notice"));
    return notice;
}

// A write through the card's guard, then the owner's re-read, in one busy span. Everything is
// taken by value: the card may be gone by the time the reply arrives.
QCoro::Task<void> writeThenReread(FeedSession session, std::string method, std::string path,
    Json body, PostCard::Changed onChanged)
{
    QCoro::Task<Json> sent = session.write(std::move(method), std::move(path), std::move(body));
    co_await std::move(sent);
    if (onChanged) {
        QCoro::Task<void> reread = onChanged();
        co_await std::move(reread);
    }
}

} // namespace

QString hashTag(const QString& tag)
{
    // Isolated, so a tag in one direction reads the same in a line of the other.
    return QChar(0x2068) + QStringLiteral("#") + tag + QChar(0x2069);
}

PostCard::PostCard(AppController& controller, PostMap post, Options options, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_post(std::move(post))
    , m_options(std::move(options))
    , m_replies(m_options.repliesOpen)
{
    setObjectName(QStringLiteral("post-card-") + qstr(postId(*m_post)));
    setProperty("variant", QStringLiteral("card"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 14, 16, 10);
    m_layout->setSpacing(8);

    // The replies' slot, the error's and the busy line are made when first needed: a feed shows
    // none of them on most of its cards, and every widget costs the card its own style rules.
    build();
    // The signed-in author's new name shows at once, as their new picture does.
    connect(&controller, &AppController::changed, this, [this] {
        if (postName(*m_post, m_controller.languageCode(), m_controller.account()) != m_builtName)
            build();
    });
}

void PostCard::placeBelowContent(QWidget* widget, QWidget* before)
{
    m_layout->insertWidget(before ? m_layout->indexOf(before) : m_layout->count(), widget);
}

void PostCard::setPost(PostMap post, Options options)
{
    const bool same = post == m_post && options.lowData == m_options.lowData
        && options.interactive == m_options.interactive && options.depth == m_options.depth;
    m_post = std::move(post);
    m_options = std::move(options);
    if (!same || m_builtLanguage != m_controller.languageCode())
        build();
    else
        renderReplies();
}

bool PostCard::shows(std::string_view part) const
{
    return postShows(*m_post, part);
}

const FeedSession& PostCard::session()
{
    // Made at the first write, so it guards the account and session of that moment.
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

bool PostCard::personLink() const
{
    const Json& post = *m_post;
    return m_options.interactive && !flagSet(post, "anonymous") && !postByPage(post)
        && personIdentifier(postAuthor(post));
}

void PostCard::openAuthor()
{
    if (!personLink())
        return;
    openPerson(this, m_controller, qstr(*personIdentifier(postAuthor(*m_post))));
}

void PostCard::build()
{
    m_builtLanguage = m_controller.languageCode();
    // The old content goes only once the new one is built: the poll moves across.
    QWidget* const previous = m_content;
    // A view that moves across would hand the keyboard focus on as it leaves the old content, to
    // the next view in the chain, and a list around the card would scroll there: the card holds
    // the focus meanwhile and gives it back.
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool holding = focused && previous && previous->isAncestorOf(focused);
    // A control made anew (Reply, Save, the menu) is found again by its name.
    const QString focusedName = holding ? focused->objectName() : QString();
    if (holding)
        setFocus(Qt::OtherFocusReason);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const Json& post = *m_post;

    column->addWidget(makeHeader(m_content));
    column->addWidget(new PostContent(m_controller, m_post, m_content));
    const Json media = objects(valueAt(post, "media"));
    if (!media.empty() && (shows("media") || shows("player"))) {
        // The same media view takes the new list, so what the reader revealed and the picture
        // the carousel shows outlive a re-read of the post (a reaction, a reply, a follow).
        if (m_media && (m_mediaPost != postId(post) || m_media->lowData() != m_options.lowData))
            delete m_media;
        if (m_media) {
            previous->layout()->removeWidget(m_media);
            m_media->setMedia(media);
        } else {
            m_media = new FeedMedia(m_controller, media, m_options.lowData, m_content);
            m_mediaPost = postId(post);
        }
        column->addWidget(m_media);
        m_media->show();
    } else {
        delete m_media;
    }
    if (stringAt(post, "kind") == "poll" && valueAt(post, "poll").is_object() && shows("poll")) {
        // The same poll view takes the new map, so the reader's choice and vote (and a vote still
        // on its way) outlive a re-read of the post caused by another change.
        if (m_poll
            && (m_poll->postId() != postId(post) || m_poll->canVote() != m_options.interactive))
            delete m_poll;
        if (m_poll) {
            previous->layout()->removeWidget(m_poll);
            m_poll->setPoll(valueAt(post, "poll"));
        } else {
            m_poll = new FeedPoll(
                m_controller, postId(post), valueAt(post, "poll"), m_options.interactive);
        }
        column->addWidget(m_poll);
        m_poll->show();
    } else {
        delete m_poll;
    }
    if (valueAt(post, "reposted").is_object())
        column->addWidget(makeRepost(m_content));
    if (!postTags(post).empty() && shows("tags"))
        column->addWidget(makeTags(m_content));
    if (!objects(valueAt(post, "mentions")).empty())
        column->addWidget(makeMentions(m_content));
    if (flagSet(post, "story_ended"))
        column->addWidget(
            smallText(ft("common.storyEnded"), QStringLiteral("post-story-ended"), m_content));
    if (!valueAt(post, "edited_at").is_null())
        column->addWidget(
            smallText(ft("common.editedMark"), QStringLiteral("post-edited"), m_content));
    const std::int64_t reactions = postReactionCount(post);
    if (m_options.interactive && reactions > 0) {
        auto* count = textButton(ft("common.post.reactionsCount", {{"count", reactions}}),
            QStringLiteral("post-reactions"), m_content);
        connect(count, &QPushButton::clicked, this,
            [this] { ReactionPeople::open(this, m_controller, postId(*m_post)); });
        column->addWidget(count, 0, Qt::AlignLeading);
    }
    column->addWidget(makeActions(m_content));
    delete previous;
    m_layout->insertWidget(0, m_content);
    // Shown at once rather than when the layout gets round to it: until then the card would be
    // laid out without its content, and a list scrolled down to it would lose the reader's place
    // to the shorter page.
    m_content->show();
    if (holding && hasFocus()) {
        if (!focused && !focusedName.isEmpty())
            focused = m_content->findChild<QWidget*>(focusedName);
        // With nothing to hand it back to, the card keeps the focus, so that the keyboard goes
        // on from here.
        if (focused && focused->isVisibleTo(this) && focused->isEnabled())
            focused->setFocus(Qt::OtherFocusReason);
    }

    // Open replies stay as they are: they read the post by its id.
    renderReplies();
    render();
}

QWidget* PostCard::makeHeader(QWidget* parent)
{
    const Json& post = *m_post;
    const QString name = postName(post, m_controller.languageCode(), m_controller.account());
    m_builtName = name;
    const bool link = personLink();
    auto* header = new QWidget(parent);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    lines->addLayout(row);

    auto* avatar = new PersonLink(QStringLiteral("post-avatar"),
        userAvatar(m_controller, postPortrait(post), 20), link, header);
    avatar->setToolTip(plainToolTip(::tr(QStringLiteral("Profile")) + QStringLiteral(": ") + name));
    connect(avatar, &QAbstractButton::clicked, this, &PostCard::openAuthor);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // A long name is cut short rather than the follow button beside it.
    auto* nameLabel = new ElidedLabel(name);
    nameLabel->setObjectName(QStringLiteral("post-name-text"));
    // Bold body text, the size of the headline under it: at the desktop's own text size, often
    // 12 pixels, the name would read smaller than the headline. Given by a sheet, which the
    // window's sheet leaves as it is when the card is placed.
    setScaledStyleSheet(nameLabel, QStringLiteral("font-size: 14px; font-weight: 700;"));
    auto* nameLink = new PersonLink(QStringLiteral("post-name"), nameLabel, link, header);
    nameLink->setText(buttonText(name));
    nameLink->setSizePolicy(QSizePolicy::Preferred, nameLink->sizePolicy().verticalPolicy());
    connect(nameLink, &QAbstractButton::clicked, this, &PostCard::openAuthor);
    nameRow->addWidget(nameLink);

    const Json author = object(valueAt(post, "author"));
    const std::optional<std::string> userId = stringAt(author, "user_id");
    QWidget* failure = nullptr;
    const std::optional<std::string> followState = stringAt(post, "viewer_follow_state");
    const bool knownState = followState
        && std::find(followStates.begin(), followStates.end(), *followState) != followStates.end();
    if (m_options.interactive && !flagSet(post, "anonymous") && !postByPage(post)
        && !flagSet(post, "viewer_is_author") && userId && knownState) {
        const FollowControl::Refresh refresh
            = m_options.onFollowChanged ? m_options.onFollowChanged : m_options.onChanged;
        // The same control in the new header: a follow on its way still lands on the card, and
        // the reason the last one failed still shows.
        if (m_follow) {
            m_follow->setParent(header);
            m_follow->update(m_controller, *userId, *followState, refresh);
        } else {
            m_follow
                = new FollowControl(m_controller, *userId, *followState, refresh, true, header);
        }
        nameRow->addWidget(m_follow);
        // Beside the name its failure would stand in a narrow column and push the name down: it
        // reads across the card, under the whole header.
        failure = m_follow->takeFailureLine(header);
    } else {
        delete m_follow;
    }
    nameRow->addStretch();
    texts->addLayout(nameRow);
    if (!flagSet(post, "anonymous") && !postByPage(post))
        texts->addWidget(new ProfileTitles(author, header));

    QStringList meta;
    if (const auto published = stringAt(post, "published_at")) {
        if (const auto instant = parseInstant(*published))
            meta.append(dateTimeText(*instant, m_controller.languageCode(), ZoneDb::system()));
    }
    meta.append(::tr(postVisibilityLabel(post)));
    texts->addWidget(
        smallText(meta.join(partSeparator()), QStringLiteral("post-meta"), header));
    row->addLayout(texts, 1);

    if (m_options.interactive) {
        m_menuButton = iconButton(Icons::moreVert, QStringLiteral("post-menu"), header, 22);
        m_menuButton->setToolTip(::tr(QStringLiteral("More")));
        connect(m_menuButton, &QToolButton::clicked, this, &PostCard::openMenu);
        row->addWidget(m_menuButton, 0, Qt::AlignTop);
    }
    if (failure)
        lines->addWidget(failure);
    return header;
}

QWidget* PostCard::makeRepost(QWidget* parent)
{
    const Json repost = valueAt(*m_post, "reposted");
    if (flagSet(repost, "withdrawn"))
        return repostNotice("common.post.repostWithdrawn", parent);
    if (flagSet(repost, "unavailable") || m_options.depth >= 2)
        return repostNotice("common.post.repostUnavailable", parent);
    Options nested;
    nested.onChanged = m_options.onChanged;
    nested.interactive = false;
    nested.lowData = m_options.lowData;
    nested.depth = m_options.depth + 1;
    // A copy: the repost is drawn from what the top post carried when it was read.
    return new PostCard(m_controller, sharedPost(repost), nested, parent);
}

QWidget* PostCard::makeTags(QWidget* parent)
{
    auto* chips = new ChipRow(parent);
    chips->setObjectName(QStringLiteral("post-tags"));
    for (const std::string& tag : postTags(*m_post)) {
        const QString text = qstr(tag);
        auto* chip = new QPushButton;
        setOwnText(chip, hashTag(text));
        chip->setObjectName(QStringLiteral("post-tag-") + text);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setEnabled(bool(m_options.onTag));
        connect(chip, &QPushButton::clicked, this, [this, text] {
            if (m_options.onTag)
                m_options.onTag(text);
        });
        chips->add(chip);
    }
    return chips;
}

QWidget* PostCard::makeMentions(QWidget* parent)
{
    auto* chips = new ChipRow(parent, 0);
    chips->setObjectName(QStringLiteral("post-mentions"));
    auto* with = new QLabel(ft("common.withPeople"));
    with->setMinimumHeight(40);
    chips->add(with);
    int index = 0;
    for (const Json& person : objects(valueAt(*m_post, "mentions"))) {
        const std::optional<std::string> identifier = personIdentifier(person);
        // A long name is cut short to the card's width, whole in its tooltip.
        auto* button = new ElidedButton(qstr(stringAt(person, "display_name").value_or("")));
        button->setObjectName(QStringLiteral("post-mention-%1").arg(index++));
        button->setProperty("variant", QStringLiteral("text"));
        // Mentions lead to their people even where the card is not interactive.
        button->setEnabled(bool(identifier));
        if (identifier) {
            const QString target = qstr(*identifier);
            connect(button, &QPushButton::clicked, this,
                [this, target] { openPerson(this, m_controller, target); });
        }
        chips->add(button);
    }
    return chips;
}

QWidget* PostCard::makeActions(QWidget* parent)
{
    const Json& post = *m_post;
    auto* actions = new QWidget(parent);
    auto* column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);
    const QColor muted = currentTheme(this).scheme.onSurfaceVariant;
    if (m_options.interactive) {
        // The same control in the new row: a change on its way and the reason the last one
        // failed stay with it.
        if (m_reaction) {
            m_reaction->setParent(actions);
            m_reaction->show();
            m_reaction->setPost(m_post, m_options.onChanged);
        } else {
            m_reaction = new FeedReaction(m_controller, m_post, m_options.onChanged, actions);
        }
        row->addWidget(m_reaction);
        m_reaction->placeFailureLine(column);
        auto* reply
            = textButton(ft("common.post.replyShort"), QStringLiteral("post-reply"), actions);
        reply->setIcon(glyphIcon(Icons::chat, muted));
        connect(reply, &QPushButton::clicked, this, [this] {
            m_replies = !m_replies;
            renderReplies();
            // Opened to write: the keys go to the comment field, where a space is a space
            // rather than a second press that closes the replies again.
            if (auto* replies = qobject_cast<FeedReplies*>(m_repliesView.data()))
                replies->focusComposer();
        });
        row->addWidget(reply);
    } else {
        delete m_reaction;
    }
    row->addStretch();
    m_shareButton = nullptr;
    if (m_options.interactive && stringAt(post, "visibility") != "private") {
        m_shareButton = iconButton(Icons::share, QStringLiteral("post-share"), actions, 22);
        m_shareButton->setToolTip(ft("share.control"));
        connect(m_shareButton, &QToolButton::clicked, this,
            [this] { PostSharePanel::open(this, m_controller, m_post); });
        row->addWidget(m_shareButton);
    }
    m_saveButton
        = iconButton(flagSet(post, "viewer_saved") ? Icons::bookmark : Icons::bookmarkBorder,
            QStringLiteral("post-save"), actions, 22);
    m_saveButton->setToolTip(::tr(QStringLiteral("Save")));
    m_saveButton->setCheckable(false);
    m_saveButton->setProperty("saved", flagSet(post, "viewer_saved"));
    connect(m_saveButton, &QToolButton::clicked, this, [this] { openSaveForm(); });
    row->addWidget(m_saveButton);
    return actions;
}

void PostCard::renderReplies()
{
    const bool open = m_replies && m_options.interactive;
    if (open && m_repliesView) {
        m_repliesView->setCanReply(m_options.canReply);
    } else if (open) {
        const int limit = valueAt(*m_post, "worship_card").is_null() ? 4000 : 280;
        m_repliesView = new FeedReplies(
            m_controller, postId(*m_post), m_options.onChanged, limit, m_options.canReply);
        m_repliesView->setObjectName(QStringLiteral("post-replies"));
        m_repliesView->setProperty("limit", limit);
        if (!m_repliesSlot) {
            auto* replies = new QWidget(this);
            replies->setObjectName(QStringLiteral("post-replies-slot"));
            m_repliesSlot = new QVBoxLayout(replies);
            m_repliesSlot->setContentsMargins(0, 0, 0, 0);
            placeBelowContent(replies,
                m_errorSlot ? static_cast<QWidget*>(m_errorSlot.data()) : m_progress.data());
        }
        m_repliesSlot->addWidget(m_repliesView);
    } else if (!open && m_repliesView) {
        delete m_repliesView;
    }
    // An empty slot would still take the layout's spacing.
    if (m_repliesSlot)
        m_repliesSlot->parentWidget()->setVisible(m_repliesView && !m_repliesView->isHidden());
}

void PostCard::render()
{
    if (m_busy && !m_progress) {
        m_progress = thinProgressBar(QStringLiteral("post-busy"), this);
        placeBelowContent(m_progress, nullptr);
    }
    if (m_progress)
        m_progress->setVisible(m_busy);
    if (m_menuButton)
        m_menuButton->setEnabled(!m_busy);
    if (m_shareButton)
        m_shareButton->setEnabled(!m_busy);
    if (m_saveButton)
        m_saveButton->setEnabled(!m_busy);
    if (m_error && !m_errorSlot) {
        m_errorSlot = new MessageSlot(this);
        placeBelowContent(m_errorSlot, m_progress);
    }
    if (m_error)
        m_errorSlot->set(QStringLiteral("post-error"), m_error);
    else if (m_errorSlot)
        m_errorSlot->clear();
}

QStringList PostCard::menuEntries() const
{
    const Json& post = *m_post;
    QStringList entries;
    if (flagSet(post, "viewer_is_mentioned"))
        entries.append(QStringLiteral("Remove mention"));
    if (flagSet(post, "viewer_is_author")) {
        entries.append({QStringLiteral("Edit post"), QStringLiteral("Delete")});
    } else {
        entries.append(QStringLiteral("Report"));
        if (!valueAt(valueAt(post, "author"), "user_id").is_null())
            entries.append({QStringLiteral("Mute"), QStringLiteral("Block")});
    }
    return entries;
}

void PostCard::openMenu()
{
    if (m_busy || !m_menuButton)
        return;
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("post-menu-popup"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& entry : menuEntries()) {
        QAction* item = m_menu->addAction(::tr(entry));
        item->setData(entry);
        connect(item, &QAction::triggered, this, [this, entry] { menu(entry); });
    }
    // Opened without a nested event loop; it closes by itself on a choice or a click outside.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

QCoro::Task<void> PostCard::action(Step step)
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_error = nullptr;
    render();
    QPointer<PostCard> self(this);
    QCoro::Task<Settled> running = settled(step());
    const Settled outcome = co_await std::move(running);
    if (!self)
        co_return;
    m_error = outcome.failure;
    m_busy = false;
    render();
}

QCoro::Task<void> PostCard::menu(QString value)
{
    if (m_busy || !menuEntries().contains(value))
        co_return;
    const Json post = *m_post;
    const std::string id = postId(post);
    const Json userId = valueAt(valueAt(post, "author"), "user_id");
    QPointer<PostCard> self(this);

    if (value == QLatin1String("Edit post")) {
        QCoro::Task<void> editing = editPost();
        co_await std::move(editing);
        co_return;
    }
    if (value == QLatin1String("Report")) {
        QCoro::Task<void> reporting = ReportForm::open(this, m_controller, id, "post");
        co_await std::move(reporting);
        co_return;
    }
    if (value != QLatin1String("Remove mention")) {
        QCoro::Task<bool> asking
            = confirmDialog(this, ::tr(value), ::tr(QStringLiteral("Are you sure?")),
                ::tr(QStringLiteral("Cancel")), ::tr(QStringLiteral("Confirm")));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self)
            co_return;
    }

    std::string method = "DELETE";
    std::string path;
    Json body = Json::object();
    if (value == QLatin1String("Remove mention")) {
        path = apiPath({"social", "posts", id, "mention"});
    } else if (value == QLatin1String("Delete")) {
        path = apiPath({"social", "posts", id});
    } else if (value == QLatin1String("Mute")) {
        method = "POST";
        path = "/moderation/mutes";
        body = {{"target_type", "user"}, {"target_id", userId}};
    } else {
        method = "POST";
        path = apiPath({"moderation", "blocks", textOf(userId)});
    }
    const FeedSession guard = session();
    const Changed onChanged = m_options.onChanged;
    QCoro::Task<void> running
        = action([=] { return writeThenReread(guard, method, path, body, onChanged); });
    co_await std::move(running);
}

QCoro::Task<void> PostCard::editPost()
{
    QPointer<PostCard> self(this);
    ComposeForm::Options options;
    options.post = m_post;
    QCoro::Task<Json> editing = ComposeForm::open(this, m_controller, options);
    const Json result = co_await std::move(editing);
    if (!self || result != Json(true) || !m_options.onChanged)
        co_return;
    // The re-read shares the card's busy state and failure line.
    QCoro::Task<void> reread = action(m_options.onChanged);
    co_await std::move(reread);
}

QCoro::Task<void> PostCard::openSaveForm()
{
    if (m_busy)
        co_return;
    QPointer<PostCard> self(this);
    QCoro::Task<Json> saving
        = salahPanel(this, new SaveForm(QStringLiteral("post"), m_controller, m_post));
    co_await std::move(saving);
    // The form wrote "viewer_saved" into the shared map.
    if (self)
        build();
}

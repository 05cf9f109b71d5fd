/*
 * Drives a comment thread: it reads pages of comments, posts replies and changes, and keeps the
 * widgets in step with a few state flags. The constructor makes the fixed widgets once; render()
 * fills in their texts and enabled states from the flags, while renderComments() first rebuilds
 * the comment rows. Network work runs in coroutines that set a flag, render, wait, check that the
 * widget still lives, store the outcome and render again. Menu and reaction writes pass through
 * mutation() and replies through send(); both reload the list after a success. FeedTextEditor is a
 * separate panel whose result menu() awaits.
 */
#include "screens/feed_replies.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/feed_reaction.h"
#include "screens/feed_report.h"
#include "widgets/button_icons.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/line_fit.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/post_content.h"
#include "widgets/profile_image.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/touch_menu.h"
#include "widgets/typed_direction.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Gives an empty string when the comment has no author name; commentBox relies on that to fall
// back to another text.
QString authorName(const Json& comment)
{
    return qstr(stringAt(object(valueAt(comment, "author")), "display_name").value_or(""));
}

} // namespace

// Creates the fixed widgets without their texts, which render() sets so that they can be set again
// later. The rows are drawn once empty, then the first page is requested.
FeedReplies::FeedReplies(AppController& controller, std::string postId, PostChanged onChanged,
    int limit, bool canReply, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_postId(std::move(postId))
    , m_onChanged(std::move(onChanged))
    , m_limit(limit)
    , m_canReply(canReply)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("replies-title"));
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    header->addWidget(m_title);
    header->addStretch();
    m_sortBox = new DropDown(std::nullopt, this);
    m_sortBox->setObjectName(QStringLiteral("replies-sort"));
    // The entries stay blank here and carry the sort key as data. render() addresses them by
    // position, 0 for oldest and 1 for newest, so their order must not change.
    m_sortBox->addItem(QString(), QStringLiteral("oldest"));
    m_sortBox->addItem(QString(), QStringLiteral("newest"));
    // `activated` fires for the reader's own choice but not for setCurrentIndex, so render() can
    // set the box without starting another load.
    connect(m_sortBox, &QComboBox::activated, this,
        [this](int index) { setSort(m_sortBox->itemData(index).toString()); });
    header->addWidget(m_sortBox);
    column->addLayout(header);
    m_progress = thinProgressBar(QStringLiteral("replies-loading"), this);
    column->addWidget(m_progress);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    column->addWidget(m_list);
    m_more = feedTextButton(QStringLiteral("replies-more"), this);
    connect(m_more, &QPushButton::clicked, this, [this] { load(true); });
    column->addWidget(m_more, 0, Qt::AlignLeading);
    m_targetChip = new EdgeIconButton(EdgeIconButton::Edge::end, this);
    m_targetChip->setObjectName(QStringLiteral("replies-target"));
    m_targetChip->setProperty("variant", QStringLiteral("chip"));
    themedGlyphIcon(m_targetChip, Icons::close, &ColorScheme::onSurfaceVariant, 16);
    connect(m_targetChip, &QPushButton::clicked, this, [this] { setTarget(std::nullopt); });
    column->addWidget(m_targetChip, 0, Qt::AlignLeading);
    m_composerLabel = feedLabel(QStringLiteral("replies-composer-label"), this, true);
    column->addWidget(m_composerLabel);
    auto* composerRow = new QHBoxLayout;
    m_composer = new TextBox(this);
    followTypedDirection(m_composer);
    m_composer->setObjectName(QStringLiteral("replies-composer"));
    m_composer->setTabChangesFocus(true);
    fitLines(m_composer, 1, 6);
    composerRow->addWidget(m_composer, 1);
    m_send = feedFilledButton(QStringLiteral("replies-send"), this);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    composerRow->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(composerRow);
    m_counter = feedLabel(QStringLiteral("replies-counter"), this, true);
    m_counter->setAlignment(Qt::AlignTrailing);
    column->addWidget(m_counter);
    limitText(m_composer, m_counter, m_limit);
    // From here on a change of text runs render(), which uses m_message, m_uncertainText and
    // m_discard. They are created below, so nothing may alter the text before then.
    connect(m_composer, &QPlainTextEdit::textChanged, this, &FeedReplies::render);
    m_message = new MessageSlot(this);
    column->addWidget(m_message);
    m_uncertainText = feedLabel(QStringLiteral("replies-uncertain"), this);
    column->addWidget(m_uncertainText);
    m_discard = feedTextButton(QStringLiteral("replies-discard"), this);
    connect(m_discard, &QPushButton::clicked, this, [this] { discard(); });
    column->addWidget(m_discard, 0, Qt::AlignLeading);
    // The rows get their texts when they are built, so a change in the controller needs the rows
    // rebuilt and not just render().
    connect(&m_controller, &AppController::changed, this, &FeedReplies::renderComments);
    renderComments();
    // The returned task is dropped. QCoro starts a coroutine at once and lets it run on without
    // its task, so the loading state is already drawn when the constructor returns.
    load();
}

// Made at the first request and kept for the widget's life. The coroutines copy it into their own
// frame, so a request under way does not depend on the widget still existing.
const FeedSession& FeedReplies::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

// Text of blanks alone counts as empty, which keeps the Send button disabled and makes send()
// return.
QString FeedReplies::draft() const
{
    return m_composer->toPlainText().trimmed();
}

// Reporting is offered to everyone, editing to the author, pinning to the post's owner and
// deleting to either. An owner looking at someone else's comment gets report, pin, delete; an
// author on another's post gets report, edit, delete.
QStringList FeedReplies::menuActions(const Json& comment)
{
    QStringList actions{QStringLiteral("report")};
    const bool author = flagSet(comment, "viewer_is_author");
    const bool owner = flagSet(comment, "viewer_owns_post");
    if (author)
        actions.append(QStringLiteral("edit"));
    if (owner)
        actions.append(QStringLiteral("pin"));
    if (author || owner)
        actions.append(QStringLiteral("delete"));
    return actions;
}

// Reads one page. Without `more` it starts at offset 0 and replaces the list; with it, the page is
// joined to the comments already held. Request failures are caught and kept in m_failure, so
// callers awaiting this do not see them as exceptions.
QCoro::Task<void> FeedReplies::load(bool more)
{
    // Loads may overlap, for instance when a send finishes during one. Each takes the next number,
    // and after the wait only the load holding the latest number may store its result.
    const int generation = ++m_generation;
    m_loading = true;
    m_failure = nullptr;
    m_sendFailed = false;
    render();
    // Read before the wait, so the offset asked for and the one stored afterwards start from the
    // same number.
    const int base = more ? m_offset : 0;
    const FeedSession guard = session();
    QPointer<FeedReplies> self(this);
    Json rows;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reading = guard.get(apiPath({"social", "posts", m_postId, "comments"}),
            Json{{"limit", pageSize}, {"offset", base}, {"sort", utf8(m_sort)}});
        rows = objects(co_await std::move(reading));
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load leaves m_loading alone, because the newer one still runs and will clear
    // it. The widget is tested first, since m_generation belongs to it.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // The comments, m_offset and m_hasMore keep their values, so Load more can ask for the
        // same page again.
        m_failure = failure;
        // A send can fail while this load waits and set the flag. The message now belongs to the
        // load, so its retry must reload and not send.
        m_sendFailed = false;
    } else {
        // Counts the rows received, not those left after removing duplicates: two pages of 50
        // sharing one comment show 99 but give offset 100, the place where the next page starts.
        m_offset = base + int(rows.size());
        // A full page is taken to mean that more may follow. With exactly 100 comments the third
        // request returns no rows, and only then does Load more disappear.
        m_hasMore = rows.size() == pageSize;
        Json candidates = more ? m_comments : Json::array();
        for (const Json& row : rows)
            candidates.push_back(row);
        // The first place of an id is kept; a later row with the same id brings its content.
        Json unique = Json::array();
        // Maps an id to its index in `unique`. Offsets shift when the thread changes between
        // pages: newest first, a comment added after the first 50 pushes the row at index 49 to
        // 50, so it arrives again at the head of the next page.
        std::map<std::string, size_t> places;
        for (const Json& row : candidates) {
            const std::string id = textOf(valueAt(row, "id"));
            const auto found = places.find(id);
            if (found != places.end()) {
                unique[found->second] = row;
            } else {
                places.emplace(id, unique.size());
                unique.push_back(row);
            }
        }
        m_comments = std::move(unique);
    }
    m_loading = false;
    // After a failure the replies shown stay as they are, pictures and all: built again, their
    // pictures would be fetched during the outage and give way to initials.
    if (failure)
        render();
    else
        renderComments();
}

// Posts the draft as an answer to the post or to m_target. Returns without doing anything when
// replying is not allowed, a write is running, an earlier result is uncertain or the text is
// blank, so callers need no checks of their own.
QCoro::Task<void> FeedReplies::send()
{
    const QString text = draft();
    if (!m_canReply || m_sending || m_uncertain || text.isEmpty())
        co_return;
    m_sending = true;
    m_failure = nullptr;
    m_sendFailed = false;
    render();
    // Separates a failed write from a failure in the steps after it. Once true, sending the text
    // again would make a second comment.
    bool confirmed = false;
    Json body = {{"body", utf8(text)}};
    // A target without an id is left out of the body, and the reply then goes to the post itself.
    if (m_target && !valueAt(*m_target, "id").is_null())
        body["parent_comment_id"] = valueAt(*m_target, "id");
    const FeedSession guard = session();
    // Copied into the coroutine's frame: the callback may itself suspend, and its function object
    // must outlive that wait even if the widget is destroyed meanwhile.
    const PostChanged onChanged = m_onChanged;
    QPointer<FeedReplies> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> sending = guard.write(
            "POST", apiPath({"social", "posts", m_postId, "comments"}), std::move(body));
        // The answer has to pass confirmedId before the reply counts as made; if that throws, the
        // text and target are still in place.
        confirmedId(object(co_await std::move(sending)));
        confirmed = true;
        if (self) {
            // Clearing the text runs render() at once. m_sending is still true, so the controls
            // stay disabled until the reload and the callback are done.
            m_composer->clear();
            m_target.reset();
            render();
            QCoro::Task<void> reloading = load();
            co_await std::move(reloading);
        }
        // The widget may have been destroyed during the reload, so it is tested again.
        if (self && onChanged) {
            QCoro::Task<void> reread = onChanged();
            co_await std::move(reread);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Without an exception here m_failure is left alone, as the reload may have put its own
    // failure there.
    if (failure) {
        m_failure = failure;
        // If the write succeeds and the callback then throws, `confirmed` is true and the message
        // offers a reload. If the write itself throws, it offers to send again.
        m_sendFailed = !confirmed;
        // Locks the composer until discard(): the comment may exist although no clear answer came,
        // and a second send could double it.
        if (!confirmed && uncertainFailure(failure))
            m_uncertain = true;
    }
    // Cleared before the rebuild, because the render() at its end enables the controls according
    // to this flag.
    m_sending = false;
    renderComments();
    // The failure stands under the composer, which may be the last thing the page shows.
    if (failure)
        scrollIntoView(m_message, 16);
}

// Runs one write on an existing comment, then reloads the first page and calls the post's
// callback. It shares m_sending with send(), so one write runs at a time and a second call is
// dropped, not queued. The draft and target are untouched, and m_sendFailed stays false, so a
// failure here offers a reload.
QCoro::Task<void> FeedReplies::mutation(std::string method, std::string path, Json body, Json query)
{
    if (m_sending)
        co_return;
    m_sending = true;
    m_failure = nullptr;
    m_sendFailed = false;
    render();
    const FeedSession guard = session();
    const PostChanged onChanged = m_onChanged;
    QPointer<FeedReplies> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> writing
            = guard.write(std::move(method), std::move(path), std::move(body), std::move(query));
        co_await std::move(writing);
        if (self) {
            QCoro::Task<void> reloading = load();
            co_await std::move(reloading);
        }
        if (self && onChanged) {
            QCoro::Task<void> reread = onChanged();
            co_await std::move(reread);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_failure = failure;
    m_sending = false;
    renderComments();
}

// Carries out one menu action. The comment is taken by value because the dialogs and requests
// below suspend, and the list it came from may be replaced meanwhile.
QCoro::Task<void> FeedReplies::menu(Json comment, QString action)
{
    const std::string id = textOf(valueAt(comment, "id"));
    QPointer<FeedReplies> self(this);
    if (action == QLatin1String("report")) {
        QCoro::Task<void> reporting = ReportForm::open(this, m_controller, id, "comment");
        co_await std::move(reporting);
    } else if (action == QLatin1String("edit")) {
        QCoro::Task<Json> editing = FeedTextEditor::open(
            this, ft("common.edit"), qstr(stringAt(comment, "body").value_or("")), m_limit);
        const Json text = co_await std::move(editing);
        // A panel closed without saving gives null, which is no string, so nothing is written.
        if (self && text.is_string()) {
            QCoro::Task<void> writing = mutation(
                "PATCH", apiPath({"social", "comments", id}), Json{{"body", text}});
            co_await std::move(writing);
        }
    } else if (action == QLatin1String("pin")) {
        // Sends the opposite of the state the row was built with, which matches the Pin or Unpin
        // label shown in openMenu.
        QCoro::Task<void> writing = mutation("POST", apiPath({"social", "comments", id, "pin"}),
            Json{{"pinned", !flagSet(comment, "pinned")}});
        co_await std::move(writing);
    } else if (action == QLatin1String("delete")) {
        QCoro::Task<bool> asking = confirmDialog(this, ft("common.delete"),
            ::tr(QStringLiteral("Are you sure?")), ft("common.cancel"), ft("common.delete"));
        const bool confirmed = co_await std::move(asking);
        // The widget can go away while the question is open, and mutation() uses its members from
        // the first line.
        if (self && confirmed) {
            QCoro::Task<void> writing
                = mutation("DELETE", apiPath({"social", "comments", id}), Json::object());
            co_await std::move(writing);
        }
    }
}

// Refused during a write, since send() has already put the old target in its request and resets it
// on success. Passing nullopt, as the chip's click does, turns the reply back to the post.
void FeedReplies::setTarget(std::optional<Json> comment)
{
    if (m_sending)
        return;
    m_target = std::move(comment);
    render();
    if (m_target)
        focusComposer();
}

void FeedReplies::focusComposer()
{
    // A disabled field cannot take the focus, which is the case while sending or while a result is
    // uncertain.
    if (!m_canReply || !m_composer->isEnabled())
        return;
    m_composer->setFocus(Qt::OtherFocusReason);
    // Focus given this way moves no scroll area, as a Tab press would: on a long page the keys
    // would go to a field out of sight. Once the chip above it is laid out, every area holding
    // the field brings it in.
    QTimer::singleShot(0, m_composer, [field = m_composer] {
        // The timer has the field as its context, so this does not run once the field is
        // destroyed. The walk goes through all ancestors because scroll areas can be nested; each
        // is asked to leave 16 pixels above and below the field.
        for (QWidget* above = field->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above); area && area->widget())
                area->ensureWidgetVisible(field, 0, 16);
        }
    });
}

// render() picks the send glyph for the current layout direction, so a change of direction must
// draw it again.
void FeedReplies::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
}

void FeedReplies::setCanReply(bool canReply)
{
    if (canReply == m_canReply)
        return;
    m_canReply = canReply;
    // With the composer hidden there is no way to answer, so a chosen target would only linger
    // until replying is allowed again.
    if (!m_canReply)
        m_target.reset();
    // The Reply buttons exist only in rows built while m_canReply is true, so the rows must be
    // made anew.
    renderComments();
    render();
}

// Ignored while loading or writing, so that the order does not change under a page being read. The
// new order starts again at offset 0, as the old offset counts places in another sequence.
void FeedReplies::setSort(const QString& sort)
{
    if (m_sending || m_loading)
        return;
    m_sort = sort;
    load();
}

// The way out of the uncertain state. It is refused during a write.
QCoro::Task<void> FeedReplies::discard()
{
    if (m_sending)
        co_return;
    // Lowered before the text is cleared, because clearing runs render(), which then unlocks the
    // composer.
    m_uncertain = false;
    m_composer->clear();
    m_target.reset();
    const PostChanged onChanged = m_onChanged;
    QPointer<FeedReplies> self(this);
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    if (!self || !onChanged)
        co_return;
    // A reply that was made changed the post too (its count of comments), as a confirmed one
    // does; its card reads it again the same way.
    try {
        QCoro::Task<void> reread = onChanged();
        co_await std::move(reread);
    } catch (...) {
        // load() keeps its own failures, so what arrives here comes from the callback. The widget
        // may be gone by then, and m_failure with it.
        if (self) {
            m_failure = std::current_exception();
            render();
        }
    }
}

// Brings the fixed widgets in line with the state. It runs on each edit of the draft, so it leaves
// the comment rows standing and just switches their buttons.
void FeedReplies::render()
{
    m_title->setText(::tr(QStringLiteral("Comments")));
    m_sortBox->setItemText(0, ::tr(QStringLiteral("Oldest first")));
    m_sortBox->setItemText(1, ::tr(QStringLiteral("Newest first")));
    m_sortBox->setCurrentIndex(m_sort == QLatin1String("newest") ? 1 : 0);
    m_sortBox->setEnabled(!m_sending && !m_loading);
    m_progress->setVisible(m_loading);
    // The menu, Reply and reaction buttons in the rows share this object name, so one search
    // reaches them all. A new row button that must be locked during a write needs the same name.
    for (QWidget* control : m_list->findChildren<QWidget*>(QStringLiteral("reply-control")))
        control->setEnabled(!m_sending);
    m_more->setText(::tr(QStringLiteral("Load more")));
    m_more->setVisible(m_hasMore);
    m_more->setEnabled(!m_loading && !m_sending);

    m_targetChip->setVisible(m_canReply && m_target);
    if (m_target)
        m_targetChip->setText(
            buttonText(::tr(QStringLiteral("Reply to")) + QLatin1Char(' ') + authorName(*m_target)));
    m_targetChip->setEnabled(!m_sending);
    m_send->setIcon(readingWayGlyphIcon(0xE163, currentTheme(this).scheme.onPrimary, 20,
        layoutDirection()));
    m_composerLabel->setText(::tr(QStringLiteral("Comment")));
    for (QWidget* part : {static_cast<QWidget*>(m_composerLabel), static_cast<QWidget*>(m_composer),
             static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_counter)})
        part->setVisible(m_canReply);
    m_composer->setReadOnly(m_sending || m_uncertain);
    m_composer->setEnabled(!m_sending && !m_uncertain);
    m_send->setText(
        m_sending ? ::tr(QStringLiteral("Sending…")) : ::tr(QStringLiteral("Send")));
    m_send->setEnabled(!m_sending && !m_uncertain && !draft().isEmpty());

    // A reply that did not go through is sent again with its text and target; reloading would
    // hide the failure and leave the reply unsent. An uncertain one is checked by reloading.
    const bool resend = m_sendFailed && m_canReply && !m_uncertain && !draft().isEmpty();
    // This is decided afresh on each edit: if the reader empties the draft after a failed send,
    // `resend` turns false and the same message now retries with load().
    if (m_failure && resend)
        m_message->set(QStringLiteral("replies-error"), m_failure, [this] { send(); });
    else if (m_failure)
        m_message->set(QStringLiteral("replies-error"), m_failure, [this] { load(); });
    else
        m_message->clear();
    m_uncertainText->setText(::tr(
        QStringLiteral("The result is uncertain. Check the replies before sending again.")));
    // Neither this text nor the discard button depends on m_canReply, so the uncertain state can
    // still be cleared after the composer is hidden.
    m_uncertainText->setVisible(m_uncertain);
    m_discard->setText(::tr(QStringLiteral("Discard draft and refresh")));
    m_discard->setVisible(m_uncertain);
    m_discard->setEnabled(!m_sending);
}

// Replaces the comment rows with new ones built from m_comments, then calls render(), which also
// locks the new buttons if a write is running.
void FeedReplies::renderComments()
{
    // Later, not now: a button of a box may still be in its click.
    for (QWidget* box : m_list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The old rows live on until the event loop deletes them. Taking them out of the layout
        // and hiding them keeps them from showing beside the new ones, and blanking the names
        // keeps searches by object name from finding them.
        m_listLayout->removeWidget(box);
        box->hide();
        box->setObjectName(QString());
        for (QWidget* inside : box->findChildren<QWidget*>())
            inside->setObjectName(QString());
        box->deleteLater();
    }
    for (const Json& comment : m_comments)
        m_listLayout->addWidget(commentBox(comment, m_list));
    render();
}

// Builds one comment's row and returns the holder around it. The click handlers capture a copy of
// the comment, so they stay valid when m_comments is replaced.
QWidget* FeedReplies::commentBox(const Json& comment, QWidget* parent)
{
    const std::string id = textOf(valueAt(comment, "id"));
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("reply-") + qstr(id));
    // The rule names this one frame because style sheets reach child widgets and QLabel is a
    // QFrame: a plain QFrame rule would paint the labels inside too. darker(104) divides the
    // brightness by 1.04, so white at 255 becomes about 245.
    themedStyleSheet(box, [box](const AppTheme& theme) {
        return QStringLiteral("QFrame#%1 { background: %2; border-radius: 14px; }")
            .arg(box->objectName(), theme.scheme.surface.darker(104).name(QColor::HexArgb));
    });
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    const Json author = object(valueAt(comment, "author"));
    head->addWidget(userAvatar(m_controller, author, 16));
    const Json& given = valueAt(author, "display_name");
    // A long name is cut short rather than widening the reply past the page.
    auto* name = new ElidedLabel(given.is_null() ? ft("common.post.someone") : qstr(textOf(given)), box);
    name->setObjectName(QStringLiteral("reply-author"));
    QFont semi = name->font();
    semi.setWeight(QFont::DemiBold);
    name->setFont(semi);
    head->addWidget(name, 1);
    QToolButton* more = iconButton(Icons::moreVert, QStringLiteral("reply-control"), box, 20);
    more->setProperty("role", QStringLiteral("menu"));
    connect(more, &QToolButton::clicked, this,
        [this, comment, more] { openMenu(comment, more); });
    head->addWidget(more);
    column->addLayout(head);

    if (flagSet(comment, "pinned")) {
        QLabel* pinned = feedLabel(QStringLiteral("reply-pinned"), box, true);
        pinned->setText(::tr(QStringLiteral("Pinned reply")));
        column->addWidget(pinned);
    }
    const Json& parentId = valueAt(comment, "parent_comment_id");
    // The answered comment is looked up among those loaded. If it is on a page not yet read, or
    // its author has no name, the row says "Earlier reply".
    if (!parentId.is_null()) {
        QString parentName;
        for (const Json& other : m_comments) {
            if (valueAt(other, "id") == parentId)
                parentName = authorName(other);
        }
        QLabel* answer = feedLabel(QStringLiteral("reply-parent"), box, true);
        answer->setText(::tr(QStringLiteral("Reply to")) + QStringLiteral(": ")
            + (parentName.isEmpty() ? ::tr(QStringLiteral("Earlier reply")) : parentName));
        column->addWidget(answer);
    }
    QLabel* body = writtenBodyText(
        qstr(stringAt(comment, "body").value_or("")), std::nullopt, QStringLiteral("reply-body"));
    column->addWidget(body);
    if (!valueAt(comment, "edited_at").is_null()) {
        QLabel* edited = feedLabel(QStringLiteral("reply-edited"), box, true);
        edited->setText(ft("common.editedMark"));
        column->addWidget(edited);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    if (m_canReply) {
        QPushButton* answer = feedTextButton(QStringLiteral("reply-control"), box);
        answer->setProperty("role", QStringLiteral("answer"));
        answer->setText(ft("common.post.replyShort"));
        connect(answer, &QPushButton::clicked, this, [this, comment] { setTarget(comment); });
        actions->addWidget(answer);
    }
    QPushButton* react = feedTextButton(QStringLiteral("reply-control"), box);
    react->setProperty("role", QStringLiteral("react"));
    react->setToolTip(ft("common.post.reaction.chooseExpression"));
    // Without a reaction of the reader's own, the button shows the text for "dua".
    react->setText(reactionText(stringAt(comment, "my_reaction").value_or("dua")));
    // A text button like Reply beside it (12 pixels each side, the same height), so the two
    // stand on one line.
    connect(react, &QPushButton::clicked, this,
        [this, comment, react] { openReactions(comment, react); });
    actions->addWidget(react);
    actions->addStretch();
    column->addLayout(actions);

    // The holder gives 8 pixels above and below, so neighbouring frames stand 16 apart although
    // the list has no spacing. Adding the frame to its layout moves it under the holder, leaving
    // the holder as the direct child that renderComments() removes.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("reply-holder"));
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(0, 8, 0, 8);
    margins->addWidget(box);
    return holder;
}

// Shows the menu and returns at once, since popup() does not wait as exec() would. The menu
// therefore lives on the heap and deletes itself when closed.
void FeedReplies::openMenu(const Json& comment, QWidget* anchor)
{
    if (m_sending)
        return;
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("reply-menu-popup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Items as tall as a touch target, as the post's own reaction menu has them.
    touchMenu(popup);
    for (const QString& action : menuActions(comment)) {
        QString label;
        if (action == QLatin1String("report"))
            label = ft("moderation.report");
        else if (action == QLatin1String("edit"))
            label = ft("common.edit");
        else if (action == QLatin1String("pin"))
            label = flagSet(comment, "pinned") ? ::tr(QStringLiteral("Unpin reply"))
                                               : ::tr(QStringLiteral("Pin reply"));
        else
            label = ft("common.delete");
        QAction* item = popup->addAction(label);
        item->setData(action);
        connect(item, &QAction::triggered, this, [this, comment, action] { menu(comment, action); });
    }
    // The point (0, height) of the button is its lower left corner, so the menu opens just under
    // it.
    popup->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void FeedReplies::openReactions(const Json& comment, QWidget* anchor)
{
    if (m_sending)
        return;
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("reply-reaction-popup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Items as tall as a touch target, as the post's own reaction menu has them.
    touchMenu(popup);
    const std::string id = textOf(valueAt(comment, "id"));
    for (const std::string kind : {"dua", "ameen"}) {
        QAction* item = popup->addAction(reactionText(kind));
        item->setData(qstr(kind));
        connect(item, &QAction::triggered, this, [this, id, kind] {
            // The kind travels in the query and the body is an empty object. Going through
            // mutation() means that the reaction shown on the row comes from the reload.
            mutation("POST", apiPath({"social", "comments", id, "reactions"}), Json::object(),
                Json{{"kind", kind}});
        });
    }
    popup->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// Builds the panel around one text field. The save button is made without a parent and handed to
// the frame as its footer.
FeedTextEditor::FeedTextEditor(QString title, QString text, int limit, QWidget* parent)
    : QWidget(parent)
    , m_limit(limit)
{
    setObjectName(QStringLiteral("feed-text-editor"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_text = new TextBox(text, body);
    followTypedDirection(m_text);
    m_text->setObjectName(QStringLiteral("feed-text-editor-text"));
    m_text->setTabChangesFocus(true);
    fitLines(m_text, 4, 14);
    column->addWidget(m_text);
    m_counter = feedLabel(QStringLiteral("feed-text-editor-counter"), body, true);
    m_counter->setAlignment(Qt::AlignTrailing);
    column->addWidget(m_counter);
    limitText(m_text, m_counter, m_limit);
    // render() uses m_save, which is created on the next line, so the text must not change in
    // between.
    connect(m_text, &QPlainTextEdit::textChanged, this, &FeedTextEditor::render);
    m_save = feedFilledButton(QStringLiteral("feed-text-editor-save"), nullptr);
    connect(m_save, &QPushButton::clicked, this, [this] {
        const QString trimmed = m_text->toPlainText().trimmed();
        // Blank text is refused here as well as by the disabled button, so a saved result is a
        // non-empty, trimmed string. Closing with that value is what completes open().
        if (Navigator* navigator = Navigator::of(this); navigator && !trimmed.isEmpty())
            navigator->close(this, Json(utf8(trimmed)));
    });
    SalahFormFrame::Parts parts;
    parts.title = std::move(title);
    parts.body = body;
    parts.footer = m_save;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    render();
    m_text->setFocus();
}

QCoro::Task<Json> FeedTextEditor::open(QWidget* context, QString title, QString text, int limit)
{
    QCoro::Task<Json> shown
        = salahPanel(context, new FeedTextEditor(std::move(title), std::move(text), limit));
    co_return co_await std::move(shown);
}

// Keeps Save disabled while the text is blank. It runs once at the end of the constructor and then
// on each edit.
void FeedTextEditor::render()
{
    m_save->setText(ft("common.save"));
    m_save->setEnabled(!m_text->toPlainText().trimmed().isEmpty());
}

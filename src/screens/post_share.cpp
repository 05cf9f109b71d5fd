/*
 * Offers the ways to pass a post on: a repost, a message in a conversation, or its link through
 * sharing, clipboard, mail or a QR code. load() asks the server which internal targets the post
 * has; renderTargets() rebuilds the rows from the members and ends in render(), which sets the
 * frame, messages and visibility. Reposting, the message steps and the outside actions go through
 * run(), which lets one work at a time and keeps its failure. Once a repost or message ends with
 * an unknown result, m_uncertain holds back both, while the outside rows stay usable.
 */
#include "screens/post_share.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/share_port.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/uri_opener.h"
#include "core/url_encoding.h"
#include "core/web_origin.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/navigator.h"
#include "widgets/parts_button.h"
#include "widgets/placement.h"
#include "widgets/qr_code.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"
#include "widgets/view_disposal.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

namespace Glyph {
constexpr char16_t repeat = 0xE040;
constexpr char16_t info = 0xE88E;
constexpr char16_t copy = 0xE14D;
constexpr char16_t email = 0xE0BE;
constexpr char16_t qr = 0xEF6B;
constexpr char16_t facebook = 0xF234;
} // namespace Glyph

// Global coordinates, for use as the anchor of a share call: a 200 by 40 button whose corner is at
// (300, 500) on the screen gives the rectangle (300, 500, 200, 40).
QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// The link carries the language the app has at the time of the call: with language "en" and id
// "42" the path is /en/zezud/post/42. The id is encoded as one path segment, so its characters
// can't add further segments.
QString postPermalink(const AppController& controller, const std::string& postId)
{
    return publicWebOrigin() + QLatin1Char('/') + controller.languageCode()
        + QStringLiteral("/zezud/post/") + qstr(encodePathSegment(postId));
}

PostSharePanel::PostSharePanel(AppController& controller, PostMap post, SharePort* share,
    UriOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_post(std::move(post))
{
    setObjectName(QStringLiteral("post-share"));
    // A port or opener passed in is only borrowed and has to outlive the panel. When none is given
    // the panel makes and owns one, so m_share and m_opener are set in either case.
    if (!share) {
        m_ownShare = std::make_unique<PortalSharePort>(this);
        share = m_ownShare.get();
    }
    if (!opener) {
        m_ownOpener = std::make_unique<DesktopUriOpener>();
        opener = m_ownOpener.get();
    }
    m_share = share;
    m_opener = opener;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    m_onlyMe = feedLabel(QStringLiteral("share-only-me"), body);
    column->addWidget(m_onlyMe);
    m_normal = new QWidget(body);
    auto* normal = new QVBoxLayout(m_normal);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->setSpacing(8);
    m_nothingCounted = feedLabel(QStringLiteral("share-nothing-counted"), m_normal, true);
    normal->addWidget(m_nothingCounted);
    m_progress = thinProgressBar(QStringLiteral("share-loading"), m_normal);
    normal->addWidget(m_progress);
    m_targetsBox = new QWidget(m_normal);
    m_targetsLayout = new QVBoxLayout(m_targetsBox);
    m_targetsLayout->setContentsMargins(0, 0, 0, 0);
    normal->addWidget(m_targetsBox);
    // The words go with the repost row: the targets place them right under it, and they stay
    // (with what was typed) when the rows are drawn again.
    m_wordsBox = new QWidget(m_targetsBox);
    m_wordsBox->setObjectName(QStringLiteral("share-words-box"));
    auto* words = new QVBoxLayout(m_wordsBox);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(4);
    m_wordsLabel = feedLabel(QStringLiteral("share-words-label"), m_wordsBox, true);
    words->addWidget(m_wordsLabel);
    m_words = new TextBox(m_wordsBox);
    followTypedDirection(m_words);
    m_words->setObjectName(QStringLiteral("share-words"));
    m_words->setTabChangesFocus(true);
    // Three lines of text and 16 pixels more: a line spacing of 20 allows a height of 76.
    m_words->setMaximumHeight(m_words->fontMetrics().lineSpacing() * 3 + 16);
    m_wordsLabel->setBuddy(m_words);
    words->addWidget(m_words);
    m_wordsCounter = feedLabel(QStringLiteral("share-words-counter"), m_wordsBox, true);
    m_wordsCounter->setAlignment(Qt::AlignTrailing);
    words->addWidget(m_wordsCounter);
    limitText(m_words, m_wordsCounter, wordsLimit);
    auto* divider = new QFrame(m_normal);
    divider->setFrameShape(QFrame::HLine);
    normal->addWidget(divider);
    m_outside = new QWidget(m_normal);
    m_outsideLayout = new QVBoxLayout(m_outside);
    m_outsideLayout->setContentsMargins(0, 0, 0, 0);
    normal->addWidget(m_outside);
    column->addWidget(m_normal);
    // Placed beside m_normal rather than in it, so a failure can still be seen when render() hides
    // m_normal for a post that only its author may see.
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    m_uncertainText = feedLabel(QStringLiteral("share-uncertain"), body);
    column->addWidget(m_uncertainText);
    column->addStretch();

    SalahFormFrame::Parts parts;
    parts.body = body;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    // Draws the outside rows at once, without waiting for the server; the internal rows follow
    // when load() has its answer. m_frame must be set before this, as render() writes the title to
    // it.
    renderTargets();
    load();
}

PostSharePanel::~PostSharePanel() = default;

QCoro::Task<void> PostSharePanel::open(QWidget* context, AppController& controller, PostMap post)
{
    QCoro::Task<Json> shown = salahPanel(context, new PostSharePanel(controller, std::move(post)));
    co_await std::move(shown);
}

// Worked out at each use, so the copied text, the mail and the QR code follow the current
// language.
QString PostSharePanel::link() const
{
    return postPermalink(m_controller, postId(*m_post));
}

// Until the targets are read, the post's own visibility decides alone. After that a literal false
// in "shareable" is enough too; null does not count as false.
bool PostSharePanel::onlyMe() const
{
    return stringAt(*m_post, "visibility") == "private"
        || (m_targets && valueAt(*m_targets, "shareable") == Json(false));
}

QCoro::Task<void> PostSharePanel::load()
{
    m_loading = true;
    m_failure = nullptr;
    // Only render() here, so rows already drawn stay in place beneath the progress bar while the
    // targets are read again.
    render();
    if (!m_session)
        m_session.emplace(m_controller);
    const Json id = valueAt(*m_post, "id");
    QPointer<PostSharePanel> self(this);
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<Json> reading
            = m_session->get(apiPath({"social", "posts", postId(*m_post), "share-targets"}));
        reply = object(co_await std::move(reading));
        // Compared as JSON values, so the type has to agree as well: the number 42 does not match
        // the string "42".
        if (valueAt(reply, "post_id") != id)
            throw ApiFailure("invalid_response", 502);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed read leaves m_targets as it was, so rows from an earlier answer remain under the
    // message.
    if (failure)
        m_failure = failure;
    else
        m_targets = std::move(reply);
    m_loading = false;
    renderTargets();
}

// Takes the action by value on purpose. The action is a coroutine lambda whose captures live in
// the function object, and this copy keeps them alive until the action has finished, even if the
// button that started it is gone.
QCoro::Task<void> PostSharePanel::run(Action action, bool creates)
{
    // A second press while something runs is dropped without a message. After an uncertain result
    // only creating actions are refused.
    if (m_busy || (creates && m_uncertain))
        co_return;
    m_busy = true;
    m_failure = nullptr;
    // Redraws with the busy flag set, which disables the rows. It also schedules the pressed
    // button for deletion, so an action must not count on that button.
    renderTargets();
    if (!m_session)
        m_session.emplace(m_controller);
    // A copy held by the coroutine, so the check after the action does not need the panel to exist
    // still.
    const FeedSession guard = *m_session;
    QPointer<PostSharePanel> self(this);
    std::exception_ptr failure;
    try {
        guard.check();
        QCoro::Task<void> running = action();
        co_await std::move(running);
        // A throw here counts as a failure of the run even though the action itself has finished.
        guard.check();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_failure = failure;
        // The server may have carried out a repost or message whose answer never arrived, and
        // trying again could create it twice. Nothing in the panel resets this flag.
        if (creates && uncertainFailure(failure))
            m_uncertain = true;
    }
    // Cleared before the redraw, because renderTargets() reads it to decide which rows can be
    // pressed.
    m_busy = false;
    renderTargets();
    // The failure stands under every target, away from the row that was pressed.
    if (failure)
        scrollIntoView(m_message, 16);
}

QCoro::Task<void> PostSharePanel::repost()
{
    const QString words = m_words->toPlainText().trimmed();
    // Blank input is sent as null, not as an empty string: "  hi " becomes "hi", and three spaces
    // become null.
    const Json body = {{"body", words.isEmpty() ? Json() : Json(utf8(words))}};
    const FeedSession guard = m_session ? *m_session : FeedSession(m_controller);
    const std::string path = apiPath({"social", "posts", postId(*m_post), "repost"});
    QPointer<PostSharePanel> self(this);
    // The lambda captures copies instead of the panel, so the request and the check of its reply
    // can finish after the panel is gone; self is needed only for the flag. The redraw at the end
    // of run() then shows the row as done.
    QCoro::Task<void> running = run(
        [guard, path, body, self]() -> QCoro::Task<void> {
            QCoro::Task<Json> writing = guard.write("POST", path, body);
            confirmedId(object(co_await std::move(writing)));
            if (self)
                self->m_reposted = true;
        },
        true);
    co_await std::move(running);
}

QCoro::Task<void> PostSharePanel::pickMessage()
{
    QPointer<PostSharePanel> self(this);
    const Json id = valueAt(*m_post, "id");
    QCoro::Task<void> running = run([this, self, id]() -> QCoro::Task<void> {
        // The old choice and list go before the read, so a failed read leaves no conversations to
        // pick from. The redraw in run() came earlier and still showed them, hence another one
        // here.
        m_chosen.reset();
        m_conversations.reset();
        renderTargets();
        // m_session can be used directly, because run() creates it before it calls the action.
        QCoro::Task<Json> reading
            = m_session->get("/social/threads", Json{{"share_post_id", id}});
        const Json rows = objects(co_await std::move(reading));
        if (!self)
            co_return;
        Json eligible = Json::array();
        for (const Json& row : rows) {
            if (stringAt(row, "state") == "accepted" && flagSet(row, "share_eligible")
                && !flagSet(row, "awaiting_my_response"))
                eligible.push_back(row);
        }
        // An empty list is stored too, and differs from none: renderTargets() then says that no
        // conversation is eligible, while an unset list draws nothing.
        m_conversations = std::move(eligible);
    });
    co_await std::move(running);
}

QCoro::Task<void> PostSharePanel::send()
{
    if (!m_chosen)
        co_return;
    const Json conversations = m_conversations.value_or(Json::array());
    // The choice is looked up again in the list as it now stands; an unset list counts as empty,
    // so nothing is sent.
    const bool known = std::any_of(conversations.begin(), conversations.end(), [this](const Json& row) {
        return textOf(valueAt(row, "id")) == *m_chosen && stringAt(row, "state") == "accepted"
            && flagSet(row, "share_eligible");
    });
    if (!known)
        co_return;
    // Path and body are fixed before run() starts, so the message goes to the conversation chosen
    // at the time of the press.
    const std::string path = apiPath({"social", "threads", *m_chosen, "messages"});
    const Json body = {{"share_post_id", valueAt(*m_post, "id")}};
    QPointer<PostSharePanel> self(this);
    QCoro::Task<void> running = run(
        [this, self, path, body]() -> QCoro::Task<void> {
            QCoro::Task<Json> writing = m_session->write("POST", path, body);
            confirmedId(object(co_await std::move(writing)));
            if (!self)
                co_return;
            if (Navigator* navigator = Navigator::of(this)) {
                // The notice goes on the root page, because the panel itself is closed on the next
                // line.
                showSnackBar(navigator->rootPage(), ::tr(QStringLiteral("Sent")));
                navigator->close(this);
            }
        },
        true);
    co_await std::move(running);
}

void PostSharePanel::chooseConversation(std::optional<std::string> id)
{
    m_chosen = std::move(id);
    // Only ticks and the Send button change: the rows stay where they are, with the focus on
    // the one just ticked, rather than being made again (which moved the panel under the
    // pointer).
    const QString chosen = m_chosen ? QStringLiteral("share-conversation-") + qstr(*m_chosen)
                                    : QString();
    for (QCheckBox* box : m_targetsBox->findChildren<QCheckBox*>()) {
        // At most one box stays ticked. With nothing chosen the name is empty and matches no box,
        // so all are cleared. setChecked() does not emit clicked, so this does not call back into
        // chooseConversation().
        if (box->objectName().startsWith(QLatin1String("share-conversation-")))
            box->setChecked(box->objectName() == chosen);
    }
    // The same condition as in renderTargets(); the two must change together, or the button's
    // state would depend on which of them ran last.
    if (auto* sendButton = m_targetsBox->findChild<QPushButton*>(QStringLiteral("share-send")))
        sendButton->setEnabled(m_chosen && !m_busy && !m_uncertain);
}

void PostSharePanel::toggleQr()
{
    m_qrShown = !m_qrShown;
    renderTargets();
}

// An empty action gives a disabled row that is not connected to anything, which is how the callers
// show a target that can't be used now.
QPushButton* PostSharePanel::row(char16_t icon, const QString& key, const QString& title,
    std::function<void()> action, std::optional<QString> note, QWidget* parent)
{
    // The note breaks between its words under the title, which stands on a line of its own: a
    // long note at a large text size would otherwise widen the sheet past the window.
    auto* button = PartsButton::sentence(note.value_or(title), parent);
    if (note)
        button->setHeading(title);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    themedGlyphIcon(button, icon, &ColorScheme::onSurfaceVariant);
    button->setProperty("title", title);
    button->setProperty("note", note.value_or(QString()));
    button->setStyleSheet(QStringLiteral("text-align: left; padding-top: 12px; "
                                         "padding-bottom: 12px;"));
    button->setEnabled(bool(action));
    if (action)
        connect(button, &QPushButton::clicked, this, std::move(action));
    return button;
}

void PostSharePanel::renderTargets()
{
    // Later, not now: the row whose press led here may still be in its click.
    for (QVBoxLayout* layout : {m_targetsLayout, m_outsideLayout}) {
        // takeAt() hands over the layout item but does not delete its widget, so each is disposed
        // of separately. The words box is spared, since it is placed again below.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* view = item->widget(); view && view != m_wordsBox)
                deleteViewLater(view);
            delete item;
        }
    }
    // The QR box was among the widgets just given up for deletion, so the pointer must not keep
    // pointing to it.
    m_qr = nullptr;
    const std::string language = utf8(m_controller.languageCode());
    bool repostOffered = false;
    const bool creatable = !m_busy && !m_uncertain;
    if (m_targets) {
        for (const Json& target : objects(valueAt(*m_targets, "targets"))) {
            // Targets of other channels are skipped; the outside rows further down are fixed and
            // do not depend on the server's list.
            if (stringAt(target, "channel") != "internal")
                continue;
            const std::string name = textOf(valueAt(target, "target"));
            const QString key = QStringLiteral("share-target-") + qstr(name);
            const std::optional<QString> audience = valueAt(target, "recipients_limited_to").is_null()
                ? std::nullopt
                : std::optional<QString>(ft("share.audienceKept"));
            QWidget* entry = nullptr;
            // The enabled flag is tested along with the name, so a disabled repost or message
            // target falls through to the last branch and shows its reason with a lock.
            if (flagSet(target, "enabled") && name == "repost") {
                repostOffered = !m_reposted;
                entry = row(Glyph::repeat, key,
                    m_reposted ? ft("share.repostDone") : ft("share.repost"),
                    creatable && !m_reposted ? std::function<void()>([this] { repost(); })
                                             : std::function<void()>(),
                    audience, m_targetsBox);
                // The repost row is added here and the words box takes its place as the entry, so
                // the common addWidget() below puts the box right under it. Once reposted, the
                // disabled row is added alone.
                if (repostOffered) {
                    m_targetsLayout->addWidget(entry);
                    entry = m_wordsBox;
                }
            } else if (flagSet(target, "enabled") && name == "dm") {
                entry = row(Icons::chat, key, ft("share.dm"),
                    creatable ? std::function<void()>([this] { pickMessage(); })
                              : std::function<void()>(),
                    audience, m_targetsBox);
            } else if (flagSet(target, "enabled")) {
                entry = row(Glyph::info, key, ft("share." + name), {},
                    ::tr(QStringLiteral("This destination is not available in the mobile app yet.")),
                    m_targetsBox);
            } else {
                const std::string reason = textOf(valueAt(target, "reason_code"));
                const QString note = reason == "audience_would_widen"
                    ? ft("share.reason.audience_would_widen")
                    : capabilityReasonText(m_controller.languageCode(), reason);
                entry = row(Icons::lock, key, ft("share." + name), {}, note, m_targetsBox);
            }
            m_targetsLayout->addWidget(entry);
        }
    }
    // Outside the layout the box is still a child of m_targetsBox and would be drawn over the
    // rows, so it is hidden when no repost is offered.
    m_wordsBox->setVisible(repostOffered);
    m_wordsLabel->setText(::tr(QStringLiteral("Your words (optional)")));
    m_words->setEnabled(creatable);

    if (m_conversations) {
        if (m_conversations->empty()) {
            QLabel* none = feedLabel(QStringLiteral("share-no-conversations"), m_targetsBox);
            none->setText(ft("conversations.shareNoEligible"));
            m_targetsLayout->addWidget(none);
        }
        for (const Json& conversation : *m_conversations) {
            const std::string id = textOf(valueAt(conversation, "id"));
            auto* box = new QCheckBox(buttonText(qstr(
                stringAt(object(valueAt(conversation, "other")), "display_name").value_or(""))),
                m_targetsBox);
            box->setObjectName(QStringLiteral("share-conversation-") + qstr(id));
            // The choice is kept in m_chosen, so the tick survives a redraw; an unset choice
            // equals no id.
            box->setChecked(m_chosen == id);
            box->setEnabled(creatable);
            // Unticking the chosen box passes nullopt, which clears the choice and disables Send.
            connect(box, &QCheckBox::clicked, this, [this, id](bool ticked) {
                chooseConversation(ticked ? std::optional<std::string>(id) : std::nullopt);
            });
            m_targetsLayout->addWidget(box);
        }
        QPushButton* sendButton = feedFilledButton(QStringLiteral("share-send"), m_targetsBox);
        sendButton->setText(::tr(QStringLiteral("Send")));
        sendButton->setEnabled(m_chosen && creatable);
        connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
        m_targetsLayout->addWidget(sendButton, 0, Qt::AlignLeading);
    }

    // Only the busy flag matters here, not m_uncertain: these actions write nothing to the server,
    // so repeating one can't create a second repost or message.
    const auto outside = [this](Action action) {
        return m_busy ? std::function<void()>()
                      : std::function<void()>([this, action] { run(action); });
    };
    QPointer<PostSharePanel> self(this);
    m_outsideLayout->addWidget(row(Glyph::facebook, QStringLiteral("share-facebook"),
        ft("share.facebook"), outside([this]() -> QCoro::Task<void> {
            QCoro::Task<ShareOutcome> sharing = m_share->shareText(link(), onScreen(this));
            // An unavailable share becomes a failure that run() shows; other outcomes end without
            // a message.
            if (co_await std::move(sharing) == ShareOutcome::Unavailable)
                throw ApiFailure("share_failed", 0);
        }),
        std::nullopt, m_outside));
    m_outsideLayout->addWidget(row(Icons::share, QStringLiteral("share-copy"), ft("share.copyLink"),
        outside([this, self]() -> QCoro::Task<void> {
            QGuiApplication::clipboard()->setText(link());
            if (self)
                showSnackBar(this, ft("share.copied"));
            // There is nothing to wait for, but this line makes the lambda a coroutine, which it
            // must be to return the task run() expects.
            co_return;
        }),
        std::nullopt, m_outside));
    m_outside->findChild<QPushButton*>(QStringLiteral("share-copy"))
        ->setIcon(glyphIcon(Glyph::copy, currentTheme(this).scheme.onSurfaceVariant));
    // Made without an action because the handler needs the button itself for its anchor; it is
    // then enabled and connected by hand, under the same busy rule as the other rows.
    QPushButton* device = row(Icons::share, QStringLiteral("share-device"),
        ft("share.deviceSheet"), {}, std::nullopt, m_outside);
    if (!m_busy) {
        device->setEnabled(true);
        connect(device, &QPushButton::clicked, this, [this, device] {
            // Measured before run(), whose redraw takes this button out of the layout and
            // schedules its deletion.
            const QRect anchor = onScreen(device);
            run([this, anchor]() -> QCoro::Task<void> {
                QCoro::Task<ShareOutcome> sharing = m_share->shareText(link(), anchor);
                co_await std::move(sharing);
            });
        });
    }
    m_outsideLayout->addWidget(device);
    m_outsideLayout->addWidget(row(Glyph::email, QStringLiteral("share-email"), ft("share.email"),
        outside([this]() -> QCoro::Task<void> {
            // The link is encoded as a query value so that its own reserved characters stay inside
            // the body. No recipient is filled in.
            const QUrl mail = QUrl::fromEncoded(
                "mailto:?body=" + QByteArray::fromStdString(encodeQueryComponent(utf8(link()))),
                QUrl::StrictMode);
            QCoro::Task<bool> opening = m_opener->open(mail);
            if (!co_await std::move(opening))
                throw ApiFailure("share_failed", 0);
        }),
        std::nullopt, m_outside));
    m_outsideLayout->addWidget(row(Glyph::qr, QStringLiteral("share-qr"),
        m_qrShown ? ft("share.qrHide") : ft("share.qrShow"),
        m_busy ? std::function<void()>() : std::function<void()>([this] { toggleQr(); }),
        std::nullopt, m_outside));
    if (m_qrShown) {
        m_qr = new QWidget(m_outside);
        m_qr->setObjectName(QStringLiteral("share-qr-box"));
        auto* qrColumn = new QVBoxLayout(m_qr);
        auto* code = new QrCodeView(link(), 220, 10, m_qr);
        code->setAccessibleName(ft("share.qrAlt"));
        qrColumn->addWidget(code, 0, Qt::AlignHCenter);
        QLabel* explain = feedLabel(QStringLiteral("share-qr-explain"), m_qr, true);
        explain->setText(ft("share.qrExplain"));
        explain->setAlignment(Qt::AlignHCenter);
        qrColumn->addWidget(explain);
        QLabel* text = feedLabel(QStringLiteral("share-link"), m_qr);
        text->setText(link());
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A web address reads from left to right even when the interface runs the other way.
        text->setLayoutDirection(Qt::LeftToRight);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        qrColumn->addWidget(text);
        m_outsideLayout->addWidget(m_qr);
    }
    // Ends every redraw, so the title, the messages and the visible parts match the same state as
    // the rows.
    render();
}

void PostSharePanel::render()
{
    m_frame->setTitle(ft("share.sheet"));
    // The sheet can't be closed by its own control while an action runs.
    m_frame->setClosable(!m_busy);
    const bool only = onlyMe();
    m_onlyMe->setText(::tr(QStringLiteral("Only me")));
    m_onlyMe->setVisible(only);
    m_normal->setVisible(!only);
    m_nothingCounted->setText(ft("share.nothingCounted"));
    m_progress->setVisible(m_loading);
    if (m_failure) {
        // The retry reads the targets again; it does not repeat the action that failed. After an
        // uncertain result no retry is passed.
        m_message->set(QStringLiteral("share-error"), m_failure,
            m_uncertain ? std::function<void()>() : std::function<void()>([this] { load(); }));
    } else {
        m_message->clear();
    }
    m_uncertainText->setText(::tr(QStringLiteral(
        "The result is uncertain. Check your feed or conversation before trying again.")));
    // Depends on the flag and not on m_failure, so the warning stays when a later outside action
    // clears the failure.
    m_uncertainText->setVisible(m_uncertain);
}

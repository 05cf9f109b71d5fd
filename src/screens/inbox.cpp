/*
 * Draws the message threads, a single conversation and the notification inbox. MessagesPage and
 * NotificationsPanel hand a RemoteList a fetch, a row builder and an empty message; choosing a
 * thread pushes a ConversationPage, and the list is read again once that closes. Requests change
 * member fields and then call render(), which sets texts, visibility and enabled states from those
 * fields. Since a page can close while a request runs, the coroutines keep a QPointer to it and
 * test that before touching a member after a wait.
 */
#include "screens/inbox.h"

#include "core/controller.h"
#include "core/feed.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/url_encoding.h"
#include "screens/people_views.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/governed_text.h"
#include "widgets/navigator.h"
#include "widgets/start_margins.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <array>
#include <string_view>

namespace {

// ---------------------------------------------------------------------------------------------
// Notification sentences

struct SentenceEntry
{
    // The service's template key, matched whole. The texts are views of string literals, so the
    // table copies nothing. A sentence that names somebody holds "{name}" in all three languages,
    // each at the place its own grammar wants.
    std::string_view key;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

// Template keys and the sentences they lead to; "someone" and "fallback" close the table.
constexpr std::array<SentenceEntry, 17> sentences{{
    {"social.follow.requested", "{name} asked to follow you", "{name} আপনাকে ফলো করার অনুরোধ করেছেন",
        "{name} طلب متابعتك"},
    {"social.follow.started", "{name} followed you", "{name} আপনাকে ফলো করেছেন",
        "{name} بدأ متابعتك"},
    {"social.follow.accepted", "{name} accepted your follow request",
        "{name} আপনার ফলো অনুরোধ গ্রহণ করেছেন", "{name} قبل طلب المتابعة"},
    {"social.comment.created", "{name} replied to your post", "{name} আপনার পোস্টে উত্তর দিয়েছেন",
        "{name} رد على منشورك"},
    {"social.mention.created", "{name} named you in a post",
        "{name} একটি পোস্টে আপনার নাম উল্লেখ করেছেন", "{name} ذكرك في منشور"},
    {"social.group.accepted", "You are in {name}", "আপনি এখন {name}-এ আছেন", "أنت الآن في {name}"},
    {"social.reaction.created", "{name} sent encouragement on your post",
        "{name} আপনার পোস্টে উৎসাহ জানিয়েছেন", "{name} أرسل تشجيعًا على منشورك"},
    {"social.message.requested", "{name} asked to start a conversation",
        "{name} আলাপ শুরু করার অনুরোধ করেছেন", "{name} طلب بدء محادثة"},
    {"social.message.received", "New message from {name}", "{name}-এর নতুন বার্তা",
        "رسالة جديدة من {name}"},
    {"page.announcement.published", "{name} posted an announcement", "{name} একটি ঘোষণা দিয়েছে",
        "{name} نشر إعلانًا"},
    {"page.schedule.updated", "{name} updated its jamaat times",
        "{name} জামাতের সময় হালনাগাদ করেছে", "{name} حدّث أوقات الجماعة"},
    {"moderation.report.resolved", "Your report has been reviewed",
        "আপনার রিপোর্ট পর্যালোচনা করা হয়েছে", "تمت مراجعة تقريرك"},
    {"moderation.appeal.decided", "There is a decision on your appeal",
        "আপনার আপিলের সিদ্ধান্ত হয়েছে", "صدر قرار في استئنافك"},
    {"account.security.new_session", "A new sign-in on your account",
        "আপনার অ্যাকাউন্টে নতুন সাইন-ইন হয়েছে", "تسجيل دخول جديد في حسابك"},
    {"account.export.ready", "Your data export is ready to download",
        "আপনার ডেটার কপি ডাউনলোডের জন্য তৈরি", "نسخة بياناتك جاهزة للتنزيل"},
    {"someone", "Someone", "কেউ একজন", "شخص ما"},
    {"fallback", "You have an update", "আপনার জন্য একটি হালনাগাদ আছে", "لديك تحديث"},
}};

// Looks up a sentence by key and picks its language by exact code: "bn" and "ar" have their own
// texts, and any other code, "bn-BD" included, reads English.
QString sentenceText(std::string_view key, const QString& language)
{
    const SentenceEntry* entry = nullptr;
    for (const SentenceEntry& candidate : sentences) {
        if (candidate.key == key)
            entry = &candidate;
    }
    // An unknown key takes the last entry, so "fallback" has to stay at the end of the table. A
    // row added after it would become the default, and an array size larger than the number of
    // rows would leave an empty entry there.
    if (!entry)
        entry = &sentences.back();
    const std::string_view text = language == QLatin1String("bn") ? entry->bengali
        : language == QLatin1String("ar")                         ? entry->arabic
                                                                  : entry->english;
    return qstr(text);
}

// An in-app path a notification may open: one beginning "/" but not "//" (which would name
// another host).
std::optional<QString> notificationRoute(const Json& notification)
{
    const std::optional<std::string> route = stringAt(notification, "action_route");
    if (!route || !route->starts_with('/') || route->starts_with("//"))
        return std::nullopt;
    return qstr(*route);
}

QString displayName(const Json& thread)
{
    return shownText(valueAt(object(valueAt(thread, "other")), "display_name"));
}

// The muted colour is set as a palette role rather than a fixed colour, so the label follows a
// change of palette.
QLabel* smallLabel(const QString& text, const QString& key, QWidget* parent = nullptr)
{
    auto* label = plainTextLabel(text, parent);
    label->setObjectName(key);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A rounded bubble of one message, in the colour of its side.
class Bubble : public QWidget
{
public:
    // The colour is fixed when the bubble is built. A change of palette therefore needs new
    // bubbles, which renderMessages() makes when its look string changes.
    Bubble(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(rect(), 16, 16);
    }

private:
    QColor m_colour;
};

// The words of a message, as written: every letter shows, a word longer than the bubble broken
// across its lines. A wrapping label on its own asks for a fraction of its text's width (a short
// message then breaks after a few words); this one asks for the width its lines need, up to
// `widest`, and wraps only past that.
class MessageText : public SpacedText
{
public:
    MessageText(const QString& text, int widest, QWidget* parent)
        : SpacedText(0, true, parent)
        , m_widest(widest)
    {
        setWordWrap(true);
        // Another person's words read in their own direction, whatever the interface's, and stand
        // against its start edge; each paragraph in its own.
        setWrittenWords(text);
    }

    // Measures the words wrapped within the room left by the margins, then asks for one pixel more
    // than the widest line, but never more than the room. With `widest` 452 and no margins, words
    // 100 pixels wide ask for 101, while words measuring 452 stay at 452. The height is the one
    // the label needs at that width.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int room = m_widest - margins.left() - margins.right();
        const QRect needed = fontMetrics().boundingRect(
            QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap, words());
        const int width = std::min(needed.width() + 1, room) + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }

private:
    int m_widest;
};

} // namespace

// Builds the sentence in two steps: the key chooses the template, then the name replaces "{name}".
// The actor's name comes first, then the page's, then the word for "someone". With the key
// "social.follow.started", the actor Amina and English, it reads "Amina followed you". A template
// without "{name}" passes through unchanged.
QString notificationSentence(const Json& notification, const QString& language)
{
    const std::string key = stringAt(notification, "template_key").value_or("");
    // "someone" and "fallback" are the table's own entries, not template keys. If the service sent
    // "someone" as a key, the whole sentence would otherwise be just that word. These, a missing
    // key and an unknown one all lead to the fallback sentence.
    const bool known = key != "someone" && key != "fallback"
        && std::any_of(sentences.begin(), sentences.end(),
            [&key](const SentenceEntry& entry) { return entry.key == key; });
    const Json parameters = object(valueAt(notification, "parameters"));
    QString name;
    // The service's name is isolated, so that its direction stays inside it.
    if (const Json& actor = valueAt(parameters, "actor_name"); !actor.is_null())
        name = isolated(shownText(actor));
    else if (const Json& page = valueAt(parameters, "page_name"); !page.is_null())
        name = isolated(shownText(page));
    else
        name = sentenceText("someone", language);
    QString sentence = sentenceText(known ? key : "fallback", language);
    return sentence.replace(QStringLiteral("{name}"), name);
}

// ---------------------------------------------------------------------------------------------
// The conversation list

MessagesPage::MessagesPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // The widgets are made without their texts, which render() sets. It reaches the heading, the
    // button, the search field and the list, so it can first run only when all four exist.
    setObjectName(QStringLiteral("messages-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    m_heading = heading(QString(), std::nullopt, 24, this);
    m_heading->setObjectName(QStringLiteral("messages-heading"));
    top->addWidget(m_heading, 1);
    m_refresh = iconButton(PeopleIcons::refresh, QStringLiteral("messages-refresh"), this);
    connect(m_refresh, &QToolButton::clicked, this, &MessagesPage::reload);
    top->addWidget(m_refresh);
    column->addLayout(top);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("messages-search"));
    QAction* searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(m_search, [searchIcon](const AppTheme& theme) {
        searchIcon->setIcon(glyphIcon(Icons::search, theme.scheme.onSurfaceVariant));
    });
    // textEdited comes only from the user's typing, not from setText(). The list is created
    // further down, which is sound because the handler reads m_list only when a key is pressed,
    // after the constructor has ended. The filter is kept in lower case, as row() compares it with
    // a lower-case name.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_filter = text.toLower();
        m_list->render();
    });
    column->addWidget(m_search);

    auto* card = new QFrame(this);
    card->setProperty("variant", QStringLiteral("card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 8, 0, 8);
    QPointer<MessagesPage> self(this);
    // The fetch captures the controller and not the page, so a request needs nothing from a page
    // that has closed. The row builder does capture the page, because it reads the current filter
    // and connects the row's click to it.
    m_list = new RemoteList(
        [&controller]() -> QCoro::Task<Json> { return controller.get("/social/threads"); },
        [this](const Json& thread) { return row(thread); },
        [] { return new StateMessage(nullptr, {}, ::tr(QStringLiteral("No conversations yet."))); },
        card);
    m_list->setObjectName(QStringLiteral("messages-list"));
    cardColumn->addWidget(m_list);

    QScrollArea* scroll = plainScrollArea(this);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->addWidget(card);
    // The stretch takes the spare height, so a short list keeps its card at the top.
    innerColumn->addStretch(1);
    scroll->setWidget(inner);
    // The scroll area fills what it holds with the window's colour; below the last conversation
    // the ground of whatever holds the page (the tab's or the side panel's) must show instead.
    inner->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(&controller, &AppController::changed, this, &MessagesPage::render);
    render();
}

void MessagesPage::reload()
{
    ++m_reloadKey;
    m_list->reload();
}

// The texts are set here and not in the constructor, so that a change of language, announced by
// the controller, reaches a page already open.
void MessagesPage::render()
{
    m_heading->setText(::tr(QStringLiteral("Messages")));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(::tr(QStringLiteral("Refresh")));
    m_search->setPlaceholderText(::tr(QStringLiteral("Search messages")));
    m_search->setAccessibleName(::tr(QStringLiteral("Search messages")));
    m_list->render();
}

// Gives no row for a thread whose other person's name lacks the filter text. Both sides are lower
// case, so "ami" finds "Samir", and an empty filter is contained in every name.
QWidget* MessagesPage::row(const Json& thread)
{
    const QString name = displayName(thread);
    if (!name.toLower().contains(m_filter))
        return nullptr;
    const QString key = QStringLiteral("conversation-") + qstr(textOf(valueAt(thread, "id")));
    // A count that is not a whole number from 0 up reads as a missing one: "0".
    constexpr std::int64_t none = 0;
    auto* count = smallLabel(
        formatInteger(integerAt(thread, "unread_count", none).value_or(0), interfaceLanguage()),
        key + QStringLiteral("-unread"));
    auto* row = new PeopleRow(key, avatar(name, 20), name,
        valueAt(thread, "awaiting_my_response") == Json(true)
            ? ::tr(QStringLiteral("Message request"))
            : ::tr(QStringLiteral("Open conversation")),
        count);
    // The thread is captured by value, so the click does not depend on the list's own data still
    // being there.
    connect(row, &PeopleRow::clicked, this, [this, thread] { open(thread); });
    return row;
}

// The thread is taken by value because a coroutine's reference parameter could dangle once it has
// been suspended. Without a navigator nothing opens.
QCoro::Task<void> MessagesPage::open(Json thread)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<MessagesPage> self(this);
    QCoro::Task<Json> closed
        = navigator->push(new ConversationPage(m_controller, std::move(thread)));
    co_await std::move(closed);
    // The conversation marks its messages read and may have been accepted, so the unread count and
    // the "Message request" line of its row can be out of date by now.
    if (self)
        self->reload();
}

// ---------------------------------------------------------------------------------------------
// One conversation

ConversationPage::ConversationPage(AppController& controller, Json thread, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
    , m_thread(object(thread))
{
    setObjectName(QStringLiteral("conversation-page"));
    m_refresh = iconButton(PeopleIcons::refresh, QStringLiteral("conversation-refresh"), this);
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    addBarAction(m_refresh);

    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 8, 16, 16);

    QScrollArea* scroll = plainScrollArea(body);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(8);
    scroll->setWidget(readingColumn(m_content));
    bodyColumn->addWidget(scroll, 1);

    auto* footer = new QWidget(body);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    // The button starts without a label and is always built; render() gives it its text and shows
    // it only while the thread awaits the user's answer.
    m_accept = variantButton(
        QString(), QStringLiteral("conversation-accept"), QStringLiteral("filled"), footer);
    connect(m_accept, &QPushButton::clicked, this, [this] { accept(); });
    footerColumn->addWidget(m_accept, 0, Qt::AlignLeading);
    m_uncertain = feedLabel(QStringLiteral("conversation-uncertain"), footer);
    footerColumn->addWidget(m_uncertain);
    auto* writing = new QHBoxLayout;
    m_messageText = new TextBox(footer);
    followTypedDirection(m_messageText);
    m_messageText->setObjectName(QStringLiteral("conversation-message"));
    m_messageText->setTabChangesFocus(true);
    // The box is held between one and five lines of the current font, with 24 pixels added. A line
    // spacing of 20 gives a minimum height of 44 and a maximum of 124.
    const int line = m_messageText->fontMetrics().lineSpacing();
    m_messageText->setMinimumHeight(line + 24);
    m_messageText->setMaximumHeight(5 * line + 24);
    // A paste may go past the limit; what is past it is cut off.
    limitText(m_messageText, nullptr, 4000);
    // Each edit redraws the page, because Send is enabled only while the trimmed text is not
    // empty.
    connect(m_messageText, &QPlainTextEdit::textChanged, this, [this] { render(); });
    writing->addWidget(m_messageText, 1);
    m_send = readingWayIconButton(PeopleIcons::send, QStringLiteral("conversation-send"), footer);
    connect(m_send, &QToolButton::clicked, this, [this] { send(); });
    writing->addWidget(m_send, 0, Qt::AlignBottom);
    footerColumn->addLayout(writing);
    bodyColumn->addWidget(readingColumn(footer));
    setBody(body);

    connect(&controller, &AppController::changed, this, &ConversationPage::render);
    // load() draws nothing before its first answer, so this call puts the texts and the button
    // states in place for the wait.
    render();
    load();
}

// The id is encoded as one path segment, so that a character with a meaning in paths cannot change
// which address is called. The reading, marking, accepting and sending requests all build on this
// path.
std::string ConversationPage::path() const
{
    return "/social/threads/" + encodePathSegment(textOf(valueAt(m_thread, "id")));
}

// Only a literal true counts as awaiting; a missing flag leaves the conversation open for writing.
bool ConversationPage::awaiting() const
{
    return valueAt(m_thread, "awaiting_my_response") == Json(true);
}

// Reads the messages, then tells the service they were read. A failure of either request ends in
// m_error. Messages already fetched stay, so when only the marking fails the bubbles remain and
// the failure stands below them.
QCoro::Task<void> ConversationPage::load()
{
    QPointer<ConversationPage> self(this);
    // The controller and the path are taken out of the page before the first wait, because the
    // marking request is made even if the page is gone by then.
    AppController& controller = m_controller;
    const std::string path = this->path();
    try {
        QCoro::Task<Json> reading = controller.get(path + "/messages");
        const Json messages = co_await std::move(reading);
        if (self) {
            m_messages = objects(messages);
            // Drawn before the second request, so the reader does not wait for the marking. On a
            // first read m_loading still holds here, and the bubbles join the spinner's frame
            // until the last render() removes it.
            render();
        }
        // Marked read even when the page has closed meanwhile: the messages were read.
        QCoro::Task<Json> marking = controller.write("POST", path + "/read", Json::object());
        co_await std::move(marking);
    } catch (...) {
        if (self)
            m_error = std::current_exception();
    }
    if (!self)
        co_return;
    m_loading = false;
    render();
}

QCoro::Task<void> ConversationPage::accept()
{
    // The flag is set before the first wait, so a second click while the answer is on its way
    // sends nothing.
    if (m_accepting)
        co_return;
    m_accepting = true;
    render();
    QPointer<ConversationPage> self(this);
    try {
        QCoro::Task<Json> answering = m_controller.write(
            "POST", path() + "/respond", Json::object(), Json{{"accept", "true"}});
        co_await std::move(answering);
        if (!self)
            co_return;
        // The service's yes is written into the page's own copy of the thread. That is enough for
        // the next render() to hide the Accept button and to let Send work, without reading the
        // thread again.
        m_thread["awaiting_my_response"] = false;
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
    }
    m_accepting = false;
    render();
}

// Posts the trimmed text and then reads the conversation again, so the new bubble comes from the
// service's own record and not from the text box. The words leave the box only after the post has
// succeeded; after a failure they stay there for another try.
QCoro::Task<void> ConversationPage::send()
{
    const QString text = m_messageText->toPlainText().trimmed();
    // The same three conditions disable the Send button. They are tested here as well because
    // send() is public to its callers as a plain call and must hold without the button.
    if (m_sending || text.isEmpty() || awaiting())
        co_return;
    m_sending = true;
    m_error = nullptr;
    m_mayHaveSent = false;
    render();
    QPointer<ConversationPage> self(this);
    // C++ does not allow co_await inside a catch handler, so the handler only notes that a reread
    // is wanted and the reread runs after it.
    bool reread = false;
    try {
        QCoro::Task<Json> sent = m_controller.write("POST", path() + "/messages",
            Json{{"body", utf8(text)}, {"attachments", Json::array()}});
        co_await std::move(sent);
        if (self) {
            m_messageText->clear();
            QCoro::Task<void> reloading = load();
            co_await std::move(reloading);
        }
    } catch (...) {
        if (self) {
            m_error = std::current_exception();
            // The message may have arrived though no answer said so: sending it again could
            // post it twice. The conversation, read again, shows whether it is there.
            m_mayHaveSent = uncertainFailure(m_error);
            reread = m_mayHaveSent;
        }
    }
    if (self && reread) {
        render();
        QCoro::Task<void> reloading = load();
        co_await std::move(reloading);
    }
    if (!self)
        co_return;
    // Cleared only after the reread has finished, so Send stays disabled until the reader can see
    // whether the message is there.
    m_sending = false;
    render();
}

// Builds one message's bubble: the words, and below them a button when there are attachments. It
// reads the theme and the language as they are now; renderMessages() builds new bubbles when
// either changes.
QWidget* ConversationPage::bubble(const Json& message)
{
    const bool mine = valueAt(message, "mine") == Json(true);
    const AppTheme theme = currentTheme(this);
    auto* box = new Bubble(mine ? theme.scheme.primaryContainer : theme.scheme.surface, m_content);
    box->setObjectName(mine ? QStringLiteral("message-mine") : QStringLiteral("message-theirs"));
    box->setMaximumWidth(480);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    const Json& body = valueAt(message, "body");
    // The 28 pixels are the column's left and right margins, 14 each, so the words may take 480 -
    // 28 = 452. A change to those margins has to be made here too, or the text would ask for a
    // width the bubble cannot give.
    auto* text = new MessageText(shownText(body), box->maximumWidth() - 28, box);
    text->setObjectName(QStringLiteral("message-body"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (mine)
        text->setForegroundRole(QPalette::Text);
    // A shared post comes without words: an empty line would stand above its button.
    text->setVisible(!text->words().isEmpty());
    column->addWidget(text);
    const Json& attachments = valueAt(message, "attachments");
    if (attachments.is_array() && !attachments.empty()) {
        auto* open = variantButton(::tr(QStringLiteral("Open attachments")),
            QStringLiteral("message-attachments"), QStringLiteral("text"), box);
        // The button opens the whole conversation's route, not a single attachment. For the
        // language code "bn" and the thread id 7 the route is "/bn/app/zezud/messages/7".
        const QString route = QStringLiteral("/") + m_controller.languageCode()
            + QStringLiteral("/app/zezud/messages/")
            + qstr(encodePathSegment(textOf(valueAt(m_thread, "id"))));
        connect(open, &QPushButton::clicked, this, [this, route] { openAppRoute(this, route); });
        column->addWidget(open, 0, Qt::AlignLeading);
    }
    return box;
}

// Sets every visible state from the fields. It runs on each keystroke as well as after requests,
// so it must stay cheap and must not disturb the bubbles; renderMessages() sees to that by
// returning early when nothing it drew has changed.
void ConversationPage::render()
{
    const Json other = object(valueAt(m_thread, "other"));
    const Json& name = valueAt(other, "display_name");
    setTitle(name.is_null() ? ::tr(QStringLiteral("Messages")) : shownText(name));
    m_refresh->setToolTip(::tr(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(::tr(QStringLiteral("Refresh")));

    renderMessages();

    m_accept->setText(::tr(QStringLiteral("Accept conversation")));
    m_accept->setVisible(awaiting());
    m_accept->setEnabled(!m_sending && !m_accepting);
    m_messageText->setPlaceholderText(::tr(QStringLiteral("Message")));
    m_messageText->setAccessibleName(::tr(QStringLiteral("Message")));
    m_send->setToolTip(::tr(QStringLiteral("Send")));
    m_send->setAccessibleName(::tr(QStringLiteral("Send")));
    m_send->setEnabled(
        !m_sending && !m_messageText->toPlainText().trimmed().isEmpty() && !awaiting());
    m_uncertain->setText(::tr(QStringLiteral(
        "This message may have been sent. Check the conversation before sending it again.")));
    m_uncertain->setVisible(m_mayHaveSent);
}

// Keeps the drawn frame when it can and rebuilds it when it must. With three messages drawn and
// four held, the first three equal, only the fourth is added. If one of the three was edited or
// removed, or if the loading state, error or look differs, the whole frame is made again.
void ConversationPage::renderMessages()
{
    // A keystroke changes no message, and a sent message joins the end of the list: the bubbles
    // drawn stay, so text being selected in one keeps its selection.
    const QString look = m_controller.languageCode() + QLatin1Char('|') + m_controller.paletteKey();
    // Two exception pointers are equal only when both are null or both refer to the same exception
    // object. A second failure with the same wording therefore still redraws the message.
    const bool sameFrame = m_shown && m_drawnLoading == m_loading && m_drawnError == m_error
        && m_drawnLook == look;
    if (sameFrame && m_messages.size() >= m_drawn.size()
        && std::equal(m_drawn.begin(), m_drawn.end(), m_messages.begin())) {
        for (size_t i = m_drawn.size(); i < m_messages.size(); ++i)
            addBubble(m_messages[i]);
        m_drawn = m_messages;
        return;
    }
    m_drawnLoading = m_loading;
    m_drawnError = m_error;
    m_drawnLook = look;
    // Emptied because the new frame holds no bubbles yet. While loading it stays empty, so
    // messages that arrive before the loading flag falls are all added by the branch above.
    m_drawn = Json::array();

    if (m_shown) {
        m_column->removeWidget(m_shown);
        // Removing a widget from its layout does not hide it, and it would stay on screen until
        // its deletion. The deletion waits for the event loop, because a button inside the old
        // frame may still be handling its click.
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = new QWidget(m_content);
    auto* column = new QVBoxLayout(m_shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (m_loading) {
        auto* spinner = new ProgressIndicator(36, m_shown);
        spinner->setObjectName(QStringLiteral("conversation-loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
    }
    // The bubbles have a layout of their own, so that one added later lands after the last bubble
    // and still above the error message and the stretch.
    m_bubbles = new QVBoxLayout;
    m_bubbles->setSpacing(8);
    column->addLayout(m_bubbles);
    if (!m_loading) {
        for (const Json& message : m_messages)
            addBubble(message);
        m_drawn = m_messages;
    }
    if (m_error) {
        // The button may be pressed at any later time, so the retry checks that the page still
        // exists.
        QPointer<ConversationPage> self(this);
        auto* failure = new StateMessage(
            m_error,
            [self] {
                if (self)
                    self->load();
            },
            std::nullopt, m_shown);
        failure->setObjectName(QStringLiteral("conversation-error"));
        column->addWidget(failure);
    }
    column->addStretch(1);
    m_column->addWidget(m_shown);
}

void ConversationPage::addBubble(const Json& message)
{
    // A row with a stretch on the other side rather than an aligned item: a box layout gives an
    // aligned item its unwrapped size, which cuts a long message short.
    const bool mine = valueAt(message, "mine") == Json(true);
    auto* row = new QHBoxLayout;
    // The stretch takes the free width: before the bubble it pushes the user's own messages to the
    // end side, after it the others' stay at the start side. The layout mirrors both in a
    // right-to-left interface.
    if (mine)
        row->addStretch(1);
    row->addWidget(bubble(message));
    if (!mine)
        row->addStretch(1);
    m_bubbles->addLayout(row);
}

// ---------------------------------------------------------------------------------------------
// Notifications

NotificationsPanel::NotificationsPanel(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("notifications-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_heading = heading(QString(), std::nullopt, 24, this);
    m_heading->setObjectName(QStringLiteral("notifications-heading"));
    column->addWidget(m_heading);
    // As in MessagesPage, the fetch needs only the controller, while the row builder needs the
    // panel for its language and its click handlers.
    m_list = new RemoteList(
        [&controller]() -> QCoro::Task<Json> { return controller.get("/notifications/inbox"); },
        [this](const Json& notification) { return row(notification); },
        [] {
            return new StateMessage(nullptr, {}, ::tr(QStringLiteral("You are all caught up.")));
        },
        this);
    m_list->setObjectName(QStringLiteral("notifications-list"));
    column->addWidget(m_list);
    m_errorSlot = new MessageSlot(this);
    column->addWidget(m_errorSlot);
    // A short list keeps to the top rather than spreading down a tall panel.
    column->addStretch(1);

    connect(&controller, &AppController::changed, this, &NotificationsPanel::render);
    render();
}

void NotificationsPanel::render()
{
    m_heading->setText(::tr(QStringLiteral("Notifications")));
    m_list->render();
    if (m_error)
        m_errorSlot->set(QStringLiteral("notifications-error"), m_error);
    else
        m_errorSlot->clear();
}

// Builds the entry from two independent facts. A null "read_at" makes it unread, which chooses the
// icon and adds the "Mark read" button; a usable route makes the row clickable. A read
// notification is the bare row, an unread one is a holder with the row and its button.
QWidget* NotificationsPanel::row(const Json& notification)
{
    const bool unread = valueAt(notification, "read_at").is_null();
    const QString key = QStringLiteral("notification-") + qstr(textOf(valueAt(notification, "id")));
    const std::optional<QString> route = notificationRoute(notification);
    auto* icon = iconLabel(
        unread ? PeopleIcons::notificationsActive : PeopleIcons::notificationsPlain, 24);
    icon->setObjectName(key + (unread ? QStringLiteral("-unread") : QStringLiteral("-read")));
    QPushButton* mark = nullptr;
    if (unread) {
        mark = new ElidedButton(::tr(QStringLiteral("Mark read")));
        mark->setObjectName(key + QStringLiteral("-mark-read"));
        mark->setProperty("variant", QStringLiteral("text"));
        connect(
            mark, &QPushButton::clicked, this, [this, notification] { markRead(notification); });
    }
    const Json& created = valueAt(notification, "created_at");
    // A sentence that opens with a name in another script still reads in the interface's
    // direction: the mark sets the paragraph's direction before the name can.
    const QChar direction(isRightToLeft() ? 0x200F : 0x200E);
    auto* row = new PeopleRow(key, icon,
        direction + notificationSentence(notification, m_controller.languageCode()),
        shownText(created), nullptr, route.has_value());
    if (route) {
        // The accepted route already begins with "/", so it joins the language code directly:
        // "/example" under "ar" becomes "/ar/example".
        const QString path = QStringLiteral("/") + m_controller.languageCode() + *route;
        connect(row, &PeopleRow::clicked, this, [this, path] { openAppRoute(this, path); });
    }
    if (!mark)
        return row;
    // "Mark read" on a line of its own under the sentence, at the start of its text: beside it,
    // a narrow panel left the sentence a few words a line and the button's label cut short.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(row);
    auto* line = new QHBoxLayout;
    setStartEndMargins(line, holder, 0, 0, 16, 6);
    // The row's margin, its icon and the gap after it.
    line->addSpacing(16 + 24 + 16 - 12);
    line->addWidget(mark);
    line->addStretch(1);
    column->addLayout(line);
    return holder;
}

// Takes its own copy of the notification, since the row that started it can be replaced while the
// request runs. On success the inbox is read again, and the service's new state decides how the
// entry looks; the row is not altered here. On failure the list stays as it is and the message
// appears below it.
QCoro::Task<void> NotificationsPanel::markRead(Json notification)
{
    QPointer<NotificationsPanel> self(this);
    try {
        QCoro::Task<Json> marking = m_controller.write("POST",
            "/notifications/inbox/" + encodePathSegment(textOf(valueAt(notification, "id")))
                + "/read",
            Json::object());
        co_await std::move(marking);
        if (!self)
            co_return;
        ++m_reloadKey;
        m_list->reload();
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
        render();
    }
}

/*
 * Turns a path inside the app into a page: the path is split into segments, stripped of its
 * language and "app" prefixes, then tried against the known routes in a fixed order. A match
 * pushes a page on the navigator, switches the home shell or opens a person; a path that matches
 * nothing ends in the unavailable notice. The same code builds the notice pages, which read their
 * blocks from a JSON asset and whose links go back through app routing. Most routes need an
 * account, the notices do not.
 */
#include "screens/native_routes.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/strings.h"
#include "screens/follow_list.h"
#include "screens/post_detail.h"
#include "screens/public_profile.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/scaled_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString noticesAsset = QStringLiteral("assets/data/native-notices.json");

// The home shell's destinations by normalized path.
std::optional<int> destinationOf(const QString& path)
{
    // The match is exact, so "/zezud/" with its trailing slash is no destination although "/zezud"
    // is 2.
    if (path == QLatin1String("/deen/salah"))
        return 0;
    if (path == QLatin1String("/zezud"))
        return 2;
    if (path == QLatin1String("/zezud/messages"))
        return 3;
    if (path == QLatin1String("/more/profile"))
        return 4;
    return std::nullopt;
}

// Accepts hex groups of 8-4-4-4-12 digits in either case; the pattern is compiled once, at the
// first call.
bool isPostId(const QString& text)
{
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(text).hasMatch();
}

// Takes ownership of the page. Callers create it without a parent, so when no navigator is found
// it has to be deleted here or it would leak.
QCoro::Task<void> pushAndWait(QWidget* context, QWidget* page)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete page;
        co_return;
    }
    QCoro::Task<Json> pushed = navigator->push(page);
    co_await std::move(pushed);
}

// Pixel size, weight and the extra space above a block. That space adds to the 12 pixels left
// below every block, so a heading after a paragraph stands 32 pixels from it.
struct BlockStyle
{
    int size;
    bool bold;
    int above;
};

BlockStyle styleOf(const std::string& kind)
{
    if (kind == "h1")
        return {26, true, 20};
    if (kind == "h2")
        return {21, true, 20};
    if (kind == "h3")
        return {18, true, 20};
    // List items, paragraphs and unknown kinds all share the body style.
    return {15, false, 0};
}

} // namespace

std::optional<QStringList> appPathSegments(const QString& path)
{
    const QUrl url(path, QUrl::StrictMode);
    // Only a path rooted at "/" passes. The test for "//" is made on the text as well, because
    // "///x" has an empty authority and would get past the URL test.
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()
        || path.startsWith(QLatin1String("//")) || !path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    // Segments as they stand in the text: "/zezud/" keeps its empty last segment, "/" has none.
    const QString encoded = url.path(QUrl::FullyEncoded).mid(1);
    QStringList segments;
    if (!encoded.isEmpty()) {
        // Splitting comes before decoding, so an encoded slash (%2F) stays within its segment. The
        // query and fragment are already gone, as only the URL's path is used.
        for (const QString& segment : encoded.split(QLatin1Char('/')))
            segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    }
    // At most one language and then one "app" are removed, in that order: "/bn/app/zezud/messages"
    // gives "zezud", "messages", while "/app/bn/zezud" keeps its "bn".
    if (!segments.isEmpty()
        && (segments.front() == QLatin1String("en") || segments.front() == QLatin1String("bn")
            || segments.front() == QLatin1String("ar"))) {
        segments.removeFirst();
    }
    if (!segments.isEmpty() && segments.front() == QLatin1String("app"))
        segments.removeFirst();
    return segments;
}

// The path is taken by value so that the coroutine keeps its own copy across suspensions; the
// context and controller are not copied and must outlive it.
QCoro::Task<void> openNativeAppRoute(QWidget* context, AppController& controller, QString path)
{
    // Until the profile is complete no route opens, not even a notice, and nothing is shown to say
    // so.
    if (controller.requiresProfileCompletion())
        co_return;
    const std::optional<QStringList> segments = appPathSegments(path);
    if (!segments) {
        QCoro::Task<void> unavailable = nativeUnavailable(context);
        co_await std::move(unavailable);
        co_return;
    }
    const QString normalized = QStringLiteral("/") + segments->join(QLatin1Char('/'));
    const bool signedIn = controller.account().has_value();

    // A post path whose id has another form falls through to the tests below and ends as
    // unavailable.
    if (signedIn && segments->size() == 3 && (*segments)[0] == QLatin1String("zezud")
        && (*segments)[1] == QLatin1String("post") && isPostId((*segments)[2])) {
        QCoro::Task<void> shown
            = pushAndWait(context, new PostDetailPage(controller, utf8((*segments)[2])));
        co_await std::move(shown);
        co_return;
    }
    if (signedIn
        && (normalized == QLatin1String("/zezud/people/followers")
            || normalized == QLatin1String("/zezud/people/following"))) {
        const bool following = normalized.endsWith(QLatin1String("/following"));
        QCoro::Task<void> shown = pushAndWait(context, new FollowListPage(controller, following));
        co_await std::move(shown);
        co_return;
    }
    // These open without an account. The path has a single segment here, so the first one names
    // the document.
    if (normalized == QLatin1String("/privacy") || normalized == QLatin1String("/terms")
        || normalized == QLatin1String("/about")) {
        QCoro::Task<void> shown = pushAndWait(context, new NativeNoticePage(segments->front()));
        co_await std::move(shown);
        co_return;
    }
    if (signedIn) {
        // Pushed pages are closed before the shell is asked to switch, so that none is left
        // covering the destination. Without a navigator the switch is still requested.
        if (const std::optional<int> destination = destinationOf(normalized)) {
            if (Navigator* navigator = Navigator::of(context))
                navigator->closeAll();
            controller.requestDestination(*destination);
            co_return;
        }
        if (segments->size() == 2
            && ((*segments)[0] == QLatin1String("people")
                || (*segments)[0] == QLatin1String("u"))) {
            openPerson(context, controller, (*segments)[1]);
            co_return;
        }
    }
    // Reached by unknown paths and also by account routes while signed out, such as "/zezud".
    QCoro::Task<void> unavailable = nativeUnavailable(context);
    co_await std::move(unavailable);
}

// ---------------------------------------------------------------------------------------------
// Notice pages

NativeNoticePage::NativeNoticePage(QString document, const AssetReader& assets, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_document(std::move(document))
{
    setObjectName(QStringLiteral("native-notice-") + m_document);
    if (m_document == QLatin1String("privacy"))
        setTitle(::tr(QStringLiteral("Privacy")));
    else if (m_document == QLatin1String("terms"))
        setTitle(::tr(QStringLiteral("Terms")));
    else
        setTitle(::tr(QStringLiteral("Help")));
    read(assets);
}

// Builds the whole body once, from the constructor, after the document name it looks up has been
// set.
void NativeNoticePage::read(const AssetReader& assets)
{
    Json blocks;
    // A missing asset and malformed JSON both become exceptions, so one handler shows either as
    // the page's body and the title stays in place. The widgets are built after this block and are
    // not covered by it.
    try {
        const std::optional<QByteArray> bytes = assets.read(noticesAsset);
        if (!bytes)
            throw PlatformFailure("asset_unavailable", utf8(noticesAsset));
        const std::optional<Json> decoded = parseJson(*bytes);
        if (!decoded)
            throw FormatError("The notices asset is not JSON");
        blocks = objects(valueAt(object(valueAt(object(*decoded), "documents")), utf8(m_document)));
    } catch (...) {
        auto* failed = new QWidget;
        auto* box = new QVBoxLayout(failed);
        box->addWidget(new StateMessage(std::current_exception()));
        box->addStretch();
        setBody(failed);
        return;
    }

    QScrollArea* scroll = plainScrollArea();
    scroll->setObjectName(QStringLiteral("native-notice-scroll"));
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 12, 24, 32);
    auto* column = new QWidget(holder);
    column->setObjectName(QStringLiteral("native-notice-blocks"));
    // On a wider page the column stops at 720 pixels and the layout centres it.
    column->setMaximumWidth(720);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const Json& block : blocks) {
        const BlockStyle style = styleOf(stringAt(block, "kind").value_or(""));
        if (style.above)
            rows->addSpacing(style.above);
        rows->addWidget(makeBlock(block, column));
        rows->addSpacing(12);
    }
    // Takes up the spare height, so a short notice stays at the top instead of spreading its
    // blocks apart.
    rows->addStretch();
    centre->addWidget(column);
    scroll->setWidget(holder);
    setBody(scroll);
}

// Returns either a link row or a text label; a block without a kind or text is treated as a
// paragraph or as empty text.
QWidget* NativeNoticePage::makeBlock(const Json& block, QWidget* parent)
{
    const std::string kind = stringAt(block, "kind").value_or("");
    const QString text = qstr(stringAt(block, "text").value_or(""));
    if (kind == "link") {
        auto* button = new QPushButton(buttonText(text), parent);
        button->setObjectName(QStringLiteral("native-notice-link"));
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        const QString href = qstr(stringAt(block, "href").value_or(""));
        button->setProperty("href", href);
        // With the page as the connection's context, the handler goes away with it; the lambda
        // holds its own copy of the link.
        connect(button, &QPushButton::clicked, this, [this, href] { openAppRoute(this, href); });
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(button);
        // Keeps the button at its natural width, where the row alone would stretch it across the
        // column.
        line->addStretch();
        return row;
    }

    const BlockStyle style = styleOf(kind);
    const QString shown = kind == "li" ? QStringLiteral("• ") + text : text;
    auto* label = new QLabel(parent);
    // An unknown kind is named "native-notice-p", so an odd string in the asset never becomes part
    // of an object name.
    const bool known = kind == "h1" || kind == "h2" || kind == "h3" || kind == "li";
    label->setObjectName(QStringLiteral("native-notice-") + qstr(known ? kind : "p"));
    // Keeps the readable text, bullet included, apart from the label's own text, which is wrapped
    // in markup and escaped.
    label->setProperty("plainText", shown);
    label->setTextFormat(Qt::RichText);
    if (style.bold) {
        QFont bold = label->font();
        bold.setWeight(QFont::Bold);
        label->setFont(bold);
    }
    // The size is the label's own, so that it follows the text size; lines at 1.6 times it,
    // which only the rich-text engine can set.
    setScaledPixelSize(label, style.size);
    // Escaping makes "<" or "&" in a notice appear as written, since the label parses its text as
    // HTML.
    label->setText(
        QStringLiteral("<div style=\"line-height:160%\">%1</div>").arg(shown.toHtmlEscaped()));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The notices are English documents: left to right in every language.
    label->setLayoutDirection(Qt::LeftToRight);
    // Qt mirrors left alignment in a right-to-left widget, so this relies on the direction set
    // just before.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

#include "support/hostile_replies.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

#include <set>
#include <string>

namespace {

// Keys whose texts the pages show: names, titles, headlines, bodies, labels.
const std::set<std::string> shownTexts = {"actor_name", "alt_text", "authority",
    "authority_name", "body", "caption", "city", "city_label", "collection_title", "context_note",
    "description", "details", "device_label", "display_name", "education", "effective_from",
    "headline", "label", "link_label", "location_label", "masjid_name", "message", "mind_title",
    "mosque_name", "name", "note", "occupation", "page_name", "public_name", "question",
    "role_label", "snippet", "source_collection", "sponsor_name", "subtitle", "summary",
    "surah_name_transliterated", "text", "title", "translator", "work_title", "en", "bn", "ar"};

// Keys whose texts are long enough to wrap over many lines. A few hundred letters do that at any
// width; thousands only make every layout of them slow, more so in the instrumented build.
const std::set<std::string> longTexts = {"body", "text", "note", "description", "message"};

// Counts that pages show.
const std::set<std::string> shownCounts = {"applicable", "completed", "completed_count", "count",
    "followers_count", "following_count", "hijri_day", "hijri_year", "lifetime_completed",
    "outstanding_count", "quota_remaining_bytes", "reaction_count", "stored_bytes", "total",
    "unread_count", "votes"};

Json badNumber(int which)
{
    switch (which % 3) {
    case 0:
        return Json(1e20);
    case 1:
        return Json(2.5);
    default:
        return Json(std::uint64_t(18446744073709551615ULL));
    }
}

void turnHostile(Json& value, const std::string& key, const HostileOptions& options, int& counter)
{
    if (value.is_object()) {
        for (auto& [name, item] : value.items())
            turnHostile(item, name, options, counter);
        return;
    }
    if (value.is_array()) {
        for (Json& item : value)
            turnHostile(item, key, options, counter);
        return;
    }
    if (options.numbers) {
        if (value.is_number() && shownCounts.contains(key))
            value = badNumber(counter++);
        return;
    }
    if (!value.is_string() || !shownTexts.contains(key))
        return;
    QString text = hostileText(qstr(value.get<std::string>()), options);
    if (longTexts.contains(key))
        text += QStringLiteral(" word").repeated(100);
    value = utf8(text);
}

bool richShown(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText)
        return false;
    if (format == Qt::AutoText && !Qt::mightBeRichText(text))
        return false;
    return text.contains(hostileBold);
}

QString describe(const QObject* object)
{
    QString path = object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                   : object->objectName();
    for (const QObject* parent = object->parent(); parent; parent = parent->parent()) {
        if (!parent->objectName().isEmpty()) {
            path = parent->objectName() + QStringLiteral(" > ") + path;
            break;
        }
    }
    return path;
}

void collect(const QWidget& root, QStringList& leaks)
{
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (richShown(label->text(), label->textFormat()))
                leaks << QStringLiteral("rich label %1: %2").arg(describe(label), label->text().left(80));
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().contains(hostileAmpersand))
                leaks << QStringLiteral("button %1 loses \"&\": %2")
                             .arg(describe(button), button->text().left(80));
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            if (box->title().contains(hostileAmpersand))
                leaks << QStringLiteral("group %1 loses \"&\"").arg(describe(box));
        }
        if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i).contains(hostileAmpersand))
                    leaks << QStringLiteral("tab %1 loses \"&\"").arg(describe(tabs));
            }
        }
        if (richShown(widget->toolTip(), Qt::AutoText))
            leaks << QStringLiteral("rich tool tip %1").arg(describe(widget));
        for (const QAction* action : widget->actions()) {
            if (action->text().contains(hostileAmpersand))
                leaks << QStringLiteral("menu item of %1 loses \"&\": %2")
                             .arg(describe(widget), action->text().left(80));
        }
    }
}

} // namespace

QString hostileText(const QString& text, const HostileOptions& options)
{
    return text + QLatin1Char(' ') + hostileBold + QLatin1Char(' ') + hostileAmpersand
        + QStringLiteral(" <a href=\"file:///etc/passwd\">link</a> <img src=\"") + options.picture
        + QStringLiteral("\"> ") + QChar(0x202E) + QStringLiteral("txet");
}

Json hostileJson(const Json& reply, const HostileOptions& options)
{
    Json turned = reply;
    int counter = 0;
    turnHostile(turned, std::string(), options, counter);
    return turned;
}

FakeReplyFilter hostileReplies(HostileOptions options)
{
    return [options](const FakeRequest&, FakeReply reply) {
        if (reply.status < 200 || reply.status >= 300 || reply.body.isEmpty())
            return reply;
        bool json = false;
        for (const auto& [name, value] : reply.headers)
            json = json
                || (name.compare("content-type", Qt::CaseInsensitive) == 0
                    && value.startsWith("application/json"));
        if (!json)
            return reply;
        const std::optional<Json> body = parseJson(reply.body);
        if (!body)
            return reply;
        reply.body = QByteArray::fromStdString(dumpJson(hostileJson(*body, options)));
        return reply;
    };
}

QStringList hostileLeaks(const QWidget& root)
{
    QStringList leaks;
    collect(root, leaks);
    // Menus and tool windows stand outside the window.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &root && top->isVisible())
            collect(*top, leaks);
    }
    return leaks;
}

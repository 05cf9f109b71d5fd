#include "support/hostile_replies.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrlQuery>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

// Keys whose texts the pages show: names, titles, headlines, bodies, labels.
const std::set<std::string> shownTexts = {"actor_name", "alt_text", "authority",
    "authority_name", "body", "caption", "city", "city_label", "collection_title", "context_note",
    "description", "details", "device_label", "display_name", "education", "effective_from",
    "headline", "label", "link_label", "location_label", "masjid_name", "message", "mind_title",
    "mosque_name", "name", "note", "occupation", "page_name", "public_name", "question",
    "role_label", "snippet", "source_collection", "sponsor_name", "subtitle", "summary",
    "surah_name_transliterated", "text", "title", "translator", "work_title", "en", "bn", "ar",
    "context"};

// Keys whose texts are long enough to wrap over many lines. A few hundred letters do that at any
// width; thousands only make every layout of them slow, more so in the instrumented build.
const std::set<std::string> longTexts = {"body", "text", "note", "description", "message"};

// Keys of texts that a person writes: captions, notes, messages. Each takes a word longer than
// any line and a long address, neither with a place to break, that must not widen the column.
const std::set<std::string> writtenTexts
    = {"body", "caption", "note", "context_note", "context", "message", "description"};

bool firstFeedPage(const FakeRequest& request)
{
    if (!request.path.endsWith(QLatin1String("/social/feed")))
        return false;
    const QString offset = QUrlQuery(request.query).queryItemValue(QStringLiteral("offset"));
    return offset.isEmpty() || offset == QLatin1String("0");
}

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

// Every text of `value`, for a service that keeps what it is sent.
void collectTexts(const Json& value, std::set<std::string>& texts)
{
    if (value.is_string())
        texts.insert(value.get<std::string>());
    else if (value.is_structured())
        for (const Json& item : value)
            collectTexts(item, texts);
}

void turnHostile(Json& value, const std::string& key, const HostileOptions& options, int& counter,
    const std::set<std::string>& kept)
{
    if (value.is_object()) {
        for (auto& [name, item] : value.items())
            turnHostile(item, name, options, counter, kept);
        return;
    }
    if (value.is_array()) {
        for (Json& item : value)
            turnHostile(item, key, options, counter, kept);
        return;
    }
    if (options.numbers) {
        if (value.is_number() && shownCounts.contains(key))
            value = badNumber(counter++);
        return;
    }
    // A text the application wrote is stored as written, as a service keeps it: a save that
    // reads the account back finds what it sent.
    if (!value.is_string() || !shownTexts.contains(key) || kept.contains(value.get<std::string>()))
        return;
    QString text = qstr(value.get<std::string>());
    // A dua's "context" is words; a Salah record's or plan's is the key of a place ("home"),
    // which the application names itself.
    static const QRegularExpression placeKey(QStringLiteral("^[a-z_]+$"));
    if (key == "context" && placeKey.match(text).hasMatch())
        return;
    if (longTexts.contains(key))
        text += QStringLiteral(" word").repeated(100);
    if (writtenTexts.contains(key))
        text += QLatin1Char(' ') + hostileLongWord + QLatin1Char(' ') + hostileLongAddress;
    // Every hostile text ends in its override's span, so that whatever follows it on the screen
    // is someone else's text.
    value = utf8(hostileText(text, options));
}

bool richShown(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText)
        return false;
    if (format == Qt::AutoText && !Qt::mightBeRichText(text))
        return false;
    return text.contains(hostileBold);
}

// What a button, check box or menu item shows of `text`: "&&" as one "&", a lone "&" as nothing.
QString shownButtonText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Whether an override of a hostile text reaches past the hostile text's own end: it turns round
// whatever the view shows after it on that paragraph (or on the next line of the same view).
bool overrideReachesOut(const QString& text)
{
    int isolates = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0x2066 || c == 0x2067 || c == 0x2068) {
            ++isolates;
        } else if (c == 0x2069) {
            isolates = std::max(0, isolates - 1);
        } else if (c == 0x202E && isolates == 0) {
            // The hostile text's own tail, or what a view that cuts it short keeps of it.
            const QString tail = QStringLiteral("txet");
            qsizetype end = i + 1;
            for (qsizetype k = 0; k < tail.size() && end < text.size() && text[end] == tail[k]; ++k)
                ++end;
            QString after = text.mid(end);
            after.truncate(
                after.indexOf(QChar(0x202C)) < 0 ? after.size() : after.indexOf(QChar(0x202C)));
            for (const QChar letter : std::as_const(after)) {
                if (letter.isLetterOrNumber())
                    return true;
            }
        }
    }
    return false;
}

// Whether `text` shows one of the counts out of range, in any digits and grouping; a whole
// number past 64 signed bits only when `anyWhole` is unset.
bool showsBadCount(const QString& text, bool anyWhole)
{
    QString plain;
    for (const QChar c : text) {
        if (c.isDigit())
            plain += QChar(u'0' + c.digitValue());
        else if (c == u'\x066B')
            plain += u'.';
        else if (c != u',' && c != u'\x066C')
            plain += c;
    }
    static const QRegularExpression bad(QStringLiteral(
        "1e\\+?20|100000000000000000000|18446744073709552000|e\\+?19|(?<![\\d.])2\\.5(?![\\d])"));
    return plain.contains(bad)
        || (!anyWhole && plain.contains(QStringLiteral("18446744073709551615")));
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
            else if (shownButtonText(button->text()).contains(QStringLiteral("R&&D")))
                leaks << QStringLiteral("button %1 shows \"&\" twice: %2")
                             .arg(describe(button), button->text().left(80));
        }
        QString shown;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // What a rich label shows is its document's text, not its markup.
            shown = label->text();
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)))
                shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            shown = shownButtonText(button->text());
        if (!widget->isVisible())
            shown.clear();
        if (overrideReachesOut(shown))
            leaks << QStringLiteral("%1 turns the words after a name round: %2")
                         .arg(describe(widget), shown.right(60));
        // A person's follower counts keep any whole number of 0 or more, as the service wrote
        // it, however large.
        if (showsBadCount(shown, widget->objectName().startsWith(QStringLiteral("person-count-"))))
            leaks << QStringLiteral("%1 shows a count out of range: %2")
                         .arg(describe(widget), shown.left(80));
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
    turnHostile(turned, std::string(), options, counter, {});
    return turned;
}

FakeReplyFilter hostileReplies(HostileOptions options)
{
    auto written = std::make_shared<std::set<std::string>>();
    return [options, written](const FakeRequest& request, FakeReply reply) {
        if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD"))
            collectTexts(request.json(), *written);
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
        Json turned = *body;
        if (!options.numbers && firstFeedPage(request) && turned.is_array() && !turned.empty()) {
            for (const Json& post : hostileWrittenPosts(turned.front()))
                turned.push_back(post);
        }
        int counter = 0;
        turnHostile(turned, std::string(), options, counter, *written);
        reply.body = QByteArray::fromStdString(dumpJson(turned));
        return reply;
    };
}

Json hostileWrittenPosts(const Json& like)
{
    const Json kept = Json::parse(R"({"milestone_key":"milestone.prayer_kept",
        "achieved_on":"2026-12-14","parameters":{"mosque_name":"East Hill"}})");
    const Json dua = Json::parse(R"({"id":"hostile-dua","slug":"hostile","source_kind":"narration",
        "arabic_text":"ربنا آتنا في الدنيا حسنة","context":"Said between the two corners",
        "translations":[{"locale":"en","text":"Our Lord, give us good"}]})");
    const Json hadith = Json::parse(R"({"collection_title":"Sahih al-Bukhari","reference":"1",
        "arabic_included":true,"arabic_available":true,"arabic_text":"إنما الأعمال بالنيات",
        "translations":[],"is_graded":true,"grading":"Sahih","grading_authority":"al-Bukhari",
        "context_note":"For the circle"})");
    Json posts = Json::array();
    const auto add = [&](const std::string& id, const std::string& kind, Json fields) {
        Json post = like;
        for (const char* key : {"references", "ayah_card", "worship_card", "media", "poll"})
            post.erase(key);
        post["id"] = "hostile-" + id;
        post["kind"] = kind;
        post["body"] = "Alhamdulillah";
        for (auto& [key, value] : fields.items())
            post[key] = value;
        posts.push_back(post);
    };
    for (const char* placement : {"above", "inside"}) {
        add(std::string("salah-card-") + placement, "salah_milestone",
            Json{{"worship_card", kept},
                {"ayah_card", Json{{"panel_opacity", 85}, {"caption_placement", placement}}}});
    }
    add("dua-artwork", "text",
        Json{{"ayah_card", Json{{"kind", "dua_artwork"}, {"caption_position", "bottom"}}},
            {"references",
                Json::array({Json{{"available", true}, {"kind", "dua"}, {"dua", dua},
                    {"dua_artwork",
                        Json{{"dua", dua},
                            {"renderings",
                                Json{{"arabic", true}, {"translations", Json::array({"E"})},
                                    {"order", Json::array({"arabic", "E"})}}},
                            {"options", Json::array({Json{{"key", "E"}, {"locale", "en"}}})}}}}})}});
    add("hadith-note", "text",
        Json{{"references",
            Json::array({Json{{"available", true}, {"kind", "hadith"}, {"hadith", hadith},
                {"note", "Read it before the circle"}}})}});
    return posts;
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

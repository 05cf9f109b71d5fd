/*
 * Answers the demo's requests about reactions, polls, comments, reposts and reports, as well as
 * sponsor, scholar and page lists, Hijri dates and page events. The constructor loads the demo
 * data, then registers post actions with the feed and the other paths with the fake service.
 * Reactions, votes and comment threads are kept in memory by post id, apart from the stored posts,
 * and decorate lays the reader's reaction and vote over a post being served. Counts are built once
 * by breakdown and then changed in place by react. Threads learn their post's owner in commentList
 * or addComment, which commentRoute needs for the owner's rights.
 */
#include "demo_interactions.h"
#include "demo_data.h"

#include "demo_feed.h"
#include "demo_people.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>

namespace {

// Both prefixes need their closing slash: segmentsAfter cuts off exactly the prefix's length, so
// the first segment then begins with the id.
const QString commentsPrefix = QStringLiteral("/api/v1/social/comments/");
const QString pagesPrefix = QStringLiteral("/api/v1/pages/");

// The demo account's prayer profile is in Dhaka: its day is the demo's day.
const char* const demoZone = "Asia/Dhaka";

// Indexed by ICU's month number, which starts at 0, while the served hijri_month starts at 1:
// month 9 is monthKeys[8], "ramadan".
const char* const monthKeys[] = {"muharram", "safar", "rabi_al_awwal", "rabi_al_thani",
    "jumada_al_ula", "jumada_al_akhirah", "rajab", "shaban", "ramadan", "shawwal", "dhu_al_qidah",
    "dhu_al_hijjah"};

FakeReply ok(const Json& body = Json::object())
{
    return FakeReply::json(200, body);
}

// The body carries nothing but a code, so the code is what tells apart failures of one status,
// such as the 422 replies for a wrong reaction kind and a wrong poll option.
FakeReply failed(int status, const char* code)
{
    return FakeReply::json(status, {{"code", code}});
}

FakeReply unauthenticated()
{
    return failed(401, "unauthenticated");
}

// A missing key reads as an empty string, the same as a key sent without a value, so callers can't
// tell the two apart and treat both as not given.
QString queryValue(const FakeRequest& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

// Falls back on missing, non-numeric, overflowing and negative values alike, so callers need no
// check for a number below zero. Zero passes, which is why the limits are still raised to 1 where
// they are used.
int queryNumber(const FakeRequest& request, const QString& key, int fallback)
{
    bool numeric = false;
    const int value = queryValue(request, key).toInt(&numeric);
    return numeric && value >= 0 ? value : fallback;
}

// Splits before decoding, so an encoded slash (%2F) stays inside its segment.
// "/api/v1/social/comments/c-new-1/pin" gives "c-new-1" and "pin". There is at least one segment,
// though it may be empty, so callers may take the front one unchecked.
QStringList segmentsAfter(const QString& path, const QString& prefix)
{
    QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    return parts;
}

// The ISO text has whole seconds and leads with the year, which lets commentList order comments by
// comparing these strings.
std::string nowText()
{
    return utf8(demoNow().toString(Qt::ISODate));
}

// A calendar of that kind in the demo's zone, at this moment.
std::unique_ptr<icu::Calendar> calendarNow(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone, so it must not be deleted here. The locale's
    // calendar keyword picks the kind, Hijri or Gregorian.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(demoZone), icu::Locale(locale), status));
    if (U_FAILURE(status))
        qFatal("fake-service: no %s calendar", locale);
    calendar->setTime(UDate(demoNow().toMSecsSinceEpoch()), status);
    return calendar;
}

int field(const icu::Calendar& calendar, UCalendarDateFields which)
{
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(which, status);
}

// ICU counts months from 0 and QDate from 1, hence the added one: January is 0 there and 1 here.
std::string gregorianDay(const icu::Calendar& calendar)
{
    return utf8(QDate(field(calendar, UCAL_EXTENDED_YEAR), field(calendar, UCAL_MONTH) + 1,
        field(calendar, UCAL_DATE))
                    .toString(Qt::ISODate));
}

} // namespace

// The hook and the handlers registered here hold this object's pointer, so it must outlive the
// last request that the feed or the service passes on.
DemoInteractions::DemoInteractions(FakeService& fake, Authorised authorised, DemoFeed& feed,
    const DemoPeople& people, QString handle, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_feed(feed)
    , m_people(people)
    , m_handle(utf8(handle))
    , m_data(readDemo(QStringLiteral("interactions.json")))
    , m_persons(object(valueAt(readDemo(QStringLiteral("feed.json")), "people")))
{
    // Held in a local because items() only refers to the object it walks: looping over a
    // temporary's items would read freed memory. The same goes for the threads below and for the
    // stored counts in breakdown.
    const Json reactions = object(valueAt(m_data, "reactions"));
    for (const auto& [postId, given] : reactions.items()) {
        if (const auto mine = stringAt(given, "mine"))
            m_mine[postId] = *mine;
    }
    const Json threads = object(valueAt(m_data, "comments"));
    // The demo data doesn't give a thread's owner here, so it starts as null and matches nobody.
    // It is filled in from the post's author when commentList or addComment next handles that
    // post.
    for (const auto& [postId, comments] : threads.items())
        m_threads[postId] = {{"owner", nullptr}, {"comments", objects(comments)}};
    m_feed.setServedHook([this](Json& shown) { decorate(shown); });
    registerPosts(fake);
    registerColumn(fake);
}

void DemoInteractions::registerPosts(FakeService& fake)
{
    using Handler = FakeReply (DemoInteractions::*)(const FakeRequest&, const Json&);
    // Adapts the handlers that need no further path segments to the feed's signature, dropping the
    // rest of the path. The poll and share-targets actions are registered by hand below, poll
    // because it accepts exactly "votes" after its name.
    const auto action = [this](const char* method, const char* name, Handler handler) {
        m_feed.onPostAction(QLatin1String(method), QLatin1String(name),
            [this, handler](const FakeRequest& request, const Json& post, const QStringList&) {
                return (this->*handler)(request, post);
            });
    };
    action("GET", "reactions", &DemoInteractions::reactionList);
    action("POST", "reactions", &DemoInteractions::react);
    // Setting and removing a reaction share one handler, since both first take back the reader's
    // earlier one; react tells them apart by the request's method.
    action("DELETE", "reactions", &DemoInteractions::react);
    action("GET", "comments", &DemoInteractions::commentList);
    action("POST", "comments", &DemoInteractions::addComment);
    action("POST", "repost", &DemoInteractions::repost);
    m_feed.onPostAction(QStringLiteral("POST"), QStringLiteral("poll"),
        [this](const FakeRequest& request, const Json& post, const QStringList& rest) {
            return rest == QStringList{QStringLiteral("votes")} ? vote(request, post)
                                                                 : failed(404, "not_found");
        });
    m_feed.onPostAction(QStringLiteral("GET"), QStringLiteral("share-targets"),
        [this](const FakeRequest&, const Json& post, const QStringList&) {
            return shareTargets(post);
        });
    for (const char* method : {"POST", "PATCH", "DELETE"}) {
        // A comment's path names no post, so these requests go straight to the service instead of
        // through the feed's post actions, and the handler checks for a signed-in reader itself.
        fake.onPrefix(QLatin1String(method), commentsPrefix, [this](const FakeRequest& request) {
            return m_authorised(request) ? commentRoute(request) : unauthenticated();
        });
    }
    fake.on("POST", "/api/v1/moderation/reports", [this](const FakeRequest& request) {
        return m_authorised(request) ? report(request) : unauthenticated();
    });
}

void DemoInteractions::registerColumn(FakeService& fake)
{
    // Wraps a GET answer in the sign-in check. The inner handler holds its own copy of the answer,
    // because it is called long after this function has returned.
    const auto serve = [this, &fake](const char* path, std::function<FakeReply(const FakeRequest&)> answer) {
        fake.on("GET", QStringLiteral("/api/v1") + QLatin1String(path),
            [this, answer](const FakeRequest& request) {
                return m_authorised(request) ? answer(request) : unauthenticated();
            });
    };
    serve("/social/sponsored", [this](const FakeRequest&) { return ok(m_data["sponsor"]); });
    serve("/scholars", [this](const FakeRequest&) { return ok(m_data["scholars"]); });
    serve("/pages/following", [this](const FakeRequest&) { return ok(m_data["pages"]); });
    serve("/prayer/hijri", [](const FakeRequest&) {
        const auto hijri = calendarNow("en@calendar=islamic-umalqura");
        const auto gregorian = calendarNow("en@calendar=gregorian");
        const int month = field(*hijri, UCAL_MONTH);
        return ok({{"gregorian_date", gregorianDay(*gregorian)},
            {"hijri_day", field(*hijri, UCAL_DATE)}, {"hijri_month", month + 1},
            {"hijri_year", field(*hijri, UCAL_EXTENDED_YEAR)}, {"month_key", monthKeys[month]}});
    });
    // The observances of the coming year, from today on, as the Umm al-Qura calendar places them.
    serve("/prayer/calendar/upcoming", [this](const FakeRequest& request) {
        const int limit = std::max(1, queryNumber(request, QStringLiteral("limit"), 4));
        auto hijri = calendarNow("en@calendar=islamic-umalqura");
        auto gregorian = calendarNow("en@calendar=gregorian");
        Json list = Json::array();
        // 400 days cover a whole Hijri year of 354 or 355 days with some to spare, and end the
        // search when the data has fewer matches than the limit asks for.
        for (int day = 0; day < 400 && int(list.size()) < limit; ++day) {
            const int month = field(*hijri, UCAL_MONTH) + 1;
            const int date = field(*hijri, UCAL_DATE);
            for (const Json& observance : objects(m_data["observances"])) {
                if (numberAt(observance, "month") != month || numberAt(observance, "day") != date)
                    continue;
                Json entry = {{"date", gregorianDay(*gregorian)},
                    {"name_message_key", observance["key"]},
                    {"determination", stringAt(observance, "determination").value_or("calculated")}};
                if (const auto authority = stringAt(observance, "authority_name"))
                    entry["authority_name"] = *authority;
                list.push_back(entry);
            }
            UErrorCode status = U_ZERO_ERROR;
            // Both calendars must step together: the Hijri one decides which observances match,
            // the Gregorian one gives the date that is served for them.
            hijri->add(UCAL_DATE, 1, status);
            gregorian->add(UCAL_DATE, 1, status);
        }
        return ok(list);
    });
    fake.onPrefix("GET", pagesPrefix, [this](const FakeRequest& request) {
        return m_authorised(request) ? events(request) : unauthenticated();
    });
}

Json DemoInteractions::person(const std::string& handle) const
{
    return object(valueAt(m_persons, handle));
}

// Gives the counts by kind for a post, built on the first call and kept. The result is a reference
// into the kept counts, so react changes what later reads see. The first call must come before the
// post's total or the reader's reaction is changed, since both feed into it.
std::map<std::string, int>& DemoInteractions::breakdown(const Json& post)
{
    const std::string id = textOf(valueAt(post, "id"));
    auto found = m_breakdowns.find(id);
    if (found != m_breakdowns.end())
        return found->second;
    std::map<std::string, int> counts;
    const Json given = object(valueAt(valueAt(valueAt(m_data, "reactions"), id), "breakdown"));
    for (const auto& [kind, count] : given.items())
        counts[kind] = count.get<int>();
    if (given.empty()) {
        // The total of the post, split over the first kinds it offers: half, a quarter, the rest.
        int left = int(numberAt(valueAt(post, "reaction_summary"), "total")
                .value_or(numberAt(post, "reaction_count").value_or(0)));
        const Json& choices = m_data["reaction_choices"];
        for (size_t index = 0; index < 3 && left > 0; ++index) {
            // Rounds up, so small totals fill the first kinds first: 10 gives 5, 3 and 2, and a
            // total of 1 gives a single reaction of the first kind. The last share takes what is
            // left, so the shares add up to the total.
            const int share = index == 2 ? left : (left + 1) / 2;
            counts[choices[index].get<std::string>()] = share;
            left -= share;
        }
    }
    // Every reaction is somebody's: no more than the reader and the demo's other people.
    int others = 0;
    for (const auto& [kind, count] : counts)
        others += count;
    const auto mine = m_mine.find(id);
    const std::string readerKind = mine != m_mine.end() ? mine->second : std::string();
    // The reader's own reaction is already among the counts, so it is taken out before comparing
    // with the number of other people.
    others -= readerKind.empty() ? 0 : 1;
    // The post as stored names its author by handle, as served by the person's map.
    const Json& author = valueAt(post, "author");
    // Accepts both forms because the first call may come from decorate with a served post or from
    // a handler with a stored one. Without this the author would be counted among those who could
    // have reacted.
    const Json authorHandle = author.is_object() ? valueAt(author, "handle") : author;
    int people = 0;
    for (const Json& handle : m_data["reactors"])
        people += handle != authorHandle;
    // Takes one off at a time, which evens the counts out instead of emptying one kind. With 4
    // other people and no reaction by the reader, counts of 5, 3 and 2 in key order end as 1, 1
    // and 2; on a tie the earlier key gives way.
    while (others > people) {
        // The largest count gives way first; the reader's own reaction stays.
        auto largest = counts.end();
        for (auto entry = counts.begin(); entry != counts.end(); ++entry) {
            const int floor = entry->first == readerKind ? 1 : 0;
            if (entry->second > floor
                && (largest == counts.end() || entry->second > largest->second))
                largest = entry;
        }
        if (largest == counts.end())
            break;
        --largest->second;
        --others;
    }
    return m_breakdowns.emplace(id, counts).first->second;
}

// Works on the copy being served, never on the stored post, so the added vote doesn't pile up from
// one read to the next. The feed calls it as its served hook, and vote calls it to build its own
// reply.
void DemoInteractions::decorate(Json& shown)
{
    const std::string id = textOf(valueAt(shown, "id"));
    if (!shown.contains("reaction_choices"))
        shown["reaction_choices"] = m_data["reaction_choices"];
    const auto mine = m_mine.find(id);
    if (mine != m_mine.end() && !mine->second.empty())
        shown["my_reaction"] = mine->second;
    else
        shown.erase("my_reaction");
    int total = 0;
    // Must run before reaction_count is erased and the summary replaced: for a post without stored
    // counts, the first breakdown is derived from those very values.
    for (const auto& [kind, count] : breakdown(shown))
        total += count;
    shown["reaction_summary"] = {{"total", total}};
    shown.erase("reaction_count");

    const auto votes = m_votes.find(id);
    if (votes != m_votes.end() && valueAt(shown, "poll").is_object()) {
        for (Json& option : shown["poll"]["options"]) {
            const std::optional<double> index = numberAt(option, "index");
            // The reader's vote is added on reading: an option stored with 12 votes is shown with
            // 13 while it is among the chosen ones.
            if (index && votes->second.count(int(*index)))
                option["votes"] = int(numberAt(option, "votes").value_or(0)) + 1;
        }
    }
}

// Lists who reacted by dealing the counts out to the reader and the demo's people. The kind filter
// and the limit cut only the list of people; the total and the breakdown still cover the whole
// post.
FakeReply DemoInteractions::reactionList(const FakeRequest& request, const Json& post)
{
    const std::string id = textOf(valueAt(post, "id"));
    const std::string filter = utf8(queryValue(request, QStringLiteral("kind")));
    const int limit = std::clamp(queryNumber(request, QStringLiteral("limit"), 100), 1, 100);
    // A copy on purpose: the counts are used up below as kinds are handed out, and the kept ones
    // must not change.
    std::map<std::string, int> counts = breakdown(post);
    std::vector<std::pair<std::string, int>> order(counts.begin(), counts.end());
    std::stable_sort(order.begin(), order.end(),
        [](const auto& a, const auto& b) { return a.second > b.second; });
    Json summary = Json::array();
    int total = 0;
    for (const auto& [kind, count] : order) {
        total += count;
        if (count > 0)
            summary.push_back({{"kind", kind}, {"count", count}});
    }
    // The reader first, then the named people of the demo, each with a kind still to hand out.
    Json people = Json::array();
    const auto mine = m_mine.find(id);
    if (mine != m_mine.end() && !mine->second.empty()) {
        Json reader = person(m_handle);
        reader["kind"] = mine->second;
        people.push_back(reader);
        --counts[mine->second];
    }
    size_t turn = 0;
    for (const Json& handle : m_data["reactors"]) {
        if (handle == valueAt(post, "author"))
            continue;
        // The kinds in turn, passing over those already handed out.
        size_t tried = 0;
        // With counts of 2 and 1, the people get the first kind, the second, then the first again,
        // as the second is used up.
        while (tried < order.size() && counts[order[turn % order.size()].first] <= 0) {
            ++turn;
            ++tried;
        }
        // Nothing is left to hand out. This also catches a post without kinds, where tried and the
        // size are both 0, before the remainder below would divide by zero.
        if (tried == order.size())
            break;
        const std::string kind = order[turn++ % order.size()].first;
        Json someone = person(textOf(handle));
        someone["kind"] = kind;
        --counts[kind];
        people.push_back(someone);
    }
    Json shown = Json::array();
    for (const Json& row : people) {
        if ((filter.empty() || row["kind"] == Json(filter)) && int(shown.size()) < limit)
            shown.push_back(row);
    }
    return ok({{"total", total}, {"breakdown", summary}, {"people", shown}});
}

FakeReply DemoInteractions::react(const FakeRequest& request, const Json& post)
{
    const std::string id = textOf(valueAt(post, "id"));
    // Fetched before the reader's reaction is touched, so that a first build still reserves a
    // place for the old reaction, which is then taken off below.
    std::map<std::string, int>& counts = breakdown(post);
    std::string& mine = m_mine[id];
    // Takes the earlier reaction back first, so a change moves one count and repeating the same
    // kind leaves the total as it was. An empty string stands for no reaction.
    if (!mine.empty())
        --counts[mine];
    if (request.method == QLatin1String("DELETE")) {
        mine.clear();
        return ok();
    }
    const std::string kind = utf8(queryValue(request, QStringLiteral("kind")));
    const Json& choices = valueAt(post, "reaction_choices").is_array()
        ? post["reaction_choices"]
        : m_data["reaction_choices"];
    if (std::find(choices.begin(), choices.end(), Json(kind)) == choices.end()) {
        // The refused request must leave no trace, so the count taken off above is put back; the
        // reader's kind itself hasn't been changed yet.
        if (!mine.empty())
            ++counts[mine];
        return failed(422, "invalid_reaction_kind");
    }
    mine = kind;
    ++counts[kind];
    return ok({{"post_id", id}, {"kind", kind}});
}

// Checks the whole choice before storing it, so a refused vote leaves the earlier one in place. An
// accepted vote replaces the earlier one rather than adding to it.
FakeReply DemoInteractions::vote(const FakeRequest& request, const Json& post)
{
    const Json& poll = valueAt(post, "poll");
    if (!poll.is_object())
        return failed(404, "not_found");
    if (const auto closes = stringAt(poll, "closes_at")) {
        const QDateTime at = QDateTime::fromString(qstr(*closes), Qt::ISODate);
        // A poll closes at the very moment of closes_at. A poll with no such time, or one that
        // can't be parsed, stays open.
        if (at.isValid() && at <= demoNow())
            return failed(409, "poll_closed");
    }
    std::set<int> known;
    for (const Json& option : objects(valueAt(poll, "options")))
        known.insert(int(numberAt(option, "index").value_or(-1)));
    std::set<int> chosen;
    const Json options = valueAt(request.json(), "options");
    // Anything but an array counts as an empty choice and is refused below. The chosen indexes
    // form a set, so [1, 1] is one choice and passes even where only one is allowed.
    for (const Json& index : options.is_array() ? options : Json::array()) {
        if (!index.is_number_integer() || !known.count(index.get<int>()))
            return failed(422, "invalid_poll_option");
        chosen.insert(index.get<int>());
    }
    if (chosen.empty() || (chosen.size() > 1 && valueAt(poll, "allow_multiple") != Json(true)))
        return failed(422, "invalid_poll_option");
    m_votes[textOf(valueAt(post, "id"))] = chosen;
    Json shown = post;
    decorate(shown);
    return ok(shown["poll"]);
}

// Both flags compare handles, so they are taken from the stored comment and not from the copy,
// whose author has by then become the person's map. An owner that is still null gives false.
Json DemoInteractions::servedComment(const Json& comment, const Json& owner) const
{
    Json shown = comment;
    const std::string author = textOf(valueAt(comment, "author"));
    shown["author"] = person(author);
    shown["viewer_is_author"] = author == m_handle;
    shown["viewer_owns_post"] = owner == Json(m_handle);
    return shown;
}

FakeReply DemoInteractions::commentList(const FakeRequest& request, const Json& post)
{
    const std::string id = textOf(valueAt(post, "id"));
    Json& thread = m_threads[id];
    // Recorded on each listing, even of an empty thread, since commentRoute later finds a comment
    // by its id alone and has no post to ask for the owner.
    thread["owner"] = valueAt(post, "author");
    Json rows = objects(valueAt(thread, "comments"));
    const bool newest = queryValue(request, QStringLiteral("sort")) == QLatin1String("newest");
    // Pinned replies lead; the rest follow in the asked order of writing.
    std::stable_sort(rows.begin(), rows.end(), [newest](const Json& a, const Json& b) {
        const bool pinnedA = valueAt(a, "pinned") == Json(true);
        const bool pinnedB = valueAt(b, "pinned") == Json(true);
        if (pinnedA != pinnedB)
            return pinnedA;
        const std::string atA = textOf(valueAt(a, "created_at"));
        const std::string atB = textOf(valueAt(b, "created_at"));
        return newest ? atA > atB : atA < atB;
    });
    const int offset = queryNumber(request, QStringLiteral("offset"), 0);
    const int limit = std::clamp(queryNumber(request, QStringLiteral("limit"), 50), 1, 50);
    Json page = Json::array();
    // An offset past the end gives an empty page, not an error.
    for (int index = offset; index < int(rows.size()) && index < offset + limit; ++index)
        page.push_back(servedComment(rows[size_t(index)], thread["owner"]));
    return ok(page);
}

FakeReply DemoInteractions::addComment(const FakeRequest& request, const Json& post)
{
    const Json sent = request.json();
    const QString body = qstr(stringAt(sent, "body").value_or("")).trimmed();
    // The length is measured after trimming and in UTF-16 units, so a character outside the basic
    // plane, such as most emoji, counts as two.
    if (body.isEmpty() || body.size() > 4000)
        return failed(422, "invalid_comment_body");
    Json& thread = m_threads[textOf(valueAt(post, "id"))];
    thread["owner"] = valueAt(post, "author");
    if (!thread["comments"].is_array())
        thread["comments"] = Json::array();
    // The number goes up before the parent is checked, so a refused reply uses up an id: ids are
    // unique while the program runs but may have gaps.
    Json comment = {{"id", "c-new-" + std::to_string(++m_created)}, {"author", m_handle},
        {"created_at", nowText()}, {"body", utf8(body)}};
    if (sent.contains("parent_comment_id")) {
        const Json& parent = sent["parent_comment_id"];
        const Json& comments = thread["comments"];
        // A parent must be in this same thread; the id of a comment on another post is refused.
        if (std::none_of(comments.begin(), comments.end(),
                [&](const Json& row) { return valueAt(row, "id") == parent; }))
            return failed(422, "parent_comment_not_found");
        comment["parent_comment_id"] = parent;
    }
    thread["comments"].push_back(comment);
    return FakeReply::json(201, servedComment(comment, thread["owner"]));
}

// Searches the threads in turn and gives pointers to the thread and the comment, or two nulls. The
// pointers lead into the live data, so changes through them last, but they must not be used after
// comments are added to or removed from that thread.
std::pair<Json*, Json*> DemoInteractions::findComment(const std::string& id)
{
    for (auto& [postId, thread] : m_threads.items()) {
        for (Json& comment : thread["comments"]) {
            if (valueAt(comment, "id") == Json(id))
                return {&thread, &comment};
        }
    }
    return {nullptr, nullptr};
}

// Rights differ by action: only the author may edit, the author or the post's owner may delete,
// only the owner may pin, and reacting asks for neither. An unknown comment is answered with 404
// before any rights are looked at.
FakeReply DemoInteractions::commentRoute(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, commentsPrefix);
    const auto [thread, comment] = findComment(utf8(parts.front()));
    if (!comment || parts.size() > 2)
        return failed(404, "not_found");
    const bool author = valueAt(*comment, "author") == Json(m_handle);
    const bool owner = valueAt(*thread, "owner") == Json(m_handle);
    const QString action = parts.value(1);
    if (request.method == QLatin1String("PATCH") && action.isEmpty()) {
        if (!author)
            return failed(403, "forbidden");
        const QString body = qstr(stringAt(request.json(), "body").value_or("")).trimmed();
        if (body.isEmpty() || body.size() > 4000)
            return failed(422, "invalid_comment_body");
        (*comment)["body"] = utf8(body);
        (*comment)["edited_at"] = nowText();
        return ok(servedComment(*comment, (*thread)["owner"]));
    }
    if (request.method == QLatin1String("DELETE") && action.isEmpty()) {
        if (!author && !owner)
            return failed(403, "forbidden");
        Json& comments = (*thread)["comments"];
        // Copied because remove_if moves rows over one another, so the comment pointer may show a
        // different row, or an emptied one, while the rows are still being compared.
        const Json id = (*comment)["id"];
        comments.erase(std::remove_if(comments.begin(), comments.end(),
                           [&](const Json& row) { return row["id"] == id; }),
            comments.end());
        return ok();
    }
    if (request.method == QLatin1String("POST") && action == QLatin1String("pin")) {
        if (!owner)
            return failed(403, "forbidden");
        (*comment)["pinned"] = valueAt(request.json(), "pinned") == Json(true);
        return ok(servedComment(*comment, (*thread)["owner"]));
    }
    if (request.method == QLatin1String("POST") && action == QLatin1String("reactions")) {
        const std::string kind = utf8(queryValue(request, QStringLiteral("kind")));
        // A comment takes just these two kinds, whatever choices its post offers. A second
        // reaction overwrites the first.
        if (kind != "dua" && kind != "ameen")
            return failed(422, "invalid_reaction_kind");
        (*comment)["my_reaction"] = kind;
        return ok({{"kind", kind}});
    }
    return failed(404, "not_found");
}

// Where a post may go: everywhere in the application but a private post; a post for one audience
// keeps that audience, so sharing it to a group would widen it.
FakeReply DemoInteractions::shareTargets(const Json& post) const
{
    const Json id = valueAt(post, "id");
    const std::string visibility = textOf(valueAt(post, "visibility"));
    if (visibility == "private")
        return ok({{"post_id", id}, {"shareable", false}, {"targets", Json::array()}});
    // Whatever isn't exactly "global" counts as limited. Reposts and direct messages then stay
    // allowed but name the audience they are held to, while the group target is off either way and
    // only its reason changes.
    const bool limited = visibility != "global";
    const Json audience = limited ? Json{{"visibility", visibility}} : Json();
    const auto target = [](const char* name, bool enabled, Json reason, Json recipients) {
        return Json{{"channel", "internal"}, {"target", name}, {"enabled", enabled},
            {"reason_code", std::move(reason)}, {"recipients_limited_to", std::move(recipients)}};
    };
    Json targets = Json::array({target("repost", true, nullptr, audience),
        target("dm", true, nullptr, audience), target("family", true, nullptr, nullptr),
        target("group", false, limited ? "audience_would_widen" : "stage_gate", nullptr),
        target("inAPost", false, "country_restricted", nullptr)});
    targets.push_back({{"channel", "external"}, {"target", "link"}, {"enabled", true}});
    return ok({{"post_id", id}, {"shareable", true}, {"targets", targets}});
}

FakeReply DemoInteractions::repost(const FakeRequest& request, const Json& post)
{
    // Repeats the rule of shareTargets, since a client may send a repost without asking for the
    // targets first.
    if (stringAt(post, "visibility") == "private")
        return failed(403, "post_not_shareable");
    const Json body = valueAt(request.json(), "body");
    if (!body.is_null() && (!body.is_string() || qstr(body.get<std::string>()).size() > 4000))
        return failed(422, "invalid_body");
    // One account shares one post once; deleting the repost allows another.
    const std::string originalId = textOf(valueAt(post, "id"));
    // The earlier repost blocks a new one only while the feed still finds it, so nothing has to be
    // cleared here when a repost is deleted.
    if (const auto earlier = m_reposts.find(originalId);
        earlier != m_reposts.end() && m_feed.storedPost(qstr(earlier->second)))
        return failed(409, "already_reposted");
    const std::string id = utf8(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const Json original = post;
    Json shared = {{"id", id}, {"kind", "text"}, {"author", m_handle},
        {"published_at", nowText()}, {"visibility", valueAt(original, "visibility")},
        {"reposted", original}};
    if (body.is_string())
        shared["body"] = body;
    // The stored post moves down the list here: only the copy is read from now on.
    m_feed.addPost(shared);
    m_reposts[originalId] = id;
    return FakeReply::json(201, {{"id", id}, {"reposted_post_id", valueAt(original, "id")}});
}

// Checks the form of the report and confirms it with a fresh id, but stores nothing. A missing
// target_type differs from both names and so is refused like a wrong one.
FakeReply DemoInteractions::report(const FakeRequest& request) const
{
    const Json sent = request.json();
    const std::optional<std::string> type = stringAt(sent, "target_type");
    if ((type != "post" && type != "comment") || !stringAt(sent, "target_id")
        || !stringAt(sent, "reason"))
        return failed(422, "invalid_report");
    return FakeReply::json(201,
        {{"id", utf8(QUuid::createUuid().toString(QUuid::WithoutBraces))}, {"state", "received"}});
}

// A page's events, each so many days after today, or on the next of its weekday, at its time of
// day (UTC).
FakeReply DemoInteractions::events(const FakeRequest& request) const
{
    const QStringList parts = segmentsAfter(request.path, pagesPrefix);
    if (parts.size() != 2 || parts[1] != QLatin1String("events"))
        return failed(404, "not_found");
    const Json& list = valueAt(valueAt(m_data, "events"), utf8(parts[0]));
    if (!list.is_array())
        return failed(404, "not_found");
    const bool upcoming = queryValue(request, QStringLiteral("upcoming_only")) == "true";
    const QDateTime now = demoNow();
    Json rows = Json::array();
    // Each event is a copy, so the keys that place it in time can be dropped from the reply and
    // still be there to work out its date on the next request.
    for (Json event : objects(list)) {
        const QTime at = QTime::fromString(qstr(textOf(valueAt(event, "at"))), QStringLiteral("HH:mm"));
        QDate day = now.date().addDays(qint64(numberAt(event, "in_days").value_or(0)));
        // An event on a weekday (1 Monday … 7 Sunday) falls on the next one after today.
        if (const auto weekday = numberAt(event, "next_weekday")) {
            // Replaces any in_days and starts from tomorrow, so an event on today's weekday lands
            // a full week ahead: on a Wednesday, weekday 3 gives the date 7 days on. The value
            // must be from 1 to 7, as the loop stops only on a match.
            day = now.date().addDays(1);
            while (day.dayOfWeek() != int(*weekday))
                day = day.addDays(1);
        }
        const QDateTime starts(day, at, Qt::UTC);
        // An event starting at this very moment no longer counts as upcoming. Without
        // upcoming_only set to exactly "true", events already past today are listed too.
        if (upcoming && starts <= now)
            continue;
        for (const char* key : {"in_days", "next_weekday", "at"})
            event.erase(key);
        event["starts_at"] = utf8(starts.toString(Qt::ISODate));
        rows.push_back(event);
    }
    return ok(rows);
}

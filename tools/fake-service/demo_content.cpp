/*
 * Loads posts and stories from content.json and serves the demo's pictures. Story times are kept
 * in the file as minutes relative to the start, so the stories are fresh whenever the demo runs.
 */
#include "demo_content.h"
#include "demo_data.h"

#include <QFile>

namespace {

// Each name is both a file in the demo folder and the last part of its path.
const char* const pictures[] = {"dunes.jpg", "lantern.jpg", "palm.jpg", "walk-poster.jpg"};

std::string isoAt(const QDateTime& time)
{
    return utf8(time.toUTC().toString(Qt::ISODate));
}

} // namespace

Json timedStories(const Json& groups, const QDateTime& start)
{
    Json timed = Json::array();
    for (Json group : objects(groups)) {
        Json posts = Json::array();
        for (Json story : objects(valueAt(group, "posts"))) {
            // With a start of 12:00, 90 minutes ago becomes 10:30 and 45 minutes left becomes
            // 12:45. A story lacking one of the numbers gets no such time; the relative fields are
            // removed either way.
            const auto ago = numberAt(story, "published_minutes_ago");
            const auto left = numberAt(story, "expires_in_minutes");
            story.erase("published_minutes_ago");
            story.erase("expires_in_minutes");
            if (ago)
                story["published_at"] = isoAt(start.addSecs(qint64(-*ago * 60)));
            if (left)
                story["story_expires_at"] = isoAt(start.addSecs(qint64(*left * 60)));
            posts.push_back(std::move(story));
        }
        group["posts"] = std::move(posts);
        timed.push_back(std::move(group));
    }
    return timed;
}

DemoContent readDemoContent(const QDateTime& start)
{
    const Json data = readDemo(QStringLiteral("content.json"));
    DemoContent content;
    content.posts = objects(valueAt(data, "posts"));
    content.stories = timedStories(valueAt(data, "stories"), start);
    return content;
}

void serveDemoPictures(FakeService& fake)
{
    for (const char* name : pictures) {
        QFile file(QStringLiteral(TAVRIN_SOURCE_DIR "/tools/fake-service/demo/")
            + QLatin1String(name));
        // Read once, at registration, from the source tree, which must therefore be there at run
        // time.
        const QByteArray jpeg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        fake.on(QStringLiteral("GET"), QStringLiteral("/api/v1/media/demo/") + QLatin1String(name),
            FakeReply::raw(200, jpeg, {{"content-type", "image/jpeg"}}));
    }
}

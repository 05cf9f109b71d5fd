#pragma once
// What the composer reads and writes in the demo: the post templates, display templates, card
// skins and circles of demo/compose.json; posts created through the composer, which join the
// demo feed (a story the writer's story group) with their media and poll; and edits, whose words
// and design later reads return. Attachments come through the media routes, which hand each one
// over to be put on its post.

#include "support/fake_service.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class ComposeMediaRoutes;
class DemoFeed;

class DemoCompose : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // An attached file waits `check` for its safety check, which it then passes.
    DemoCompose(FakeService& fake, Authorised authorised, DemoFeed& feed,
        ComposeMediaRoutes& media, std::chrono::milliseconds check, QObject* parent = nullptr);

    // The worship card of a milestone id, which a post that names it ("worship_milestone_id")
    // carries as its "worship_card"; none for an unknown id.
    std::function<Json(const std::string&)> worshipCard;

private:
    FakeReply create(const FakeRequest& request);
    FakeReply createPoll(const FakeRequest& request);
    void attach(const Json& attachment);
    FakeReply edit(const FakeRequest& request);
    // The design data of an own post as the edit reads it.
    Json editData(const Json& post) const;
    void serveEditData(const QString& id);
    // The Quran passage a citation shows for a span ("surah", "ayah_start", "ayah_end") and its
    // renderings; none when the demo has no text for it.
    std::optional<Json> quranPassage(const Json& span, const Json& renderings) const;
    // Puts the passage on a post's Quran citation and its Quran references.
    void resolveQuran(Json& post) const;

    FakeService& m_fake;
    Authorised m_authorised;
    DemoFeed& m_feed;
    ComposeMediaRoutes& m_media;
    std::chrono::milliseconds m_check;
    Json m_data;
    int m_parts = 0;
};

#pragma once
// The composer's side of the fake service: the option lists it loads and a small post store that
// creates posts, attaches media, adds polls, takes edits and reads them back, so a test only
// registers the replies that differ.
//
//     ComposeService service(fake);               // every list, both media switches on
//     service.capabilities["social.media.video"] = {{"enabled", false}};
//     fake.once("POST", "/api/v1/social/posts", FakeReply::json(422, {{"code", "invalid"}}));
//     service.answerOnce("GET", "/api/v1/social/posts/post-1", FakeReply::json(404, {}));
//     ...
//     QCOMPARE(service.created(), 1);

#include "core/json.h"
#include "screens/feed_reference.h"

#include "support/fake_service.h"

#include <map>
#include <string>

class ComposeService
{
public:
    explicit ComposeService(FakeService& fake);

    // The templates of every kind the composer treats, "text" among them.
    static Json templates();
    // A template of `kind` from templates().
    static Json templateOf(const std::string& kind);
    // An upload reply as the media upload gives it.
    static Json upload(const std::string& contentType = "image/jpeg");
    // Al-Baqarah 2:255 as the reference picker gives it, Arabic first and one translation.
    static NativeReference quranReference();

    // What the lists answer; change them before the composer loads.
    Json audienceOptions = {{"options", {"everyone", "men", "women"}}, {"default", "everyone"}};
    Json capabilities = {{"social.media.image", {{"enabled", true}}},
        {"social.media.video", {{"enabled", true}}}};
    Json mediaPolicy = {{"photo_uploads_enabled", true}, {"video_uploads_enabled", true}};
    // The edit data of GET ".../edit" for every post.
    Json editData = Json::object();

    // The next request to one post's path gets `reply`; later ones reach the post store again.
    void answerOnce(const QString& method, const QString& path, FakeReply reply);
    void answerOnce(const QString& method, const QString& path, FakeHandler handler);

    // Posts created through POST "/social/posts", by id, as the service reads them back.
    std::map<std::string, Json> posts;
    int created() const { return m_created; }

private:
    FakeReply postRoute(const FakeRequest& request);

    FakeService& m_fake;
    int m_created = 0;
    int m_parts = 0;
};

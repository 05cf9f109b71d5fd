#pragma once
// The composer's media and reference routes on the fake service, shared by the tests and the demo:
// GET "/social/post-media-policy"; the storage estimate ("/media/upload-plan") and uploads of post
// files ("/media/uploads" with "purpose" "post"); POST "/social/posts/<id>/media"; Quran spans
// ("/quran/share/<surah>/<ayah>?ayah_end="), the Hadith search ("/knowledge/hadith") and the dua
// board ("/duas/board"). What they serve comes as one map:
//
//     {"policy": {"photo_uploads_enabled": true, "video_uploads_enabled": true},
//      "storage": {"quota_bytes": 1073741824, "stored_bytes": 0, "setting_compress": true},
//      "quran": [{"surah_number": 2, "surah_name_transliterated": "Al-Baqarah",
//                 "arabic": [{"ayah": 255, "arabic": "…"}],
//                 "translations": [{"translation_key": "en.pickthall", …, "ayahs": [{"ayah": 255,
//                                   "text": "…"}]}]}],
//      "hadith": [hadith results], "duas": [duas]}
//
//     ComposeMediaRoutes routes(run.fake, ComposeMediaRoutes::sample());
//     routes.content["policy"]["video_uploads_enabled"] = false;

#include "support/fake_service.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class ComposeMediaRoutes : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // `otherUploads` answers uploads of any other purpose (profile pictures); without one they are
    // refused with 422 "invalid_purpose".
    ComposeMediaRoutes(FakeService& fake, Json content, Authorised authorised = {},
        FakeHandler otherUploads = {}, QObject* parent = nullptr);

    // A small set: both switches on, 1 GiB of storage, Al-Baqarah 2:255 and Al-Ikhlas 112:1-4
    // with Arabic and one English translation, two Hadith results (the second not verified) and
    // two duas (the second unavailable).
    static Json sample();

    // The Quran span reply for surah:first-last, none when the content lacks its Arabic.
    std::optional<Json> quranSpan(int surah, int first, int last) const;

    // What the routes serve; tests change it as they go.
    Json content;
    // Every attachment map posted, with the decoded post id under "post_id", in order.
    Json attachments = Json::array();
    // Told of each attachment as it is stored (the demo puts it on the published post).
    std::function<void(const Json& attachment)> attached;
    // Told of each uploaded file's bytes under its "object_key" (the demo serves them back).
    std::function<void(const std::string& key, const QByteArray& bytes, const QByteArray& type)>
        stored;
    // Answers the POST requests under "/social/posts/" that are not "/media" (the poll, …); 404
    // without one.
    FakeHandler otherPostWrites;

private:
    FakeReply policy() const;
    FakeReply uploadPlan(const FakeRequest& request) const;
    FakeReply upload(const FakeRequest& request);
    FakeReply attach(const FakeRequest& request);
    FakeReply quranShare(const FakeRequest& request) const;
    FakeReply hadith(const FakeRequest& request) const;

    Authorised m_authorised;
    FakeHandler m_otherUploads;
    qint64 m_uploaded = 0;
    int m_made = 0;
};

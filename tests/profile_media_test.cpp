// Which picture references are loaded and where from, and the round avatar of the user or of a
// person: whose picture it shows, that it goes out without credentials, and its initials fallback.

#include "core/controller.h"
#include "core/photo.h"
#include "core/preferences.h"
#include "core/profile_media.h"
#include "widgets/profile_image.h"

#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_pictures.h"
#include "support/test_store.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Used by references() alone, as a plain setting; the picture tests take their address from the
// FakeService.
const QString origin = QStringLiteral("https://127.0.0.1:8443");
// Where the `/avatars/me.png` of the account in `me` leads: a path outside the two media prefixes
// is placed below `/api/v1/media`.
const QString ownPicture = QStringLiteral("/api/v1/media/avatars/me.png");
const QString otherPicture = QStringLiteral("/api/v1/media/avatars/other.png");

// 40 × 20: blue quarters at both ends, red between them. Covering a square keeps only the red.
QByteArray widePng()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Red covers x 10 to 29. Scaled to cover 60 × 60 the picture becomes 120 × 60 with red from 30
    // to 89, exactly the centred square that is kept. The temporary painter ends with this
    // statement, so the image is free to be saved.
    QPainter(&image).fillRect(10, 0, 20, 20, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers with the wide picture. The extra headers let a test add its own, such as a cookie,
// beside the content type.
FakeReply png(QList<std::pair<QByteArray, QByteArray>> extraHeaders = {})
{
    extraHeaders.append(std::pair<QByteArray, QByteArray>("content-type", "image/png"));
    return FakeReply::raw(200, widePng(), extraHeaders);
}

// One service, client and controller for a single test. Tests create it before their avatars, so
// the avatars, which follow the controller, are destroyed first.
struct Harness
{
    Harness()
    {
        api = std::make_unique<Api>(store, fake.apiOptions());
        controller = std::make_unique<AppController>(*api, preferences);
    }

    // Queues the two answers a login takes, the tokens and then the account, each for one use. A
    // test that reads the account again has to supply its own answer.
    void signIn(const Json& account)
    {
        fake.once("POST", "/api/v1/auth/login",
            FakeReply::json(200,
                {{"access_token", "a1"}, {"refresh_token", "r1"},
                    {"expires_at", "2999-01-01T00:00:00Z"}}));
        fake.once("GET", "/api/v1/account/me", FakeReply::json(200, account));
        // A failing QVERIFY returns from this helper only. The calling test runs on, though it is
        // already marked as failed.
        QVERIFY(settle(controller->login("a@b.org", "pw", "")).ok());
    }

    // Declared in the order of use, since destruction runs in reverse: the controller goes before
    // the client and the preferences it refers to, and the client before its store.
    FakeService fake;
    SecureSessionStore store{std::make_shared<TestStore>()};
    MemoryPreferences preferences;
    std::unique_ptr<Api> api;
    std::unique_ptr<AppController> controller;
};

// User 7 is the account throughout; authors with the id 8 are other people.
const Json me = {{"id", 7}, {"display_name", "Amina Rahman"}, {"avatar_url", "/avatars/me.png"}};

// Looks for visible children only, because the picture and the initials may both exist while just
// one is on show. Before the root is shown nothing counts as visible, so the helpers built on this
// give their empty answer until then.
QWidget* shownChild(QWidget* root, const QString& name)
{
    for (QWidget* child : root->findChildren<QWidget*>(name)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

bool pictureLoaded(QWidget* root)
{
    // Without a visible picture the null test answers false before the property is read.
    QWidget* image = shownChild(root, QStringLiteral("profile-image"));
    return image && image->property("loaded").toBool();
}

// Also returns an empty string when no circle is on show, which the tests read as the picture
// having taken its place.
QString initials(QWidget* root)
{
    QWidget* circle = shownChild(root, QStringLiteral("avatar"));
    return circle ? circle->property("initials").toString() : QString();
}

// Shows another person's picture, fetched by the same client as every picture, and waits for
// it: by then a picture asked for before it has reached the service.
bool anotherPictureLoaded(Harness& h)
{
    h.fake.on("GET", otherPicture, png());
    const Json author
        = {{"user_id", 8}, {"display_name", "Bilal"}, {"avatar_url", "/avatars/other.png"}};
    std::unique_ptr<QWidget> other(userAvatar(*h.controller, author));
    other->show();
    // The avatar is gone after the return, but its request stays in the service's log, so callers
    // that count requests for this path must add one.
    return QTest::qWaitFor([&] { return pictureLoaded(other.get()); }, testWait);
}

// Shows `view` and waits for the answer that settles the picture in it, loaded or not.
bool shownUntilSettled(QWidget* view)
{
    // The view must not have been shown yet: the spy is attached before show(), so that even a
    // quick answer is counted. A view without a NetworkImage has nothing to settle and fails at
    // once.
    auto* picture = view->findChild<NetworkImage*>();
    if (!picture)
        return false;
    QSignalSpy settled(picture, &NetworkImage::settled);
    view->show();
    return QTest::qWaitFor([&] { return settled.count() == 1; }, testWait);
}

} // namespace

// Apart from references(), which only works out addresses, each test builds its own Harness, so
// sign-ins, answers and request counts do not carry over from one to the next.
class ProfileMediaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void references_data()
    {
        // JSON text instead of a plain string, so that rows can also hold a number, null or a map.
        // An empty `address` stands for a refused reference.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");
        const QString media = origin + QStringLiteral("/api/v1/media");
        // clang-format off
        QTest::newRow("https keeps its query") << R"("https://pics.test/a/b.png?w=64&h=64")" << "https://pics.test/a/b.png?w=64&h=64";
        // The scheme is recognised in either case and comes out in lower case.
        QTest::newRow("scheme in upper case") << R"("HTTPS://pics.test/a.png")" << "https://pics.test/a.png";
        QTest::newRow("http") << R"("http://pics.test/a.png")" << "";
        QTest::newRow("another scheme") << R"("javascript:void")" << "";
        // Begins with a slash but names another host, so it must not be taken for a path on the
        // service.
        QTest::newRow("two leading slashes") << R"("//pics.test/a.png")" << "";
        // Credentials inside an address would travel with the request, so the reference is refused
        // whole and not stripped of them; a user name alone is enough.
        QTest::newRow("user information") << R"("https://user:pw@pics.test/a.png")" << "";
        QTest::newRow("user name alone") << R"("https://user@pics.test/a.png")" << "";
        // Dot segments are refused and not resolved, although this address would come down to
        // /b.png.
        QTest::newRow("https climbing") << R"("https://pics.test/a/../b.png")" << "";
        QTest::newRow("https single dot") << R"("https://pics.test/a/./b.png")" << "";
        // `%2e` and `%2E` both stand for a dot, so this is the climbing path again in its encoded
        // form.
        QTest::newRow("https encoded dots") << R"("https://pics.test/a/%2e%2E/b.png")" << "";
        QTest::newRow("path encoded dots") << R"("/avatars/%2E%2E/secret")" << "";
        // Decoded, `%2F` is a slash and the path reads /avatars/a/../b.png: it climbs, though no
        // segment looks like two dots as written.
        QTest::newRow("path encoded slashes") << R"("/avatars/a%2F..%2Fb.png")" << "";
        QTest::newRow("proxy path climbing") << R"("/api/proxy/media/%2e%2e/x")" << "";
        QTest::newRow("https fragment") << R"("https://pics.test/a.png#top")" << "";
        QTest::newRow("path fragment") << R"("/avatars/a.png#top")" << "";
        // A query is kept on an https address, as in the first row, but not accepted on a path.
        QTest::newRow("path query") << R"("/avatars/a.png?w=64")" << "";
        // The proxy prefix is exchanged for the versioned one, so what follows it, /u/1/a.png,
        // stays the same.
        QTest::newRow("proxy path") << R"("/api/proxy/media/u/1/a.png")" << media + "/u/1/a.png";
        // A path already below the media prefix is not prefixed a second time, and its escape
        // stays as written.
        QTest::newRow("versioned media path") << R"("/api/v1/media/u/1/a%20b.png")" << media + "/u/1/a%20b.png";
        QTest::newRow("other path") << R"("/avatars/u1.png")" << media + "/avatars/u1.png";
        // Sharing /api/v1 is not enough to count as a media path: the whole path is placed below
        // the prefix, api part included.
        QTest::newRow("other path under api") << R"("/api/v1/posts/1.png")" << media + "/api/v1/posts/1.png";
        QTest::newRow("no leading slash") << R"("avatars/u1.png")" << "";
        QTest::newRow("empty text") << R"("")" << "";
        QTest::newRow("number") << "42" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("map") << R"({"url":"/avatars/u1.png"})" << "";
        // A percent sign must be followed by two hexadecimal digits. `%zz` has none, and the `%2`
        // of the next row ends after one.
        QTest::newRow("bad escape") << R"("/avatars/%zz.png")" << "";
        QTest::newRow("cut escape") << R"("/avatars/a%2")" << "";
        QTest::newRow("https bad escape") << R"("https://pics.test/%g1.png")" << "";
        // clang-format on
    }
    void references()
    {
        QFETCH(QString, value);
        QFETCH(QString, address);
        SecureSessionStore store{std::make_shared<TestStore>()};
        ApiOptions options;
        options.origin = origin;
        const Api api(store, options);

        // The parsed value is used unchecked, so the `value` of a row must be valid JSON.
        const std::optional<QUrl> result = profileImageUri(api, *parseJson(value.toUtf8()));
        // The encoded form keeps `%20` in the text, where the default form would show a space.
        QCOMPARE(result ? result->toString(QUrl::FullyEncoded) : QString(), address);
    }

    void ownAvatarFollowsSignInAndCoversACircle()
    {
        Harness h;
        h.fake.on("GET", ownPicture, png());
        // No author means the signed-in user. The 30 is a radius, as the 60 × 60 below shows.
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, std::nullopt, 30));
        avatar->show();
        // Before the sign-in there is neither a name to take initials from nor a picture to ask
        // for.
        QCOMPARE(initials(avatar.get()), "?");
        QVERIFY(h.fake.requests("GET", ownPicture).isEmpty());

        // The avatar is already on show, so the account has to reach it through the controller's
        // notification.
        h.signIn(me);
        QTRY_VERIFY(pictureLoaded(avatar.get()));
        QCOMPARE(avatar->size(), QSize(60, 60));
        const FakeRequest request = h.fake.requests("GET", ownPicture).value(0);
        QVERIFY(!request.hasHeader("authorization"));
        QVERIFY(!request.hasHeader("cookie"));

        // The middle of the wide picture fills the square, and outside the circle it is not drawn.
        const QImage shown = avatar->grab().toImage();
        // With the centre at (30, 30) and a radius of 30, the point at x 6 lies 24 away and
        // inside. A picture squeezed into the square would be blue there, up to x 14, so red means
        // it was cropped. The corner point is about 41 away and outside.
        QCOMPARE(shown.pixelColor(30, 30), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(6, 30), QColor(Qt::red));
        QVERIFY(shown.pixelColor(1, 1) != QColor(Qt::red));

        // A notification that changes nothing it shows does not fetch the picture again.
        h.controller->requestDestination(2);
        QVERIFY(anotherPictureLoaded(h));
        QCOMPARE(h.fake.requests("GET", ownPicture).size(), 1);
    }

    void authorWithTheAccountsIdShowsTheAccountsPicture_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::newRow("number") << "7";
        // The account's own id is the number 7, so this row asks for ids to be compared by value
        // and not by type.
        QTest::newRow("text") << R"("7")";
    }
    void authorWithTheAccountsIdShowsTheAccountsPicture()
    {
        QFETCH(QString, userId);
        Harness h;
        h.signIn(me);
        h.fake.on("GET", ownPicture, png());
        h.fake.on("GET", otherPicture, png());
        // The name and the picture differ from the account's on purpose: with a matching id, the
        // account's record wins over what the author entry says.
        const Json author = {{"user_id", *parseJson(userId.toUtf8())},
            {"display_name", "Someone Else"}, {"avatar_url", "/avatars/other.png"}};

        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, author));
        avatar->show();
        QTRY_VERIFY(pictureLoaded(avatar.get()));
        // The default size, a radius of 22.
        QCOMPARE(avatar->size(), QSize(44, 44));
        QCOMPARE(h.fake.requests("GET", ownPicture).size(), 1);
        QVERIFY(h.fake.requests("GET", otherPicture).isEmpty());
    }

    void anotherPersonsPictureGoesOutWithoutCookies()
    {
        Harness h;
        h.signIn(me);
        // The cookie is set for the path `/`, so a client that kept cookies would send it along
        // with the next picture from the same host.
        h.fake.on("GET", ownPicture, png({{"set-cookie", "media=s3cret; Path=/"}}));
        h.fake.on("GET", otherPicture, png());
        std::unique_ptr<QWidget> own(userAvatar(*h.controller));
        own->show();
        // Waiting here makes sure the cookie has arrived before the second picture is requested.
        QTRY_VERIFY(pictureLoaded(own.get()));

        const Json author
            = {{"user_id", 8}, {"display_name", "Bilal"}, {"avatar_url", "/avatars/other.png"}};
        std::unique_ptr<QWidget> other(userAvatar(*h.controller, author));
        other->show();
        QTRY_VERIFY(pictureLoaded(other.get()));
        const FakeRequest request = h.fake.requests("GET", otherPicture).value(0);
        QVERIFY(!request.hasHeader("cookie"));
        QVERIFY(!request.hasHeader("authorization"));
    }

    void personWithoutNameOrLoadablePictureShowsAQuestionMark_data()
    {
        QTest::addColumn<QString>("author");
        // clang-format off
        QTest::newRow("no picture") << R"({"user_id":8})";
        // An http reference is turned down by profileImageUri, as in references(), so this author
        // is treated like one without a picture.
        QTest::newRow("refused picture") << R"({"user_id":8,"avatar_url":"http://pics.test/a.png"})";
        // clang-format on
    }
    void personWithoutNameOrLoadablePictureShowsAQuestionMark()
    {
        QFETCH(QString, author);
        Harness h;
        h.signIn(me);
        // Drops the requests of the sign-in, so that the log below holds pictures only.
        h.fake.clearRequests();
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, *parseJson(author.toUtf8())));
        avatar->show();
        QCOMPARE(initials(avatar.get()), "?");
        QVERIFY(!shownChild(avatar.get(), QStringLiteral("profile-image")));
        QVERIFY(anotherPictureLoaded(h));
        // The one request belongs to the second avatar, so the first asked the service for
        // nothing.
        QCOMPARE(h.fake.requests().size(), 1);
        QCOMPARE(h.fake.requests().first().path, otherPicture);
    }

    void theInitialsStandInWhileThePictureLoads_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("the user's own") << true;
        QTest::newRow("another person's") << false;
    }
    void theInitialsStandInWhileThePictureLoads()
    {
        QFETCH(bool, own);
        Harness h;
        h.signIn(me);
        FakeHold late;
        const QString path = own ? ownPicture : otherPicture;
        // Holding the answer keeps the loading state in place long enough to look at it.
        h.fake.on("GET", path, png().heldBy(late));
        const Json author = own ? Json{{"user_id", 7}}
                                : Json{{"user_id", 8}, {"display_name", "bilal khan"},
                                    {"avatar_url", "/avatars/other.png"}};
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, author));
        avatar->show();
        QTRY_COMPARE(late.waiting(), 1);
        // The user's own entry carries only an id, so `AR` comes from the account's name. For the
        // other person, `bilal khan` gives `BK`: first letters, put in upper case.
        QCOMPARE(initials(avatar.get()), own ? QStringLiteral("AR") : QStringLiteral("BK"));
        late.release();
        QTRY_VERIFY(pictureLoaded(avatar.get()));
        QCOMPARE(initials(avatar.get()), QString());
    }

    void failedLoadKeepsTheInitials_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // clang-format off
        QTest::newRow("not found") << 404 << QByteArray(R"({"code":"not_found"})");
        QTest::newRow("not a picture") << 200 << QByteArray("<html></html>");
        // One byte over the limit, the smallest size that has to be refused.
        QTest::newRow("past 32 MiB") << 200 << paddedPng(PhotoLimits::bytes + 1);
        // 70000 × 70000 would be 4.9 billion pixels, so the claim in the header must be enough to
        // refuse it.
        QTest::newRow("header over 24 megapixels") << 200 << forgedPng(70000, 70000);
        QTest::newRow("svg") << 200 << svgPicture();
        // clang-format on
    }
    void failedLoadKeepsTheInitials()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Harness h;
        h.signIn(me);
        const QString path = QStringLiteral("/api/v1/media/avatars/bilal.png");
        // Every row is labelled as a PNG, so the content type cannot be what gives a bad body
        // away.
        h.fake.on("GET", path, FakeReply::raw(status, body, {{"content-type", "image/png"}}));
        const Json author = {
            {"user_id", 8}, {"display_name", "bilal khan"}, {"avatar_url", "/avatars/bilal.png"}};
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, author));
        // The initials stand in while it loads; the answer settles it, and they stay.
        QVERIFY(shownUntilSettled(avatar.get()));
        QCOMPARE(initials(avatar.get()), "BK");
        // A failed load is not repeated on its own.
        QCOMPARE(h.fake.requests("GET", path).size(), 1);
        QVERIFY(!pictureLoaded(avatar.get()));
    }

    void aPictureLostToAnOutageComesBackWithTheAccount_data()
    {
        theInitialsStandInWhileThePictureLoads_data();
    }
    // A picture that could not be loaded while the service was out of reach is loaded again
    // when the account is next read, rather than keeping the initials for good.
    void aPictureLostToAnOutageComesBackWithTheAccount()
    {
        QFETCH(bool, own);
        Harness h;
        h.signIn(me);
        const QString path = own ? ownPicture : otherPicture;
        h.fake.on("GET", path, png());
        const Json author = own ? Json{{"user_id", 7}}
                                : Json{{"user_id", 8}, {"display_name", "bilal khan"},
                                    {"avatar_url", "/avatars/other.png"}};
        // The service goes away before the avatar exists, so the first attempt to load is the one
        // that fails.
        h.fake.goAway();
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, author));
        QVERIFY(shownUntilSettled(avatar.get()));
        QVERIFY(!pictureLoaded(avatar.get()));
        // An answer was registered from the start; the empty log shows that the request never
        // arrived.
        QVERIFY(h.fake.requests("GET", path).isEmpty());

        h.fake.comeBack();
        // The account answer queued by signIn() has been used up, and two reads follow, so this
        // one stays in place.
        h.fake.on("GET", QStringLiteral("/api/v1/account/me"), FakeReply::json(200, me));
        QVERIFY(settle(h.controller->refreshAccount("7")).ok());
        QTRY_VERIFY(pictureLoaded(avatar.get()));
        QCOMPARE(initials(avatar.get()), QString());
        // This is the repeated load, the first to reach the service.
        QCOMPARE(h.fake.requests("GET", path).size(), 1);

        // Once shown, a later read keeps it rather than fetching it again (another person's is
        // fetched once more, by the second picture that waits for it).
        QVERIFY(settle(h.controller->refreshAccount("7")).ok());
        QVERIFY(anotherPictureLoaded(h));
        QCOMPARE(h.fake.requests("GET", path).size(), own ? 1 : 2);
    }

    // A picture with nothing to stand in for it (an advertiser's) takes no room when it cannot
    // be shown, whatever went wrong, and the view around it goes on.
    void aPictureWithoutAStandInTakesNoRoom_data() { failedLoadKeepsTheInitials_data(); }
    void aPictureWithoutAStandInTakesNoRoom()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Harness h;
        h.signIn(me);
        const QString path = QStringLiteral("/api/v1/media/ads/a.png");
        h.fake.on("GET", path, FakeReply::raw(status, body, {{"content-type", "image/png"}}));
        QWidget card;
        auto* column = new QVBoxLayout(&card);
        auto* picture = new NetworkImage(
            *h.controller, QUrl(h.fake.origin() + path),
            [] { return static_cast<QWidget*>(nullptr); }, {}, &card);
        // A picture that merely stayed blank would still hold these 120 pixels open, while a
        // layout skips a hidden widget.
        picture->setMinimumHeight(120);
        column->addWidget(picture);
        column->addWidget(new QLabel(QStringLiteral("Headline"), &card));
        QVERIFY(shownUntilSettled(&card));
        // isHidden() is true only for a widget that was itself hidden; `!isVisible()` would also
        // hold if the card were not on show.
        QVERIFY(picture->isHidden());
        QVERIFY(!picture->loaded());
        QCOMPARE(h.fake.requests("GET", path).size(), 1);
    }

    void pictureUnderTheLimitsLoads()
    {
        Harness h;
        h.signIn(me);
        // The counterpart of the 24 megapixel row in failedLoadKeepsTheInitials_data: 6000 × 4000
        // lies exactly on the limit and must still load.
        const QString path = QStringLiteral("/api/v1/media/avatars/bilal.jpg");
        // Exactly 24,000,000 pixels.
        h.fake.on("GET", path,
            FakeReply::raw(200, encoded(solid(6000, 4000), "jpeg", 20),
                {{"content-type", "image/jpeg"}}));
        const Json author = {
            {"user_id", 8}, {"display_name", "bilal khan"}, {"avatar_url", "/avatars/bilal.jpg"}};
        std::unique_ptr<QWidget> avatar(userAvatar(*h.controller, author));
        avatar->show();
        // Decoding and scaling 24 million pixels takes seconds in the instrumented build on a busy
        // machine: the bound is only how long to wait before calling it a failure.
        QTRY_VERIFY_WITH_TIMEOUT(pictureLoaded(avatar.get()), 60000);
    }
};

// The tests create and grab widgets, which need the QApplication this macro sets up before it runs
// the slots, each with the rows of its `_data` partner if it has one.
QTEST_MAIN(ProfileMediaTest)
#include "profile_media_test.moc"

// The shared fakes behave as later tests rely on: the recording channel and the fake service.

#include "support/fake_service.h"
#include "support/recording_platform_channel.h"
#include "support/settle.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// Scripts each fake first, drives it through its public calls, then compares the answers and the
// record it kept. Each test builds its own fake, so no state passes between them. Within a test
// the order counts: the record is read by position, and a one-time reply is gone after the first
// matching request.
class SupportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordingChannelRecordsAndAnswersFromItsScript()
    {
        RecordingPlatformChannel channel("tavrinapp/windows_protection");
        channel.answer("lockWorkstation", true);
        channel.fail("playAdhan", PlatformFailure("busy"));
        channel.script("echo", [](const Json& arguments) { return arguments; });

        QCOMPARE(
            QString::fromStdString(channel.name()), QStringLiteral("tavrinapp/windows_protection"));
        QVERIFY(settle(channel.invokeMethod("lockWorkstation")).value() == Json(true));
        QVERIFY(settle(channel.invokeMethod("playAdhan", {{"key", "owner_adhan_1"}}))
                    .failedWith<PlatformFailure>());
        QVERIFY(settle(channel.invokeMethod("unknown")).failedWith<NotImplementedFailure>());
        QVERIFY(settle(channel.invokeMethod("echo", {{"a", 1}})).value() == Json({{"a", 1}}));

        // The failed call and the one without a script are recorded too, in call order, so
        // "playAdhan" stands at index 1.
        QCOMPARE(channel.calls().size(), size_t(4));
        QCOMPARE(channel.calls()[1].method, std::string("playAdhan"));
        QVERIFY(channel.argumentsOf("playAdhan").at(0) == Json({{"key", "owner_adhan_1"}}));
    }

    void fakeServiceAnswersOnceRepliesFirstAndRecordsRequests()
    {
        FakeService fake;
        fake.on("GET", "/x", FakeReply::json(200, {{"n", "lasting"}}));
        // Registered after the lasting reply for the same route, yet served before it, and for one
        // request only.
        fake.once("GET", "/x", FakeReply::json(200, {{"n", "first"}}));
        QNetworkAccessManager network;
        auto get = [&](const QString& target) {
            QNetworkRequest request(QUrl(fake.origin() + target));
            request.setSslConfiguration(fake.clientTls());
            QNetworkReply* reply = network.get(request);
            // Deletes the reply on both ways out; the body is copied into the pair before that
            // happens.
            const std::unique_ptr<QNetworkReply> owned(reply);
            // A timeout gives status -1 and an empty body, which match none of the expected values
            // below.
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, testWait))
                return std::make_pair(-1, QByteArray());
            return std::make_pair(
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll());
        };
        // The query takes no part in choosing the route, and is recorded still encoded: "%2B", not
        // "+".
        QCOMPARE(get("/x?a=%2B").second, QByteArray(R"({"n":"first"})"));
        QCOMPARE(get("/x").second, QByteArray(R"({"n":"lasting"})"));
        QCOMPARE(get("/nowhere").first, 404);
        // The unanswered "/nowhere" counts as well: two for "/x" and one 404.
        QCOMPARE(fake.requests().size(), 3);
        QCOMPARE(fake.requests()[0].query, QStringLiteral("a=%2B"));
        QCOMPARE(fake.requests("GET", "/x").size(), 2);

        // A prefix answers what no route of its own names; the longest prefix wins.
        fake.onPrefix("GET", "/p/", [](const FakeRequest&) { return FakeReply::json(200, 1); });
        fake.onPrefix("GET", "/p/q/", [](const FakeRequest&) { return FakeReply::json(200, 2); });
        QCOMPARE(get("/p/a%2Fb").second, QByteArray("1"));
        // "/p/q/c" begins with both prefixes; "/p/q/" is longer, so 2 is answered.
        QCOMPARE(get("/p/q/c").second, QByteArray("2"));
        QCOMPARE(get("/x").second, QByteArray(R"({"n":"lasting"})"));
        // "/pq" lacks the slash that ends "/p/", so no prefix matches.
        QCOMPARE(get("/pq").first, 404);
    }
};

QTEST_GUILESS_MAIN(SupportTest)
#include "support_test.moc"

// Pictures fetched from any host: a body past the photo limit or a download that outlasts a
// service call's deadline gives the fallback instead of holding memory or the view for ever.

#include "widgets/profile_image.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/photo.h"
#include "core/preferences.h"
#include "core/session_store.h"

#include "support/fake_service.h"
#include "support/test_pictures.h"
#include "support/test_store.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(FakeReply)

class PictureDownloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadsAreBounded_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("loaded");
        // Short only where the reply is meant to outlast it: a reply that comes whole must not
        // meet it on a loaded machine.
        QTest::addColumn<int>("deadlineMs");
        const QByteArray picture = encoded(solid(64, 48), "JPEG");
        const int full = int(ApiOptions().deadline.count());
        // clang-format off
        QTest::newRow("in time") << FakeReply::raw(200, picture) << true << full;
        QTest::newRow("trickling past the deadline")
            << FakeReply::raw(200, picture).trickling(100ms) << false << 600;
        QTest::newRow("past the photo limit")
            << FakeReply::raw(200, paddedPng(PhotoLimits::bytes + 1)) << false << full;
        // clang-format on
    }
    void downloadsAreBounded()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, loaded);
        QFETCH(int, deadlineMs);
        FakeService fake;
        SecureSessionStore store{std::make_shared<TestStore>()};
        MemoryPreferences preferences;
        ApiOptions options = fake.apiOptions();
        options.deadline = std::chrono::milliseconds(deadlineMs);
        Api api(store, options);
        AppController controller(api, preferences);
        fake.on("GET", "/pictures/p", reply);

        NetworkImage image(controller, QUrl(fake.origin() + "/pictures/p"), [] {
            auto* fallback = new QLabel(QStringLiteral("?"));
            fallback->setObjectName(QStringLiteral("picture-fallback"));
            return fallback;
        });
        QSignalSpy settled(&image, &NetworkImage::settled);
        // The trickling picture would take minutes to arrive whole.
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(image.loaded(), loaded);
        QCOMPARE(image.findChild<QLabel*>("picture-fallback") != nullptr, !loaded);
    }
};

QTEST_MAIN(PictureDownloadTest)
#include "picture_download_test.moc"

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
        const QByteArray picture = encoded(solid(64, 48), "JPEG");
        // clang-format off
        QTest::newRow("in time") << FakeReply::raw(200, picture) << true;
        QTest::newRow("trickling past the deadline")
            << FakeReply::raw(200, picture).trickling(100ms) << false;
        QTest::newRow("past the photo limit")
            << FakeReply::raw(200, paddedPng(PhotoLimits::bytes + 1)) << false;
        // clang-format on
    }
    void downloadsAreBounded()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, loaded);
        FakeService fake;
        SecureSessionStore store{std::make_shared<TestStore>()};
        MemoryPreferences preferences;
        ApiOptions options = fake.apiOptions();
        options.deadline = 600ms;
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
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 20000);
        QCOMPARE(image.loaded(), loaded);
        QCOMPARE(image.findChild<QLabel*>("picture-fallback") != nullptr, !loaded);
    }
};

QTEST_MAIN(PictureDownloadTest)
#include "picture_download_test.moc"

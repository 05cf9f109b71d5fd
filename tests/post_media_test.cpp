// Post media offscreen against the fake service: the carousel's items, counter, shape and
// buttons, the waiting line, low-data reveals that fetch nothing before the press, pictures
// decoded no wider than the carousel needs, the video page and files without a preview.

#include "widgets/post_media.h"

#include "core/photo.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/profile_image.h"

#include "support/painted_order.h"
#include "support/signed_in.h"
#include "support/test_pictures.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The parsed value is dereferenced without a check, so the text passed in has to be well-formed
// JSON. The tests pass their own literals.
Json parse(const QString& text)
{
    return *parseJson(text.toStdString());
}

// Signed-in window and fake service with one picture ready. Its 3200 by 800 size is larger than
// the carousel decodes, so a test can tell a reduced picture (1600 wide) from the full one (3200
// wide) by its width alone.
struct Media : SignedIn
{
    // The reply is registered before any widget exists, because a FeedMedia may ask for its
    // picture as soon as it is made.
    Media()
    {
        fake.on("GET", "/api/v1/media/a.jpg",
            FakeReply::raw(200, encoded(solid(3200, 800), "JPEG"), {{"content-type", "image/jpeg"}}));
    }
    // Builds the carousel from a JSON list and puts it in the test window. Replies that a test
    // needs beyond a.jpg must be registered before this call.
    FeedMedia* make(const QString& media, bool lowData = false)
    {
        return place(new FeedMedia(controller, parse(media), lowData));
    }
    // Gives an empty string both when there is no such label and when it is hidden, so comparing
    // with QString() means "nothing to read here" and does not tell the two apart. isVisibleTo
    // asks about visibility relative to the window, so a label inside a hidden parent counts as
    // hidden too.
    QString text(QWidget* view, const QString& name)
    {
        auto* label = view->findChild<QLabel*>(name);
        return label && label->isVisibleTo(&window) ? label->text() : QString();
    }
};

// The first item has a feed_url and alt text, the second only a url and no alt text, and the third
// is not available. So the counter runs to 2 and not 3, and the third item is told of in the
// waiting line instead.
const QString twoAndWaiting = QStringLiteral(R"([
    {"id":1,"available":true,"media_kind":"image","feed_url":"/api/v1/media/a.jpg","alt_text":"First"},
    {"id":2,"available":true,"media_kind":"image","url":"/api/v1/media/a.jpg"},
    {"id":3,"available":false,"media_kind":"image"}])");

} // namespace

// Each slot builds its own Media, so replies, window and navigator start fresh every time. The
// interface language outlives a slot, which is why the slots that change it also put it back. Qt
// runs a slot once for each row of the _data slot that bears its name.
class PostMediaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCounterIsInTheInterfaceDigits()
    {
        // The language is set before the carousel is made, so that the counter's first text is
        // already written in it.
        setInterfaceLanguage(QStringLiteral("bn"));
        // QCOMPARE returns from the slot when it fails. The guard still runs then, and the English
        // texts expected by the slots after this one are not upset.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Media run;
        FeedMedia* media = run.make(twoAndWaiting);
        // The two code points are the Bengali digits one and two, so this is "1 / 2" in Bengali
        // writing.
        QCOMPARE(run.text(media, "media-counter"), QString::fromUtf16(u"\u09E7 / \u09E8"));
    }

    void theCarouselAndItsWaitingLine()
    {
        Media run;
        FeedMedia* media = run.make(twoAndWaiting);
        // Three items are given but one is unavailable, so the total is 2.
        QCOMPARE(run.text(media, "media-counter"), QStringLiteral("1 / 2"));
        auto* previous = media->findChild<QToolButton*>("media-previous");
        auto* next = media->findChild<QToolButton*>("media-next");
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QCOMPARE(previous->toolTip(), QStringLiteral("Previous image"));
        QCOMPARE(run.text(media, "media-alt"), QStringLiteral("First"));
        QVERIFY(run.text(media, "media-waiting").startsWith("A file here is waiting"));
        next->click();
        QCOMPARE(run.text(media, "media-counter"), QStringLiteral("2 / 2"));
        // The list does not wrap round: on the last item there is no next, just as there was no
        // previous on the first.
        QVERIFY(!next->isEnabled());
        // The second item has no alt text, and the first one's words must not stay behind under
        // it.
        QCOMPARE(run.text(media, "media-alt"), QString());

        // The carousel's picture is decoded no wider than 1600.
        auto* picture = media->findChild<NetworkImage*>();
        // The picture arrives through the event loop, so its size can be read only after this
        // wait. 3200 by 800 brought down to 1600 wide keeps its shape at 400 high.
        QTRY_VERIFY(picture->loaded());
        QCOMPARE(picture->image().width(), 1600);
        QCOMPARE(picture->image().height(), 400);

        // Drawn again with a shorter list: the first item shows.
        media->setMedia(parse(R"([{"id":1,"available":true,"media_kind":"image","url":"/x"}])"));
        // The second item was showing, at index 1, which lies past the end of a list of one. With
        // a single item there is nothing to page through either, so the pager is hidden.
        QCOMPARE(media->index(), 0);
        QVERIFY(!media->findChild<QWidget*>("media-pager")->isVisibleTo(&run.window));
    }

    // The picture area keeps the item's shape at the width the carousel is given, also down in a
    // scroll area, where only the height asked for the width gives the picture any room.
    void thePictureTakesItsShape_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("on a page") << false;
        QTest::newRow("in a scroll area") << true;
    }

    // Heights follow from the fixed width of 500 and the size each item declares: 1800 by 900
    // gives 500 / 2 = 250, and 1000 by 1000 gives 500. The file served is four times as wide as
    // high and would give 125, so the test also shows that the declared size decides and not the
    // decoded picture.
    void thePictureTakesItsShape()
    {
        QFETCH(bool, scrolled);
        Media run;
        auto* media = new FeedMedia(run.controller, parse(R"([{"id":1,"available":true,
            "media_kind":"image","url":"/api/v1/media/a.jpg","width":1800,"height":900},
            {"id":2,"available":true,"media_kind":"image","url":"/api/v1/media/a.jpg",
            "width":1000,"height":1000}])"),
            false);
        media->setFixedWidth(500);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->addWidget(media);
        // The stretch takes the height left over in the column. Without it the layout could hand
        // that height to the carousel, and the measured height would not be the one it asked for.
        column->addStretch();
        if (scrolled) {
            QScrollArea* scroll = plainScrollArea();
            scroll->setWidget(holder);
            run.place(scroll);
        } else {
            run.place(holder);
        }
        auto* carousel = media->findChild<QWidget*>("media-carousel");
        auto* picture = media->findChild<NetworkImage*>();
        QTRY_VERIFY(picture->loaded());
        QTRY_COMPARE(carousel->height(), 250);
        QCOMPARE(picture->height(), 250);
        QVERIFY(picture->isVisible());

        media->findChild<QToolButton*>("media-next")->click();
        // The new height comes with a later layout pass, hence the wait. The image is looked up
        // again on each try instead of through the pointer taken for the first item.
        QTRY_COMPARE(carousel->height(), 500);
        QTRY_COMPARE(media->findChild<NetworkImage*>()->height(), 500);
    }

    // A video shows its still picture with the play button over its middle; on the desktop the
    // video page says that it cannot play.
    void aVideoShowsItsStillAndPlayButton()
    {
        // Qt only prints a warning when a widget that already has a layout is given a second one.
        // This turns that warning into a failure, and it has to be set before the widgets are
        // built.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Attempting to add QLayout")));
        Media run;
        run.fake.on("GET", "/api/v1/media/poster.jpg",
            FakeReply::raw(200, encoded(solid(640, 360), "JPEG"), {{"content-type", "image/jpeg"}}));
        run.make(R"([{"id":"v","available":true,"media_kind":"video",
            "url":"/api/v1/media/v.mp4","poster_url":"/api/v1/media/poster.jpg",
            "width":1600,"height":900,"alt_text":"Walk"}])");
        QWidget* poster = run.shown(QStringLiteral("media-poster"));
        QVERIFY(poster);
        // The poster is found by name as a plain QWidget. The cast is valid only while the widget
        // called media-poster is a NetworkImage.
        QTRY_VERIFY(static_cast<NetworkImage*>(poster)->loaded());
        QTRY_VERIFY(poster->height() > 100);
        auto* play = run.shown<QPushButton>(QStringLiteral("media-play"));
        QVERIFY(play);
        // The button lies over the picture at its own height and is not stretched to fill it.
        QCOMPARE(play->height(), play->sizeHint().height());
        // Both rectangles are mapped to the window, since positions relative to different parents
        // could not be compared.
        const QRect still(poster->mapTo(&run.window, QPoint()), poster->size());
        const QRect over(play->mapTo(&run.window, QPoint()), play->size());
        QVERIFY(still.contains(over));
        // QRect::center works in whole pixels, so an even and an odd height can put the two
        // middles one pixel apart.
        QVERIFY(qAbs(over.center().y() - still.center().y()) <= 1);

        play->click();
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QTRY_VERIFY(run.shown(QStringLiteral("video-unsupported")));
        QVERIFY(run.shown(QStringLiteral("video-unsupported"))->height() > 0);
        const QList<QLabel*> labels
            = run.shown(QStringLiteral("video-unsupported"))->findChildren<QLabel*>();
        // The box may hold several labels, so it is enough that one of them has exactly this text.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("This video cannot be played in your browser.");
        }));
    }

    void waitingLines_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("line");
        // One refused and one pending file: the line speaks of the refused one only, so refusal
        // goes before waiting.
        QTest::newRow("refused and waiting")
            << R"([{"scan_state":"refused"},{"scan_state":"pending"}])"
            << "A file here was reviewed and is not being shown.";
        // An empty object and an "available" given as text both count as waiting. Only a JSON true
        // makes a file available, so the count is 2.
        QTest::newRow("two waiting") << R"([{},{"available":"true"}])"
                                     << "2 files here are waiting for a safety check. They appear once somebody has looked at them.";
    }

    void waitingLines()
    {
        QFETCH(QString, media);
        QFETCH(QString, line);
        Media run;
        FeedMedia* view = run.make(media);
        QCOMPARE(run.text(view, "media-waiting"), line);
        // No item in these rows can be shown, so the line stands alone and no empty picture area
        // is left above it.
        QVERIFY(!view->findChild<QWidget*>("media-carousel")->isVisibleTo(&run.window));
    }

    void theShapeFollowsTheItem_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("ratio");
        // The ratio is width over height, kept between 0.7 and 2.0: 4000 / 1000 = 4 comes down to
        // 2.0, 700 / 1000 = 0.7 stays, and 100 / 1000 = 0.1 goes up to 0.7. Without a usable size
        // it is 1.6.
        QTest::newRow("wide") << R"("width":4000,"height":1000)" << 2.0;
        QTest::newRow("tall") << R"("width":700,"height":1000)" << 0.7;
        QTest::newRow("taller") << R"("width":100,"height":1000)" << 0.7;
        QTest::newRow("unknown") << R"("width":null)" << 1.6;
    }

    void theShapeFollowsTheItem()
    {
        QFETCH(QString, size);
        QFETCH(double, ratio);
        Media run;
        FeedMedia* media = run.make(
            QStringLiteral(R"([{"id":1,"available":true,"media_kind":"image","url":"/x",%1}])").arg(size));
        // Read at once, with no wait for a picture: the shape comes from the item's own fields, so
        // the space is known before anything is loaded.
        QCOMPARE(media->aspectRatio(), ratio);
        QVERIFY(!media->findChild<QWidget*>("media-pager")->isVisibleTo(&run.window));
    }

    // With low data on, the item first shows only its size and a button. The press swaps these for
    // the poster, and a second press, on Play, opens the video page. Requests are counted along
    // the way to show when fetching begins.
    void lowDataWaitsForThePress()
    {
        Media run;
        run.fake.on("GET", "/api/v1/media/poster.jpg",
            FakeReply::raw(200, encoded(solid(64, 36), "JPEG"), {{"content-type", "image/jpeg"}}));
        FeedMedia* media = run.make(R"([{"id":"v","available":true,"media_kind":"video",
            "url":"/api/v1/media/v.mp4","poster_url":"/api/v1/media/poster.jpg",
            "byte_size":5242880,"alt_text":"Walk"}])",
            true);
        // 5242880 bytes are 5 times 1024 times 1024, so a megabyte here is 1024 kilobytes.
        QCOMPARE(run.text(media, "media-size"), QStringLiteral("5.0 MB"));
        auto* reveal = media->findChild<QPushButton*>("media-reveal");
        QCOMPARE(reveal->text(), QStringLiteral("Show video"));
        // There is no image widget at all yet, not merely a hidden one, so nothing exists that
        // could fetch the poster.
        QVERIFY(!media->findChild<NetworkImage*>());

        // A QPointer turns null when its object is destroyed, which lets the test see the moment
        // the button goes without touching freed memory.
        const QPointer<QPushButton> pressed(reveal);
        reveal->click();
        // Its page goes once the press is over, not inside its own click.
        QVERIFY(pressed);
        // The deletion needs a turn of the event loop, which this wait provides.
        QTRY_VERIFY(!pressed);
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/media/poster.jpg").size(), 1);
        auto* poster = media->findChild<NetworkImage*>();
        QVERIFY(poster);
        QTRY_VERIFY(poster->loaded());
        // A fetch begun before the press would have reached the service before this one came back.
        QCOMPARE(run.fake.requests("GET", "/api/v1/media/poster.jpg").size(), 1);
        auto* play = media->findChild<QPushButton*>("media-play");
        QVERIFY(play);
        QCOMPARE(play->text(), QStringLiteral("Play"));
        play->click();
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QWidget* video = run.navigator->pages().first();
        QCOMPARE(video->objectName(), QStringLiteral("feed-video"));
        QCOMPARE(video->findChild<QLabel*>("video-caption")->text(), QStringLiteral("Walk"));
        QVERIFY(video->findChild<QWidget*>("video-unsupported"));
        // loading() must be false at once: with no player there is nothing to wait for, and the
        // page shows its message instead.
        QVERIFY(!static_cast<FeedVideo*>(video)->loading());
        // The video itself is never fetched: there is no player here.
        QVERIFY(run.fake.requests("GET", "/api/v1/media/v.mp4").isEmpty());
    }

    void itemsWithoutAPreview()
    {
        Media run;
        // Two ways to have no preview: a kind that is not a picture or video, and an image whose
        // url is a relative path without a leading slash.
        FeedMedia* media = run.make(R"([
            {"id":1,"available":true,"media_kind":"audio","url":"/api/v1/media/a.m4a"},
            {"id":2,"available":true,"media_kind":"image","url":"relative/x.jpg"}])");
        auto* open = media->findChild<QPushButton*>("media-open-file");
        QCOMPARE(open->text(), QStringLiteral("Open"));
        open->click();
        // Open brings up an overlay and not a page, unlike a picture or a video. It is closed
        // again before the carousel moves on to the second item.
        QTRY_COMPARE(run.navigator->overlays().size(), 1);
        run.navigator->closeAll();
        media->showItem(1);
        // The kind says image, but with such a url the item is drawn as an attachment.
        QVERIFY(media->findChild<QWidget*>("media-attachment"));
    }

    void aPictureOpensFullScreen()
    {
        Media run;
        FeedMedia* media = run.make(twoAndWaiting);
        media->findChild<QPushButton*>("media-open-picture")->click();
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QWidget* page = run.navigator->pages().first();
        QCOMPARE(page->objectName(), QStringLiteral("feed-picture-page"));
        QCOMPARE(page->findChild<QLabel*>("picture-alt")->text(), QStringLiteral("First"));
        auto* full = page->findChild<NetworkImage*>();
        QTRY_VERIFY(full->loaded());
        // The full-screen page keeps all 3200 pixels of the file, where the carousel stops at
        // 1600.
        QCOMPARE(full->image().width(), 3200);
    }

    // The full-screen picture shows a ring in its middle while it loads, and nothing of it once
    // the picture or its message stands there.
    void theFullScreenPictureShowsItsLoading_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("loaded") << 200;
        QTest::newRow("failed") << 500;
    }

    void theFullScreenPictureShowsItsLoading()
    {
        QFETCH(int, status);
        Media run;
        FakeHold held;
        // The parentheses make heldBy apply to whichever reply is chosen, so the failure is held
        // back just as the picture is.
        run.fake.on("GET", "/api/v1/media/slow.jpg",
            (status == 200 ? FakeReply::raw(
                 200, encoded(solid(800, 600), "JPEG"), {{"content-type", "image/jpeg"}})
                           : FakeReply::json(status, {{"code", "x"}}))
                .heldBy(held));
        auto* page = run.place(new FeedPicturePage(run.controller,
            QUrl(run.controller.api().origin() + QStringLiteral("/api/v1/media/slow.jpg")), {}));
        // Once the service holds the request, the page is certain to be still loading, and the
        // ring can be measured without a race.
        QTRY_COMPARE(held.waiting(), 1);
        QWidget* ring = run.shown("picture-loading");
        QVERIFY(ring);
        QWidget* view = run.shown("picture-view");
        // The view has to be higher than the ring, or the check of the middle below would say
        // nothing.
        QVERIFY(view && view->height() > ring->height());
        const QPoint middle = ring->mapTo(page, ring->rect().center());
        // The small allowance covers rounding in both directions, as each middle is a whole pixel.
        QVERIFY((middle - view->mapTo(page, view->rect().center())).manhattanLength() <= 2);

        held.release();
        QTRY_VERIFY(!run.shown("picture-loading"));
        auto* picture = page->findChild<NetworkImage*>();
        QCOMPARE(picture->loaded(), status == 200);
        // The zoom control comes only with a loaded picture: after a failure there is nothing to
        // enlarge.
        QCOMPARE(bool(run.shown("picture-zoom")), status == 200);
    }

    // A picture box has room to spare: a message standing in for its picture stands in its
    // middle, as wide as the box and only as tall as its lines.
    void aMessageStandsInTheMiddleOfItsBox_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QString>("name");
        QTest::newRow("failed picture") << R"([{"id":1,"available":true,"media_kind":"image",
            "url":"/api/v1/media/broken.jpg"}])"
                                        << false << "media-image-unavailable";
        QTest::newRow("attachment") << R"([{"id":1,"available":true,"media_kind":"image",
            "url":"relative/x.jpg"}])"
                                    << false << "media-attachment";
        QTest::newRow("failed full-screen picture")
            << QString() << true << "media-image-unavailable";
    }
    void aMessageStandsInTheMiddleOfItsBox()
    {
        QFETCH(QString, media);
        QFETCH(bool, fullScreen);
        QFETCH(QString, name);
        Media run;
        run.fake.on("GET", "/api/v1/media/broken.jpg", FakeReply::json(500, {{"code", "x"}}));
        // The box is whatever the message has to be centred in: the image widget itself on the
        // full-screen page, the carousel's picture area otherwise.
        QWidget* box;
        if (fullScreen) {
            auto* page = run.place(new FeedPicturePage(run.controller,
                QUrl(run.controller.api().origin() + QStringLiteral("/api/v1/media/broken.jpg")),
                {}));
            box = page->findChild<NetworkImage*>();
        } else {
            box = run.make(media)->findChild<QWidget*>("media-carousel");
        }
        QTRY_VERIFY(run.shown(name));
        QWidget* message = run.shown(name);
        // The message wraps, so its proper height depends on its width. The wait lets the layout
        // settle before the positions are read.
        QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
        QCOMPARE(message->width(), box->width());
        // At least 40 pixels must be left over. In a box that fits tightly, a message standing at
        // the top would pass for one in the middle.
        QVERIFY(box->height() > message->height() + 40);
        const int above = message->mapTo(box, QPoint()).y();
        // In a box 300 high, a message 60 high that starts at 120 leaves 300 - 120 - 60 = 120
        // below it, so it stands in the middle. Two pixels of difference are allowed for rounding.
        const int below = box->height() - above - message->height();
        QVERIFY2(std::abs(above - below) <= 2,
            qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

    // The words under the carousel are in the small body style: small and muted.
    void theCarouselsAltTextIsSmall()
    {
        Media run;
        FeedMedia* media = run.make(twoAndWaiting);
        auto* alt = media->findChild<QLabel*>("media-alt");
        QCOMPARE(alt->text(), QStringLiteral("First"));
        QCOMPARE(alt->font().pixelSize(), 12);
        // The muted look is checked through the palette role and not a colour value, so the test
        // holds whatever colours the palette has.
        QCOMPARE(alt->foregroundRole(), QPalette::PlaceholderText);
    }

    // A caption is a person's words: on an Arabic page a Latin caption still reads left to right,
    // its full stop at its end, under the carousel, under the full-screen picture and on the
    // video page.
    void aCaptionReadsItsOwnWay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reading");
        QTest::newRow("Latin on an Arabic page")
            << "ar" << "Walking along the river towards the masjid at dusk." << "left to right";
        QTest::newRow("Arabic on an English page")
            << "en" << "نمشي على ضفة النهر نحو المسجد." << "right to left";
    }

    // One caption is given to a picture and to a video, so a single run passes through all three
    // places that show it. The reading is taken from what is painted, because the label's text is
    // the same string whichever way it is laid out.
    void aCaptionReadsItsOwnWay()
    {
        QFETCH(QString, language);
        QFETCH(QString, caption);
        QFETCH(QString, reading);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Media run;
        // The window runs against the caption in both rows: right to left around Latin words, left
        // to right around Arabic ones. A label that merely took over its parent's direction would
        // fail.
        run.window.setLayoutDirection(
            language == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        run.fake.on("GET", "/api/v1/media/poster.jpg",
            FakeReply::raw(200, encoded(solid(640, 360), "JPEG"), {{"content-type", "image/jpeg"}}));
        Json items = Json::array();
        items.push_back(Json{{"id", 1}, {"available", true}, {"media_kind", "image"},
            {"url", "/api/v1/media/a.jpg"}, {"alt_text", caption.toStdString()}});
        items.push_back(Json{{"id", 2}, {"available", true}, {"media_kind", "video"},
            {"url", "/api/v1/media/v.mp4"}, {"poster_url", "/api/v1/media/poster.jpg"},
            {"alt_text", caption.toStdString()}});
        FeedMedia* media = run.place(new FeedMedia(run.controller, items, false));
        auto* alt = media->findChild<QLabel*>("media-alt");
        QCOMPARE(alt->text(), caption);
        QCOMPARE(paintedReading(alt, caption), reading);

        media->findChild<QPushButton*>("media-open-picture")->click();
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        auto* pictureAlt = run.navigator->pages().last()->findChild<QLabel*>("picture-alt");
        QVERIFY(pictureAlt);
        QCOMPARE(pictureAlt->text(), caption);
        QCOMPARE(paintedReading(pictureAlt, caption), reading);
        // The picture page is left before the video is opened, so that the carousel is showing
        // again and its play button can be found.
        QVERIFY(run.navigator->back());
        QTRY_COMPARE(run.navigator->pages().size(), 0);

        media->showItem(1);
        // The same label serves every item, so the pointer taken for the picture is still good
        // here, and the direction has to hold after the change of item.
        QCOMPARE(paintedReading(alt, caption), reading);
        auto* play = run.shown<QPushButton>(QStringLiteral("media-play"));
        QVERIFY(play);
        play->click();
        QTRY_VERIFY(run.shown(QStringLiteral("video-caption")));
        auto* videoCaption = run.shown<QLabel>(QStringLiteral("video-caption"));
        QCOMPARE(videoCaption->text(), caption);
        QCOMPARE(paintedReading(videoCaption, caption), reading);
    }

    void aFailedPictureSaysSo()
    {
        Media run;
        run.fake.on("GET", "/api/v1/media/broken.jpg", FakeReply::json(500, {{"code", "x"}}));
        FeedMedia* media = run.make(
            R"([{"id":1,"available":true,"media_kind":"image","url":"/api/v1/media/broken.jpg"}])");
        // The widget is waited for because the failed answer arrives through the event loop.
        QTRY_VERIFY(media->findChild<QWidget*>("media-image-unavailable"));
        // findChild also finds hidden widgets, so this asks for the loading sign to be gone and
        // not just out of sight.
        QTRY_VERIFY(!media->findChild<QWidget*>("media-loading"));
    }
};

// Makes the main function that creates the application and runs the slots. The moc file is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(PostMediaTest)
#include "post_media_test.moc"

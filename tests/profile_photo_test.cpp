// The profile photo editor in its panel, offscreen, against the fake service and a fake picker:
// choosing and preparing, framing by sliders, dragging and pinching, the crop and its estimate,
// the primary button through every state, the failures it shows, the close rules while it works,
// and the whole road against the demo service.

#include "core/controller.h"
#include "core/photo.h"
#include "core/preferences.h"
#include "core/profile_media.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/profile_photo.h"
#include "widgets/navigator.h"

#include "demo_service.h"
#include "support/fake_photo_picker.h"
#include "support/profile_service.h"
#include "support/settle.h"
#include "support/test_pictures.h"
#include "support/test_store.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The three routes one saved photo passes through in turn: GET on the plan estimates storage for
// the crop, POST on the uploads stores the bytes and names their URL, and PATCH on the profile
// media attaches that URL to the account. Tests fail or hold one of them to stop the road at a
// known step.
const QString uploads = QStringLiteral("/api/v1/media/uploads");
const QString plan = QStringLiteral("/api/v1/media/upload-plan");
const QString profileMedia = QStringLiteral("/api/v1/account/profile-media");

// A plan that repeats the byte size asked for.
FakeReply planFor(const FakeRequest& request, Json extra = Json::object())
{
    // The size is read back from the query because a crop's byte count is known only after
    // encoding, so no fixed reply could match it.
    const qint64 size = QUrlQuery(request.query).queryItemValue("byte_size").toLongLong();
    // The defaults describe a plan that allows everything. They are chosen to print as round
    // figures: 1048576 bytes is 1.0 MB and 524288 bytes is 512.0 KB.
    Json reply = {{"byte_size", size}, {"stored_bytes", 1048576},
        {"quota_remaining_bytes", 524288}, {"over_quota", false}, {"original_available", true},
        {"decision", "optimized"}};
    // Extra fields are laid over the defaults, so a test names just what differs. Passing
    // over_quota true, for example, leaves the byte size and the other fields as they were.
    for (const auto& [key, value] : extra.items())
        reply[key] = value;
    return FakeReply::json(200, reply);
}

// The application's shape around the editor: a main window whose central widget is the navigator,
// signed in against the fake service.
struct Fixture : ProfileService
{
    explicit Fixture(QString purpose = QStringLiteral("avatar"), int width = 1280)
    {
        // Default replies for the estimate and the upload. A test may replace them after
        // construction, because opening the panel sends neither request: the estimate goes out
        // with usePhoto() and the upload with save().
        fake.on("GET", plan, [](const FakeRequest& request) { return planFor(request); });
        fake.on("POST", uploads,
            FakeReply::json(201, {{"url", "/api/v1/media/uploads/u1.jpg"}}));

        page = new QWidget;
        navigator = new Navigator(page);
        window.setCentralWidget(navigator);
        window.resize(width, 800);
        window.show();
        // The picker is handed over as a callback that refers to this fixture's picker, so
        // whatever a test arranges just before choose() is what the editor receives.
        editor = new ProfilePhotoEditor(*controller, purpose, [this] { return choosePhoto(picker); });
        // A QCoro task starts running when it is called, so the panel opens here and the task ends
        // when the panel closes. It is kept on the heap so that a test can move it into settle()
        // and read the panel's result.
        opened = std::make_unique<QCoro::Task<Json>>(salahPanel(page, editor));
        QCoreApplication::processEvents();
    }

    ~Fixture()
    {
        // Every picture decoded for the editor is released with it.
        window.close();
    }

    // A file the picker hands over next.
    void willPick(const QByteArray& bytes)
    {
        // The counter gives each pick a path of its own ("1", "2" and so on), so a second photo
        // does not overwrite the first. The file is flushed at the latest when it goes out of
        // scope on return, before a test calls choose().
        const QString path = folder.filePath(QString::number(++files));
        QFile file(path);
        // An empty array passes this check, since zero bytes written equals a size of zero. The
        // empty file case depends on that.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the picked file");
        picker.pickFile(path);
    }

    // Finds a part of the editor by object name and returns it if nothing between it and the
    // editor hides it, otherwise null. It dereferences the editor, so it must not be called once
    // the panel has closed and deleted it.
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        T* widget = editor->findChild<T*>(name);
        // isVisibleTo() asks about visibility relative to the editor, so a control inside a hidden
        // row counts as hidden, while the state of the window around the editor plays no part.
        return widget && widget->isVisibleTo(editor) ? widget : nullptr;
    }
    QString text(const QString& name) const
    {
        if (auto* label = shown<QLabel>(name))
            return label->text();
        if (auto* button = shown<QAbstractButton>(name))
            return button->text();
        return QStringLiteral("<none>");
    }
    // Found without regard to visibility, like the slider and the preview below, so the pointer
    // alone does not show that the control is on screen. Use shown() or text() for that.
    QPushButton* primary() const { return editor->findChild<QPushButton*>("photo-primary"); }
    QSlider* slider(const QString& key) const
    {
        // The row and its slider have separate names: "photo-zoom" is the row that shown() looks
        // for, "photo-zoom-slider" the control inside it.
        return editor->findChild<QSlider*>(key + QStringLiteral("-slider"));
    }
    QWidget* preview() const { return editor->findChild<QWidget*>("photo-preview"); }

    // Runs an operation of the editor to its end.
    void run(QCoro::Task<void> operation)
    {
        // The editor is expected to show its failures in the panel and still finish normally. An
        // operation that ends with an error here has let one escape, and the run is aborted.
        if (!settle(std::move(operation)).ok())
            qFatal("an editor operation failed outward");
    }
    // Writes the file, then runs the editor's own choose() to its end, so on return the photo is
    // either framed or its failure is on display.
    void chooseA(const QByteArray& bytes)
    {
        willPick(bytes);
        run(editor->choose());
    }

    // Members are destroyed in reverse order, so the picker and the folder outlive the window and
    // the widgets in it. The editor's callback refers to the picker and must not be left with a
    // dead one. The controller, held by the base, goes later still.
    FakePhotoPicker picker;
    QTemporaryDir folder;
    int files = 0;
    QMainWindow window;
    QWidget* page = nullptr;
    Navigator* navigator = nullptr;
    // A QPointer, because the editor belongs to the panel and not to the fixture. It turns null
    // when the editor is deleted.
    QPointer<ProfilePhotoEditor> editor;
    std::unique_ptr<QCoro::Task<Json>> opened;
};

void sendGesture(QWidget* target, Qt::NativeGestureType type, double value, QPointF at)
{
    // Two fingers at one point, given in the three coordinate systems the event carries: the
    // widget's, the window's and the screen's. sendEvent() delivers synchronously, so the effect
    // can be checked straight after the call.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at,
        target->mapTo(target->window(), at), target->mapToGlobal(at), value, QPointF());
    QCoreApplication::sendEvent(target, &event);
}

void pinch(QWidget* target, double scale)
{
    const QPointF centre = QRectF(target->rect()).center();
    sendGesture(target, Qt::BeginNativeGesture, 0, centre);
    // A native zoom gesture carries the change in scale and not the scale itself: 1.2 is sent as
    // 0.2, and 0.5 as -0.5. It goes between a begin and an end event, as a touchpad would send it.
    sendGesture(target, Qt::ZoomNativeGesture, scale - 1, centre);
    sendGesture(target, Qt::EndNativeGesture, 0, centre);
}

void drag(QWidget* target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // The move is built by hand so that it states the left button is held: no button caused the
    // event, but the left one is down. Sent straight to the widget, it may also lie far outside
    // it, which the drag past the edge relies on.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), target->mapToGlobal(QPointF(to)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

// The prepared photo is a JPEG: colours come back within a few steps.
bool nearly(QColor actual, QColor expected)
{
    // The limit is strict, so each channel may be off by up to 11. Alpha is not compared.
    return std::abs(actual.red() - expected.red()) < 12
        && std::abs(actual.green() - expected.green()) < 12
        && std::abs(actual.blue() - expected.blue()) < 12;
}

QByteArray squarePhoto()
{
    // Four coloured quarters of 500 by 500, red at the top left, so a sampled colour tells which
    // part of the picture is shown. The side of 1000 keeps the arithmetic of zoom and position
    // simple.
    return encoded(quadrants(1000, 1000), "png");
}

} // namespace

// Each test function builds a fresh fixture, so no photo, reply or account state passes from one
// to the next. A function with a _data partner runs once for each of its rows.
class ProfilePhotoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerApplicationFonts(); }
    // Runs after every test function, also when a check has failed and left it early. The language
    // is global, so without this the Arabic and Bengali tests would change the texts the later
    // ones compare.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void startsEmpty_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("title");
        QTest::newRow("avatar") << "avatar" << "Profile photo";
        QTest::newRow("cover") << "cover" << "Cover photo";
    }
    void startsEmpty()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, title);
        Fixture f(purpose);
        QCOMPARE(f.text("salah-form-title"), title);
        QCOMPARE(f.text("photo-intro"),
            QStringLiteral("Choose, crop, then upload. Camera location metadata is removed."));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Choose photo"));
        QCOMPARE(f.text("photo-choose"), QStringLiteral("Choose photo"));
        QVERIFY(!f.shown("photo-preview"));
        QVERIFY(!f.shown("photo-zoom"));

        // A cancelled pick changes nothing.
        f.picker.cancel();
        f.primary()->click();
        // The click only starts the pick, so the test lets events run until the editor is idle
        // before it looks at the outcome.
        QTRY_VERIFY(!f.editor->busy());
        QCOMPARE(f.picker.requests().size(), size_t(1));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Choose photo"));
        QVERIFY(!f.shown("photo-failure-message"));
    }

    void chosenPhotoIsFramedLive()
    {
        Fixture f;
        f.chooseA(squarePhoto());
        QVERIFY(f.shown("photo-preview"));
        QCOMPARE(f.preview()->accessibleName(), QStringLiteral("Drag to position your photo"));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Use photo"));
        QCOMPARE(f.text("photo-choose"), QStringLiteral("Choose another photo"));
        QCOMPARE(f.text("photo-zoom-label"), QStringLiteral("Zoom"));
        QCOMPARE(f.text("photo-horizontal-label"), QStringLiteral("Horizontal position"));
        QCOMPARE(f.text("photo-vertical-label"), QStringLiteral("Vertical position"));
        QVERIFY(f.shown("photo-center"));
        // The avatar preview is a square as wide as the body.
        QCOMPARE(f.preview()->height(), f.preview()->width());

        // The preview shows the framed part: zoomed in at the top-left, only red.
        f.slider("photo-zoom")->setValue(1000);
        f.slider("photo-horizontal")->setValue(0);
        f.slider("photo-vertical")->setValue(0);
        // The slider's 1000 steps cover zoom 1 to 4. At 4 the region is 250 pixels wide, which at
        // the top-left corner lies well inside the red quarter of 500.
        QCOMPARE(f.editor->zoom(), 4.0);
        const QImage shown = f.preview()->grab().toImage();
        // The middle is taken from the grabbed image and not from the widget, so it holds at any
        // device pixel ratio. In the initial centred framing this point would be where the four
        // colours meet.
        const QPoint middle = shown.rect().center();
        QVERIFY(nearly(shown.pixelColor(middle), Qt::red));
    }

    void zoomSliderSaysWhereItStands_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("spoken");
        // Zoom is 1 + 3 × step / 1000, so step 500 gives 2.5. The spoken percentage is the place
        // on the slider and not the magnification: zoom 2.5 reads as 50%.
        QTest::newRow("1") << 0 << 1.0 << "0%";
        QTest::newRow("2.5") << 500 << 2.5 << "50%";
        QTest::newRow("4") << 1000 << 4.0 << "100%";
    }
    void zoomSliderSaysWhereItStands()
    {
        QFETCH(int, step);
        QFETCH(double, zoom);
        QFETCH(QString, spoken);
        Fixture f;
        f.chooseA(squarePhoto());
        f.slider("photo-zoom")->setValue(step);
        QCOMPARE(f.editor->zoom(), zoom);
        QCOMPARE(f.slider("photo-zoom")->accessibleDescription(), spoken);
    }

    void pinchZoomsWithinItsRange_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("zoom");
        QTest::newRow("to 0.5 stays at 1") << 1.0 << 0.5 << 1.0;
        QTest::newRow("to 6 stops at 4") << 1.0 << 6.0 << 4.0;
        QTest::newRow("2.5 times 1.2") << 2.5 << 1.2 << 3.0;
        QTest::newRow("2.5 halved") << 2.5 << 0.5 << 1.25;
    }
    void pinchZoomsWithinItsRange()
    {
        QFETCH(double, from);
        QFETCH(double, scale);
        QFETCH(double, zoom);
        Fixture f;
        f.chooseA(squarePhoto());
        // The inverse of the slider's scale: a start of 2.5 is (2.5 - 1) / 3 × 1000 = 500, which
        // the slider can hold exactly.
        f.slider("photo-zoom")->setValue(int((from - 1) / 3 * 1000));
        pinch(f.preview(), scale);
        // The zoom keeps its full precision and is not rounded to a slider step. Half of 2.5 is
        // 1.25, while the nearest step, 83, would stand for 1.249 and miss this tolerance. A
        // change that reads the zoom back from the slider after a pinch fails here.
        QVERIFY(qAbs(f.editor->zoom() - zoom) < 1e-9);
        QCOMPARE(f.slider("photo-zoom")->value(), int(std::lround((zoom - 1) / 3 * 1000)));
    }

    void dragMovesOnlyWhereThereIsRoom()
    {
        // A square photo as a cover at zoom 1: the region spans the whole width.
        Fixture f(QStringLiteral("cover"));
        f.chooseA(squarePhoto());
        QWidget* preview = f.preview();
        drag(preview, QPoint(100, 60), QPoint(40, 60));
        // With the full width in the region there is nowhere to go sideways, so the position stays
        // at its middle value of 0.5.
        QCOMPARE(f.editor->horizontal(), 0.5);
        QCOMPARE(f.editor->vertical(), 0.5);

        // Dragging up by d screen pixels moves the region down by d picture pixels at this scale.
        drag(preview, QPoint(100, 60), QPoint(100, 30));
        // Screen pixels per picture pixel: at zoom 1 the preview's width shows all 1000 pixels of
        // the photo.
        const double factor = preview->width() / 1000.0;
        // The cover is 1600 by 592, so the region is 1000 wide and 370 high, which leaves 630
        // picture pixels of vertical room. Position 0 to 1 spans that room. In a preview 500 wide,
        // 30 screen pixels are 60 picture pixels and move it by 60 / 630, about 0.095.
        const double room = 1000 - 1000 / (1600.0 / 592.0);
        QVERIFY(qAbs(f.editor->vertical() - (0.5 + 30 / (factor * room))) < 1e-9);
        QCOMPARE(f.editor->horizontal(), 0.5);
        // The picture cannot be dragged past its edge.
        drag(preview, QPoint(100, 60), QPoint(100, -2000));
        QCOMPARE(f.editor->vertical(), 1.0);

        // "Center photo" restores the framing, not the photo.
        f.slider("photo-zoom")->setValue(700);
        f.editor->findChild<QPushButton*>("photo-center")->click();
        QCOMPARE(f.editor->zoom(), 1.0);
        QCOMPARE(f.editor->vertical(), 0.5);
        QCOMPARE(f.editor->horizontal(), 0.5);
        QVERIFY(f.shown("photo-preview"));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Use photo"));
    }

    void acceptedCropShowsItsEstimate()
    {
        Fixture f(QStringLiteral("cover"));
        f.chooseA(squarePhoto());
        f.slider("photo-zoom")->setValue(500);
        f.slider("photo-horizontal")->setValue(200);
        f.run(f.editor->usePhoto());

        QVERIFY(f.editor->draft());
        const QByteArray cropped = f.editor->draft()->bytes();
        // At zoom 2.5 the region is just 400 by 148 picture pixels, yet the crop has the full
        // cover size. The output size follows from the purpose and not from the zoom.
        QCOMPARE(QImage::fromData(cropped).size(), QSize(1600, 592));
        QCOMPARE(f.preview()->accessibleName(), QStringLiteral("Selected crop"));
        QVERIFY(!f.shown("photo-zoom"));
        QVERIFY(!f.shown("photo-choose"));
        QCOMPARE(f.text("photo-selected-crop-label"), QStringLiteral("Selected crop: "));
        const QString size = QString::number(cropped.size() / 1024.0, 'f', 1) + " KB";
        // U+2066 and U+2069 isolate the value as left-to-right text, so its numbers and units keep
        // their order inside a right-to-left sentence. They are part of the label's text and must
        // be part of the comparison.
        QCOMPARE(f.text("photo-selected-crop-value"),
            QChar(0x2066) + size + QStringLiteral(" · 1600 × 592") + QChar(0x2069));
        QCOMPARE(f.text("photo-estimated-storage-value"), QStringLiteral("\u20661.0 MB\u2069"));
        QCOMPARE(f.text("photo-storage-remaining-value"), QStringLiteral("\u2066512.0 KB\u2069"));
        QVERIFY(!f.shown("photo-over-quota"));
        QCOMPARE(f.text("photo-keep-original"), QStringLiteral("Keep cropped resolution"));
        QCOMPARE(f.text("photo-keep-original-note"), QStringLiteral("Camera metadata stays removed."));
        QVERIFY(f.shown("photo-retry-estimate"));
        QVERIFY(f.shown("photo-adjust"));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Upload photo"));
        QVERIFY(f.primary()->isEnabled());

        // The estimate asked for exactly the cropped bytes, without a keep choice.
        const QUrlQuery query(f.fake.requests("GET", plan).value(0).query);
        // value(0) yields an empty request if none was sent, so a missing estimate shows up as a
        // failed comparison and not as a crash.
        QCOMPARE(query.queryItemValue("byte_size").toLongLong(), cropped.size());
        QVERIFY(!query.hasQueryItem("keep_original"));

        // "Adjust crop" goes back to the framing used for the crop.
        f.editor->findChild<QPushButton*>("photo-adjust")->click();
        // Going back discards the crop itself, so a new one must be made with "Use photo" before
        // anything can be uploaded.
        QVERIFY(!f.editor->draft());
        QVERIFY(f.shown("photo-zoom"));
        QCOMPARE(f.slider("photo-zoom")->value(), 500);
        QCOMPARE(f.slider("photo-horizontal")->value(), 200);
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Use photo"));
    }

    void keepSwitchReEstimates()
    {
        Fixture f;
        f.fake.on("GET", plan, [](const FakeRequest& request) {
            // The reply follows the choice in the query, so the switch is checked against a
            // service that honours it.
            const bool keep = QUrlQuery(request.query).queryItemValue("keep_original") == "true";
            return planFor(request, {{"decision", keep ? "original" : "optimized"}});
        });
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        auto* keep = f.editor->findChild<QCheckBox*>("photo-keep-original");
        QVERIFY(keep->isEnabled());
        // No choice has been made yet, so the switch shows the service's own decision, here
        // "optimized".
        QVERIFY(!keep->isChecked());
        keep->click();
        QTRY_VERIFY(!f.editor->busy());
        QCOMPARE(QUrlQuery(f.fake.requests("GET", plan).last().query)
                     .queryItemValue("keep_original"),
            QStringLiteral("true"));
        QVERIFY(keep->isChecked());
        // The choice is optional in the draft: until the switch is used the query has no
        // keep_original at all, which leaves the decision to the service.
        QVERIFY(f.editor->draft()->keepOriginal() == std::optional<bool>(true));

        // "Retry storage estimate" asks again with the latest choice.
        f.editor->findChild<QPushButton*>("photo-retry-estimate")->click();
        // The third request: one from usePhoto(), one from the switch and one from the retry. The
        // count is awaited first, then the end of the work, so that last() below is the retry's
        // request.
        QTRY_COMPARE(f.fake.requests("GET", plan).size(), 3);
        QTRY_VERIFY(!f.editor->busy());
        QCOMPARE(QUrlQuery(f.fake.requests("GET", plan).last().query)
                     .queryItemValue("keep_original"),
            QStringLiteral("true"));
    }

    void planLimitsWhatCanBeDone_data()
    {
        QTest::addColumn<bool>("overQuota");
        QTest::addColumn<bool>("originalAvailable");
        // The two limits are independent. Being over quota blocks the upload but leaves the keep
        // switch usable; an unavailable original disables the switch but leaves the upload open.
        QTest::newRow("over quota") << true << true;
        QTest::newRow("no original") << false << false;
    }
    void planLimitsWhatCanBeDone()
    {
        QFETCH(bool, overQuota);
        QFETCH(bool, originalAvailable);
        Fixture f;
        f.fake.on("GET", plan, [=](const FakeRequest& request) {
            return planFor(
                request, {{"over_quota", overQuota}, {"original_available", originalAvailable}});
        });
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        QCOMPARE(f.primary()->isEnabled(), !overQuota);
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Upload photo"));
        QCOMPARE(f.text("photo-over-quota"), overQuota
                ? QStringLiteral("This photo exceeds your remaining storage.")
                : QStringLiteral("<none>"));
        QCOMPARE(f.editor->findChild<QCheckBox*>("photo-keep-original")->isEnabled(),
            originalAvailable);
        QCOMPARE(f.text("photo-keep-original-note"), originalAvailable
                ? QStringLiteral("Camera metadata stays removed.")
                : QStringLiteral("Keeping the original needs more available storage or an "
                                 "eligible account."));
    }

    void failedEstimateCanBeRetried()
    {
        Fixture f;
        // Answers one request with a plan for 1 byte, without the remaining fields, which the
        // editor must not accept for this crop. The retry then meets the fixture's normal reply.
        f.fake.once("GET", plan, FakeReply::json(200, {{"byte_size", 1}}));
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        // The crop survives a failed estimate, so a retry needs no new framing. Upload stays
        // disabled until a valid plan has arrived.
        QVERIFY(f.editor->draft());
        QVERIFY(f.shown("photo-failure-message"));
        QVERIFY(!f.primary()->isEnabled());
        QVERIFY(!f.shown("photo-estimated-storage"));

        f.editor->findChild<QPushButton*>("photo-retry-estimate")->click();
        QTRY_VERIFY(f.primary()->isEnabled());
        QVERIFY(!f.shown("photo-failure-message"));
        QVERIFY(f.shown("photo-estimated-storage"));
    }

    void savedPhotoClosesThePanelWithTrue()
    {
        Fixture f;
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        f.primary()->click();
        // No events are processed between the click and these checks, so the saving state is seen
        // before the service can answer.
        QVERIFY(f.editor->busy());
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Saving…"));
        QVERIFY(!f.primary()->isEnabled());
        // Moves the task out of the fixture and waits for the panel to close. The task can be
        // taken once, and the editor should not be used afterwards.
        const auto closed = settle(std::move(*f.opened));
        QVERIFY(closed.ok());
        QVERIFY(closed.value() == Json(true));
        QVERIFY(f.account["avatar_url"] == Json("/api/v1/media/uploads/u1.jpg"));
        QVERIFY(f.navigator->overlays().isEmpty());
    }

    void busyEditorCannotBeClosed()
    {
        Fixture f;
        FakeHold late;
        f.fake.on("POST", uploads,
            FakeReply::json(201, {{"url", "/api/v1/media/uploads/u1.jpg"}}).heldBy(late));
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        f.primary()->click();
        // Waits until the upload has reached the service and is held there, so everything below is
        // checked in the middle of the work.
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(!f.editor->closable());
        QVERIFY(!f.editor->findChild<QToolButton*>("salah-form-close")->isEnabled());
        f.navigator->back();
        // Going back is refused while the upload runs: the panel is still the one overlay.
        QCOMPARE(f.navigator->overlays().size(), 1);
        for (const char* key : {"photo-keep-original", "photo-adjust"})
            QVERIFY(!f.editor->findChild<QWidget*>(key)->isEnabled());
        // Once the reply is let through, the save finishes and closes the panel by itself.
        late.release();
        QVERIFY(settle(std::move(*f.opened)).ok());
    }

    void uncertainUploadLeavesOnlyClosing()
    {
        Fixture f;
        // The service never answers, so the editor cannot know whether the photo was stored.
        // Sending it again might store it twice, which is why neither upload nor retry is offered.
        f.fake.on("POST", uploads, FakeReply::silence());
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        f.run(f.editor->save());
        QVERIFY(f.editor->draft()->uncertain());
        QCOMPARE(f.text("state-message-text"),
            QStringLiteral("You are offline. Check your connection and try again."));
        QCOMPARE(f.text("photo-uncertain"),
            QStringLiteral("The upload result is unknown. Close and check your media before "
                           "choosing again."));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Upload photo"));
        QVERIFY(!f.primary()->isEnabled());
        QVERIFY(!f.shown("photo-adjust"));
        QVERIFY(!f.shown("photo-retry-estimate"));
        QVERIFY(!f.shown("photo-choose"));
        QVERIFY(f.editor->closable());
        f.editor->findChild<QToolButton*>("salah-form-close")->click();
        const auto closed = settle(std::move(*f.opened));
        QVERIFY(closed.ok());
        // Closing without a confirmed save gives null, where a saved photo gives true. A caller
        // can tell from this whether the photo was changed.
        QVERIFY(closed.value().is_null());
        QCOMPARE(f.fake.requests("POST", uploads).size(), 1);
    }

    void failedAttachmentOffersOnlyItsRetry()
    {
        Fixture f;
        // The upload succeeds and only the step that attaches it to the account fails, once.
        // Unlike silence, this leaves a known upload that can be attached later.
        f.fake.once("PATCH", profileMedia, FakeReply::json(500, Json::object()));
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        f.run(f.editor->save());
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Retry attachment"));
        QVERIFY(f.primary()->isEnabled());
        QVERIFY(!f.shown("photo-adjust"));
        QVERIFY(!f.shown("photo-retry-estimate"));
        f.primary()->click();
        const auto closed = settle(std::move(*f.opened));
        QVERIFY(closed.value() == Json(true));
        // The retry repeated the attachment alone: the photo was still sent just once.
        QCOMPARE(f.fake.requests("POST", uploads).size(), 1);
    }

    void failuresOfThePhoto_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("shown");
        const QString limits
            = QStringLiteral("Choose a supported photo up to 32 MB and 24 megapixels.");
        // clang-format off
        QTest::newRow("text") << "text" << limits;
        QTest::newRow("forged size") << "forged" << limits;
        QTest::newRow("empty file") << "empty" << limits;
        QTest::newRow("refused access") << "refused" << "Allow access to a selected photo in device Settings, then choose again.";
        // clang-format on
    }
    void failuresOfThePhoto()
    {
        QFETCH(QString, pick);
        QFETCH(QString, shown);
        Fixture f;
        if (pick == QLatin1String("text"))
            f.willPick("Assalamu alaikum");
        else if (pick == QLatin1String("forged"))
            f.willPick(forgedPng(70000, 70000));
        else if (pick == QLatin1String("empty"))
            f.willPick(QByteArray());
        else
            f.picker.refuse("photo_access_denied");
        f.run(f.editor->choose());
        // A failure can appear in one of two places: the editor's own label or the general state
        // message. The test accepts either, since what matters is the wording.
        const QString text = f.shown("photo-failure") ? f.text("photo-failure")
                                                      : f.text("state-message-text");
        QCOMPARE(text, shown);
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Choose photo"));

        // The next good photo clears the failure.
        f.chooseA(squarePhoto());
        QVERIFY(!f.shown("photo-failure"));
        QVERIFY(!f.shown("photo-failure-message"));
        QCOMPARE(f.text("photo-primary"), QStringLiteral("Use photo"));
    }

    void photoOfAnotherAccountIsDropped()
    {
        Fixture f;
        f.chooseA(squarePhoto());
        auto topLeft = [&f] {
            const QImage shown = f.preview()->grab().toImage();
            // A quarter in from the top-left corner is the middle of the red part when the whole
            // photo is shown, so it tells the first photo from the blue one.
            return shown.pixelColor(shown.width() / 4, shown.height() / 4);
        };
        QVERIFY(nearly(topLeft(), Qt::red));
        // Another account signs in while the picker is open.
        QVERIFY(f.signInAgain({{"id", 8}}));
        // The editor was opened for the earlier account, so a photo picked now is dropped without
        // a message and the old preview stays. usePhoto() makes no draft either, so nothing can be
        // uploaded to the wrong account.
        f.chooseA(encoded(solid(300, 300, Qt::blue), "png"));
        QVERIFY(nearly(topLeft(), Qt::red));
        QVERIFY(!f.shown("photo-failure-message"));
        f.run(f.editor->usePhoto());
        QVERIFY(!f.editor->draft());
    }

    void arabicKeepsSizesLeftToRight()
    {
        // Set before the fixture, so the panel is built in Arabic from the start.
        setInterfaceLanguage(QStringLiteral("ar"));
        Fixture f(QStringLiteral("cover"));
        f.window.setLayoutDirection(Qt::RightToLeft);
        f.chooseA(squarePhoto());
        f.run(f.editor->usePhoto());
        // Inside a QObject class a plain tr would find QObject's own, so the global function is
        // named with its scope.
        QCOMPARE(f.text("photo-selected-crop-label"), ::tr("Selected crop") + ": ");
        // Guards the line above, which would also hold if the translation were missing and both
        // sides fell back to English.
        QVERIFY(f.text("photo-selected-crop-label") != QStringLiteral("Selected crop: "));
        auto* value = f.editor->findChild<QLabel*>("photo-selected-crop-value");
        QCOMPARE(value->layoutDirection(), Qt::LeftToRight);
        QVERIFY(value->text().endsWith(QStringLiteral("1600 × 592") + QChar(0x2069)));
        // The label stands at the right, its value to the left of it.
        auto* label = f.editor->findChild<QLabel*>("photo-selected-crop-label");
        // Both left edges are mapped into the editor's coordinates, so they can be compared
        // whatever widgets the two labels sit in.
        QVERIFY(value->mapTo(f.editor, QPoint()).x() < label->mapTo(f.editor, QPoint()).x());
    }

    void languageChangeRewordsThePanel()
    {
        Fixture f;
        f.willPick("not a picture");
        f.run(f.editor->choose());
        setInterfaceLanguage(QStringLiteral("bn"));
        f.controller->chooseLocale(QStringLiteral("bn"));
        // No events are processed after the language change, so the panel must have reworded
        // itself by the time chooseLocale() returns. The failure already on display has to change
        // with the rest.
        QCOMPARE(f.text("salah-form-title"), ::tr("Profile photo"));
        QVERIFY(f.text("salah-form-title") != QStringLiteral("Profile photo"));
        QCOMPARE(f.text("photo-primary"), ::tr("Choose photo"));
        QCOMPARE(f.text("photo-failure"),
            ::tr("Choose a supported photo up to 32 MB and 24 megapixels."));
    }

    void demoServiceTakesAndServesTheNewPicture()
    {
        FakeService fake;
        DemoService demo(fake);
        SecureSessionStore store{std::make_shared<TestStore>()};
        MemoryPreferences preferences;
        Api api(store, fake.apiOptions());
        AppController controller(api, preferences);
        QVERIFY(settle(controller.login("amina@example.org", "pw", "")).ok());
        // The account must start with a cover, or the removal at the end would prove nothing.
        QVERIFY(valueAt(*controller.account(), "cover_url").is_string());

        QMainWindow window;
        auto* page = new QWidget;
        auto* navigator = new Navigator(page);
        window.setCentralWidget(navigator);
        window.show();
        FakePhotoPicker picker;
        QTemporaryDir folder;
        const QString path = folder.filePath("photo.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(squarePhoto());
        file.close();
        picker.pickFile(path);
        auto* editor
            = new ProfilePhotoEditor(controller, "avatar", [&picker] { return choosePhoto(picker); });
        QCoro::Task<Json> opened = salahPanel(page, editor);
        QVERIFY(settle(editor->choose()).ok());
        QVERIFY(settle(editor->usePhoto()).ok());
        // The bytes are copied before the upload, because the editor and its draft may be gone
        // once the panel has closed.
        const QByteArray cropped = editor->draft()->bytes();
        editor->findChild<QPushButton*>("photo-primary")->click();
        QVERIFY(settle(std::move(opened)).value() == Json(true));

        // The account names the upload, and the media path serves the very bytes.
        const std::string url = valueAt(*controller.account(), "avatar_url").get<std::string>();
        QVERIFY(url.starts_with("/api/v1/media/uploads/"));
        // Drops the seven characters of "/api/v1", leaving a path that starts with
        // "/media/uploads/", the form this call takes.
        const auto served = settle(api.requestBytes("GET", url.substr(7)));
        QVERIFY(served.ok());
        // Compared byte for byte: the crop must reach storage without being encoded again on the
        // way.
        QCOMPARE(served.value(), cropped);

        QVERIFY(settle(removeProfilePhoto(controller, "cover")).ok());
        // Removal is checked on both sides: in the controller's copy of the account and in the
        // service's own record.
        QVERIFY(!controller.account()->contains("cover_url"));
        QVERIFY(!demo.account().contains("cover_url"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because a class with Q_OBJECT declared in a .cpp file has no header to generate it from.
QTEST_MAIN(ProfilePhotoTest)
#include "profile_photo_test.moc"

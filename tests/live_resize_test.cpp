// Every page and panel takes a change of the window's width and of the text size while it is
// shown, as a person drags the window's edge across the phone's width and back: the window in its
// own theme and style sheets (the Green palette puts on the screens' phone theme below the phone's
// width), each view the walk comes to narrowed 1280 → 700 → 600, its text size changed there and
// back, and widened to 1280 again; or, for the phone's walk, widened from 600 and narrowed back.
// At each width the views come to rest: none is resized again once the window's own events are
// done, which a view that changes what it asks for from its own resize never does.

#include "core/controller.h"
#include "core/strings.h"
#include "core/text_scale.h"
#include "screens/salah.h"
#include "screens/shell.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/page_walk.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Counts the resizes of the application's widgets while it lives.
class ResizeCount final : public QObject
{
public:
    ResizeCount() { qApp->installEventFilter(this); }
    ~ResizeCount() override { qApp->removeEventFilter(this); }
    ResizeCount(const ResizeCount&) = delete;
    ResizeCount& operator=(const ResizeCount&) = delete;

    int count() const { return m_count; }
    // The widgets resized, by name (or class), each once.
    QStringList names() const { return m_names; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            ++m_count;
            const QString name = watched->objectName().isEmpty()
                ? QString::fromLatin1(watched->metaObject()->className())
                : watched->objectName();
            if (m_names.size() < 12 && !m_names.contains(name))
                m_names << name;
        }
        return false;
    }

private:
    int m_count = 0;
    QStringList m_names;
};

// Whether the application comes to rest: a stretch of its event loop resizes no widget. What a
// change of width or text size sets off (layouts, deferred fittings, the palette's fade) ends
// within the bound; a view that changes what it asks for from its own resize keeps the window
// busy without end. Gives the widgets resized in the last stretch when it does not.
std::optional<QString> restless()
{
    QString last;
    for (int stretch = 0; stretch < 60; ++stretch) {
        const ResizeCount resized;
        QTest::qWait(50);
        if (resized.count() == 0)
            return std::nullopt;
        last = QStringLiteral("%1 resizes (%2)")
                   .arg(resized.count())
                   .arg(resized.names().join(QStringLiteral(", ")));
    }
    return last;
}

} // namespace

class LiveResizeTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { setInterfaceLanguage(QStringLiteral("en")); }
    void theSalahPageNarrowsInThePhoneTheme_data();
    void theSalahPageNarrowsInThePhoneTheme();
    void everyViewTakesALiveChangeOfWidthAndTextSize_data();
    void everyViewTakesALiveChangeOfWidthAndTextSize();
};

void LiveResizeTest::theSalahPageNarrowsInThePhoneTheme_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("en, 1280 to 600") << "en" << 1280 << 600;
    QTest::newRow("en, 700 to 600") << "en" << 700 << 600;
    QTest::newRow("en, 1280 to 630") << "en" << 1280 << 630;
    QTest::newRow("bn, 1280 to 600") << "bn" << 1280 << 600;
}

// The Salah page narrowed below the phone's width, as a person first narrows the window: the
// Green palette puts the screens' phone theme on in the middle of the window's resize, and every
// chip of the page is restyled there.
void LiveResizeTest::theSalahPageNarrowsInThePhoneTheme()
{
    QFETCH(QString, language);
    QFETCH(int, from);
    QFETCH(int, to);
    AppRun run(true, ApiOptions().deadline, {from, 800});
    DemoService demo(run.fake);
    run.preferences->setString("tq.locale", utf8(language));
    QVERIFY(run.start());
    QVERIFY(settle(run.app->controller().login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok());
    QTRY_VERIFY(!visibleNames(run.window, QStringLiteral("post-card-")).isEmpty());
    const QStringList places = destinations(run.window);
    const auto salah = std::find_if(places.cbegin(), places.cend(),
        [](const QString& place) { return place.contains(QLatin1String("salah")); });
    QVERIFY2(salah != places.cend(), qPrintable(places.join(QStringLiteral(", "))));
    run.click(*salah);
    const auto salahPage = [&run] {
        auto* shell = run.shown<HomeShell>(QStringLiteral("home-shell"));
        return shell ? shell->salahPage() : nullptr;
    };
    QTRY_VERIFY(salahPage() && !salahPage()->loading() && nothingLoading(run.window));
    AppRun::turns();
    for (const int width : {to, from, to}) {
        run.window.resize(width, 800);
        QTRY_VERIFY(nothingLoading(run.window));
        const std::optional<QString> busy = restless();
        QVERIFY2(!busy, qPrintable(QStringLiteral("at %1: %2").arg(width).arg(busy.value_or(""))));
    }
    QCOMPARE(run.window.width(), to);
    QVERIFY(salahPage() && salahPage()->isVisible());
}

void LiveResizeTest::everyViewTakesALiveChangeOfWidthAndTextSize_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("startWidth");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("parts");
    // Left to right and right to left, from the desktop and from the phone, each walk in parts:
    // every view of it is laid out five times over. The desktop's walk passes more views.
    for (const char* language : {"en", "ar"}) {
        for (const int width : {1280, 600}) {
            const int parts = width == 1280 ? 4 : 2;
            for (int part = 1; part <= parts; ++part) {
                QTest::addRow("%s, from %d, part %d", language, width, part)
                    << QString::fromLatin1(language) << width << part << parts;
            }
        }
    }
}

void LiveResizeTest::everyViewTakesALiveChangeOfWidthAndTextSize()
{
    QFETCH(QString, language);
    QFETCH(int, startWidth);
    QFETCH(int, part);
    QFETCH(int, parts);

    const double textSize = TextScale::instance().factor();
    const QSize start(startWidth, 800);
    AppRun run(true, ApiOptions().deadline, start);
    DemoService demo(run.fake);
    run.preferences->setString("tq.locale", utf8(language));
    QVERIFY(run.start());

    // The widths the window is given in turn at each view, ending where it started; at 600 the
    // text size is changed and put back.
    const QList<int> widths = startWidth == 600 ? QList<int>{1280, 700, 600}
                                                : QList<int>{700, 600, 1280};
    QStringList restive;
    int looked = 0;
    const auto rest = [&](const QString& where) {
        QTRY_VERIFY2(nothingLoading(run.window), qPrintable(where));
        if (const std::optional<QString> busy = restless(); busy && restive.size() < 20) {
            restive << QStringLiteral("%1 at %2×%3: %4")
                           .arg(where)
                           .arg(run.window.width())
                           .arg(TextScale::instance().factor())
                           .arg(*busy);
        }
    };
    // Each view once: the feed, scrolled step by step, is met again at each step.
    QStringList seen;
    const auto look = [&](const QString& where) {
        if (seen.contains(where))
            return;
        seen << where;
        ++looked;
        rest(where);
        for (const int width : widths) {
            run.window.resize(width, start.height());
            rest(where);
            if (width == 600) {
                TextScale::instance().setFactorNow(2.0);
                rest(where);
                TextScale::instance().setFactorNow(textSize);
                rest(where);
            }
        }
        QCOMPARE(run.window.size(), start);
    };
    PageWalk walk;
    walk.look = look;
    walk.part = part - 1;
    walk.parts = parts;
    // The pages and panels: each is laid out five times over, and what their buttons open would
    // make the walk many times as long.
    walk.buttons = false;
    walkEveryPage(run, walk);
    TextScale::instance().setFactorNow(textSize);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(looked >= 5, qPrintable(QString::number(looked)));
    QVERIFY2(restive.isEmpty(),
        qPrintable(QStringLiteral("Never at rest:\n") + restive.join(QLatin1Char('\n'))));
}

QTEST_MAIN(LiveResizeTest)
#include "live_resize_test.moc"

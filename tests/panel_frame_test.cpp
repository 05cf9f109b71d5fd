// The panel frame and its presentation, offscreen: a bottom sheet on a phone-sized window and a
// docked panel on the desktop, always inside the main window; the close and back rules while a
// form works; the title bar of each layout; the body's scroll position under its key.

#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include "support/settle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Carries out pending deleteLater() calls at once. Outside a running event loop processEvents()
// leaves such events queued, so a check that a widget is gone has to come through here.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The application's shape: a main window whose central widget is the navigator.
struct Window
{
    // The loop runs once after show() so that the navigator has its final size before a panel
    // opens; the exact rectangles the tests compare depend on it. The navigator becomes the
    // window's central widget and is destroyed with it.
    Window(int width, int height = 800)
    {
        page = new QWidget;
        navigator = new Navigator(page);
        window.setCentralWidget(navigator);
        window.resize(width, height);
        window.show();
        QCoreApplication::processEvents();
    }

    // Opens a frame titled "Reminders" over the page.
    SalahFormFrame* frame(SalahFormFrame::Parts parts = SalahFormFrame::Parts())
    {
        // parts is a copy, so these defaults never reach the caller's struct; a part that the
        // caller did set is kept.
        if (parts.title.isEmpty())
            parts.title = QStringLiteral("Reminders");
        if (!parts.body)
            parts.body = new QLabel(QStringLiteral("body"));
        // The frame has no place in the window yet: a test sees it there only after handing it to
        // salahPanel().
        return new SalahFormFrame(parts);
    }

    // The widget the navigator wraps around its content, whose geometry is that of the sheet or
    // docked panel. This is the direct parent only, so content must be the very widget given to
    // salahPanel().
    QWidget* overlayFrame(const QWidget* content) const { return content->parentWidget(); }

    QMainWindow window;
    QWidget* page;
    Navigator* navigator;
};

// Sends the key straight to target, whatever has the focus. Qt passes a key press that a widget
// ignores on to its parents, so a handler above the frame receives it too.
void pressEscape(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

} // namespace

// The tests read a panel's state from the task salahPanel() returns: it is not ready while the
// panel is open, and settle() gives its value after closing, which is null when there is no
// result.
class PanelFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerApplicationFonts(); }
    void cleanup()
    {
        // Reset here rather than in the test that switches to Arabic: a failed check returns early
        // from its test, but cleanup() still runs, and later tests expect the English "Close".
        setInterfaceLanguage(QStringLiteral("en"));
        flush();
    }

    // The window is 800 high in each row. A sheet takes 90 % of that, 720, so its top is at 80. A
    // docked panel has its left edge at the window's width less its own.
    void presentation_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QRect>("geometry");
        // clang-format off
        QTest::newRow("639: a bottom sheet of 90 %") << 639 << 576 << true
                                                     << QRect(0, 80, 639, 720);
        // 640 is the first width that docks; the left edge is 640 - 576 = 64.
        QTest::newRow("640: docked") << 640 << 576 << false << QRect(64, 0, 576, 800);
        QTest::newRow("1280: docked at the right edge") << 1280 << 576 << false
                                                        << QRect(704, 0, 576, 800);
        // The requested 800 is cut to the window's 700, which leaves the left edge at 0 instead of
        // -100.
        QTest::newRow("wider than the window") << 700 << 800 << false << QRect(0, 0, 700, 800);
        // A negative request counts as width 0, so the empty panel sits exactly at the right edge,
        // 1280.
        QTest::newRow("negative width") << 1280 << -5 << false << QRect(1280, 0, 0, 800);
        // clang-format on
    }
    void presentation()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, requested);
        QFETCH(bool, sheet);
        QFETCH(QRect, geometry);
        Window window(windowWidth);
        // The expected rectangles hold only if the navigator fills the window, so this is checked
        // first; otherwise a wrong size would look like a wrong panel position.
        QCOMPARE(window.navigator->size(), QSize(windowWidth, 800));
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame, requested);
        QCOMPARE(window.navigator->overlays(), QList<QWidget*>({frame}));
        QCOMPARE(window.navigator->kindOf(frame),
            sheet ? Navigator::Kind::sheet : Navigator::Kind::panel);
        QCOMPARE(window.overlayFrame(frame)->geometry(), geometry);
        // Inside the main window, never a window of its own.
        QVERIFY(!frame->isWindow());
        QCOMPARE(frame->window(), &window.window);
        QCOMPARE(frame->phone(), sheet);

        // A tap outside does not dismiss either presentation.
        QWidget* scrim = window.window.findChild<QWidget*>("navigator-scrim");
        // The click is delivered to the scrim itself, so it counts as a tap outside even in the
        // row where the panel covers the whole width.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!opened.isReady());
        QCOMPARE(window.navigator->overlays().size(), 1);

        // The close button closes without a result.
        QTest::mouseClick(frame->findChild<QToolButton*>("salah-form-close"), Qt::LeftButton);
        // settle() takes the task over, so nothing may ask opened for its state after this line.
        QVERIFY(settle(std::move(opened)).value().is_null());
        QVERIFY(window.navigator->overlays().isEmpty());
    }

    void thePhoneSheetHasNoHandleAndStaysAboveTheKeyboard()
    {
        Window window(400, 800);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame);
        QWidget* sheet = window.overlayFrame(frame);
        QCOMPARE(sheet->objectName(), QStringLiteral("navigator-sheet"));
        // No handle: the frame starts at the sheet's top edge.
        QCOMPARE(frame->geometry().top(), 0);
        // No width was requested and none would matter: a sheet spans the window, here 400.
        QCOMPARE(sheet->geometry(), QRect(0, 80, 400, 720));

        window.navigator->setBottomInset(50);
        // The inset lifts the sheet without resizing it: its bottom moves to 800 - 50 = 750 and
        // its top to 750 - 720 = 30.
        QCOMPARE(sheet->geometry(), QRect(0, 30, 400, 720));
        // A keyboard taller than the room left squeezes it rather than pushing it off the top.
        window.navigator->setBottomInset(300);
        // Only 800 - 300 = 500 is left above the keyboard, less than 720, so the height shrinks to
        // 500 and the top stops at 0.
        QCOMPARE(sheet->geometry(), QRect(0, 0, 400, 500));
        window.navigator->setBottomInset(0);
        // The squeeze is not remembered: without the inset the sheet has its full height again.
        QCOMPARE(sheet->geometry(), QRect(0, 80, 400, 720));

        // Its top strip does not drag it away.
        QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(200, 5));
        QTest::mouseMove(sheet, QPoint(200, 600));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(200, 600));
        QVERIFY(!opened.isReady());
        QCOMPARE(sheet->geometry(), QRect(0, 80, 400, 720));
        // The sheet is still open at this point, so it is closed through the navigator before the
        // window is destroyed.
        window.navigator->closeAll();
    }

    // One width on either side of the 640 limit, so the same rules are checked for the sheet and
    // for the docked panel.
    void whileAFormWorksItCannotBeClosed_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("phone") << 500;
        QTest::newRow("desktop") << 1280;
    }
    void whileAFormWorksItCannotBeClosed()
    {
        QFETCH(int, windowWidth);
        Window window(windowWidth);
        SalahFormFrame::Parts parts;
        // Set before the frame opens: the lock has to hold from the start, not only after a later
        // setClosable(false).
        parts.closable = false;
        SalahFormFrame* frame = window.frame(parts);
        auto opened = salahPanel(window.page, frame);
        auto* close = frame->findChild<QToolButton*>("salah-form-close");
        QVERIFY(!close->isEnabled());
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));

        QTest::mouseClick(close, Qt::LeftButton);
        // back() reports false when it closed nothing. The button, back() and Escape are three
        // separate ways out, and each has to respect the lock.
        QVERIFY(!window.navigator->back());
        pressEscape(frame);
        QCoreApplication::processEvents();
        QVERIFY(!opened.isReady());
        QCOMPARE(window.navigator->overlays().size(), 1);

        // Done working: back closes it, without a result.
        frame->setClosable(true);
        // The button follows setClosable() directly, with no pass through the event loop in
        // between.
        QVERIFY(close->isEnabled());
        pressEscape(frame);
        QVERIFY(settle(std::move(opened)).value().is_null());
    }

    // Uses the same two widths as the test above.
    void aFormMayHideItsCloseWhileItWorks_data() { whileAFormWorksItCannotBeClosed_data(); }
    void aFormMayHideItsCloseWhileItWorks()
    {
        QFETCH(int, windowWidth);
        Window window(windowWidth);
        SalahFormFrame* frame = window.frame();
        // Only chooses how a later lock will look. The frame is still closable, so the button
        // stays visible until setClosable(false).
        frame->hideCloseWhileNotClosable();
        auto opened = salahPanel(window.page, frame);
        // Lets the title row be laid out first; the geometry stored below would otherwise not be
        // the one on screen.
        QCoreApplication::processEvents();
        auto* close = frame->findChild<QToolButton*>("salah-form-close");
        QLayout* titleRow = frame->findChild<QWidget*>("salah-form-title-bar")->layout();
        auto* title = frame->findChild<QLabel*>("salah-form-title");
        QVERIFY(close->isVisible());
        const QRect placed = title->geometry();

        frame->setClosable(false);
        QVERIFY(!close->isVisible());
        // The button's place is kept: the title does not move.
        titleRow->activate();
        QCOMPARE(title->geometry(), placed);
        // Hiding the button changes its look alone: back and Escape are refused just as with a
        // disabled button.
        QVERIFY(!window.navigator->back());
        pressEscape(frame);
        QCoreApplication::processEvents();
        QVERIFY(!opened.isReady());

        frame->setClosable(true);
        QVERIFY(close->isVisible());
        QVERIFY(close->isEnabled());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(settle(std::move(opened)).value().is_null());
    }

    // The overlay's content here is a plain widget with the frame somewhere inside it, so the
    // navigator has to find the frame's closable state below the content rather than on it.
    void aPanelInsideAWiderViewFollowsItsFrame()
    {
        Window window(1280);
        auto* panel = new QWidget;
        auto* layout = new QVBoxLayout(panel);
        SalahFormFrame::Parts parts;
        parts.closable = false;
        layout->addWidget(window.frame(parts));
        auto opened = salahPanel(window.page, panel, 400);
        QVERIFY(!window.navigator->back());
        panel->findChild<SalahFormFrame*>()->setClosable(true);
        // true means that back() did close something, which is also what ends the wait in opened.
        QVERIFY(window.navigator->back());
        QVERIFY(settle(std::move(opened)).value().is_null());
    }

    void thePanelClosesWithItsResult()
    {
        Window window(1280);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame);
        // close() is given the body, not the frame, so any widget inside a panel can end it: the
        // navigator finds the overlay that holds it.
        window.navigator->close(frame->body(), Json{{"saved", true}});
        // The inner parentheses keep the commas of the braced value from being read as separate
        // macro arguments.
        QVERIFY(settle(std::move(opened)).value() == (Json{{"saved", true}}));
    }

    // An invalid QColor marks a layout whose title colour is not checked; a width of 600 is below
    // the phone limit.
    void titleBarOfEachLayout_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("brandShown");
        QTest::addColumn<QColor>("titleColour");
        QTest::newRow("desktop") << 1280 << true << QColor(Qt::white);
        QTest::newRow("phone") << 600 << false << QColor();
    }
    void titleBarOfEachLayout()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, brandShown);
        QFETCH(QColor, titleColour);
        Window window(windowWidth);
        SalahFormFrame::Parts parts;
        parts.subtitle = QStringLiteral("Fajr · 5 minutes before");
        parts.footer = new QPushButton(QStringLiteral("Save"));
        parts.header = new QLabel(QStringLiteral("header"));
        SalahFormFrame* frame = window.frame(parts);
        auto opened = salahPanel(window.page, frame);

        auto* title = frame->findChild<QLabel*>("salah-form-title");
        QCOMPARE(title->text(), QStringLiteral("Reminders"));
        QCOMPARE(title->font().pixelSize(), 18);
        QCOMPARE(title->font().weight(), QFont::Bold);
        auto* subtitle = frame->findChild<QLabel*>("salah-form-subtitle");
        QVERIFY(subtitle->isVisible());
        QCOMPARE(subtitle->font().pixelSize(), 12);
        QWidget* mark = frame->findChild<QWidget*>("brand");
        QCOMPARE(mark->isVisible(), brandShown);
        if (brandShown) {
            QCOMPARE(mark->findChild<QWidget*>("brand-picture")->size(), QSize(30, 30));
            // The title bar shows the brand's picture alone, without the wordmark.
            QVERIFY(!mark->findChild<QLabel*>("brand-wordmark"));
        }
        if (titleColour.isValid())
            QCOMPARE(title->palette().color(title->foregroundRole()), titleColour);

        // Title bar, header, scrolling body and footer, top to bottom.
        const auto top
            = [&](const char* name) { return frame->findChild<QWidget*>(name)->geometry().top(); };
        QVERIFY(top("salah-form-title-bar") < top("salah-form-header"));
        QVERIFY(top("salah-form-header") < top("salah-form-body"));
        QVERIFY(top("salah-form-body") < top("salah-form-footer"));
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
        // a footer flush with the frame ends at height() - 1.
        QCOMPARE(frame->findChild<QWidget*>("salah-form-footer")->geometry().bottom(),
            frame->height() - 1);
        // The header lies outside the scroll area, so it stays in place while the body scrolls.
        QVERIFY(!frame->findChild<QScrollArea*>("salah-form-body")->isAncestorOf(parts.header));

        // Paddings of the layout.
        const int body = brandShown ? 20 : 16;
        QCOMPARE(frame->body()->mapTo(
                     frame->findChild<QWidget*>("salah-form-body-padding"), QPoint(0, 0)),
            QPoint(body, body));
        const QWidget* bar = frame->findChild<QWidget*>("salah-form-title-bar");
        // On a phone the brand is hidden, which makes the title the first widget in the bar, and
        // the left padding is measured from it.
        const QWidget* first = brandShown ? mark : title;
        QCOMPARE(first->mapTo(bar, QPoint(0, 0)).x(), brandShown ? 20 : 16);
        // right() is the last column inside the button, hence the extra 1: in a bar 576 wide, a
        // button whose right() is 567 leaves 576 - 567 - 1 = 8.
        QCOMPARE(
            bar->width() - frame->findChild<QWidget*>("salah-form-close")->geometry().right() - 1,
            8);
        window.navigator->closeAll();
    }

    void rightToLeftMirrorsThePaddings()
    {
        Window window(1280);
        // Set on the main window before the frame exists; widgets without a direction of their own
        // inherit it from there.
        window.window.setLayoutDirection(Qt::RightToLeft);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame);
        const QWidget* bar = frame->findChild<QWidget*>("salah-form-title-bar");
        const QWidget* mark = frame->findChild<QWidget*>("brand");
        // The brand starts the bar at its right edge, the close button ends it at the left.
        QCOMPARE(bar->width() - mark->mapTo(bar, QPoint(mark->width(), 0)).x(), 20);
        QCOMPARE(frame->findChild<QWidget*>("salah-form-close")->geometry().left(), 8);
        // The panel stands at the end edge, where the account and other side panels stand too:
        // the left in right-to-left reading.
        QCOMPARE(window.overlayFrame(frame)->geometry(), QRect(0, 0, 576, 800));
        // A change of direction while it is open moves it over.
        window.window.setLayoutDirection(Qt::LeftToRight);
        // Retried because the move may need further passes through the event loop after the
        // direction changes.
        QTRY_COMPARE(window.overlayFrame(frame)->geometry(), QRect(704, 0, 576, 800));
        window.navigator->closeAll();
    }

    // One frame stays open through both resizes, so its layout has to switch in place: 1280
    // docked, 600 phone, 1000 docked again.
    void theFrameFollowsTheWindowAcrossThePhoneWidth()
    {
        Window window(1280);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame, 576);
        QVERIFY(!frame->phone());
        window.window.resize(600, 800);
        QCoreApplication::processEvents();
        QVERIFY(frame->phone());
        QVERIFY(!frame->findChild<QWidget*>("brand")->isVisible());
        window.window.resize(1000, 800);
        QCoreApplication::processEvents();
        QVERIFY(!frame->phone());
        QVERIFY(frame->findChild<QWidget*>("brand")->isVisible());
        window.navigator->closeAll();
    }

    void theBodyKeyKeepsOrResetsTheScrollPosition()
    {
        Window window(1280, 600);
        const auto tall = [] {
            auto* body = new QWidget;
            body->setMinimumHeight(3000);
            return body;
        };
        // A body 3000 high in a window of 600 leaves well over 1000 to scroll, so the position 700
        // used below is within range.
        SalahFormFrame::Parts parts;
        parts.body = tall();
        parts.bodyKey = QStringLiteral("day-1");
        SalahFormFrame* frame = window.frame(parts);
        auto opened = salahPanel(window.page, frame);
        // The pointer is kept across both setBody() calls, which replace the body but not the
        // scroll area around it.
        QScrollBar* bar = frame->findChild<QScrollArea*>("salah-form-body")->verticalScrollBar();
        QVERIFY(bar->maximum() > 1000);
        bar->setValue(700);

        // A new widget under the same key counts as the same content redrawn, so the position
        // survives the swap.
        frame->setBody(tall(), QStringLiteral("day-1"));
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 700);

        // Another key means other content, which starts at the top.
        frame->setBody(tall(), QStringLiteral("day-2"));
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        window.navigator->closeAll();
    }

    void partsChangeInPlace()
    {
        Window window(1280);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame);
        // The parts left out still exist as hidden widgets, so findChild() finds them and a later
        // setter only has to fill and show them.
        QVERIFY(!frame->findChild<QWidget*>("salah-form-footer")->isVisible());
        QVERIFY(!frame->findChild<QWidget*>("salah-form-header")->isVisible());
        QVERIFY(!frame->findChild<QLabel*>("salah-form-subtitle")->isVisible());

        // A QPointer turns null when its widget is destroyed, which is how the test sees that
        // setBody() deletes the body it replaces.
        QPointer<QWidget> oldBody = frame->body();
        frame->setTitle(QStringLiteral("Saving…"));
        frame->setSubtitle(QStringLiteral("Fajr"));
        frame->setFooter(new QPushButton(QStringLiteral("Save")));
        frame->setBody(new QLabel(QStringLiteral("new body")));
        // Completes the old body's deletion if it was deferred; the check below would otherwise
        // come too early.
        flush();
        QVERIFY(!oldBody);
        QCOMPARE(frame->findChild<QLabel*>("salah-form-title")->text(), QStringLiteral("Saving…"));
        QVERIFY(frame->findChild<QLabel*>("salah-form-subtitle")->isVisible());
        QVERIFY(frame->findChild<QWidget*>("salah-form-footer")->isVisible());
        window.navigator->closeAll();
    }

    void theCloseTooltipFollowsTheLanguage()
    {
        // The language is chosen before the frame is built, so its first tooltip must already be
        // translated. cleanup() puts English back.
        setInterfaceLanguage(QStringLiteral("ar"));
        Window window(1280);
        SalahFormFrame* frame = window.frame();
        auto opened = salahPanel(window.page, frame);
        QCOMPARE(frame->findChild<QToolButton*>("salah-form-close")->toolTip(),
            translate(QStringLiteral("Close"), QStringLiteral("ar")));
        window.navigator->closeAll();
    }

    // lonely has no navigator above it. The task still finishes, with null, and the panel is
    // deleted although it was never shown, so a caller need not free it.
    void withoutANavigatorNothingOpens()
    {
        QWidget lonely;
        QPointer<QWidget> panel = new QLabel(QStringLiteral("panel"));
        QVERIFY(settle(salahPanel(&lonely, panel)).value().is_null());
        QVERIFY(!panel);
    }
};

// The test class carries Q_OBJECT inside a .cpp file, so the code moc generates for it has to be
// included after it.
QTEST_MAIN(PanelFrameTest)
#include "panel_frame_test.moc"

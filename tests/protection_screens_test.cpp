// The protection screens against a running controller: the prayer-lock cover over open panels and
// sheets (its countdown, the keys it swallows, the corner timer), the page's site check and refusal
// line, and the lock-length sheet that cannot shorten a running lock.

#include <QTest>

#ifndef Q_MOC_RUN
#include "core/protection/protection_controller.h"
#include "screens/prayer_lock_overlay.h"
#include "screens/protection.h"
#include "screens/protection_duration.h"
#include "widgets/navigator.h"

#include "support/protection_run.h"
#include "support/settle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#endif

using namespace std::chrono;

namespace {

ProtectionMutation enablePrayer(LockMode mode)
{
    return [mode](const ProtectionState& state, Instant) {
        return state.updatePrayer(
            state.prayer().copyWith({.enabled = true, .mode = mode}), std::nullopt);
    };
}

// A window holding a navigator (with its page) inside the prayer-lock host, as the application
// lays them out.
struct Screen
{
    Screen(ProtectionController& protection, QWidget* page)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(page);
        host = new PrayerLockHost(protection, navigator);
        layout->addWidget(host);
        window.resize(1000, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    template <typename T = QWidget> T* shown(const QString& name) const
    {
        T* widget = window.findChild<T*>(name);
        return widget && widget->isVisible() ? widget : nullptr;
    }
    QString text(const QString& name) const
    {
        const QLabel* label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    QWidget window;
    Navigator* navigator = nullptr;
    PrayerLockHost* host = nullptr;
};

// A running controller whose maghrib (ten minutes by default) begins at 12:00, covering the screen.
void startCoveringWindow(ProtectionRun& run)
{
    run.times = PrayerInstants{{"maghrib", run.at(12, 0)}};
    for (const char* method : {"playAdhan", "lockWorkstation", "present", "taskbar", "stopAdhan"})
        run.channel->answer(method, nullptr);
    run.load();
    QVERIFY(settle(run.protection->apply(enablePrayer(LockMode::overlay))).value() == std::nullopt);
}

} // namespace

class ProtectionScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void theCoverLiesOverPanelsAndSheetsAndKeepsItsKeys()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        Screen screen(*run.protection, new QWidget);
        auto* panelField = new QLineEdit;
        panelField->setObjectName(QStringLiteral("panel-field"));
        screen.navigator->openPanel(panelField, 360);
        auto* sheetBody = new QLabel(QStringLiteral("sheet"));
        sheetBody->setObjectName(QStringLiteral("sheet-body"));
        screen.navigator->openSheet(sheetBody);
        QTRY_VERIFY(screen.shown(QStringLiteral("sheet-body")));
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-cover")));

        run.tickFor(seconds(11)); // 12:00:01
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        QCOMPARE(screen.text(QStringLiteral("prayer-lock-remaining")), QStringLiteral("09:59"));
        QWidget* layer = screen.shown(QStringLiteral("prayer-lock-layer"));
        QVERIFY(layer);
        QCOMPARE(layer->geometry(), screen.host->rect());
        // The cover is its own dark green all over, nothing of the page or scrim below showing.
        const QImage shot = screen.host->grab().toImage();
        for (const QPoint at : {QPoint(5, 5), QPoint(shot.width() - 40, 5)})
            QCOMPARE(shot.pixelColor(at), QColor(0x07, 0x3B, 0x22));
        // The layer is the topmost child, above the navigator's sheet and panel.
        QWidget* top = screen.host->childAt(screen.host->rect().center());
        QVERIFY(top == layer || layer->isAncestorOf(top));

        // Escape closes nothing below, and a key sent to a field below never reaches it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : layer,
            Qt::Key_Escape);
        QTest::keyClick(panelField, Qt::Key_A);
        QCoreApplication::processEvents();
        QVERIFY(screen.shown(QStringLiteral("sheet-body")));
        QVERIFY(panelField->isVisible());
        QVERIFY(panelField->text().isEmpty());
        QVERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));

        // To the corner: the host is told, and the small timer replaces the cover.
        run.channel->clearCalls();
        QPushButton* corner = screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"));
        QVERIFY(corner);
        corner->click();
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-mini-timer")));
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-cover")));
        QVERIFY(run.protection->mini());
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()),
            dumpJson(Json({{"mode", "mini"}})));
        run.tick();
        QCOMPARE(screen.text(QStringLiteral("prayer-lock-mini-remaining")), QStringLiteral("09:58"));

        // At the window's end everything below is usable again.
        run.tickFor(minutes(10));
        QTRY_VERIFY(!screen.shown(QStringLiteral("prayer-lock-layer")));
        QVERIFY(screen.shown(QStringLiteral("sheet-body")));
    }

    // With the adhan silent, "To the corner" stands alone in the middle of the cover.
    void theCornerButtonIsCentredWhileTheAdhanIsSilent()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        Screen screen(*run.protection, new QWidget);
        run.tickFor(seconds(11));
        QTRY_VERIFY(screen.shown(QStringLiteral("prayer-lock-cover")));
        QVERIFY(!run.protection->adhanPlaying());
        QVERIFY(!screen.shown(QStringLiteral("prayer-lock-stop-adhan")));
        QWidget* cover = screen.shown(QStringLiteral("prayer-lock-cover"));
        QPushButton* corner = screen.shown<QPushButton>(QStringLiteral("prayer-lock-mini"));
        QVERIFY(corner);
        const int middle = corner->mapTo(cover, corner->rect().center()).x();
        QVERIFY2(std::abs(middle - cover->width() / 2) <= 1,
            qPrintable(QStringLiteral("%1 in %2").arg(middle).arg(cover->width())));
    }

    void aSiteThatIsNoAddressIsRefusedOnThePage()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        QLineEdit* input = screen.shown<QLineEdit>(QStringLiteral("protection-site-input"));
        QVERIFY(input);
        input->setText(QStringLiteral("example"));
        screen.shown<QPushButton>(QStringLiteral("protection-site-add"))->click();
        QTRY_COMPARE(screen.text(QStringLiteral("protection-site-error")),
            QStringLiteral("That is not a website address."));
        QVERIFY(!screen.shown(QStringLiteral("duration-sheet")));
        QVERIFY(run.protection->state().sites().empty());
        QCOMPARE(input->text(), QStringLiteral("example"));
    }

    // No button of the page is left with the platform's own look: each takes a variant of the
    // theme or a style of its own.
    void everyButtonOfThePageIsThemed()
    {
        ProtectionRun run(false);
        run.load();
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        QVERIFY(screen.shown(QStringLiteral("protection-site-add")));
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton* button : buttons) {
            QVERIFY2(button->property("variant").isValid() || !button->styleSheet().isEmpty(),
                qPrintable(button->objectName() + QLatin1Char(' ') + button->text()));
        }
    }

    void fewerMinutesForTheRunningWindowAreRefused()
    {
        ProtectionRun run(false);
        startCoveringWindow(run);
        auto* page = new ProtectionPage(*run.protection);
        Screen screen(*run.protection, page);
        run.tickFor(seconds(11));
        QTRY_VERIFY(run.protection->currentWindow());

        PrayerMinutes shorter = run.protection->state().prayer().minutes();
        for (auto& [prayer, length] : shorter) {
            if (prayer == "maghrib")
                length = 5;
        }
        settle(page->savePrayer(run.protection->state().prayer().copyWith({.minutes = shorter})));
        QTRY_VERIFY(screen.shown(QStringLiteral("snack-bar")));
        QCOMPARE(screen.text(QStringLiteral("snack-bar")),
            QStringLiteral("It cannot be shortened while a lock is running."));
        QCOMPARE(run.protection->state().prayer().minutesFor("maghrib", false), 10);
    }

    void theLengthSheetCannotShortenARunningLock_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("1 week ends before the lock") << QStringLiteral("duration-week") << false;
        QTest::newRow("72 hours ends before the lock") << QStringLiteral("duration-hours72") << false;
        QTest::newRow("1 month outlasts it") << QStringLiteral("duration-month") << true;
    }

    void theLengthSheetCannotShortenARunningLock()
    {
        QFETCH(QString, chip);
        QFETCH(bool, allowed);
        const Instant now{microseconds(1'900'000'000'000'000)};
        // A month's lock begun twenty days ago ends in ten days.
        const DurationLock running
            = DurationLock::start(LockDuration::month, now - days(20));
        DurationChooser chooser(true, now, running);
        chooser.show();
        chooser.findChild<QPushButton*>(chip)->click();
        QCOMPARE(chooser.findChild<QPushButton*>(QStringLiteral("duration-confirm"))->isEnabled(),
            allowed);
        const QString notice
            = chooser.findChild<QLabel*>(QStringLiteral("duration-notice-text"))->text();
        QCOMPARE(notice == QStringLiteral("A lock can be extended, never shortened."), !allowed);
    }
};

QTEST_MAIN(ProtectionScreensTest)
#include "protection_screens_test.moc"

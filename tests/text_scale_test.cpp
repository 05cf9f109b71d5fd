// The desktop's reports of the text size: a burst of them within one turn of the event loop, as
// a dragged slider sends them, is applied once, at the last, and the window arranges its views
// once for it.

#include "core/text_scale.h"

#include "support/app_run.h"
#include "support/scoped_text_scale.h"

#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the passes in which every view is told to arrange itself again: a resize to the size
// the view has.
class RelayoutCount : public QObject
{
public:
    int passes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            passes += resize->size() == resize->oldSize();
        }
        return false;
    }
};

} // namespace

class TextScaleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBurstIsAppliedOnceAtItsLast_data()
    {
        QTest::addColumn<QList<double>>("reports");
        QTest::addColumn<double>("applied");
        QTest::newRow("up") << QList<double>{1.1, 1.25, 1.5, 1.75, 2.0} << 2.0;
        QTest::newRow("down") << QList<double>{0.9, 0.8, 0.7, 0.6, 0.5} << 0.5;
        QTest::newRow("to and fro") << QList<double>{2.0, 1.5, 2.0, 1.25, 1.75} << 1.75;
        QTest::newRow("ending on no number") << QList<double>{1.5, 2.0, qQNaN()} << 1.0;
    }
    void aBurstIsAppliedOnceAtItsLast()
    {
        QFETCH(QList<double>, reports);
        QFETCH(double, applied);
        const ScopedTextScale start(applied == 1.0 ? 1.25 : 1.0);
        const double before = TextScale::instance().factor();
        QSignalSpy changes(&TextScale::instance(), &TextScale::changed);
        for (const double factor : reports)
            TextScale::instance().setFactor(factor);
        // The views stay at the size they are arranged at until the burst has ended.
        QCOMPARE(TextScale::instance().factor(), before);
        QCOMPARE(changes.size(), 0);
        AppRun::turns();
        QCOMPARE(TextScale::instance().factor(), applied);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toDouble(), applied);
    }

    // A burst that ends at the size it began at changes nothing.
    void aBurstBackToTheStartNotifiesNobody()
    {
        const ScopedTextScale start(1.5);
        QSignalSpy changes(&TextScale::instance(), &TextScale::changed);
        for (const double factor : {1.75, 2.0, 1.5})
            TextScale::instance().setFactor(factor);
        AppRun::turns();
        QCOMPARE(TextScale::instance().factor(), 1.5);
        QCOMPARE(changes.size(), 0);
    }

    // A size set outright stands over reports of the same turn not yet applied.
    void aSizeSetOutrightStandsOverReportsNotYetApplied()
    {
        const ScopedTextScale start(1.0);
        TextScale::instance().setFactor(2.0);
        TextScale::instance().setFactorNow(1.5);
        QCOMPARE(TextScale::instance().factor(), 1.5);
        AppRun::turns();
        QCOMPARE(TextScale::instance().factor(), 1.5);
    }

    // The window, signed in, arranges its views once for a burst of five, in each language.
    void theWindowArrangesItsViewsOnceForABurst_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }
    void theWindowArrangesItsViewsOnceForABurst()
    {
        QFETCH(QString, language);
        const ScopedTextScale start(1.0);
        AppRun run;
        run.preferences->setString("tq.locale", language.toStdString());
        QVERIFY(run.signIn());
        QWidget* shell = run.shown(QStringLiteral("home-shell"));
        QVERIFY(shell);
        AppRun::turns();
        RelayoutCount count;
        shell->installEventFilter(&count);
        for (const double factor : {1.1, 1.25, 1.5, 1.75, 2.0})
            TextScale::instance().setFactor(factor);
        AppRun::turns();
        QCOMPARE(count.passes, 1);
        QCOMPARE(TextScale::instance().factor(), 2.0);
    }
};

QTEST_MAIN(TextScaleTest)
#include "text_scale_test.moc"

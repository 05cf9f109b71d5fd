// Wrapped right-to-left text in the application's style: every line stands against the right
// edge and inside its label, as laid out, and the page fit check finds a wrapped line drawn past
// its label.

#include "core/controller.h"
#include "screens/protection.h"
#include "screens/shell.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/fit_check.h"
#include "support/painted_order.h"
#include "support/salah_service.h"
#include "support/scoped_text_scale.h"

#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The lines a label draws, each as the span across that its runs of text cover, from the top.
QList<std::pair<qreal, qreal>> drawnLines(QLabel* label)
{
    QMap<int, std::pair<qreal, qreal>> lines;
    for (const auto& run : paintedRuns(label)) {
        const qreal left = run.at.x();
        const qreal right = left + run.width;
        const int baseline = qRound(run.at.y());
        if (!lines.contains(baseline)) {
            lines.insert(baseline, {left, right});
            continue;
        }
        auto& [first, last] = lines[baseline];
        first = std::min(first, left);
        last = std::max(last, right);
    }
    return lines.values();
}

// What in the labels of `window` that wrap right-to-left text against their right edge does not
// stand where it belongs: a line past either edge, or short of the right one. `checked` is set to
// how many of them drew more than one line.
QStringList misplacedLines(const QWidget* window, int* checked)
{
    QStringList found;
    *checked = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap() || !label->text().isRightToLeft()
            || !(QStyle::visualAlignment(Qt::RightToLeft, label->alignment()) & Qt::AlignRight))
            continue;
        const QList<std::pair<qreal, qreal>> lines = drawnLines(label);
        if (lines.size() < 2)
            continue;
        ++*checked;
        const int margin = label->margin();
        const QRectF room = label->contentsRect().adjusted(margin, 0, -margin, 0);
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const auto [left, right] = lines[index];
            if (left < room.left() - 0.5 || std::abs(right - room.right()) > 0.5)
                found << QStringLiteral("%1, line %2: from %3 to %4 of %5")
                             .arg(widgetPath(label))
                             .arg(index + 1)
                             .arg(left)
                             .arg(right)
                             .arg(room.right());
        }
    }
    return found;
}

} // namespace

class WrappedTextStyleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pages where an explanation lost the last letter of a line, and where titles and a
    // tagline stood short of the right edge: Arabic, in the dark palette, at double text.
    void everyLineStandsAgainstTheRightEdge_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        QTest::newRow("protection, 700") << "protection" << 700;
        QTest::newRow("protection, 600") << "protection" << 600;
        QTest::newRow("Salah, 700") << "salah" << 700;
    }
    void everyLineStandsAgainstTheRightEdge()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        const ScopedTextScale text(2.0);
        AppRun run(true, ApiOptions().deadline, QSize(width, 800));
        QVERIFY(run.signIn());
        SalahServiceDay service;
        service.serve(run.fake);
        AppController& controller = run.app->controller();
        controller.choosePalette(QStringLiteral("dark"));
        controller.chooseLocale(QStringLiteral("ar"));
        const auto back = qScopeGuard([&controller] {
            controller.chooseLocale(QStringLiteral("en"));
            controller.choosePalette(QStringLiteral("green"));
        });
        AppRun::turns();
        if (page == u"salah") {
            auto* shell = run.shown<HomeShell>(QStringLiteral("home-shell"));
            QVERIFY(shell);
            shell->openSalah(QDate(2026, 3, 14));
            QTRY_VERIFY(shell->salahPage() && !shell->salahPage()->loading());
        } else {
            run.root()->navigator()->push(new ProtectionPage(run.app->protection()));
        }
        AppRun::turns();

        int checked = 0;
        const QStringList misplaced = misplacedLines(&run.window, &checked);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
        QVERIFY(checked > 0);
    }

    // A label that wraps yet is narrower than a word of its text draws that word past its edge:
    // the page fit check names it. One as wide as its words passes.
    void theFitCheckFindsALineDrawnPastItsLabel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("found");
        QTest::newRow("narrower than a word") << 40 << true;
        QTest::newRow("as wide as its words") << 200 << false;
    }
    void theFitCheckFindsALineDrawnPastItsLabel()
    {
        QFETCH(int, width);
        QFETCH(bool, found);
        QWidget window;
        window.resize(300, 200);
        auto* column = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Uninterrupted words"), &window);
        label->setObjectName(QStringLiteral("narrow-label"));
        label->setWordWrap(true);
        label->setFixedWidth(width);
        column->addWidget(label);
        column->addStretch();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QStringList past = overhangs(&window, QSize(300, 200));
        const bool named = std::any_of(past.cbegin(), past.cend(), [](const QString& finding) {
            return finding.startsWith(QLatin1String("narrow-label"))
                && finding.contains(QLatin1String("drawn"));
        });
        QVERIFY2(named == found, qPrintable(past.join(u'\n')));
    }
};

QTEST_MAIN(WrappedTextStyleTest)
#include "wrapped_text_style_test.moc"

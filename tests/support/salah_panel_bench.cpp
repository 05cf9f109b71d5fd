/*
 * Sets up zones, a signed-in account and a shown window, in that order, then lets tests open
 * panels over its blank page. After a click, turn() gives the queued work a chance to run.
 */
#include "support/salah_panel_bench.h"

#include "core/zone_db.h"
#include "widgets/salah_workspace.h"

SalahPanelBench::SalahPanelBench(int width, int height)
{
    ZoneDb::initialize();
    run.signIn();
    page = new QWidget;
    navigator = new Navigator(page);
    window.setCentralWidget(navigator);
    window.resize(width, height);
    window.show();
    QCoreApplication::processEvents();
}

QCoro::Task<Json> SalahPanelBench::open(QWidget* panel, int width)
{
    return salahPanel(page, panel, width);
}

void SalahPanelBench::click(const QString& name) const
{
    auto* button = find<QAbstractButton>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    button->click();
}

void SalahPanelBench::turn(int count)
{
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() leaves deferred deletions alone, so widgets given to deleteLater() are
        // removed here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

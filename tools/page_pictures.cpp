// Pictures of every page and panel of the application, as the translation check's walk comes to
// them against the demo service, at one fixed moment: for comparing a tree before and after a
// change (scripts/pictures runs it for each language and width, and compares two folders).
//
//     page_pictures --out DIR [--language en] [--width 1280] [--height 800] [--text-size 1]
//                   [--palette green]
//
// Each view is written as DIR/<name>.png, its name made of the steps that led there
// ("rail-item-salah--salah-share.png"); a name met again gets "-2", "-3", … in the order met.
// The names are listed, in that order, in DIR/pages.txt.

#include "support/waits.h"

#include "core/clock.h"
#include "core/controller.h"
#include "core/replace_clock.h"
#include "core/text_scale.h"
#include "core/theme.h"
#include "main.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/page_walk.h"
#include "support/shown.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Tuesday 15 December 2026, 10:30 in Dhaka (the demo's zone): after the demo's last post, after
// Fajr and before Dhuhr.
constexpr std::chrono::seconds pictureMoment{1'797'309'000};

// The same moment on every run, and stopwatches that stand still: the protection page's trusted
// time is its start plus a stopwatch's reading, and shows in its texts. What waits for time to
// pass does so on Qt's timers, which this does not touch.
class PictureClock final : public Clock
{
public:
    Instant now() const override { return Instant(pictureMoment); }
    std::chrono::microseconds monotonic() const override { return pictureMoment; }
    std::chrono::microseconds sinceBoot() const override { return pictureMoment; }
};

struct Options
{
    QString out;
    QString language = QStringLiteral("en");
    int width = 1280;
    int height = 800;
    double textSize = 1.0;
    QString palette;
};

bool animating(const QWidget& window)
{
    for (const QAbstractAnimation* animation : window.findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running)
            return true;
    }
    return firstShown(window, QStringLiteral("palette-fade")) != nullptr;
}

// The window with every other shown window (a dialog, a menu) drawn over it where it stands.
QImage picture(QWidget& window)
{
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible())
            continue;
        painter.drawPixmap(top->geometry().topLeft() - window.geometry().topLeft(), top->grab());
    }
    return image;
}

// A menu or a file dialog is a window of its own in front of the page: drawn where it opens, and
// closed after, as a reader's next click elsewhere would, so that it covers none of the pages
// after it. The walk clicks buttons straight, which leaves them open.
void closeWindowsInFront()
{
    for (int left = 20; QApplication::activePopupWidget() && left > 0; --left)
        QApplication::activePopupWidget()->close();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QFileDialog*>(top))
            dialog->reject();
        else if (top->windowType() == Qt::Popup)
            top->close();
    }
    AppRun::turns();
}

// Each open file dialog in front and in the same state on every run: whether its side list
// marks the folder shown depends on which of the dialog's own threads comes first, so it marks
// none.
void steadyFileDialogs()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            if (auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
                places->clearSelection();
        }
    }
}

// How long nothing may be asked of the service before a view counts as loaded: a reply (a page's
// second read, a picture) takes longer than a few turns on a machine drawing several walks at
// once.
constexpr std::chrono::milliseconds quietFor{400};

bool still(const QWidget& window)
{
    return nothingLoading(window) && !animating(window);
}

// Waits until nothing loads or moves, then until nothing has been asked of the service for a
// while; false when the first does not come.
bool quieted(AppRun& run)
{
    if (!QTest::qWaitFor([&] { return still(run.window); }, testWait))
        return false;
    qsizetype sent = run.fake.requests().size();
    QElapsedTimer quiet;
    quiet.start();
    while (!quiet.hasExpired(quietFor.count())) {
        AppRun::turns();
        QTest::qWait(20);
        if (const qsizetype now = run.fake.requests().size(); now != sent) {
            sent = now;
            quiet.restart();
        }
    }
    return true;
}

// What a view shows once it has stopped changing: quiet (above), and the same picture twice in a
// row, taken a quiet while apart.
std::optional<QImage> settled(AppRun& run)
{
    std::optional<QImage> last;
    for (int tries = 0; tries < 50; ++tries) {
        steadyFileDialogs();
        if (!quieted(run))
            return std::nullopt;
        QImage now = picture(run.window);
        if (last && *last == now)
            return now;
        last = std::move(now);
    }
    return std::nullopt;
}

// "rail-item-/salah > salah-share" as "rail-item-salah--salah-share".
QString fileName(const QString& where)
{
    QString name = where.toLower();
    name.replace(QStringLiteral(" > "), QStringLiteral("--"));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9-]+"));
    name.replace(other, QStringLiteral("-"));
    static const QRegularExpression edges(QStringLiteral("^-+|-+$"));
    name.remove(edges);
    return name.isEmpty() ? QStringLiteral("page") : name;
}

class PagePictures : public QObject
{
    Q_OBJECT

public:
    explicit PagePictures(Options options)
        : m_options(std::move(options))
    { }

private slots:
    void everyPage();

private:
    Options m_options;
};

void PagePictures::everyPage()
{
    QDir folder(m_options.out);
    QVERIFY2(folder.mkpath(QStringLiteral(".")), qPrintable(m_options.out));
    TextScale::instance().setFactorNow(m_options.textSize);

    AppRun run(true, ApiOptions().deadline, {m_options.width, m_options.height});
    DemoService demo(run.fake);
    run.preferences->setString("tq.locale", utf8(m_options.language));
    QVERIFY(run.start());
    if (!m_options.palette.isEmpty()) {
        run.app->controller().choosePalette(m_options.palette);
        QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
    }

    QHash<QString, int> met;
    QStringList written;
    const auto look = [&](const QString& where) {
        const std::optional<QImage> shown = settled(run);
        QVERIFY2(shown, qPrintable(where));
        QString name = fileName(where);
        if (const int times = ++met[name]; times > 1)
            name += QLatin1Char('-') + QString::number(times);
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        // Packed lightly: a walk writes a few hundred, each a few times smaller than unpacked.
        QVERIFY2(shown->save(path, "PNG", 80), qPrintable(path));
        closeWindowsInFront();
        written << name;
    };
    PageWalk walk;
    walk.look = look;
    walk.settle = [&] { quieted(run); };
    walkEveryPage(run, walk);

    QFile list(folder.filePath(QStringLiteral("pages.txt")));
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(written.join(QLatin1Char('\n')).toUtf8() + '\n');
    std::fprintf(stderr, "%lld pictures in %s\n", qlonglong(written.size()),
        qPrintable(QDir::toNativeSeparators(m_options.out)));
}

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
        "page_pictures: %s\n"
        "usage: page_pictures --out DIR [--language en|bn|ar] [--width N] [--height N]\n"
        "                     [--text-size 1|1.5|2] [--palette KEY]\n",
        problem);
    std::exit(2);
}

Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            usage(qPrintable(QStringLiteral("%1 needs a value").arg(name)));
        const QString value = arguments[++i];
        bool ok = true;
        if (name == QLatin1String("--out"))
            options.out = value;
        else if (name == QLatin1String("--language"))
            options.language = value;
        else if (name == QLatin1String("--width"))
            options.width = value.toInt(&ok);
        else if (name == QLatin1String("--height"))
            options.height = value.toInt(&ok);
        else if (name == QLatin1String("--text-size"))
            options.textSize = value.toDouble(&ok);
        else if (name == QLatin1String("--palette"))
            options.palette = value;
        else
            usage(qPrintable(QStringLiteral("unknown option %1").arg(name)));
        if (!ok)
            usage(qPrintable(QStringLiteral("%1 takes a number").arg(name)));
    }
    if (options.out.isEmpty())
        usage("--out is required");
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // One moment, one zone, one platform and a caret that does not blink, whatever the machine.
    static PictureClock clock;
    replaceSystemClock(clock);
    qputenv("TZ", "UTC");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // A walk draws a few hundred pictures: far longer than Qt Test's limit on one function.
    qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QApplication app(argc, argv);
    QApplication::styleHints()->setCursorFlashTime(0);
    const Options options = parse(QCoreApplication::arguments());
    PagePictures pictures(options);
    // Qt Test runs the walk, whose steps wait and check as in the tests.
    return QTest::qExec(&pictures,
        QStringList{QCoreApplication::arguments().front(), QStringLiteral("-maxwarnings"),
            QStringLiteral("0")});
}

#include "page_pictures.moc"

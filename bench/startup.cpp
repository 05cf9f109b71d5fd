// How fast the application puts its first screens up and how much memory it holds, beside a bare
// Qt Widgets window of the same size started in a process of its own, offscreen:
//   startup [--sign-ins 5] [--until-sign-in-page]
//   startup --restored --until-home-page   (the returning user's start-up alone, for a profiler)
// The application runs its real start-up against a local stand-in of the service with an
// in-memory store; the figures are times from the process's entry to a screen's first paint and
// the resident memory at the sign-in page, after signing in, and after signing out and in again.
// A third process starts with a stored session, as a returning user does, and times the home
// shell's first paint and the feed's first post painted. Every figure is also given as a ratio to
// the bare window of the same run.

#include "main.h"

#include "core/controller.h"
#include "core/preferences.h"

#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace {

QElapsedTimer& sinceEntry()
{
    static QElapsedTimer clock;
    return clock;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// Notes the first paint of each watched object name.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QStringList names)
        : m_names(std::move(names))
    {
    }

    std::optional<double> at(const QString& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? std::nullopt : std::optional<double>(it->second);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const QString name = watched->objectName();
        for (const QString& watchedName : m_names) {
            // A name ending in "-" stands for every name it begins.
            const bool match = watchedName.endsWith(QLatin1Char('-'))
                ? name.startsWith(watchedName)
                : name == watchedName;
            if (match && !m_times.contains(watchedName))
                m_times[watchedName] = sinceEntry().nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    QStringList m_names;
    std::map<QString, double> m_times;
};

int bare(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1280, 720);
    bool painted = false;
    struct FirstPaint : QObject
    {
        bool* painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !*painted) {
                *painted = true;
                std::printf("%.1f\n", sinceEntry().nsecsElapsed() / 1e6);
                QTimer::singleShot(0, qApp, [] {
                    std::printf("%.1f\n", residentMegabytes());
                    qApp->quit();
                });
            }
            return false;
        }
    } watch;
    watch.painted = &painted;
    window.installEventFilter(&watch);
    window.show();
    return application.exec();
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

Json tokens(int n)
{
    return {{"access_token", "a" + std::to_string(n)}, {"refresh_token", "r" + std::to_string(n)},
        {"expires_at", "2999-01-01T00:00:00Z"}};
}

const Json account = {{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}};

// The application's services against the stand-in, with protection's files in `folder` and its
// filter on no fixed port and no resolver but loopback's.
AppServices benchServices(FakeService& fake, const QTemporaryDir& folder)
{
    AppServices services;
    services.store = std::make_shared<TestStore>();
    services.preferences = std::make_shared<MemoryPreferences>();
    services.api = fake.apiOptions();
    services.protection.folder = folder.filePath(QStringLiteral("support"));
    services.protection.adhanFolder = folder.filePath(QStringLiteral("adhan"));
    services.protection.filterPort = 0;
    services.protection.upstreams = QList<DnsUpstream>{{QHostAddress(QHostAddress::LocalHost), 9}};
    return services;
}

// Ends a run made for a profiler where the measured screen is up: what tearing down the
// application costs is no part of starting it.
int endProfiledRun(bool reached)
{
    std::fflush(nullptr);
    std::_Exit(reached ? 0 : 1);
}

// The application in a window of the bare window's size, its start-up under way.
void showAndStart(Application& app, QMainWindow& window)
{
    window.resize(1280, 720);
    app.show(&window);
    window.show();
    app.start();
}

// A returning user: a stored session, the account, and a feed of twenty posts. Prints the home
// shell's first paint, the first post's and the resident memory there, one figure a line.
int restored(int argc, char** argv, bool untilHome)
{
    QApplication application(argc, argv);
    FakeService fake;
    fake.on("GET", QStringLiteral("/api/v1/account/me"), FakeReply::json(200, account));
    fake.on("GET", QStringLiteral("/api/v1/policy/countries"), FakeReply::json(200, Json::array()));
    fake.on("GET", QStringLiteral("/api/v1/policy/bootstrap"),
        FakeReply::json(200, {{"capabilities", {{"social.global_feed", {{"enabled", true}}}}}}));
    Json posts = Json::array();
    for (int i = 0; i < 20; ++i) {
        posts.push_back({{"id", "p" + std::to_string(i)},
            {"author", {{"id", 7}, {"display_name", "Yusuf Karim"}}},
            {"body", "Post " + std::to_string(i) + ": a few words of the day."}});
    }
    fake.on("GET", QStringLiteral("/api/v1/social/feed"), FakeReply::json(200, posts));
    fake.on("GET", QStringLiteral("/api/v1/social/stories"), FakeReply::json(200, Json::array()));

    QTemporaryDir folder;
    AppServices services = benchServices(fake, folder);
    auto store = std::static_pointer_cast<TestStore>(services.store);
    store->entries["tq.mobile.session"] = dumpJson(tokens(1));
    store->entries["tq.mobile.account"] = dumpJson(account);

    PaintWatch watch({QStringLiteral("home-shell"), QStringLiteral("post-card-")});
    application.installEventFilter(&watch);
    Application app(services);
    QMainWindow window;
    showAndStart(app, window);
    if (untilHome) {
        // The home shell's first paint ends it, so that a profiler sees start-up alone.
        return endProfiledRun(
            waitFor([&] { return watch.at(QStringLiteral("home-shell")).has_value(); }));
    }
    if (!waitFor([&] { return watch.at(QStringLiteral("post-card-")).has_value(); }))
        return 1;
    std::printf("%.1f\n%.1f\n%.1f\n", watch.at(QStringLiteral("home-shell")).value_or(0.0),
        *watch.at(QStringLiteral("post-card-")), residentMegabytes());
    return 0;
}

// The figures another mode of this program prints, one a line.
QList<double> figuresOf(const char* mode)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    process.waitForFinished(30000);
    QList<double> figures;
    for (const QByteArray& line : process.readAllStandardOutput().trimmed().split('\n'))
        figures.push_back(line.toDouble());
    return figures;
}

double ratio(double figure, double bare)
{
    return bare > 0 ? figure / bare : 0;
}

} // namespace

int main(int argc, char** argv)
{
    sinceEntry().start();
    // The figures are the output; the platform's chatter is not.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    int signIns = 5;
    // Ends at the sign-in page's first paint, so that a profiler sees start-up alone.
    bool untilSignInPage = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bare"))
            return bare(argc, argv);
        if (!std::strcmp(argv[i], "--restored")) {
            const bool untilHome = i + 1 < argc && !std::strcmp(argv[i + 1], "--until-home-page");
            return restored(argc, argv, untilHome);
        }
        if (!std::strcmp(argv[i], "--sign-ins") && i + 1 < argc)
            signIns = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--until-sign-in-page"))
            untilSignInPage = true;
    }

    QApplication application(argc, argv);
    FakeService fake;
    int issued = 0;
    fake.on("POST", QStringLiteral("/api/v1/auth/login"),
        [&issued](const FakeRequest&) { return FakeReply::json(200, tokens(++issued)); });
    fake.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeReply::empty(204));
    fake.on("GET", QStringLiteral("/api/v1/account/me"), FakeReply::json(200, account));
    fake.on("GET", QStringLiteral("/api/v1/policy/countries"), FakeReply::json(200, Json::array()));

    QTemporaryDir folder;
    AppServices services = benchServices(fake, folder);
    PaintWatch watch({QStringLiteral("splash-page"), QStringLiteral("auth-page"),
        QStringLiteral("home-shell")});
    application.installEventFilter(&watch);

    Application app(services);
    QMainWindow window;
    showAndStart(app, window);
    if (!waitFor([&] { return watch.at(QStringLiteral("auth-page")).has_value(); })) {
        std::fprintf(stderr, "startup: the sign-in page never painted\n");
        return 1;
    }
    const double splash = watch.at(QStringLiteral("splash-page")).value_or(0.0);
    const double signInPage = *watch.at(QStringLiteral("auth-page"));
    const double atSignIn = residentMegabytes();
    if (untilSignInPage)
        return endProfiledRun(true);

    AppController& controller = app.controller();
    auto* root = qobject_cast<TavrinApp*>(window.centralWidget());
    const auto settled = [&](TavrinApp::Screen screen) {
        // The screen is up and what it replaced is gone.
        return waitFor([&] { return root->screen() == screen; }) && waitFor([] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return true;
        });
    };
    const auto signIn = [&] {
        settle(controller.login(QStringLiteral("amina@example.org"), QStringLiteral("secret"), {}));
        return settled(TavrinApp::Screen::home)
            && waitFor([&] { return watch.at(QStringLiteral("home-shell")).has_value(); });
    };
    if (!signIn()) {
        std::fprintf(stderr, "startup: signing in did not reach the home shell\n");
        return 1;
    }
    const double afterSignIn = residentMegabytes();
    for (int i = 1; i < signIns; ++i) {
        settle(controller.logout());
        settled(TavrinApp::Screen::signIn);
        signIn();
    }
    const double afterCycles = residentMegabytes();

    const QList<double> bareFigures = figuresOf("--bare");
    const double barePaint = bareFigures.value(0);
    const double bareMemory = bareFigures.value(1);
    const QList<double> restoredFigures = figuresOf("--restored");

    std::printf("bare window: first paint %.0f ms, %.1f MB resident\n", barePaint, bareMemory);
    if (splash > 0) {
        std::printf("splash first paint: %.0f ms (%.1fx the bare window)\n", splash,
            ratio(splash, barePaint));
    } else {
        std::printf("splash first paint: none (start-up ended before the first frame)\n");
    }
    std::printf("sign-in page first paint: %.0f ms (%.1fx the bare window)\n", signInPage,
        ratio(signInPage, barePaint));
    std::printf("resident at the sign-in page: %.1f MB (bare + %.1f MB)\n", atSignIn,
        atSignIn - bareMemory);
    std::printf("resident after signing in: %.1f MB (bare + %.1f MB); after %d sign-ins and "
                "sign-outs: %.1f MB (bare + %.1f MB)\n",
        afterSignIn, afterSignIn - bareMemory, signIns, afterCycles, afterCycles - bareMemory);
    if (restoredFigures.size() == 3) {
        std::printf("restored session, home shell first paint: %.0f ms (%.1fx the bare window)\n",
            restoredFigures[0], ratio(restoredFigures[0], barePaint));
        std::printf("restored session, first post painted: %.0f ms (%.1fx the bare window)\n",
            restoredFigures[1], ratio(restoredFigures[1], barePaint));
        std::printf("resident at the restored home: %.1f MB (bare + %.1f MB)\n",
            restoredFigures[2], restoredFigures[2] - bareMemory);
    } else {
        std::printf("restored session: the feed's first post never painted\n");
    }
    return 0;
}

/*
 * Wires a real protection controller to test doubles and to real state files in a temporary
 * folder. Construction registers the service routes, signs in if asked and only then builds the
 * controller. Time moves only through the fake clock, which tick() advances before it runs the
 * controller. The clock, folder, channel and account belong to the run, so they carry over when
 * restart() replaces the controller.
 */
#include "support/protection_run.h"

#include "core/errors.h"
#include "core/protection/protection_host_io.h"
#include "core/protection/protection_sync.h"

#include "support/settle.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono;

namespace {

// The state file, unreadable while the run says so.
class GuardedStore final : public ProtectionStore
{
public:
    GuardedStore(QString folder, const bool& unreadable)
        : m_file(QStringLiteral("protection-v1.json"), std::move(folder))
        , m_unreadable(unreadable)
    { }

    std::optional<std::string> read() const override
    {
        // The flag is a reference to the run's own member, so a change by the test takes effect at
        // the next read without a restart.
        if (m_unreadable)
            throw PlatformFailure("read_failed", "The file is in use by another program");
        return m_file.read();
    }
    void write(const std::string& text) override { m_file.write(text); }

private:
    FileProtectionStore m_file;
    const bool& m_unreadable;
};

} // namespace

ProtectionRun::ProtectionRun(bool signedIn, QList<DnsUpstream> upstreams)
    : clock(sys_days(year(2030) / January / 7) + hours(11) + minutes(59) + seconds(50))
    , upstreams(std::move(upstreams))
{
    account.fake.on("GET", "/api/v1/protection/catalogue",
        FakeReply::json(200, Json{{"version", "t1"}, {"categories", Json::array()}}));
    serveSettings();
    if (signedIn)
        account.signIn();
    // restart() uses the member `upstreams`; inside this constructor that name means the
    // parameter, which has already been moved from.
    restart();
}

ProtectionRun::~ProtectionRun()
{
    // The controller holds a pointer to the clock and references into the run, so it goes while
    // they all still exist.
    protection.reset();
}

void ProtectionRun::restart()
{
    // The old controller is destroyed before the new one is built, so two never work on the same
    // files at once.
    protection.reset();
    ProtectionPorts ports;
    ports.store = std::make_shared<GuardedStore>(folder.path(), stateUnreadable);
    ports.syncStore
        = std::make_shared<FileProtectionStore>(QStringLiteral("protection-sync-v1.json"), folder.path());
    ports.platform = std::make_shared<WindowsProtectionPlatform>(
        channel, bundledAssets(), folder.filePath(QStringLiteral("adhan")));
    ports.filterHost = std::make_shared<DnsFilterHost>(upstreams, milliseconds(300), clock);
    ports.remote = std::make_shared<ApiProtectionRemote>(*account.controller);
    ports.prayerTimesFor = [this](year_month_day) -> QCoro::Task<std::optional<PrayerInstants>> {
        ++fetches;
        // An entry that holds no times scripts a failed fetch for that account; only an account
        // with no entry falls back to `times`.
        const auto found = accountTimes.find(account.controller->accountId().value_or(""));
        // A copy: the task takes what it is given by moving from it, and the script answers again.
        std::optional<PrayerInstants> answer = found != accountTimes.end() ? found->second : times;
        co_return answer;
    };
    ports.clock = &clock;
    ports.localZone = ZoneDb::zone("UTC");
    ports.filterPort = 0;
    protection = std::make_unique<ProtectionController>(std::move(ports));
}

void ProtectionRun::load()
{
    QVERIFY(settle(protection->load()).ok());
}

void ProtectionRun::tick(microseconds step)
{
    clock.advance(step);
    QVERIFY(settle(protection->tick()).ok());
}

void ProtectionRun::tickFor(microseconds span)
{
    // A part of a second costs a full tick: a span of 2.5 s runs three ticks and moves the clock 3
    // s. A span of zero runs none.
    for (microseconds done{0}; done < span; done += seconds(1))
        tick();
}

Instant ProtectionRun::at(int hour, int minute, int second) const
{
    // Counts from midnight of the fixed start day, wherever the clock stands now; at(24, 0) is
    // midnight of 8 January.
    return sys_days(year(2030) / January / 7) + hours(hour) + minutes(minute) + seconds(second);
}

QString ProtectionRun::statePath() const
{
    return folder.filePath(QStringLiteral("protection-v1.json"));
}

QString ProtectionRun::syncPath() const
{
    return folder.filePath(QStringLiteral("protection-sync-v1.json"));
}

namespace {

Json readJson(const QString& path)
{
    QFile file(path);
    // A missing file and one that does not parse both give null, so a test cannot tell them apart
    // by this value.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return parseJson(file.readAll()).value_or(nullptr);
}

} // namespace

Json ProtectionRun::stateFile() const
{
    return readJson(statePath());
}

Json ProtectionRun::syncFile() const
{
    return readJson(syncPath());
}

void ProtectionRun::serveSettings(Json state, qint64 revision)
{
    account.fake.on("GET", "/api/v1/protection/settings",
        FakeReply::json(200, Json{{"state", state}, {"revision", revision},
                                 {"server_time", "2030-01-07T11:59:50.000Z"}}));
    // PUT echoes the state and counts the revision up, so an expected 0 answers 1, but it stores
    // nothing: GET goes on answering the values given to serveSettings().
    account.fake.on("PUT", "/api/v1/protection/settings", [](const FakeRequest& request) {
        const Json body = request.json();
        return FakeReply::json(200, Json{{"state", body["state"]},
                                        {"revision", body["expected_revision"].get<qint64>() + 1},
                                        {"server_time", "2030-01-07T11:59:50.000Z"}});
    });
}

void ProtectionRun::followAccount()
{
    // The controller is the connection's context, so the connection ends with it; after restart()
    // this has to be called again.
    QObject::connect(account.controller.get(), &AppController::changed, protection.get(),
        [this] { protection->accountChanged(); });
    // A sign-in made before the connection sent its signal unheard, so the present account is
    // reported once by hand.
    protection->accountChanged();
}

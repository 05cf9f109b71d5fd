// Queries per second and latency of the DNS filter on loopback, for blocked names and for
// forwarded names, side by side with dnsmasq given the same block list and the same stand-in
// upstream, then the filter's loaded rates over dnsmasq's. Every socket is on 127.0.0.1; every
// run is bounded in queries and in time.
//
//   bench_dns_filter [--names N] [--seconds S] [--clients C] [--window W] [--no-dnsmasq]

#include "block_list.h"
#include "dns_load.h"

#include "core/protection/dns_filter.h"
#include "core/protection/policy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <future>

using namespace std::chrono;

namespace {

struct Options
{
    int names = 100'000;
    int seconds = 3;
    int clients = 2;
    int window = 64;
    bool dnsmasq = true;
};

// Reads the arguments after the program name and brings each number into range: "--clients 40"
// gives 16 and "--seconds 0" gives 1, while --names has a lower bound only. Arguments it does not
// know are passed over.
Options parse(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Moves i on to the value, so that the loop does not read it as an option. A missing
        // value, or one that is no number, gives 0, which the callers raise to 1.
        const auto next = [&] { return i + 1 < arguments.size() ? arguments[++i].toInt() : 0; };
        if (argument == "--names")
            options.names = std::max(1, next());
        else if (argument == "--seconds")
            options.seconds = std::clamp(next(), 1, 60);
        else if (argument == "--clients")
            options.clients = std::clamp(next(), 1, 16);
        else if (argument == "--window")
            options.window = std::clamp(next(), 1, 1000);
        else if (argument == "--no-dnsmasq")
            options.dnsmasq = false;
    }
    return options;
}


// The percentiles are in microseconds and cover answered queries only; a query that got no answer
// shows in lost alone.
struct Figures
{
    double qps = 0;
    double p50 = 0;
    double p99 = 0;
    std::uint64_t lost = 0;
};

// Runs one runLoad() per client at the same time and pools the results. The latencies are joined
// into one list, so that a percentile is taken over all answers and is not a mean of the clients'
// percentiles.
Figures measure(std::uint16_t port, const std::vector<std::string>& names, int clients, int window,
    milliseconds duration)
{
    std::vector<std::future<bench::LoadResult>> runs;
    for (int c = 0; c < clients; ++c) {
        // Each client has its own seed (1, 2, ...) and so its own sequence of names. The reference
        // to names stays valid because the runs end before measure() returns.
        runs.push_back(std::async(std::launch::async, [=, &names] {
            return bench::runLoad(port, names, window, 20'000'000, duration, std::uint64_t(c + 1));
        }));
    }
    std::vector<std::uint32_t> latencies;
    std::uint64_t sent = 0;
    std::uint64_t answered = 0;
    double seconds = 0;
    for (auto& run : runs) {
        bench::LoadResult result = run.get();
        sent += result.sent;
        answered += result.answered;
        // The clients overlap, so the longest run stands for the whole: 300,000 answers in 3.0 s
        // and 300,000 in 3.1 s give 600,000 / 3.1, about 193,500 a second.
        seconds = std::max(seconds, result.seconds);
        latencies.insert(latencies.end(), result.latencies.begin(), result.latencies.end());
    }
    Figures figures;
    figures.qps = seconds > 0 ? double(answered) / seconds : 0;
    figures.lost = sent - answered;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // Once sorted, a percentile is an index: of 1,000 latencies, p50 is element 500 and p99
        // element 990. A single latency serves as both.
        figures.p50 = latencies[latencies.size() / 2];
        figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    return figures;
}

void print(const char* server, const char* kind, const char* load, const Figures& figures)
{
    std::printf("%-8s %-10s %-14s %10.0f %9.0f %9.0f %8llu\n", server, kind, load, figures.qps,
        figures.p50, figures.p99, static_cast<unsigned long long>(figures.lost));
    std::fflush(stdout);
}

// Binds to port 0 so that the system picks a port, then closes the socket again, since dnsmasq
// must be told its port in advance and bind to it itself.
std::uint16_t freePort()
{
    const int fd = bench::loopbackSocket();
    const std::uint16_t port = bench::portOf(fd);
    ::close(fd);
    return port;
}

// Waits until the server answers a query, for at most ten seconds.
bool answers(std::uint16_t port, const std::string& name)
{
    const auto deadline = steady_clock::now() + seconds(10);
    while (steady_clock::now() < deadline) {
        // The 200 ms bound only the sending: runLoad() still waits about a second for the answer
        // before it gives the query up, so a failed try paces this loop without a sleep.
        const auto result = bench::runLoad(port, {name}, 1, 1, milliseconds(200), 1);
        if (result.answered == 1)
            return true;
    }
    return false;
}

// The loaded runs' figures, which the comparison divides.
struct Suite
{
    Figures blocked;
    Figures forwarded;
};

// Runs under load first, then with a single query in flight, where the latency holds no waiting
// behind the client's other queries. Only the loaded figures are returned.
Suite runSuite(const char* server, std::uint16_t port, const std::vector<std::string>& blocked,
    const std::vector<std::string>& forwarded, const Options& options)
{
    const milliseconds duration = seconds(options.seconds);
    const std::string load = std::to_string(options.clients) + "x" + std::to_string(options.window);
    Suite suite;
    suite.blocked = measure(port, blocked, options.clients, options.window, duration);
    print(server, "blocked", load.c_str(), suite.blocked);
    suite.forwarded = measure(port, forwarded, options.clients, options.window, duration);
    print(server, "forwarded", load.c_str(), suite.forwarded);
    print(server, "blocked", "1x1", measure(port, blocked, 1, 1, milliseconds(1000)));
    print(server, "forwarded", "1x1", measure(port, forwarded, 1, 1, milliseconds(1000)));
    return suite;
}

void printRatio(const char* kind, const Figures& filter, const Figures& peer)
{
    // Keeps a peer without answers from being a division by zero. With 300,000 against 200,000 qps
    // the line reads 1.50x.
    if (peer.qps > 0)
        std::printf("ratio    %-10s filter/dnsmasq %.2fx (%.0f vs %.0f qps)\n", kind,
            filter.qps / peer.qps, filter.qps, peer.qps);
    else
        std::printf("ratio    %-10s dnsmasq answered nothing\n", kind);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    std::vector<std::string> blocked;
    std::vector<std::string> forwarded;
    // The two lists have different suffixes, so no forwarded name lies under a blocked one.
    for (int i = 0; i < options.names; ++i) {
        blocked.push_back("site" + std::to_string(i) + ".blocked-list.test");
        forwarded.push_back("host" + std::to_string(i) + ".allowed.test");
    }
    const bench::BlockList list(blocked);
    bench::FakeResolver resolver;
    const QList<DnsUpstream> upstreams = {{QHostAddress(QHostAddress::LocalHost), resolver.port()}};

    std::printf("DNS filter on 127.0.0.1: %d blocked names, %d s per loaded run, "
                "load = clients x queries in flight\n",
        options.names, options.seconds);
    std::printf("%-8s %-10s %-14s %10s %9s %9s %8s\n", "server", "queries", "load", "qps", "p50 us",
        "p99 us", "lost");

    Suite filterSuite;
    {
        // The enclosing block destroys the filter before dnsmasq starts, so the two are not
        // measured at the same time. The lambda refers to list, which is declared outside the
        // block and outlives the filter.
        DnsFilter filter([&list](const std::string& host) { return list.decide(host); }, upstreams);
        filter.start(0);
        filterSuite = runSuite("filter", filter.port(), blocked, forwarded, options);
    }

    if (!options.dnsmasq)
        return 0;
    const QString dnsmasq = QStandardPaths::findExecutable("dnsmasq", {"/usr/sbin", "/sbin"});
    if (dnsmasq.isEmpty()) {
        std::printf("dnsmasq not found (Debian package dnsmasq-base): no comparison\n");
        return 0;
    }
    QTemporaryDir directory;
    QFile config(directory.filePath("block.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    for (const std::string& name : blocked)
        config.write(QByteArray("address=/") + name.c_str() + "/0.0.0.0\n");
    // Writes out what is still buffered; dnsmasq could otherwise read a list that is cut short.
    config.close();
    const std::uint16_t port = freePort();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(directory.filePath("dnsmasq.log"));
    // Forwarded answers are not cached, as the filter caches none.
    process.start(dnsmasq,
        {"--keep-in-foreground", "--no-resolv", "--no-hosts", "--no-poll",
            "--conf-file=" + config.fileName(), "--listen-address=127.0.0.1", "--bind-interfaces",
            "--port=" + QString::number(port),
            QString("--server=127.0.0.1#%1").arg(resolver.port()), "--cache-size=0", "--user=root",
            "--pid-file=" + directory.filePath("dnsmasq.pid"),
            "--log-facility=" + directory.filePath("dnsmasq.log")});
    // A started process may still be reading its list, so an answered query, not the start,
    // decides when the measuring can begin.
    if (!process.waitForStarted() || !answers(port, blocked.front())) {
        std::printf("dnsmasq did not start: no comparison\n");
        process.kill();
        process.waitForFinished();
        return 1;
    }
    const Suite peer = runSuite("dnsmasq", port, blocked, forwarded, options);
    printRatio("blocked", filterSuite.blocked, peer.blocked);
    printRatio("forwarded", filterSuite.forwarded, peer.forwarded);
    process.terminate();
    // Five seconds to end by itself, then by force. The last wait makes sure the process is gone
    // before its directory is removed.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return 0;
}

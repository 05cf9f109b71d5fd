// Serves the real DNS filter on 127.0.0.1 for an outside load tool (dnsperf), blocking the names
// of a list, until SIGINT or SIGTERM; then prints the blocked count. See bench/README.md.
//
//   bench_dns_filter_serve --port P --upstream 127.0.0.1:Q [--upstream ...] --block-list FILE

#include "block_list.h"
#include "core/protection/dns_filter.h"
#include "core/protection/policy.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// A rejected command line or unreadable list ends with status 2, a failure to listen with 1. As
// this never returns, the checks that call it need no error path of their own.
[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
        "%s\nusage: bench_dns_filter_serve --port P --upstream 127.0.0.1:Q "
        "[--upstream 127.0.0.1:R] --block-list FILE\n",
        why);
    std::exit(2);
}

// Loopback only: the benchmark never sends a packet off this machine.
DnsUpstream parseUpstream(const char* text)
{
    const QString value = QString::fromLocal8Bit(text);
    const qsizetype colon = value.lastIndexOf(':');
    bool ok = false;
    const QHostAddress address(value.left(colon));
    const int port = value.mid(colon + 1).toInt(&ok);
    if (colon <= 0 || !ok || port <= 0 || port > 65535
        || address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback())
        usage("an upstream must be a loopback IPv4 address and port, such as 127.0.0.1:5300");
    return {address, std::uint16_t(port)};
}

std::vector<std::string> readNames(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        usage("cannot read the block list");
    std::vector<std::string> names;
    while (!file.atEnd()) {
        // Trimming comes first, so that an indented "#" line is skipped and a line of blanks
        // counts as empty; "  Ads.Test " becomes "ads.test".
        const QByteArray line = file.readLine().trimmed().toLower();
        if (!line.isEmpty() && !line.startsWith('#'))
            names.push_back(line.toStdString());
    }
    return names;
}


} // namespace

int main(int argc, char** argv)
{
    // -1 marks a port that was not given. 0 passes the check below, and the port in use is printed
    // once the filter runs.
    int port = -1;
    QList<DnsUpstream> upstreams;
    const char* blockList = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--upstream") == 0 && hasValue)
            upstreams.append(parseUpstream(argv[++i]));
        else if (std::strcmp(argv[i], "--block-list") == 0 && hasValue)
            blockList = argv[++i];
        else
            usage("unknown argument");
    }
    if (port < 0 || port > 65535 || upstreams.isEmpty() || !blockList)
        usage("--port, --upstream and --block-list are needed");

    const std::vector<std::string> names = readNames(blockList);
    // The decision lambda refers to this list, so it is declared before host and destroyed after
    // it.
    const bench::BlockList list(names);

    // The filter's thread inherits the mask, so that the signals reach sigwait below.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    DnsFilterHost host(upstreams);
    if (const auto error = host.start(
            [&list](const std::string& name) { return list.decide(name); }, std::uint16_t(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d: %s\n", port, error->c_str());
        return 1;
    }
    std::printf("filter on 127.0.0.1:%u, %zu names blocked\n", host.filter()->port(), names.size());
    // Through a pipe the line would stay in the buffer while sigwait blocks, and a script waiting
    // for it would hang.
    std::fflush(stdout);
    int signal = 0;
    // A signal that came after the mask was set is still pending and is taken here at once.
    sigwait(&stopping, &signal);
    // Read before stop(), so that the count does not depend on what stopping does to the filter.
    std::printf(
        "blockedCount %llu\n", static_cast<unsigned long long>(host.filter()->blockedCount()));
    host.stop();
    return 0;
}

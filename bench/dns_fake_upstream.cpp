// A stand-in upstream resolver on 127.0.0.1 for driving the DNS filter or dnsmasq with a load
// tool: answers every query with one A record (127.0.0.2) until SIGINT or SIGTERM.
//
//   bench_dns_fake_upstream --port Q

#include "dns_load.h"

#include <csignal>
#include <cstring>

int main(int argc, char** argv)
{
    std::uint16_t port = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::uint16_t(std::atoi(argv[i + 1]));
    }
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    bench::FakeResolver resolver(port);
    std::printf("fake upstream on 127.0.0.1:%u\n", resolver.port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopping, &signal);
    std::printf("answered %llu queries\n", static_cast<unsigned long long>(resolver.answered()));
    return 0;
}

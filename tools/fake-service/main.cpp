// The tests' stand-in service as a program, so the application can be tried on this machine
// without the real service: HTTPS on 127.0.0.1 with a certificate made at start, written to a
// file that a build made with the "fake-service" preset trusts.
//
//     fake-service [--port 8443] [--ca-out build-fake/fake-service-ca.pem] [--profile-incomplete]
//                  [--hostile | --hostile-numbers]
//
// With --hostile every text a page shows carries markup, an "&", a right-to-left override and,
// in long fields, much more text; with --hostile-numbers the counts are out of range. The
// application must show all of it as plain text and refuse the numbers.
//
// It prints one line per request (method and path only: never a header or a body).

#include "demo_service.h"
#include "support/hostile_replies.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the Tavrin service on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (default 8443)."), QStringLiteral("port"),
        QStringLiteral("8443"));
    const QCommandLineOption caOut(QStringLiteral("ca-out"),
        QStringLiteral("Where to write the certificate made for this run (PEM)."),
        QStringLiteral("file"), QStringLiteral("fake-service-ca.pem"));
    const QCommandLineOption incomplete(QStringLiteral("profile-incomplete"),
        QStringLiteral("Serve an account whose profile must still be completed."));
    const QCommandLineOption hostile(QStringLiteral("hostile"),
        QStringLiteral("Answer with markup, \"&\" and long texts wherever a page shows text."));
    const QCommandLineOption hostileNumbers(QStringLiteral("hostile-numbers"),
        QStringLiteral("Answer with counts out of range."));
    parser.addOptions({port, caOut, incomplete, hostile, hostileNumbers});
    parser.process(application);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "fake-service: bad port\n");
        return 2;
    }

    FakeService fake(nullptr, quint16(portNumber));
    DemoOptions options;
    options.profileIncomplete = parser.isSet(incomplete);
    DemoService demo(fake, options);
    if (parser.isSet(hostile) || parser.isSet(hostileNumbers)) {
        HostileOptions hostility;
        hostility.numbers = parser.isSet(hostileNumbers);
        fake.setReplyFilter(hostileReplies(hostility));
    }

    QSaveFile certificate(parser.value(caOut));
    if (!certificate.open(QIODevice::WriteOnly) || certificate.write(fake.certificate().toPem()) < 0
        || !certificate.commit()) {
        std::fprintf(stderr, "fake-service: cannot write %s\n", qPrintable(parser.value(caOut)));
        return 1;
    }
    std::printf("fake-service: %s (certificate in %s)\n", qPrintable(fake.origin()),
        qPrintable(parser.value(caOut)));
    std::fflush(stdout);

    QTimer log;
    QObject::connect(&log, &QTimer::timeout, &fake, [&fake] {
        for (const FakeRequest& request : fake.requests())
            std::printf("%s %s\n", qPrintable(request.method), qPrintable(request.path));
        std::fflush(stdout);
        fake.clearRequests();
    });
    log.start(200);
    return application.exec();
}

// Processes sharing the keyring-sealed store (two copies of the program started at once): first
// runs that race on making the key end with one key that opens the file, and concurrent writers
// lose none of each other's writes. The test starts copies of itself as the writers, inside the
// same throw-away keyring (see keyring_store.cmake).

#include "core/keyring_sealed_store.h"

#include "support/settle.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace {

const QString writerOption = QStringLiteral("--writer");

// A writer: waits for "go" on its input, then writes `count` keys "<name>.<i>" one after another.
int runWriter(const QStringList& arguments)
{
    const QString path = arguments.value(2);
    const QString service = arguments.value(3);
    const QString name = arguments.value(4);
    const int count = arguments.value(5).toInt();
    // The writer's own store first, so that its connection to the keyring is up before the start
    // and the writers then reach the keyring as nearly at once as they can.
    KeyringSealedStore own(path + QStringLiteral(".") + name, service + QLatin1Char('.') + name);
    if (!settle(own.read("warm")).ok())
        return 3;
    KeyringSealedStore store(path, service);
    std::string line;
    std::getline(std::cin, line);
    for (int i = 0; i < count; ++i) {
        const std::string key = (name + QLatin1Char('.') + QString::number(i)).toStdString();
        const auto written = settle(store.write(key, "value of " + key));
        if (!written.ok()) {
            try {
                if (written.error())
                    std::rethrow_exception(written.error());
                std::fprintf(stderr, "%s: timed out\n", key.c_str());
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "%s: %s\n", key.c_str(), failure.what());
            }
            return 2;
        }
    }
    return 0;
}

} // namespace

class StoreRaceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString freshService() const
    {
        return QStringLiteral("tavrin-race-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    // Starts the writers together on one store and waits for all of them; every one must succeed.
    void race(const QString& path, const QString& service, int writers, int count)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < writers; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QCoreApplication::applicationFilePath(),
                {writerOption, path, service, QStringLiteral("w%1").arg(i),
                    QString::number(count)});
            QVERIFY(process->waitForStarted());
            processes.push_back(std::move(process));
        }
        // Written out to every writer before waiting on any, so that they run at once.
        for (const auto& process : processes) {
            process->write("go\n");
            QVERIFY(process->waitForBytesWritten());
        }
        for (const auto& process : processes) {
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
    }

    // Every writer's every key, read back through a store that starts afresh.
    void expectAll(const QString& path, const QString& service, int writers, int count)
    {
        SecureSessionStore store(std::make_shared<KeyringSealedStore>(path, service));
        for (int w = 0; w < writers; ++w) {
            for (int i = 0; i < count; ++i) {
                const std::string key = "w" + std::to_string(w) + "." + std::to_string(i);
                const auto read = settle(store.backend().read(key));
                QVERIFY2(read.ok(), key.c_str());
                QVERIFY2(read.value(), ("lost: " + key).c_str());
                QCOMPARE(*read.value(), "value of " + key);
            }
        }
    }

private Q_SLOTS:
    void firstRunsAtOnceShareOneKey()
    {
        // Each round is a first run of four copies: no key in the keyring, no file.
        for (int round = 0; round < 10; ++round) {
            const QString path
                = m_folder.filePath(QStringLiteral("first-%1/protected-store.sealed").arg(round));
            const QString service = freshService();
            race(path, service, 4, 1);
            if (QTest::currentTestFailed())
                return;
            expectAll(path, service, 4, 1);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void concurrentWritersLoseNothing()
    {
        const QString path = m_folder.filePath(QStringLiteral("shared/protected-store.sealed"));
        const QString service = freshService();
        // The key and the file exist before the writers start.
        QVERIFY(settle(KeyringSealedStore(path, service).write("before", "kept")).ok());
        race(path, service, 4, 40);
        if (QTest::currentTestFailed())
            return;
        expectAll(path, service, 4, 40);
        const auto before = settle(KeyringSealedStore(path, service).read("before"));
        QVERIFY(before.ok() && before.value());
        QCOMPARE(*before.value(), std::string("kept"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == writerOption)
        return runWriter(application.arguments());
    StoreRaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "store_race.moc"

// The keyring-sealed store against a real desktop keyring (a throw-away one: see
// keyring_store.cmake): what it keeps survives a restart, what it writes is sealed, and a file it
// cannot open fails every operation without being touched.

#include "core/api.h"
#include "core/keyring_sealed_store.h"

#include "support/settle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// Gives an empty array both for an empty file and for one that can't be opened, so a caller that
// needs the file to be there has to check that the result isn't empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// True when TAVRIN_NO_KEYRING is unset or set to an empty string. Tests that need a keyring skip
// when this is false, and failsWithoutAKeyring() skips when it is true, so one binary serves both
// kinds of run.
bool keyringExpected()
{
    return qEnvironmentVariableIsEmpty("TAVRIN_NO_KEYRING");
}

} // namespace

class KeyringStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_service;

    QString path() const
    {
        return m_folder.filePath(QStringLiteral("support/protected-store.sealed"));
    }
    // Makes a new store object on each call. Calling it twice with the same path and service is
    // how the tests play a restart, and a changed m_service takes effect at the next call.
    std::shared_ptr<KeyringSealedStore> open() const
    {
        return std::make_shared<KeyringSealedStore>(path(), m_service);
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets its own keyring entry and file.
        m_service
            = QStringLiteral("tavrin-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Removes the temporary folder itself along with whatever the last test left in it, which
        // is why the next line has to make it again.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
    }

    void sessionSurvivesARestart()
    {
        if (!keyringExpected())
            QSKIP("runs with a keyring only");
        const std::string tokens = R"({"access_token":"secret-a","refresh_token":"secret-r"})";
        {
            // This store lives only inside the block, so what is read further down has to come
            // from the file and the keyring, not from its memory.
            SecureSessionStore store(open());
            QVERIFY(settle(store.write("session", tokens)).ok());
            QVERIFY(settle(store.write("account", R"({"id":3})")).ok());
        }
        const QByteArray sealed = contentsOf(path());
        QVERIFY(!sealed.isEmpty());
        QVERIFY(!sealed.contains("secret-a"));
        // SecureSessionStore puts this prefix before entry names, so its absence shows that the
        // names are sealed too and not just the values.
        QVERIFY(!sealed.contains("tq.mobile"));
        QCOMPARE(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFileDevice::Permissions());
        // Nothing but the one file: the temporary sibling was renamed over it.
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files).size(), 1);

        // A new store, as after a restart of the application, and an Api over it.
        SecureSessionStore restarted(open());
        const auto read = settle(restarted.read("session"));
        QVERIFY(read.ok());
        QVERIFY(read.value());
        QCOMPARE(*read.value(), tokens);
        Api api(restarted);
        QVERIFY(settle(api.restore()).ok());
        QCOMPARE(api.session()->value("access_token", ""), std::string("secret-a"));
        QCOMPARE(api.sessionEpoch(), 0);
    }

    void readsWritesAndRemovals()
    {
        if (!keyringExpected())
            QSKIP("runs with a keyring only");
        auto backend = open();
        SecureSessionStore store(backend);
        const auto absent = settle(store.read("session"));
        QVERIFY(absent.ok());
        QVERIFY(!absent.value());
        QVERIFY(settle(store.remove("never-written")).ok());

        // Two writes started together while the key is still being fetched both land.
        auto first = store.write("a", "1");
        auto second = store.write("b", "");
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(second)).ok());
        QCOMPARE(*settle(store.read("a")).value(), std::string("1"));
        // An empty string is a value of its own: b has to come back present and empty, where an
        // absent entry gives a successful read without a value.
        const auto empty = settle(store.read("b"));
        QVERIFY(empty.value());
        QCOMPARE(*empty.value(), std::string());

        QVERIFY(settle(store.write("a", "2")).ok());
        QCOMPARE(*settle(store.read("a")).value(), std::string("2"));
        QVERIFY(settle(store.remove("a")).ok());
        QVERIFY(!settle(store.read("a")).value());
        // The wrapper stores a as tq.mobile.a, so the backend has nothing under the bare name; b,
        // which wasn't removed, is found under its prefixed name.
        QVERIFY(!settle(backend->read("a")).value());
        QVERIFY(*settle(backend->read("tq.mobile.b")).value() == std::string());
    }

    void unreadableFileFailsWithoutBeingTouched_data()
    {
        QTest::addColumn<QString>("damage");
        // clang-format off
        QTest::newRow("flipped byte") << "flip";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("empty") << "empty";
        QTest::newRow("key gone from the keyring") << "key";
        // clang-format on
    }
    // Writes a good file, spoils it or the key lookup as the row says, then runs every operation
    // against a new store. The digest and the modification time are taken after the damage and
    // compared at the end, so the time can give away even a rewrite with the same bytes.
    void unreadableFileFailsWithoutBeingTouched()
    {
        QFETCH(QString, damage);
        if (!keyringExpected())
            QSKIP("runs with a keyring only");
        {
            SecureSessionStore store(open());
            QVERIFY(settle(store.write("session", R"({"access_token":"a"})")).ok());
        }
        QByteArray bytes = contentsOf(path());
        // Flipping the lowest bit of the middle byte, byte 50 in a file of 101, keeps the length,
        // so only a check of the contents can notice it.
        if (damage == QLatin1String("flip"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        else if (damage == QLatin1String("truncate"))
            bytes.chop(5);
        else if (damage == QLatin1String("garbage"))
            bytes = "{\"tq.mobile.session\":\"plain\"}";
        else if (damage == QLatin1String("empty"))
            bytes.clear();
        else
            m_service += QStringLiteral("-other");
        // In the "key" row the bytes go back as they were: there m_service has changed instead, so
        // an intact file meets a store that looks for its key under another name.
        overwrite(path(), bytes);
        const QByteArray digest
            = QCryptographicHash::hash(contentsOf(path()), QCryptographicHash::Sha256);
        const QDateTime modified = QFileInfo(path()).lastModified();

        SecureSessionStore store(open());
        QVERIFY(settle(store.read("session")).failedWith<PlatformFailure>());
        // Writing a different entry has to fail as well, since a store that started afresh here
        // would replace sealed data it couldn't read.
        QVERIFY(settle(store.write("account", "{}")).failedWith<PlatformFailure>());
        QVERIFY(settle(store.remove("session")).failedWith<PlatformFailure>());

        // Start-up's restore fails with the store's failure (reported as "storage_unavailable").
        Api api(store);
        const auto restored = settle(api.restore());
        QVERIFY(restored.failedWith<PlatformFailure>());
        QVERIFY(!restored.apiFailure());

        QCOMPARE(QCryptographicHash::hash(contentsOf(path()), QCryptographicHash::Sha256), digest);
        QCOMPARE(QFileInfo(path()).lastModified(), modified);
    }

    // Registered separately: runs with no session bus at all.
    void failsWithoutAKeyring()
    {
        if (keyringExpected())
            QSKIP("runs without a keyring only");
        SecureSessionStore store(open());
        // The wait is a full minute so that the lookup can give up by itself, and timedOut() then
        // tells a reported failure from a read that never finished.
        const auto read = settle(store.read("session"), std::chrono::seconds(60));
        QVERIFY(!read.timedOut());
        QVERIFY(read.failedWith<PlatformFailure>());
        QVERIFY(settle(store.write("session", "{}")).failedWith<PlatformFailure>());
        QVERIFY(!QFileInfo::exists(path()));
    }
};

QTEST_GUILESS_MAIN(KeyringStoreTest)
#include "keyring_store.moc"

// The session store's prefix and absent-key rules, and the plain preferences store.

#include "core/preferences.h"
#include "core/session_store.h"

#include "support/settle.h"
#include "support/test_store.h"

#include <QTemporaryDir>
#include <QTest>

// Checks that SecureSessionStore puts "tq.mobile." before its keys and otherwise hands values and
// failures through as they are. Its calls go through settle, whose result tells three cases apart:
// a failure, success without a value, and success with one. The test keeps its own pointer to the
// backend, so it can look behind the store at what was written. The last test takes two
// Preferences stores, one on a file and one in memory, through the same steps.
class SessionStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysCarryThePrefix()
    {
        auto backend = std::make_shared<MemoryProtectedStore>();
        SecureSessionStore store(backend);
        QVERIFY(settle(store.write("session", "{\"a\":1}")).ok());
        QVERIFY(settle(store.write("prayer.42", "{}")).ok());
        QCOMPARE(backend->entries().size(), size_t(2));
        QCOMPARE(backend->entries().at("tq.mobile.session"), std::string("{\"a\":1}"));
        QVERIFY(backend->entries().contains("tq.mobile.prayer.42"));

        // Writing an existing key replaces its value: {"a":1} gives way to {}.
        QVERIFY(settle(store.write("session", "{}")).ok());
        QCOMPARE(*settle(store.read("session")).value(), std::string("{}"));
        QVERIFY(settle(store.remove("session")).ok());
        QVERIFY(!backend->entries().contains("tq.mobile.session"));
    }

    void readingKeepsTheValue()
    {
        // Both pointers have the base type because the list in the loop below needs a single
        // element type.
        std::shared_ptr<ProtectedStore> memory = std::make_shared<MemoryProtectedStore>();
        std::shared_ptr<ProtectedStore> scripted = std::make_shared<TestStore>();
        for (const auto& backend : {memory, scripted}) {
            SecureSessionStore store(backend);
            QVERIFY(settle(store.write("account", "{\"id\":42}")).ok());
            // Reads twice, since a read that used up the value would pass the first time and fail
            // the second.
            for (int read = 0; read < 2; ++read)
                QCOMPARE(*settle(store.read("account")).value(), std::string("{\"id\":42}"));
        }
    }

    void absentIsNoneAndEmptyIsAText()
    {
        auto backend = std::make_shared<MemoryProtectedStore>();
        SecureSessionStore store(backend);
        const auto never = settle(store.read("account"));
        QVERIFY(never.ok());
        // An absent key is a success without a value; the empty text written below must come back
        // as a value.
        QVERIFY(!never.value());

        QVERIFY(settle(store.write("account", "")).ok());
        const auto empty = settle(store.read("account"));
        QVERIFY(empty.value());
        QCOMPARE(*empty.value(), std::string());

        // Removing a key that was never there succeeds too.
        QVERIFY(settle(store.remove("never-written")).ok());
    }

    void storeFailuresPassThroughUnchanged()
    {
        auto backend = std::make_shared<TestStore>();
        backend->failReads = backend->failWrites = backend->failRemoves = true;
        SecureSessionStore store(backend);
        // The braces evaluate from left to right, which fixes the order read, write, remove that
        // the log is compared with.
        for (const auto& error :
            {settle(store.read("session")).error(), settle(store.write("session", "x")).error(),
                settle(store.remove("session")).error()}) {
            try {
                // An exception pointer has to be rethrown before its type and code can be looked
                // at.
                std::rethrow_exception(error);
            } catch (const PlatformFailure& failure) {
                QCOMPARE(failure.code(), std::string("test_store"));
            } catch (...) {
                QFAIL("another failure");
            }
        }
        // One entry for each call, so a failing call is not tried again, and the backend sees the
        // full key.
        QCOMPARE(backend->log,
            QStringList(
                {"read tq.mobile.session", "write tq.mobile.session", "remove tq.mobile.session"}));
    }

    void preferences_data()
    {
        QTest::addColumn<bool>("file");
        // clang-format off
        QTest::newRow("settings file") << true;
        QTest::newRow("memory") << false;
        // clang-format on
    }
    void preferences()
    {
        QFETCH(bool, file);
        QTemporaryDir folder;
        // The folder "nested" does not exist yet, so the file store has to create it.
        const QString path = folder.filePath(QStringLiteral("nested/preferences.ini"));
        auto make = [&]() -> std::unique_ptr<Preferences> {
            if (file)
                return std::make_unique<SettingsPreferences>(path);
            return std::make_unique<MemoryPreferences>();
        };
        auto preferences = make();
        QVERIFY(!preferences->string("tq.locale"));
        QVERIFY(!preferences->boolean("tq.flag"));

        preferences->setString("tq.locale", "bn");
        // Equals sign, semicolon, slash and quotes can carry meaning in a settings file, and must
        // survive being written and read back.
        preferences->setString("tq.theme", "a=b; c/d \"e\"");
        // Stored false has to differ from a flag that was never set, which reads as no value.
        preferences->setBoolean("tq.flag", false);
        QCOMPARE(*preferences->string("tq.locale"), std::string("bn"));
        QCOMPARE(*preferences->boolean("tq.flag"), false);
        // The key holds "bn", which is no boolean, so the answer is no value rather than false.
        QVERIFY(!preferences->boolean("tq.locale"));

        if (file) {
            // make() builds the second store before the assignment destroys the first; the reads
            // below go through the second. The memory store is not rebuilt, as its values live
            // only in the object.
            preferences = make();
            QVERIFY(QFile::exists(path));
        }
        QCOMPARE(*preferences->string("tq.locale"), std::string("bn"));
        QCOMPARE(*preferences->string("tq.theme"), std::string("a=b; c/d \"e\""));
        QCOMPARE(*preferences->boolean("tq.flag"), false);

        preferences->remove("tq.locale");
        QVERIFY(!preferences->string("tq.locale"));
        QVERIFY(preferences->string("tq.theme"));
    }
};

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "session_store_test.moc"

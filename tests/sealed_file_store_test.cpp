// The store file that both platforms share, under a stand-in sealing that keeps the bytes as they
// are: what earlier versions wrote stays readable, a write that fails leaves the file as it was and
// nothing beside it, and the application's store reports the file's failures as platform failures
// with the same code.

#include "core/errors.h"
#include "core/json.h"
#include "core/sealed_file_store.h"
#include "core/session_store.h"

#include "support/settle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Seals as "plain:" and the text; fails on demand.
class PlainSealing final : public StoreSealing
{
public:
    std::string seal(const std::string& plain) const override
    {
        if (failSeal)
            throw StoreFailure("store_unwritable", "cannot seal");
        return "plain:" + plain;
    }
    std::string open(const std::string& sealed) const override
    {
        if (sealed.rfind("plain:", 0) != 0)
            throw StoreFailure("store_corrupt", "not sealed here");
        return sealed.substr(6);
    }

    bool failSeal = false;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SealedFileStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::shared_ptr<PlainSealing> m_sealing;

    QString path() const { return m_folder.filePath(QStringLiteral("store/protected-store")); }
    std::shared_ptr<SealedFileStore> open() const
    {
        return std::make_shared<SealedFileStore>(path().toStdString(), m_sealing);
    }
    void put(const QByteArray& bytes)
    {
        QDir().mkpath(m_folder.filePath(QStringLiteral("store")));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void init()
    {
        m_sealing = std::make_shared<PlainSealing>();
        QDir(m_folder.filePath(QStringLiteral("store"))).removeRecursively();
    }

    void earlierFilesStayReadable()
    {
        // As the earlier Linux store wrote it: keys in the order written, its own escapes.
        Json entries = Json::object();
        entries["tq.mobile.session"] = R"({"access_token":"a","refresh_token":"r"})";
        entries["tq.mobile.account"] = "\xe0\xa6\xb0\xe0\xa6\xb9\xe0\xa6\xbf\xe0\xa6\xae \x01\n\"";
        entries["tq.mobile.alarm.account"] = "";
        put(QByteArray("plain:") + QByteArray::fromStdString(dumpJson(entries)));

        auto store = open();
        for (const auto& item : entries.items()) {
            const auto read = store->read(item.key());
            QVERIFY2(read, item.key().c_str());
            QCOMPARE(*read, item.value().get<std::string>());
        }
        // A write keeps every other entry.
        store->write("tq.mobile.focus.device.v1.3", "{}");
        QCOMPARE(store->readAll().size(), std::size_t(4));
        QCOMPARE(*open()->read("tq.mobile.session"), entries["tq.mobile.session"].get<std::string>());
    }

    void failedWriteLeavesTheFileAlone()
    {
        auto store = open();
        store->write("kept", "1");
        const QByteArray before = contentsOf(path());

        m_sealing->failSeal = true;
        SealedFileProtectedStore application(store);
        const auto written = settle(application.write("new", "2"));
        QVERIFY(written.failedWith<PlatformFailure>());
        try {
            std::rethrow_exception(written.error());
        } catch (const PlatformFailure& failure) {
            QCOMPARE(failure.code(), std::string("store_unwritable"));
        }
        QCOMPARE(contentsOf(path()), before);
        // Nothing but the file and its hidden lock: no temporary was left.
        const QStringList names = QDir(m_folder.filePath(QStringLiteral("store")))
                                      .entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(names,
            QStringList({QStringLiteral(".protected-store.lock"),
                QStringLiteral("protected-store")}));

        m_sealing->failSeal = false;
        QVERIFY(settle(application.write("new", "2")).ok());
        QCOMPARE(store->readAll(), (StringMap{{"kept", "1"}, {"new", "2"}}));
    }

    void foreignFileFailsWithItsCode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("not sealed here") << QByteArray("{\"a\":\"b\"}");
        QTest::newRow("not a map of texts") << QByteArray("plain:{\"a\":1}");
        QTest::newRow("not JSON") << QByteArray("plain:{\"a\":");
        // clang-format on
    }
    void foreignFileFailsWithItsCode()
    {
        QFETCH(QByteArray, bytes);
        put(bytes);
        SealedFileProtectedStore application(open());
        for (const auto& failed : {settle(application.read("a")).error(),
                 settle(application.write("a", "c")).error(),
                 settle(application.remove("a")).error()}) {
            QVERIFY(failed);
            try {
                std::rethrow_exception(failed);
            } catch (const PlatformFailure& failure) {
                QCOMPARE(failure.code(), std::string("store_corrupt"));
            } catch (...) {
                QFAIL("not a platform failure");
            }
        }
        QCOMPARE(contentsOf(path()), bytes);
    }
};

QTEST_GUILESS_MAIN(SealedFileStoreTest)
#include "sealed_file_store_test.moc"

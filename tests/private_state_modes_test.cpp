// What the application keeps about the user (the protection's locks, their sync state, the
// preferences) is readable by the user alone: written into a 0700 folder as 0600 files, and a
// folder or file that an earlier version left open is closed when the application starts.

#include "core/preferences.h"
#include "core/protection/protection_host_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>

namespace {

using Open = std::function<std::optional<std::string>(const QString& folder, const QString& name)>;
using Write = std::function<void(const QString& folder, const QString& name)>;

// What starting reads of each kind of state, and how it is written.
struct Kind
{
    Open open;
    Write write;
};

Kind protectionFile()
{
    return {[](const QString& folder, const QString& name) {
                return FileProtectionStore(name, folder).read();
            },
        [](const QString& folder, const QString& name) {
            FileProtectionStore(name, folder).write(R"({"v":1})");
        }};
}

Kind preferencesFile()
{
    return {[](const QString& folder, const QString& name) {
                return SettingsPreferences(QDir(folder).filePath(name)).string("tq.locale");
            },
        [](const QString& folder, const QString& name) {
            SettingsPreferences(QDir(folder).filePath(name)).setString("tq.locale", "bn");
        }};
}

int modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class PrivateStateModesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The usual mask of a desktop session: without care, files come out 0644.
        ::umask(022);
    }

    void stateFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QString>("read");
        QTest::newRow("protection") << QStringLiteral("protection-v1.json") << protectionFile()
                                    << QByteArray(R"({"v":1})")
                                    << QStringLiteral(R"({"v":1})");
        QTest::newRow("protection sync")
            << QStringLiteral("protection-sync-v1.json") << protectionFile()
            << QByteArray(R"({"v":1})") << QStringLiteral(R"({"v":1})");
        QTest::newRow("preferences") << QStringLiteral("preferences.ini") << preferencesFile()
                                     << QByteArray("[General]\ntq.locale=ar\n")
                                     << QStringLiteral("ar");
    }

    void writtenForTheOwnerAlone_data() { stateFiles_data(); }
    void writtenForTheOwnerAlone()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("support"));

        kind.write(folder, name);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(QDir(folder).filePath(name)), 0600);
        // Written again over itself, it stays so.
        kind.write(folder, name);
        QCOMPARE(modeOf(QDir(folder).filePath(name)), 0600);
    }

    void leftOpenIsClosedAtStart_data() { stateFiles_data(); }
    void leftOpenIsClosedAtStart()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(QByteArray, earlier);
        QFETCH(QString, read);
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("support"));
        const QString path = QDir(folder).filePath(name);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        QCOMPARE(QString::fromStdString(kind.open(folder, name).value_or("<none>")), read);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
    }
};

QTEST_GUILESS_MAIN(PrivateStateModesTest)
#include "private_state_modes_test.moc"

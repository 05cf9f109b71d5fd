// The preferences file when it does not read: taken as empty, written anew, and no write fails
// for the old file's fault.

#include "core/preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class PreferencesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void malformedFileIsReadAsEmptyAndRewritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        // clang-format off
        QTest::newRow("section never closed") << QByteArray("[General\ntq.theme=dark\n");
        QTest::newRow("last section never closed") << QByteArray("tq.theme=dark\n[x");
        // clang-format on
    }
    void malformedFileIsReadAsEmptyAndRewritten()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.ini"));
        writeFile(path, content);
        {
            // The premise: Qt reports this file as malformed. (Read from a copy: Qt keeps what it
            // read of a path for the next settings object of that path.)
            const QString copy = folder.filePath(QStringLiteral("premise.ini"));
            QVERIFY(QFile::copy(path, copy));
            const QSettings plain(copy, QSettings::IniFormat);
            QCOMPARE(plain.status(), QSettings::FormatError);
        }

        SettingsPreferences preferences(path);
        QVERIFY(!preferences.string("tq.theme"));
        preferences.setString("tq.locale", "bn");
        preferences.setBoolean("tq.flag", true);
        preferences.remove("tq.flag");
        QCOMPARE(preferences.string("tq.locale"), std::optional<std::string>("bn"));

        const QString copy = folder.filePath(QStringLiteral("check.ini"));
        QVERIFY(QFile::copy(path, copy));
        const QSettings reread(copy, QSettings::IniFormat);
        QCOMPARE(reread.status(), QSettings::NoError);
        QCOMPARE(reread.allKeys(), QStringList{QStringLiteral("tq.locale")});
        QCOMPARE(reread.value(QStringLiteral("tq.locale")).toString(), QStringLiteral("bn"));
    }

    void fileSpoiledWhileOpenIsWrittenCleanly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.ini"));
        SettingsPreferences preferences(path);
        preferences.setString("tq.locale", "bn");
        writeFile(path, "[General\n");

        // What the spoiled file held is gone; the write and the ones after it go through.
        preferences.setString("tq.palette", "green");
        preferences.setBoolean("tq.flag", true);

        QCOMPARE(preferences.string("tq.palette"), std::optional<std::string>("green"));
        const QString copy = folder.filePath(QStringLiteral("check.ini"));
        QVERIFY(QFile::copy(path, copy));
        const QSettings reread(copy, QSettings::IniFormat);
        QCOMPARE(reread.status(), QSettings::NoError);
        QCOMPARE(reread.value(QStringLiteral("tq.palette")).toString(), QStringLiteral("green"));
        QCOMPARE(reread.value(QStringLiteral("tq.flag")).toString(), QStringLiteral("true"));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "preferences_test.moc"

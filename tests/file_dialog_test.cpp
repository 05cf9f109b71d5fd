// Waiting for a file dialog: its one answer when it is accepted, rejected or destroyed with its
// window, and two dialogs open at once each answering their own waiter.

#include "core/file_dialog.h"
#include "core/save_port.h"

#include "support/settle.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

QFileDialog* saveDialog(QWidget* window)
{
    auto* dialog = new QFileDialog(window);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

} // namespace

class FileDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersOnce_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("accepted") << QStringLiteral("accept");
        QTest::newRow("rejected") << QStringLiteral("reject");
        QTest::newRow("window gone") << QStringLiteral("destroy");
    }

    void answersOnce()
    {
        QFETCH(QString, ending);
        QTemporaryDir folder;
        auto* window = new QWidget;
        window->show();
        QPointer<QFileDialog> dialog = saveDialog(window);
        QCoro::Task<std::optional<QString>> answer = chosenFile(dialog);
        QTRY_VERIFY(dialog->isVisible());
        const QString path = folder.filePath(QStringLiteral("salah.jpg"));
        if (ending == QLatin1String("accept")) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (ending == QLatin1String("reject")) {
            dialog->reject();
        } else {
            delete window;
            window = nullptr;
        }
        const auto answered = settle(std::move(answer));
        QVERIFY(answered.ok());
        QVERIFY(answered.value()
            == (ending == QLatin1String("accept") ? std::optional<QString>(path) : std::nullopt));
        QTRY_VERIFY(!dialog);
        delete window;
    }

    void twoDialogsAnswerTheirOwnWaiters()
    {
        QTemporaryDir folder;
        QWidget window;
        window.show();
        QFileDialog* first = saveDialog(&window);
        QCoro::Task<std::optional<QString>> firstAnswer = chosenFile(first);
        QFileDialog* second = saveDialog(&window);
        QCoro::Task<std::optional<QString>> secondAnswer = chosenFile(second);
        second->selectFile(folder.filePath(QStringLiteral("second.jpg")));
        QMetaObject::invokeMethod(second, "accept");
        first->reject();
        const auto secondAnswered = settle(std::move(secondAnswer));
        const auto firstAnswered = settle(std::move(firstAnswer));
        QVERIFY(secondAnswered.ok() && firstAnswered.ok());
        QCOMPARE(secondAnswered.value().value_or(QString()),
            folder.filePath(QStringLiteral("second.jpg")));
        QVERIFY(!firstAnswered.value());
    }

    void theSaveDialogStartsInPicturesElseHome_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("with a Pictures folder") << true;
        QTest::newRow("without one") << false;
    }

    void theSaveDialogStartsInPicturesElseHome()
    {
        QFETCH(bool, pictures);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // No user-dirs file: the Pictures folder is the home's "Pictures".
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        if (pictures)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
        QWidget window;
        window.show();
        DialogSavePort port(&window);
        QCoro::Task<std::optional<QString>> answer = port.choosePath({QStringLiteral("JPEG"),
            QStringLiteral("jpg"), QStringLiteral("salah-2026-03-14-day.jpg")});
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(QStringLiteral("save-dialog"))));
        const QString expected = pictures ? home.filePath(QStringLiteral("Pictures")) : home.path();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
        QVERIFY(
            dialog->selectedFiles().value(0).endsWith(QStringLiteral("salah-2026-03-14-day.jpg")));
        dialog->reject();
        const auto answered = settle(std::move(answer));
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QVERIFY(answered.ok());
        QVERIFY(!answered.value());
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"

// Waiting for a file dialog: its one answer when it is accepted, rejected or destroyed with its
// window, and two dialogs open at once each answering their own waiter.

#include "core/file_dialog.h"

#include "support/settle.h"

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
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"

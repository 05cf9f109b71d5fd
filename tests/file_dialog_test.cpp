// Waiting for a file dialog: its one answer when it is accepted, rejected or destroyed with its
// window, two dialogs open at once each answering their own waiter, where every dialog starts and
// the width of its columns.

#include "core/file_dialog.h"
#include "core/photo.h"
#include "core/photo_picker.h"
#include "core/save_port.h"
#include "core/video_picker.h"

#include "support/own_format_pictures.h"
#include "support/settle.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Builds the save dialog that the waiting tests hand to chosenFile. It is returned unshown, as
// chosenFile is what brings it up, and it is a child of the window, so deleting the window deletes
// it too.
QFileDialog* saveDialog(QWidget* window)
{
    auto* dialog = new QFileDialog(window);
    // Qt's own widget dialog can be driven from code through selectFile, accept and reject, with
    // no desktop dialog taking its place.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog deletes itself once it has closed, so callers that look at it after an answer
    // need a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets a name be accepted that does not exist yet; the tests choose paths in an empty
    // temporary folder and never create the files.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

} // namespace

// Each test starts the waiting task first, then ends the dialog, and only then settles the task to
// read its answer. An engaged optional holds the chosen path, an empty one means that nothing was
// chosen.
class FileDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The picker offers a picture of every format that preparation reads, under each of the
    // names such files go by: a file it hides could not be chosen at all.
    void thePhotoPickerOffersEveryFormatPreparationReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        const QImage picture = solid(6, 4);
        PsdDocument psdDocument;
        psdDocument.planes = {psdPlane(4, 3, 8, 200), psdPlane(4, 3, 8, 50), psdPlane(4, 3, 8, 20)};
        PsdDocument large = psdDocument;
        // Same planes as the first document; version 2 is the large document format, which goes by
        // the name "psb".
        large.version = 2;
        PvrTexture texture;
        texture.pixel = QByteArray("\x10\x20\x30\xff", 4);
        // clang-format off
        QTest::newRow("jpeg") << encoded(picture, "jpeg")
                              << QStringList{"a.jpg", "a.jpeg", "a.jfif", "A.JPG"};
        QTest::newRow("png") << encoded(picture, "png") << QStringList{"a.png"};
        QTest::newRow("gif") << twoFrameGif(6, 4) << QStringList{"a.gif"};
        QTest::newRow("webp") << encoded(picture, "webp") << QStringList{"a.webp"};
        QTest::newRow("tiff") << encoded(picture, "tiff") << QStringList{"a.tif", "a.tiff"};
        // Where a format goes by several names, each one is checked against the same bytes, so
        // dropping "*.dib" from the filters fails this row even while "*.bmp" is still there.
        QTest::newRow("bmp") << encoded(picture, "bmp") << QStringList{"a.bmp", "a.dib"};
        QTest::newRow("ppm") << encoded(picture, "ppm") << QStringList{"a.ppm", "a.pnm"};
        QTest::newRow("pgm") << encoded(picture, "pgm") << QStringList{"a.pgm"};
        QTest::newRow("pbm") << encoded(picture, "pbm") << QStringList{"a.pbm"};
        QTest::newRow("tga") << tga(picture) << QStringList{"a.tga"};
        QTest::newRow("ico") << encoded(picture, "ico") << QStringList{"a.ico"};
        QTest::newRow("psd") << psd(psdDocument) << QStringList{"a.psd"};
        QTest::newRow("psb") << psd(large) << QStringList{"a.psb"};
        QTest::newRow("exr") << exr(6, 4, 0.2f, 0.4f, 0.1f) << QStringList{"a.exr"};
        QTest::newRow("pvr") << pvr(texture) << QStringList{"a.pvr"};
        // clang-format on
    }
    void thePhotoPickerOffersEveryFormatPreparationReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        // Shows first that preparation really reads these bytes; without it a row could demand a
        // name for a format that cannot be used anyway.
        QVERIFY(!decodePhoto(bytes).isNull());
        QWidget window;
        window.show();
        DialogPhotoPicker picker(&window);
        QCoro::Task<std::optional<QString>> answer = picker.pickImage({});
        QFileDialog* dialog = nullptr;
        // Looked up by object name because the picker makes the dialog itself and hands back only
        // the task.
        QTRY_VERIFY(
            (dialog = window.findChild<QFileDialog*>(QStringLiteral("photo-picker-dialog"))));
        // Gathers the wildcards of all the filters: "Images (*.jpeg *.tiff)" adds "*.jpeg" and
        // "*.tiff". Taking the last brackets passes over any that stand earlier in the
        // description, and a filter without brackets adds nothing.
        QStringList patterns;
        for (const QString& filter : dialog->nameFilters()) {
            const qsizetype open = filter.lastIndexOf(u'(');
            const qsizetype close = filter.lastIndexOf(u')');
            if (open >= 0 && close > open)
                patterns += filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
        }
        // One matching pattern is enough. QDir::match ignores case, so "A.JPG" is covered by
        // "*.jpg".
        for (const QString& name : names)
            QVERIFY2(QDir::match(patterns, name),
                qPrintable(name + QStringLiteral(" in ") + patterns.join(u' ')));
        // Ends the wait while the picker and its window still exist; the test needs no chosen
        // file, only that the task finishes.
        dialog->reject();
        QVERIFY(settle(std::move(answer)).ok());
    }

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
        // Turns null when the dialog is destroyed, whether by its own closing or with its window,
        // which the end of the test relies on.
        QPointer<QFileDialog> dialog = saveDialog(window);
        QCoro::Task<std::optional<QString>> answer = chosenFile(dialog);
        QTRY_VERIFY(dialog->isVisible());
        const QString path = folder.filePath(QStringLiteral("salah.jpg"));
        if (ending == QLatin1String("accept")) {
            dialog->selectFile(path);
            // Called by name because QFileDialog makes accept protected.
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (ending == QLatin1String("reject")) {
            dialog->reject();
        } else {
            // Takes the child dialog down without accept or reject, so the answer has to come from
            // its destruction. The pointer is cleared so that the delete at the end does nothing
            // in this case.
            delete window;
            window = nullptr;
        }
        const auto answered = settle(std::move(answer));
        QVERIFY(answered.ok());
        // Only "accept" gives the path; a rejected dialog and a destroyed one both answer with an
        // empty optional, not with an error.
        QVERIFY(answered.value()
            == (ending == QLatin1String("accept") ? std::optional<QString>(path) : std::nullopt));
        // After accept or reject the deletion is left to the event loop, so it is waited for; with
        // the window gone the pointer is null already.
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
        // The dialog opened last is answered first, and differently from the other, so answers
        // handed out in the order of opening would show up as swapped.
        second->selectFile(folder.filePath(QStringLiteral("second.jpg")));
        QMetaObject::invokeMethod(second, "accept");
        first->reject();
        const auto secondAnswered = settle(std::move(secondAnswer));
        const auto firstAnswered = settle(std::move(firstAnswer));
        QVERIFY(secondAnswered.ok() && firstAnswered.ok());
        // A missing answer becomes an empty text here, which fails the comparison with both values
        // printed.
        QCOMPARE(secondAnswered.value().value_or(QString()),
            folder.filePath(QStringLiteral("second.jpg")));
        QVERIFY(!firstAnswered.value());
    }

    // Every file dialog starts in the user's folder for its kind when that exists, else at home,
    // with an empty name box: a missing folder is never taken for a file name.
    void everyDialogStartsInItsFolderElseHome_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("exists");
        // clang-format off
        QTest::newRow("save, with a Pictures folder") << "save-dialog" << "Pictures" << true;
        QTest::newRow("save, without one") << "save-dialog" << "Pictures" << false;
        QTest::newRow("photo, with a Pictures folder") << "photo-picker-dialog" << "Pictures" << true;
        QTest::newRow("photo, without one") << "photo-picker-dialog" << "Pictures" << false;
        QTest::newRow("video, with a Videos folder") << "video-picker-dialog" << "Videos" << true;
        QTest::newRow("video, without one") << "video-picker-dialog" << "Videos" << false;
        // clang-format on
    }

    void everyDialogStartsInItsFolderElseHome()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, folder);
        QFETCH(bool, exists);
        QTemporaryDir home;
        // Kept for the end of the test; a null value means that the variable was not set.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Set before any dialog opens, since the user's folders are worked out from the
        // environment.
        qputenv("HOME", QFile::encodeName(home.path()));
        // No user-dirs file: the folders are the home's "Pictures" and "Videos".
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        if (exists)
            QVERIFY(QDir(home.path()).mkdir(folder));
        QWidget window;
        window.show();
        DialogSavePort savePort(&window);
        DialogPhotoPicker photoPicker(&window);
        DialogVideoPicker videoPicker(&window);
        // Only the dialog named by the row is opened; the other two ports stay idle.
        QCoro::Task<std::optional<QString>> answer = dialogName == QLatin1String("save-dialog")
            ? savePort.choosePath({QStringLiteral("JPEG"), QStringLiteral("jpg"),
                QStringLiteral("salah-2026-03-14-day.jpg")})
            : dialogName == QLatin1String("photo-picker-dialog") ? photoPicker.pickImage({})
                                                                 : videoPicker.pickVideo();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>(dialogName)));
        const QString expected = exists ? home.filePath(folder) : home.path();
        // Canonical paths on both sides, so a temporary folder reached through a symbolic link
        // still compares equal.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
        // The name Qt gives the name box inside its own widget dialog.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox);
        // Had a missing "Pictures" been passed on as the start path, that word would stand in the
        // box of a picker, where nothing is expected.
        QCOMPARE(nameBox->text(),
            dialogName == QLatin1String("save-dialog") ? QStringLiteral("salah-2026-03-14-day.jpg")
                                                       : QString());
        dialog->reject();
        const auto answered = settle(std::move(answer));
        // Put back before the last checks, because a failing QVERIFY leaves the method at once. An
        // unset XDG_CONFIG_HOME is unset again, not left empty.
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QVERIFY(answered.ok());
        QVERIFY(!answered.value());
    }

    // The size, type and date of a listed file can be read whole: each column is at least as wide
    // as the widest entry it shows.
    void columnsShowSizeTypeAndDate()
    {
        QTemporaryDir folder;
        for (const QString& name :
            {QStringLiteral("a long name of a family photo taken at Eid.jpeg"),
                QStringLiteral("scan.tiff"), QStringLiteral("layers.psd")}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(123456, 'x'));
        }
        QWidget window;
        window.resize(900, 600);
        window.show();
        QFileDialog* dialog = openFileDialog(&window, QStringLiteral("Choose photo"), folder.path(),
            QStringLiteral("Images (*.jpeg *.tiff *.psd)"), QStringLiteral("photo-picker-dialog"));
        // Set before chosenFile shows the dialog; the tree view looked up below exists only in
        // Qt's widget dialog.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QPointer<QFileDialog> shown = dialog;
        QCoro::Task<std::optional<QString>> answer = chosenFile(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Held as the base class because sizeHintForColumn is public there but protected in
        // QTreeView; the header needs the cast back.
        QAbstractItemView* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        const QHeaderView* header = static_cast<QTreeView*>(view)->header();
        // The file system model lists a folder in the background, so the three rows arrive some
        // time after the dialog is visible.
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        // The columns are fitted to the rows a turn of the event loop after the rows come.
        const auto fitted = [&] {
            // Column 0, the file name, is left out: it may be cut, while columns 1 to 3 must fit.
            for (int column = 1; column < 4; ++column) {
                if (header->sectionSize(column) < view->sizeHintForColumn(column))
                    return false;
            }
            return true;
        };
        (void)QTest::qWaitFor(fitted, testWait);
        // The result of the wait is ignored because this loop checks again and names the column at
        // fault: a width of 60 for entries needing 72 in the first one prints "column 1: 60 < 72".
        for (int column = 1; column < 4; ++column) {
            QVERIFY2(header->sectionSize(column) >= view->sizeHintForColumn(column),
                qPrintable(QStringLiteral("column %1: %2 < %3")
                               .arg(column)
                               .arg(header->sectionSize(column))
                               .arg(view->sizeHintForColumn(column))));
        }
        dialog->reject();
        const auto answered = settle(std::move(answer));
        QVERIFY(answered.ok());
        // The rejected dialog must also delete itself, and does so only once the event loop runs.
        QTRY_VERIFY(!shown);
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"

#include "core/file_dialog.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QHeaderView>
#include <QPromise>
#include <QTreeView>
#include <QWidget>

#include <memory>

namespace {

QString existingFolderOrHome(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

// Qt's own dialog lists files in columns of fixed width, which cut the size, type and date short:
// those take the width of what they show, and the name the rest. A native dialog has no such
// view and lays itself out.
void widenColumns(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

QString dialogFolder(QStandardPaths::StandardLocation location)
{
    return existingFolderOrHome(QStandardPaths::writableLocation(location));
}

QCoro::Task<std::optional<QString>> chosenFile(QFileDialog* dialog)
{
    // A future rather than a signal of the dialog's: a dialog that is gone can no longer signal,
    // and the answer is kept for the waiter however late it looks.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    const auto answer = [promise](std::optional<QString> file) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(file));
        promise->finish();
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        answer(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first())
                                                               : std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    widenColumns(dialog);
    dialog->open();
    if (!future.isFinished())
        co_await future;
    co_return future.resultCount() > 0 ? future.result() : std::nullopt;
}

QFileDialog* openFileDialog(QWidget* context, const QString& title, const QString& folder,
    const QString& filter, const QString& objectName)
{
    auto* dialog = new QFileDialog(context->window(), title, existingFolderOrHome(folder), filter);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

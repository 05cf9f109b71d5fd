#include "core/save_port.h"

#include "core/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The user's Pictures folder when there is one, else the home folder: a dialog told of a folder
// that does not exist opens wherever the process happens to run.
QString startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

} // namespace

DialogSavePort::DialogSavePort(QWidget* context)
    : m_context(context)
{ }

QCoro::Task<std::optional<QString>> DialogSavePort::choosePath(SaveRequest request)
{
    if (!m_context)
        co_return std::nullopt;
    auto* dialog = new QFileDialog(m_context->window(), QString(),
        QDir(startFolder()).filePath(request.suggestedName),
        request.typeLabel + QStringLiteral(" (*.") + request.extension + QLatin1Char(')'));
    dialog->setObjectName(QStringLiteral("save-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.extension);
    dialog->setWindowModality(Qt::WindowModal);

    QCoro::Task<std::optional<QString>> chosen = chosenFile(dialog);
    co_return co_await std::move(chosen);
}

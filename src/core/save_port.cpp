/*
 * Turns a SaveRequest into a configured file dialog and leaves opening it and awaiting the answer
 * to chosenFile.
 */
#include "core/save_port.h"

#include "core/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

DialogSavePort::DialogSavePort(QWidget* context)
    : m_context(context)
{ }

QCoro::Task<std::optional<QString>> DialogSavePort::choosePath(SaveRequest request)
{
    // The QPointer turns null once the widget is destroyed, so a late request ends as a cancelled
    // one.
    if (!m_context)
        co_return std::nullopt;
    // Label "JPEG" with extension "jpg" gives the filter "JPEG (*.jpg)".
    auto* dialog = new QFileDialog(m_context->window(), QString(),
        QDir(dialogFolder(QStandardPaths::PicturesLocation)).filePath(request.suggestedName),
        request.typeLabel + QStringLiteral(" (*.") + request.extension + QLatin1Char(')'));
    dialog->setObjectName(QStringLiteral("save-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without a suffix: "photo" becomes "photo.jpg".
    dialog->setDefaultSuffix(request.extension);
    dialog->setWindowModality(Qt::WindowModal);

    QCoro::Task<std::optional<QString>> chosen = chosenFile(dialog);
    co_return co_await std::move(chosen);
}

/*
 * Builds a file dialog limited to picture patterns and hands its outcome to the awaiting caller as
 * an optional path.
 */
#include "core/photo_picker.h"

#include "core/file_dialog.h"
#include "core/strings.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

namespace {

// Only the label is translated; the patterns in parentheses stay fixed, as Qt parses them.
QString imageFilter()
{
    // The formats that preparation decodes; anything else would only fail there.
    return ::tr(QStringLiteral("Images"))
        + QStringLiteral(" (*.jpg *.jpeg *.jfif *.png *.gif *.webp *.tif *.tiff *.psd *.psb *.exr"
                         " *.bmp *.dib *.pbm *.pgm *.ppm *.pnm *.tga *.ico *.pvr)");
}

} // namespace

DialogPhotoPicker::DialogPhotoPicker(QWidget* context)
    : m_context(context)
{ }

// The request goes unused, so its size and quality limits change nothing here.
QCoro::Task<std::optional<QString>> DialogPhotoPicker::pickImage(PhotoPickRequest)
{
    // The QPointer turns null once the widget is destroyed, which ends as a cancelled pick.
    if (!m_context)
        co_return std::nullopt;
    QFileDialog* dialog = openFileDialog(m_context, ::tr(QStringLiteral("Choose photo")),
        dialogFolder(QStandardPaths::PicturesLocation), imageFilter(),
        QStringLiteral("photo-picker-dialog"));
    // From here on neither m_context nor any other member is read.
    QCoro::Task<std::optional<QString>> chosen = chosenFile(dialog);
    co_return co_await std::move(chosen);
}

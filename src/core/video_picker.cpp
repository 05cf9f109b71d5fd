#include "core/video_picker.h"

#include "core/file_dialog.h"
#include "core/strings.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

DialogVideoPicker::DialogVideoPicker(QWidget* context)
    : m_context(context)
{ }

QCoro::Task<std::optional<QString>> DialogVideoPicker::pickVideo()
{
    if (!m_context)
        co_return std::nullopt;
    // The title has no translation of its own; it stays in English in every language.
    QFileDialog* dialog = openFileDialog(m_context, ::tr(QStringLiteral("Choose video")),
        dialogFolder(QStandardPaths::MoviesLocation),
        QStringLiteral("Video (*.mp4 *.m4v *.mov *.webm)"), QStringLiteral("video-picker-dialog"));
    QCoro::Task<std::optional<QString>> chosen = chosenFile(dialog);
    co_return co_await std::move(chosen);
}

#include "core/photo_picker.h"

#include "core/strings.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

namespace {

// Answers once, whether the dialog was closed or destroyed with its window: awaiting the dialog's
// own signal would wait for ever once the dialog is gone.
class PickTicket : public QObject
{
    Q_OBJECT

public:
    std::optional<QString> file;

    void answer(std::optional<QString> picked)
    {
        if (m_answered)
            return;
        m_answered = true;
        file = std::move(picked);
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();

private:
    bool m_answered = false;
};

QString imageFilter()
{
    // The formats that preparation decodes; anything else would only fail there.
    return ::tr(QStringLiteral("Images"))
        + QStringLiteral(" (*.jpg *.jpeg *.jfif *.png *.gif *.webp *.tif *.tiff *.bmp *.dib"
                         " *.pbm *.pgm *.ppm *.pnm *.tga *.ico)");
}

} // namespace

DialogPhotoPicker::DialogPhotoPicker(QWidget* context)
    : m_context(context)
{
}

QCoro::Task<std::optional<QString>> DialogPhotoPicker::pickImage(PhotoPickRequest)
{
    if (!m_context)
        co_return std::nullopt;
    auto* dialog = new QFileDialog(m_context->window(), ::tr(QStringLiteral("Choose photo")),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), imageFilter());
    dialog->setObjectName(QStringLiteral("photo-picker-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);

    const auto ticket = std::make_unique<PickTicket>();
    PickTicket* answer = ticket.get();
    QObject::connect(dialog, &QFileDialog::finished, answer, [answer, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            answer->answer(files.first());
        else
            answer->answer(std::nullopt);
    });
    QObject::connect(
        dialog, &QObject::destroyed, answer, [answer] { answer->answer(std::nullopt); });
    dialog->open();
    co_await qCoro(answer, &PickTicket::answered);
    co_return ticket->file;
}

#include "photo_picker.moc"

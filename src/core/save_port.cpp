#include "core/save_port.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

namespace {

// Answers once, whether the dialog was closed or destroyed with its window.
class SaveTicket : public QObject
{
    Q_OBJECT

public:
    std::optional<QString> path;

    void answer(std::optional<QString> chosen)
    {
        if (m_answered)
            return;
        m_answered = true;
        path = std::move(chosen);
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();

private:
    bool m_answered = false;
};

} // namespace

DialogSavePort::DialogSavePort(QWidget* context)
    : m_context(context)
{
}

QCoro::Task<std::optional<QString>> DialogSavePort::choosePath(SaveRequest request)
{
    if (!m_context)
        co_return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* dialog = new QFileDialog(m_context->window(), QString(),
        folder + QLatin1Char('/') + request.suggestedName,
        request.typeLabel + QStringLiteral(" (*.") + request.extension + QLatin1Char(')'));
    dialog->setObjectName(QStringLiteral("save-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.extension);
    dialog->setWindowModality(Qt::WindowModal);

    const auto ticket = std::make_unique<SaveTicket>();
    SaveTicket* answer = ticket.get();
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
    co_await qCoro(answer, &SaveTicket::answered);
    co_return ticket->path;
}

#include "save_port.moc"

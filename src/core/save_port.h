#pragma once
// The platform's save dialog behind a port: it asks where to save a file of one type and answers
// the chosen path, or none when the user cancels. Tests use tests/support/fake_save_port.h.

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class QWidget;

struct SaveRequest
{
    // The type group's label ("JPEG") and its extension without the dot ("jpg").
    QString typeLabel;
    QString extension;
    QString suggestedName;
};

class SavePort
{
public:
    virtual ~SavePort() = default;
    virtual QCoro::Task<std::optional<QString>> choosePath(SaveRequest request) = 0;
};

// A window-modal save dialog over the window of `context`, opened without an event loop of its
// own; when the window goes away first, the save counts as cancelled.
class DialogSavePort final : public SavePort
{
public:
    explicit DialogSavePort(QWidget* context);
    QCoro::Task<std::optional<QString>> choosePath(SaveRequest request) override;

private:
    QPointer<QWidget> m_context;
};

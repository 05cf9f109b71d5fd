#pragma once
// The system's share service behind a port: hand one file or one text to another application,
// anchored at a rectangle on screen (where a share sheet would point; a null rectangle for none).
// It answers whether the content was shared, the user dismissed the chooser, or the system has no
// way to share at all. Tests use tests/support/fake_share_port.h.

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>

#include <QCoroTask>

class QWidget;

enum class ShareOutcome { Shared, Dismissed, Unavailable };

// One file to share: its bytes, the name it carries and its media type ("image/jpeg").
struct ShareFile
{
    QByteArray bytes;
    QString name;
    QString mimeType;
};

class SharePort
{
public:
    virtual ~SharePort() = default;
    // Whether this system can share at all; asked before anything is prepared or sent for a
    // share, so that nothing leaves the device for a share that cannot happen.
    virtual bool available() const = 0;
    virtual QCoro::Task<ShareOutcome> shareFile(ShareFile file, QRect anchor) = 0;
    virtual QCoro::Task<ShareOutcome> shareText(QString text, QRect anchor) = 0;
};

// The desktop portal's "open with" chooser over D-Bus: a file is written to a private temporary
// folder and offered to the chosen application; a web link is offered as a link, any other text
// as a small text file. No portal on the session bus makes sharing unavailable. The chooser is
// parented to the window of `context` when the platform can name it.
class PortalSharePort final : public SharePort
{
public:
    explicit PortalSharePort(QWidget* context = nullptr);
    bool available() const override;
    QCoro::Task<ShareOutcome> shareFile(ShareFile file, QRect anchor) override;
    QCoro::Task<ShareOutcome> shareText(QString text, QRect anchor) override;

private:
    QString parentWindow() const;

    QPointer<QWidget> m_context;
};

#pragma once
// Opening an address with the system's handler for its scheme (a mail draft for "mailto"),
// behind a port so that tests record what would be opened. It answers whether it was opened.

#include <QUrl>

#include <QCoroTask>

class UriOpener
{
public:
    virtual ~UriOpener() = default;
    virtual QCoro::Task<bool> open(QUrl uri) = 0;
};

// QDesktopServices: the desktop's default handler.
class DesktopUriOpener final : public UriOpener
{
public:
    QCoro::Task<bool> open(QUrl uri) override;
};

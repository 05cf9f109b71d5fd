#pragma once
// A URI opener for tests: records every address and answers from `opens`.

#include "core/uri_opener.h"

#include <QList>

class FakeUriOpener final : public UriOpener
{
public:
    QCoro::Task<bool> open(QUrl uri) override
    {
        opened.append(uri);
        co_return opens;
    }

    QList<QUrl> opened;
    bool opens = true;
};

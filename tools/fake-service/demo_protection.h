#pragma once
// The demo's protection settings and catalogue. The settings are one stored state with a revision:
// a PUT naming another revision is refused as a conflict, one that would end a running lock
// earlier is refused as a holding lock, anything else is stored under the next revision. The
// catalogue (demo/protection.json) brings the service's labels of a few categories in the three
// languages and a longer host list for one of them.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoProtection : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    DemoProtection(FakeService& fake, Authorised authorised, QObject* parent = nullptr);

private:
    Json settings() const;
    FakeReply put(const FakeRequest& request);

    Authorised m_authorised;
    Json m_catalogue;
    Json m_state = Json::object();
    qint64 m_revision = 0;
};

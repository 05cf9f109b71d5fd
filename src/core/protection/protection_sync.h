#pragma once
// Keeping this computer's protection in step with the signed-in account's settings on the
// service, and the service's category catalogue. The synchronisation itself is the protection
// controller's (sync()); here is the service side it talks to.

#include "core/protection/protection_ports.h"

class AppController;

// The protection endpoints of the service, through the account controller's API client:
// GET and PUT "/protection/settings", GET "/protection/catalogue".
class ApiProtectionRemote final : public ProtectionRemote
{
public:
    explicit ApiProtectionRemote(AppController& controller);

    std::optional<std::string> ownerId() const override;
    QCoro::Task<RemoteSettings> read() override;
    QCoro::Task<RemoteSettings> write(Json state, qint64 expectedRevision) override;
    QCoro::Task<Json> catalogue() override;

private:
    AppController& m_controller;
};

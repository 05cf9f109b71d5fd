#include "core/protection/protection_controller.h"

#include "core/controller.h"
#include "core/platform_channel.h"

ProtectionController::ProtectionController(
    AppController& controller, std::shared_ptr<PlatformChannel> windowsProtection)
    : m_controller(controller)
    , m_windowsProtection(std::move(windowsProtection))
{ }

QCoro::Task<void> ProtectionController::load()
{
    m_loaded = true;
    Q_EMIT changed();
    co_return;
}

void ProtectionController::startTicker()
{
    m_ticking = true;
}

bool ProtectionController::anyProtection() const
{
    return false;
}

QCoro::Task<void> ProtectionController::startFilter(int port)
{
    Q_UNUSED(port);
    Q_EMIT changed();
    co_return;
}

void ProtectionController::accountChanged()
{
    m_accountId = m_controller.accountId();
}

std::shared_ptr<ProtectionController> createProtection(
    AppController& controller, std::shared_ptr<PlatformChannel> windowsProtection)
{
    return std::make_shared<ProtectionController>(controller, std::move(windowsProtection));
}

namespace {

std::shared_ptr<ProtectionController>& protectionHolder()
{
    static std::shared_ptr<ProtectionController> held;
    return held;
}

} // namespace

ProtectionController* protectionSlot()
{
    return protectionHolder().get();
}

void holdProtection(std::shared_ptr<ProtectionController> protection)
{
    protectionHolder() = std::move(protection);
}

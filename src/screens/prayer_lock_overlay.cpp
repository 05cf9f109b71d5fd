#include "screens/prayer_lock_overlay.h"

#include "core/protection/protection_controller.h"

#include <QVBoxLayout>

PrayerLockHost::PrayerLockHost(ProtectionController& protection, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_protection(protection)
    , m_child(child)
{
    setObjectName(QStringLiteral("prayer-lock-host"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

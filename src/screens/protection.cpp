#include "screens/protection.h"

#include "screens/protection_copy.h"

ProtectionPage::ProtectionPage(ProtectionController& protection, QWidget* parent)
    : PlaceholderPage(
        Icons::shield, QStringLiteral("protection-page"), pc(QStringLiteral("Protection")), parent)
    , m_protection(protection)
{ }

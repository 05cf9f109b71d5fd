#pragma once
// The protection settings page: blocked categories and sites, locks and the prayer lock.

#include "widgets/common.h"

class ProtectionController;

// Not on the desktop yet: the page says so.
class ProtectionPage : public PlaceholderPage
{
    Q_OBJECT

public:
    explicit ProtectionPage(ProtectionController& protection, QWidget* parent = nullptr);

private:
    ProtectionController& m_protection;
};

#pragma once
// Sits around every screen of the root view and covers it while a prayer-lock window is active.
// Outside a window, and while the lock only filters browsing, the child shows alone.

#include <QWidget>

class ProtectionController;

class PrayerLockHost : public QWidget
{
    Q_OBJECT

public:
    PrayerLockHost(ProtectionController& protection, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    ProtectionController& m_protection;
    QWidget* m_child;
};

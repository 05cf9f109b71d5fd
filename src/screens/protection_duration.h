#pragma once
// The lock-length sheet: how long a category or a site stays closed before the protection page
// turns it on, adds it or extends its lock. A choice that would end a running lock earlier cannot
// be confirmed.

#include "core/instant.h"
#include "core/protection/duration_lock.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

// The sheet's content; it closes its sheet with the chosen length's stored name.
class DurationChooser : public QWidget
{
    Q_OBJECT

public:
    DurationChooser(bool allowOpen, Instant now, std::optional<DurationLock> current,
        QWidget* parent = nullptr);

    LockDuration selection() const { return m_selection; }
    // The choice would end a running lock earlier (or open it).
    bool blocked() const;
    void choose(LockDuration duration);
    void render();

private:
    bool m_allowOpen;
    Instant m_now;
    std::optional<DurationLock> m_current;
    LockDuration m_selection = LockDuration::month;
    QList<QPushButton*> m_chips;
    QWidget* m_notice;
    QLabel* m_noticeText;
    QPushButton* m_confirm;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QWidget* m_footer;
};

// Opens the sheet over the page of `context`; the chosen length, or none when the sheet was
// cancelled or dismissed.
QCoro::Task<std::optional<LockDuration>> chooseDuration(QWidget* context, bool allowOpen,
    Instant now, std::optional<DurationLock> current = std::nullopt);

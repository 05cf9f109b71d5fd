#pragma once
// The lock-length sheet: how long a category or a site stays closed before the protection page
// turns it on, adds it or extends its lock. A choice that would end a running lock earlier cannot
// be confirmed.

#include "core/instant.h"
#include "core/protection/duration_lock.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

// The present time the sheet counts from (the protection controller's trusted time).
using DurationClock = std::function<Instant()>;

// The sheet's content; it closes its sheet with the chosen length's stored name.
class DurationChooser : public QWidget
{
    Q_OBJECT

public:
    // The sheet counts from `now` on every drawing and draws again as the minute it shows
    // changes, so that its earliest opening is the lock's end when it is confirmed.
    DurationChooser(bool allowOpen, DurationClock now, std::optional<DurationLock> current,
        QWidget* parent = nullptr);

    LockDuration selection() const { return m_selection; }
    // The choice would end a running lock earlier (or open it).
    bool blocked() const;
    void choose(LockDuration duration);
    void render();

private:
    // The notice as it reads now; none while the selection is `open`.
    QString noticeText(bool isBlocked) const;
    void follow();

    bool m_allowOpen;
    DurationClock m_now;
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
    DurationClock now, std::optional<DurationLock> current = std::nullopt);

#pragma once
// Sits around every screen of the root view and covers it while a prayer-lock window is active:
// the full-screen cover with its countdown ring, or the small timer once the user sent the cover
// to the corner. The layer takes every click and key, so nothing below it (pages, sheets, panels,
// popups) can be used meanwhile. Outside a window, and while the lock only filters browsing, the
// child shows alone.

#include <QPointer>
#include <QWidget>

#include "core/protection/prayer_lock.h"

class ProtectionController;
class QLabel;
class QPushButton;
class QToolButton;

namespace prayer_lock_views {

// The progress ring: a faint white track and a light green arc from the top, clockwise, for the
// share given (clamped to 0..1).
class Ring : public QWidget
{
    Q_OBJECT

public:
    Ring(int size, int stroke, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    // The text in the middle of the ring.
    QLabel* label() const { return m_label; }
    // Shows `text` in the middle; the ring grows, never below its own size, until the text
    // stands inside its stroke (a large text size, wide digits).
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The diameter that holds the text inside the stroke.
    int neededSize() const;
    void placeLabel();

    int m_size;
    int m_stroke;
    double m_value = -1;
    QLabel* m_label;
};

// The full-screen cover ("prayer-lock-cover").
class Cover : public QWidget
{
    Q_OBJECT

public:
    explicit Cover(ProtectionController& protection, QWidget* parent = nullptr);
    void render(const PrayerLockWindow& window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProtectionController& m_protection;
    QLabel* m_title;
    Ring* m_ring;
    QLabel* m_line;
    QPushButton* m_stopAdhan;
    QPushButton* m_toCorner;
    QLabel* m_note;
};

// The small timer of the corner window ("prayer-lock-mini-timer").
class MiniTimer : public QWidget
{
    Q_OBJECT

public:
    explicit MiniTimer(ProtectionController& protection, QWidget* parent = nullptr);
    void render(const PrayerLockWindow& window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProtectionController& m_protection;
    Ring* m_ring;
    QLabel* m_name;
    QLabel* m_caption;
    QToolButton* m_stopAdhan;
    QToolButton* m_expand;
};

// The title of a window on the cover: the prayer's name and that its time has begun; the trial
// lock's name alone.
QString windowTitle(const PrayerLockWindow& window);

} // namespace prayer_lock_views

class PrayerLockHost : public QWidget
{
    Q_OBJECT

public:
    PrayerLockHost(ProtectionController& protection, QWidget* child, QWidget* parent = nullptr);
    ~PrayerLockHost() override;

    QWidget* child() const { return m_child; }
    // The layer over the child; hidden while nothing covers it.
    QWidget* layer() const { return m_layer; }

    void render();
    // Whether a prayer-lock window covers the child (with the cover or the corner timer).
    bool covering() const;

    // While the layer covers the child, that of the layer's view: the window may then be as small
    // as the corner timer.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view shown over the child (the cover, the corner timer), none while nothing covers it.
    void showView(QWidget* view);

    ProtectionController& m_protection;
    QWidget* m_child;
    QWidget* m_layer;
    prayer_lock_views::Cover* m_cover = nullptr;
    prayer_lock_views::MiniTimer* m_mini = nullptr;
    QWidget* m_shown = nullptr;
};

#pragma once
// "My Salah today" in the feed's side column: the signed-in user's private record of the five
// prayers for today, the next prayer, Jumu'ah on a Friday and a way into the Salah workspace. It
// keeps its own day summary and refreshes it every minute while the application is in front.

#include <QDate>
#include <QString>
#include <QWidget>

#include "core/json.h"

#include <functional>
#include <optional>

class AppController;
class AppLifecycle;
class FeedSalahContext;
class QTimer;
class QVBoxLayout;

// An "HH:mm" time (hour 00 to 23) in the interface language's clock; "—" for anything else.
QString clock(const Json& value);

class FeedSalahTodayCard : public QWidget
{
    Q_OBJECT

public:
    using OpenSalah = std::function<void(std::optional<QDate> day, std::optional<QString> prayer)>;

    // Without a lifecycle the card follows the application's own.
    FeedSalahTodayCard(AppController& controller, OpenSalah openSalah,
        std::function<void()> mosque, AppLifecycle* lifecycle = nullptr,
        QWidget* parent = nullptr);
    ~FeedSalahTodayCard() override;

    FeedSalahContext& context() const { return *m_context; }
    void render();

private:
    // One prayer's row.
    QWidget* prayerRow(const Json& today, const QString& prayer, bool friday, QWidget* parent);
    void tick();

    AppController& m_controller;
    OpenSalah m_openSalah;
    std::function<void()> m_mosque;
    AppLifecycle* m_lifecycle;
    FeedSalahContext* m_context;
    QTimer* m_timer;
    QWidget* m_content = nullptr;
    // The language the card was last made in.
    QString m_renderedLanguage;
    QVBoxLayout* m_layout;
};

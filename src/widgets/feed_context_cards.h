#pragma once
// The feed's side cards in the desktop context rail: a sponsor notice when the service sends one,
// the day's Salah, the Islamic calendar date, upcoming events of followed mosque pages and
// calendar observances, verified scholars with a follow control, and how the feed works. They
// load per account and open the Salah view and application paths through the shell's callbacks.

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/feed.h"
#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

class AppController;
class AppLifecycle;
class Clock;
class QVBoxLayout;
class FeedSalahTodayCard;
class FollowControl;

class FeedContextCards : public QWidget
{
    Q_OBJECT

public:
    using OpenSalah = std::function<void(std::optional<QDate> day, std::optional<QString> prayer)>;
    using OpenApp = std::function<void(const QString& path)>;

    FeedContextCards(AppController& controller, OpenSalah openSalah, OpenApp openApp,
        QWidget* parent = nullptr, Clock* clock = nullptr, AppLifecycle* lifecycle = nullptr);
    ~FeedContextCards() override;

    // The whole load; also the retry of every failure.
    QCoro::Task<void> load();
    bool loading() const { return m_loading; }
    const std::map<std::string, Json>& results() const { return m_results; }
    // Opens a sponsor link inside the application, or the "not available" sheet.
    void openSponsorLink(const QString& link);
    void render();

private:
    bool stillCurrent(int generation) const;
    QCoro::Task<void> read(int generation, std::string key, std::string path, Json query = Json());
    void accountChanged();
    QWidget* card(const std::string& key, const char* title, QWidget* contents,
        std::optional<QString> route);
    QWidget* sponsorCard();
    QWidget* hijriCard();
    QWidget* upcomingCard();
    QWidget* scholarsCard();
    QWidget* rulesCard();

    AppController& m_controller;
    OpenSalah m_openSalah;
    OpenApp m_openApp;
    Clock* m_clock;
    FeedSession m_session;
    std::map<std::string, Json> m_results;
    std::map<std::string, std::exception_ptr> m_failures;
    int m_generation = 0;
    // The language the cards were last made in.
    QString m_renderedLanguage;
    bool m_loading = true;
    QVBoxLayout* m_column;
    FeedSalahTodayCard* m_salah;
    QWidget* m_before;
    QWidget* m_after;
    // One follow control per scholar's user id, kept from render to render so that a follow
    // still running keeps its state.
    std::map<std::string, QPointer<FollowControl>> m_follows;
    std::set<std::string> m_followsShown;
};

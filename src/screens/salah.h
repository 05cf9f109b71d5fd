#pragma once
// The Salah workspace page: one day's five prayers with their records, voluntary prayers, plans,
// not-required periods, progress and guidance, from which every Salah form and panel opens. The
// home shell shows it as the Salah view, a fresh page at every opening. The page belongs to the
// account and session of its making; it reloads in full after every change, at each prayer-window
// boundary and midnight of the profile's zone, and on every return to the foreground.

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer.h"
#include "core/salah_elapsed.h"
#include "widgets/scroll_positions.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class AppController;
class AppLifecycle;
class Clock;
class QTimer;
class QLabel;
class QScrollArea;
class QVBoxLayout;
enum class LifecycleState;

struct SalahPageOptions
{
    SalahPageOptions() { }
    // The wall clock of today and of the prayer windows; the system clock when none.
    const Clock* clock = nullptr;
    // The application's own when none.
    AppLifecycle* lifecycle = nullptr;
};

class SalahPage : public QWidget
{
    Q_OBJECT

public:
    // Made for a day (following today when none) and a prayer whose record form opens after the
    // first load.
    SalahPage(AppController& controller, std::optional<QDate> day = std::nullopt,
        std::optional<QString> prayer = std::nullopt, QWidget* parent = nullptr);
    SalahPage(AppController& controller, std::optional<QDate> day, std::optional<QString> prayer,
        SalahPageOptions options, QWidget* parent = nullptr);
    ~SalahPage() override;

    // What the page was made with.
    const std::optional<QDate>& day() const { return m_day; }
    const std::optional<QString>& prayer() const { return m_prayer; }

    // The full reload; does nothing once the session is no longer the page's.
    QCoro::Task<void> load();
    // Moves to a day (brought into today-90 … today+365) and reloads.
    QCoro::Task<void> changeDay(QDate day);
    QCoro::Task<void> pickDay();

    struct RecordOptions
    {
        RecordOptions() { }
        Json existing;
        bool existingGiven = false;
        bool focusPlace = false;
        std::optional<QDate> forDay;
        std::optional<QString> initialState;
    };
    // Opens the prayer record form: the first step of recording a prayer.
    QCoro::Task<void> record(QString prayer, RecordOptions options = RecordOptions());

    bool sameSession() const;
    // Today in the profile's zone (the device's zone before a profile is known).
    QDate today() const;
    bool canRecord() const;
    SalahSlotStatus slotStatus(const QString& prayer) const;
    Json sunnahRecords(const QString& prayer) const;
    std::optional<long long> sunnahCount(const QString& prayer) const;
    bool canSunnah(const QString& prayer) const;

    bool loading() const { return m_loading; }
    bool offline() const { return m_offline; }
    std::exception_ptr failure() const { return m_failure; }
    std::exception_ptr recordsFailure() const { return m_recordsFailure; }
    std::exception_ptr activityFailure() const { return m_activityFailure; }
    const std::optional<QDate>& shownDay() const { return m_shownDay; }
    bool followsToday() const { return m_followToday; }
    int refreshCount() const { return m_refreshCount; }
    const std::optional<Json>& profile() const { return m_profile; }
    const std::optional<Json>& progress() const { return m_progress; }
    // When the boundary timer fires; none while it is not armed.
    std::optional<Instant> boundaryDue() const { return m_boundaryDue; }
    // Runs what the boundary timer runs when it fires.
    void boundaryReached();

    // The columns of the desktop prayer grid at an available width and a text scale (a 14-pixel
    // text's size over 14).
    static int gridColumns(int width, double textScale, bool anyMissed);

    void render();

Q_SIGNALS:
    // refreshCount went up: after each finished load, on a session change, at each boundary.
    void refreshed();
    // A load began: views that follow the page show that it is loading.
    void loadingStarted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool current(int serial) const;
    Instant now() const;
    QDate firstDay() const;
    QDate lastDay() const;
    void calculate();
    void scheduleBoundary();
    void cancelBoundary();
    void didChangeAppLifecycleState(LifecycleState state);
    void sessionChanged();
    QCoro::Task<void> openInitial();
    QCoro::Task<void> loadExtras(int serial, std::string day);
    QCoro::Task<void> loadRecords(int serial, std::string day);
    QCoro::Task<void> loadActivity(int serial, std::string day, std::optional<Json> periods);
    QCoro::Task<void> loadGuidance(int serial);
    // The not-required periods, applied as soon as they arrive; the reply as it came.
    QCoro::Task<Json> loadExemptions(int serial);
    void raiseRefresh();
    std::optional<PrayerWindow> windowOf(const QString& prayer) const;
    Json recordOf(const QString& prayer) const;
    std::string dayText() const;

    // Layouts and panels (salah_layouts.cpp).
    QWidget* desktop();
    // The dashboard's inset for the page's width.
    void arrangeDashboard();
    QWidget* mobile();
    QWidget* dayControls(bool phone);
    QWidget* dayMessages();
    QWidget* prayerCard(const QString& prayer, bool compact);
    QWidget* extrasView(const QString& section, bool compact, std::function<QCoro::Task<void>()> onChanged);
    QCoro::Task<void> plan(QString prayer, Json existing = Json());
    QCoro::Task<void> settings();
    QCoro::Task<void> history();
    QCoro::Task<void> qibla();
    QCoro::Task<void> reminders();
    QCoro::Task<void> share(std::optional<QString> prayer);
    QCoro::Task<void> extraPanel(QString section);
    QCoro::Task<void> sunnahPanel(QString prayer);
    // Opens the Sunnah panel and then answers the prayer's new Sunnah total; none once the page
    // is gone.
    static QCoro::Task<std::optional<long long>> sunnahThenCount(
        QPointer<SalahPage> self, QString prayer);
    QCoro::Task<void> cardPanel(QString prayer);
    void privacy();
    bool hasCoordinates() const;
    QString language() const;
    // The language and palette the page shows.
    QString look() const;
    // The profile's zone name; empty without one.
    QString zoneName() const;
    // Runs loadKeepingPlace() while the page lives.
    std::function<QCoro::Task<void>()> reloader();
    // The reload after a change made from the page (salah_place.cpp): the view that stood highest
    // in sight stands where it stood, or else the page keeps its scroll as far as its new end
    // allows.
    QCoro::Task<void> loadKeepingPlace();
    struct ReadingPlace
    {
        QString view;
        int top = 0;
        int scrolled = 0;
    };
    ReadingPlace readingPlace() const;
    void restorePlace(const ReadingPlace& place);
    // The shown day's Hijri date and the zone; none without a day or a profile.
    QLabel* hijriLine() const;
    // The progress cards, with the activity failure under them.
    void addProgress(QVBoxLayout* column, bool phone);
    QWidget* guidanceView();
    // The day card (its column, which holds the day controls so far).
    QVBoxLayout* dayCard(bool phone);
    // The notice of prayers without a time; none when every time is known.
    QWidget* noTimesMessage();

    AppController& m_controller;
    const Clock& m_clock;
    AppLifecycle* m_lifecycle;
    std::optional<QDate> m_day;
    std::optional<QString> m_prayer;

    std::optional<std::string> m_owner;
    int m_sessionEpoch = 0;
    int m_loadSerial = 0;
    int m_refreshCount = 0;
    QTimer* m_boundaryTimer;
    std::optional<Instant> m_boundaryDue;
    bool m_foreground = true;
    bool m_followToday = true;
    bool m_loading = true;
    bool m_offline = false;
    bool m_disposed = false;
    std::exception_ptr m_failure;
    std::exception_ptr m_recordsFailure;
    std::exception_ptr m_activityFailure;
    std::exception_ptr m_extrasFailure;
    std::optional<Json> m_profile;
    Json m_methods = Json::object();
    std::optional<QDate> m_shownDay;
    std::optional<PrayerDay> m_prayerDay;
    Json m_records = Json::array();
    Json m_kinds = Json::array();
    Json m_voluntaryRecords = Json::array();
    Json m_plans = Json::array();
    Json m_exemptions = Json::array();
    bool m_exemptionsLoaded = false;
    std::optional<Json> m_progress;
    Json m_counts = Json::object();
    Json m_guidance = Json::array();
    bool m_guidanceHidden = false;
    int m_guidanceIndex = 0;

    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    QPointer<QVBoxLayout> m_dashboardColumn;
    bool m_renderedPhone = false;
    QString m_renderedLook;
    ScrollPositions m_scrolls;
    bool m_otherOpen = false;
    bool m_plansOpen = false;
    bool m_guidanceOpen = false;
};

#pragma once
// The "Calendar & Qada" panel: a month calendar marked by how each day's five prayers were
// recorded, the open Qada items of the last 90 days, the not-required periods (ended, removed and
// their private reasons revealed here) and the Qada ledger with the ways into its editor. A
// pressed day closes the panel with {"prayer_date": day}; a pressed Qada item with its record.

#include "core/clock.h"
#include "core/json.h"

#include <QDate>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class QPushButton;
class SalahFormFrame;

class SalahHistory : public QWidget
{
    Q_OBJECT

public:
    SalahHistory(AppController& controller, Json profile, QDate day,
        const Clock* clock = nullptr, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    // Removes (true) or ends (false) a not-required period after asking.
    QCoro::Task<void> changePeriod(Json period, bool remove);
    QCoro::Task<void> revealReason(Json period);
    // "All prayed", "Partial", "Missed", "No data" or "Not required" (English).
    QString dayState(const std::string& day) const;

    QDate month() const { return m_month; }
    void showMonth(QDate first);
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QString& tab() const { return m_tab; }
    void setTab(const QString& tab);
    const Json& openQada() const { return m_openQada; }
    const Json& ledger() const { return m_ledger; }

    void render();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Phone, or desktop with the calendar above or beside the lists: what the width decides.
    enum class Arrangement { phone, stacked, sideBySide };
    Arrangement arrangement() const;
    void followWidth();

    QDate today() const;
    QWidget* calendarBlock();
    QWidget* openQadaBlock(bool phone);
    QWidget* periodsBlock();
    QWidget* ledgerBlock(bool phone);
    QCoro::Task<void> openEditor(QWidget* editor);
    void setBusy(bool busy);

    AppController& m_controller;
    Json m_profile;
    const Clock& m_clock;
    QDate m_month;
    Json m_monthRecords = Json::array();
    Json m_openQada = Json::array();
    Json m_exemptions = Json::array();
    Json m_ledger = Json::array();
    bool m_loading = true;
    bool m_busy = false;
    std::exception_ptr m_failure;
    QString m_tab = QStringLiteral("calendar");
    // Where the reader was when a reload began: its progress stands alone in the body for a
    // while, and the content comes back at that place.
    std::optional<int> m_place;
    int m_generation = 0;
    bool m_detailsOpen = false;
    std::optional<Arrangement> m_arranged;

    SalahFormFrame* m_frame;
};

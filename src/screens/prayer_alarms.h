#pragma once
// The reminders panel: the account's prayer-reminder preferences (on or off; for each prayer the
// sound, the minutes before and silence), saved with one PATCH of the prayer profile, around how
// this device delivers them (status, permissions, pause, device sounds, plan alarms).
//
//     co_await salahPanel(this, new PrayerAlarmsPanel(controller, profile));

#include "core/json.h"
#include "widgets/salah_workspace.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class AppController;
class QLabel;
class QPushButton;

class PrayerAlarmsPanel : public SalahFormFrame
{
    Q_OBJECT

public:
    // `profile` is the prayer profile that the Salah page holds; the panel never reads it again.
    PrayerAlarmsPanel(AppController& controller, const Json& profile, QWidget* parent = nullptr);
    ~PrayerAlarmsPanel() override;

    // The label of a sound kind ("Device sound" …), any other kind as itself, through tr.
    static QString soundLabel(const std::string& kind);
    // The name of a plan's prayer key in the controller's language.
    QString prayerLabel(const std::string& key) const;

    bool locked() const { return m_saving || m_unconfirmed; }
    QCoro::Task<void> save();

    void render();

Q_SIGNALS:
    // A save was confirmed for the account and session it began in: "adhan_enabled",
    // "alarm_sounds", "reminder_lead_minutes" and "silent_prayers" as the service now keeps them,
    // so that a holder of the profile can start the next panel from them.
    void saved(const Json& preferences);

private:
    using Operation = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> action(Operation operation);
    QCoro::Task<void> import(std::string prayer);
    QCoro::Task<void> playPreview(std::string soundKey);
    void allowNotifications();
    QWidget* leadChoices(const QString& scope, const std::vector<std::string>& prayers);
    QWidget* deviceCard(QWidget* parent);
    QWidget* prayerCard(const std::string& prayer, QWidget* parent);
    QWidget* plansSection(QWidget* parent);
    QWidget* footer();
    void typed(const std::string& prayer, const QString& text);
    void edited();
    void refreshLeadViews();
    bool validate();
    bool ownerUnchanged(const std::optional<std::string>& account, int epoch) const;

    QPointer<AppController> m_controller;
    bool m_enabled;
    std::map<std::string, QString> m_leads;
    std::map<std::string, std::string> m_selected;
    std::vector<std::string> m_silent;
    bool m_saving = false;
    bool m_unconfirmed = false;
    bool m_saved = false;
    std::exception_ptr m_failure;
    std::set<std::string> m_invalid;
    std::set<std::string> m_expanded;
    bool m_deviceExpanded = false;

    // Views that typing updates in place, so the field keeps its focus.
    std::map<QString, std::vector<std::pair<QPushButton*, std::vector<std::string>>>> m_chips;
    std::map<std::string, QLabel*> m_subtitles;
};

#pragma once
// The protection settings page: the local filter's status, the managed and suggested categories,
// the user's own sites, the prayer-time lock and a search-word check. It holds no copy of the
// protection state: every render reads the controller, and every change goes through its apply(),
// whose notification renders the page again.

#include "widgets/common.h"

#include "core/protection/policy.h"
#include "core/protection/protection_controller.h"

#include <QCoroTask>

#include <optional>

class Category;
class DropDown;
class ProtectionController;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class ProtectionPage : public AppPage
{
    Q_OBJECT

public:
    explicit ProtectionPage(ProtectionController& protection, QWidget* parent = nullptr);

    void render();

    // What the page's controls do; public for the tests that drive them.
    QCoro::Task<void> toggleCategory(std::string key);
    QCoro::Task<void> addSite();
    QCoro::Task<void> removeSite(std::string host);
    QCoro::Task<void> savePrayer(PrayerLockSettings settings);

private:

    QWidget* makeStatusCard();
    QWidget* makeSection(const QString& title, const QString& subtitle, QWidget* content);
    QWidget* makePrayerSection();
    QWidget* makeSearchSection();
    void renderStatus();
    void renderRules();
    void renderPrayer();
    void renderSearch();
    void report(const std::optional<Refusal>& refusal);
    // Applies a change through the controller and reports a refusal or a change that could not be
    // stored; true when the change was made.
    QCoro::Task<bool> applyChange(ProtectionMutation mutation);

    ProtectionController& m_protection;
    QStackedWidget* m_body;

    QWidget* m_status;
    QLabel* m_statusTitle;
    QLabel* m_statusDetail;
    QPushButton* m_filterToggle;
    QLabel* m_syncLine;
    QLabel* m_filterError;
    QLabel* m_installerNote;
    // The sections that show and change the state: hidden while it could not be read, since they
    // would show the stand-in default as the user's choices.
    QList<QWidget*> m_stateSections;

    QWidget* m_managedRows;
    QWidget* m_suggestedRows;
    QWidget* m_siteRows;
    QLineEdit* m_siteInput;
    QLabel* m_siteError;
    QPushButton* m_siteAdd;
    std::optional<QString> m_siteErrorText;

    QCheckBox* m_prayerEnabled;
    QList<QPushButton*> m_modes;
    QList<DropDown*> m_minutes;
    DropDown* m_adhan;
    QLabel* m_nextLock;
    QWidget* m_paused;
    QLabel* m_pausedChip;
    QPushButton* m_resume;
    QWidget* m_pauseButtons;
    QPushButton* m_rehearse;

    QLineEdit* m_searchInput;
    QLabel* m_searchVerdict;
};

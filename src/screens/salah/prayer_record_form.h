#pragma once
// Records one obligatory prayer of a day: its state, when it was prayed, where, the fard and nafl
// rak'ah, additional worship and two people counts. A "Prayed" record saved after the prayer's
// window is stored as Qada completed. Closes with true after a save; shows its own failures and
// never closes on one.

#include "core/clock.h"
#include "core/json.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AppController;
class ChipRow;
class CollapsibleSection;
class LabelledField;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;

class PrayerRecordForm : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        Inputs() { }
        QString prayer;
        QDate forDay;
        Json profile = Json::object();
        Json methods = Json::object();
        std::optional<Json> existing;
        std::optional<QString> initialState;
        // Opens the prayer's sunnah panel and answers the new sunnah total (phone only).
        std::function<QCoro::Task<std::optional<int>>()> onSunnah;
        std::optional<int> sunnahCount;
        bool focusPlace = false;
        const Clock* clock = nullptr;
    };

    PrayerRecordForm(AppController& controller, Inputs inputs, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    QCoro::Task<void> pickTime();
    QCoro::Task<void> chooseNafl();

    const QString& state() const { return m_state; }
    const QString& place() const { return m_place; }
    bool saving() const { return m_saving; }
    const std::optional<Instant>& prayedAt() const { return m_prayedAt; }
    const std::exception_ptr& failure() const { return m_failure; }
    bool performed() const;
    bool previouslyPerformed() const;
    bool pastDay() const;
    bool automaticQada() const;
    bool sameSession() const;
    std::optional<PrayerWindow> window() const;
    bool placeAvailable(const QString& key) const;
    QString placeLabel(const QString& key) const;
    // The recorded actual time of a previously performed record, or "Not recorded".
    QString recordedTime() const;

    void render();

protected:
    // The phone and desktop arrangements differ: the window crossing the line, or the form being
    // placed in a window of the other kind, arranges the form again. The window is watched as well
    // as the form: a desktop panel keeps its width while the window narrows under it.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The arrangement last rendered: true for the phone's.
    std::optional<bool> m_renderedPhone;
    QPointer<QWidget> m_window;
    void followLayout();
    void build();
    void start();
    QCoro::Task<void> fillDefaultRakah();
    QCoro::Task<void> loadPlaces();
    QCoro::Task<void> loadKinds();
    QCoro::Task<void> runSunnah();
    QCoro::Task<void> runSave();
    void loadMethods();
    void renderChips();
    void renderPlaces();
    void renderFardChips();
    void renderCounts();
    // Side by side or one above the other, by the width the counts have now.
    void arrangeCounts();
    void choosePlace(const QString& key);
    Instant now() const;
    Zone zone() const;
    QString language() const;

    AppController& m_controller;
    Inputs m_inputs;
    const Clock& m_clock;

    QString m_state;
    QString m_place;
    Json m_details;
    std::optional<int> m_sunnahRakat;
    std::optional<std::string> m_owner;
    int m_sessionEpoch = 0;
    Json m_methods;
    Json m_places = Json::array();
    std::vector<int> m_fardOptions;
    std::optional<Instant> m_prayedAt;
    bool m_saving = false;
    std::exception_ptr m_failure;
    // The failure of the last time choice, which a cancelled choice takes off the screen.
    std::exception_ptr m_timeRefusal;
    std::optional<bool> m_chipsPhone;
    std::vector<QString> m_placeKeys;
    std::vector<int> m_fardKeys;

    SalahFormFrame* m_frame;
    QWidget* m_banner = nullptr;
    QLabel* m_statusHeading;
    ChipRow* m_primaryChips;
    ChipRow* m_moreChips;
    CollapsibleSection* m_moreStatuses;
    std::map<QString, QPushButton*> m_stateChips;
    QLabel* m_pastNote;
    QWidget* m_performedPart;
    QWidget* m_optionalWorship;
    QBoxLayout* m_optionalLayout;
    QPushButton* m_sunnahButton;
    QPushButton* m_naflButton;
    QLabel* m_timeHeading;
    QWidget* m_recordedBox;
    QLabel* m_recordedText;
    QLabel* m_recordedNote;
    QPushButton* m_timeButton;
    QPushButton* m_saveTime;
    QLabel* m_automaticNotice;
    QLabel* m_placeHeading;
    QVBoxLayout* m_placeColumn;
    QWidget* m_placeBox = nullptr;
    std::map<QString, QPushButton*> m_placeChips;
    QLabel* m_fardHeading;
    QWidget* m_fardChipBox;
    QVBoxLayout* m_fardChipColumn;
    std::map<int, QPushButton*> m_fardChips;
    QBoxLayout* m_countsLayout;
    LabelledField* m_rakah;
    LabelledField* m_nafl;
    QLabel* m_worshipHeading;
    CollapsibleSection* m_worship;
    std::vector<std::pair<std::string, QCheckBox*>> m_worshipBoxes;
    CollapsibleSection* m_notes;
    LabelledField* m_peopleReminded;
    LabelledField* m_peopleTogether;
    QLabel* m_privacyNote;
    QLabel* m_failureText;
    QPushButton* m_saveButton;
};

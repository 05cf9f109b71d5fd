#pragma once
// Sets the prayer profile: the place (a listed city, or coordinates with elevation and zone), the
// calculation (method, custom angles, Asr method, high-latitude rule) and a minute adjustment per
// prayer. Saves with PATCH "/prayer/profile", caches the reply as the account's prayer profile
// and closes with it.

#include "core/json.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <map>
#include <optional>
#include <string>

class AppController;
class CollapsibleSection;
class DropDown;
class LabelledField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;

class PrayerSettingsForm : public QWidget
{
    Q_OBJECT

public:
    PrayerSettingsForm(
        AppController& controller, Json profile, Json methods, QWidget* parent = nullptr);

    QCoro::Task<void> save();

    // The error text of a field's rule for a text; none when it is valid.
    static std::optional<QString> validate(const std::string& key, const QString& text);
    static std::optional<QString> validateOffset(const QString& text);
    // The first eight cities whose label and country hold the query, ignoring case.
    static Json matchCities(const Json& cities, const QString& query);
    // A method's display name (English).
    static QString methodName(const std::string& key);

    const Json& cities() const { return m_cities; }
    bool saving() const { return m_saving; }
    const std::string& source() const { return m_source; }
    bool showCities() const { return m_showCities; }
    void chooseCity(const Json& city);

    void render();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void renderSuggestions();
    void renderDropDowns();
    QCoro::Task<void> runSave(Json body);

    AppController& m_controller;
    Json m_profile;
    Json m_methods;
    std::string m_method;
    std::string m_asr;
    std::string m_rule;
    bool m_automaticMethod = false;
    bool m_automaticLatitude = false;
    std::string m_source;
    Json m_cities = Json::array();
    bool m_showCities = false;
    std::exception_ptr m_failure;
    bool m_saving = false;

    SalahFormFrame* m_frame;
    QPushButton* m_focus;
    QLabel* m_heading;
    std::map<std::string, LabelledField*> m_fields;
    std::map<std::string, LabelledField*> m_offsets;
    QWidget* m_suggestions;
    QVBoxLayout* m_suggestionColumn;
    QLabel* m_cityNote;
    QLabel* m_zoneLine;
    CollapsibleSection* m_manual;
    QLabel* m_methodLabel;
    DropDown* m_methodBox;
    QWidget* m_custom;
    QLabel* m_asrLabel;
    DropDown* m_asrBox;
    QLabel* m_ruleLabel;
    DropDown* m_ruleBox;
    CollapsibleSection* m_adjustments;
    QLabel* m_notificationNote;
    QLabel* m_failureText;
    QPushButton* m_saveButton;
};

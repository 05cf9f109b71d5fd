/*
 * Lets the user edit the prayer profile and sends the edited values as one request. The
 * constructor copies the profile's choices into members, build() makes the widgets once, and
 * render() then brings labels, drop-downs, suggestions and the saving state in line with those
 * members. The typed values live in the fields themselves, so a render leaves them alone. save()
 * checks the fields, turns their text into JSON and hands it to runSave(), which writes it, caches
 * the reply and closes the form with it. A failure is kept in m_failure and shown above the save
 * button.
 */
#include "screens/salah/prayer_settings_form.h"

#include "core/assets.h"
#include "core/controller.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/qada.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/zone_db.h"
#include "screens/prayer_focus.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"
#include "widgets/scaled_style.h"

#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The keys save() validates, in this order. They serve as profile keys, as keys of m_fields and as
// object name endings, so a new one needs a field made in build() and a label in render().
const std::vector<std::string> fieldKeys{"city_label", "latitude", "longitude", "elevation_m",
    "timezone", "custom_fajr_angle", "custom_isha_angle", "custom_isha_interval_minutes"};
// The fields in the manual section. Typing in one of these marks the location source as "manual".
const std::vector<std::string> manualKeys{"latitude", "longitude", "elevation_m", "timezone"};
// The keys are those of the profile's "offsets" object, read in build() and written in save(). The
// names stay English here and are translated at each render.
const std::vector<std::pair<const char*, const char*>> prayerNames{{"fajr", "Fajr"},
    {"dhuhr", "Dhuhr"}, {"asr", "Asr"}, {"maghrib", "Maghrib"}, {"isha", "Isha"}};
const std::vector<std::pair<const char*, const char*>> asrMethods{
    {"standard", "Standard"}, {"hanafi", "Hanafi"}};
const std::vector<std::pair<const char*, const char*>> latitudeRules{{"none", "No adjustment"},
    {"middle_of_night", "Middle of night"}, {"one_seventh", "One seventh"},
    {"angle_based", "Angle based"}};

// Both ends are allowed: a latitude of 90 passes and 90.1 is refused. Minute adjustments have
// their own limits in validateOffset().
const std::map<std::string, std::pair<double, double>> ranges{{"latitude", {-90, 90}},
    {"longitude", {-180, 180}}, {"elevation_m", {-500, 9000}},
    {"custom_isha_interval_minutes", {0, 180}}, {"custom_fajr_angle", {0, 25}},
    {"custom_isha_angle", {0, 25}}};

// The number fields show the interface's digits; typed Bengali, Arabic-Indic or ASCII digits,
// and the Arabic decimal separator, read alike.
QString asciiNumber(const QString& text)
{
    // Digits are brought to one form first, then the Arabic decimal separator becomes a point, so
    // "٢٣٫٥" reads as 23.5.
    return normalizeQadaDigits(text).replace(QChar(0x066B), QLatin1Char('.'));
}

// Gives no value for empty text, for a fraction such as "12.5" and for a number too large for long
// long.
std::optional<long long> wholeNumber(const QString& typed)
{
    const QString text = asciiNumber(typed);
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Decimal text only: "NaN", "inf" and the like, which toDouble also reads, are refused.
std::optional<double> decimalNumber(const QString& typed)
{
    const QString text = asciiNumber(typed);
    // Accepts "5", "5.", ".5" and "1e2", with an optional sign. It allows no surrounding spaces,
    // which is why the callers trim the text first.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text can have the right shape and still not fit a double: "1e999" matches the pattern but
    // overflows, and is refused here.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// The shared error for number fields. It is translated at the time of the call, so it comes out in
// the language then in use.
QString general()
{
    return ::tr(QStringLiteral("Please check your details and try again."));
}

// A null value becomes empty text, so an unset profile value shows as an empty field.
QString valueText(const Json& value)
{
    return value.is_null() ? QString() : qstr(textOf(value));
}

// A number as its field shows it.
QString numberText(const QString& text)
{
    return withLanguageDigits(text, interfaceLanguage());
}

} // namespace

// The order matters: the choices are read from the profile first, build() then makes the widgets,
// and render() fills the drop-downs from those choices. The city list is still empty at that first
// render.
PrayerSettingsForm::PrayerSettingsForm(
    AppController& controller, Json profile, Json methods, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_profile(object(profile))
    , m_methods(object(methods))
{
    setObjectName(QStringLiteral("prayer-settings-form"));
    m_method = textOf(valueAt(m_profile, "calculation_method"));
    m_asr = textOf(valueAt(m_profile, "asr_method"));
    m_rule = textOf(valueAt(m_profile, "high_latitude_rule"));
    // Comparing with true means that a value other than JSON true counts as not automatic.
    m_automaticMethod = valueAt(m_profile, "calculation_method_auto") == true;
    m_automaticLatitude = valueAt(m_profile, "high_latitude_rule_auto") == true;
    m_source = stringAt(m_profile, "location_source").value_or("manual");
    build();
    render();
    // The list is read once the panel is up, so opening does not wait for it.
    QTimer::singleShot(0, this, [this] {
        // If the file can't be read or parsed, the list stays empty and the place can still be set
        // by coordinates. The render at the end is needed because the suggestions may already be
        // open by then.
        const std::optional<QByteArray> bytes
            = bundledAssets().read(QStringLiteral("assets/data/prayer-cities.json"));
        const std::optional<Json> decoded = bytes ? parseJson(*bytes) : std::nullopt;
        m_cities = decoded ? objects(*decoded) : Json::array();
        render();
    });
}

// Checks one field by its key, after trimming. The order of the tests matters: the words are
// settled first, then a blank custom value passes as "not set", and what remains must be a number
// within its range. A blank latitude is therefore refused while a blank custom_fajr_angle is
// accepted.
std::optional<QString> PrayerSettingsForm::validate(const std::string& key, const QString& raw)
{
    const QString text = raw.trimmed();
    if (key == "city_label")
        return std::nullopt;
    if (key == "timezone") {
        // The name must be known to the zone database as typed; no digits are converted here.
        if (!text.isEmpty() && ZoneDb::contains(utf8(text)))
            return std::nullopt;
        return ::tr(QStringLiteral("Choose a valid timezone"));
    }
    if (key.starts_with("custom_") && text.isEmpty())
        return std::nullopt;
    // The interval must be whole as well as in range: "90" goes on to the range test and passes,
    // "90.5" stops here.
    if (key == "custom_isha_interval_minutes" && !wholeNumber(text))
        return general();
    const std::optional<double> value = decimalNumber(text);
    const auto range = ranges.find(key);
    // A key without an entry in ranges needs to be a number and nothing more.
    if (!value || (range != ranges.end()
            && (*value < range->second.first || *value > range->second.second)))
        return general();
    return std::nullopt;
}

// Unlike the custom values, a blank adjustment is refused, so clearing a field is no substitute
// for entering 0.
std::optional<QString> PrayerSettingsForm::validateOffset(const QString& raw)
{
    const std::optional<long long> value = wholeNumber(raw.trimmed());
    if (value && *value >= -120 && *value <= 120)
        return std::nullopt;
    return ::tr(QStringLiteral("Use a value between −120 and 120"));
}

Json PrayerSettingsForm::matchCities(const Json& cities, const QString& query)
{
    Json matches = Json::array();
    const QString wanted = query.toLower();
    for (const Json& city : cities) {
        // Label and country are joined by a space so that a query may run across both: "dhaka ban"
        // finds a city labelled "Dhaka" in "Bangladesh". An empty query is contained in every
        // text, so it gives the first eight cities of the list.
        const QString haystack = (valueText(valueAt(city, "label")) + QLatin1Char(' ')
            + valueText(valueAt(city, "country")))
                                     .toLower();
        if (haystack.contains(wanted))
            matches.push_back(city);
        if (matches.size() == 8)
            break;
    }
    return matches;
}

// A key without a name here is still readable in the list: "some_method" becomes "some method".
// The caller translates the result.
QString PrayerSettingsForm::methodName(const std::string& key)
{
    static const std::map<std::string, const char*> names{
        {"karachi", "University of Islamic Sciences, Karachi"}, {"mwl", "Muslim World League"},
        {"isna", "Islamic Society of North America"},
        {"egyptian", "Egyptian General Authority of Survey"},
        {"umm_al_qura", "Umm al-Qura University, Makkah"},
        {"bangladesh_islamic_foundation", "Islamic Foundation Bangladesh"}, {"custom", "Custom"}};
    const auto found = names.find(key);
    if (found != names.end())
        return QString::fromUtf8(found->second);
    return qstr(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Runs once, from the constructor. It creates the widgets, puts the profile's values into the
// fields and connects the signals; the translated texts are left to render(), which can then be
// repeated when the language changes.
void PrayerSettingsForm::build()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const AppTheme theme = currentTheme(this);

    m_focus = new QPushButton(body);
    m_focus->setObjectName(QStringLiteral("prayer-focus-settings"));
    m_focus->setProperty("variant", QStringLiteral("text"));
    m_focus->setIcon(glyphIcon(Icons::selfImprovement, theme.scheme.primary));
    connect(m_focus, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->push(new PrayerFocusPage(m_controller));
    });
    column->addWidget(m_focus, 0, Qt::AlignLeading);
    m_heading = heading(QString(), std::nullopt, 20, body);
    column->addWidget(m_heading);

    const auto field = [&](const std::string& key, QWidget* parent) {
        auto* labelled
            = new LabelledField(QStringLiteral("prayer-settings-") + qstr(key), parent);
        // An unset elevation starts as 0, because validate() refuses a blank one and the user
        // would otherwise have to open the manual section just to save.
        const QString shown = key == "elevation_m" && valueAt(m_profile, key).is_null()
            ? QStringLiteral("0")
            : valueText(valueAt(m_profile, key));
        const bool words = key == "city_label" || key == "timezone";
        // Place and zone names keep their own characters. Converting the digits of a zone such as
        // "Etc/GMT+6" would give a name that validate() can't find.
        labelled->edit()->setText(words ? shown : numberText(shown));
        m_fields[key] = labelled;
        return labelled;
    };
    LabelledField* city = field("city_label", body);
    city->edit()->addAction(
        glyphIcon(Icons::search, theme.scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
    // textEdited fires for the user's typing and not for setText(), so chooseCity() can fill this
    // field without opening the suggestions again.
    connect(city->edit(), &QLineEdit::textEdited, this, [this] {
        m_showCities = true;
        render();
    });
    // A tap into the field opens the suggestions too, also where it moves no cursor (an empty
    // field, a tap past the end of the text).
    city->edit()->installEventFilter(this);
    column->addWidget(city);
    m_suggestions = new QWidget(body);
    m_suggestions->setObjectName(QStringLiteral("prayer-settings-cities"));
    m_suggestionColumn = new QVBoxLayout(m_suggestions);
    m_suggestionColumn->setContentsMargins(0, 0, 0, 0);
    m_suggestionColumn->setSpacing(0);
    column->addWidget(m_suggestions);
    m_cityNote = new QLabel(body);
    m_cityNote->setWordWrap(true);
    column->addWidget(m_cityNote);
    m_zoneLine = new QLabel(body);
    m_zoneLine->setObjectName(QStringLiteral("prayer-settings-zone-line"));
    column->addWidget(m_zoneLine);

    auto* manual = new QWidget;
    auto* manualColumn = new QVBoxLayout(manual);
    manualColumn->setContentsMargins(0, 0, 0, 0);
    for (const std::string& key : manualKeys) {
        LabelledField* labelled = field(key, manual);
        // Here too, textEdited leaves out setText(): the coordinates filled in by chooseCity()
        // don't turn the source back to "manual".
        connect(labelled->edit(), &QLineEdit::textEdited, this, [this] {
            m_source = "manual";
            render();
        });
        manualColumn->addWidget(labelled);
    }
    m_manual = new CollapsibleSection(
        QStringLiteral("prayer-settings-manual"), manual, false, body);
    column->addWidget(m_manual);

    const QColor arrow = theme.scheme.onSurfaceVariant;
    m_methodLabel = new QLabel(body);
    column->addWidget(m_methodLabel);
    m_methodBox = new DropDown(arrow, body);
    m_methodBox->setObjectName(QStringLiteral("prayer-settings-method"));
    // activated fires for a choice by the user and not when renderDropDowns() sets the index. That
    // is what keeps the automatic flag on until the user picks a method; the high-latitude rule
    // below works the same way.
    connect(m_methodBox, &QComboBox::activated, this, [this](int index) {
        m_method = utf8(m_methodBox->itemData(index).toString());
        m_automaticMethod = false;
        render();
    });
    column->addWidget(m_methodBox);
    m_custom = new QWidget(body);
    auto* customColumn = new QVBoxLayout(m_custom);
    customColumn->setContentsMargins(0, 0, 0, 0);
    for (const std::string key :
        {"custom_fajr_angle", "custom_isha_angle", "custom_isha_interval_minutes"})
        customColumn->addWidget(field(key, m_custom));
    column->addWidget(m_custom);
    m_asrLabel = new QLabel(body);
    column->addWidget(m_asrLabel);
    m_asrBox = new DropDown(arrow, body);
    m_asrBox->setObjectName(QStringLiteral("prayer-settings-asr"));
    connect(m_asrBox, &QComboBox::activated, this, [this](int index) {
        m_asr = utf8(m_asrBox->itemData(index).toString());
        render();
    });
    column->addWidget(m_asrBox);
    m_ruleLabel = new QLabel(body);
    column->addWidget(m_ruleLabel);
    m_ruleBox = new DropDown(arrow, body);
    m_ruleBox->setObjectName(QStringLiteral("prayer-settings-rule"));
    connect(m_ruleBox, &QComboBox::activated, this, [this](int index) {
        m_rule = utf8(m_ruleBox->itemData(index).toString());
        m_automaticLatitude = false;
        render();
    });
    column->addWidget(m_ruleBox);

    auto* adjustments = new QWidget;
    auto* adjustmentColumn = new QVBoxLayout(adjustments);
    adjustmentColumn->setContentsMargins(0, 0, 0, 0);
    const Json& offsets = valueAt(m_profile, "offsets");
    for (const auto& [key, name] : prayerNames) {
        auto* labelled = new LabelledField(
            QStringLiteral("prayer-settings-offset-") + QString::fromLatin1(key), adjustments);
        const Json& value = valueAt(offsets, key);
        // A missing adjustment shows as 0, which validateOffset() accepts, so an untouched field
        // doesn't block saving.
        labelled->edit()->setText(numberText(value.is_null() ? QStringLiteral("0") : valueText(value)));
        m_offsets[key] = labelled;
        adjustmentColumn->addWidget(labelled);
    }
    m_adjustments = new CollapsibleSection(
        QStringLiteral("prayer-settings-adjustments"), adjustments, false, body);
    column->addWidget(m_adjustments);
    m_notificationNote = new QLabel(body);
    m_notificationNote->setWordWrap(true);
    setScaledPixelSize(m_notificationNote, 12);
    column->addWidget(m_notificationNote);
    column->addStretch();

    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    m_failureText = errorLabel(QStringLiteral("prayer-settings-failure"), footer);
    footerColumn->addWidget(m_failureText);
    m_saveButton = filledButton(QStringLiteral("prayer-settings-save"), footer);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    footerColumn->addWidget(m_saveButton);

    m_frame = frameForm(this, body, footer);
    // Connected last, since render() uses the frame and the widgets made above. A change in the
    // controller redraws the form but keeps what has been typed.
    connect(&m_controller, &AppController::changed, this, &PrayerSettingsForm::render);
}

// Acts on a left press in the city field while the suggestions are closed; once they are open,
// further presses don't rebuild them. The event is passed on, so the press still places the
// cursor.
bool PrayerSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !m_showCities
        && watched == m_fields.at("city_label")->edit()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_showCities = true;
        render();
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the place from one list entry and closes the suggestions. The elevation is not part of
// what is copied and keeps its present value.
void PrayerSettingsForm::chooseCity(const Json& city)
{
    m_fields["city_label"]->edit()->setText(valueText(valueAt(city, "label")));
    m_fields["latitude"]->edit()->setText(numberText(valueText(valueAt(city, "latitude"))));
    m_fields["longitude"]->edit()->setText(numberText(valueText(valueAt(city, "longitude"))));
    m_fields["timezone"]->edit()->setText(valueText(valueAt(city, "timeZone")));
    m_source = "city_search";
    m_showCities = false;
    render();
}

// Rebuilds the rows from the present text of the city field. The old rows go first, also when the
// suggestions are closed, so a hidden list holds no rows.
void PrayerSettingsForm::renderSuggestions()
{
    while (QLayoutItem* item = m_suggestionColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_suggestions->setVisible(m_showCities);
    if (!m_showCities)
        return;
    const Json matches = matchCities(m_cities, m_fields["city_label"]->text());
    int index = 0;
    for (const Json& city : matches) {
        // One entry per city: its name, and under it, smaller and muted, its time zone, so
        // that the zone does not read as another city. Both come from a data file: plain text.
        const QString key = QStringLiteral("prayer-settings-city-") + QString::number(index++);
        // The key doubles as the row's object name, and the two lookups below find its labels by
        // that key with an ending added.
        auto* row = new ListRow(key, nullptr, valueText(valueAt(city, "label")),
            valueText(valueAt(city, "timeZone")), nullptr, m_suggestions, false,
            ListRow::SubtitleKind::name);
        // The names stand in line with the text typed into the field above them.
        row->layout()->setContentsMargins(12, 8, 12, 8);
        // The zone is a step under the name, as small text stands to body text (12 to 14),
        // from the size the name really takes: the window's normal text is the desktop's own,
        // often no larger than 12 pixels, and a fixed small size would equal it.
        const auto* name = row->findChild<QLabel*>(key + QStringLiteral("-title"));
        auto* zone = row->findChild<QLabel*>(key + QStringLiteral("-subtitle"));
        if (name && zone) {
            // The font's real size includes the text scale, so it is divided out before the scaled
            // size is set. A name of 21 pixels at a scale of 1.5 counts as 14, and the zone gets
            // 12.
            const double shown = QFontInfo(name->font()).pixelSize() / textScaleFactor();
            setScaledPixelSize(zone, shown * 12 / 14);
        }
        // The choice waits for the next turn of the event loop because chooseCity() renders, and
        // that deletes this row, which is still delivering its click. The city is captured by
        // value since the matches are local to this call.
        connect(row, &QAbstractButton::clicked, this, [this, city] {
            QTimer::singleShot(0, this, [this, city] { chooseCity(city); });
        });
        m_suggestionColumn->addWidget(row);
    }
}

void PrayerSettingsForm::renderDropDowns()
{
    const auto fill = [](DropDown* box, const std::vector<std::pair<std::string, QString>>& items,
                          const std::string& current) {
        // Clearing and refilling would otherwise emit index changes that no user made.
        const QSignalBlocker blocker(box);
        box->clear();
        for (const auto& [key, label] : items)
            box->addItem(label, qstr(key));
        // A stored key that is not in the list gives index -1, so the box shows no choice. The
        // member keeps its value, and save() sends it unchanged unless the user picks another.
        box->setCurrentIndex(box->findData(qstr(current)));
    };
    std::vector<std::pair<std::string, QString>> methods;
    for (const auto& [key, value] : m_methods.items())
        methods.emplace_back(key, ::tr(methodName(key)));
    fill(m_methodBox, methods, m_method);
    std::vector<std::pair<std::string, QString>> asr;
    for (const auto& [key, label] : asrMethods)
        asr.emplace_back(key, ::tr(QString::fromLatin1(label)));
    fill(m_asrBox, asr, m_asr);
    std::vector<std::pair<std::string, QString>> rules;
    for (const auto& [key, label] : latitudeRules)
        rules.emplace_back(key, ::tr(QString::fromLatin1(label)));
    fill(m_ruleBox, rules, m_rule);
}

// Safe to repeat: it sets texts, visibility and enabled states from the members and rebuilds the
// suggestions and drop-downs, but doesn't write to the input fields.
void PrayerSettingsForm::render()
{
    m_frame->setTitle(::tr(QStringLiteral("Prayer settings")));
    m_focus->setText(focusCopy(QStringLiteral("Prayer focus")));
    m_focus->setEnabled(!m_saving);
    m_heading->setText(::tr(QStringLiteral("Location & calculation")));
    static const std::map<std::string, const char*> labels{{"city_label", "City"},
        {"latitude", "Latitude"}, {"longitude", "Longitude"}, {"elevation_m", "Elevation (m)"},
        {"timezone", "Timezone"}, {"custom_fajr_angle", "Fajr angle"},
        {"custom_isha_angle", "Isha angle"}, {"custom_isha_interval_minutes", "Isha interval (minutes)"}};
    // at() throws for a key without a label, so a field added in build() must be given one here.
    for (auto& [key, field] : m_fields)
        field->setLabel(::tr(QString::fromLatin1(labels.at(key))));
    for (const auto& [key, name] : prayerNames)
        m_offsets[key]->setLabel(::tr(QString::fromLatin1(name)));
    renderSuggestions();
    m_cityNote->setText(::tr(QStringLiteral("Choose a listed city, or enter coordinates below.")));
    m_zoneLine->setText(::tr(QStringLiteral("Timezone")) + QStringLiteral(": ")
        + m_fields["timezone"]->text());
    m_manual->setTitle(::tr(QStringLiteral("Manual coordinates")));
    m_methodLabel->setText(::tr(QStringLiteral("Method")));
    m_asrLabel->setText(::tr(QStringLiteral("Asr method")));
    m_ruleLabel->setText(::tr(QStringLiteral("High latitude rule")));
    renderDropDowns();
    // Hiding keeps the typed angles and interval, so they are back if the user returns to
    // "custom". save() leaves them out while they are hidden.
    m_custom->setVisible(m_method == "custom");
    m_adjustments->setTitle(::tr(QStringLiteral("Minute adjustments")));
    m_notificationNote->setText(
        ::tr(QStringLiteral("Notifications and background alarms need device verification.")));
    m_failureText->setText(m_failure ? failureText(m_failure) : QString());
    m_failureText->setVisible(bool(m_failure));
    m_saveButton->setText(
        m_saving ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save changes")));
    m_saveButton->setEnabled(!m_saving);
}

// Checks the whole form before it gives up, so that the user sees the faulty fields together and
// not one at a time. A second call during a save returns at once.
QCoro::Task<void> PrayerSettingsForm::save()
{
    if (m_saving)
        co_return;
    bool valid = true;
    for (const std::string& key : fieldKeys) {
        // The custom angles are part of the form only while the method is "custom".
        const bool hidden = key.starts_with("custom_") && m_method != "custom";
        const std::optional<QString> error
            = hidden ? std::nullopt : validate(key, m_fields[key]->text());
        // Set for valid and hidden fields too, which clears an error left from an earlier attempt.
        m_fields[key]->setError(error);
        valid = valid && !error;
    }
    for (auto& [key, field] : m_offsets) {
        const std::optional<QString> error = validateOffset(field->text());
        field->setError(error);
        valid = valid && !error;
    }
    if (!valid)
        co_return;
    for (const std::string& key : manualKeys) {
        if (validate(key, m_fields[key]->text())) {
            m_failure = std::make_exception_ptr(ApiFailure("invalid_location", 422));
            render();
            co_return;
        }
    }
    // Set before the request starts, so that another click finds the guard above closed; the
    // render disables the button.
    m_saving = true;
    render();
    const auto text = [this](const std::string& key) { return m_fields[key]->text().trimmed(); };
    Json body = Json::object();
    body["calculation_method"] = m_method;
    body["calculation_method_auto"] = m_automaticMethod;
    body["asr_method"] = m_asr;
    body["high_latitude_rule"] = m_rule;
    body["high_latitude_rule_auto"] = m_automaticLatitude;
    body["location_source"] = m_source;
    body["city_label"] = utf8(text("city_label"));
    body["timezone"] = utf8(text("timezone"));
    // The values can be taken without a test because validate() has accepted the same trimmed
    // text. A rule loosened there must be matched here.
    for (const std::string key : {"latitude", "longitude", "elevation_m"})
        body[key] = *decimalNumber(text(key));
    Json offsets = Json::object();
    for (const auto& [key, name] : prayerNames)
        offsets[key] = *wholeNumber(m_offsets[key]->text().trimmed());
    body["offsets"] = offsets;
    if (m_method == "custom") {
        // A blank custom value is sent as null. With another method these three keys are absent
        // from the request altogether.
        for (const std::string key : {"custom_fajr_angle", "custom_isha_angle"})
            body[key] = text(key).isEmpty() ? Json() : Json(*decimalNumber(text(key)));
        body["custom_isha_interval_minutes"] = text("custom_isha_interval_minutes").isEmpty()
            ? Json()
            : Json(*wholeNumber(text("custom_isha_interval_minutes")));
    }
    QCoro::Task<void> saving = runSave(std::move(body));
    co_await std::move(saving);
}

// Writes the profile, then caches the reply, then closes the form. A failure in the write or the
// caching ends in the catch below, which keeps the form open and enables saving again.
QCoro::Task<void> PrayerSettingsForm::runSave(Json body)
{
    // The form may be destroyed while a call is awaited. The guarded pointer tells whether it
    // still exists, and the controller is held by its own reference so that caching doesn't go
    // through the form.
    QPointer self = this;
    AppController& controller = m_controller;
    try {
        QCoro::Task<Json> written = controller.write("PATCH", "/prayer/profile", body);
        const Json reply = object(co_await std::move(written));
        QCoro::Task<void> caching = controller.cachePrayer(reply);
        co_await std::move(caching);
        // Tested after the caching, so the reply is cached even when the form has gone.
        if (!self)
            co_return;
        m_saving = false;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, reply);
    } catch (...) {
        if (!self)
            co_return;
        m_failure = std::current_exception();
        m_saving = false;
        render();
    }
}

#include "screens/profile_form.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "core/zone_db.h"
#include "screens/profile.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_step.h"
#include "widgets/form_views.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/salah_workspace.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>

namespace profile_form_detail {

// A labelled field that takes no more than its limit of characters and counts them below.
// A value from the account that is already longer is shown whole (it may have been set where
// the limit is another): while it is over, an edit may shorten it but not lengthen it.
class LimitedField : public LabelledField
{
public:
    LimitedField(const QString& key, int limit, QWidget* parent)
        : LabelledField(key, parent)
        , m_limit(limit)
    {
        m_counter = new QLabel(this);
        m_counter->setObjectName(key + QStringLiteral("-counter"));
        m_counter->setAlignment(Qt::AlignTrailing);
        layout()->addWidget(m_counter);
        connect(edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
            keepWithinLimit(text);
            count();
        });
        followLanguage(m_counter, [this] { count(); });
        count();
    }

    // Shows `text` as it is, however long.
    void fill(const QString& text)
    {
        m_kept = text;
        edit()->setText(text);
    }

private:
    void keepWithinLimit(const QString& text)
    {
        const int before = ProfileForm::characters(m_kept);
        QString kept = ProfileForm::limited(text, m_limit);
        if (before > m_limit) {
            // Cutting the end off would drop what the user may not even see: the edit that
            // lengthens an overlong value is refused instead.
            kept = ProfileForm::characters(text) <= before ? text : m_kept;
        }
        if (kept != text) {
            const int cursor = edit()->cursorPosition() - int(text.size() - kept.size());
            const QSignalBlocker quiet(edit());
            edit()->setText(kept);
            edit()->setCursorPosition(std::max(0, cursor));
        }
        m_kept = kept;
    }

    void count()
    {
        m_counter->setText(
            formatCounter(ProfileForm::characters(edit()->text()), m_limit, interfaceLanguage()));
    }

    int m_limit;
    // The text as last accepted.
    QString m_kept;
    QLabel* m_counter;
};

} // namespace profile_form_detail

using profile_form_detail::LimitedField;

namespace {

struct FieldSpec
{
    const char* key;
    // English label, or a catalogue key when `catalogue` is set.
    const char* label;
    bool catalogue;
    int limit;
    bool inlineShown;
};

const FieldSpec fieldTable[] = {
    {"display_name", "Name", false, 120, false},
    {"handle", "Handle", false, 48, false},
    {"headline", "account.profileTitleLabel", true, 160, true},
    {"mind_title", "account.mindTitleLabel", true, 160, true},
    {"education", "Education", false, 160, true},
    {"occupation", "Occupation", false, 160, true},
    {"location_label", "Location", false, 160, true},
    {"timezone", "Timezone", false, 64, false},
};

const char* const visibilityValues[] = {"public", "followers", "private"};

QString fieldLabel(const FieldSpec& spec)
{
    return spec.catalogue ? ft(spec.label) : ::tr(QString::fromLatin1(spec.label));
}

const FieldSpec& specOf(const std::string& key)
{
    return *std::find_if(std::begin(fieldTable), std::end(fieldTable),
        [&key](const FieldSpec& spec) { return key == spec.key; });
}

// The first failing check of one field, in the order title, required, handle, time zone, length.
// A value the user has not touched goes back exactly as the account holds it, so no other check
// is held against it: a value stored elsewhere (longer, or with characters this editor refuses)
// must not stop the save of another field. The name is the exception: an account must have one,
// so an empty name is refused whether typed or stored (one stored as nothing would otherwise go
// out as the empty text and fail only at the read-back).
std::optional<QString> check(const std::string& key, const QString& text, bool touched)
{
    const QString trimmed = text.trimmed();
    if (key == "display_name" && trimmed.isEmpty())
        return ::tr(QStringLiteral("This field is required"));
    if (!touched)
        return std::nullopt;
    if ((key == "headline" || key == "mind_title") && !validProfileTitle(text))
        return ::tr(QStringLiteral("Use one plain-text line, up to 160 characters."));
    static const QRegularExpression handle(QStringLiteral("^[a-z0-9._-]{3,48}$"));
    if (key == "handle" && !trimmed.isEmpty() && !handle.match(trimmed).hasMatch())
        return ::tr(QStringLiteral("Use 3–48 lowercase letters, numbers, dots or underscores"));
    if (key == "timezone" && !trimmed.isEmpty() && !ZoneDb::contains(utf8(trimmed)))
        return ::tr(QStringLiteral("Choose a valid timezone"));
    if (ProfileForm::characters(text) > specOf(key).limit)
        return trCount(QStringLiteral("Use up to {count} characters."), specOf(key).limit);
    return std::nullopt;
}

bool shownInline(const std::string& key)
{
    return specOf(key).inlineShown;
}

// The account's value as the editor shows it: whole, so that a save sends back what the user
// did not touch exactly as it is stored.
QString accountText(const Json& account, const std::string& key)
{
    const Json& value = valueAt(account, key);
    return value.is_null() ? QString() : qstr(textOf(value));
}

bool knownVisibility(const Json& value)
{
    return value == "public" || value == "followers" || value == "private";
}

// The profile's visibility as the account gives it, "followers" when it has none.
std::string visibilityOf(const Json& account)
{
    const Json& visibility = valueAt(account, "profile_visibility");
    return visibility.is_null() ? "followers" : textOf(visibility);
}

// The account's known sections with a known visibility; other entries are dropped.
std::map<std::string, std::string> sectionsOf(const Json& account)
{
    std::map<std::string, std::string> sections;
    const Json sectionVisibility = object(valueAt(account, "section_visibility"));
    for (const auto& [key, value] : sectionVisibility.items()) {
        if ((key == "education" || key == "work" || key == "address") && knownVisibility(value))
            sections[key] = value.get<std::string>();
    }
    return sections;
}

} // namespace

int ProfileForm::characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString ProfileForm::limited(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int count = 0; count < limit; ++count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

ProfileForm::ProfileForm(AppController& controller, bool inlineForm, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_inline(inlineForm)
{
    setObjectName(QStringLiteral("profile-form"));
    const Json account = object(controller.account().value_or(Json()));
    m_visibility = m_filled.visibility = visibilityOf(account);
    m_sections = m_filled.sections = sectionsOf(account);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (m_inline) {
        m_heading = plainLine(QString(), body, true, 18);
        m_hint = plainLine(QString(), body);
        layout->addWidget(m_heading);
        layout->addWidget(m_hint);
    } else {
        m_heading = heading(QString());
        layout->addWidget(m_heading);
    }
    layout->addSpacing(6);

    for (const FieldSpec& spec : fieldTable) {
        auto* field = new LimitedField(
            QStringLiteral("profile-field-") + QString::fromLatin1(spec.key), spec.limit, body);
        m_filled.fields[spec.key] = accountText(account, spec.key);
        field->fill(m_filled.fields[spec.key]);
        m_fields.emplace_back(spec.key, field);
        connect(field->edit(), &QLineEdit::textChanged, this,
            [this, field, key = std::string(spec.key)] {
                // A message stays only while it is still true; new ones wait for the next save.
                if (!field->errorLabel()->text().isEmpty()
                    && !check(key, field->text(), touched(key)))
                    field->setError(std::nullopt);
            });
        if (m_inline && !spec.inlineShown) {
            // Still sent with their values, so saving inline never clears them.
            field->hide();
            continue;
        }
        if (std::string_view(spec.key) == "education") {
            m_about = new QBoxLayout(QBoxLayout::TopToBottom);
            m_about->setSpacing(16);
            layout->addLayout(m_about);
        }
        if (m_about
            && (std::string_view(spec.key) == "education"
                || std::string_view(spec.key) == "occupation"))
            m_about->addWidget(field);
        else
            layout->addWidget(field);
    }

    m_visibilityLabel = plainLine(QString(), body, true);
    layout->addWidget(m_visibilityLabel);
    m_visibilityBox = namedDropDown(QStringLiteral("profile-visibility"), body);
    for (const char* value : visibilityValues)
        m_visibilityBox->addItem(QString(), QString::fromLatin1(value));
    connect(m_visibilityBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_visibilityBox->itemData(index).toString();
        m_visibility = value.isEmpty() ? "followers" : utf8(value);
        render();
    });
    layout->addWidget(m_visibilityBox);
    layout->addSpacing(2);
    m_sectionsNote = plainLine(QString(), body);
    layout->addWidget(m_sectionsNote);
    for (const char* section : {"education", "work", "address"}) {
        QLabel* label = plainLine(QString(), body, true);
        DropDown* box = namedDropDown(
            QStringLiteral("profile-section-") + QString::fromLatin1(section), body);
        const std::string key = section;
        connect(box, &QComboBox::activated, this, [this, box, key](int index) {
            const QString value = box->itemData(index).toString();
            if (value == QLatin1String("inherit"))
                m_sections.erase(key);
            else
                m_sections[key] = utf8(value);
            render();
        });
        layout->addWidget(label);
        layout->addWidget(box);
        m_sectionBoxes.emplace_back(label, box);
    }
    m_message = new MessageSlot(body);
    layout->addWidget(m_message);

    m_save = keyedButton(QString(), QStringLiteral("profile-save"), QStringLiteral("filled"), this);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    if (m_inline) {
        layout->addSpacing(2);
        layout->addWidget(m_save, 0, Qt::AlignLeading);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(body);
    } else {
        SalahFormFrame::Parts parts;
        parts.body = body;
        parts.footer = m_save;
        m_frame = SalahFormFrame::fill(this, parts);
    }

    connect(&controller, &AppController::changed, this, [this] {
        followAccount();
        render();
    });
    render();
}

void ProfileForm::followAccount()
{
    // The inline editor lives as long as the page and sends every field with every save: what
    // the user has not touched here since the last fill must say what the account says now, not
    // what it said when the page was made, or a save here would undo a change made in the full
    // editor. What the user has edited here stays theirs.
    if (!m_inline || !m_controller.account())
        return;
    const Json account = object(*m_controller.account());
    for (const auto& [key, field] : m_fields) {
        const QString text = accountText(account, key);
        QString& filled = m_filled.fields[key];
        if (field->edit()->text() == filled && text != filled)
            field->fill(text);
        filled = text;
    }
    const std::string visibility = visibilityOf(account);
    if (m_visibility == m_filled.visibility)
        m_visibility = visibility;
    m_filled.visibility = visibility;
    const std::map<std::string, std::string> sections = sectionsOf(account);
    for (const char* section : {"education", "work", "address"}) {
        const auto entryIn = [section](const std::map<std::string, std::string>& map) {
            const auto entry = map.find(section);
            return entry == map.end() ? std::optional<std::string>() : entry->second;
        };
        if (entryIn(m_sections) != entryIn(m_filled.sections))
            continue;
        if (const std::optional<std::string> now = entryIn(sections))
            m_sections[section] = *now;
        else
            m_sections.erase(section);
    }
    m_filled.sections = sections;
}

void ProfileForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeAbout();
}

void ProfileForm::arrangeAbout()
{
    if (!m_about || !m_inline)
        return;
    // Side by side only where both have room and the text is not scaled up much.
    const bool sideBySide = width() >= 500 && textScaleFactor() < 1.5;
    m_about->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ProfileForm::render()
{
    if (m_inline) {
        m_heading->setText(ft("account.profileAboutYou"));
        m_hint->setText(ft("account.profileAboutYouHint"));
    } else {
        m_heading->setText(::tr(QStringLiteral("Edit profile")));
        m_frame->setTitle(::tr(QStringLiteral("Edit profile")));
        m_frame->setClosable(!m_step.busy);
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i].second->setLabel(fieldLabel(fieldTable[i]));
        m_fields[i].second->edit()->setEnabled(!m_step.busy);
    }
    m_visibilityLabel->setText(::tr(QStringLiteral("Profile visibility")));
    for (int i = 0; i < m_visibilityBox->count(); ++i)
        m_visibilityBox->setItemText(
            i, visibilityLabel(utf8(m_visibilityBox->itemData(i).toString())));
    m_visibilityBox->setCurrentIndex(m_visibilityBox->findData(qstr(m_visibility)));
    m_visibilityBox->setEnabled(!m_step.busy);
    m_sectionsNote->setText(
        ::tr(QStringLiteral("Each section can be more private than your profile.")));
    renderSections();
    if (m_step.failure)
        m_message->set(QStringLiteral("profile-form-failure"), m_step.failure);
    else
        m_message->clear();
    // The failure stands at the end of a long form, far below the fields a user edits.
    if (m_step.failure != m_revealed) {
        m_revealed = m_step.failure;
        if (m_revealed)
            scrollIntoView(m_message, 16);
    }
    m_save->setText(
        m_step.busy ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save changes")));
    m_save->setEnabled(!m_step.busy);
    arrangeAbout();
}

void ProfileForm::renderSections()
{
    const int floor = visibilityRank(m_visibility);
    const char* const sections[] = {"education", "work", "address"};
    for (size_t i = 0; i < m_sectionBoxes.size(); ++i) {
        const auto& [label, box] = m_sectionBoxes[i];
        label->setText(sectionLabel(sections[i]));
        const auto entry = m_sections.find(sections[i]);
        const bool inherits = entry == m_sections.end() || visibilityRank(entry->second) < floor;
        // Rebuilt from scratch: what is offered depends on the profile's visibility.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(::tr(QStringLiteral("Same as profile")), QStringLiteral("inherit"));
        for (const char* value : visibilityValues) {
            if (visibilityRank(value) >= floor)
                box->addItem(visibilityLabel(value), QString::fromLatin1(value));
        }
        box->setCurrentIndex(inherits ? 0 : std::max(0, box->findData(qstr(entry->second))));
        box->setEnabled(!m_step.busy);
    }
}

bool ProfileForm::validate()
{
    LimitedField* first = nullptr;
    for (const auto& [key, field] : m_fields) {
        // A field the editor does not show cannot be mended in it: only what it shows is
        // checked, and the rest goes back as it came.
        if (m_inline && !shownInline(key))
            continue;
        const std::optional<QString> problem = check(key, field->text(), touched(key));
        field->setError(problem);
        if (problem && !first)
            first = field;
    }
    if (first)
        bringIntoView(first);
    return !first;
}

void ProfileForm::bringIntoView(LimitedField* field)
{
    // The save button can stand far below a failing field: without this, a press would seem to
    // do nothing. Focus given this way moves no scroll area, so once the message under the field
    // is laid out, every area holding the field brings it in.
    field->edit()->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, field, [field] {
        for (QWidget* above = field->parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above); area && area->widget())
                area->ensureWidgetVisible(field, 0, 16);
        }
    });
}

QString ProfileForm::fieldText(const std::string& key) const
{
    const auto field = std::find_if(m_fields.begin(), m_fields.end(),
        [&key](const auto& entry) { return entry.first == key; });
    return field->second->text();
}

bool ProfileForm::touched(const std::string& key) const
{
    return fieldText(key) != m_filled.fields.at(key);
}

QString ProfileForm::sentText(const std::string& key) const
{
    // Only what the user typed is trimmed: an untouched value goes back as it is stored.
    return touched(key) ? fieldText(key).trimmed() : fieldText(key);
}

Json ProfileForm::body() const
{
    Json changes = Json::object();
    for (const auto& [key, field] : m_fields) {
        const QString text = sentText(key);
        if ((key == "handle" || key == "timezone") && text.trimmed().isEmpty())
            continue;
        changes[key] = utf8(text);
    }
    changes["profile_visibility"] = m_visibility;
    Json sections = Json::object();
    for (const char* section : {"education", "work", "address"}) {
        if (const auto entry = m_sections.find(section); entry != m_sections.end())
            sections[section] = entry->second;
    }
    changes["section_visibility"] = sections;
    return changes;
}

QCoro::Task<void> ProfileForm::save()
{
    if (m_step.busy || !validate())
        co_return;
    QCoro::Task<void> saving = runFormStep(
        this, m_step, [this] { render(); },
        [this, changes = body()] { return m_controller.updateProfile(changes); },
        [this] {
            if (m_inline) {
                // The fields show what went out, as the account now holds it: a space left at
                // an end would otherwise read as an edit made here, and the field would stop
                // following the account.
                for (const auto& [key, field] : m_fields)
                    field->edit()->setText(sentText(key));
                showSnackBar(this, ::tr(QStringLiteral("Saved")));
            } else if (Navigator* navigator = Navigator::of(this)) {
                navigator->close(this, true);
            }
        });
    co_await std::move(saving);
}

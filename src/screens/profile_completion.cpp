/*
 * Asks a signed-in user for the profile details that are still missing, sends them and lets the
 * app carry on. The page's first showEvent() starts load(), which reads the record through a
 * ProfileCompletion flow and ends in the form, the recovery view or the release of the
 * controller's hold. The coroutines change members and call render(), which rebuilds the content
 * from them; after a wait they check that the page still exists before touching it. The country
 * picker runs in a sheet and hands back a code, and a separate notice leads back to sign-in.
 */
#include "screens/profile_completion.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/date_format.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/profile_completion.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/birth_date_sheet.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/language_menu.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using profile_completion_detail::CountryPicker;

namespace {

// A listed country's name as the service gives it: the list names each country once, for every
// interface language, and the reader finds it by that name or by its code.
QString countryName(const Json& country)
{
    return qstr(textOf(valueAt(country, "display_name")));
}

constexpr int columnWidth = 448;

// The field names that submit() accepts from a failure's "fields" list. The same keys name the
// form's sections and the entries of the request, so a new detail needs its key in all three
// places.
const std::vector<std::string> detailOrder = {"date_of_birth", "gender_self_declared", "country"};

// A column up to 448 wide, in the middle of the page both ways, with margins of 24. It takes
// that width whatever its texts ask, so that its full-width button is as wide as the column.
QVBoxLayout* centredColumn(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(page);
    column->setMaximumWidth(columnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* row = new QHBoxLayout;
    addCentred(row, column);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    return layout;
}

QPushButton* primaryButton(const QString& text, const QString& key, QWidget* parent)
{
    QPushButton* button = keyedButton(text, key, QStringLiteral("filled"), parent);
    button->setFixedHeight(52);
    return button;
}

QLabel* smallLine(const QString& text, const QString& key, QWidget* parent)
{
    QLabel* line = plainNote(key, parent);
    line->setText(text);
    setScaledPixelSize(line, 12);
    return line;
}

bool contains(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The notice

ProfileCompletionNotice::ProfileCompletionNotice(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("profile-completion-notice"));
    QVBoxLayout* layout = centredColumn(this);
    BrandOptions mark;
    mark.wordmark = false;
    layout->addWidget(brand(mark), 0, Qt::AlignLeft);
    m_heading = heading(QString(), std::nullopt, 26);
    m_heading->setObjectName(QStringLiteral("profile-notice-heading"));
    layout->addWidget(m_heading);
    m_line = plainNote(QStringLiteral("profile-notice-line"), this);
    layout->addWidget(m_line);
    m_button = primaryButton(QString(), QStringLiteral("profile-notice-sign-in-again"), this);
    // The notice does not close itself: it tells the controller, whose state decides what is shown
    // next.
    connect(m_button, &QPushButton::clicked, this, [this] { m_controller.dismissProfileNotice(); });
    layout->addWidget(m_button);
    connect(&controller, &AppController::changed, this, &ProfileCompletionNotice::render);
    render();
}

void ProfileCompletionNotice::render()
{
    // Only the word "minor" selects the guardian text. Any other notice, or none, gets the text
    // about the ended session.
    const bool minor = m_controller.completionNotice() == QStringLiteral("minor");
    m_heading->setText(minor ? ::tr(QStringLiteral("This account cannot finish self-registration."))
                             : ::tr(QStringLiteral("Your session ended.")));
    m_line->setText(minor ? ::tr(QStringLiteral(
                        "A parent or guardian must add a child from their family account."))
                          : ::tr(QStringLiteral("Sign in again to continue securely.")));
    m_button->setText(::tr(QStringLiteral("Sign in again")));
}

// ---------------------------------------------------------------------------------------------
// The page

ProfileCompletionPage::ProfileCompletionPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_flow(std::make_shared<ProfileCompletion>(controller))
{
    setObjectName(QStringLiteral("profile-completion-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = plainScrollArea(this);
    outer->addWidget(m_scroll);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 12, 24, 32);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(columnWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    centre->addWidget(column);
    m_scroll->setWidget(holder);

    auto* header = new QWidget(column);
    m_header = new QVBoxLayout(header);
    m_header->setContentsMargins(0, 0, 0, 0);
    // This row must stay the first item of m_header, because renderHeader() fetches item 0 and
    // casts it to a QHBoxLayout to put the brand in.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_header->addLayout(row);
    m_language = iconButton(Icons::language, QStringLiteral("completion-language"), header);
    connect(m_language, &QToolButton::clicked, this, [this] {
        popUpLanguageMenu(m_language, m_controller, QStringLiteral("completion-language"));
    });
    m_signOut = iconButton(Icons::logout, QStringLiteral("completion-sign-out"), header);
    connect(m_signOut, &QToolButton::clicked, this, [this] { signOut(); });
    row->addStretch();
    row->addWidget(m_language);
    row->addWidget(m_signOut);
    m_column->addWidget(header);
    m_column->addSpacing(36);
    // The header and the gap are items 0 and 1, so this stretch starts out as item 2. render()
    // inserts the content at index 2, in front of it; another item added above would shift that
    // index.
    m_column->addStretch();

    connect(&controller, &AppController::changed, this, &ProfileCompletionPage::render);
    render();
}

void ProfileCompletionPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after being hidden, but the hold and the
    // first load belong to the first time only.
    if (m_started)
        return;
    m_started = true;
    // Taken before the load starts, because load() may already give it back through
    // releaseProfileCompletion(). The other release is in submit().
    m_controller.holdProfileCompletion();
    load();
}

void ProfileCompletionPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A redraw rebuilds the whole content, so it happens only when the width crosses 640: going
    // from 700 to 650 does nothing, going from 640 to 639 does.
    if (m_wide != (width() >= 640))
        render();
}

// Asked after a wait, along with the page's own existence, before a result is used: an answer that
// belongs to a flow no longer current must not change the page.
bool ProfileCompletionPage::current() const
{
    return m_flow->isCurrent();
}

void ProfileCompletionPage::record(std::exception_ptr failure)
{
    // Only stores the failure. The callers redraw afterwards, once they have also settled the busy
    // or loading flag.
    m_failure = std::move(failure);
}

void ProfileCompletionPage::unmark(const std::string& key)
{
    m_marked.erase(key);
}

QCoro::Task<void> ProfileCompletionPage::load()
{
    QPointer<ProfileCompletionPage> self(this);
    // A reference of the coroutine's own, so the flow outlives the wait even if the page, which
    // holds the other one, is destroyed meanwhile.
    const std::shared_ptr<ProfileCompletion> flow = m_flow;
    m_loading = true;
    m_failure = nullptr;
    render();
    try {
        QCoro::Task<Json> reading = flow->read();
        co_await std::move(reading);
        if (!self || !current())
            co_return;
        // Thrown to reach the handler below, so a read that leaves no record is treated like a
        // failed one. As there is no record, form() then offers to try again.
        if (!flow->onboarding())
            throw ApiFailure("completion_unavailable", 502);
        if (flow->onboarding()->complete()) {
            // When the service itself raised the gate, a complete profile does not explain it, so
            // the hold stays and recovery() asks for a new sign-in.
            if (m_controller.serviceRaisedGate()) {
                m_completedWhileGated = true;
                m_loading = false;
                render();
            } else {
                // The root view replaces this page.
                m_controller.releaseProfileCompletion(flow->owner(), flow->epoch());
            }
            co_return;
        }
        // The form is drawn before the countries are fetched, so the other details can be filled
        // in while that list is on its way.
        m_loading = false;
        render();
        if (contains(flow->onboarding()->missing(), "country")) {
            // A failed request ends in m_countryFailure inside loadCountries(), not in the handler
            // below, so it shows at the country section and not as a failure of the whole page.
            QCoro::Task<void> countries = loadCountries();
            co_await std::move(countries);
        }
    } catch (...) {
        if (self && current()) {
            record(std::current_exception());
            m_loading = false;
            render();
        }
    }
}

QCoro::Task<void> ProfileCompletionPage::loadCountries()
{
    QPointer<ProfileCompletionPage> self(this);
    // The flag goes up and the old failure goes away before the redraw, so the section shows the
    // progress bar and the country button is disabled.
    m_countriesLoading = true;
    m_countryFailure = nullptr;
    render();
    try {
        QCoro::Task<Json> request
            = m_controller.api().request("GET", "/policy/countries", ApiRequest().withoutAuth());
        const Json reply = co_await std::move(request);
        if (!self || !current())
            co_return;
        // A reply of another shape is turned into a failure, so that it is not mistaken for an
        // empty list, which form() words differently.
        if (!reply.is_array())
            throw ApiFailure("invalid_response", 502);
        // Exactly two capital letters: "GB" passes, while "gb" and "GBR" do not. Static, so the
        // pattern is compiled once.
        static const QRegularExpression code(QStringLiteral("^[A-Z]{2}$"));
        Json open = Json::array();
        for (const Json& country : objects(reply)) {
            const Json& name = valueAt(country, "display_name");
            const std::optional<std::string> key = stringAt(country, "code");
            // An entry needs all of these: open, a well-formed code and a name that is text. One
            // that lacks any of them is left out without failing the rest.
            if (valueAt(country, "is_open") == true && key && code.match(qstr(*key)).hasMatch()
                && name.is_string())
                open.push_back(country);
        }
        // Assigned only after the whole reply has been gone through, so a failure on the way
        // leaves the earlier list as it was.
        m_countries = std::move(open);
    } catch (...) {
        if (!self || !current())
            co_return;
        m_countryFailure = std::current_exception();
    }
    m_countriesLoading = false;
    render();
}

QCoro::Task<void> ProfileCompletionPage::submit(bool verify)
{
    // Nothing is sent while another step runs, for a flow that is no longer current or before a
    // record was read. The last test also protects the uses of onboarding() below.
    if (m_busy || !current() || !m_flow->onboarding())
        co_return;
    Json values = Json::object();
    // Only the details chosen on this page go in, the date as ISO text such as "2001-02-03". A
    // verification builds the object too but does not send it.
    if (m_birthDate)
        values["date_of_birth"] = utf8(m_birthDate->toString(Qt::ISODate));
    if (m_gender)
        values["gender_self_declared"] = utf8(*m_gender);
    if (m_country)
        values["country"] = utf8(*m_country);
    // A verification sends no details, so it skips this check. Otherwise, with date_of_birth and
    // country missing and only the date chosen, `values` lacks country: that key is marked and the
    // function returns without sending.
    if (!verify) {
        m_marked.clear();
        for (const std::string& key : m_flow->onboarding()->missing()) {
            if (!values.contains(key))
                m_marked.insert(key);
        }
        if (!m_marked.empty()) {
            render();
            // Goes through missing() again to take the first marked key in that order. The break
            // keeps later marked sections from moving the view on.
            for (const std::string& key : m_flow->onboarding()->missing()) {
                if (!m_marked.count(key))
                    continue;
                if (QWidget* first
                    = findChild<QWidget*>(QStringLiteral("completion-section-") + qstr(key)))
                    m_scroll->ensureWidgetVisible(first);
                break;
            }
            co_return;
        }
    }

    QPointer<ProfileCompletionPage> self(this);
    const std::shared_ptr<ProfileCompletion> flow = m_flow;
    m_busy = true;
    m_failure = nullptr;
    render();
    // Remembers the case for after the try block, because C++ does not allow co_await inside a
    // catch handler.
    bool minor = false;
    try {
        QCoro::Task<Json> sending = verify ? flow->verify() : flow->submit(values);
        co_await std::move(sending);
        // Returns with m_busy still set, so the buttons stay disabled until the page is gone and
        // the details cannot be sent twice. If the flow is no longer current, control falls
        // through and the page is unlocked again.
        if (self && current()) {
            // The root view replaces this page.
            m_controller.releaseProfileCompletion(flow->owner(), flow->epoch());
            co_return;
        }
    } catch (const ApiFailure& failure) {
        // This refusal is not recorded as a failure. It sets m_minor, which locks the form for
        // good, and leads to sign-in below.
        if (failure.code() == "minor_self_registration_blocked") {
            minor = self && current();
            if (minor)
                m_minor = true;
        } else if (self) {
            record(std::current_exception());
            // Marks the fields that the service names: for "country" and "nickname" only country
            // is marked, since the other has no section here. Entries that are not text are
            // skipped as well.
            for (const Json& field : valueAt(failure.details(), "fields")) {
                if (field.is_string() && contains(detailOrder, field.get<std::string>()))
                    m_marked.insert(field.get<std::string>());
            }
        }
    } catch (...) {
        if (self)
            record(std::current_exception());
    }
    // recoverSignIn() clears m_failure and sets the busy flag itself. If it returns with the page
    // still there, the lines below lower the flag again and show the failure it may have recorded.
    if (minor) {
        QCoro::Task<void> recovering = recoverSignIn();
        co_await std::move(recovering);
    }
    if (!self)
        co_return;
    m_busy = false;
    render();
    // The failure stands above the details, out of sight of the button that was pressed.
    if (m_failure) {
        if (auto* message = findChild<QWidget*>(QStringLiteral("completion-failure")))
            scrollIntoView(message, 16);
    }
}

QCoro::Task<void> ProfileCompletionPage::recoverSignIn()
{
    QPointer<ProfileCompletionPage> self(this);
    m_busy = true;
    m_failure = nullptr;
    render();
    try {
        // "minor" is the same word that ProfileCompletionNotice::render() tests for. Without
        // m_minor no notice is passed on.
        const std::optional<QString> notice
            = m_minor ? std::optional(QStringLiteral("minor")) : std::nullopt;
        QCoro::Task<void> leaving = m_controller.backToSignIn(notice);
        co_await std::move(leaving);
    } catch (const ApiFailure&) {
        if (self)
            record(std::current_exception());
    } catch (...) {
        // Whatever is not an ApiFailure is recorded under this code because recovery() shows only
        // certain codes outside its storage and verification stages; the bare exception would stay
        // hidden there.
        if (self)
            record(std::make_exception_ptr(ApiFailure("storage_unavailable", 0)));
    }
    if (!self)
        co_return;
    m_busy = false;
    render();
}

QCoro::Task<void> ProfileCompletionPage::signOut()
{
    QPointer<ProfileCompletionPage> self(this);
    // There is no test for a running step here: renderHeader() disables the sign-out button while
    // m_busy is set, and that is what keeps the two apart.
    m_busy = true;
    m_failure = nullptr;
    render();
    try {
        QCoro::Task<void> leaving = m_controller.logout();
        co_await std::move(leaving);
    } catch (...) {
        if (self)
            record(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    render();
}

QCoro::Task<void> ProfileCompletionPage::date()
{
    QPointer<ProfileCompletionPage> self(this);
    BirthDateOptions options;
    options.openOnYears = true;
    options.help = ::tr(QStringLiteral("Date of birth"));
    QCoro::Task<std::optional<QDate>> picking
        = pickBirthDate(this, m_birthDate, QStringLiteral("completion-dob"), options);
    const std::optional<QDate> picked = co_await std::move(picking);
    // A cancelled picker gives no date, and the earlier choice then stays, together with any mark
    // on the section.
    if (!self || !current() || !picked)
        co_return;
    m_birthDate = picked;
    unmark("date_of_birth");
    render();
}

QCoro::Task<void> ProfileCompletionPage::chooseCountry()
{
    Navigator* navigator = Navigator::of(this);
    // Tested before the picker is created, as without a navigator nothing would take the new
    // widget over.
    if (!navigator)
        co_return;
    QPointer<ProfileCompletionPage> self(this);
    SheetOptions options;
    options.maxWidth = 560;
    options.maxHeightFactor = 0.85;
    // The list scrolls inside, so the sheet takes its full height rather than the list's.
    options.heightFactor = 0.85;
    // The picker takes the list and the choice by value, so a reload of the countries while the
    // sheet is open does not change what it shows.
    QCoro::Task<Json> opened
        = navigator->openSheet(new CountryPicker(m_countries, m_country), options);
    const Json chosen = co_await std::move(opened);
    // A picked row closes the sheet with its code as text. The close button passes no value, so
    // the result is not text and the earlier country stays.
    if (!self || !current() || !chosen.is_string())
        co_return;
    m_country = qstr(chosen.get<std::string>());
    unmark("country");
    render();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ProfileCompletionPage::renderHeader()
{
    // Recorded here for resizeEvent(), which compares against the width class last drawn. Below
    // 640 the side margins shrink from 24 to 16 and the brand loses its wordmark.
    m_wide = width() >= 640;
    if (auto* holder = m_scroll->widget())
        holder->layout()->setContentsMargins(m_wide ? 24 : 16, 12, m_wide ? 24 : 16, 32);
    // Deleted at once and not later, so that the old brand has left the row before the new one
    // goes in at its start. No handler of its own can be running, as it has none connected here.
    delete m_brand;
    BrandOptions mark;
    mark.size = 30;
    mark.wordmark = m_wide;
    mark.wordmarkSize = 16;
    m_brand = brand(mark);
    static_cast<QHBoxLayout*>(m_header->itemAt(0)->layout())->insertWidget(0, m_brand);
    m_language->setToolTip(::tr(QStringLiteral("Language")));
    m_signOut->setToolTip(::tr(QStringLiteral("Sign out")));
    m_signOut->setEnabled(!m_busy);
}

// Builds the content anew each time, so the widgets hold no state of their own: what the user
// chose lives in m_birthDate, m_gender and m_country and survives the redraw.
void ProfileCompletionPage::render()
{
    renderHeader();
    // Any one of the three replaces the form with the recovery view, so no details can be entered
    // or sent from then on. Loading comes first, whatever the others say.
    const bool locked = m_flow->locked() || m_completedWhileGated || m_minor;
    QWidget* content = m_loading ? loadingView() : locked ? recovery() : form();
    if (m_content) {
        // Often the caller is a click handler of a button inside this very content, such as a
        // gender chip, so it must not be destroyed before that handler returns. Hiding it keeps it
        // out of sight until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    // Below the header and its gap, before the closing stretch.
    m_column->insertWidget(2, m_content);
    m_content->show();
}

QWidget* ProfileCompletionPage::loadingView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("completion-loading"));
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new ProgressIndicator, 0, Qt::AlignHCenter);
    QLabel* line = plainLine(::tr(QStringLiteral("Preparing your profile…")), view);
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    return view;
}

QWidget* ProfileCompletionPage::section(const std::string& key, const QString& title,
    QWidget* control, std::optional<QString> hint, QWidget* below)
{
    auto* view = new QWidget;
    // submit() looks sections up by this name to scroll to the first one left open, so the prefix
    // must be the same there.
    view->setObjectName(QStringLiteral("completion-section-") + qstr(key));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(plainLine(title, view, true, 14));
    layout->addWidget(control);
    if (below)
        layout->addWidget(below);
    if (hint)
        layout->addWidget(smallLine(*hint, QStringLiteral("completion-hint-") + qstr(key), view));
    // The mark comes from submit() and goes when a value is chosen, which calls unmark() and
    // redraws.
    if (m_marked.count(key)) {
        QLabel* required = smallLine(::tr(QStringLiteral("This field is required")),
            QStringLiteral("completion-required-") + qstr(key), view);
        themedForeground(required, &ColorScheme::error);
        required->setAccessibleName(required->text());
        layout->addWidget(required);
        // Announced as soon as it appears, as a live region would be.
        QTimer::singleShot(0, required, [required] {
            // Runs from the event loop, when the section has its place in the page. The label is
            // the timer's context, so if a redraw deletes it first the announcement is dropped.
            QAccessibleEvent alert(required, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        });
    }
    return view;
}

QWidget* ProfileCompletionPage::form()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("completion-form"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    auto* intro = new QVBoxLayout;
    intro->setSpacing(8);
    intro->addWidget(heading(::tr(QStringLiteral("Finish your profile")), std::nullopt, 24));
    intro->addWidget(plainLine(::tr(QStringLiteral("A few details before you continue.")), view));
    layout->addLayout(intro);

    // Hides the method of the same name within this function. It is a reference to the flow's
    // optional record, empty until a read has succeeded.
    const auto& record = m_flow->onboarding();
    if (m_failure) {
        // Without a record the failure came from reading the profile, and load() is offered again.
        // With one, the details are still on the page and the save button serves as the retry.
        const bool unread = !record;
        std::function<void()> retry;
        if (unread && !m_busy)
            retry = [this] { load(); };
        auto* message = new StateMessage(m_failure, retry,
            unread ? std::optional(::tr(QStringLiteral("Could not check your profile.")))
                   : std::nullopt);
        message->setObjectName(QStringLiteral("completion-failure"));
        layout->addWidget(message);
    }
    // With no record the list is empty, so neither the sections nor the save button appear and the
    // failure stands alone under the introduction.
    const std::vector<std::string> missing
        = record ? record->missing() : std::vector<std::string>();

    if (contains(missing, "date_of_birth")) {
        const QString label = m_birthDate
            ? formatDay(m_birthDate->year(), m_birthDate->month(), m_birthDate->day(),
                m_controller.languageCode(), QStringLiteral("yMMMd"))
            : ::tr(QStringLiteral("Choose your date of birth"));
        QPushButton* button = keyedButton(
            label, QStringLiteral("completion-dob"), QStringLiteral("outlined"), view);
        button->setIcon(glyphIcon(glyph(u"calendar_today"), palette().color(QPalette::ButtonText)));
        button->setEnabled(!m_busy);
        connect(button, &QPushButton::clicked, this, [this] { date(); });
        layout->addWidget(section("date_of_birth", ::tr(QStringLiteral("Date of birth")), button,
            ::tr(QStringLiteral("Used to check eligibility. Never shown publicly."))));
    }
    if (contains(missing, "gender_self_declared")) {
        auto* chips = new ChipRow(nullptr, 8);
        // The first of each pair is the value kept in m_gender and sent to the service, the second
        // the text to translate. Changing a label is harmless, changing a key alters the request.
        const std::pair<const char*, const char*> genders[]
            = {{"female", "Female"}, {"male", "Male"}, {"unspecified", "Prefer not to say"}};
        for (const auto& [key, label] : genders) {
            const QString gender = QString::fromLatin1(key);
            QPushButton* chip = choiceChip(QStringLiteral("completion-gender-") + gender);
            setChipText(chip, ::tr(QString::fromLatin1(label)));
            chip->setChecked(m_gender == gender);
            chip->setEnabled(!m_busy);
            connect(chip, &QPushButton::clicked, this, [this, gender] {
                // The chips are not grouped. The redraw creates them again and checks the one
                // equal to m_gender, which is how the earlier choice loses its check.
                m_gender = gender;
                unmark("gender_self_declared");
                render();
            });
            chips->add(chip);
        }
        layout->addWidget(
            section("gender_self_declared", ::tr(QStringLiteral("Gender")), chips, std::nullopt));
    }
    if (contains(missing, "country")) {
        QString label = ::tr(QStringLiteral("Choose your country"));
        // The label changes only if the chosen code is still in the list. After a reload without
        // it the prompt shows again, though m_country keeps its value.
        for (const Json& country : m_countries) {
            if (m_country && qstr(textOf(country["code"])) == *m_country)
                label = countryName(country);
        }
        QPushButton* button = keyedButton(
            label, QStringLiteral("completion-country"), QStringLiteral("outlined"), view);
        button->setIcon(glyphIcon(Icons::publicGlobe, palette().color(QPalette::ButtonText)));
        button->setEnabled(!m_busy && !m_countriesLoading && !m_countries.empty());
        connect(button, &QPushButton::clicked, this, [this] { chooseCountry(); });
        QWidget* below = nullptr;
        // While the list loads there is a progress bar; after a failure or an empty reply there is
        // a message, with a retry unless a step is running. A list with entries needs neither.
        if (m_countriesLoading) {
            below = thinProgressBar(QStringLiteral("completion-countries-loading"));
        } else if (m_countryFailure || m_countries.empty()) {
            std::function<void()> retry;
            if (!m_busy)
                retry = [this] { loadCountries(); };
            below = new StateMessage(m_countryFailure, retry,
                m_countryFailure ? ::tr(QStringLiteral("Could not load countries."))
                                 : ::tr(QStringLiteral("No countries available right now.")));
            below->setObjectName(QStringLiteral("completion-countries-message"));
        }
        layout->addWidget(
            section("country", ::tr(QStringLiteral("Country")), button, std::nullopt, below));
    }
    if (!missing.empty()) {
        QPushButton* save = primaryButton(
            m_busy ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save and continue")),
            QStringLiteral("completion-submit"), view);
        // The list matters only when the country is asked for: with just the gender missing, the
        // button works even if no countries could be loaded.
        const bool countryReady
            = !contains(missing, "country") || (!m_countriesLoading && !m_countries.empty());
        save->setEnabled(!m_busy && countryReady);
        connect(save, &QPushButton::clicked, this, [this] { submit(); });
        layout->addWidget(save);
    }
    return view;
}

QWidget* ProfileCompletionPage::recovery()
{
    using Stage = ProfileCompletionStage;
    // The flow's stage tells how far the submission got. It is tested before the page's own flags
    // below, because only its first two cases can still be finished here; the others go back to
    // sign-in.
    const Stage stage = m_flow->stage();
    struct Case
    {
        // The texts are kept as untranslated keys and pass through tr() when the labels are
        // filled, so the choice below does not depend on the language.
        const char* heading;
        const char* body;
        const char* button;
        bool verify;
    };
    Case chosen;
    if (stage == Stage::storage) {
        chosen = {"Finish saving your sign-in",
            "Your profile was received. Save your new sign-in securely before continuing.",
            "Save sign-in", true};
    } else if (stage == Stage::verification) {
        chosen = {"Verify your profile",
            "Your sign-in is saved. Check your profile before continuing.", "Verify your profile",
            true};
    } else if (m_completedWhileGated) {
        chosen = {"Sign in again", "Your profile is complete, but access could not be confirmed.",
            "Sign in again", false};
    } else if (m_minor) {
        chosen = {"This account cannot finish self-registration.",
            "A parent or guardian must add a child from their family account.", "Sign in again",
            false};
    } else {
        // The remaining case: the details may or may not have arrived. Sending them again is not
        // offered; a new sign-in reads the profile afresh.
        chosen = {"We could not confirm the result.",
            "Sign in again to check your profile. We will not resend these details.",
            "Sign in again", false};
    }

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("completion-recovery"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const char16_t symbol = stage == Stage::storage ? Icons::lock : glyph(u"manage_accounts");
    layout->addWidget(
        themedIconLabel(symbol, 48, &ColorScheme::primary), 0, Qt::AlignLeft);
    QLabel* title = heading(::tr(QString::fromUtf8(chosen.heading)), std::nullopt, 26);
    title->setObjectName(QStringLiteral("completion-recovery-heading"));
    layout->addWidget(title);
    QLabel* body = plainNote(QStringLiteral("completion-recovery-body"), view);
    body->setText(::tr(QString::fromUtf8(chosen.body)));
    layout->addWidget(body);

    // Decides whether the failure adds anything to the text above. In the two stages that can be
    // retried here it does; otherwise only two codes are shown, and the rest are already covered
    // by the heading.
    const bool shownFailure = [&] {
        if (!m_failure)
            return false;
        if (stage == Stage::storage || stage == Stage::verification)
            return true;
        try {
            // The type behind an exception_ptr can be examined only by throwing it again, so the
            // two handlers below serve as the type test.
            std::rethrow_exception(m_failure);
        } catch (const ApiFailure& failure) {
            return failure.code() == "storage_unavailable" || failure.code() == "session_changed";
        } catch (...) {
            return false;
        }
    }();
    if (shownFailure) {
        // Gets no retry of its own, since the button below already repeats the step.
        auto* message = new StateMessage(m_failure, {},
            stage == Stage::verification
                ? std::optional(::tr(QStringLiteral("Could not check your profile.")))
                : std::nullopt);
        message->setObjectName(QStringLiteral("completion-recovery-failure"));
        layout->addWidget(message);
    }

    QPushButton* action = primaryButton(
        m_busy ? ::tr(QStringLiteral("Saving…")) : ::tr(QString::fromUtf8(chosen.button)),
        QStringLiteral("completion-recovery-action"), view);
    action->setEnabled(!m_busy);
    // Copied out of the local `chosen`, which is gone by the time the button is clicked.
    const bool verify = chosen.verify;
    connect(action, &QPushButton::clicked, this, [this, verify] {
        if (verify)
            submit(true);
        else
            recoverSignIn();
    });
    layout->addWidget(action);
    return view;
}

// ---------------------------------------------------------------------------------------------
// The country picker

CountryPicker::CountryPicker(Json countries, std::optional<QString> chosen, QWidget* parent)
    : QWidget(parent)
    , m_countries(std::move(countries))
    , m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("country-picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 0);
    auto* top = new QHBoxLayout;
    m_title = plainLine(QString(), this, true, 22);
    top->addWidget(m_title, 1);
    m_close = iconButton(Icons::close, QStringLiteral("country-picker-close"), this);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this);
    });
    top->addWidget(m_close);
    layout->addLayout(top);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("country-picker-search"));
    m_search->addAction(
        glyphIcon(Icons::search, palette().color(QPalette::Text)), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Trimmed and in lower case because matching() lowers only the countries' words and
        // compares the query as it comes.
        m_query = text.trimmed().toLower();
        render();
    });
    layout->addWidget(m_search);
    // Some two hundred countries are far taller than the sheet: the rows scroll under the title
    // and the search field, each at its own height.
    auto* scroll = plainScrollArea(this);
    scroll->setObjectName(QStringLiteral("country-picker-scroll"));
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The rows sit in a widget of their own inside the scroll area, so the title and the search
    // field above stay put while they move.
    scroll->setWidget(rows);
    // The scroll area fills what it holds; the sheet's surface must show through.
    rows->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    render();
}

Json CountryPicker::matching(const Json& countries, const QString& query)
{
    Json listed = Json::array();
    for (const Json& country : countries) {
        // Joins name and code, so "Norway" with "NO" becomes "norway no" and is found by "way" as
        // well as by "no". An empty query is contained in any text and lists all the countries.
        const QString words
            = (countryName(country) + QLatin1Char(' ') + qstr(textOf(valueAt(country, "code"))))
                  .toLower();
        if (words.contains(query))
            listed.push_back(country);
    }
    return listed;
}

void CountryPicker::render()
{
    m_title->setText(::tr(QStringLiteral("Choose your country")));
    m_close->setToolTip(::tr(QStringLiteral("Close")));
    m_search->setPlaceholderText(::tr(QStringLiteral("Search countries")));
    m_search->setAccessibleName(m_search->placeholderText());
    // takeAt() hands the item over, so it is deleted here, while its widget needs a deletion of
    // its own. The closing stretch is an item without a widget, hence the test.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const Json listed = matching(m_countries, m_query);
    if (listed.empty()) {
        QLabel* none = plainNote(QStringLiteral("country-picker-empty"), this);
        none->setText(::tr(QStringLiteral("No countries found.")));
        m_rows->addWidget(none);
        none->show();
        m_rows->addStretch(1);
        return;
    }
    for (const Json& country : listed) {
        const QString code = qstr(textOf(country["code"]));
        // Compares an optional with a code: with no earlier choice it is false for each row, and
        // none is checked or gets the tick.
        const bool selected = m_chosen == code;
        auto* row = new QPushButton(this);
        row->setObjectName(QStringLiteral("country-") + code);
        row->setProperty("variant", QStringLiteral("text"));
        row->setCheckable(true);
        row->setChecked(selected);
        // A list row: the name and its code stand at the start edge, not centred as a button's,
        // and the two lines take their own height (the theme's text button is one line high).
        row->setStyleSheet(
            QStringLiteral("text-align: left; min-height: 40px; padding: 8px 12px;"));
        // A name such as "Ceuta & Melilla" is shown as written, not taken for a shortcut.
        row->setText(buttonText(countryName(country) + QLatin1Char('\n') + code));
        if (selected)
            row->setIcon(glyphIcon(glyph(u"check"), palette().color(QPalette::Highlight)));
        connect(row, &QPushButton::clicked, this, [this, code] {
            // Closes with the code as text, which is the form chooseCountry() takes for a choice;
            // the row's displayed name is not passed back.
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, utf8(code));
        });
        m_rows->addWidget(row);
        // Shown with the list it belongs to, not a turn of the event loop later.
        row->show();
    }
    // A short list stands at the top rather than spread over the sheet.
    m_rows->addStretch(1);
}

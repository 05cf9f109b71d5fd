/*
 * Lets the user pick a recorded prayer milestone of one day, style a card for it, and post it,
 * save it as a picture or share it outside. load() fetches the day's offers and the sharing
 * setting; selected() narrows the offers by mode, choices and detail switches. Input handlers
 * change members and call render(), which derives the widgets' state from them and rebuilds the
 * card when its look changes. Writes and exports hold m_busy while they wait, and an open write
 * outcome sets m_unconfirmed, which locks the panel for good.
 */
#include "screens/salah_share.h"

#include "core/controller.h"
#include "core/date_text.h"
#include "core/errors.h"
#include "core/instant.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/salah_export.h"
#include "core/save_port.h"
#include "core/share_port.h"
#include "core/strings.h"
#include "screens/salah/salah_form_parts.h"
#include "widgets/button_icons.h"
#include "widgets/common.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/failure_text.h"
#include "widgets/form_controls.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/salah_dashboard.h"
#include "widgets/salah_share_card.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Choice = std::pair<const char*, const char16_t*>;

// In these tables the first text is the value held in a member, and for some of them sent to the
// service; the second is the English label, translated when shown. Changing a first text therefore
// changes stored values and object names, not just wording.
const Choice modes[] = {{"one", u"One Salah"}, {"day", u"Whole day"}, {"custom", u"Custom"},
    {"voluntary", u"Voluntary prayer"}};
const Choice audiences[] = {{"global", u"Everyone"}, {"private", u"Only me"},
    {"family", u"Family"}, {"mosque", u"Mosque"}, {"city", u"City"}, {"country", u"Country"}};
const Choice formats[] = {{"facebook", u"Facebook"}, {"card", u"Card"}};
const Choice drawnStyles[] = {{"plain", u"Sage minimal"}, {"night", u"Indigo night"},
    {"dawn", u"Terracotta dusk"}, {"emerald", u"Emerald heritage"}};
// "emerald" is in both style tables. The background handler in build() relies on that when it
// resets the style.
const Choice photoStyles[] = {{"sand", u"Courtyard photo"}, {"emerald", u"Emerald heritage"}};
const Choice backgrounds[] = {{"illustration", u"Art"}, {"picture", u"Photo"}};
const Choice placements[] = {{"above", u"Above"}, {"inside", u"Inside"}, {"below", u"Below"}};
const Choice alignments[]
    = {{"left", u"Align left"}, {"center", u"Align centre"}, {"right", u"Align right"}};

QString translated(const char16_t* english)
{
    return ::tr(QString::fromUtf16(english));
}

// "Facebook" is a name and stays as it is.
QString choiceLabel(const Choice& choice)
{
    const QString english = QString::fromUtf16(choice.second);
    return english == QLatin1String("Facebook") ? english : ::tr(english);
}

// Refills a menu at each render, so the signal blocker keeps clear() and setCurrentIndex() from
// announcing changes the user did not make. findData() gives -1 for a value the table lacks, and
// max() turns that into entry 0; the member behind the menu is not corrected.
template <std::size_t N>
void fill(DropDown* menu, const Choice (&choices)[N], const QString& current)
{
    const QSignalBlocker quiet(menu);
    menu->clear();
    for (const Choice& choice : choices)
        menu->addItem(choiceLabel(choice), QString::fromLatin1(choice.first));
    menu->setCurrentIndex(std::max(0, menu->findData(current)));
}

// Moves the field into a new box with its caption. The field's parentWidget() is then that box,
// which render() uses to show, hide and reorder the mode menu together with its label.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* text = new QLabel(label, box);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(text);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// A checkable button flips its own state when pressed. render() sets the checked state again from
// the members, so pressing the chip that is already chosen leaves it on.
QPushButton* chip(const QString& text, const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(text), parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("chip"));
    button->setCheckable(true);
    return button;
}

} // namespace

// The order at the end matters: build() creates what render() touches, and load() calls render()
// itself before its first wait. The task load() returns is not awaited; it goes on by itself and
// checks that the widget still exists.
SalahShare::SalahShare(AppController& controller, QString day, std::optional<QString> prayer,
    bool voluntary, SharePort* share, SavePort* save, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_input(day)
    , m_prayer(std::move(prayer))
    , m_day(std::move(day))
    , m_mode(voluntary ? QStringLiteral("voluntary") : QStringLiteral("one"))
{
    setObjectName(QStringLiteral("salah-share"));
    // A null port is replaced by one owned through the unique_ptr. A port passed in is held by raw
    // pointer and never deleted here, so the caller must keep it alive as long as this widget.
    if (!share) {
        m_ownShare = std::make_unique<PortalSharePort>(this);
        share = m_ownShare.get();
    }
    if (!save) {
        m_ownSave = std::make_unique<DialogSavePort>(this);
        save = m_ownSave.get();
    }
    m_share = share;
    m_save = save;
    m_shareAvailable = m_share->available();
    build();
    render();
    load();
}

SalahShare::~SalahShare() = default;

// Created at the first call, which comes from load(), and the same object afterwards. Coroutines
// that need it across waits take a copy named guard, so their requests do not depend on this
// widget's member.
const FeedSession& SalahShare::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

// The offer that would be shared right now, or none. It is computed from the current members at
// each call, so a caller that waits must keep its own copy, as post() does.
std::optional<Json> SalahShare::selected() const
{
    SalahOfferChoices choices = m_switches;
    choices.chosen = m_chosen;
    choices.custom = m_custom;
    return selectSalahOffer(m_offers, utf8(m_day), utf8(m_mode), choices);
}

// The whole day's offer under default choices. It ignores the mode and the detail switches, so it
// tells which prayers the day holds, not what is about to be shared.
std::optional<Json> SalahShare::dayOffer() const
{
    return selectSalahOffer(m_offers, utf8(m_day), "day");
}

// True while consent is still missing, not when it has been given. "Only me" needs none; for every
// other audience the account's sharing setting must be on.
bool SalahShare::consent() const
{
    return m_visibility != QLatin1String("private") && !m_sharingAllowed;
}

// Custom combines prayers out of the whole-day offer, so a prayer counts only if that offer
// contains it. In the other modes the prayer must have an offer of its own.
bool SalahShare::usable(const std::string& prayer) const
{
    if (m_mode == QLatin1String("custom")) {
        const auto offer = dayOffer();
        if (!offer)
            return false;
        const auto prayers = sharedPrayers(*offer);
        return std::find(prayers.begin(), prayers.end(), prayer) != prayers.end();
    }
    SalahOfferChoices choices;
    choices.chosen = prayer;
    return selectSalahOffer(m_offers, utf8(m_day), "one", choices).has_value();
}

// Serialises everything the card is drawn from into one key. renderCard() skips the rebuild while
// the key is unchanged, and facebook() reuses an uploaded picture under the same key. A new
// setting that alters the card must be added here, or the old card stays on screen and an old
// picture is shared.
std::string SalahShare::look() const
{
    const auto selection = selected();
    const std::optional<Json> account = m_controller.account();
    // One branch yields a temporary, so the conditional makes a copy, and binding it to the const
    // reference keeps that copy alive to the end of the function.
    const Json& name = account ? valueAt(*account, "display_name") : Json();
    return dumpJson(Json::array({selection.value_or(Json()),
        utf8(m_caption ? m_caption->toPlainText() : QString()), m_showCaption, utf8(m_skin),
        utf8(m_background), m_panelOpacity, utf8(m_format), utf8(m_captionAlign),
        utf8(m_captionPlacement), utf8(m_controller.languageCode()),
        name.is_string() ? name : Json()}));
}

// Creates each lasting widget once and connects it; the voluntary chips and the card are made
// later. Nothing here may reach render() before m_frame is set near the end, which is why initial
// values are set before their handlers are connected. The audience, consent and card widgets are
// given a parent but no place in the column: render() lays them out when it orders the controls.
void SalahShare::build()
{
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    m_progress = new ProgressIndicator(36, m_body);
    m_progress->setObjectName(QStringLiteral("salah-share-loading"));
    m_column->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_message = new MessageSlot(m_body);
    m_column->addWidget(m_message);
    m_unconfirmedText = plainNote(QStringLiteral("salah-share-unconfirmed"), m_body);
    m_column->addWidget(m_unconfirmedText);

    m_controls = new QWidget(m_body);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    m_column->addWidget(m_controls);

    // What to share: chips on the desktop, a drop-down on the phone.
    m_modeChips = new QWidget(m_controls);
    auto* modeRow = new ChipRow(m_modeChips);
    auto* modeBox = new QVBoxLayout(m_modeChips);
    modeBox->setContentsMargins(0, 0, 0, 0);
    modeBox->addWidget(modeRow);
    for (const Choice& choice : modes) {
        const QString value = QString::fromLatin1(choice.first);
        QPushButton* button
            = chip(choiceLabel(choice), QStringLiteral("salah-share-mode-") + value, modeRow);
        // Uses clicked, not toggled: render() calls setChecked() on these chips, and toggled would
        // call setMode() again from inside it.
        connect(button, &QPushButton::clicked, this, [this, value] { setMode(value); });
        modeRow->add(button);
    }
    controls->addWidget(m_modeChips);
    m_modeMenu = namedDropDown(QStringLiteral("salah-share-mode"), m_controls);
    // activated comes only from a user's pick, so refilling the menu in render() does not change
    // the mode.
    connect(m_modeMenu, &QComboBox::activated, this,
        [this](int index) { setMode(m_modeMenu->itemData(index).toString()); });
    controls->addWidget(labelled(translated(u"What to share"), m_modeMenu, m_controls));

    m_dayButton = new QPushButton(m_controls);
    m_dayButton->setObjectName(QStringLiteral("salah-share-day"));
    m_dayButton->setProperty("variant", QStringLiteral("outlined"));
    themedGlyphIcon(m_dayButton, glyph(u"calendar_today"), &ColorScheme::primary);
    connect(m_dayButton, &QPushButton::clicked, this, [this] { chooseDay(); });
    controls->addWidget(m_dayButton, 0, Qt::AlignLeft);

    m_prayerChips = new ChipRow(m_controls);
    for (const std::string& prayer : salahPrayerKeys()) {
        QPushButton* button = chip(::tr(qstr(salahName(prayer))),
            QStringLiteral("salah-share-prayer-") + qstr(prayer), m_prayerChips);
        connect(button, &QPushButton::clicked, this, [this, prayer] {
            if (m_mode == QLatin1String("custom")) {
                // erase() returns how many elements it removed, so 0 means the prayer was not in
                // the set and is added. With two prayers chosen, pressing one of them leaves the
                // other; pressing that as well leaves the set empty.
                if (!m_custom.erase(prayer))
                    m_custom.insert(prayer);
            } else {
                m_chosen = prayer;
            }
            render();
        });
        static_cast<ChipRow*>(m_prayerChips)->add(button);
        m_prayerButtons[prayer] = button;
    }
    controls->addWidget(m_prayerChips);
    m_voluntaryChips = new QWidget(m_controls);
    new QVBoxLayout(m_voluntaryChips);
    m_voluntaryChips->layout()->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(m_voluntaryChips);

    m_notRecorded = new MessageSlot(m_controls);
    controls->addWidget(m_notRecorded);

    // Audience and consent, placed before the card on the phone and after it on the desktop.
    m_audienceMenu = namedDropDown(QStringLiteral("salah-share-audience"), m_controls);
    fill(m_audienceMenu, audiences, m_visibility);
    connect(m_audienceMenu, &QComboBox::activated, this,
        [this](int index) { setVisibility(m_audienceMenu->itemData(index).toString()); });
    m_audience = labelled(translated(u"Who can see it?"), m_audienceMenu, m_controls);

    m_consent = new QWidget(m_controls);
    auto* consent = new QVBoxLayout(m_consent);
    consent->setContentsMargins(0, 0, 0, 0);
    QLabel* consentText = plainNote(QStringLiteral("salah-share-consent"), m_consent);
    consentText->setText(translated(u"Worship sharing is off. Enable it only if you want to share "
                                    u"your selected milestones."));
    consent->addWidget(consentText);
    m_enable = new QPushButton(translated(u"Enable sharing"), m_consent);
    m_enable->setObjectName(QStringLiteral("salah-share-enable"));
    m_enable->setProperty("variant", QStringLiteral("outlined"));
    connect(m_enable, &QPushButton::clicked, this, [this] { enable(); });
    consent->addWidget(m_enable, 0, Qt::AlignLeft);
    m_privateNote = plainNote(QStringLiteral("salah-share-private"), m_controls);
    m_privateNote->setText(
        translated(u"Only me stays private. Choose another audience to share to external apps."));

    m_cardHolder = new QWidget(m_controls);
    m_cardHolder->setObjectName(QStringLiteral("salah-share-card-boundary"));
    new QVBoxLayout(m_cardHolder);
    m_cardHolder->layout()->setContentsMargins(0, 0, 0, 0);

    // Details to include.
    m_detailsToggle = foldToggle(
        QStringLiteral("salah-share-details"), translated(u"Details to include"), m_controls);
    m_details = new QWidget(m_controls);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    // Ties a check box to a bool member through its address, which stays valid because the box
    // belongs to this widget. The box takes the member's value before the connection is made, so
    // building it does not call render().
    const auto toggle = [this, details](const char16_t* label, const QString& key, bool* value) {
        auto* box = new QCheckBox(buttonText(translated(label)), m_details);
        box->setObjectName(key);
        box->setChecked(*value);
        connect(box, &QCheckBox::toggled, this, [this, value](bool on) {
            *value = on;
            render();
        });
        details->addWidget(box);
        return box;
    };
    m_placeSwitch = toggle(u"Where you prayed", QStringLiteral("salah-share-place"),
        &m_switches.place);
    m_mosqueSwitch = toggle(u"At the mosque", QStringLiteral("salah-share-mosque"),
        &m_switches.mosque);
    m_congregationSwitch = toggle(u"In congregation", QStringLiteral("salah-share-congregation"),
        &m_switches.congregation);
    m_extrasSwitch = toggle(u"Sunnah & Nafl", QStringLiteral("salah-share-extras"),
        &m_switches.extras);
    m_timeSwitch = toggle(u"Actual prayer time & timing", QStringLiteral("salah-share-time"),
        &m_switches.time);
    m_captionSwitch = toggle(u"Personal message", QStringLiteral("salah-share-caption-switch"),
        &m_showCaption);
    connect(m_detailsToggle, &QPushButton::toggled, m_details, &QWidget::setVisible);

    m_caption = new TextBox(m_controls);
    followTypedDirection(m_caption);
    m_caption->setObjectName(QStringLiteral("salah-share-caption"));
    m_caption->setFixedHeight(m_caption->fontMetrics().lineSpacing() * 4 + 24);
    limitText(m_caption, nullptr, captionLimit);
    // Each edit renders. The caption is part of look(), so the card on screen follows the typing.
    connect(m_caption, &QPlainTextEdit::textChanged, this, [this] { render(); });
    m_captionBox = labelled(translated(u"Your own words"), m_caption, m_controls);

    // Appearance.
    m_appearanceToggle = foldToggle(
        QStringLiteral("salah-share-appearance"), translated(u"Appearance"), m_controls);
    m_appearance = new QWidget(m_controls);
    auto* appearance = new QVBoxLayout(m_appearance);
    appearance->setContentsMargins(0, 0, 0, 0);
    // Makes an empty menu; render() fills it, as the choice of style table depends on the current
    // background.
    const auto menu = [this, appearance](const char16_t* label, const QString& key) {
        DropDown* box = namedDropDown(key, m_appearance);
        appearance->addWidget(labelled(translated(label), box, m_appearance));
        return box;
    };
    m_formatMenu = menu(u"Format", QStringLiteral("salah-share-format"));
    m_styleMenu = menu(u"Style", QStringLiteral("salah-share-style"));
    m_backgroundMenu = menu(u"Background", QStringLiteral("salah-share-background"));
    m_placementMenu = menu(u"Message placement", QStringLiteral("salah-share-placement"));
    m_alignMenu = menu(u"Alignment", QStringLiteral("salah-share-align"));
    // The menu's value goes straight into the member behind the pointer, and render() redraws from
    // there. The background menu has its own handler because it must change a second member.
    const auto onChoice = [this](DropDown* box, QString* field) {
        connect(box, &QComboBox::activated, this, [this, box, field](int index) {
            *field = box->itemData(index).toString();
            render();
        });
    };
    onChoice(m_formatMenu, &m_format);
    onChoice(m_styleMenu, &m_skin);
    onChoice(m_placementMenu, &m_captionPlacement);
    onChoice(m_alignMenu, &m_captionAlign);
    connect(m_backgroundMenu, &QComboBox::activated, this, [this](int index) {
        m_background = m_backgroundMenu->itemData(index).toString();
        // "emerald" exists for both backgrounds, so the style is valid after either switch. If
        // "night" were kept on moving to "picture", the style menu would fall back to showing its
        // first entry while m_skin still said "night".
        m_skin = QStringLiteral("emerald");
        render();
    });
    auto* opacityLabel = new QLabel(translated(u"Panel opacity"), m_appearance);
    appearance->addWidget(opacityLabel);
    auto* opacityRow = new QHBoxLayout;
    m_opacity = new QSlider(Qt::Horizontal, m_appearance);
    m_opacity->setObjectName(QStringLiteral("salah-share-opacity"));
    // Steps of 0.05 from 0.65 to 0.95, held as whole percents.
    m_opacity->setRange(65, 95);
    m_opacity->setSingleStep(5);
    m_opacity->setPageStep(5);
    // Set before the handler below is connected, so it neither writes m_panelOpacity nor calls
    // render().
    m_opacity->setValue(85);
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
        // A drag can stop between steps, so the value is snapped to the nearest one: 72 gives 1.4
        // steps, rounded to 1, so 70; 73 gives 1.6, rounded to 2, so 75. Setting the snapped value
        // runs this handler again, and that inner call stores 0.70 or 0.75 and renders; the outer
        // one returns.
        const int stepped = 65 + int(std::lround((value - 65) / 5.0)) * 5;
        if (stepped != value) {
            m_opacity->setValue(stepped);
            return;
        }
        m_panelOpacity = stepped / 100.0;
        render();
    });
    opacityRow->addWidget(m_opacity, 1);
    m_opacityValue = new QLabel(m_appearance);
    m_opacityValue->setObjectName(QStringLiteral("salah-share-opacity-value"));
    opacityRow->addWidget(m_opacityValue);
    appearance->addLayout(opacityRow);
    connect(m_appearanceToggle, &QPushButton::toggled, m_appearance, &QWidget::setVisible);

    m_exportRow = new QWidget(m_controls);
    auto* exportRow = new QHBoxLayout(m_exportRow);
    exportRow->setContentsMargins(0, 0, 0, 0);
    m_saveButton = new QPushButton(translated(u"Save JPG"), m_exportRow);
    m_saveButton->setObjectName(QStringLiteral("salah-share-save"));
    m_appsButton = new QPushButton(translated(u"Apps"), m_exportRow);
    m_appsButton->setObjectName(QStringLiteral("salah-share-apps"));
    m_facebookButton = new QPushButton(QStringLiteral("Facebook"), m_exportRow);
    m_facebookButton->setObjectName(QStringLiteral("salah-share-facebook"));
    for (QPushButton* button : {m_saveButton, m_appsButton, m_facebookButton}) {
        button->setProperty("variant", QStringLiteral("outlined"));
        exportRow->addWidget(button);
    }
    exportRow->addStretch();
    connect(m_saveButton, &QPushButton::clicked, this,
        [this] { exportPicture(true, m_saveButton); });
    connect(m_appsButton, &QPushButton::clicked, this,
        [this] { exportPicture(false, m_appsButton); });
    connect(m_facebookButton, &QPushButton::clicked, this, [this] { facebook(); });

    // Footer.
    auto* footer = new QWidget;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    m_footerFailure = plainNote(QStringLiteral("salah-share-failure"), footer);
    themedForeground(m_footerFailure, &ColorScheme::error);
    footerColumn->addWidget(m_footerFailure);
    m_footerUnconfirmed = plainNote(QStringLiteral("salah-share-footer-unconfirmed"), footer);
    m_footerUnconfirmed->setText(unconfirmedText());
    footerColumn->addWidget(m_footerUnconfirmed);
    auto* postRow = new QHBoxLayout;
    m_postButton = new QPushButton(footer);
    m_postButton->setObjectName(QStringLiteral("salah-share-post"));
    m_postButton->setProperty("variant", QStringLiteral("filled"));
    connect(m_postButton, &QPushButton::clicked, this, [this] { post(); });
    postRow->addWidget(m_postButton, 1);
    m_options = iconButton(Icons::share, QStringLiteral("salah-share-options"), footer);
    m_options->setToolTip(translated(u"Sharing options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto* options = new QMenu(m_options);
    options->setObjectName(QStringLiteral("salah-share-options-menu"));
    QAction* saveAction = options->addAction(translated(u"Save JPG"));
    QAction* appsAction = options->addAction(translated(u"Apps"));
    QAction* facebookAction = options->addAction(QStringLiteral("Facebook"));
    connect(saveAction, &QAction::triggered, this, [this] { exportPicture(true, m_options); });
    connect(appsAction, &QAction::triggered, this, [this] { exportPicture(false, m_options); });
    connect(facebookAction, &QAction::triggered, this, [this] { facebook(); });
    // The menu takes its state from the desktop buttons each time it opens. render() keeps their
    // enabled state current even on the phone, where their row is hidden, so the rules for who may
    // share stay in one place.
    connect(options, &QMenu::aboutToShow, this, [this, appsAction, facebookAction] {
        appsAction->setVisible(m_shareAvailable);
        facebookAction->setVisible(m_shareAvailable);
        appsAction->setEnabled(m_appsButton->isEnabled());
        facebookAction->setEnabled(m_facebookButton->isEnabled());
    });
    m_options->setMenu(options);
    postRow->addWidget(m_options);
    footerColumn->addLayout(postRow);

    // Phone tabs.
    m_tabs = new QWidget;
    auto* tabs = new QHBoxLayout(m_tabs);
    tabs->setContentsMargins(16, 0, 16, 8);
    m_previewTab = chip(translated(u"Preview"), QStringLiteral("salah-share-preview-tab"), m_tabs);
    m_customizeTab
        = chip(translated(u"Customize"), QStringLiteral("salah-share-customize-tab"), m_tabs);
    for (QPushButton* tab : {m_previewTab, m_customizeTab}) {
        tab->setMinimumHeight(48);
        tabs->addWidget(tab, 1);
        const bool customize = tab == m_customizeTab;
        connect(tab, &QPushButton::clicked, this, [this, customize] {
            // Hiding a focused widget makes Qt hand the focus to another one. Clearing it before
            // the sides change leaves no field focused instead.
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            showSide(customize);
        });
    }

    SalahFormFrame::Parts parts;
    parts.title = translated(u"Share Salah");
    parts.body = m_body;
    parts.footer = footer;
    parts.header = m_tabs;
    // From here on render() may run, since m_frame is set. The constructor makes the first call
    // after build() returns.
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    // Crossing the phone's width orders the controls for the other layout at once; what the
    // user chose stays.
    connect(m_frame, &SalahFormFrame::phoneChanged, this, [this] { render(); });
    m_detailsToggle->setChecked(false);
    // Hidden directly as well, because setChecked(false) sends no signal when the toggle is
    // already off.
    m_details->setVisible(false);
    m_appearanceToggle->setChecked(false);
    m_appearance->setVisible(false);
}

// Brings the widgets in line with the members and can be called at any time after build(). It must
// not set off handlers that call it again: menus are filled with signals blocked and chips react
// to clicks only. Code that changes several members should call it once, after the last change.
void SalahShare::render()
{
    const bool phone = m_frame->phone();
    // Busy passes when the request ends. Unconfirmed is never set back, so after an open outcome
    // the controls that follow this flag stay disabled until the panel is closed.
    const bool locked = m_busy || m_unconfirmed;
    const auto selection = selected();
    const bool customizeSide = phone && m_showCustomize;

    // Order of the controls for the layout.
    if (m_phone != phone) {
        m_phone = phone;
        auto* controls = static_cast<QVBoxLayout*>(m_controls->layout());
        // takeAt() removes the layout item only; the widgets stay children of m_controls and are
        // added again below in the new order. On the phone the export row is left out of the
        // column and hidden, since the options menu offers the same actions.
        while (controls->count())
            delete controls->takeAt(0);
        QList<QWidget*> order{m_modeChips, m_modeMenu->parentWidget(), m_dayButton, m_prayerChips,
            m_voluntaryChips, m_notRecorded};
        if (phone) {
            order << m_audience << m_consent << m_privateNote << m_cardHolder << m_captionBox
                  << m_detailsToggle << m_details << m_appearanceToggle << m_appearance;
        } else {
            order << m_cardHolder << m_audience << m_detailsToggle << m_details << m_captionBox
                  << m_appearanceToggle << m_appearance << m_consent << m_privateNote
                  << m_exportRow;
        }
        // Buttons keep their own width at the start edge; the rest fill the column.
        const QList<QWidget*> leading{m_dayButton, m_detailsToggle, m_appearanceToggle};
        for (QWidget* widget : order)
            controls->addWidget(
                widget, 0, leading.contains(widget) ? Qt::AlignLeading : Qt::Alignment());
        m_exportRow->setVisible(!phone);
        // "Appearance" opens as it does in a panel opened in this layout: shown on the phone's
        // Customize side, folded on the desktop.
        m_appearanceToggle->setChecked(phone);
    }

    m_tabs->setVisible(phone);
    m_previewTab->setChecked(!m_showCustomize);
    m_customizeTab->setChecked(m_showCustomize);
    m_previewTab->setEnabled(!m_busy);
    m_customizeTab->setEnabled(!m_busy);

    m_progress->setVisible(m_loading);
    if (m_failure && !m_loading) {
        m_message->set(QStringLiteral("salah-share-message"), m_failure, [this] { load(); });
        // load() has no check of its own for a running request or an open outcome, so the retry
        // button is what keeps it from starting then.
        if (QPushButton* retry = m_message->message()->findChild<QPushButton*>())
            retry->setEnabled(!locked);
    } else {
        m_message->clear();
    }
    m_unconfirmedText->setText(unconfirmedText());
    m_unconfirmedText->setVisible(m_unconfirmed);
    const bool offersEmpty = m_offers.empty();
    // A failure without offers leaves only the message and its retry. A day that loaded with no
    // offers keeps the controls and reads "Not recorded", so another day can be picked. A failure
    // after offers have loaded keeps them too.
    m_controls->setVisible(!m_loading && !(offersEmpty && m_failure));

    const bool previewItems = !customizeSide;
    m_modeChips->setVisible(!phone);
    m_modeMenu->parentWidget()->setVisible(phone && previewItems);
    fill(m_modeMenu, modes, m_mode);
    for (auto* button : m_modeChips->findChildren<QPushButton*>()) {
        button->setChecked(button->objectName() == QStringLiteral("salah-share-mode-") + m_mode);
        button->setEnabled(!locked);
    }
    m_modeMenu->setEnabled(!locked);

    m_dayButton->setVisible(previewItems);
    // The phone shows a calendar date, while the desktop shows the ISO day. A day that does not
    // parse is shown as its raw text on either.
    const auto parsedDay = parseIsoDateTime(utf8(m_day));
    m_dayButton->setText(phone && parsedDay
            ? calendarDateText(parsedDay->civil.date(), "yMMMd", m_controller.languageCode())
            : leftToRightDigits(m_day, m_controller.languageCode()));
    m_dayButton->setEnabled(!locked);

    const bool prayerMode = m_mode == QLatin1String("one") || m_mode == QLatin1String("custom");
    m_prayerChips->setVisible(previewItems && prayerMode);
    for (const auto& [prayer, button] : m_prayerButtons) {
        const bool canUse = usable(prayer);
        // The phone leaves out prayers that cannot be shared; the desktop shows them disabled. The
        // checked state comes from the set in Custom and from the single choice otherwise.
        button->setVisible(!phone || canUse);
        button->setEnabled(canUse && !locked);
        button->setChecked(m_mode == QLatin1String("custom") ? m_custom.contains(prayer)
                                                             : m_chosen == prayer);
    }

    // Voluntary chips, one per voluntary offer of the day.
    qDeleteAll(m_voluntaryChips->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    const bool voluntaryMode = m_mode == QLatin1String("voluntary");
    m_voluntaryChips->setVisible(previewItems && voluntaryMode);
    if (voluntaryMode) {
        auto* row = new ChipRow(m_voluntaryChips);
        m_voluntaryChips->layout()->addWidget(row);
        for (const Json& offer : objects(m_offers)) {
            // The same two conditions as in candidates(), so a voluntary prayer chosen by default
            // also has a chip here.
            if (valueAt(offer, "achieved_on") != Json(utf8(m_day))
                || valueAt(offer, "milestone_key") != Json("milestone.voluntary_prayer_kept"))
                continue;
            const std::string key = textOf(valueAt(valueAt(offer, "parameters"), "prayer_key"));
            QPushButton* button = chip(voluntaryName(Json{{"key", key}}),
                QStringLiteral("salah-share-voluntary-") + qstr(key), row);
            button->setChecked(m_chosen == key);
            button->setEnabled(!locked);
            connect(button, &QPushButton::clicked, this, [this, key] {
                m_chosen = key;
                render();
            });
            row->add(button);
        }
    }

    // Nothing to share reads the same on either side of the phone's panel.
    if (!selection) {
        // Set only when no message is there yet, so repeated renders keep the one already shown.
        if (!m_notRecorded->message())
            m_notRecorded->set(QStringLiteral("salah-share-not-recorded"), nullptr, {},
                translated(u"Not recorded"));
    } else {
        m_notRecorded->clear();
    }
    const bool withSelection = selection.has_value();
    m_audience->setVisible(withSelection && previewItems);
    m_audienceMenu->setEnabled(!locked);
    fill(m_audienceMenu, audiences, m_visibility);
    // Shown when the chosen audience needs the setting and it is off. Picking "Only me" hides it
    // and shows the private note instead.
    m_consent->setVisible(withSelection && previewItems && consent());
    m_enable->setEnabled(!locked);
    m_privateNote->setVisible(
        withSelection && previewItems && m_visibility == QLatin1String("private"));
    m_cardHolder->setVisible(withSelection && previewItems);
    // Called on every render, but costs only the building of the key when nothing about the card
    // has changed.
    renderCard();

    const bool customizeItems = withSelection && (!phone || customizeSide);
    m_detailsToggle->setVisible(customizeItems);
    m_details->setVisible(customizeItems && m_detailsToggle->isChecked());
    // Both details apply to a single prayer, so the other modes hide them. Their switches keep
    // their values for a return to "one".
    m_mosqueSwitch->setVisible(m_mode == QLatin1String("one"));
    m_congregationSwitch->setVisible(m_mode == QLatin1String("one"));
    for (QCheckBox* box : m_details->findChildren<QCheckBox*>())
        box->setEnabled(!locked);
    // On the phone the message field sits on the Preview side, while the switch that shows it is
    // on the Customize side.
    m_captionBox->setVisible(withSelection && previewItems && m_showCaption);
    m_caption->setReadOnly(locked);
    m_caption->setEnabled(!locked);
    m_appearanceToggle->setVisible(customizeItems);
    m_appearance->setVisible(customizeItems && m_appearanceToggle->isChecked());
    fill(m_formatMenu, formats, m_format);
    if (m_background == QLatin1String("picture"))
        fill(m_styleMenu, photoStyles, m_skin);
    else
        fill(m_styleMenu, drawnStyles, m_skin);
    fill(m_backgroundMenu, backgrounds, m_background);
    fill(m_placementMenu, placements, m_captionPlacement);
    fill(m_alignMenu, alignments, m_captionAlign);
    for (DropDown* box :
        {m_formatMenu, m_styleMenu, m_backgroundMenu, m_placementMenu, m_alignMenu})
        box->setEnabled(!locked);
    m_opacity->setEnabled(!locked);
    // Rounded, not cut: the opacity is a fraction such as 0.85, which binary floating point holds
    // only approximately, and a product just under 85 must still read 85%.
    m_opacityValue->setText(
        formatInteger(std::lround(m_panelOpacity * 100), interfaceLanguage()) + QLatin1Char('%'));

    m_exportRow->setVisible(!phone && withSelection);
    m_saveButton->setEnabled(!locked);
    // Saving a file needs neither consent nor an audience. Handing the card to other apps needs
    // the setting on and an audience other than "Only me", and Facebook needs "Everyone".
    // exportPicture() and facebook() test the same conditions again.
    const bool appsAllowed
        = !locked && m_sharingAllowed && m_visibility != QLatin1String("private");
    m_appsButton->setEnabled(appsAllowed);
    m_facebookButton->setEnabled(
        !locked && m_sharingAllowed && m_visibility == QLatin1String("global"));
    m_appsButton->setVisible(m_shareAvailable);
    m_facebookButton->setVisible(m_shareAvailable);

    // Repeats the failure beside the buttons, but only when offers are loaded; without them the
    // message at the top is enough.
    m_footerFailure->setVisible(m_failure && !offersEmpty);
    m_footerFailure->setText(m_failure ? failureText(m_failure) : QString());
    m_footerUnconfirmed->setVisible(m_unconfirmed);
    m_postButton->setText(m_busy ? translated(u"Sharing…") : translated(u"Post to Zezud"));
    // While a post runs, a small ring turns where the send arrow stood. The arrow is drawn in
    // the enabled button's ink whatever the button's state now: a disabled button greys it.
    if (m_busy)
        showProgressRing(m_postButton);
    else
        m_postButton->setIcon(readingWayGlyphIcon(glyph(u"send"),
            m_postButton->palette().color(QPalette::Active, QPalette::ButtonText), 20,
            layoutDirection()));
    // "Only me" can be posted without the sharing setting, because consent() is false for it.
    m_postButton->setEnabled(!m_loading && !locked && !consent() && withSelection);
    m_options->setVisible(phone);
    m_options->setEnabled(!m_loading && !locked && withSelection);

    // Depends on m_busy alone, so a panel locked by an open outcome can still be closed.
    m_frame->setClosable(!m_busy);
}

void SalahShare::showSide(bool customize)
{
    // The scroll place of the side being left is read before render() hides its widgets, and that
    // of the side being entered is set after they are shown. Pressing the tab already open still
    // renders, as the press has flipped the tab's checked state.
    const bool switched = customize != m_showCustomize;
    if (switched)
        m_sidePlaces[m_showCustomize] = m_frame->bodyPlace();
    m_showCustomize = customize;
    render();
    if (switched)
        m_frame->setBodyPlace(m_sidePlaces[customize]);
}

// Replaces the card only when look() changes; other renders, such as one for the busy state, leave
// it in place. Without a selection the old card is removed and none is built.
void SalahShare::renderCard()
{
    const auto selection = selected();
    const std::string key = selection ? look() : std::string();
    if (key == m_cardLook)
        return;
    m_cardLook = key;
    qDeleteAll(m_cardHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    if (!selection)
        return;
    const std::optional<Json> account = m_controller.account();
    const Json& name = account ? valueAt(*account, "display_name") : Json();
    SalahShareLook look;
    look.format = m_format;
    // An account without a text display name, or no account at all, gets the fixed fallback name.
    look.authorName = name.is_string() ? qstr(name.get<std::string>()) : QStringLiteral("Tavrin");
    look.locale = m_controller.languageCode();
    // Trimmed as in post(), so the message on the card is the one that is posted. With the switch
    // off the card has none, though the typed text stays in the field.
    look.caption = m_showCaption ? m_caption->toPlainText().trimmed() : QString();
    look.captionPlacement = m_captionPlacement;
    look.captionAlign = m_captionAlign;
    look.skin = m_skin;
    look.background = m_background;
    look.panelOpacity = m_panelOpacity;
    m_cardHolder->layout()->addWidget(new SalahShareCard(*selection, look, m_cardHolder));
}

void SalahShare::setMode(const QString& mode)
{
    if (m_busy || m_unconfirmed)
        return;
    // Voluntary prayers have keys of their own, so a choice made in one mode may mean nothing in
    // the next. Each change of mode therefore starts again from the default, and a Custom set is
    // rebuilt as well.
    m_mode = mode;
    chooseDefault();
    render();
}

// Only changes what this panel shows and allows; the audience reaches the service with the next
// post.
void SalahShare::setVisibility(const QString& visibility)
{
    m_visibility = visibility;
    render();
}

// The keys that can be the single choice in this mode. Voluntary keys come in the order of the
// offers, others in the order of salahPrayerKeys(), and chooseDefault() takes the first when
// nothing better fits. Whole day and Custom list single prayers as well.
std::vector<std::string> SalahShare::candidates() const
{
    std::vector<std::string> candidates;
    if (m_mode == QLatin1String("voluntary")) {
        for (const Json& offer : objects(m_offers)) {
            if (valueAt(offer, "achieved_on") == Json(utf8(m_day))
                && valueAt(offer, "milestone_key") == Json("milestone.voluntary_prayer_kept"))
                candidates.push_back(textOf(valueAt(valueAt(offer, "parameters"), "prayer_key")));
        }
    } else {
        for (const std::string& prayer : salahPrayerKeys()) {
            SalahOfferChoices choices;
            choices.chosen = prayer;
            if (selectSalahOffer(m_offers, utf8(m_day), "one", choices))
                candidates.push_back(prayer);
        }
    }
    return candidates;
}

std::set<std::string> SalahShare::dayPrayers() const
{
    std::set<std::string> prayers;
    if (const auto offer = dayOffer()) {
        for (const std::string& prayer : sharedPrayers(*offer))
            prayers.insert(prayer);
    }
    return prayers;
}

// Prefers the prayer the panel was opened for if the day offers it, then the first candidate, and
// leaves no choice when there are none. Custom starts with every prayer of the whole-day offer.
// Recording the day lets a later reload tell whether these choices still belong to it.
void SalahShare::chooseDefault()
{
    const std::vector<std::string> candidates = this->candidates();
    m_chosen.reset();
    if (m_prayer
        && std::find(candidates.begin(), candidates.end(), utf8(*m_prayer)) != candidates.end())
        m_chosen = utf8(*m_prayer);
    else if (!candidates.empty())
        m_chosen = candidates.front();
    m_custom = dayPrayers();
    m_choicesDay = m_day;
}

void SalahShare::keepChoicesOrChooseDefault()
{
    // A reload of the same day ("Try again" after a failure) keeps the prayer and the Custom set
    // picked before it, each while the day's offers still hold it: a post that follows shares
    // what the user chose, not the default.
    if (m_choicesDay != m_day) {
        chooseDefault();
        return;
    }
    // Copied first, because chooseDefault() overwrites both members. Defaults are set for
    // everything, then each earlier choice that still holds is put back.
    const std::optional<std::string> chosen = m_chosen;
    const std::set<std::string> custom = m_custom;
    const std::vector<std::string> candidates = this->candidates();
    const std::set<std::string> shared = dayPrayers();
    chooseDefault();
    if (chosen && std::find(candidates.begin(), candidates.end(), *chosen) != candidates.end())
        m_chosen = chosen;
    // The Custom set comes back whole or not at all. With a day of A, B and C, a choice of A and C
    // is kept; if C is no longer offered, the set becomes the day's full default. An empty set is
    // tested apart, since includes() is true for it. Both ranges must be sorted, which std::set
    // ensures.
    if (!custom.empty()
        && std::includes(shared.begin(), shared.end(), custom.begin(), custom.end()))
        m_custom = custom;
}

// Reads offers and setting for m_day. Both are cleared before the wait, so nothing from an earlier
// day can be posted meanwhile. Each call takes a number, and a call that is no longer the newest
// drops its result or failure.
QCoro::Task<void> SalahShare::load()
{
    QPointer self = this;
    const int count = ++m_loadCount;
    m_loading = true;
    m_failure = nullptr;
    m_offers = Json::array();
    m_sharingAllowed = false;
    render();
    try {
        const FeedSession guard = session();
        // Both requests are started before either is awaited, so the second does not wait for the
        // first to finish.
        QCoro::Task<Json> offersRead = guard.get(
            "/worship/milestones/available", Json{{"day", utf8(m_day)}});
        QCoro::Task<Json> settingsRead = guard.get("/account/settings");
        const Json offers = co_await std::move(offersRead);
        const Json settings = co_await std::move(settingsRead);
        // An outdated call returns with m_loading still true; the newer call clears it when it
        // ends.
        if (!self || count != m_loadCount)
            co_return;
        const Json& allowed = valueAt(settings, "allow_worship_milestone_sharing");
        // Both replies are checked before either member is set, so a bad setting cannot leave
        // offers on screen with consent unknown.
        if (!offers.is_array() || !allowed.is_boolean())
            throw ApiFailure("invalid_response", 502);
        m_offers = objects(offers);
        m_sharingAllowed = allowed.get<bool>();
        keepChoicesOrChooseDefault();
    } catch (...) {
        if (!self || count != m_loadCount)
            co_return;
        m_failure = std::current_exception();
    }
    m_loading = false;
    render();
}

QCoro::Task<void> SalahShare::chooseDay()
{
    if (m_busy || m_unconfirmed)
        co_return;
    QPointer self = this;
    // The day the panel was opened with is the latest that can be picked, even after an earlier
    // one has been chosen.
    const QDate last = QDate::fromString(m_input, Qt::ISODate);
    const QDate shown = QDate::fromString(m_day, Qt::ISODate);
    QCoro::Task<std::optional<QDate>> picking = pickDate(this, QDate(2000, 1, 1), last, shown);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // Set before load(), which reads it. A new day differs from m_choicesDay and so gets default
    // choices; picking the same day again reloads it and keeps them.
    m_day = picked->toString(Qt::ISODate);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

// Stores the failure and can turn the lock on but never off. The caller clears m_busy and renders
// afterwards.
void SalahShare::fail(std::exception_ptr error, bool lock)
{
    m_failure = std::move(error);
    if (lock)
        m_unconfirmed = true;
}

// Turns the account's sharing setting on. The member changes only when the reply itself says true,
// so a reply without it counts as a failure and the panel stays without consent. A failure does
// not lock: the request sets a fixed value, so a repeat asks for the same state.
QCoro::Task<void> SalahShare::enable()
{
    if (m_busy || m_unconfirmed)
        co_return;
    QPointer self = this;
    m_busy = true;
    m_failure = nullptr;
    render();
    try {
        QCoro::Task<Json> writing = session().write(
            "PATCH", "/account/settings", Json{{"allow_worship_milestone_sharing", true}});
        const Json reply = co_await std::move(writing);
        if (!self)
            co_return;
        if (valueAt(reply, "allow_worship_milestone_sharing") != Json(true))
            throw ApiFailure("invalid_response", 502);
        m_sharingAllowed = true;
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception(), false);
    }
    m_busy = false;
    render();
}

// Works in two steps: the milestone is written first, because the post refers to it by id. The
// selection is copied before the first wait, and the busy state keeps the controls from changing
// the look and audience that the second step reads.
QCoro::Task<void> SalahShare::post()
{
    const auto selection = selected();
    if (!selection || m_busy || m_unconfirmed || consent())
        co_return;
    QPointer self = this;
    m_busy = true;
    m_failure = nullptr;
    render();
    try {
        const FeedSession guard = session();
        const Json payload = salahMilestonePayload(*selection);
        // The writer holds the session and payload by value, so it needs nothing from this widget
        // when it runs.
        QCoro::Task<std::string> keeping = m_kept.keep(*selection, [guard, payload] {
            return guard.write("POST", "/worship/milestones", payload);
        });
        const std::string milestone = co_await std::move(keeping);
        if (!self)
            co_return;
        guard.check();
        const QString caption = m_caption->toPlainText().trimmed();
        Json body = Json::object();
        body["kind"] = "salah_milestone";
        body["worship_milestone_id"] = milestone;
        // The post's text is null when the message is switched off or blank after trimming.
        body["body"] = m_showCaption && !caption.isEmpty() ? Json(utf8(caption)) : Json();
        body["visibility"] = utf8(m_visibility);
        // Stored posts read the panel's opacity as a whole percent.
        body["ayah_card"] = Json{{"caption_placement", utf8(m_captionPlacement)},
            {"caption_align", utf8(m_captionAlign)},
            {"panel_opacity", std::lround(m_panelOpacity * 100)}, {"skin", utf8(m_skin)},
            {"background", utf8(m_background)}, {"align", "start"}, {"show_translation", true},
            {"translation_locales", Json::array()}};
        QCoro::Task<Json> posting = guard.write("POST", "/social/posts", body);
        co_await std::move(posting);
        if (!self)
            co_return;
        m_busy = false;
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
        m_controller.requestDestination(2);
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // An open outcome locks the panel, as another press could make a second post. Any other
        // failure frees the button for a retry.
        fail(error, resultUnconfirmed(error));
    }
    m_busy = false;
    render();
}

// The anchor's place in global coordinates, or an empty rectangle when there is no visible anchor.
QRect SalahShare::anchorRect(const QWidget* anchor) const
{
    if (!anchor || !anchor->isVisible())
        return {};
    return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
}

// Captures the card shown on screen, so the card must exist and be visible. It throws when the
// panel is gone or hidden; callers hold their own pointer and test it in the catch block before
// touching a member.
QCoro::Task<QByteArray> SalahShare::image()
{
    QPointer self = this;
    session().check();
    // The Customize side hides the card, so the panel goes to Preview and waits 16 ms, about one
    // frame at 60 Hz, for it to be shown. The panel can be destroyed during that wait, hence the
    // test after it.
    if (m_frame->phone() && m_showCustomize) {
        showSide(false);
        QTimer frame;
        frame.setSingleShot(true);
        frame.start(16);
        co_await frame;
        if (!self)
            throw ApiFailure("session_changed", 401);
    }
    auto* card = m_cardHolder->findChild<SalahShareCard*>();
    if (!isVisible() || !card)
        throw ApiFailure("session_changed", 401);
    if (auto* scroll = m_frame->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(card);
    // The card is laid out at its width before it is rendered; its art is decoded already.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Processing events can destroy this widget too, so it is tested again before the capture.
    // User input is held back so that no press changes the card at this point.
    if (!self)
        throw ApiFailure("session_changed", 401);
    QCoro::Task<QByteArray> capture = captureSalah(card);
    co_return co_await std::move(capture);
}

// Asks the port again, as the answer taken in the constructor may be out of date. Once sharing is
// found missing, the buttons that need it stay hidden for the life of the panel and the failure is
// shown.
bool SalahShare::shareStillAvailable()
{
    if (m_share->available())
        return true;
    m_shareAvailable = false;
    m_failure = std::make_exception_ptr(PlatformFailure("share_unavailable"));
    render();
    return false;
}

// Saves the card as a file or hands it to other apps. Only the second needs consent and an
// audience beyond "Only me". The port is asked last because that check can show a failure, which
// should not happen for a call that is refused anyway.
QCoro::Task<void> SalahShare::exportPicture(bool save, QWidget* anchor)
{
    if (!selected() || m_busy || m_unconfirmed)
        co_return;
    if (!save && (!m_sharingAllowed || m_visibility == QLatin1String("private")))
        co_return;
    if (!save && !shareStillAvailable())
        co_return;
    QPointer self = this;
    // Taken before render() and before image() may change sides, while the pressed button is still
    // where the user saw it.
    const QRect rect = anchorRect(anchor);
    m_busy = true;
    m_failure = nullptr;
    render();
    try {
        QCoro::Task<QByteArray> picturing = image();
        const QByteArray picture = co_await std::move(picturing);
        if (!self)
            co_return;
        session().check();
        const QString name = salahFileName(m_day, m_mode);
        if (save) {
            QCoro::Task<void> saving = saveSalahFile(*m_save, picture, name);
            co_await std::move(saving);
        } else {
            QCoro::Task<void> sharing = shareSalahFile(*m_share, picture, name, rect);
            co_await std::move(sharing);
        }
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        // Never locks: an export creates no post or milestone, so repeating it leaves nothing
        // double there.
        fail(std::current_exception(), false);
    }
    m_busy = false;
    render();
}

// Uploads the card once per look, then shares a link to it. Uploaded ids are kept in m_linkIds, so
// a second press with the same card sends no picture, while an edited message or another style
// makes a new key and a new upload.
QCoro::Task<void> SalahShare::facebook()
{
    const auto selection = selected();
    if (!selection || m_busy || m_unconfirmed || !m_sharingAllowed
        || m_visibility != QLatin1String("global"))
        co_return;
    // The picture becomes public on upload: never send it for a link that cannot be shared.
    if (!shareStillAvailable())
        co_return;
    QPointer self = this;
    QCoro::Task<bool> asking = confirmDialog(this, QStringLiteral("Facebook"),
        translated(u"Facebook shares this picture through a public homepage link. Delete it "
                   u"from Files to stop future image access."),
        translated(u"Cancel"), translated(u"Continue"));
    const bool confirmed = co_await std::move(asking);
    // The panel is not marked busy while the question is open, so its state is tested again after
    // the answer.
    if (!self || !confirmed || !isVisible() || m_busy || m_unconfirmed)
        co_return;
    m_busy = true;
    m_failure = nullptr;
    render();
    // True only from just before the upload until its id is stored. An error in that span may
    // leave a public picture behind and can lock the panel; one from drawing the card or sharing
    // the link cannot.
    bool sent = false;
    try {
        const std::string key = look();
        if (!m_linkIds.contains(key)) {
            QCoro::Task<QByteArray> picturing = image();
            const QByteArray picture = co_await std::move(picturing);
            if (!self)
                co_return;
            const FeedSession guard = session();
            guard.check();
            // Asked again because capturing the card took time, and this is the last point before
            // the picture leaves the device.
            if (!m_share->available())
                throw PlatformFailure("share_unavailable");
            sent = true;
            ApiRequest upload;
            upload.fileBytes = picture;
            upload.filename = "salah-share.jpg";
            upload.contentType = "image/jpeg";
            upload.fields = {{"selection", dumpJson(salahMilestonePayload(*selection))},
                {"visibility", "global"}};
            QCoro::Task<Json> uploading
                = m_controller.api().request("POST", "/worship/salah-share-images", upload);
            const Json answer = co_await std::move(uploading);
            const Json reply = object(answer);
            if (!self)
                co_return;
            const Json& id = valueAt(reply, "id");
            const Json& width = valueAt(reply, "width");
            const Json& height = valueAt(reply, "height");
            // The id must have the expected form before it is built into a link, and both sides
            // must be whole numbers from 1 up. A reply that fails this is not stored.
            if (!id.is_string() || !isSalahPictureId(qstr(id.get<std::string>()))
                || !integerOf(width, 1) || !integerOf(height, 1))
                throw ApiFailure("invalid_response", 502);
            guard.check();
            m_linkIds[key] = qstr(id.get<std::string>());
            sent = false;
        }
        // If the panel was hidden during the upload, no share window is opened. The id is already
        // stored, so a later press with the same look goes straight to sharing.
        if (!isVisible()) {
            m_busy = false;
            render();
            co_return;
        }
        session().check();
        const QString link = salahShareLink(m_controller.languageCode(), m_linkIds[key]);
        QCoro::Task<ShareOutcome> sharing = m_share->shareText(link, anchorRect(this));
        const ShareOutcome outcome = co_await std::move(sharing);
        if (!self)
            co_return;
        // Only this outcome counts as a failure; any other ends the action without a message.
        if (outcome == ShareOutcome::Unavailable)
            throw PlatformFailure("share_unavailable");
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        fail(error, sent && resultUnconfirmed(error));
    }
    m_busy = false;
    render();
}

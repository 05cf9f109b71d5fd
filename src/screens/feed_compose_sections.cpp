// The composer's lower half: the words, the design of an edited post, the main citation, the
// poll, the prayer-time card, the attachments and the folding details.

#include "screens/feed_compose.h"

#include "core/controller.h"
#include "core/date_format.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "screens/feed_reference.h"
#include "widgets/post_media_options.h"
#include "widgets/post_upload_panel.h"
#include "screens/feed_compose_parts.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/line_fit.h"
#include "widgets/post_design_editor.h"
#include "widgets/scripture_citation.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/typed_direction.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order here is the order of the prayer menu. Each key also needs a name in prayerName, whose
// lookup throws for an unknown one.
const std::vector<std::string> prayers = {"fajr", "dhuhr", "asr", "maghrib", "isha"};

// Decides two things: whether an edited post gets a PostDesignEditor when the form is built, and
// whether a new post may show the skin menu in the details.
bool designed(const std::string& kind)
{
    return kind == "text" || kind == "quran_ayah" || kind == "hadith";
}

QPlainTextEdit* textArea(const QString& key, int lines, int maxLines, QWidget* parent)
{
    auto* field = new TextBox(parent);
    followTypedDirection(field);
    field->setObjectName(key);
    // Tab leaves the field instead of typing a tab character, so the form can be walked through by
    // keyboard.
    field->setTabChangesFocus(true);
    fitLines(field, lines, maxLines);
    return field;
}

QLineEdit* lineField(const QString& key, int limit, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    limitLine(field, limit);
    return field;
}

// Empties a layout whose items are widgets added directly to it; widgets inside a nested layout
// would not be reached. The rebuilding render methods call it before they add fresh rows.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater keeps the widget alive until control returns to the event loop, so a row
            // can be cleared during the click of its own remove button. Hiding it first keeps the
            // old row from being seen beside the new ones in the meantime.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, so it has to be freed here; deleting a widget's
        // item does not delete the widget.
        delete item;
    }
}

QString prayerName(const std::string& key)
{
    // The table holds the untranslated names and is built once; the translation happens at each
    // call, so a change of language is picked up by the next render.
    static const std::map<std::string, QString> names = {{"fajr", QStringLiteral("Fajr")},
        {"dhuhr", QStringLiteral("Dhuhr")}, {"asr", QStringLiteral("Asr")},
        {"maghrib", QStringLiteral("Maghrib")}, {"isha", QStringLiteral("Isha")}};
    return ::tr(names.at(key));
}

} // namespace

// Creates the widgets once and connects them; m_state must be set before, as it is read here. Most
// captions start empty and get their text from renderSections, which also decides what is visible.
// Data flows one way from each field: its handler writes the new value into m_state and then calls
// notify.
void ComposeForm::buildSections(QVBoxLayout* column)
{
    m_sections = new QWidget(column->parentWidget());
    auto* sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    column->addWidget(m_sections);
    const ComposeFormState& state = *m_state;

    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    m_bodyLabel = plainLine(QString(), m_sections, true);
    m_bodyLabel->setObjectName(QStringLiteral("compose-body-label"));
    words->addWidget(m_bodyLabel);
    m_body = textArea(QStringLiteral("compose-body"), 4, 12, m_sections);
    // The stored text goes in before textChanged is connected further down, so loading it neither
    // writes back to the state nor notifies.
    m_body->setPlainText(state.body);
    words->addWidget(m_body);
    m_bodyCounter = feedLabel(QStringLiteral("compose-body-counter"), m_sections, true);
    m_bodyCounter->setAlignment(Qt::AlignTrailing);
    words->addWidget(m_bodyCounter);
    // Chosen once while building: 280 characters for a worship state, 8000 for others. The same
    // number goes to limitText together with the counter label.
    m_bodyLimit = state.worship() ? 280 : 8000;
    limitText(m_body, m_bodyCounter, m_bodyLimit);
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        m_state->body = m_body->toPlainText();
        m_state->notify();
    });
    sections->addLayout(words);

    // The editor exists only for an edit of a designed kind, which is why renderSections tests
    // m_design before using it. An edited state must have an original post, since its id is read
    // here.
    if (state.editing() && designed(state.kind)) {
        const std::string id = textOf(valueAt(*state.originalPost(), "id"));
        m_design = new PostDesignEditor(
            m_state->draft().session(), id, state.locked(),
            [this](const Json& patch, bool valid) {
                // The patch and its validity are stored together before notify, so a listener does
                // not see a new patch with the old verdict.
                m_state->design = patch;
                m_state->designValid = valid;
                m_state->notify();
            },
            m_sections);
        sections->addWidget(m_design);
    }

    QVBoxLayout* citation = nullptr;
    m_citationCard = compose::card(
        QStringLiteral("compose-citation-card"), &m_citationTitle, &citation, m_sections);
    // The chosen passage's name as the service gives it.
    m_citationLabel = feedValueLabel(QStringLiteral("compose-citation-label"), m_citationCard);
    citation->addWidget(m_citationLabel);
    m_citationButton = keyedButton(QString(), QStringLiteral("compose-citation"),
        QStringLiteral("outlined"), m_citationCard);
    // The flag separates this button from the one in the details: true here for the main citation,
    // false there for the additional references.
    connect(m_citationButton, &QPushButton::clicked, this, [this] { addReference(true); });
    citation->addWidget(m_citationButton, 0, Qt::AlignLeading);
    // Stays empty until renderCitation puts a preview in. It should hold widgets only, because
    // clearLayout empties it.
    m_citationPreview = new QVBoxLayout;
    citation->addLayout(m_citationPreview);
    sections->addWidget(m_citationCard);

    QVBoxLayout* poll = nullptr;
    m_pollCard = compose::card(QStringLiteral("compose-poll-card"), &m_pollTitle, &poll, m_sections);
    m_pollExplain = feedLabel(QStringLiteral("compose-poll-explain"), m_pollCard, true);
    poll->addWidget(m_pollExplain);
    m_questionLabel = plainLine(QString(), m_pollCard);
    poll->addWidget(m_questionLabel);
    m_question = lineField(QStringLiteral("compose-question"), questionLimit, m_pollCard);
    connect(m_question, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->questionText = text;
        m_state->notify();
    });
    poll->addWidget(m_question);
    m_optionsLabel = plainLine(QString(), m_pollCard);
    poll->addWidget(m_optionsLabel);
    m_options = textArea(QStringLiteral("compose-options"), 3, 10, m_pollCard);
    // limitText is given a counter here too, but this one is not placed in a layout. It is hidden
    // below, since a visible child without a layout would be painted over the corner of the card.
    auto* optionsCounter = feedLabel(QStringLiteral("compose-options-counter"), m_pollCard, true);
    limitText(m_options, optionsCounter, optionsLimit);
    connect(m_options, &QPlainTextEdit::textChanged, this, [this] {
        m_state->optionsText = m_options->toPlainText();
        m_state->notify();
    });
    poll->addWidget(m_options);
    m_optionsHint = feedLabel(QStringLiteral("compose-options-hint"), m_pollCard, true);
    poll->addWidget(m_optionsHint);
    optionsCounter->hide();
    m_allowMultiple = new QCheckBox(m_pollCard);
    m_allowMultiple->setObjectName(QStringLiteral("compose-allow-multiple"));
    // toggled also fires when renderSections calls setChecked with a different value. If the state
    // says true and the box is off, the handler stores true again and notifies once more; it ends
    // there, because the next setChecked changes nothing and emits nothing.
    connect(m_allowMultiple, &QCheckBox::toggled, this, [this](bool on) {
        m_state->allowMultiple = on;
        m_state->notify();
    });
    poll->addWidget(m_allowMultiple);
    sections->addWidget(m_pollCard);

    QVBoxLayout* jamaah = nullptr;
    m_prayerCard
        = compose::card(QStringLiteral("compose-prayer-card"), &m_prayerTitle, &jamaah, m_sections);
    m_prayerExplain = feedLabel(QStringLiteral("compose-prayer-explain"), m_prayerCard, true);
    jamaah->addWidget(m_prayerExplain);
    m_prayerMenu = compose::captionedMenu(QStringLiteral("compose-prayer"), &m_prayerLabel, jamaah);
    // activated is emitted for the user's choice only, so the selection that compose::fill makes
    // during a render does not come back as a change of prayer.
    connect(m_prayerMenu, &QComboBox::activated, this, [this](int index) {
        m_state->prayer = compose::chosenValue(m_prayerMenu, index);
        m_state->notify();
    });
    m_time = keyedButton(
        QString(), QStringLiteral("compose-time"), QStringLiteral("outlined"), m_prayerCard);
    connect(m_time, &QPushButton::clicked, this, [this] { pickTime(); });
    // Zero stretch and a leading alignment keep the button at its natural width, on the side where
    // reading starts, instead of filling the card.
    jamaah->addWidget(m_time, 0, Qt::AlignLeading);
    m_masjidLabel = plainLine(QString(), m_prayerCard);
    jamaah->addWidget(m_masjidLabel);
    m_masjid = lineField(QStringLiteral("compose-masjid"), masjidLimit, m_prayerCard);
    connect(m_masjid, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->masjidText = text;
        m_state->notify();
    });
    jamaah->addWidget(m_masjid);
    sections->addWidget(m_prayerCard);

    QVBoxLayout* media = nullptr;
    m_mediaCard = compose::card(QStringLiteral("compose-media-card"), &m_mediaTitle, &media, m_sections);
    // Starts with empty inputs; renderMedia supplies the callbacks, the message and the checking
    // state at each of its runs.
    m_mediaOptions = new PostMediaOptions(PostMediaOptions::Inputs(), m_mediaCard);
    media->addWidget(m_mediaOptions);
    m_mediaNote = feedLabel(QStringLiteral("compose-media-note"), m_mediaCard, true);
    media->addWidget(m_mediaNote);
    m_attachments = new QVBoxLayout;
    m_attachments->setSpacing(10);
    media->addLayout(m_attachments);
    sections->addWidget(m_mediaCard);

    // Put together by hand rather than with compose::card, because the collapsible section carries
    // its own title, set later through setTitle.
    m_detailsCard = new QFrame(m_sections);
    m_detailsCard->setProperty("variant", QStringLiteral("card"));
    auto* detailsLayout = new QVBoxLayout(m_detailsCard);
    detailsLayout->setContentsMargins(16, 8, 16, 12);
    m_details = new CollapsibleSection(
        QStringLiteral("compose-details"), buildDetails(), false, m_detailsCard);
    detailsLayout->addWidget(m_details);
    sections->addWidget(m_detailsCard);
}

// Fills the members for the category, tags, layout, skin, privacy and reference controls, so it
// has to run before the first renderSections. The caller takes over the returned widget, which
// must end up below m_detailsCard for renderReferences to find its remove buttons.
QWidget* ComposeForm::buildDetails()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    m_categoryMenu
        = compose::captionedMenu(QStringLiteral("compose-category"), &m_categoryLabel, column);
    connect(m_categoryMenu, &QComboBox::activated, this, [this](int index) {
        const std::string key = compose::chosenValue(m_categoryMenu, index);
        // The first entry of the menu has an empty value and means no choice. Picking it stores
        // nullopt, and renderSections turns nullopt back into the empty string to select that
        // entry again.
        m_state->categoryKey = key.empty() ? std::nullopt : std::optional(key);
        m_state->notify();
    });
    m_tagsLabel = plainLine(QString(), content);
    column->addWidget(m_tagsLabel);
    m_tags = lineField(QStringLiteral("compose-tags"), tagsLimit, content);
    connect(m_tags, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state->tagsText = text;
        m_state->notify();
    });
    column->addWidget(m_tags);
    m_tagsHint = feedLabel(QStringLiteral("compose-tags-hint"), content, true);
    column->addWidget(m_tagsHint);
    m_layoutMenu = compose::captionedMenu(QStringLiteral("compose-layout"), &m_layoutLabel, column);
    connect(m_layoutMenu, &QComboBox::activated, this, [this](int index) {
        const std::string key = compose::chosenValue(m_layoutMenu, index);
        // Same rule as for the category: the default layout has an empty value and is stored as
        // nullopt.
        m_state->displayTemplateKey = key.empty() ? std::nullopt : std::optional(key);
        m_state->notify();
    });
    m_skinMenu = compose::captionedMenu(QStringLiteral("compose-skin"), &m_skinLabel, column);
    connect(m_skinMenu, &QComboBox::activated, this, [this](int index) {
        // Stored as it is, since the skin menu gets no empty entry and the state keeps the skin as
        // a plain string.
        m_state->skin = compose::chosenValue(m_skinMenu, index);
        m_state->notify();
    });
    m_anonymous = new QCheckBox(content);
    m_anonymous->setObjectName(QStringLiteral("compose-anonymous"));
    // clicked reports the user's action only, so the setChecked call in renderSections does not
    // run this handler.
    connect(m_anonymous, &QCheckBox::clicked, this, [this](bool on) {
        m_state->postedAnonymously = on;
        m_state->notify();
    });
    column->addWidget(m_anonymous);
    m_hideAmount = new QCheckBox(content);
    m_hideAmount->setObjectName(QStringLiteral("compose-hide-amount"));
    connect(m_hideAmount, &QCheckBox::clicked, this, [this](bool on) {
        m_state->amountHidden = on;
        m_state->notify();
    });
    column->addWidget(m_hideAmount);
    m_hideAmountHint = feedLabel(QStringLiteral("compose-hide-amount-hint"), content, true);
    column->addWidget(m_hideAmountHint);
    m_referenceHint = feedLabel(QStringLiteral("compose-reference-hint"), content, true);
    column->addWidget(m_referenceHint);
    m_references = new QVBoxLayout;
    column->addLayout(m_references);
    m_addReference = keyedButton(
        QString(), QStringLiteral("compose-reference-add"), QStringLiteral("outlined"), content);
    m_addReference->setIcon(glyphIcon(glyph(u"menu_book"), palette().color(QPalette::Text), 18));
    connect(m_addReference, &QPushButton::clicked, this, [this] { addReference(false); });
    column->addWidget(m_addReference, 0, Qt::AlignLeading);
    return content;
}

// Brings the built widgets in line with m_state and can be run again after any change. Texts are
// set each time so that a new language shows. The contents of the body, question, options, masjid
// and tags fields are left alone: they feed the state, and writing them back would disturb the
// caret while typing.
void ComposeForm::renderSections()
{
    const ComposeFormState& state = *m_state;
    const bool editing = state.editing();
    const std::string& kind = state.kind;
    const bool locked = state.locked();
    // An edit shows the sections whatever its kind. A new post shows them unless it is a worship
    // post or a reel: a new "reel" hides them, an edited one does not.
    m_sections->setVisible(editing || (!state.worship() && kind != "reel"));
    // For these two kinds the citation is the main content, so the body is captioned as a note to
    // it and a new post gets the citation card.
    const bool note = kind == "quran_ayah" || kind == "hadith";
    m_bodyLabel->setText(ft(note ? "compose.note" : "compose.words"));
    m_body->setReadOnly(locked);
    m_body->setEnabled(!locked);
    if (m_design)
        m_design->setLocked(locked);

    // The citation, poll, prayer, media and details cards all depend on !editing. An edit is
    // therefore left with the body and, for a designed kind, the design editor.
    m_citationCard->setVisible(!editing && note);
    if (!editing && note)
        renderCitation();

    const bool poll = !editing && kind == "poll";
    m_pollCard->setVisible(poll);
    m_pollTitle->setText(ft("compose.poll.question"));
    m_pollExplain->setText(ft("compose.poll.explain"));
    m_questionLabel->setText(ft("compose.poll.question"));
    m_optionsLabel->setText(ft("compose.poll.options"));
    m_optionsHint->setText(ft("compose.poll.optionsHint"));
    m_allowMultiple->setText(::tr(QStringLiteral("Allow multiple choices")));
    m_allowMultiple->setChecked(state.allowMultiple);
    // The casts give the list a single element type; the three different pointer types would not
    // form one.
    for (QWidget* field : {static_cast<QWidget*>(m_question), static_cast<QWidget*>(m_options),
             static_cast<QWidget*>(m_allowMultiple)})
        field->setEnabled(!locked);

    const bool jamaah = !editing && kind == "prayer_time_card";
    m_prayerCard->setVisible(jamaah);
    m_prayerTitle->setText(ft("compose.jamaah.prayer"));
    m_prayerExplain->setText(ft("compose.jamaah.explain"));
    m_prayerLabel->setText(ft("compose.jamaah.prayer"));
    // The list is made anew at each render to get the current translations; compose::fill then
    // touches the menu's entries only if a key or a text differs.
    std::vector<std::pair<std::string, QString>> names;
    for (const std::string& key : prayers)
        names.emplace_back(key, prayerName(key));
    compose::fill(m_prayerMenu, names, state.prayer);
    m_prayerMenu->setEnabled(!locked);
    // Until a time is picked the button shows its caption; afterwards it shows the time formatted
    // for the current language.
    m_time->setText(state.jamaahTime
            ? formatTimeOfDay(state.jamaahTime->hour(), state.jamaahTime->minute(),
                  m_controller.languageCode())
            : ft("compose.jamaah.time"));
    // Made again at each render so that it takes the button text colour of the current palette.
    m_time->setIcon(glyphIcon(glyph(u"schedule"), palette().color(QPalette::ButtonText), 18));
    m_time->setEnabled(!locked);
    m_masjidLabel->setText(ft("compose.jamaah.masjid"));
    m_masjid->setEnabled(!locked);

    const Json chosen = state.chosenTemplate().value_or(Json());
    // Only the JSON boolean true counts. Another value, such as the string "true", leaves the
    // template without media, and so does having no chosen template.
    const bool allowsMedia = !editing && valueAt(chosen, "allows_media") == Json(true);
    // Attachments made under another template stay in sight while the draft holds them: they
    // are still published and still need their descriptions, so the writer must see them and
    // be able to take them out. Only adding needs a template that takes media.
    const bool media = allowsMedia || (!editing && !m_state->draft().media.empty());
    m_mediaCard->setVisible(media);
    if (media)
        renderMedia(allowsMedia);

    m_detailsCard->setVisible(!editing);
    // What follows belongs to the details card, which is hidden for an edit, so its controls need
    // no update.
    if (editing)
        return;
    m_details->setTitle(ft("compose.details"));
    m_categoryLabel->setText(ft("compose.subject"));
    // The dash with an empty value is the entry for no category; it matches a categoryKey of
    // nullopt in the fill call below.
    std::vector<std::pair<std::string, QString>> categories = {{"", QStringLiteral("—")}};
    for (const Json& item : state.categories())
        categories.emplace_back(textOf(valueAt(item, "key")), state.label(item, "label"));
    compose::fill(m_categoryMenu, categories, state.categoryKey.value_or(std::string()));
    m_categoryMenu->setEnabled(!locked);
    m_tagsLabel->setText(ft("compose.tags"));
    m_tagsHint->setText(ft("compose.tagsHint"));
    m_tags->setEnabled(!locked);

    std::vector<std::pair<std::string, QString>> layouts = {{"", ft("compose.layoutDefault")}};
    for (const Json& item : state.displayTemplates()) {
        const Json& applies = valueAt(item, "applies_to");
        // A template is offered only if its applies_to is an array that names the present kind;
        // one without such an array is left out.
        if (applies.is_array() && std::find(applies.begin(), applies.end(), Json(kind)) != applies.end())
            layouts.emplace_back(textOf(valueAt(item, "key")), state.label(item, "label"));
    }
    // The default entry is always in the list, so a size of 1 means no template fits. For a "poll"
    // with two templates that apply only to "text", the list stays at 1 and both caption and menu
    // are hidden.
    const bool layout = layouts.size() > 1;
    m_layoutLabel->setVisible(layout);
    m_layoutMenu->setVisible(layout);
    m_layoutLabel->setText(ft("compose.layout"));
    compose::fill(m_layoutMenu, layouts, state.displayTemplateKey.value_or(std::string()));
    m_layoutMenu->setEnabled(!locked);

    // Needs both skins to choose from and a kind that is drawn with a design. An edited post has
    // already returned above and uses PostDesignEditor instead.
    const bool skins = !state.skins().empty() && designed(kind);
    m_skinLabel->setVisible(skins);
    m_skinMenu->setVisible(skins);
    m_skinLabel->setText(ft("compose.skin.legend"));
    std::vector<std::pair<std::string, QString>> skinEntries;
    for (const Json& item : state.skins()) {
        const std::string key = textOf(valueAt(item, "key"));
        // The text comes from a string key put together from the skin's own key, so each skin
        // offered needs an entry under "compose.skin.name.".
        skinEntries.emplace_back(key, ft("compose.skin.name." + key));
    }
    compose::fill(m_skinMenu, skinEntries, state.skin);
    m_skinMenu->setEnabled(!locked);

    // The choice to leave out the name is offered for posts that are neither stories nor private.
    // Only the visibility changes here; the stored value stays.
    m_anonymous->setVisible(!state.story() && state.visibility != "private");
    m_anonymous->setText(ft("compose.withoutMyName"));
    m_anonymous->setChecked(state.postedAnonymously);
    m_anonymous->setEnabled(!locked);
    const bool charity = kind == "charity_impact";
    m_hideAmount->setVisible(charity);
    m_hideAmountHint->setVisible(charity);
    m_hideAmount->setText(ft("compose.hideAmount"));
    m_hideAmountHint->setText(ft("compose.hideAmountHint"));
    m_hideAmount->setChecked(state.amountHidden);
    m_hideAmount->setEnabled(!locked);
    m_referenceHint->setText(ft("compose.reference.hint"));
    renderReferences();
    m_addReference->setText(ft("compose.reference.heading"));
    // Adding stops when the list reaches referenceLimit. The main citation is kept in
    // mainReference and does not count towards it.
    m_addReference->setEnabled(
        !locked && state.references.size() < size_t(ComposeFormState::referenceLimit));
}

// Called only for a new ayah or hadith post. The title, label and button are refreshed at each
// run, while the preview is rebuilt only if the comparison below finds a difference.
void ComposeForm::renderCitation()
{
    const ComposeFormState& state = *m_state;
    const bool quran = state.kind == "quran_ayah";
    m_citationTitle->setText(ft(quran ? "compose.ayah.legend" : "compose.hadith.legend"));
    const std::optional<NativeReference>& main = state.mainReference;
    m_citationLabel->setVisible(main.has_value());
    m_citationLabel->setText(main ? main->label : QString());
    m_citationButton->setText(ft(main ? "common.edit" : "common.add"));
    m_citationButton->setEnabled(!state.locked());
    // The preview is drawn anew only for another citation.
    const std::optional<Json> shown
        = main ? std::optional(Json{{"kind", state.kind}, {"reference", main->reference}})
               : std::nullopt;
    // Two empty optionals are equal, so a form that still has no citation stops here. When a
    // citation has been removed, the empty value differs from the stored one, and the code goes on
    // to clear the old preview.
    if (shown == m_previewShown)
        return;
    // Remembered before the return for a missing citation, so that the cleared preview counts as
    // drawn too.
    m_previewShown = shown;
    clearLayout(m_citationPreview);
    if (!main)
        return;
    // The reference holds the writer's choices of order, lead and Arabic, while main->source holds
    // the passage itself; the preview is made from both.
    const Json renderings = object(valueAt(main->reference, "renderings"));
    if (quran) {
        const Json preview = quranSharePreview(main->source,
            PostDesignSelection::strings(valueAt(renderings, "order")),
            stringAt(renderings, "lead"));
        auto* citation = new QuranPostCitation(preview, Json::object());
        m_citationPreview->addWidget(citation);
        // A widget that joins a parent already on screen is not visible at once, hence the
        // explicit call. The rows built in renderMedia and renderReferences need it for the same
        // reason.
        citation->show();
        return;
    }
    // Works on a copy, so the fields added for the preview do not end up in the state's source.
    Json hadith = object(main->source);
    // Availability and inclusion are separate: the first says whether the source has an Arabic
    // text at all, the second carries the choice made in the renderings.
    hadith["arabic_available"] = valueAt(main->source, "arabic_text").is_string();
    hadith["arabic_included"] = valueAt(renderings, "arabic");
    hadith["rendition_order"] = valueAt(renderings, "order");
    hadith["lead_rendition"] = valueAt(renderings, "lead");
    auto* citation = new HadithPostCitation(hadith, Json::object());
    m_citationPreview->addWidget(citation);
    citation->show();
}

// Works in three steps: the inputs of the options widget are renewed at each run, the attachment
// rows are rebuilt only when the list of uploads changes, and the rows then get their present
// texts and enabled state. With canAdd false the options are hidden but held attachments still
// appear.
void ComposeForm::renderMedia(bool canAdd)
{
    ComposeFormState& state = *m_state;
    const bool locked = state.locked();
    m_mediaTitle->setText(ft("compose.media.add"));
    m_mediaOptions->setVisible(canAdd);
    PostMediaOptions::Inputs inputs;
    // The callback is set only if a photo can be added now, and is otherwise left empty. In both
    // canAddMedia and addPhoto, false stands for a photo and true for a video.
    if (canAdd && state.canAddMedia(false))
        inputs.onPhoto = [this] { addPhoto(false); };
    if (canAdd && state.canAddMedia(true))
        inputs.onVideo = [this] { addPhoto(true); };
    inputs.message = mediaMessage();
    // A retry is offered only together with a message, and not while the form is locked; it asks
    // for the media policy again.
    if (!locked && inputs.message)
        inputs.onRetry = [this] { m_state->refreshMediaPolicy(); };
    inputs.checking = state.checkingMedia();
    m_mediaOptions->setInputs(std::move(inputs));

    const std::vector<PostAttachment>& media = state.draft().media;
    m_mediaNote->setVisible(!media.empty());
    m_mediaNote->setText(
        ::tr(QStringLiteral("Removing this attachment keeps the uploaded file in your media library.")));
    std::vector<std::string> keys;
    for (const PostAttachment& attachment : media)
        keys.push_back(textOf(valueAt(attachment.upload, "object_key")));
    // Typing a description calls notify, and rebuilding the rows on the render that may follow
    // would destroy the field being typed in. Comparing only the object keys avoids that: from {a,
    // b} to {b} rebuilds, a changed description does not.
    if (keys != m_attachmentsShown) {
        m_attachmentsShown = keys;
        clearLayout(m_attachments);
        for (size_t index = 0; index < media.size(); ++index) {
            auto* item = new QWidget;
            auto* column = new QVBoxLayout(item);
            column->setContentsMargins(0, 0, 0, 0);
            auto* row = new QHBoxLayout;
            row->addWidget(iconLabel(glyph(u"attach_file"), 20));
            row->addWidget(
                plainLine(qstr(textOf(valueAt(media[index].upload, "content_type"))), item), 1);
            QToolButton* remove = iconButton(Icons::close, QStringLiteral("compose-media-remove"), item, 20);
            // The captured index holds as long as the list does. Removing the first of two
            // attachments changes the keys, so the remaining row is built again with index 0.
            connect(remove, &QToolButton::clicked, this, [this, index] { m_state->detach(index); });
            row->addWidget(remove);
            column->addLayout(row);
            column->addWidget(plainLine(::tr(QStringLiteral("Describe this attachment")), item));
            auto* alt = textArea(QStringLiteral("compose-media-alt"), 2, 4, item);
            auto* counter = feedLabel(QStringLiteral("compose-media-alt-counter"), item, true);
            // Set before textChanged is connected, so showing a stored description does not count
            // as an edit.
            alt->setPlainText(media[index].altText);
            limitText(alt, counter, altLimit);
            // The counter is in no layout, so it stays hidden, as with the poll options.
            counter->hide();
            connect(alt, &QPlainTextEdit::textChanged, this, [this, alt, index] {
                // The list is fetched again and the index checked, because a cleared row lives on
                // until the event loop deletes it and may outlast its attachment. While the form
                // is locked the draft is left unchanged.
                std::vector<PostAttachment>& held = m_state->draft().media;
                if (index < held.size() && !m_state->locked())
                    held[index].altText = alt->toPlainText();
                m_state->notify();
            });
            column->addWidget(alt);
            column->addWidget(feedLabel(QStringLiteral("compose-media-alt-hint"), item, true));
            m_attachments->addWidget(item);
            item->show();
        }
    }
    // The rows are not kept in members, so their controls are found by object name. This runs
    // outside the rebuild because a change of lock or language must also reach rows that were
    // kept. Rows still waiting for deletion may be found as well, without effect on the new ones.
    for (QToolButton* remove : m_mediaCard->findChildren<QToolButton*>(
             QStringLiteral("compose-media-remove"))) {
        remove->setToolTip(ft("compose.media.remove"));
        remove->setEnabled(!locked);
    }
    for (QPlainTextEdit* alt :
        m_mediaCard->findChildren<QPlainTextEdit*>(QStringLiteral("compose-media-alt")))
        alt->setEnabled(!locked);
    // The hint labels are created without text and get it here, so this loop is needed after a
    // rebuild as well as after a change of language.
    for (QLabel* hint :
        m_mediaCard->findChildren<QLabel*>(QStringLiteral("compose-media-alt-hint")))
        hint->setText(ft("compose.media.altHint"));
}

// Follows the pattern of renderMedia: rows are rebuilt only when the references differ from those
// last shown, then each remove button gets its tooltip and enabled state.
void ComposeForm::renderReferences()
{
    const ComposeFormState& state = *m_state;
    std::vector<std::string> shown;
    // The label is joined to the JSON because it is kept outside it and shown in the row; a change
    // of label alone must also rebuild.
    for (const NativeReference& reference : state.references)
        shown.push_back(dumpJson(reference.reference) + utf8(reference.label));
    if (shown != m_referencesShown) {
        m_referencesShown = shown;
        clearLayout(m_references);
        for (size_t index = 0; index < state.references.size(); ++index) {
            const NativeReference& reference = state.references[index];
            auto* item = new QWidget;
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->addWidget(plainLine(reference.label, item, true));
            // The second line appears only if the reference has a note; otherwise the row holds
            // just the label.
            if (const auto note = stringAt(reference.reference, "note"))
                texts->addWidget(plainLine(qstr(*note), item));
            row->addLayout(texts, 1);
            QToolButton* remove
                = iconButton(Icons::close, QStringLiteral("compose-reference-remove"), item, 20);
            connect(remove, &QToolButton::clicked, this, [this, index] {
                // Checked at the time of the click, since the lock or the list may have changed
                // after the row was built.
                if (m_state->locked() || index >= m_state->references.size())
                    return;
                // Later references move down by one, and the next render rebuilds the rows with
                // matching indexes: after index 1 of three is removed, the former index 2 becomes
                // 1.
                m_state->references.erase(m_state->references.begin() + std::ptrdiff_t(index));
                m_state->notify();
            });
            row->addWidget(remove);
            m_references->addWidget(item);
            item->show();
        }
    }
    // Also covers rows that were not rebuilt, so that locking the form disables their buttons and
    // unlocking enables them again.
    for (QToolButton* remove :
        m_detailsCard->findChildren<QToolButton*>(QStringLiteral("compose-reference-remove"))) {
        remove->setToolTip(ft("compose.reference.remove"));
        remove->setEnabled(!state.locked());
    }
}

/*
 * Shows a form that keeps a feed target among the user's saved items: tick collections, name a new
 * one, write a private note, or remove what was saved. Members hold the state and `render` copies
 * them onto the widgets, so code that changes a member calls it afterwards. Opening the form
 * starts `load`, which reads the collections and, for a target already saved, its item. `save` and
 * `remove` run their requests through `underway`, which blocks the form meanwhile and turns a
 * failure into the message shown. The target map is shared with the caller, and its "viewer_saved"
 * entry is updated on success.
 */
#include "screens/save_form.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/elided_choice.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_box.h"
#include "widgets/text_limit.h"
#include "widgets/theme_follow.h"
#include "widgets/typed_direction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The first text among the labels of these languages.
std::optional<QString> labelIn(const Json& labels, std::initializer_list<std::string> languages)
{
    // The order of the list is the order of preference. With none of them present the caller
    // supplies its own fallback.
    for (const std::string& language : languages) {
        if (const auto text = stringAt(labels, language))
            return qstr(*text);
    }
    return std::nullopt;
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The argument becomes the object name, not the text. The label starts empty because `render` sets
// the wording, again on each pass, so that it follows the language.
QLabel* wrapped(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

// A reply that confirms a creation names what it made by a text "id".
std::string createdId(const Json& reply)
{
    const std::optional<std::string> id = stringAt(reply, "id");
    // Without an id there is nothing for the later steps to link to or read back, so such a reply
    // counts as a failure even though the request itself was answered.
    if (!id)
        throw ApiFailure("invalid_response", 502);
    return *id;
}

// Deletes the saved item and clears the bookmark of the post, which outlives a form that closes
// meanwhile.
QCoro::Task<void> removeItem(
    QPointer<SaveForm> form, FeedSession guard, std::string path, PostMap target)
{
    QCoro::Task<Json> removing = guard.write("DELETE", std::move(path), Json::object());
    co_await std::move(removing);
    (*target)["viewer_saved"] = false;
    // The pointer is null if the form was destroyed during the request. The bookmark is cleared by
    // then, and there is nothing left to close.
    if (Navigator* navigator = form ? Navigator::of(form) : nullptr)
        navigator->close(form);
}

} // namespace

SaveForm::SaveForm(QString kind, AppController& controller, PostMap target, QWidget* parent)
    : QWidget(parent)
    , m_kind(std::move(kind))
    , m_controller(controller)
    , m_target(std::move(target))
{
    setObjectName(QStringLiteral("save-form"));
    // The order matters: `render` writes to widgets that `build` creates, and `load` calls
    // `render` before its first wait. The task of `load` is not awaited; it starts at once, goes
    // on by itself and keeps its failures in `m_error`.
    build();
    render();
    load();
}

// Made on first use and then kept, so that every request of this form goes out under the same
// session object. The coroutines copy it before they wait, since the member goes away with the
// form.
const FeedSession& SaveForm::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

void SaveForm::build()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QColor muted = currentTheme(this).scheme.onSurfaceVariant;

    m_progress = thinProgressBar(QStringLiteral("save-form-loading"), body);
    column->addWidget(m_progress);

    // The locked row appears only when the target carries a "shelf" object, and not for a person.
    // It is read once here, so a later change of the target does not alter it.
    const Json shelf = valueAt(*m_target, "shelf");
    if (m_kind != QLatin1String("person") && shelf.is_object()) {
        m_shelf = new QWidget(body);
        m_shelf->setObjectName(QStringLiteral("save-form-shelf"));
        auto* row = new QHBoxLayout(m_shelf);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(iconLabel(Icons::lock, 20, muted), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        const std::string language = utf8(m_controller.languageCode());
        auto* title = plainTextLabel(
            labelIn(valueAt(shelf, "labels"), {language, "en"}).value_or(QString()), m_shelf);
        title->setObjectName(QStringLiteral("save-form-shelf-title"));
        texts->addWidget(title);
        auto* text = new QLabel(
            ::tr(QStringLiteral("This source category comes from the post.")), m_shelf);
        text->setWordWrap(true);
        text->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        column->addWidget(m_shelf);
    }

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_sourceChip = new QPushButton(ft("keep.sourceCategories"), body);
    m_sourceChip->setObjectName(QStringLiteral("save-form-source"));
    m_otherChip = new QPushButton(ft("keep.otherCategories"), body);
    m_otherChip->setObjectName(QStringLiteral("save-form-other"));
    for (QPushButton* chip : {m_sourceChip, m_otherChip}) {
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chips->addWidget(chip);
        const bool other = chip == m_otherChip;
        // A click has already toggled the checkable chip by itself. `render` first sets both chips
        // back to what `m_other` says; they change only once `chooseCollections` accepts the
        // choice.
        connect(chip, &QPushButton::clicked, this, [this, other] {
            render();
            chooseCollections(other);
        });
    }
    chips->addStretch();
    column->addLayout(chips);

    m_collectionsProgress = thinProgressBar(QStringLiteral("save-form-collections-loading"), body);
    column->addWidget(m_collectionsProgress);
    m_collectionsMessage = new MessageSlot(body);
    column->addWidget(m_collectionsMessage);
    m_empty = wrapped(QStringLiteral("save-form-empty"), body);
    column->addWidget(m_empty);
    m_collectionsBox = new QWidget(body);
    m_collectionsLayout = new QVBoxLayout(m_collectionsBox);
    m_collectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_collectionsLayout->setSpacing(4);
    column->addWidget(m_collectionsBox);

    m_newCaption = wrapped(QStringLiteral("save-form-new-caption"), body);
    column->addWidget(m_newCaption);
    m_newCollection = new QLineEdit(body);
    m_newCollection->setObjectName(QStringLiteral("save-form-new-collection"));
    limitLine(m_newCollection, nameLimit);
    column->addWidget(m_newCollection);

    m_noteCaption = wrapped(QStringLiteral("save-form-note-caption"), body);
    column->addWidget(m_noteCaption);
    m_note = new TextBox(body);
    followTypedDirection(m_note);
    m_note->setObjectName(QStringLiteral("save-form-note"));
    // Tab moves on to the next control instead of being typed into the note, so the form can be
    // walked through by keyboard.
    m_note->setTabChangesFocus(true);
    // Room for four lines plus a fixed 36 pixels: with a line spacing of 20 the box is 80 + 32 + 4
    // = 116 high. It is computed once, from the font at this moment.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 4 + 2 * 16 + 4);
    // The service keeps at most this much of a note.
    limitText(m_note, nullptr, noteLimit);
    column->addWidget(m_note);
    m_lockedText = wrapped(QStringLiteral("save-form-note-locked"), body);
    column->addWidget(m_lockedText);

    m_remove = new QPushButton(body);
    m_remove->setObjectName(QStringLiteral("save-form-remove"));
    m_remove->setProperty("variant", QStringLiteral("text"));
    themedGlyphIcon(m_remove, Icons::bookmarkRemove, &ColorScheme::error);
    connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
    column->addWidget(m_remove, 0, Qt::AlignLeading);

    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    m_uncertain = wrapped(QStringLiteral("save-form-uncertain"), body);
    column->addWidget(m_uncertain);
    column->addStretch();

    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(QStringLiteral("save-form-save"));
    m_saveButton->setProperty("variant", QStringLiteral("filled"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_saveButton;
    // `m_frame` has to be set before the first `render`, which gives it the title and says whether
    // it may be closed.
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    // Collection titles follow the language too.
    connect(&m_controller, &AppController::changed, this, &SaveForm::renderCollections);
}

// An error blocks saving unless it came from a save. After a failed load, `m_error` is set and
// `m_saveFailed` is false, so Save stays off until a reload succeeds; after a failed save both are
// set and Save can be pressed again. A collection that may or may not exist blocks it for good, as
// nothing here resets that flag.
bool SaveForm::saveEnabled() const
{
    return !m_saving && !m_loading && (!m_error || m_saveFailed) && !m_collectionUncertain
        && !m_collectionsLoading && !m_collectionsError;
}

// Sets every changing widget from the members and starts no request, so it may be called at any
// time after `build`. The check boxes must match `m_boxes`; when the list itself changes, call
// `renderCollections` instead, which ends here.
void SaveForm::render()
{
    // Once the item has been stored its id is known and a retry no longer sends the fields. Chips,
    // boxes, new name, note and removal are therefore locked, so that the form cannot show edits
    // that would not be saved.
    const bool frozen = bool(m_itemId);
    m_frame->setTitle(::tr(QStringLiteral("Save")));
    m_frame->setClosable(!m_saving);
    m_saveButton->setText(
        m_saving ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Save")));
    m_saveButton->setEnabled(saveEnabled());
    m_progress->setVisible(m_loading);

    m_sourceChip->setText(ft("keep.sourceCategories"));
    m_otherChip->setText(ft("keep.otherCategories"));
    m_sourceChip->setChecked(!m_other);
    m_otherChip->setChecked(m_other);
    // A running read of the collections does not disable the chips. The user may switch back
    // before the answer comes, and `chooseCollections` sorts out the overlapping replies.
    const bool chipsEnabled = !m_saving && !m_loading && !m_collectionUncertain && !frozen;
    m_sourceChip->setEnabled(chipsEnabled);
    m_otherChip->setEnabled(chipsEnabled);

    m_collectionsProgress->setVisible(m_collectionsLoading);
    if (m_collectionsError) {
        // The retry reads `m_other` when it is pressed, so it asks again for the list the chips
        // show.
        m_collectionsMessage->set(QStringLiteral("save-form-collections-error"), m_collectionsError,
            [this] { chooseCollections(m_other); });
    } else {
        m_collectionsMessage->clear();
    }
    m_empty->setText(ft("keep.categoriesEmpty"));
    // Until a read answers, nothing is known of the categories, least of all that there are none.
    m_empty->setVisible(m_collectionsRead && !m_loading && !m_collectionsLoading
        && !m_collectionsError && m_collections.empty());
    const bool boxesEnabled = !m_saving && !m_loading && !m_collectionsLoading && !frozen;
    for (const auto& [id, box] : m_boxes) {
        box->setChecked(ticked(id));
        box->setEnabled(boxesEnabled);
    }

    m_newCaption->setText(::tr(QStringLiteral("New collection (optional)")));
    m_newCollection->setEnabled(!m_saving && !m_collectionUncertain && !frozen);
    // A person has no note, and a locked note cannot be edited here. The same two conditions keep
    // the note out of the request in `saveSteps`; change them together.
    const bool noteShown = m_kind != QLatin1String("person") && !m_noteLocked;
    m_noteCaption->setText(::tr(QStringLiteral("Private note")));
    m_noteCaption->setVisible(noteShown);
    m_note->setVisible(noteShown);
    m_note->setEnabled(!m_saving && !frozen);
    m_lockedText->setText(
        ::tr(QStringLiteral("This encrypted note can be edited on its original device.")));
    m_lockedText->setVisible(m_noteLocked);
    m_remove->setText(::tr(QStringLiteral("Remove saved item")));
    m_remove->setVisible(bool(m_item));
    m_remove->setEnabled(!m_saving && !m_loading && !frozen);

    if (m_error) {
        // A save that failed is sent again as the form stands; a reload would only read the
        // lists again and leave Save to be pressed once more. A save that cannot be sent again
        // (a new collection that may exist) reloads: the list shows whether it was made.
        std::function<void()> retry = [this] { load(); };
        if (m_saveFailed && saveEnabled())
            retry = [this] { save(); };
        m_message->set(QStringLiteral("save-form-error"), m_error, retry);
    } else {
        m_message->clear();
    }
    m_uncertain->setText(::tr(QStringLiteral(
        "The collection may have been created. Close, reopen and select it from the list.")));
    m_uncertain->setVisible(m_collectionUncertain);
}

// Rebuilds the check boxes from `m_collections`, after a new list and after a change of the
// controller. The ticks survive because they live in `m_selected`, not in the boxes.
void SaveForm::renderCollections()
{
    // Deleting a box also takes it out of the layout. The map has to be emptied before `render`
    // runs, which would otherwise touch the deleted boxes.
    for (auto& [id, box] : m_boxes)
        delete box;
    m_boxes.clear();
    const std::string language = utf8(m_controller.languageCode());
    for (const Json& collection : m_collections) {
        const std::string id = textOf(valueAt(collection, "id"));
        // The title is tried in the user's language, then "en", "bn" and "ar", then the
        // collection's key, then a general word. For a user of "fr", labels with only "en" and
        // "ar" give the "en" one.
        const QString title
            = labelIn(valueAt(collection, "labels"), {language, "en", "bn", "ar"})
                  .value_or(stringAt(collection, "key") ? qstr(*stringAt(collection, "key"))
                                                        : ::tr(QStringLiteral("Collection")));
        // A long name is cut short rather than pushing the fields below out of the panel.
        auto* box = new ElidedChoice<QCheckBox>(m_collectionsBox);
        box->setWholeText(title);
        box->setObjectName(QStringLiteral("save-form-collection-") + qstr(id));
        // Calls `render` and not `renderCollections`, which would delete this very box while its
        // own signal is still being handled.
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            tick(id, checked);
            render();
        });
        m_collectionsLayout->addWidget(box);
        m_boxes.emplace_back(id, box);
    }
    render();
}

// Repeating a call changes nothing, so an id stands in `m_selected` at most once. That list may
// hold ids without a box on screen: those of the other category list and that of a collection just
// created.
void SaveForm::tick(const std::string& id, bool on)
{
    const auto it = std::find(m_selected.begin(), m_selected.end(), id);
    if (on && it == m_selected.end())
        m_selected.push_back(id);
    else if (!on && it != m_selected.end())
        m_selected.erase(it);
}

bool SaveForm::ticked(const std::string& id) const
{
    return contains(m_selected, id);
}

// The saved item names its collections by key, while the form and its requests work with ids, so
// callers match through the "key" of each collection. The result is empty without an item or a
// proper list, and entries that are not text are left out.
std::vector<std::string> SaveForm::itemKeys() const
{
    std::vector<std::string> keys;
    if (!m_item)
        return keys;
    const Json& list = valueAt(*m_item, "collection_keys");
    if (!list.is_array())
        return keys;
    for (const Json& key : list) {
        if (key.is_string())
            keys.push_back(key.get<std::string>());
    }
    return keys;
}

// The source list is asked for by target, the other one with a null query. `saveSteps` follows the
// same split when it creates a collection: it names the target only while the source list is
// chosen.
Json SaveForm::collectionQuery(bool other) const
{
    if (other)
        return Json();
    return {{"target_kind", utf8(m_kind)}, {"target_id", valueAt(*m_target, "id")}};
}

// Trimmed, so a note of nothing but spaces counts as empty.
QString SaveForm::note() const
{
    return m_note->toPlainText().trimmed();
}

// Reads the collections and the saved item, at opening and again as the retry after an error.
// Nothing is stored in the form until all reads have succeeded, so a failure halfway leaves the
// earlier lists and choices as they were.
QCoro::Task<void> SaveForm::load()
{
    m_loading = true;
    m_error = nullptr;
    m_saveFailed = false;
    render();
    QPointer<SaveForm> self(this);
    // Copies of all that the requests need. The form may be destroyed during any wait, and its
    // members must not be touched again before `self` is checked.
    const FeedSession guard = session();
    const std::string kind = utf8(m_kind);
    const Json targetId = valueAt(*m_target, "id");
    const bool saved = flagSet(*m_target, "viewer_saved");
    const Json query = collectionQuery(m_other);
    try {
        QCoro::Task<Json> listing = guard.get("/keep/collections", query);
        const Json collections = objects(co_await std::move(listing));

        // The item is somewhere in the saved items of its kind: page through them until it shows.
        std::optional<Json> record;
        // A target without the bookmark needs no search. If the search finds nothing either,
        // `record` stays empty, the form behaves as for a first save and Remove is hidden.
        if (saved) {
            std::optional<Json> found;
            Json offset = 0;
            while (!found) {
                QCoro::Task<Json> paging = guard.get(
                    "/keep/items", {{"kind", kind}, {"offset", offset}, {"limit", itemPage}});
                const Json page = object(co_await std::move(paging));
                for (const Json& item : objects(valueAt(page, "items"))) {
                    if (valueAt(item, "target_id") == targetId) {
                        found = item;
                        break;
                    }
                }
                const Json& next = valueAt(page, "next_offset");
                // A missing or non-integer "next_offset" marks the last page. Otherwise it must
                // grow: after offset 40, a reply of 60 goes on, while 40 or less ends the load
                // with an error.
                if (found || !next.is_number_integer())
                    break;
                // A service that does not move on would be asked for the same page forever.
                if (replyInteger(next) <= replyInteger(offset))
                    throw ApiFailure("invalid_response", 502);
                offset = next;
            }
            // The entry in the list serves only to learn the id; the note and collection keys used
            // below come from the item read on its own.
            if (found) {
                QCoro::Task<Json> reading
                    = guard.get(apiPath({"keep", "items", textOf(valueAt(*found, "id"))}));
                record = object(co_await std::move(reading));
            }
        }
        if (!self)
            co_return;

        m_collections = collections;
        m_collectionsRead = true;
        for (const Json& collection : collections)
            m_known[textOf(valueAt(collection, "id"))] = collection;
        m_item = record;
        // Ticks and note are taken from the saved item only by the first load that succeeds. A
        // later reload refreshes the lists but keeps what the user has ticked and typed since.
        if (!m_initialised) {
            m_selected.clear();
            const std::vector<std::string> keys = itemKeys();
            for (const Json& collection : collections) {
                const auto key = stringAt(collection, "key");
                if (key && contains(keys, *key))
                    tick(textOf(valueAt(collection, "id")), true);
            }
            if (m_kind != QLatin1String("person")) {
                const auto text = record ? stringAt(*record, "note") : std::nullopt;
                m_note->setPlainText(qstr(text.value_or("")));
            }
            m_initialised = true;
        }
        // A note that came as ciphertext cannot be shown as text. The flag hides the box and keeps
        // the blank text from being sent as the new note.
        m_noteLocked = record && !valueAt(*record, "note_ciphertext").is_null();
        // `m_loading` is still set here, so the new boxes start disabled; the `render` at the end
        // enables them.
        renderCollections();
    } catch (...) {
        if (self)
            m_error = std::current_exception();
    }
    if (!self)
        co_return;
    m_loading = false;
    render();
}

// Switches between the source categories and the others, and serves as the retry after a failed
// read. Ticks made in one list are kept while the other is shown, and `save` sends both.
QCoro::Task<void> SaveForm::chooseCollections(bool other)
{
    // The form is not free to switch, so the chips are put back to the current list and nothing is
    // read.
    if (m_saving || m_loading || m_collectionUncertain || m_itemId) {
        render();
        co_return;
    }
    // Each call takes a new number and only the latest may change the form. If the user picks the
    // others (1) and then the source (2), a reply to 1 that arrives last is dropped, and so is its
    // error.
    const int generation = ++m_collectionsGeneration;
    m_other = other;
    m_collectionsLoading = true;
    m_collectionsError = nullptr;
    // The old boxes go at once, so that none can be ticked under the wrong heading while the new
    // list is on its way.
    m_collections = Json::array();
    m_collectionsRead = false;
    renderCollections();
    QPointer<SaveForm> self(this);
    const auto current = [&] { return self && m_collectionsGeneration == generation; };
    try {
        QCoro::Task<Json> listing = session().get("/keep/collections", collectionQuery(other));
        const Json collections = objects(co_await std::move(listing));
        if (current()) {
            // A collection of the saved item met for the first time starts ticked.
            const std::vector<std::string> keys = itemKeys();
            for (const Json& collection : collections) {
                const std::string id = textOf(valueAt(collection, "id"));
                const auto key = stringAt(collection, "key");
                // The look into `m_known` protects the user's choice: a collection unticked
                // earlier is already known when its list is shown again, so it is not ticked anew.
                // It must therefore be added to the map after this test.
                if (!m_known.count(id) && key && contains(keys, *key))
                    tick(id, true);
                m_known[id] = collection;
            }
            m_collections = collections;
            m_collectionsRead = true;
        }
    } catch (...) {
        if (current())
            m_collectionsError = std::current_exception();
    }
    if (!current())
        co_return;
    m_collectionsLoading = false;
    renderCollections();
}

QCoro::Task<void> SaveForm::save()
{
    if (m_saving || m_collectionUncertain || m_collectionsLoading || m_collectionsError)
        co_return;
    m_error = nullptr;
    // Set before the attempt, since it only matters together with `m_error`: if the steps fail,
    // `render` then offers to save again instead of reloading.
    m_saveFailed = true;
    QCoro::Task<void> saving = underway([this] { return saveSteps(); });
    co_await std::move(saving);
}

// Works in stages that a retry can resume: create the named collection, store the item, undo
// dropped links, read the item back. `m_createdCollectionId`, `m_itemId` and `m_pendingUnlinks`
// record how far it got. Failures are thrown on to `underway`.
QCoro::Task<void> SaveForm::saveSteps()
{
    QPointer<SaveForm> self(this);
    const FeedSession guard = session();
    const std::string kind = utf8(m_kind);
    const Json targetId = valueAt(*m_target, "id");
    if (!m_itemId) {
        const QString name = m_newCollection->text().trimmed();
        // A collection created by an earlier attempt is not created again when only a later stage
        // failed.
        if (!name.isEmpty() && !m_createdCollectionId) {
            Json body = {{"labels", {{utf8(m_controller.languageCode()), utf8(name)}}}};
            if (!m_other) {
                body["target_kind"] = kind;
                body["target_id"] = targetId;
            }
            try {
                QCoro::Task<Json> creating = guard.write("POST", "/keep/collections", body);
                const Json reply = co_await std::move(creating);
                if (!self)
                    co_return;
                m_createdCollectionId = createdId(reply);
            } catch (const ApiFailure& failure) {
                // No definite answer (an answer without the collection's id is none either):
                // the collection may exist, and another try could make it twice.
                if (self && failure.mayHaveTakenEffect())
                    m_collectionUncertain = true;
                throw;
            }
            // Ticking it puts the id into "collection_ids" below, although the collection has no
            // box yet.
            tick(*m_createdCollectionId, true);
        }

        Json body = {{"target_kind", kind}, {"target_id", targetId}, {"collection_ids", m_selected},
            {"category_keys", Json::array()}};
        const QString text = note();
        // With a saved item even an empty note is sent, so that clearing the text is passed on.
        // For a new item an empty note is left out.
        if (m_kind != QLatin1String("person") && !m_noteLocked && (m_item || !text.isEmpty()))
            body["note"] = utf8(text);
        QCoro::Task<Json> saving = guard.write("POST", "/keep/items", body);
        const Json reply = co_await std::move(saving);
        if (!self)
            co_return;
        // From here on a retry skips everything above and goes on with the links.
        m_itemId = createdId(reply);
        if (m_item) {
            const std::vector<std::string> keys = itemKeys();
            // Storing the item sends only the ticked ids, so links to drop are collected
            // separately. If the item has the keys of collections 1 and 2 and the user unticked 2,
            // then 2 is queued here. Item keys that match no collection read so far are left
            // alone.
            for (const auto& [id, collection] : m_known) {
                const auto key = stringAt(collection, "key");
                if (key && contains(keys, *key) && !ticked(id))
                    m_pendingUnlinks.push_back(id);
            }
        }
        render();
    }

    // A retry after a failure here goes on with the links that are left.
    while (!m_pendingUnlinks.empty()) {
        QCoro::Task<Json> unlinking = guard.write("DELETE",
            apiPath({"keep", "items", *m_itemId, "collections", m_pendingUnlinks.front()}),
            Json::object());
        co_await std::move(unlinking);
        if (!self)
            co_return;
        // Removed only after its request succeeded. If the second of three fails, the queue still
        // holds the second and third for the retry.
        m_pendingUnlinks.erase(m_pendingUnlinks.begin());
    }

    QCoro::Task<Json> reading = guard.get(apiPath({"keep", "items", *m_itemId}));
    const Json saved = object(co_await std::move(reading));
    // The bookmark is set only if the stored item, read back, names the same target. A mismatch is
    // treated as a failed save and the form stays open.
    if (valueAt(saved, "target_kind") != Json(kind) || valueAt(saved, "target_id") != targetId)
        throw ApiFailure("profile_readback", 0);
    guard.check();
    if (!self)
        co_return;
    (*m_target)["viewer_saved"] = true;
    if (Navigator* navigator = Navigator::of(this)) {
        showSnackBar(navigator, ::tr(QStringLiteral("Saved")));
        navigator->close(this);
    }
}

// Runs one step with `m_saving` set, which disables the controls and keeps the form from being
// closed. Exceptions end here in `m_error`, so awaiting it does not throw on behalf of the step.
// `step` is held by value and so outlasts the wait.
QCoro::Task<void> SaveForm::underway(std::function<QCoro::Task<void>()> step)
{
    m_saving = true;
    render();
    QPointer<SaveForm> self(this);
    try {
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (...) {
        if (self)
            m_error = std::current_exception();
    }
    // A step that succeeds closes the form, which may be gone by now; no member may be used before
    // this check.
    if (!self)
        co_return;
    m_saving = false;
    render();
    // The failure stands under the note, below the fold of a short sheet.
    if (m_error)
        scrollIntoView(m_message, 16);
}

QCoro::Task<void> SaveForm::remove()
{
    if (m_saving || !m_item)
        co_return;
    QPointer<SaveForm> self(this);
    QCoro::Task<bool> asking = confirmDialog(this, ::tr(QStringLiteral("Remove saved item?")),
        ::tr(QStringLiteral("This also removes its private notes and collection links.")),
        ::tr(QStringLiteral("Cancel")), ::tr(QStringLiteral("Remove")));
    const bool confirmed = co_await std::move(asking);
    // The dialog leaves time for other things to happen, so the conditions from the start are
    // tested again along with the answer.
    if (!confirmed || !self || m_saving || !m_item)
        co_return;
    // Everything the step needs is taken now: the form may close while it runs.
    const FeedSession guard = session();
    const std::string path = apiPath({"keep", "items", textOf(valueAt(*m_item, "id"))});
    const PostMap target = m_target;
    // A failed removal must not be offered as a save. With this flag off, the retry in `render`
    // reloads, and Save stays disabled until that reload succeeds.
    m_saveFailed = false;
    QCoro::Task<void> removing
        = underway([self, guard, path, target] { return removeItem(self, guard, path, target); });
    co_await std::move(removing);
}

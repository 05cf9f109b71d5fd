/*
 * Drives the composer from loading to sending. load() reads the option lists and the media policy
 * through the draft's session and picks a starting template; choose() and the setters then shape
 * the fields that payload(), pollMap() and editMap() turn into JSON. valid() judges the writer's
 * input, locked() freezes it once a send is under way or may have succeeded, and canSave()
 * combines the two so that a retry stays possible. save() publishes through the shared draft, or
 * patches the existing post and reads it back to compare. The coroutines can outlive the object,
 * so after a wait they test a QPointer before touching members.
 */
#include "screens/compose_form_state.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/strings.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <variant>

namespace {

// The constructor starts a story at "city", and choose() falls back to it when the current
// visibility is not in this list.
const std::vector<std::string> storyVisibilities = {"city", "country", "global"};
const std::vector<std::string> postVisibilities
    = {"private", "family", "circle", "mosque", "city", "country", "global"};

bool among(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Kinds for which payload() adds an "ayah_card" with the chosen skin and alignment.
bool designed(const std::string& kind)
{
    return kind == "text" || kind == "quran_ayah" || kind == "hadith";
}

// Text made only of whitespace counts as blank, which valid() relies on for the body, the poll
// question and the alt texts.
bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

using PolicyRead = std::variant<PostMediaPolicy, std::exception_ptr>;

// The media policy through the composer's session, its failure kept as the result.
QCoro::Task<PolicyRead> readMediaPolicy(FeedSession session)
{
    // The outcome is held in locals so that both paths end in one returned value. A failed policy
    // read therefore does not throw into load(), where it would discard the option lists as well.
    std::optional<PostMediaPolicy> policy;
    std::exception_ptr failure;
    try {
        QCoro::Task<PostMediaPolicy> reading = PostMediaPolicy::read(session);
        policy = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (policy)
        co_return PolicyRead(*policy);
    co_return PolicyRead(failure);
}

// The pointer leads into `read` and is null when a policy was read, so it must not be kept longer
// than the result itself.
const std::exception_ptr* failureOf(const PolicyRead& read)
{
    return std::get_if<std::exception_ptr>(&read);
}

std::optional<PostMediaPolicy> policyOf(const PolicyRead& read)
{
    if (const auto* policy = std::get_if<PostMediaPolicy>(&read))
        return *policy;
    return std::nullopt;
}

} // namespace

// m_originalPost is initialised from m_inputs, not from the moved-from parameter; this depends on
// m_inputs being declared first. For an edit, loading is switched off here because valid() and
// canSave() refuse while it is set, and the kind and visibility come from the post itself.
ComposeFormState::ComposeFormState(AppController& controller, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_inputs(std::move(inputs))
    , m_originalPost(m_inputs.post)
{
    audience = m_inputs.audience;
    m_categories = m_inputs.categories.is_array() ? m_inputs.categories : Json::array();
    visibility = m_inputs.story ? "city" : "private";
    if (m_originalPost) {
        m_loading = false;
        kind = textOf(valueAt(*m_originalPost, "kind"));
        visibility = textOf(valueAt(*m_originalPost, "visibility"));
        const Json& words = valueAt(*m_originalPost, "body");
        body = words.is_string() ? qstr(words.get<std::string>()) : QString();
    }
}

// Shared ownership lets save() hold the draft through a publish even if this object is destroyed
// meanwhile.
const std::shared_ptr<NativePostDraft>& ComposeFormState::draftPointer()
{
    if (!m_draft)
        m_draft = std::make_shared<NativePostDraft>(m_controller);
    return m_draft;
}

NativePostDraft& ComposeFormState::draft()
{
    return *draftPointer();
}

std::vector<std::string> ComposeFormState::visibilities() const
{
    return m_inputs.story ? storyVisibilities : postVisibilities;
}

bool ComposeFormState::restrictable(const std::string& visibility)
{
    return among({"mosque", "city", "country", "global"}, visibility);
}

bool ComposeFormState::worshipKind(const std::string& kind)
{
    return among({"salah_milestone", "quran_milestone", "ramadan_milestone"}, kind);
}

// A saved edit stays locked because the retry compares the service's copy with the edit that was
// sent; words changed afterwards would not be part of that comparison.
bool ComposeFormState::locked() const
{
    if (m_saving || m_savedEdit)
        return true;
    return postMayExist();
}

bool ComposeFormState::postMayExist() const
{
    return m_draft && (m_draft->postId() || m_draft->postUncertain() || m_draft->partUncertain());
}

// An uncertain outcome blocks sending, since a second send could duplicate the post. A draft with
// a known post id, or a saved edit, may be sent again although valid() is false for both: locked()
// is already true then, so those cases are tested before valid().
bool ComposeFormState::canSave() const
{
    if (m_saving || m_loading)
        return false;
    if (m_draft && (m_draft->postUncertain() || m_draft->partUncertain()))
        return false;
    return m_savedEdit || (m_draft && m_draft->postId()) || valid();
}

bool ComposeFormState::valid() const
{
    if (m_loading || locked())
        return false;
    // An edit is judged only by its design and its words; the template, media and poll rules below
    // apply to new posts.
    if (editing()) {
        return designValid
            && (!blank(body) || postEditAllowsEmptyBody(*m_originalPost));
    }
    // These kinds cannot be sent from here, and neither can anything before a template is chosen.
    if (worship() || kind == "reel" || kind == "knowledge_post" || !m_template)
        return false;
    // The empty list stands in until a draft exists, so checking validity does not create one.
    const std::vector<PostAttachment> none;
    const std::vector<PostAttachment>& media = m_draft ? m_draft->media : none;
    const bool question = !blank(questionText);
    // A post needs some content: words, media, a main reference, a poll's question or a prayer
    // card's time. The later checks add what a particular kind requires, so a photo post with
    // words but no media passes here and fails below.
    if (blank(body) && media.empty() && !mainReference && !(kind == "poll" && question)
        && !(kind == "prayer_time_card" && jamaahTime))
        return false;
    if (visibility == "circle" && !circleId)
        return false;
    if ((kind == "quran_ayah" || kind == "hadith") && !mainReference)
        return false;
    if ((kind == "photo" || kind == "video" || kind == "short_video") && media.empty())
        return false;
    if (kind == "poll") {
        // Blank lines do not count: "Yes", an empty line and "No" make 2 options, which is just
        // enough, while 11 filled lines are too many.
        const size_t options = pollOptions().size();
        if (options < 2 || options > 10 || !question)
            return false;
    }
    if (kind == "prayer_time_card" && !jamaahTime)
        return false;
    if (visibility == "private")
        return true;
    // Outside "private", each attachment needs alt text. One undescribed photo is accepted as
    // "private" but makes the same post invalid as "family".
    return std::none_of(media.begin(), media.end(),
        [](const PostAttachment& attachment) { return blank(attachment.altText); });
}

// One option per line, trimmed, with empty lines dropped and the order kept. Equal lines are not
// merged, so each counts towards the limits in valid().
std::vector<std::string> ComposeFormState::pollOptions() const
{
    std::vector<std::string> options;
    for (const QString& line : optionsText.split(QLatin1Char('\n'))) {
        const QString option = line.trimmed();
        if (!option.isEmpty())
            options.push_back(utf8(option));
    }
    return options;
}

bool ComposeFormState::capability(const std::string& key) const
{
    // Only a JSON true enables a capability; a number 1 or the string "true" does not.
    return valueAt(object(valueAt(m_capabilities, key)), "enabled") == Json(true);
}

QString ComposeFormState::label(const Json& item, const std::string& field) const
{
    const Json names = object(valueAt(item, field));
    const std::string language = utf8(m_controller.languageCode());
    if (names.contains(language))
        return qstr(textOf(names[language]));
    if (names.contains("en"))
        return qstr(textOf(names["en"]));
    return QString();
}

// The loaded options take precedence over the opener's list. Repeats are dropped at their later
// position and the current choice is appended if absent, so the menu can show it: options a, b, a
// with audience c give a, b, c.
std::vector<std::string> ComposeFormState::audienceChoices() const
{
    std::vector<std::string> choices;
    const Json& offered = valueAt(m_audienceOptions, "options");
    const std::vector<std::string> source = offered.is_array()
        ? PostDesignSelection::strings(offered)
        : m_inputs.audiences;
    for (const std::string& option : source) {
        if (!among(choices, option))
            choices.push_back(option);
    }
    if (!among(choices, audience))
        choices.push_back(audience);
    return choices;
}

// Splits at runs of commas and whitespace and strips one leading "#" from each piece. "#eid,
// ramadan #" gives "eid" and "ramadan", because the lone "#" becomes empty; "##eid" keeps its
// second "#".
Json ComposeFormState::tags(const QString& text)
{
    static const QRegularExpression separators(
        QStringLiteral("[,\\s]+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression leadingHash(QStringLiteral("^#"));
    Json list = Json::array();
    for (QString piece : text.split(separators)) {
        piece.remove(leadingHash);
        if (piece.isEmpty())
            continue;
        // Tested after the empty pieces are skipped, so they do not use up the limit. Tags beyond
        // the twelfth are dropped without an error.
        if (list.size() == size_t(tagLimit))
            break;
        list.push_back(utf8(piece));
    }
    return list;
}

std::string ComposeFormState::clockText(const QTime& time)
{
    return utf8(time.toString(QStringLiteral("HH:mm")));
}

Json ComposeFormState::payload() const
{
    const QString words = body.trimmed();
    // A blank body is sent as null here, whereas editMap() sends an empty string.
    Json post = {{"kind", kind}, {"body", words.isEmpty() ? Json() : Json(utf8(words))},
        {"visibility", visibility},
        {"category_key", categoryKey ? Json(*categoryKey) : Json()}, {"tags", tags(tagsText)}};
    // The audience choice survives a change of visibility, so it is filtered here: one made under
    // "city" is left out once the post is narrowed to "family".
    if (restrictable(visibility) && audience != "everyone")
        post["audience_gender_restriction"] = audience;
    if (visibility == "circle")
        post["circle_id"] = circleId ? Json(*circleId) : Json();
    post["posted_anonymously"] = postedAnonymously;
    post["amount_hidden"] = amountHidden;
    if (m_inputs.story)
        post["as_story"] = true;
    if (displayTemplateKey)
        post["display_template_key"] = *displayTemplateKey;
    if (mainReference) {
        const Json& reference = mainReference->reference;
        if (kind == "quran_ayah") {
            post["quran_reference"] = {{"surah", valueAt(reference, "surah")},
                {"ayah_start", valueAt(reference, "ayah_start")},
                {"ayah_end", valueAt(reference, "ayah_end")}};
            post["quran_renderings"] = valueAt(reference, "renderings");
        } else if (kind == "hadith") {
            post["hadith_entry_id"] = valueAt(reference, "hadith_entry_id");
            post["hadith_renderings"] = valueAt(reference, "renderings");
        }
    }
    if (designed(kind)) {
        post["ayah_card"] = {{"skin", skin}, {"align", align}, {"show_translation", true},
            {"translation_locales", Json::array()}};
    }
    if (kind == "prayer_time_card") {
        post["prayer_time_card"] = {{"prayer", prayer},
            {"jamaah_time", jamaahTime ? Json(clockText(*jamaahTime)) : Json()},
            {"masjid_name", utf8(masjidText.trimmed())}};
    }
    // The key is present even without references, as an empty array.
    Json attached = Json::array();
    for (const NativeReference& reference : references)
        attached.push_back(reference.reference);
    post["references"] = attached;
    return post;
}

Json ComposeFormState::pollMap() const
{
    return {{"question", utf8(questionText.trimmed())}, {"options", Json(pollOptions())},
        {"allow_multiple", allowMultiple}};
}

// The design changes are laid over the body, so a key present in both takes the design's value.
Json ComposeFormState::editMap() const
{
    Json edit = {{"body", utf8(body.trimmed())}};
    const Json changes = object(design);
    for (const auto& [key, value] : changes.items())
        edit[key] = value;
    return edit;
}

// Adding media needs room in the draft, a policy that was read, and agreement between that policy
// and the matching capability. Until load() has delivered both, the answer is false.
bool ComposeFormState::canAddMedia(bool video) const
{
    const size_t held = m_draft ? m_draft->media.size() : 0;
    if (locked() || held >= size_t(NativePostDraft::mediaLimit) || !m_mediaPolicy)
        return false;
    return video ? m_mediaPolicy->videoUploads() && capability("social.media.video")
                 : m_mediaPolicy->photoUploads() && capability("social.media.image");
}

QCoro::Task<void> ComposeFormState::load()
{
    m_loading = true;
    m_error = nullptr;
    m_saveFailed = false;
    notify();
    QPointer<ComposeFormState> self(this);
    const FeedSession session = draft().session();
    try {
        // A QCoro task starts running when it is created, so making all eight before the first
        // co_await lets the reads overlap. Awaiting each one as it is created would run them one
        // after another.
        QCoro::Task<FeedRead> templatesRead = readSafely(session, "/social/post-templates");
        QCoro::Task<FeedRead> layoutsRead = readSafely(session, "/social/display-templates");
        QCoro::Task<FeedRead> skinsRead = readSafely(session, "/social/ayah-card-skins");
        QCoro::Task<FeedRead> audienceRead = readSafely(session, "/social/audience-options");
        QCoro::Task<FeedRead> categoriesRead = readSafely(session, "/social/categories");
        QCoro::Task<FeedRead> circlesRead = readSafely(session, "/social/circles");
        QCoro::Task<FeedRead> bootstrapRead = readSafely(session, "/policy/bootstrap");
        QCoro::Task<PolicyRead> policyRead = readMediaPolicy(session);
        const FeedRead templates = co_await std::move(templatesRead);
        const FeedRead layouts = co_await std::move(layoutsRead);
        const FeedRead skins = co_await std::move(skinsRead);
        const FeedRead audiences = co_await std::move(audienceRead);
        const FeedRead categories = co_await std::move(categoriesRead);
        const FeedRead circles = co_await std::move(circlesRead);
        const FeedRead bootstrap = co_await std::move(bootstrapRead);
        const PolicyRead policy = co_await std::move(policyRead);
        if (!self)
            co_return;
        // Only the templates and audience options are essential. The other lists fall back to null
        // through `optional`, and a policy failure is kept separately for mediaPolicyError().
        if (templates.failure)
            std::rethrow_exception(templates.failure);
        if (audiences.failure)
            std::rethrow_exception(audiences.failure);
        // Runs before the first member is assigned, so if it throws, the previous lists stay as
        // they were.
        session.check();
        const auto optional = [](const FeedRead& read) {
            return read.failure ? Json() : read.value;
        };
        m_templates = objects(templates.value);
        m_displayTemplates = objects(valueAt(object(optional(layouts)), "templates"));
        m_skins = objects(optional(skins));
        m_audienceOptions = object(audiences.value);
        m_categories = objects(optional(categories));
        m_circles = objects(optional(circles));
        m_capabilities = object(valueAt(object(optional(bootstrap)), "capabilities"));
        applyPolicyResult(policyOf(policy), failureOf(policy) ? *failureOf(policy) : nullptr);

        const std::vector<std::string> offered
            = PostDesignSelection::strings(valueAt(m_audienceOptions, "options"));
        // The opener's preselection wins if the service offers it, then the service's default,
        // then "everyone".
        if (among(offered, m_inputs.audience))
            audience = m_inputs.audience;
        else if (const Json& fallback = valueAt(m_audienceOptions, "default"); !fallback.is_null())
            audience = textOf(fallback);
        else
            audience = "everyone";

        // The first "text" template is the starting choice. If there is none, m_template stays
        // empty and valid() refuses a new post. Loading again also clears picked references, since
        // choose() resets them.
        m_template.reset();
        for (const Json& item : m_templates) {
            if (valueAt(item, "kind") == Json("text")) {
                choose(item);
                break;
            }
        }
    } catch (...) {
        if (self)
            m_error = std::current_exception();
    }
    // The catch block can also be reached after the object is gone, so the check is repeated
    // before the flags are written.
    if (!self)
        co_return;
    m_loading = false;
    notify();
}

// Template-dependent choices are reset so that a reference picked for one kind is not sent with
// another. A story ignores the template's default visibility and keeps its own if it is a story
// one. No changed() is emitted here; the caller does that.
void ComposeFormState::choose(const Json& chosen)
{
    m_template = chosen;
    kind = textOf(valueAt(chosen, "kind"));
    categoryKey = stringAt(chosen, "category_key");
    const Json& defaultSkin = valueAt(chosen, "default_card_skin");
    skin = defaultSkin.is_null() ? "plain" : textOf(defaultSkin);
    displayTemplateKey.reset();
    mainReference.reset();
    references.clear();
    if (!m_inputs.story) {
        if (const auto preferred = stringAt(chosen, "default_visibility"))
            visibility = *preferred;
    } else if (!among(storyVisibilities, visibility)) {
        visibility = "city";
    }
    if (worship())
        postedAnonymously = false;
}

void ComposeFormState::chooseVisibility(const std::string& key)
{
    visibility = key;
    // Choosing "private" clears anonymity, and going back to a wider visibility does not restore
    // it.
    if (key == "private")
        postedAnonymously = false;
    notify();
}

void ComposeFormState::applyPolicyResult(
    const std::optional<PostMediaPolicy>& policy, std::exception_ptr error)
{
    m_mediaPolicy = policy;
    m_mediaPolicyError = policy ? nullptr : error;
}

// The result is stored even when the answer is false. The session and lock are tested again after
// the wait because a save may have started in between.
QCoro::Task<bool> ComposeFormState::refreshMediaPolicy()
{
    if (m_checkingMedia || locked())
        co_return false;
    m_checkingMedia = true;
    notify();
    QPointer<ComposeFormState> self(this);
    const FeedSession session = draft().session();
    QCoro::Task<PolicyRead> reading = readMediaPolicy(session);
    const PolicyRead result = co_await std::move(reading);
    if (!self)
        co_return false;
    applyPolicyResult(policyOf(result), failureOf(result) ? *failureOf(result) : nullptr);
    m_checkingMedia = false;
    notify();
    co_return policyOf(result).has_value() && session.current() && !locked();
}

// The session is checked so that a file uploaded under an earlier session does not join this
// draft.
void ComposeFormState::attach(const Json& upload)
{
    if (locked() || !draft().session().current())
        return;
    draft().media.emplace_back(upload);
    notify();
}

void ComposeFormState::detach(size_t index)
{
    if (locked() || !m_draft || index >= m_draft->media.size())
        return;
    m_draft->media.erase(m_draft->media.begin() + std::ptrdiff_t(index));
    notify();
}

// A main reference replaces the previous one; others are appended in the order they were picked.
void ComposeFormState::setReference(NativeReference reference, bool main)
{
    if (main)
        mainReference = std::move(reference);
    else
        references.push_back(std::move(reference));
    notify();
}

QCoro::Task<void> ComposeFormState::save()
{
    // This local copy keeps the draft alive until publishing ends, even if the form closes first.
    const std::shared_ptr<NativePostDraft> draft = draftPointer();
    if (!canSave())
        co_return;
    m_saving = true;
    m_error = nullptr;
    m_saveFailed = false;
    notify();
    QPointer<ComposeFormState> self(this);
    std::exception_ptr failure;
    QString message;
    try {
        if (editing()) {
            QCoro::Task<void> saving = saveEdit();
            co_await std::move(saving);
            message = ::tr(QStringLiteral("Changes saved"));
        } else {
            const Json post = payload();
            std::optional<Json> poll;
            if (kind == "poll")
                poll = pollMap();
            QCoro::Task<void> publishing = draft->publish(post, poll);
            co_await std::move(publishing);
            message = draft->readBack()
                ? ::tr(QStringLiteral("Posted"))
                : ::tr(QStringLiteral("Submitted. Check your feed; it may still be under review."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the form gone, neither the outcome nor finished() is reported, though the request
    // itself may have succeeded.
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        m_error = failure;
        m_saveFailed = true;
        notify();
        co_return;
    }
    notify();
    // Emitted last, after the final use of a member, so a slot may close the form.
    Q_EMIT finished(message);
}

// Sends the edit at most once, then proves it by reading the post back. If the read fails or
// differs, the exception reaches save() while m_savedEdit stays set, so the next attempt skips the
// PATCH and repeats only the comparison.
QCoro::Task<void> ComposeFormState::saveEdit()
{
    QPointer<ComposeFormState> self(this);
    const FeedSession session = draft().session();
    // A copy, because the comparisons after the second wait use locals only and so need no further
    // check of `self`.
    const Json original = *m_originalPost;
    const std::string id = textOf(valueAt(original, "id"));
    const std::string path = apiPath({"social", "posts", id});
    Json edit;
    if (m_savedEdit) {
        edit = *m_savedEdit;
    } else {
        edit = editMap();
        QCoro::Task<Json> patching = session.write("PATCH", path, edit);
        co_await std::move(patching);
        if (!self)
            co_return;
        // From here the edit is saved; a retry only verifies it.
        m_savedEdit = edit;
    }
    QCoro::Task<Json> reading = session.get(path);
    const Json post = object(co_await std::move(reading));
    const Json& words = valueAt(post, "body");
    // Null and empty words are treated as equal: clearing the body sends "", and a post read back
    // with a null body still matches.
    const bool same = valueAt(post, "id") == valueAt(original, "id")
        && valueAt(post, "kind") == valueAt(original, "kind")
        && valueAt(post, "visibility") == valueAt(original, "visibility")
        && (words.is_null() ? Json("") : words) == valueAt(edit, "body");
    if (!same)
        throw ApiFailure("post_readback", 502);
    // Without presentation or renderings in the edit there is no design to confirm, so the second
    // read is skipped.
    if (valueAt(edit, "presentation").is_null() && valueAt(edit, "renderings").is_null())
        co_return;
    QCoro::Task<Json> designRead = session.get(apiPath({"social", "posts", id, "edit"}));
    const Json saved = object(co_await std::move(designRead));
    if (textOf(valueAt(saved, "post_id")) != id || !postEditReadbackMatches(edit, saved))
        throw ApiFailure("post_readback", 502);
}

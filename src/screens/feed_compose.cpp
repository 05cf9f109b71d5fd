/*
 * Builds the composer's widgets once and from then on redraws them from a ComposeFormState, which
 * holds every choice. A handler on a menu or button changes the state, the state signals changed,
 * and render() writes texts, visibility and enabled flags again; a change of the controller takes
 * the same path. Adding media, a reference or a time waits on another panel, so those coroutines
 * check that the form still exists before they touch it again. The form closes through the state's
 * finished signal, the return button or a move to Salah, and open() turns that outcome into the
 * answer its opener gets.
 */
#include "screens/feed_compose.h"

#include "core/clock.h"
#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "screens/feed_compose_parts.h"
#include "screens/feed_reference.h"
#include "widgets/button_icons.h"
#include "widgets/common.h"
#include "widgets/failure_text.h"
#include "widgets/feed_bits.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/post_media_options.h"
#include "widgets/post_upload_panel.h"
#include "widgets/profile_image.h"
#include "widgets/salah_workspace.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Takes the options by value so that the lists can be moved out of them. The post is dereferenced
// only when there is one; for a new post inputs.post keeps its default.
ComposeFormState::Inputs inputsOf(ComposeForm::Options options)
{
    ComposeFormState::Inputs inputs;
    inputs.audiences = std::move(options.audiences);
    inputs.audience = std::move(options.audience);
    inputs.categories = std::move(options.categories);
    inputs.story = options.story;
    if (options.post)
        inputs.post = *options.post;
    return inputs;
}

// Any key other than "everyone" and "men" gets the women's label, so a further audience needs its
// own branch here before it is offered.
QString audienceText(const std::string& key)
{
    if (key == "everyone")
        return ft("compose.audienceEveryone");
    if (key == "men")
        return ft("compose.audienceMen");
    return ft("compose.audienceWomen");
}

} // namespace

ComposeForm::ComposeForm(AppController& controller, Options options, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("compose-form"));
    m_state = new ComposeFormState(controller, inputsOf(std::move(options)), this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(14);
    buildUpper(column);
    buildSections(column);
    m_existsNotice = feedLabel(QStringLiteral("compose-exists"), body);
    column->addWidget(m_existsNotice);
    m_uncertainNotice = feedLabel(QStringLiteral("compose-uncertain"), body);
    column->addWidget(m_uncertainNotice);
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    column->addStretch();

    // The button and the frame must both exist before the first render(): that call sets the
    // frame's title and the button's text, icon and enabled flag.
    m_save = feedFilledButton(QStringLiteral("compose-save"), nullptr);
    connect(m_save, &QPushButton::clicked, this, [this] { m_state->save(); });
    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_save;
    m_frame = SalahFormFrame::fill(this, std::move(parts));

    // Connected before load() below, so that whatever the state signals while loading already
    // reaches render().
    connect(m_state, &ComposeFormState::changed, this, &ComposeForm::render);
    connect(m_state, &ComposeFormState::finished, this, &ComposeForm::closeWith);
    connect(&m_controller, &AppController::changed, this, &ComposeForm::render);
    // The build functions leave the labels without text; this first pass fills them. A form that
    // edits a post skips load(), as its kind and visibility cards stay hidden.
    render();
    if (!m_state->editing())
        m_state->load();
}

// Shows the form in a panel and waits for it to close. A result that is not null is passed on as
// it is. A null one becomes true if the state's last change said that a post may exist: closing
// the panel by hand after such a save still makes the opener read its list again.
QCoro::Task<Json> ComposeForm::open(QWidget* context, AppController& controller, Options options)
{
    auto* form = new ComposeForm(controller, std::move(options));
    // Known once the form has gone: whether it leaves a post behind that was never confirmed.
    auto unconfirmed = std::make_shared<bool>(false);
    // The flag is shared between this coroutine and the handler because the state cannot be asked
    // once the form is gone. Each change overwrites it, so a later false takes back an earlier
    // true. With the form as context, the connection ends when the form does.
    connect(form->m_state, &ComposeFormState::changed, form,
        [state = form->m_state, unconfirmed] { *unconfirmed = state->postMayExist(); });
    QCoro::Task<Json> shown = salahPanel(context, form);
    const Json result = co_await std::move(shown);
    // A post made, or perhaps made, shows only once its opener reads its list again.
    if (result.is_null() && *unconfirmed)
        co_return Json(true);
    co_return result;
}

// Makes the writer line, the saved-edit box and the kind and visibility cards, mostly without
// texts, since renderUpper() and render() set those again on each pass and so follow a change of
// language.
void ComposeForm::buildUpper(QVBoxLayout* column)
{
    QWidget* body = column->parentWidget();
    auto* writer = new QHBoxLayout;
    writer->setSpacing(12);
    writer->addWidget(userAvatar(m_controller, std::nullopt, 22, body));
    m_writerName = plainLine(QString(), body, true);
    m_writerName->setObjectName(QStringLiteral("compose-writer"));
    writer->addWidget(m_writerName, 1);
    column->addLayout(writer);
    m_progress = thinProgressBar(QStringLiteral("compose-progress"), body);
    column->addWidget(m_progress);

    m_savedBox = new QWidget(body);
    auto* saved = new QVBoxLayout(m_savedBox);
    saved->setContentsMargins(0, 0, 0, 0);
    m_savedText = feedLabel(QStringLiteral("compose-saved-unverified"), m_savedBox);
    saved->addWidget(m_savedText);
    m_return = feedTextButton(QStringLiteral("compose-return"), m_savedBox);
    // Closes with true, as a finished save does: the box is shown when an edit was saved but an
    // error followed, so the opener has to read the post again.
    connect(m_return, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
    });
    saved->addWidget(m_return, 0, Qt::AlignLeading);
    column->addWidget(m_savedBox);

    QVBoxLayout* kind = nullptr;
    m_kindCard = compose::card(QStringLiteral("compose-kind-card"), &m_kindTitle, &kind, body);
    m_noTemplates = new MessageSlot(m_kindCard);
    kind->addWidget(m_noTemplates);
    m_kindMenu = compose::captionedMenu(QStringLiteral("compose-kind"), &m_kindLabel, kind);
    // The activated signal comes from a choice by the user and not from a change made in code, so
    // refilling the menu in renderUpper() does not run this handler again.
    connect(m_kindMenu, &QComboBox::activated, this, [this](int index) {
        const std::string key = compose::chosenValue(m_kindMenu, index);
        // The menu carries only keys, while choose() wants the whole template, so it is looked up
        // here. The redraw is asked for even without a match, which hands the menu the state's own
        // choice again.
        for (const Json& item : m_state->templates()) {
            if (valueAt(item, "key") == Json(key)) {
                m_state->choose(item);
                break;
            }
        }
        m_state->notify();
    });
    m_guidance = feedLabel(QStringLiteral("compose-guidance"), m_kindCard, true);
    kind->addWidget(m_guidance);
    m_kindNotice = feedLabel(QStringLiteral("compose-kind-notice"), m_kindCard);
    kind->addWidget(m_kindNotice);
    m_kindAction = keyedButton(
        QString(), QStringLiteral("compose-kind-action"), QStringLiteral("outlined"), m_kindCard);
    connect(m_kindAction, &QPushButton::clicked, this, [this] {
        // The branches have to agree with renderUpper(), which decides for which kinds the button
        // shows. Every kind not named here goes to the fasting page. With the language "en",
        // "reel" opens /en/zezud/reels and "quran_milestone" opens /en/deen/quran.
        const QString language = m_controller.languageCode();
        const std::string& kindKey = m_state->kind;
        if (kindKey == "salah_milestone")
            openSalah();
        else if (kindKey == "reel")
            openRoute(QStringLiteral("/%1/zezud/reels").arg(language));
        else
            openRoute(QStringLiteral("/%1/deen/%2")
                          .arg(language,
                              kindKey == "quran_milestone" ? QStringLiteral("quran")
                                                           : QStringLiteral("fasting")));
    });
    kind->addWidget(m_kindAction, 0, Qt::AlignLeading);
    column->addWidget(m_kindCard);

    QVBoxLayout* seen = nullptr;
    m_visibilityCard
        = compose::card(QStringLiteral("compose-visibility-card"), &m_visibilityTitle, &seen, body);
    m_visibilityMenu
        = compose::captionedMenu(QStringLiteral("compose-visibility"), &m_visibilityLabel, seen);
    connect(m_visibilityMenu, &QComboBox::activated, this, [this](int index) {
        m_state->chooseVisibility(compose::chosenValue(m_visibilityMenu, index));
    });
    m_circleMenu = compose::captionedMenu(QStringLiteral("compose-circle"), &m_circleLabel, seen);
    // The circle and the audience are plain fields of the state, so their handlers must call
    // notify() themselves. Without it the lines that depend on the choice, such as the
    // restricted-audience hint, would keep their old look.
    connect(m_circleMenu, &QComboBox::activated, this, [this](int index) {
        m_state->circleId = compose::chosenValue(m_circleMenu, index);
        m_state->notify();
    });
    m_audienceMenu
        = compose::captionedMenu(QStringLiteral("compose-audience"), &m_audienceLabel, seen);
    connect(m_audienceMenu, &QComboBox::activated, this, [this](int index) {
        m_state->audience = compose::chosenValue(m_audienceMenu, index);
        m_state->notify();
    });
    m_restricted = feedLabel(QStringLiteral("compose-audience-restricted"), m_visibilityCard, true);
    seen->addWidget(m_restricted);
    m_reviewed = feedLabel(QStringLiteral("compose-audience-reviewed"), m_visibilityCard, true);
    seen->addWidget(m_reviewed);
    m_storyHint = feedLabel(QStringLiteral("compose-story-hint"), m_visibilityCard, true);
    seen->addWidget(m_storyHint);
    column->addWidget(m_visibilityCard);
}

// Works from the general to the particular. A policy that was read without an error decides first:
// with photos open and videos closed, the video line is returned and the capabilities are not
// asked. Only when both uploads and both capabilities are open is there no message. An error, or
// no policy yet, leads to the last part.
std::optional<QString> ComposeForm::mediaMessage() const
{
    const ComposeFormState& state = *m_state;
    if (!state.mediaPolicyError() && state.mediaPolicy()) {
        const PostMediaPolicy& policy = *state.mediaPolicy();
        if (!policy.photoUploads() && !policy.videoUploads())
            return ::tr(QStringLiteral("Photo and video uploads are currently unavailable."));
        if (!policy.photoUploads())
            return ::tr(QStringLiteral("Photo uploads are currently unavailable."));
        if (!policy.videoUploads())
            return ::tr(QStringLiteral("Video uploads are currently unavailable."));
        if (state.capability("social.media.image") && state.capability("social.media.video"))
            return std::nullopt;
        return ft("compose.media.closed");
    }
    // Rethrowing is the way to learn the type of a stored exception. Only a changed session shows
    // its own text; any other failure is swallowed here and, like a policy that has not been read,
    // ends at the general line below.
    try {
        if (state.mediaPolicyError())
            std::rethrow_exception(state.mediaPolicyError());
    } catch (const ApiFailure& failure) {
        if (failure.code() == "session_changed")
            return failureText(failure);
    } catch (...) {
    }
    return ::tr(QStringLiteral("Could not check attachment availability."));
}

// The lock and the attachment limit are tested first, so a full draft asks for nothing. The policy
// is then read afresh, because what may be uploaded can have changed since the form opened, and
// canAddMedia() is asked with that answer in hand.
QCoro::Task<void> ComposeForm::addPhoto(bool video)
{
    ComposeFormState& state = *m_state;
    if (state.locked() || state.draft().media.size() >= size_t(NativePostDraft::mediaLimit))
        co_return;
    QPointer<ComposeForm> self(this);
    QCoro::Task<bool> checking = state.refreshMediaPolicy();
    const bool checked = co_await std::move(checking);
    // The test of self must come first: the form may have been closed during the wait, and `state`
    // is a reference to an object that is used only while the form lives.
    if (!self || !checked || !state.canAddMedia(video))
        co_return;
    QCoro::Task<std::optional<Json>> uploading = PostUploadPanel::open(this, m_controller, video);
    const std::optional<Json> upload = co_await std::move(uploading);
    if (!self || !upload)
        co_return;
    // A session that changed while the panel was open leaves the file out.
    state.attach(*upload);
}

QCoro::Task<void> ComposeForm::addReference(bool main)
{
    QPointer<ComposeForm> self(this);
    // Only the main citation of a "hadith" post picks a hadith. An extra reference on that same
    // post has main false and so picks from the Quran, as does the main citation of every other
    // kind.
    const std::string kind = main && m_state->kind == "hadith" ? "hadith" : "quran";
    QCoro::Task<std::optional<NativeReference>> picking
        = FeedReferencePicker::open(this, m_controller, kind, main);
    std::optional<NativeReference> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    m_state->setReference(std::move(*picked), main);
}

QCoro::Task<void> ComposeForm::pickTime()
{
    QPointer<ComposeForm> self(this);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        systemClock().now().time_since_epoch());
    // The picker starts at the time chosen before, or else at the present local time from the
    // app's clock. Seconds are dropped: 13:05:40 opens it at 13:05.
    const QTime start
        = m_state->jamaahTime.value_or(QDateTime::fromMSecsSinceEpoch(since.count()).time());
    QCoro::Task<std::optional<TimeOfDay>> picking
        = pickTimeOfDay(this, TimeOfDay{start.hour(), start.minute()});
    const std::optional<TimeOfDay> picked = co_await std::move(picking);
    // The lock is tested after the wait, since the form may have become locked while the picker
    // was open; a time picked then is dropped.
    if (!self || !picked || m_state->locked())
        co_return;
    m_state->jamaahTime = QTime(picked->hour, picked->minute);
    m_state->notify();
}

// The root page is looked up before closing, because the form may no longer be usable afterwards.
// The message is shown on that page, which outlasts the panel.
void ComposeForm::closeWith(const QString& message)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    QWidget* page = navigator->rootPage();
    navigator->close(this, true);
    showSnackBar(page, message);
}

void ComposeForm::openSalah()
{
    // Keeps its own reference to the controller, since closing may destroy the form and
    // m_controller could then not be read. The form is closed without true, so open() reports a
    // post only if one may exist.
    AppController& controller = m_controller;
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this);
    controller.requestDestination(0);
}

void ComposeForm::openRoute(const QString& path)
{
    openAppRoute(this, path);
}

// May run any number of times and in any state: it sets each part anew instead of relying on what
// the last pass left. It must not change the state's choices, or the changed signal would bring it
// back here.
void ComposeForm::render()
{
    const ComposeFormState& state = *m_state;
    const bool editing = state.editing();
    // Editing wins over story in the title. The panel cannot be closed while a save is running, so
    // that its outcome still finds the form.
    m_frame->setTitle(editing ? ft("compose.editPost")
            : state.story()   ? ft("common.story")
                              : ft("compose.heading"));
    m_frame->setClosable(!state.saving());
    // With no account, or a display name that is not text, the writer's line is left empty.
    const std::optional<Json>& account = m_controller.account();
    const Json name = account ? valueAt(*account, "display_name") : Json();
    m_writerName->setText(name.is_string() ? qstr(name.get<std::string>()) : QString());
    m_progress->setVisible(state.loading());
    m_savedBox->setVisible(state.savedEdit() && state.error());
    m_savedText->setText(
        ::tr(QStringLiteral("Your changes were saved. Retry to verify the saved post.")));
    m_return->setText(::tr(QStringLiteral("Return to feed")));
    m_return->setEnabled(!state.saving());
    renderUpper();
    renderSections();

    // Only a new post has a draft to ask about. While editing the pointer is null, which hides
    // both notices without calling into a draft.
    NativePostDraft* draft = state.editing() ? nullptr : &m_state->draft();
    m_existsNotice->setVisible(draft && draft->postId());
    m_existsNotice->setText(::tr(QStringLiteral(
        "Your post already exists. Retry finishes this same post; it does not create another.")));
    const bool uncertain = draft && (draft->postUncertain() || draft->partUncertain());
    m_uncertainNotice->setVisible(uncertain);
    m_uncertainNotice->setText(::tr(
        QStringLiteral("The result is uncertain. Check your feed before starting another post.")));
    if (state.error()) {
        // Stays empty when nothing can be repeated at the moment: after a failed save that
        // canSave() refuses, or while the form is loading or locked. The failure is then shown
        // without a retry.
        std::function<void()> retry;
        // Loading the lists again would choose the first template again and drop every choice
        // of the post that failed to go out: its retry sends it again as it stands.
        if (state.saveFailed()) {
            if (state.canSave())
                retry = [this] { m_state->save(); };
        } else if (!state.loading() && !state.locked()) {
            retry = [this] { m_state->load(); };
        }
        m_message->set(QStringLiteral("compose-error"), state.error(), retry);
    } else {
        m_message->clear();
    }
    // The failure stands below the whole form, out of sight after a press of the footer's button.
    if (state.error() != m_revealed) {
        m_revealed = state.error();
        if (m_revealed)
            scrollIntoView(m_message);
    }
    renderFooter();
}

// While editing or loading, both cards are hidden and the rest is skipped, so their menus keep
// their former content until the next pass that shows them.
void ComposeForm::renderUpper()
{
    const ComposeFormState& state = *m_state;
    const bool shown = !state.editing() && !state.loading();
    const bool locked = state.locked();
    m_kindCard->setVisible(shown);
    m_visibilityCard->setVisible(shown);
    if (!shown)
        return;
    m_kindTitle->setText(ft("compose.whatKind"));
    const bool none = state.templates().empty();
    // The message is set only if the slot is empty, so repeated renders leave a standing one
    // alone. It has neither a failure nor a retry, just its text.
    if (none && !m_noTemplates->message())
        m_noTemplates->set(QStringLiteral("compose-closed"), nullptr, {}, ft("compose.error.closed"));
    else if (!none)
        m_noTemplates->clear();
    std::vector<std::pair<std::string, QString>> kinds;
    for (const Json& item : state.templates())
        kinds.emplace_back(textOf(valueAt(item, "key")), state.label(item, "label"));
    // One branch is a temporary, so the expression yields a copy of the template, and the
    // reference keeps that copy alive to the end of the function.
    const Json& chosen = state.chosenTemplate() ? *state.chosenTemplate() : Json();
    compose::fill(m_kindMenu, kinds, textOf(valueAt(chosen, "key")));
    m_kindMenu->setEnabled(!locked);
    compose::setCaption(m_kindLabel, m_kindMenu, ft("compose.whatKind"), !none, m_kindTitle);
    m_kindMenu->setVisible(!none);
    const QString guidance = state.chosenTemplate() ? state.label(chosen, "guidance") : QString();
    m_guidance->setText(guidance);
    m_guidance->setVisible(!guidance.isEmpty());

    const std::string& kind = state.kind;
    const bool template_ = state.chosenTemplate().has_value();
    QString notice;
    QString action;
    // A notice needs a chosen template. An empty action hides the button: "knowledge_post" has a
    // notice alone, "reel" a notice and "Open Reels". The Salah branch stands before the worship()
    // test, so it keeps its own words whatever worship() answers.
    if (template_ && kind == "knowledge_post") {
        notice = ::tr(
            QStringLiteral("This post format is not available in the native composer yet."));
    } else if (template_ && kind == "salah_milestone") {
        notice = ::tr(QStringLiteral("Share Salah from your private Salah workspace. You choose "
                                     "exactly what appears."));
        action = ::tr(QStringLiteral("Open Salah"));
    } else if (template_ && (state.worship() || kind == "reel")) {
        notice = ::tr(QStringLiteral("This destination is not available in the mobile app yet."));
        action = kind == "reel" ? ::tr(QStringLiteral("Open Reels"))
                                : ::tr(QStringLiteral("Not available yet"));
    }
    m_kindNotice->setText(notice);
    m_kindNotice->setVisible(!notice.isEmpty());
    m_kindAction->setText(action);
    m_kindAction->setVisible(!action.isEmpty());

    m_visibilityTitle->setText(ft("compose.whoCanSee"));
    compose::setCaption(
        m_visibilityLabel, m_visibilityMenu, ft("compose.whoCanSee"), true, m_visibilityTitle);
    std::vector<std::pair<std::string, QString>> keys;
    // The text key is built from the visibility itself, so "circle" reads compose.audience.circle.
    // A new visibility needs a text under that name.
    for (const std::string& key : state.visibilities())
        keys.emplace_back(key, ft("compose.audience." + key));
    compose::fill(m_visibilityMenu, keys, state.visibility);
    m_visibilityMenu->setEnabled(!locked);

    // The circle menu is filled even while hidden, so it is ready as soon as the visibility
    // becomes "circle".
    const bool circle = state.visibility == "circle";
    m_circleLabel->setVisible(circle);
    m_circleMenu->setVisible(circle);
    m_circleLabel->setText(ft("compose.whichCircle"));
    std::vector<std::pair<std::string, QString>> circles;
    for (const Json& item : state.circles()) {
        const Json& name = valueAt(item, "name");
        circles.emplace_back(
            textOf(valueAt(item, "id")), name.is_null() ? QString() : qstr(textOf(name)));
    }
    compose::fill(m_circleMenu, circles, state.circleId.value_or(std::string()));
    m_circleMenu->setEnabled(!locked);

    // One answer governs the audience menu and both hints below it: when the visibility cannot be
    // restricted, all of them disappear, though state.audience keeps its value.
    const bool addressed = ComposeFormState::restrictable(state.visibility);
    m_audienceLabel->setVisible(addressed);
    m_audienceMenu->setVisible(addressed);
    m_audienceLabel->setText(ft("compose.addressedTo"));
    std::vector<std::pair<std::string, QString>> audiences;
    for (const std::string& key : state.audienceChoices())
        audiences.emplace_back(key, audienceText(key));
    compose::fill(m_audienceMenu, audiences, state.audience);
    m_audienceMenu->setEnabled(!locked);
    m_restricted->setText(ft("compose.audienceRestricted"));
    m_restricted->setVisible(addressed && state.audience != "everyone");
    const Json& options = state.audienceOptions();
    m_reviewed->setText(ft("compose.audienceReviewed"));
    // Needs an audience that can be chosen, review_widening set to a JSON true, and a choice other
    // than own_audience. If own_audience is "men", choosing "everyone" shows the line and choosing
    // "men" hides it.
    m_reviewed->setVisible(addressed && valueAt(options, "review_widening") == Json(true)
        && valueAt(options, "own_audience") != Json(state.audience));
    m_storyHint->setText(ft("compose.asStoryHint"));
    m_storyHint->setVisible(state.story());
}

void ComposeForm::renderFooter()
{
    const ComposeFormState& state = *m_state;
    QString text;
    char16_t icon = glyph(u"send");
    // A saved edit is tested before a running save, so the button goes on reading "Verify changes"
    // while the check runs. The icon below tests them the other way round, so the ring still shows
    // during that check.
    if (state.savedEdit()) {
        text = ::tr(QStringLiteral("Verify changes"));
        icon = glyph(u"refresh");
    } else if (state.saving()) {
        text = state.editing() ? ft("common.saving") : ft("compose.posting");
    } else {
        text = state.editing() ? ft("common.save") : ft("compose.post");
    }
    m_save->setText(text);
    // The colour of the enabled button: this render may be the one that enables it.
    const QColor ink = m_save->palette().color(QPalette::Active, QPalette::ButtonText);
    if (state.saving())
        showProgressRing(m_save);
    else if (state.savedEdit())
        m_save->setIcon(glyphIcon(icon, ink, 18));
    else
        m_save->setIcon(readingWayGlyphIcon(icon, ink, 18, layoutDirection()));
    // Whether the button can be pressed rests on canSave() alone, whatever text and icon were
    // chosen above.
    m_save->setEnabled(state.canSave());
}

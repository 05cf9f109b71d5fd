#pragma once
// What the composer holds while it is open: the option lists it loads, the writer's choices and
// words, the draft that publishes a new post, and the rules for what may be sent. The composer's
// panel draws it and re-renders on changed(); saving ends with finished() and the short message
// that confirms it, or with the failure kept in error().

#include "core/post_media_policy.h"
#include "screens/feed_reference.h"
#include "core/feed.h"
#include "core/json.h"
#include "core/post_design.h"
#include "core/post_draft.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;

class ComposeFormState : public QObject
{
    Q_OBJECT

public:
    static constexpr int referenceLimit = 3;
    static constexpr int tagLimit = 12;

    struct Inputs
    {
        Inputs() { }
        // The audience options the opener knows, and the one it preselects.
        std::vector<std::string> audiences{"everyone"};
        std::string audience = "everyone";
        // Category maps.
        Json categories = Json::array();
        bool story = false;
        // The post to edit; none for a new one.
        std::optional<Json> post;
    };

    ComposeFormState(AppController& controller, Inputs inputs, QObject* parent = nullptr);

    AppController& controller() const { return m_controller; }
    const Inputs& inputs() const { return m_inputs; }
    bool story() const { return m_inputs.story; }
    bool editing() const { return m_originalPost.has_value(); }
    const std::optional<Json>& originalPost() const { return m_originalPost; }
    // Made at first use; its session carries every request of the composer.
    NativePostDraft& draft();
    const std::shared_ptr<NativePostDraft>& draftPointer();

    // The writer's words; the panel's fields write them on every change.
    QString body;
    QString tagsText;
    QString questionText;
    QString optionsText;
    QString masjidText;

    const Json& templates() const { return m_templates; }
    const Json& displayTemplates() const { return m_displayTemplates; }
    const Json& skins() const { return m_skins; }
    const Json& circles() const { return m_circles; }
    const Json& categories() const { return m_categories; }
    const Json& audienceOptions() const { return m_audienceOptions; }
    const Json& capabilities() const { return m_capabilities; }
    const std::optional<Json>& chosenTemplate() const { return m_template; }

    // The writer's choices; the panel sets them and then calls changed().
    std::vector<NativeReference> references;
    std::optional<NativeReference> mainReference;
    std::string visibility = "private";
    std::string audience = "everyone";
    std::string kind = "text";
    std::string skin = "plain";
    std::string align = "start";
    std::string prayer = "fajr";
    std::optional<std::string> categoryKey;
    std::optional<std::string> circleId;
    std::optional<std::string> displayTemplateKey;
    std::optional<QTime> jamaahTime;
    bool postedAnonymously = false;
    bool amountHidden = true;
    bool allowMultiple = false;
    // The design editor's patch and whether its choice is valid.
    Json design = Json::object();
    bool designValid = true;

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool checkingMedia() const { return m_checkingMedia; }
    const std::exception_ptr& error() const { return m_error; }
    // The failure held is a save's, not the option lists': trying again sends the same post.
    bool saveFailed() const { return m_error && m_saveFailed; }
    const std::optional<PostMediaPolicy>& mediaPolicy() const { return m_mediaPolicy; }
    const std::exception_ptr& mediaPolicyError() const { return m_mediaPolicyError; }
    const std::optional<Json>& savedEdit() const { return m_savedEdit; }

    // The visibility keys offered in this mode.
    std::vector<std::string> visibilities() const;
    // Visibilities to which an audience restriction applies.
    static bool restrictable(const std::string& visibility);
    static bool worshipKind(const std::string& kind);
    bool worship() const { return worshipKind(kind); }
    bool locked() const;
    // A new post was made, or may have been, though the save has not been confirmed: the feed
    // should be read again when the form closes.
    bool postMayExist() const;
    bool valid() const;
    // Whether save() would send now: a new post that is valid, a retry of a created post or of a
    // saved edit, and nothing saving, loading or of uncertain outcome.
    bool canSave() const;
    std::vector<std::string> pollOptions() const;
    bool capability(const std::string& key) const;
    // The item's field as a localised text: the language's entry, else "en", else empty.
    QString label(const Json& item, const std::string& field) const;
    // The audience keys the "Addressed to" menu offers.
    std::vector<std::string> audienceChoices() const;

    // The post map of a new post, built fresh.
    Json payload() const;
    // The poll map (kind "poll" only).
    Json pollMap() const;
    // The edit request: the words, then the design editor's changes.
    Json editMap() const;
    static Json tags(const QString& text);
    static std::string clockText(const QTime& time);

    // Whether photos or videos can be added now.
    bool canAddMedia(bool video) const;

    // Reads the option lists (eight reads at once); a failure is kept in error().
    QCoro::Task<void> load();
    void choose(const Json& chosen);
    void chooseVisibility(const std::string& key);
    // Reads the media policy again; true only when it was read and nothing changed meanwhile.
    QCoro::Task<bool> refreshMediaPolicy();
    // Adds an uploaded file (the upload reply) unless the session changed or the form is locked.
    void attach(const Json& upload);
    void detach(size_t index);
    void setReference(NativeReference reference, bool main);
    // Publishes the new post or saves the edit; ends with finished() or with error() set.
    QCoro::Task<void> save();

    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
    // Saving ended well; `message` is the short confirmation.
    void finished(QString message);

private:
    QCoro::Task<void> saveEdit();
    void applyPolicyResult(const std::optional<PostMediaPolicy>& policy, std::exception_ptr error);

    AppController& m_controller;
    Inputs m_inputs;
    std::optional<Json> m_originalPost;
    std::shared_ptr<NativePostDraft> m_draft;
    Json m_templates = Json::array();
    Json m_displayTemplates = Json::array();
    Json m_skins = Json::array();
    Json m_circles = Json::array();
    Json m_categories = Json::array();
    Json m_audienceOptions = Json::object();
    Json m_capabilities = Json::object();
    std::optional<Json> m_template;
    bool m_loading = true;
    bool m_saving = false;
    bool m_checkingMedia = false;
    std::exception_ptr m_error;
    bool m_saveFailed = false;
    std::optional<PostMediaPolicy> m_mediaPolicy;
    std::exception_ptr m_mediaPolicyError;
    std::optional<Json> m_savedEdit;
};

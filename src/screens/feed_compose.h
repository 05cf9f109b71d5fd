#pragma once
// The composer: the panel in which the signed-in user writes a new post, story or poll, or edits
// the words and design of a published post. Its upper half chooses the kind and who sees it; its
// lower half holds the content: words, design, citation, poll, prayer-time card, attachments and
// details. It closes with true once the post is published or the edit saved.

#include "screens/compose_form_state.h"
#include "core/json.h"
#include "core/post_record.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class AppController;
class CollapsibleSection;
class DropDown;
class MessageSlot;
class PostDesignEditor;
class PostMediaOptions;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;

class ComposeForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int questionLimit = 500;
    static constexpr int optionsLimit = 2400;
    static constexpr int masjidLimit = 160;
    static constexpr int tagsLimit = 200;
    static constexpr int altLimit = 2000;

    struct Options
    {
        Options() { }
        // The audience options the opener knows, and the one it preselects.
        std::vector<std::string> audiences{"everyone"};
        std::string audience = "everyone";
        // Category maps of the feed.
        Json categories = Json::array();
        bool story = false;
        // The post to edit; none for a new one.
        PostMap post;
    };

    ComposeForm(AppController& controller, Options options, QWidget* parent = nullptr);

    // Completes with true when something was published or saved, and also when the form closed
    // on a new post that was made, or may have been, without being confirmed: either way the
    // opener reads its posts again.
    static QCoro::Task<Json> open(QWidget* context, AppController& controller, Options options);

    ComposeFormState& state() const { return *m_state; }
    // The availability line under the Photo and Video buttons; none when both are open.
    std::optional<QString> mediaMessage() const;
    // Opens the upload panel and keeps what it uploaded as an attachment.
    QCoro::Task<void> addPhoto(bool video = false);
    // Opens the reference picker for the main citation or an extra reference.
    QCoro::Task<void> addReference(bool main = false);
    // Asks for the congregation's time in the window.
    QCoro::Task<void> pickTime();

private:
    void buildUpper(QVBoxLayout* column);
    void buildSections(QVBoxLayout* column);
    QWidget* buildDetails();
    void render();
    void renderUpper();
    void renderSections();
    // `canAdd`: the chosen template takes media, so the add buttons are offered.
    void renderMedia(bool canAdd);
    void renderReferences();
    void renderCitation();
    void renderFooter();
    void closeWith(const QString& message);
    void openSalah();
    void openRoute(const QString& path);

    AppController& m_controller;
    ComposeFormState* m_state;
    SalahFormFrame* m_frame;

    QLabel* m_writerName;
    QProgressBar* m_progress;
    QWidget* m_savedBox;
    QLabel* m_savedText;
    QPushButton* m_return;

    QFrame* m_kindCard;
    QLabel* m_kindTitle;
    MessageSlot* m_noTemplates;
    QLabel* m_kindLabel;
    DropDown* m_kindMenu;
    QLabel* m_guidance;
    QLabel* m_kindNotice;
    QPushButton* m_kindAction;

    QFrame* m_visibilityCard;
    QLabel* m_visibilityTitle;
    QLabel* m_visibilityLabel;
    DropDown* m_visibilityMenu;
    QLabel* m_circleLabel;
    DropDown* m_circleMenu;
    QLabel* m_audienceLabel;
    DropDown* m_audienceMenu;
    QLabel* m_restricted;
    QLabel* m_reviewed;
    QLabel* m_storyHint;

    QWidget* m_sections;
    QLabel* m_bodyLabel;
    QPlainTextEdit* m_body;
    QLabel* m_bodyCounter;
    int m_bodyLimit = 0;
    PostDesignEditor* m_design = nullptr;

    QFrame* m_citationCard;
    QLabel* m_citationTitle;
    QLabel* m_citationLabel;
    QPushButton* m_citationButton;
    QVBoxLayout* m_citationPreview;
    std::optional<Json> m_previewShown;

    QFrame* m_pollCard;
    QLabel* m_pollTitle;
    QLabel* m_pollExplain;
    QLabel* m_questionLabel;
    QLineEdit* m_question;
    QLabel* m_optionsLabel;
    QPlainTextEdit* m_options;
    QLabel* m_optionsHint;
    QCheckBox* m_allowMultiple;

    QFrame* m_prayerCard;
    QLabel* m_prayerTitle;
    QLabel* m_prayerExplain;
    QLabel* m_prayerLabel;
    DropDown* m_prayerMenu;
    QPushButton* m_time;
    QLabel* m_masjidLabel;
    QLineEdit* m_masjid;

    QFrame* m_mediaCard;
    QLabel* m_mediaTitle;
    PostMediaOptions* m_mediaOptions;
    QLabel* m_mediaNote;
    QVBoxLayout* m_attachments;
    std::vector<std::string> m_attachmentsShown;

    QFrame* m_detailsCard;
    CollapsibleSection* m_details;
    QLabel* m_categoryLabel;
    DropDown* m_categoryMenu;
    QLabel* m_tagsLabel;
    QLineEdit* m_tags;
    QLabel* m_tagsHint;
    QLabel* m_layoutLabel;
    DropDown* m_layoutMenu;
    QLabel* m_skinLabel;
    DropDown* m_skinMenu;
    QCheckBox* m_anonymous;
    QCheckBox* m_hideAmount;
    QLabel* m_hideAmountHint;
    QLabel* m_referenceHint;
    QVBoxLayout* m_references;
    std::vector<std::string> m_referencesShown;
    QPushButton* m_addReference;

    QLabel* m_existsNotice;
    QLabel* m_uncertainNotice;
    MessageSlot* m_message;
    // The failure last brought into view: each new one is, once.
    std::exception_ptr m_revealed;
    QPushButton* m_save;
};

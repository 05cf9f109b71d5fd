#pragma once
// The Zezud feed page, the home shell's community tab: a scrolling column with the composer card,
// the feed's filters, the story strip and one card per post. Its state owns the feed model,
// redraws whenever the model changes, reloads when the account or the session changes, and opens
// the composer and the story viewer. The shell reaches the state to reload the feed and to open
// the composer.

#include <QPointer>
#include <QWidget>

#include "core/feed.h"

#include <QCoroTask>

#include <map>
#include <string>
#include <vector>

class AppController;
class FeedPage;
class PostCard;
class QBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class TwoLineLabel;
class QVBoxLayout;
class MessageSlot;

class FeedPageState : public QObject
{
    Q_OBJECT

public:
    FeedPageState(AppController& controller, FeedPage* page);
    ~FeedPageState() override;

    // The feed model, made on first use.
    FeedData& data();

    const PostList& posts() { return data().posts(); }
    const std::vector<StoryGroup>& stories() { return data().stories(); }
    const Json& categories() { return data().categories(); }
    std::vector<std::string> audiences() { return data().audiences(); }
    const std::exception_ptr& error() { return data().error(); }
    const std::exception_ptr& storyError() { return data().storyError(); }
    bool loading() { return data().loading(); }
    bool more() { return data().more(); }
    bool hasMore() { return data().hasMore(); }
    const std::string& scope() { return data().scope(); }
    void setCategory(std::optional<std::string> category) { data().setCategory(category); }
    void setScope(std::string scope) { data().chooseScope(std::move(scope)); }

    // The audience that new posts start with.
    const std::string& audience() const { return m_audience; }
    bool audiencePicked() const { return m_audiencePicked; }
    // The user's choice in the audience menu; it does not reload the feed.
    void pickAudience(std::string audience);

    // Reloads the feed; completes when the reload has ended.
    QCoro::Task<void> refresh();
    // Opens the composer for a post, or a story; completes when it closes (and, when something
    // was published, after the feed has reloaded).
    QCoro::Task<void> compose(bool story = false);
    QCoro::Task<void> loadMore();

    // Starts listening to the model and the controller, and the first load.
    void initState();

    // How many reloads were asked of the page since it was made; its own first load is not one.
    int refreshes() const { return m_refreshes; }

private:
    // The model changed: the preselected audience is checked again and the page redrawn.
    void update();
    // The controller changed: another account or session empties the lists at once and reloads.
    void accountChanged();

    AppController& m_controller;
    QPointer<FeedPage> m_page;
    FeedData* m_data = nullptr;
    std::string m_audience = "everyone";
    bool m_audiencePicked = false;
    int m_refreshes = 0;
};

class FeedPage : public QWidget
{
    Q_OBJECT

public:
    explicit FeedPage(AppController& controller, QWidget* parent = nullptr);

    FeedPageState* state() const { return m_state; }

    // Brings every part in line with the state, the language and the window's width.
    void render();

    // The label of an audience value ("everyone" → "Everyone"), in the interface language.
    static QString audienceLabel(const std::string& audience);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeComposer();
    QWidget* makeFilters();
    QWidget* makeStories();
    QWidget* makeFeedPart();
    // The header's small text under the heading, and the audience menu under the scope, when
    // the page is narrow and its text large; beside them otherwise. Only a change of that choice
    // arranges them again.
    void arrangeLines();
    void renderFilters();
    void renderCategories();
    void renderStories();
    void renderPosts();
    void openAudienceMenu();
    void chooseCategory(std::optional<std::string> key);
    // Reloads the feed after a follow changed on the card of `pressed`, keeping the reader's
    // place: that card, or else the first one on screen that the new list still holds, stays
    // where it stood.
    QCoro::Task<void> refreshKeepingPlace(std::string pressed);
    // The cards on screen or below its top edge, each with its distance from that edge: first
    // `pressed`, then the others from the top down.
    std::vector<std::pair<std::string, int>> readingPlace(const std::string& pressed) const;
    void restorePlace(const std::vector<std::pair<std::string, int>>& place);

    AppController& m_controller;
    FeedPageState* m_state;
    std::optional<bool> m_phone;
    std::optional<bool> m_stacked;

    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_newest;
    QBoxLayout* m_headerLine;
    QWidget* m_composer;
    QLabel* m_prompt;
    QWidget* m_filters;
    QBoxLayout* m_filterLine;
    QComboBox* m_scopeBox;
    QToolButton* m_audienceButton;
    QPushButton* m_tagChip;
    QWidget* m_categoryRow;
    QScrollArea* m_categoryScroll;
    Json m_shownCategories;
    QString m_categoriesLanguage;
    std::vector<std::pair<std::optional<std::string>, QPushButton*>> m_categoryChips;
    QWidget* m_stories;
    QLabel* m_storiesTitle;
    QScrollArea* m_storyScroll;
    QWidget* m_storyRow;
    QPushButton* m_addStory;
    TwoLineLabel* m_addStoryCaption;
    Json m_shownAuthors;
    MessageSlot* m_storyMessage;
    QWidget* m_spinner;
    QProgressBar* m_loadingBar;
    MessageSlot* m_message;
    QVBoxLayout* m_cardsLayout;
    std::map<std::string, QPointer<PostCard>> m_cards;
    QPushButton* m_loadMore;
};

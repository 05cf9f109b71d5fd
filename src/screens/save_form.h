#pragma once
// The panel that saves a post or a person into the user's saved items: it files the item into
// collections, may create a new collection, keeps a private note, and removes the saved item. A
// save counts only once the item reads back as the one sent; a new collection whose creation got
// no definite answer locks the form until it is opened again.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/feed.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class AppController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;
class MessageSlot;

class SaveForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int itemPage = 120;
    static constexpr int noteLimit = 4000;
    static constexpr int nameLimit = 80;

    // `kind` is "post" (the target is the post map itself, shared with its card) or "person"
    // (a map holding only "id", the person's user id). Starts loading at once.
    SaveForm(QString kind, AppController& controller, PostMap target, QWidget* parent = nullptr);

    // Reads the collections and, for a saved target, its saved item.
    QCoro::Task<void> load();
    // Shows the collections for this source (false) or the other ones (true).
    QCoro::Task<void> chooseCollections(bool other);
    // Creates or updates the saved item and confirms it by reading it back.
    QCoro::Task<void> save();
    // Deletes the saved item after asking.
    QCoro::Task<void> remove();

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool other() const { return m_other; }
    bool collectionUncertain() const { return m_collectionUncertain; }
    const std::exception_ptr& error() const { return m_error; }
    const std::vector<std::string>& selected() const { return m_selected; }
    const std::optional<Json>& item() const { return m_item; }
    const std::optional<std::string>& itemId() const { return m_itemId; }
    bool saveEnabled() const;

private:
    void build();
    void render();
    void renderCollections();
    void tick(const std::string& id, bool ticked);
    bool ticked(const std::string& id) const;
    // The old item's collection keys.
    std::vector<std::string> itemKeys() const;
    Json collectionQuery(bool other) const;
    QString note() const;
    const FeedSession& session();
    QCoro::Task<void> saveSteps();
    // Runs a save or a removal under the `saving` flag; a failure becomes `error`.
    QCoro::Task<void> underway(std::function<QCoro::Task<void>()> step);

    QString m_kind;
    AppController& m_controller;
    PostMap m_target;
    std::optional<FeedSession> m_session;

    bool m_loading = true;
    std::exception_ptr m_error;
    // A failure in `m_error` is a save's: the form stands as it was, ready to send again.
    bool m_saveFailed = false;
    Json m_collections = Json::array();
    // `m_collections` is a list that a read answered, rather than nothing read yet.
    bool m_collectionsRead = false;
    std::map<std::string, Json> m_known;
    std::vector<std::string> m_selected;
    bool m_other = false;
    bool m_collectionsLoading = false;
    std::exception_ptr m_collectionsError;
    int m_collectionsGeneration = 0;
    std::optional<Json> m_item;
    bool m_initialised = false;
    bool m_noteLocked = false;
    std::optional<std::string> m_createdCollectionId;
    bool m_collectionUncertain = false;
    std::optional<std::string> m_itemId;
    std::vector<std::string> m_pendingUnlinks;
    bool m_saving = false;

    SalahFormFrame* m_frame;
    QPushButton* m_saveButton;
    QProgressBar* m_progress;
    QWidget* m_shelf = nullptr;
    QPushButton* m_sourceChip;
    QPushButton* m_otherChip;
    QProgressBar* m_collectionsProgress;
    MessageSlot* m_collectionsMessage;
    QLabel* m_empty;
    QWidget* m_collectionsBox;
    QVBoxLayout* m_collectionsLayout;
    std::vector<std::pair<std::string, QCheckBox*>> m_boxes;
    QLabel* m_newCaption;
    QLineEdit* m_newCollection;
    QLabel* m_noteCaption;
    QPlainTextEdit* m_note;
    QLabel* m_lockedText;
    QPushButton* m_remove;
    MessageSlot* m_message;
    QLabel* m_uncertain;
};

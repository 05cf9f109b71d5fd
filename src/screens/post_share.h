#pragma once
// The ways to share one post: into the reader's own feed with optional words, into an accepted
// conversation, and outside by its permalink (clipboard, the system's share service, an e-mail
// draft, a QR code drawn on this device). The service says which in-app ways the post may take; a
// repost or a message that got no definite answer blocks both until the panel is closed.

#include <QString>
#include <QWidget>

#include "core/feed.h"
#include "core/json.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppController;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class MessageSlot;
class SalahFormFrame;
class SharePort;
class UriOpener;

// The post's public web address in the interface language of `controller`.
QString postPermalink(const AppController& controller, const std::string& postId);

class PostSharePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int wordsLimit = 4000;

    // Without ports the desktop's own are used. Loads the share targets at once.
    PostSharePanel(AppController& controller, PostMap post, SharePort* share = nullptr,
        UriOpener* opener = nullptr, QWidget* parent = nullptr);
    ~PostSharePanel() override;

    static QCoro::Task<void> open(QWidget* context, AppController& controller, PostMap post);

    QCoro::Task<void> load();
    QCoro::Task<void> repost();
    QCoro::Task<void> pickMessage();
    QCoro::Task<void> send();
    void chooseConversation(std::optional<std::string> id);
    void toggleQr();

    QString link() const;
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool uncertain() const { return m_uncertain; }

private:
    using Action = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> run(Action action, bool creates = false);
    bool onlyMe() const;
    void render();
    void renderTargets();
    QPushButton* row(char16_t icon, const QString& key, const QString& title,
        std::function<void()> action, std::optional<QString> note, QWidget* parent);

    AppController& m_controller;
    PostMap m_post;
    std::unique_ptr<SharePort> m_ownShare;
    std::unique_ptr<UriOpener> m_ownOpener;
    SharePort* m_share;
    UriOpener* m_opener;
    std::optional<FeedSession> m_session;
    std::optional<Json> m_targets;
    std::exception_ptr m_failure;
    bool m_loading = true;
    bool m_busy = false;
    bool m_uncertain = false;
    bool m_reposted = false;
    bool m_qrShown = false;
    std::optional<std::string> m_chosen;
    std::optional<Json> m_conversations;

    SalahFormFrame* m_frame;
    QLabel* m_onlyMe;
    QWidget* m_normal;
    QLabel* m_nothingCounted;
    QProgressBar* m_progress;
    QWidget* m_targetsBox;
    QVBoxLayout* m_targetsLayout;
    QWidget* m_wordsBox;
    QLabel* m_wordsLabel;
    QPlainTextEdit* m_words;
    QLabel* m_wordsCounter;
    QWidget* m_outside;
    QVBoxLayout* m_outsideLayout;
    QWidget* m_qr = nullptr;
    MessageSlot* m_message;
    QLabel* m_uncertainText;
};

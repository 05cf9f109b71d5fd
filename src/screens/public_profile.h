#pragma once
// Another person's profile, opened by a handle or by "id:" and an account id: what the service
// lets the viewer see of them, with following, saving, their counts, titles, facts, scholar card,
// the places they volunteer with and their posts.

#include "core/feed.h"
#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class QToolButton;
class PageBody;

class PersonProfilePage : public AppPage
{
    Q_OBJECT

public:
    PersonProfilePage(AppController& controller, QString identifier, QWidget* parent = nullptr);
    ~PersonProfilePage() override;

    const QString& identifier() const { return m_identifier; }
    // Reads the person; only the newest read applies, and only under the session it began in.
    QCoro::Task<void> load();

    // The projected person; none before the first read.
    const std::optional<Json>& person() const { return m_person; }
    const std::exception_ptr& error() const { return m_error; }
    bool loading() const { return m_loading; }

    void render();

private:
    FeedSession& session();
    void accountChanged();
    QWidget* personCard(const Json& person);
    QWidget* graphCount(const Json& person, const QString& direction);
    QCoro::Task<void> openFollowList(QString path);
    QWidget* remote(const Json& person);
    QWidget* scholarCard(const Json& scholar);

    AppController& m_controller;
    QString m_identifier;
    std::optional<Json> m_person;
    std::exception_ptr m_error;
    bool m_loading = true;
    int m_counter = 0;
    std::optional<FeedSession> m_session;
    QToolButton* m_refresh;
    PageBody* m_body;
};

// Pushes the person's page over the page of `context` and returns at once; an empty identifier
// opens nothing.
void openPerson(QWidget* context, AppController& controller, const QString& identifier);

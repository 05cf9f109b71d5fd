#pragma once
// The results of one search over people, posts, mosques, scholars and tags, for the text the user
// entered in the shell's search field.

#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class PageBody;
class QVBoxLayout;

class NativeSearchPage : public AppPage
{
    Q_OBJECT

public:
    NativeSearchPage(AppController& controller, QString query, QWidget* parent = nullptr);
    ~NativeSearchPage() override;

    const QString& query() const { return m_query; }
    // Reads the results again; only the newest read applies, and only under the session it
    // began in.
    QCoro::Task<void> load();

    const std::optional<Json>& result() const { return m_result; }
    const std::exception_ptr& error() const { return m_error; }

    void render();

private:
    void addRows(QVBoxLayout* column, const Json& result);

    AppController& m_controller;
    QString m_query;
    std::optional<Json> m_result;
    std::exception_ptr m_error;
    int m_counter = 0;
    PageBody* m_body;
};

#pragma once
// The pages that the root shows around profile completion: the notice shown before anything else
// while one is pending, and the page that collects the missing details of a new account, sends
// them once through the completion flow and offers the right recovery when that could not finish.

#include <QDate>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>

class AppController;
class ProfileCompletion;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// "Your session ended." or, for "minor", why self-registration cannot finish; its button
// dismisses the notice.
class ProfileCompletionNotice : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileCompletionNotice(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    QLabel* m_heading;
    QLabel* m_line;
    QPushButton* m_button;
};

// Holds the profile-completion gate from the moment it is shown until the account reads complete.
class ProfileCompletionPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileCompletionPage(AppController& controller, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> loadCountries();
    // With `verify` it finishes a submission that stopped after the service took the details.
    QCoro::Task<void> submit(bool verify = false);
    QCoro::Task<void> recoverSignIn();
    QCoro::Task<void> signOut();
    QCoro::Task<void> date();
    QCoro::Task<void> chooseCountry();

    const ProfileCompletion& flow() const { return *m_flow; }
    void render();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool current() const;
    void renderHeader();
    QWidget* loadingView();
    QWidget* form();
    QWidget* section(const std::string& key, const QString& title, QWidget* control,
        std::optional<QString> hint, QWidget* below = nullptr);
    QWidget* recovery();
    void record(std::exception_ptr failure);
    void unmark(const std::string& key);

    AppController& m_controller;
    std::shared_ptr<ProfileCompletion> m_flow;
    std::optional<QDate> m_birthDate;
    std::optional<QString> m_gender;
    std::optional<QString> m_country;
    Json m_countries = Json::array();
    std::set<std::string> m_marked;
    bool m_started = false;
    bool m_loading = true;
    bool m_busy = false;
    bool m_countriesLoading = false;
    bool m_minor = false;
    bool m_completedWhileGated = false;
    std::exception_ptr m_failure;
    std::exception_ptr m_countryFailure;

    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QVBoxLayout* m_header;
    QToolButton* m_language;
    QToolButton* m_signOut;
    QWidget* m_brand = nullptr;
    QWidget* m_content = nullptr;
    bool m_wide = true;
};

namespace profile_completion_detail {

// The sheet that picks a country: a search over the names and codes, a row per country. It closes
// with the chosen "code", or without a result.
class CountryPicker : public QWidget
{
    Q_OBJECT

public:
    CountryPicker(Json countries, std::optional<QString> chosen, QWidget* parent = nullptr);

    // The countries whose "display_name", a space and "code", lower-cased, hold the query.
    static Json matching(const Json& countries, const QString& query);
    void render();

private:
    Json m_countries;
    std::optional<QString> m_chosen;
    QString m_query;
    QLabel* m_title;
    QLineEdit* m_search;
    QToolButton* m_close;
    QVBoxLayout* m_rows;
};

} // namespace profile_completion_detail

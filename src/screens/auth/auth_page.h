#pragma once
// Signing in (with the interface language chosen first, and a second-factor code when the account
// asks for one) and the two-step sign-up, on the same page and form. Password recovery opens from
// here in a bottom sheet (screens/auth/recovery_form).

#include <QDate>
#include <QPointer>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <vector>

class AppController;
class AuthField;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

class AuthPage : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { signIn, signUp };

    explicit AuthPage(AppController& controller, QWidget* parent = nullptr);
    ~AuthPage() override;

    // Brings every text and control in line with the page's state and the controller's language,
    // keeping what was typed and where the focus is.
    void render();

    Mode mode() const { return m_mode; }
    bool stepTwo() const { return m_stepTwo; }
    bool wideLayout() const { return m_wide; }
    // The countries open for sign-up, as the service listed them.
    const std::vector<Json>& countries() const { return m_countries; }

    // Widths from this one up lay the art and the form side by side.
    static constexpr int wideWidth = 800;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ArtPanel;
    class FormCard;
    class ProgressCircle;

    QWidget* body(QWidget* parent);
    ArtPanel* art(QWidget* parent);
    QComboBox* language(QWidget* parent);
    AuthField* field(const QString& name, bool secret = false, bool validate = true);
    static std::optional<QString> required(const QString& value);
    std::optional<QString> check(const AuthField* field) const;
    bool validateForm();
    void clearFieldMessages();

    void setMode(Mode mode);
    void setStepTwo(bool stepTwo);
    void applyLayout();
    QColor errorColor() const;

    QCoro::Task<void> submit();
    void settleFocus();
    QCoro::Task<void> signIn();
    QCoro::Task<void> signUp();
    QCoro::Task<void> loadCountries();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> openRecovery();
    QCoro::Task<void> openRoute(QString page);

    AppController& m_controller;

    Mode m_mode = Mode::signIn;
    bool m_stepTwo = false;
    bool m_passwordHidden = true;
    bool m_busy = false;
    std::optional<QString> m_gender;
    std::optional<QString> m_country;
    std::optional<QDate> m_birthDate;
    std::exception_ptr m_error;
    std::vector<Json> m_countries;
    int m_countriesLoad = 0;
    bool m_codeOpen = false;
    bool m_wide = false;
    bool m_laidOut = false;

    ArtPanel* m_art = nullptr;
    QWidget* m_form = nullptr;
    QStackedLayout* m_arrangements = nullptr;
    QWidget* m_wideArrangement = nullptr;
    QWidget* m_wideArtSlot = nullptr;
    QWidget* m_wideFormHolder = nullptr;
    // The wide layout's row that centres the form.
    QHBoxLayout* m_formRow = nullptr;
    QWidget* m_narrowArrangement = nullptr;
    QWidget* m_narrowArtSlot = nullptr;
    FormCard* m_card = nullptr;

    QPushButton* m_signInSegment = nullptr;
    QPushButton* m_signUpSegment = nullptr;
    QWidget* m_stepBox = nullptr;
    QLabel* m_stepLabel = nullptr;
    AuthField* m_name = nullptr;
    AuthField* m_identifier = nullptr;
    AuthField* m_password = nullptr;
    QWidget* m_signInExtras = nullptr;
    QPushButton* m_forgot = nullptr;
    QPushButton* m_codeToggle = nullptr;
    QLabel* m_codeTitle = nullptr;
    QLabel* m_codeChevron = nullptr;
    QWidget* m_codeBox = nullptr;
    AuthField* m_code = nullptr;
    QWidget* m_stepTwoBox = nullptr;
    QPushButton* m_birthDateButton = nullptr;
    QLabel* m_birthDateIcon = nullptr;
    QLabel* m_birthDateText = nullptr;
    AuthField* m_genderField = nullptr;
    QComboBox* m_genderBox = nullptr;
    AuthField* m_countryField = nullptr;
    QComboBox* m_countryBox = nullptr;
    QPushButton* m_countryRetry = nullptr;
    AuthField* m_timeZone = nullptr;
    QCheckBox* m_consent = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressCircle* m_progress = nullptr;
    QWidget* m_guestBox = nullptr;
    QPushButton* m_guest = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_privacy = nullptr;
    QPushButton* m_terms = nullptr;
};

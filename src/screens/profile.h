#pragma once
// The signed-in user's own profile (the Profile destination): pictures, name and titles, the
// picture actions and, by window width, the inline profile editor or the about card with the
// account's lists, settings, appearance, language, legal links and sign-out. Also the visibility
// rules that the page and the profile form share, and the panel that removes a picture.

#include "screens/profile_account.h"
#include "screens/profile_form.h"

#include <QWidget>

#include "core/json.h"
#include "widgets/form_step.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class AppController;
class MessageSlot;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;

// 0 for "public", 1 for "followers", 2 for "private" and for anything else.
int visibilityRank(const std::string& value);
// "Public", "Followers" or "Only me" (anything else), in the interface language.
QString visibilityLabel(const std::string& value);
// "Education", "Occupation" or "Location" for the sections "education", "work" and "address".
QString sectionLabel(const std::string& section);
// The stricter of the profile's visibility (absent: "followers") and the section's own entry.
std::string effectiveProfileVisibility(const Json& account, const std::string& section);

class ProfilePage : public QWidget
{
    Q_OBJECT

public:
    // The picked photo's bytes, or none when the user cancelled.
    using Picker = std::function<QCoro::Task<std::optional<QByteArray>>()>;

    // Its "My worship activity" row runs `openSalah`. Without a picker, photos are picked with
    // the system's file dialog.
    ProfilePage(AppController& controller, std::function<void()> openSalah,
        Picker picker = Picker(), QWidget* parent = nullptr);

    bool wide() const { return m_wide; }
    void render();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the layout of the window's present width when it is not the shown one.
    void followWidth();
    QWidget* headerCard(const Json& account);
    QWidget* pictureActions(const Json& account);
    QWidget* aboutCard(const Json& account);
    QWidget* listButtons(const Json& account);
    QWidget* accountRows();
    QWidget* appearanceCard();
    QWidget* linkRows();
    QCoro::Task<void> signOut();

    AppController& m_controller;
    std::function<void()> m_openSalah;
    Picker m_picker;
    bool m_wide = true;
    QVBoxLayout* m_list;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    QWidget* m_editorCard;
    // The window whose resizes the page follows.
    QPointer<QWidget> m_window;
};

// Takes the avatar or the cover off the profile; closes itself once the account reads back
// without it.
class RemovePhotoPanel : public QWidget
{
    Q_OBJECT

public:
    RemovePhotoPanel(AppController& controller, QString purpose, QWidget* parent = nullptr);

    QCoro::Task<void> remove();
    void render();

private:
    AppController& m_controller;
    QString m_purpose;
    FormStep m_step;
    SalahFormFrame* m_frame;
    QLabel* m_text;
    MessageSlot* m_message;
    QPushButton* m_remove;
};

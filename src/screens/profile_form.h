#pragma once
// The editor of the signed-in user's own profile: name, handle, titles, about fields and time
// zone, the profile's visibility and the stricter visibility of three sections. Inline on the wide
// profile page (the about fields only, staying open after saving) or as the "Edit profile" panel,
// which closes after saving. Saving confirms the change by reading the account back.

#include <QString>
#include <QWidget>

#include "core/json.h"
#include "widgets/form_step.h"

#include <QCoroTask>

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

class AppController;
class DropDown;
class MessageSlot;
class QBoxLayout;
class QLabel;
class QPushButton;
class SalahFormFrame;

namespace profile_form_detail {
class LimitedField;
} // namespace profile_form_detail

class ProfileForm : public QWidget
{
    Q_OBJECT

public:
    ProfileForm(AppController& controller, bool inlineForm, QWidget* parent = nullptr);

    // Checks every field and sends the changes.
    QCoro::Task<void> save();
    void render();

    // The text that a field with that character limit keeps of `text`: at most `limit`
    // characters as the user sees them (a flag or an accented letter counts once).
    static QString limited(const QString& text, int limit);
    static int characters(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Checks every field; the first that fails is brought into view and given the focus.
    bool validate();
    void bringIntoView(profile_form_detail::LimitedField* field);
    void followAccount();
    QString fieldText(const std::string& key) const;
    // Whether the field of `key` no longer reads as it was last filled from the account.
    bool touched(const std::string& key) const;
    // The field's text as a save sends it.
    QString sentText(const std::string& key) const;
    Json body() const;
    void renderSections();
    void arrangeAbout();

    AppController& m_controller;
    bool m_inline;
    std::string m_visibility;
    std::map<std::string, std::string> m_sections;
    // What the editors were last filled with from the account: a value that still reads so has
    // not been edited here, and follows the account when it changes.
    struct Filled
    {
        std::map<std::string, QString> fields;
        std::string visibility;
        std::map<std::string, std::string> sections;
    } m_filled;
    FormStep m_step;

    SalahFormFrame* m_frame = nullptr;
    QLabel* m_heading;
    QLabel* m_hint = nullptr;
    std::vector<std::pair<std::string, profile_form_detail::LimitedField*>> m_fields;
    QBoxLayout* m_about = nullptr;
    QLabel* m_visibilityLabel;
    DropDown* m_visibilityBox;
    QLabel* m_sectionsNote;
    std::vector<std::pair<QLabel*, DropDown*>> m_sectionBoxes;
    MessageSlot* m_message;
    // The failure last brought into view: each new one is, once.
    std::exception_ptr m_revealed;
    QPushButton* m_save;
};

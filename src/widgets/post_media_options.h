#pragma once
// The composer's Photo and Video buttons with the text that says whether attachments can be added
// now, and "Check again" (or a ring while availability is being checked). It keeps no state: the
// composer makes it anew, or sets its inputs again, whenever they change.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ProgressIndicator;

class PostMediaOptions : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        Inputs() { }
        // An action that is none disables its button ("Check again" is then not shown).
        std::function<void()> onPhoto;
        std::function<void()> onVideo;
        std::function<void()> onRetry;
        bool checking = false;
        std::optional<QString> message;
    };

    explicit PostMediaOptions(Inputs inputs = Inputs(), QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    // Draws the inputs in the current language.
    void render();

private:
    Inputs m_inputs;
    QPushButton* m_photo;
    QPushButton* m_video;
    QLabel* m_message;
    QWidget* m_checkRow;
    ProgressIndicator* m_ring;
    QPushButton* m_check;
};

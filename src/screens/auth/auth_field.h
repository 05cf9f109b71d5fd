#pragma once
// What the signed-out pages share: the labelled input with its check message, and the few
// builders of their columns.

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One labelled input of the signed-out pages: the label above, the input, and the message of the
// last check below it.
class AuthField : public QWidget
{
public:
    AuthField(const QString& name, QWidget* input, int gapAfter, QWidget* parent = nullptr);

    QLineEdit* edit() const;
    QWidget* input() const { return m_input; }
    void addTrailing(QWidget* widget);

    // English texts, shown in the interface language when rendered.
    QString label;
    std::optional<QString> message;
    bool secret = false;
    bool validate = true;

    void render(const QColor& errorColor);

private:
    QWidget* m_input;
    QLabel* m_label;
    QLabel* m_message;
    QHBoxLayout* m_row;
};

namespace auth {

// A fixed vertical gap.
QWidget* gap(int height);
// A container of a few widgets that come and go together, followed by a gap.
QWidget* group(QVBoxLayout*& layout, int gapAfter = 0);
// A push button in one of the theme's variants ("filled", "text", …).
QPushButton* button(const QString& name, const char* variant);

} // namespace auth

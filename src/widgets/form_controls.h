#pragma once
// Small controls of the Salah forms: choice chips, a section that opens and closes under its
// title, a labelled field, and a time-of-day picker in a sheet.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class DropDown;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// A checkable chip named `key`; the chip's text is set by whoever renders it, with setChipText.
QPushButton* choiceChip(const QString& key, QWidget* parent = nullptr);
// Shows `text` on a chip of choiceChip as it stands (an "&" is a character, never a shortcut),
// cut short with an ellipsis where the row is narrower than the text.
void setChipText(QPushButton* chip, const QString& text);

// A title row that opens or closes the content under it. The content stays part of the form (its
// fields keep their state) while the section is closed.
// The header of a folding group: a checkable text button whose chevron shows whether the group
// is open (checked).
QPushButton* foldToggle(const QString& key, const QString& title, QWidget* parent = nullptr);

class CollapsibleSection : public QWidget
{
    Q_OBJECT

public:
    // The toggle is named `key` + "-toggle".
    CollapsibleSection(const QString& key, QWidget* content, bool expanded = false,
        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setExpanded(bool expanded);
    bool expanded() const { return m_expanded; }
    QWidget* content() const { return m_content; }
    QPushButton* toggle() const { return m_toggle; }

Q_SIGNALS:
    void toggled(bool expanded);

private:
    void render();

    QPushButton* m_toggle;
    QWidget* m_content;
    bool m_expanded;
    QString m_title;
};

// A caption over a line edit, with an error line under it that shows only when set.
class LabelledField : public QWidget
{
    Q_OBJECT

public:
    // The edit is named `key`, the error line `key` + "-error".
    explicit LabelledField(const QString& key, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setError(const std::optional<QString>& error);
    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    QLabel* errorLabel() const { return m_error; }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_error;
};

// A check box whose text wraps over as many lines as it needs (a QCheckBox keeps its text on
// one line, however long). Pressing the text toggles the box too.
class WrappedCheck : public QWidget
{
    Q_OBJECT

public:
    // The box is named `key`, the text `key` + "-text".
    explicit WrappedCheck(const QString& key, QWidget* parent = nullptr);

    void setText(const QString& text);
    QCheckBox* box() const { return m_box; }
    QLabel* label() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_box;
    QLabel* m_text;
};

struct TimeOfDay
{
    int hour = 0;
    int minute = 0;
};

// Asks for an hour and a minute in a sheet over the page of `context`, starting at `initial`;
// none when the sheet is cancelled or closed.
QCoro::Task<std::optional<TimeOfDay>> pickTimeOfDay(QWidget* context, TimeOfDay initial);

// A drop-down named `key`, with the icon font's arrow.
DropDown* namedDropDown(const QString& key, QWidget* parent = nullptr);

// A wrapping note named `key` that shows its text as plain text, never as markup.
QLabel* plainNote(const QString& key, QWidget* parent = nullptr);

#pragma once
// The phone's chooser of a record's nafl rak'ah: the usual counts as chips and a field for any
// other count. Closes with the chosen count; writes nothing.

#include <QString>
#include <QWidget>

#include <map>
#include <optional>

class LabelledField;
class QPushButton;
class SalahFormFrame;

class NaflRakatForm : public QWidget
{
    Q_OBJECT

public:
    explicit NaflRakatForm(QString initialText, QWidget* parent = nullptr);

    // The field's count in any of the interface's digit systems; none when it is not an integer.
    std::optional<int> value() const;
    // From 0 to 100 and not 1.
    bool acceptable() const;

    void render();

private:
    SalahFormFrame* m_frame;
    std::map<int, QPushButton*> m_chips;
    LabelledField* m_draft;
    QPushButton* m_apply;
};

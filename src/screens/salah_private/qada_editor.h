#pragma once
// Changes the private Qada count of one prayer: sets the starting estimate (replacing the
// outstanding count) or records Qada prayers completed without a dated record. A write whose
// outcome is open locks the editor until it is closed.

#include "core/json.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class LabelledField;
class QLabel;
class QPushButton;
class SalahFormFrame;

// "Outstanding: 12 · Completed: 4" of a ledger row, the counts in the digits of `language`.
QString qadaCountsText(const Json& row, const QString& language);

class QadaEditor : public QWidget
{
    Q_OBJECT

public:
    // `row` is a ledger row; `opening` picks the starting estimate.
    QadaEditor(AppController& controller, Json row, bool opening, QWidget* parent = nullptr);

    QCoro::Task<void> submit();

    // The field's count within the mode's range; none otherwise.
    std::optional<int> count() const;
    bool saving() const { return m_saving; }
    bool unconfirmed() const { return m_unconfirmed; }

    void render();

private:
    AppController& m_controller;
    Json m_row;
    bool m_opening;
    bool m_saving = false;
    bool m_unconfirmed = false;
    std::exception_ptr m_failure;

    SalahFormFrame* m_frame;
    QLabel* m_counts;
    QLabel* m_explanation;
    LabelledField* m_count;
    QLabel* m_failureText;
    QLabel* m_unconfirmedText;
    QPushButton* m_confirm;
};

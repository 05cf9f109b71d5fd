#pragma once
// Reporting a post or a comment to the safety team: a reason from the catalogue's moderation
// reasons, optional words, and the report. A report that got no definite answer keeps the form
// locked until it is closed, so the same report is not sent twice.

#include <QWidget>

#include "core/feed.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class AppController;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class MessageSlot;
class SalahFormFrame;

class ReportForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int detailLimit = 4000;

    // `targetType` is "post" or "comment".
    ReportForm(AppController& controller, std::string targetId, std::string targetType,
        QWidget* parent = nullptr);

    static QCoro::Task<void> open(
        QWidget* context, AppController& controller, std::string targetId, std::string targetType);

    // The reason values, in the catalogue's order.
    static std::vector<std::string> reasons();

    QCoro::Task<void> send();
    bool busy() const { return m_busy; }
    bool uncertain() const { return m_uncertain; }

private:
    void render();

    AppController& m_controller;
    std::string m_targetId;
    std::string m_targetType;
    std::optional<FeedSession> m_session;
    std::string m_reason = "spam";
    std::exception_ptr m_failure;
    bool m_busy = false;
    bool m_uncertain = false;
    SalahFormFrame* m_frame;
    QLabel* m_note;
    QComboBox* m_reasons;
    QLabel* m_detailLabel;
    QPlainTextEdit* m_detail;
    QLabel* m_counter;
    QLabel* m_detailHelp;
    MessageSlot* m_message;
    QLabel* m_uncertainText;
    QPushButton* m_report;
};

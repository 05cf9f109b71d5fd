#pragma once
// Marks a period of days on which prayer is not required of the user, with an optional private
// reason that is sealed on this device before it is sent. A sent write whose outcome is open
// locks the editor until it is closed.

#include <QDate>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class WrappedCheck;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SalahFormFrame;

class NotRequiredEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int reasonLimit = 2000;

    // `day` is today in the profile's zone.
    NotRequiredEditor(AppController& controller, QDate day, QWidget* parent = nullptr);

    QCoro::Task<void> submit();
    // Picks the first day (true) or the last day (false).
    QCoro::Task<void> pick(bool first);

    QDate start() const { return m_start; }
    std::optional<QDate> end() const { return m_end; }
    void setStart(QDate start);
    void setEnd(std::optional<QDate> end) { m_end = end; render(); }
    bool saving() const { return m_saving; }
    bool unconfirmed() const { return m_unconfirmed; }

    void render();

private:
    QString reason() const;

    AppController& m_controller;
    QDate m_start;
    std::optional<QDate> m_end;
    bool m_acknowledged = false;
    bool m_saving = false;
    bool m_unconfirmed = false;
    std::exception_ptr m_failure;

    SalahFormFrame* m_frame;
    QLabel* m_intro;
    QPushButton* m_from;
    QPushButton* m_until;
    QPushButton* m_keepOngoing;
    QLabel* m_reasonIntro;
    QLabel* m_reasonLabel;
    QPlainTextEdit* m_reason;
    WrappedCheck* m_acknowledge;
    QLabel* m_failureText;
    QLabel* m_unconfirmedText;
    QPushButton* m_confirm;
};

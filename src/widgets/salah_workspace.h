#pragma once
// How forms and side panels are put on screen: salahPanel presents a panel (a bottom sheet on a
// phone-sized layout, a full-height panel docked at the end edge on the desktop) and
// SalahFormFrame draws its chrome: a title bar with a close button, an optional header, a
// scrolling body and an optional footer bar.
//
//     SalahFormFrame::Parts parts;
//     parts.title = ::tr("Prayer reminders");
//     parts.body = form;
//     parts.footer = saveButton;
//     const Json result = co_await salahPanel(this, new SalahFormFrame(parts));

#include <QString>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Completes with the value the panel closes with, null when it is closed without one. On the
// desktop the panel is `width` wide (never wider than the window) and as tall as the window;
// neither presentation closes on a tap outside it.
QCoro::Task<Json> salahPanel(QWidget* context, QWidget* panel, int width = 576);

class SalahFormFrame : public QWidget
{
    Q_OBJECT

public:
    struct Parts
    {
        Parts() { }
        QString title;
        // A smaller line under the title.
        std::optional<QString> subtitle;
        // Scrolls in the middle.
        QWidget* body = nullptr;
        // A bar under the body: as a rule the form's main button, or its message and buttons.
        QWidget* footer = nullptr;
        // False while the form works: the close button is disabled and back does nothing.
        bool closable = true;
        // Between the title bar and the body, outside the scrolling area.
        QWidget* header = nullptr;
        // The body's identity: a new body under the same key keeps the scroll position, under
        // another key it starts at the top.
        std::optional<QString> bodyKey;
    };

    explicit SalahFormFrame(Parts parts, QWidget* parent = nullptr);
    // A frame that is the whole of `owner`: a form's panel is its frame.
    static SalahFormFrame* fill(QWidget* owner, Parts parts);

    // Parts change in place as the form re-renders; the frame takes the views it is given and
    // drops the ones they replace.
    void setTitle(const QString& title);
    void setSubtitle(std::optional<QString> subtitle);
    void setClosable(bool closable);
    // While the frame is not closable its close button is hidden rather than disabled; its place
    // in the title bar is kept, so the title does not move.
    void hideCloseWhileNotClosable();
    void setBody(QWidget* body, std::optional<QString> key = std::nullopt);
    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);

    bool closable() const { return m_closable; }
    QWidget* body() const { return m_body; }
    // How far the body is scrolled, and a place to scroll it to: set at once, and again once
    // content just put in has been laid out.
    int bodyPlace() const;
    void setBodyPlace(int place);
    // Whether the frame is drawn for a phone-sized layout.
    bool phone() const { return m_phone; }

    // Draws the frame for the current layout of its window.
    void build();

Q_SIGNALS:
    // The close button was pressed; the navigator that holds the frame closes it without a result.
    void closeRequested();
    // The frame is drawn for the other layout now: the window crossed the phone's width, or the
    // frame was first shown in a phone-sized one. A form that arranges its parts by layout does
    // it again here.
    void phoneChanged(bool phone);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void applyMargins();
    void closePanel();

    QString m_title;
    std::optional<QString> m_subtitle;
    bool m_closable = true;
    bool m_hideCloseWhileNotClosable = false;
    std::optional<QString> m_bodyKey;
    // A place set for content not laid out yet; kept by a render that follows in the same turn.
    std::optional<int> m_pendingPlace;
    bool m_phone = false;
    bool m_built = false;

    QWidget* m_titleBar;
    QWidget* m_brand;
    QLabel* m_titleLabel;
    QLabel* m_subtitleLabel;
    QToolButton* m_close;
    QVBoxLayout* m_headerSlot;
    QScrollArea* m_scroll;
    QWidget* m_bodyHolder;
    QWidget* m_body = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_footerBar;
    QWidget* m_footer = nullptr;
    QObject* m_watchedWindow = nullptr;
};

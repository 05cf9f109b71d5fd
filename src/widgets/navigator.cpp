/*
 * Keeps the open pages, sheets, panels and dialogs in m_entries, in the order they were opened,
 * and lets the caller await the result of each. The opening methods fill in an Entry and hand it
 * to open(), which shows the widget, stores the entry and suspends on its ticket. Taps on the
 * scrim, drags, the back action and close() all end in finish(), which takes the entry out,
 * deletes its widgets later and answers the ticket. After a change to the entries or the shown
 * page, restack() puts the overlays back in order, and layoutOverlays() gives them their geometry.
 */
#include "widgets/navigator.h"

#include "widgets/common.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// Carries an entry's result to whoever awaits it. It lives apart from the navigator, so the answer
// can arrive after the navigator and the entry are gone.
class NavigatorTicket : public QObject
{
    Q_OBJECT

public:
    Json result;
    bool answered = false;

    // Delivered on a later turn of the event loop, never inside the caller's own teardown.
    void answer(Json value)
    {
        // The first answer stands; a later one is dropped, so finished is emitted once at most and
        // the stored result does not change under the awaiting caller.
        if (answered)
            return;
        answered = true;
        result = std::move(value);
        // The ticket is the timer's context, so the call depends on the ticket alone and not on
        // the navigator that asked for it.
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(); });
    }

Q_SIGNALS:
    void finished();
};

namespace {

// The dimmed area under a sheet or panel; it swallows every click meant for what lies beneath.
class Scrim : public QWidget
{
public:
    explicit Scrim(QWidget* parent, std::function<void()> tapped)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("navigator-scrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 82));
    }
    // Taking the press makes the scrim the receiver of the release too, which is where a tap is
    // decided.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // A press that is let go of outside the scrim does not count as a tap.
        if (rect().contains(event->position().toPoint()) && m_tapped)
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
};

// The surface that holds a sheet's or a panel's content. A sheet with a handle follows the handle
// when it is dragged down, and is let go of when it is pulled down far enough.
class OverlayFrame : public QWidget
{
public:
    OverlayFrame(QWidget* parent, QWidget* content, Navigator::Kind kind, bool dragHandle,
        std::function<void()> draggedAway)
        : QWidget(parent)
        , m_kind(kind)
        , m_handle(kind == Navigator::Kind::sheet && dragHandle)
        , m_draggedAway(std::move(draggedAway))
    {
        switch (kind) {
        case Navigator::Kind::sheet:
            setObjectName(QStringLiteral("navigator-sheet"));
            break;
        case Navigator::Kind::dialog:
            setObjectName(QStringLiteral("navigator-dialog"));
            break;
        default:
            setObjectName(QStringLiteral("navigator-panel"));
            break;
        }
        setAttribute(Qt::WA_StyledBackground);
        auto* layout = new QVBoxLayout(this);
        // The strip at the top stays free of content, so presses on the handle reach this frame
        // and not a child.
        layout->setContentsMargins(0, m_handle ? handleStrip : 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }

    bool dragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        // In a frame 400 high the rectangle is drawn 428 high: its lower corners curve below 400,
        // where the widget's own edge clips them.
        if (m_kind == Navigator::Kind::sheet) {
            // Rounded at the top only: the bottom edge sits on the window's edge.
            painter.drawRoundedRect(rect().adjusted(0, 0, 0, 28), 28, 28);
        } else if (m_kind == Navigator::Kind::dialog) {
            painter.drawRoundedRect(rect(), 28, 28);
        } else {
            painter.drawRect(rect());
        }
        if (m_handle) {
            QColor handle = palette().color(QPalette::WindowText);
            handle.setAlphaF(0.4f);
            painter.setBrush(handle);
            painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 11, 32, 4), 2, 2);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left press in the handle's strip starts a drag. Other presses go on to the
        // navigator, the frame's parent, and not to the scrim, its sibling, so they are no tap
        // outside.
        if (!m_handle || event->button() != Qt::LeftButton
            || event->position().y() >= handleStrip) {
            return QWidget::mousePressEvent(event);
        }
        m_dragging = true;
        // Measured in global coordinates, because the frame moves with the pointer and a position
        // local to it would shift along.
        m_pressY = event->globalPosition().y();
        m_restingY = y();
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return QWidget::mouseMoveEvent(event);
        // Never negative, so the sheet cannot be pulled above its resting place: pressed at 500, a
        // pointer at 560 moves it by 60, one at 480 by nothing.
        const int travel = std::max(0, int(event->globalPosition().y() - m_pressY));
        move(x(), m_restingY + travel);
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return QWidget::mouseReleaseEvent(event);
        m_dragging = false;
        const int travel = std::max(0, int(event->globalPosition().y() - m_pressY));
        // The frame returns to its place first, so a sheet that may not be closed just now simply
        // stands where it was.
        move(x(), m_restingY);
        event->accept();
        // A sheet 300 high has to be pulled down by more than 100 to be let go of.
        if (travel > height() / 3 && m_draggedAway)
            m_draggedAway();
    }

private:
    static constexpr int handleStrip = 22;

    Navigator::Kind m_kind;
    bool m_handle;
    std::function<void()> m_draggedAway;
    bool m_dragging = false;
    qreal m_pressY = 0;
    int m_restingY = 0;
};

} // namespace

Navigator::Navigator(QWidget* rootPage, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_root(rootPage)
{
    setObjectName(QStringLiteral("navigator"));
    // Lets the navigator take the keyboard focus itself, so Escape can reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (rootPage)
        m_stack->addWidget(rootPage);

    // Sheets stay above an on-screen keyboard, where the platform has one.
    QInputMethod* input = QGuiApplication::inputMethod();
    // A keyboard that is not visible counts as no inset, whatever rectangle it reports.
    connect(input, &QInputMethod::keyboardRectangleChanged, this, [this, input] {
        setBottomInset(input->isVisible() ? int(input->keyboardRectangle().height()) : 0);
    });
}

Navigator::~Navigator()
{
    // Everything it holds goes with it; the awaiting callers hear null on a later turn.
    for (Entry& entry : m_entries) {
        // The suspended open() holds its own share of the ticket, so the ticket outlives m_entries
        // and can still deliver the null.
        if (entry.ticket)
            entry.ticket->answer(Json());
    }
}

Navigator* Navigator::of(const QWidget* context)
{
    // The search starts at the widget itself and ends at the nearest navigator; a null context
    // gives null.
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(widget)))
            return navigator;
    }
    return nullptr;
}

void Navigator::setRootPage(QWidget* page)
{
    // Without this check the same page would be scheduled for deletion below as the old root.
    if (page == m_root)
        return;
    QWidget* old = m_root;
    m_root = page;
    m_stack->insertWidget(0, page);
    // With pages open above the root, the topmost of them stays the one on show.
    if (pages().isEmpty())
        m_stack->setCurrentWidget(page);
    if (old) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    restack();
}

QCoro::Task<Json> Navigator::push(QWidget* page)
{
    Entry entry;
    entry.kind = Kind::page;
    entry.widget = page;
    return open(std::move(entry));
}

QCoro::Task<Json> Navigator::openSheet(QWidget* content, SheetOptions options)
{
    Entry entry;
    entry.kind = Kind::sheet;
    entry.widget = content;
    entry.sheet = options;
    return open(std::move(entry));
}

QCoro::Task<Json> Navigator::openPanel(QWidget* content, int width)
{
    Entry entry;
    entry.kind = Kind::panel;
    entry.widget = content;
    entry.width = width;
    // Taps on the scrim leave a panel open; the back action still closes it while it is closable.
    entry.sheet.dismissible = false;
    return open(std::move(entry));
}

QCoro::Task<Json> Navigator::openDialog(QWidget* content)
{
    Entry entry;
    entry.kind = Kind::dialog;
    entry.widget = content;
    entry.sheet.dragHandle = false;
    return open(std::move(entry));
}

QCoro::Task<Json> Navigator::open(Entry entry)
{
    auto ticket = std::make_shared<NavigatorTicket>();
    entry.ticket = ticket;
    if (entry.kind == Kind::page) {
        // A page is its own frame and has no scrim, so restack() and entryHolding() need no
        // separate case for it.
        entry.frame = entry.widget;
        m_stack->addWidget(entry.widget);
        m_stack->setCurrentWidget(entry.widget);
    } else {
        // The callbacks below may run after the content was destroyed. The pointer is then null,
        // entryHolding() finds nothing, and nothing is closed.
        QPointer<QWidget> content = entry.widget;
        const bool dismissible = entry.sheet.dismissible;
        entry.scrim = new Scrim(this, [this, content, dismissible] {
            Entry* found = entryHolding(content);
            if (content && dismissible && found && found->closable)
                close(content);
        });
        // Dragging away asks only whether the entry is closable; dismissible concerns taps on the
        // scrim.
        entry.frame = new OverlayFrame(this, entry.widget, entry.kind, entry.sheet.dragHandle,
            [this, content] {
                Entry* found = entryHolding(content);
                if (content && found && found->closable)
                    close(content);
            });
        entry.scrim->show();
        entry.frame->show();
    }
    // Stored before the next two calls, since both walk m_entries and would otherwise miss the new
    // entry.
    m_entries.push_back(std::move(entry));
    restack();
    layoutOverlays();
    Q_EMIT entriesChanged();

    // A slot of entriesChanged may already have closed the entry; the ticket answers on a later
    // turn, so the await still hears it. From here on only the ticket may be used, as the
    // navigator may be gone.
    co_await qCoro(ticket.get(), &NavigatorTicket::finished);
    co_return ticket->result;
}

// Looks from the newest entry down and climbs from the widget through its parents. The pointer
// leads into m_entries, so it holds only until an entry is added or removed.
Navigator::Entry* Navigator::entryHolding(const QWidget* inside)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        for (const QWidget* widget = inside; widget; widget = widget->parentWidget()) {
            if (widget == it->widget || widget == it->frame)
                return &*it;
        }
    }
    return nullptr;
}

// Closes the entry even when it is not closable; that flag restrains only the back action, taps
// and drags.
bool Navigator::close(const QWidget* inside, Json result)
{
    Entry* entry = entryHolding(inside);
    if (!entry)
        return false;
    finish(size_t(entry - m_entries.data()), std::move(result));
    return true;
}

void Navigator::finish(size_t index, Json result)
{
    // Taken out before anything else happens, so pages() below and the slots of entriesChanged no
    // longer see it.
    Entry entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + qsizetype(index));
    if (entry.kind == Kind::page && entry.widget) {
        m_stack->removeWidget(entry.widget);
        const QList<QWidget*> remaining = pages();
        // The topmost page still open is shown, or the root when none is left. With A under B,
        // closing A leaves B on show, and closing B brings back A.
        m_stack->setCurrentWidget(remaining.isEmpty() ? m_root.data() : remaining.last());
        restack();
    }
    // Deferred: the close may come from a button inside the entry, still inside its own signal.
    for (QWidget* widget : {entry.scrim.data(), entry.frame.data(), entry.widget.data()}) {
        // For a page, frame and widget are the same object; hiding it and asking for its deletion
        // twice does no harm.
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    entry.ticket->answer(std::move(result));
    Q_EMIT entriesChanged();
}

void Navigator::closeAll()
{
    // Closes from the newest down, one at a time, so entriesChanged is emitted for each entry and
    // each caller gets null.
    while (!m_entries.empty())
        finish(m_entries.size() - 1, Json());
}

bool Navigator::back()
{
    if (m_entries.empty()) {
        // RootBackHandler is no QObject, so qobject_cast cannot find it. A root page without it,
        // or no root page, leaves the back action unhandled.
        auto* handler = dynamic_cast<RootBackHandler*>(m_root.data());
        return handler && handler->handleBack();
    }
    // The entry on top, as they lie over each other in the order they were opened.
    const size_t index = m_entries.size() - 1;
    // An entry at the top that may not be closed stops the back action there; the ones beneath are
    // not tried.
    if (!m_entries[index].closable)
        return false;
    finish(index, Json());
    return true;
}

void Navigator::restack()
{
    // The stack raises the page it shows above everything the navigator holds: a panel or sheet
    // opened after it must lie above it again, and a page pushed from a panel above the panel.
    for (const Entry& entry : m_entries) {
        // The scrim is raised before its frame, so it ends up beneath that frame and above
        // whatever was opened earlier.
        for (QWidget* widget : {entry.scrim.data(), entry.frame.data()}) {
            if (widget)
                widget->raise();
        }
    }
}

void Navigator::setClosable(const QWidget* inside, bool closable)
{
    if (Entry* entry = entryHolding(inside))
        entry->closable = closable;
}

QList<QWidget*> Navigator::pages() const
{
    QList<QWidget*> list;
    for (const Entry& entry : m_entries) {
        if (entry.kind == Kind::page)
            list.append(entry.widget);
    }
    return list;
}

QList<QWidget*> Navigator::overlays() const
{
    QList<QWidget*> list;
    for (const Entry& entry : m_entries) {
        if (entry.kind != Kind::page)
            list.append(entry.widget);
    }
    return list;
}

Navigator::Kind Navigator::kindOf(const QWidget* entry) const
{
    // Only the content widget itself matches, not a child of it or its frame; an unknown widget is
    // reported as a page.
    for (const Entry& candidate : m_entries) {
        if (candidate.widget == entry)
            return candidate.kind;
    }
    return Kind::page;
}

void Navigator::setBottomInset(int inset)
{
    inset = std::max(0, inset);
    if (inset == m_bottomInset)
        return;
    m_bottomInset = inset;
    layoutOverlays();
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void Navigator::changeEvent(QEvent* event)
{
    // Docked panels stand at the end edge, which turns round with the reading direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutOverlays();
    QWidget::changeEvent(event);
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    // When back() does nothing, the key goes on to the base class, so a parent may still handle
    // it.
    if (event->key() == Qt::Key_Escape && back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::layoutOverlays()
{
    // Above the keyboard, sheets have this much height to stand in.
    const int room = std::max(0, height() - m_bottomInset);
    for (Entry& entry : m_entries) {
        // Pages get their size from the stacked layout.
        if (entry.kind == Kind::page || !entry.frame)
            continue;
        // The scrim and a docked panel use the full height; the keyboard's inset counts only for
        // dialogs and sheets.
        entry.scrim->setGeometry(rect());
        if (entry.kind == Kind::panel) {
            entry.frame->setGeometry(endEdgePanel(rect(), entry.width, layoutDirection()));
            continue;
        }
        if (entry.kind == Kind::dialog) {
            // Leaves 24 at either side: a navigator 400 wide gives a dialog of 352, one 800 wide
            // gives the full 560.
            const int width = std::min(this->width() - 48, 560);
            const int natural = entry.frame->layout()->hasHeightForWidth()
                ? entry.frame->layout()->heightForWidth(width)
                : entry.frame->sizeHint().height();
            // The inner maximum keeps the upper bound from falling below 0, which std::clamp
            // requires. With a room of 500, a dialog 200 high stands at 150, and none grows beyond
            // 452.
            const int height = std::clamp(natural, 0, std::max(0, room - 48));
            entry.frame->setGeometry(
                (this->width() - width) / 2, (room - height) / 2, std::max(0, width), height);
            continue;
        }
        // A sheet in the middle of a drag keeps following the pointer; new geometry would make it
        // jump back.
        if (static_cast<OverlayFrame*>(entry.frame.data())->dragging())
            continue;
        const int width = std::min(this->width(), entry.sheet.maxWidth);
        int height = entry.sheet.heightFactor > 0 ? int(this->height() * entry.sheet.heightFactor)
                                                  : entry.frame->layout()->heightForWidth(width);
        // A layout whose height does not depend on its width answers -1 above, so the size hint
        // decides instead.
        if (height <= 0)
            height = entry.frame->sizeHint().height();
        const int limit = int(this->height() * entry.sheet.maxHeightFactor);
        // In a navigator 800 high the default share allows 450. With a keyboard of 300 the room is
        // 500, so a taller sheet gets 450 and starts at 50; with one of 400 it gets only the 400
        // left.
        height = std::clamp(height, 0, std::min(limit, room));
        entry.frame->setGeometry((this->width() - width) / 2, room - height, width, height);
    }
}

#include "navigator.moc"

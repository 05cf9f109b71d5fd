#pragma once
// The application's one navigator: a stack of pages over the root page, and the sheets and docked
// panels opened over them inside the window. The root view makes a new navigator whenever the
// signed-in identity changes; destroying it destroys every page, sheet and panel it holds, and
// whoever awaits one of them is answered with null.
//
//     const Json choice = co_await Navigator::of(this)->push(new PersonPage(controller, id));

#include <QPointer>
#include <QWidget>

#include "core/json.h"

#include <QCoroTask>

#include <memory>
#include <vector>

class QStackedLayout;
class NavigatorTicket;

// A root page that has its own answer to the back action when nothing lies above it (the home
// shell goes back to a tab of its own before the application may be left).
class RootBackHandler
{
public:
    virtual ~RootBackHandler() = default;
    // True when the page took the back action; false lets it leave the application's pages.
    virtual bool handleBack() = 0;
};

struct SheetOptions
{
    SheetOptions() { }

    // Tapping the dimmed area around it closes it without a result.
    bool dismissible = true;
    // A handle at the top that pulls the sheet down and away; no handle, no dragging.
    bool dragHandle = true;
    // The largest share of the navigator's height the sheet may take.
    double maxHeightFactor = 9.0 / 16.0;
    // A fixed share of the navigator's height instead of the content's own height (still within
    // maxHeightFactor).
    double heightFactor = 0;
    // Widest a sheet grows on a wide window.
    int maxWidth = 640;
};

class Navigator : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { page, sheet, panel, dialog };

    explicit Navigator(QWidget* rootPage, QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds a widget (a page, a sheet, a panel or anything inside them).
    static Navigator* of(const QWidget* context);

    QWidget* rootPage() const { return m_root; }
    // Replaces the root page; everything above it stays.
    void setRootPage(QWidget* page);

    // Each completes with the value its entry closes with, or null when it is closed without one
    // or the navigator goes away. The navigator takes ownership of the widget.
    QCoro::Task<Json> push(QWidget* page);
    QCoro::Task<Json> openSheet(QWidget* content, SheetOptions options = SheetOptions());
    // Docked at full height to the end edge (endEdgePanel in widgets/common), `width` wide but
    // never wider than the navigator.
    QCoro::Task<Json> openPanel(QWidget* content, int width);
    // Centred over everything, 560 wide at most; a tap outside or the back action closes it.
    QCoro::Task<Json> openDialog(QWidget* content);

    // Closes the page, sheet or panel that holds `inside`; false when nothing above the root holds
    // it.
    bool close(const QWidget* inside, Json result = Json());
    // Closes every page, sheet and panel above the root page.
    void closeAll();
    // The back action: closes the topmost entry (the one opened last) when it is closable; with
    // nothing above the root, a root page that handles back decides.
    bool back();
    // An entry that is not closable ignores back and outside taps (a form at work).
    void setClosable(const QWidget* inside, bool closable);

    // Fits the sheets, panels and dialogs to their content again, after it grew or shrank.
    void refit() { layoutOverlays(); }

    // The height at the bottom that an on-screen keyboard covers; sheets stand above it.
    void setBottomInset(int inset);
    int bottomInset() const { return m_bottomInset; }

    // Pages above the root, bottom first; open sheets and panels, oldest first.
    QList<QWidget*> pages() const;
    QList<QWidget*> overlays() const;
    Kind kindOf(const QWidget* entry) const;

Q_SIGNALS:
    void entriesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Entry
    {
        Kind kind;
        QPointer<QWidget> widget;
        // The sheet or panel frame around the content; the page itself for pages.
        QPointer<QWidget> frame;
        QPointer<QWidget> scrim;
        std::shared_ptr<NavigatorTicket> ticket;
        SheetOptions sheet;
        int width = 0;
        bool closable = true;
    };

    QCoro::Task<Json> open(Entry entry);
    Entry* entryHolding(const QWidget* inside);
    void finish(size_t index, Json result);
    void layoutOverlays();
    // Lays the entries over each other in the order they were opened.
    void restack();

    QStackedLayout* m_stack;
    QPointer<QWidget> m_root;
    std::vector<Entry> m_entries;
    int m_bottomInset = 0;
};

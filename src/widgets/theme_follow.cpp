#include "widgets/theme_follow.h"

#include "core/theme.h"
#include "widgets/common.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

class ThemeFollower final : public QObject
{
public:
    // `holds`, where given, tells whether what `apply` set for a theme is still in place.
    using Holds = std::function<bool(const AppTheme&)>;

    ThemeFollower(QWidget* view, std::function<void(const AppTheme&)> apply, Holds holds = {})
        : QObject(view)
        , m_view(view)
        , m_apply(std::move(apply))
        , m_holds(std::move(holds))
    {
        view->installEventFilter(this);
        refresh();
    }

    // The follower of `view` named `name`, if it has one.
    static ThemeFollower* of(QWidget* view, const QString& name)
    {
        for (QObject* child : view->children()) {
            auto* follower = dynamic_cast<ThemeFollower*>(child);
            if (follower && follower->objectName() == name)
                return follower;
        }
        return nullptr;
    }

    void replace(std::function<void(const AppTheme&)> apply, Holds holds)
    {
        m_apply = std::move(apply);
        m_holds = std::move(holds);
        m_applied.reset();
        refresh();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ParentChange:
        case QEvent::Show:
            refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void refresh()
    {
        const AppTheme theme = currentTheme(m_view);
        // What `apply` sets may itself raise a palette change: that one finds the theme applied.
        // A palette set by `apply` does not always last: a style sheet polished again puts back
        // the palette the view had when it was last polished.
        if (m_applied == theme && (!m_holds || m_holds(theme)))
            return;
        m_applied = theme;
        m_apply(theme);
    }

    QWidget* m_view;
    std::function<void(const AppTheme&)> m_apply;
    Holds m_holds;
    std::optional<AppTheme> m_applied;
};

// `sheet` without its colours. Two sheets of one shape differ in colours alone: the one put in
// place of the other changes no size, margin or font of any widget.
QString sheetShape(QString sheet)
{
    static const QRegularExpression colours(QStringLiteral(
        R"(#(?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})\b|rgba?\([^)]*\)|check-(?:light|dark)\.png)"));
    return sheet.replace(colours, QString());
}

// While it lives (when `held`), widgets are not told that their style changed. Each widget that
// a style sheet polishes again is told so, and lays itself out anew, text and all, as if its sizes
// could have changed; a scroll area measures its whole content then and there. Held while a sheet
// is put in place of one of the same shape, the widgets take the new colours when polished and
// lay out nothing again; they are then to be drawn again.
class StyleChangesHeld : public QObject
{
public:
    explicit StyleChangesHeld(bool held)
    {
        if (held)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::StyleChange && watched->isWidgetType();
    }
};

} // namespace

void followTheme(QWidget* view, std::function<void(const AppTheme&)> apply)
{
    new ThemeFollower(view, std::move(apply));
}

void themedStyleSheet(QWidget* view, std::function<QString(const AppTheme&)> sheet)
{
    followTheme(view, [view, sheet = std::move(sheet)](const AppTheme& theme) {
        const QString made = sheet(theme);
        if (made != view->styleSheet())
            restyle(view, made);
    });
}

bool restyle(QWidget* view, const QString& sheet)
{
    const QString old = view->styleSheet();
    // Another palette's colours in the same rules: nothing to lay out again.
    const bool coloursOnly = !old.isEmpty() && sheetShape(old) == sheetShape(sheet);
    {
        const StyleChangesHeld held(coloursOnly);
        view->setStyleSheet(sheet);
    }
    if (coloursOnly)
        view->update();
    return coloursOnly;
}

void setStyleSheetUntold(QWidget* view, const QString& sheet)
{
    const StyleChangesHeld held(true);
    view->setStyleSheet(sheet);
}

class ScrollAreaStylesHeld::Filter : public QObject
{
public:
    // The scroll areas held, in the order they were first to be told.
    QList<QPointer<QAbstractScrollArea>> held;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::StyleChange)
            return false;
        auto* area = qobject_cast<QAbstractScrollArea*>(watched);
        if (!area)
            return false;
        if (!held.contains(area))
            held.append(area);
        return true;
    }
};

ScrollAreaStylesHeld::ScrollAreaStylesHeld()
    : m_filter(std::make_unique<Filter>())
{
    qApp->installEventFilter(m_filter.get());
}

ScrollAreaStylesHeld::~ScrollAreaStylesHeld()
{
    qApp->removeEventFilter(m_filter.get());
    for (const QPointer<QAbstractScrollArea>& area : std::as_const(m_filter->held)) {
        if (!area)
            continue;
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(area, &changed);
    }
}

namespace {

// Follows with `apply` under `name`, in place of what followed under it before.
void followAs(QWidget* view, const QString& name, std::function<void(const AppTheme&)> apply,
    ThemeFollower::Holds holds = {})
{
    if (ThemeFollower* follower = ThemeFollower::of(view, name)) {
        follower->replace(std::move(apply), std::move(holds));
        return;
    }
    auto* follower = new ThemeFollower(view, std::move(apply), std::move(holds));
    follower->setObjectName(name);
}

} // namespace

void themedGlyphIcon(QAbstractButton* button, char16_t glyph, SchemeColour colour, int size)
{
    followAs(
        button, QStringLiteral("theme-icon"), [button, glyph, colour, size](const AppTheme& theme) {
            button->setIcon(glyphIcon(glyph, theme.scheme.*colour, size));
        });
}

void themedForeground(QWidget* view, SchemeColour colour)
{
    followAs(
        view, QStringLiteral("theme-foreground"),
        [view, colour](const AppTheme& theme) {
            QPalette palette = view->palette();
            palette.setColor(view->foregroundRole(), theme.scheme.*colour);
            view->setPalette(palette);
        },
        [view, colour](const AppTheme& theme) {
            return view->palette().color(view->foregroundRole()).rgba()
                == (theme.scheme.*colour).rgba();
        });
}

QLabel* themedIconLabel(char16_t glyph, int size, SchemeColour colour, QWidget* parent)
{
    QLabel* label = iconLabel(glyph, size, std::nullopt, parent);
    themedForeground(label, colour);
    return label;
}

QColor cautionColour(const AppTheme& theme)
{
    return theme.dark ? QColor(0xF2, 0xC9, 0x4C) : QColor(0x8A, 0x5A, 0x00);
}

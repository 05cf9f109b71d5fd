/*
 * Builds the widgets that pages fill on each render. A page asks PageBody for a fresh column, then
 * adds a progress indicator, a failure with its retry button, or rows to it. The helpers take
 * their parent from that column, so what they add goes away with the column's widget at the next
 * render. PeopleRow leaves its size to its layout and paints only a highlight behind its children.
 */
#include "screens/people_views.h"

#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/word_cut_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

QString shownText(const Json& value)
{
    return value.is_null() ? QString() : qstr(textOf(value));
}

// The child has the only stretch factor, so it takes the width first; once it reaches its maximum,
// the two side spacers share the rest. With a maximum of 760, a box 1000 wide leaves 120 on each
// side, and a box 500 wide leaves none. The box becomes the child's parent.
QWidget* readingColumn(QWidget* child, int maxWidth, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    child->setMaximumWidth(maxWidth);
    row->addWidget(child, 1);
    row->addStretch(0);
    return box;
}

QPushButton* variantButton(
    const QString& text, const QString& key, const QString& variant, QWidget* parent)
{
    auto* button = new QPushButton(buttonText(text), parent);
    button->setObjectName(key);
    button->setProperty("variant", variant);
    return button;
}

PageBody::PageBody(int maxWidth, std::function<void()> pull, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(this);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, 24);
    scroll->setWidget(readingColumn(content, maxWidth));
    // An empty function leaves the page without the pull gesture. The test has to come before the
    // move.
    if (pull)
        pullToRefresh(scroll, std::move(pull));
    layout->addWidget(scroll);
}

QVBoxLayout* PageBody::fresh(int spacing)
{
    if (m_shown) {
        m_column->removeWidget(m_shown);
        // Hidden at once but deleted later: a render may start from a click on a view inside the
        // old content, such as the retry button, whose signal is still being delivered. The column
        // returned by the previous call dies with this widget, so callers must not keep it across
        // renders.
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = new QWidget;
    auto* column = new QVBoxLayout(m_shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_column->addWidget(m_shown);
    return column;
}

void addProgress(QVBoxLayout* column, const QString& key)
{
    auto* spinner = new ProgressIndicator(36, column->parentWidget());
    spinner->setObjectName(key);
    column->addWidget(spinner, 0, Qt::AlignCenter);
}

void addFailureWithRetry(
    QVBoxLayout* column, const QString& key, std::exception_ptr error, std::function<void()> retry)
{
    auto* failure = new StateMessage(std::move(error), {}, std::nullopt, column->parentWidget());
    failure->setObjectName(key);
    column->addWidget(failure);
    auto* button = variantButton(::tr(QStringLiteral("Retry")), key + QStringLiteral("-retry"),
        QStringLiteral("outlined"), column->parentWidget());
    // The button is also the connection's context, so the callback is dropped when the button is
    // deleted with its column.
    QObject::connect(button, &QPushButton::clicked, button, std::move(retry));
    column->addWidget(button, 0, Qt::AlignHCenter);
}

PeopleRow::PeopleRow(const QString& key, QWidget* leading, const QString& title,
    const QString& subtitle, QWidget* trailing, bool live, QWidget* parent)
    : SurfaceButton(parent)
    , m_live(live)
{
    setObjectName(key);
    setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(live ? Qt::TabFocus : Qt::NoFocus);
    // A row without an action stays enabled too, since disabling it would also disable its
    // children, the trailing view among them.
    setEnabled(true);
    // A narrow list wraps the texts and cuts a trailing button short rather than keeping the
    // row's natural width, which a button's size policy would hold as its least; and the row is
    // as tall as its wrapped texts are at the width it is given, which a button's fixed height
    // would cut at top and bottom.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    if (leading)
        row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A word longer than the row is wide (a time stamp, a name without spaces) is cut at its
    // end rather than widening the list.
    auto* titleLabel = new WordCutLabel(title, this);
    titleLabel->setObjectName(key + QStringLiteral("-title"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel = new WordCutLabel(subtitle, this);
        subtitleLabel->setObjectName(key + QStringLiteral("-subtitle"));
        subtitleLabel->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(subtitleLabel);
    }
    row->addLayout(texts, 1);
    // Comes after the leading view and the texts are in place but before the trailing view is
    // added, which is how the latter keeps its own clicks.
    passClicksThrough();
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // The title is drawn by a child label and the button has no text set here, so assistive tools
    // get the name from this.
    setAccessibleName(title);
}

QSize PeopleRow::sizeHint() const
{
    return layout()->sizeHint();
}

// The layout's least size, margins included, is what lets the row shrink below its natural width
// in a narrow list.
QSize PeopleRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// A 10% shade while pressed and 5% when merely highlighted. A row without an action returns early,
// so it never looks pressable.
void PeopleRow::paintEvent(QPaintEvent*)
{
    if (!m_live || !highlighted())
        return;
    QPainter painter(this);
    QColor shade = currentTheme(this).scheme.onSurface;
    shade.setAlphaF(isDown() ? 0.10 : 0.05);
    painter.fillRect(rect(), shade);
}

#include "widgets/app_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/controller.h"
#include "core/layout.h"
#include "core/strings.h"
#include "widgets/elided.h"
#include "widgets/heading.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/plain_text.h"
#include "widgets/scaled_style.h"
#include "widgets/start_margins.h"

#include <optional>
#include <utility>

AppPage::AppPage(QWidget* body, QWidget* parent)
    : QWidget(parent)
{
    // A child widget paints no background by default, so without this the view underneath would
    // show through the page.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("page-bar"));
    auto* row = new QHBoxLayout(bar);
    m_bar = row;
    setStartEndMargins(row, bar, 8, 8, 16, 8);
    row->setSpacing(8);
    m_back = iconButton(Icons::arrowBack, QStringLiteral("page-back"), bar);
    followDirection(m_back, Icons::arrowBack);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at the click, not at construction, when the page may not be
        // inside one yet; with none found, the click does nothing.
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this);
    });
    row->addWidget(m_back);
    // A title longer than the bar (a person's long name) is cut with an ellipsis rather than
    // widening the page past its window.
    m_title = new ElidedLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("page-title"));
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    setScaledPixelSize(m_title, 20);
    // The stretch gives the title the bar's spare width, which pushes widgets added later by
    // addBarAction() to the far end.
    row->addWidget(m_title, 1);
    column->addWidget(bar);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);
    if (body)
        column->addWidget(body, 1);
    // Gives the back button its tooltip and accessible name even if no caller sets a title.
    setTitle(QString());
}

void AppPage::setBody(QWidget* body)
{
    // The cast holds because the constructor installs a QVBoxLayout. A second call adds another
    // body below the first instead of replacing it.
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

void AppPage::addBarAction(QWidget* action)
{
    m_bar->addWidget(action);
}

void AppPage::setTitle(const QString& title)
{
    m_title->setWholeText(title);
    // Translated again with every title, so setting the title after a language change refreshes
    // the button too.
    m_back->setToolTip(::tr(QStringLiteral("Back")));
    m_back->setAccessibleName(::tr(QStringLiteral("Back")));
}

QString AppPage::title() const
{
    return m_title->fullText();
}

DestinationPlaceholder::DestinationPlaceholder(char16_t glyph, const QString& key, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the equal one at the end split the spare height, which keeps the content in
    // the middle.
    column->addStretch();
    auto* icon = iconLabel(glyph, 40, std::nullopt, this);
    icon->setObjectName(key + QStringLiteral("-icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_heading = heading(QString(), std::nullopt, 24, this);
    m_heading->setObjectName(key + QStringLiteral("-title"));
    m_heading->setAlignment(Qt::AlignCenter);
    column->addWidget(m_heading);
    column->addSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(key + QStringLiteral("-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addStretch();
}

void DestinationPlaceholder::render(const QString& title)
{
    m_heading->setText(title);
    m_text->setText(
        ::tr(QStringLiteral("This destination is not available in the mobile app yet.")));
}

PlaceholderView::PlaceholderView(
    AppController& controller, char16_t glyph, const QString& key, Title title, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_placeholder(new DestinationPlaceholder(glyph, key + QStringLiteral("-placeholder"), this))
{
    setObjectName(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    connect(&controller, &AppController::changed, this, &PlaceholderView::render);
    // The signal only reports later changes, so the first texts have to be filled in here.
    render();
}

void PlaceholderView::render()
{
    // The title is a function called at each render, so its text is worked out afresh instead of
    // being kept from construction.
    m_placeholder->render(m_title());
}

// The base is built without a body because the placeholder takes this page as its parent, so it is
// made here and handed to setBody().
PlaceholderPage::PlaceholderPage(
    char16_t glyph, const QString& key, const QString& title, QWidget* parent)
    : AppPage(nullptr, parent)
{
    setObjectName(key);
    auto* placeholder
        = new DestinationPlaceholder(glyph, key + QStringLiteral("-placeholder"), this);
    placeholder->render(title);
    setBody(placeholder);
    setTitle(title);
}

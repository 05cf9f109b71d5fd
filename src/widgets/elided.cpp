#include "widgets/elided.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "widgets/plain_text.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// A one-line view that shows `whole` cut short as it must: the whole text is its tooltip and
// accessible name, and it may go below its size hint.
void holdWholeText(QWidget* view, const QString& whole)
{
    view->setToolTip(plainToolTip(whole));
    view->setAccessibleName(whole);
    view->setSizePolicy(QSizePolicy::Preferred, view->sizePolicy().verticalPolicy());
}

// The size hint `shownHint` the view has with `shown`, as wide as `whole` asks.
QSize wholeTextHint(
    const QWidget* view, QSize shownHint, const QString& shown, const QString& whole)
{
    const QFontMetrics metrics = view->fontMetrics();
    return {shownHint.width() - metrics.horizontalAdvance(shown) + metrics.horizontalAdvance(whole),
        shownHint.height()};
}

// A view sized before its style sheet reached it measured its text without the style's padding
// and weight: restyled or given another font, it is put through its fitting at its size again,
// and turned round, its text is given again in its own direction.
// Cuts the view's text again for the width it has now; a layout that gives it another width
// does so anew.
void cutAgain(QWidget* view)
{
    QResizeEvent again(view->size(), view->size());
    QCoreApplication::sendEvent(view, &again);
}

class RefitWhenStyled final : public QObject
{
public:
    explicit RefitWhenStyled(QWidget* view)
        : QObject(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::LayoutDirectionChange)
            cutAgain(static_cast<QWidget*>(watched));
        return false;
    }
};

// `cut` with every directional embedding, override and isolate it opens and leaves open closed
// at its end: a service text cut inside a right-to-left override would carry the ellipsis into
// it, drawn at the override's far side instead of at the end of the text.
QString closingItsRuns(const QString& cut)
{
    constexpr char16_t pdf = 0x202C;
    constexpr char16_t pdi = 0x2069;
    std::vector<char16_t> open;
    for (const QChar c : cut) {
        const char16_t code = c.unicode();
        if ((code >= 0x202A && code <= 0x202B) || (code >= 0x202D && code <= 0x202E)) {
            open.push_back(pdf);
        } else if (code >= 0x2066 && code <= 0x2068) {
            open.push_back(pdi);
        } else if (code == pdf && !open.empty() && open.back() == pdf) {
            open.pop_back();
        } else if (code == pdi) {
            // An isolate's end also ends the embeddings opened inside it.
            const auto isolate = std::find(open.rbegin(), open.rend(), pdi);
            if (isolate != open.rend())
                open.erase(std::prev(isolate.base()), open.end());
        }
    }
    QString closed = cut;
    for (auto closer = open.rbegin(); closer != open.rend(); ++closer)
        closed += QChar(*closer);
    return closed;
}

// What the view shows of `whole` at its width, `wholeWidth` being the width the whole text asks.
QString fittedText(const QWidget* view, const QString& whole, int wholeWidth)
{
    if (view->width() >= wholeWidth)
        return whole;
    const int chrome = wholeWidth - view->fontMetrics().horizontalAdvance(whole);
    const QString cut = view->fontMetrics().elidedText(
        whole, Qt::ElideRight, std::max(0, view->width() - chrome));
    // What is kept of the text, and the ellipsis after it: "…", or three full stops in a face
    // that lacks it.
    qsizetype kept = 0;
    while (kept < cut.size() && kept < whole.size() && cut[kept] == whole[kept])
        ++kept;
    if (kept == whole.size())
        return cut;
    return closingItsRuns(cut.left(kept)) + cut.mid(kept);
}

} // namespace

ElidedButton::ElidedButton(const QString& text, QWidget* parent)
    : QPushButton(parent)
    , m_fullText(text)
    , m_shown(text)
{
    setText(ownDirectionText(text, layoutDirection()));
    // A push button will not go below its size hint; this one may, down to its minimum, since it
    // cuts its label short to fit.
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

void ElidedButton::setWholeText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    m_shown = text;
    setText(ownDirectionText(text, layoutDirection()));
    holdWholeText(this, text);
    cutAgain(this);
}

QSize ElidedButton::sizeHint() const
{
    // As wide as the whole label asks, whatever is shown now.
    return wholeTextHint(this, QPushButton::sizeHint(), m_shown, m_fullText);
}

QSize ElidedButton::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 48), sizeHint().height()};
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_shown = fittedText(this, m_fullText, sizeHint().width());
    // Cut first and then isolated, so that the ellipsis stands inside the text's own span, at
    // its end.
    setText(ownDirectionText(m_shown, layoutDirection()));
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
    , m_fullText(text)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

void ElidedLabel::setWholeText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    setText(text);
    holdWholeText(this, text);
    cutAgain(this);
}

QSize ElidedLabel::sizeHint() const
{
    return wholeTextHint(this, QLabel::sizeHint(), text(), m_fullText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a letter and the ellipsis.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…"))),
        sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = fittedText(this, m_fullText, sizeHint().width());
    if (shown != text())
        setText(shown);
}

/*
 * Finds a text's direction from its first strong letter and keeps a plain text field laid out by
 * it. followTypedDirection ties one DirectionFollower to a field. That object calls apply at once,
 * at each change of the text and at each change of the field's layout direction; apply asks
 * strongDirection and writes the answer into the document's default text option.
 */
#include "widgets/typed_direction.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QVariant>

#include <algorithm>
#include <optional>

std::optional<Qt::LayoutDirection> strongDirection(const QString& text)
{
    // What an isolate holds does not set the direction of the text around it, as the bidi
    // algorithm reads a paragraph's.
    int isolates = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t code = text[index].unicode();
        // These three marks open an isolate and U+2069 closes one. They may be nested, hence a
        // count.
        if (code >= 0x2066 && code <= 0x2068) {
            ++isolates;
            continue;
        }
        if (code == 0x2069) {
            // A closing mark with none open leaves the count at 0, so the letters after it still
            // decide.
            isolates = std::max(0, isolates - 1);
            continue;
        }
        if (isolates > 0)
            continue;
        // A letter beyond U+FFFF takes two units; its direction is known only from the joined
        // code.
        if (text[index].isHighSurrogate() && index + 1 < text.size()
            && text[index + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[index], text[index + 1]);
            ++index;
        }
        switch (QChar::direction(code)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        // Digits, spaces and signs are passed over: "12 שלום" is right-to-left by its first Hebrew
        // letter.
        default:
            break;
        }
    }
    return std::nullopt;
}

namespace {

void apply(QPlainTextEdit* field)
{
    const Qt::LayoutDirection direction
        = strongDirection(field->toPlainText()).value_or(field->layoutDirection());
    // Absolute: the side is the text's, not flipped again by the widget's direction.
    const Qt::Alignment side
        = Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    QTextDocument* document = field->document();
    QTextOption option = document->defaultTextOption();
    // This runs at every keystroke, so an option that already holds is not set again.
    if (option.textDirection() == direction && option.alignment() == side)
        return;
    option.setTextDirection(direction);
    option.setAlignment(side);
    document->setDefaultTextOption(option);
}

class DirectionFollower final : public QObject
{
public:
    // As a child of the field, the follower is deleted with it.
    explicit DirectionFollower(QPlainTextEdit* field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
        connect(field, &QPlainTextEdit::textChanged, this, [this] { apply(m_field); });
        apply(field);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && event->type() == QEvent::LayoutDirectionChange)
            apply(m_field);
        // The event is only watched; the field still handles it.
        return false;
    }

private:
    QPlainTextEdit* m_field;
};

} // namespace

void followTypedDirection(QPlainTextEdit* field)
{
    static const char* const followed = "followsTypedDirection";
    // A second call would otherwise add a second follower to the same field.
    if (field->property(followed).toBool())
        return;
    field->setProperty(followed, true);
    new DirectionFollower(field);
}

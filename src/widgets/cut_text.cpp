#include "widgets/cut_text.h"

#include "widgets/typed_direction.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr char16_t pdf = 0x202C;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t pdi = 0x2069;

bool opensIsolate(char16_t code)
{
    return code >= 0x2066 && code <= 0x2068;
}

bool opensEmbedding(char16_t code)
{
    return (code >= 0x202A && code <= 0x202B) || (code >= 0x202D && code <= 0x202E);
}

// `kept` with `ellipsis` after it and every embedding, override and isolate `kept` opened and
// left open closed: those opened inside the outermost open isolate before the ellipsis, that
// isolate and those around it after it.
QString closedAround(const QString& kept, const QString& ellipsis)
{
    std::vector<char16_t> open; // the closer of each run still open, outermost first
    for (const QChar c : kept) {
        const char16_t code = c.unicode();
        if (opensEmbedding(code)) {
            open.push_back(pdf);
        } else if (opensIsolate(code)) {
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
    const auto outermost = std::find(open.begin(), open.end(), pdi);
    QString closed = kept;
    auto closer = open.rbegin();
    for (; closer != open.rend() && std::prev(closer.base()) != outermost; ++closer)
        closed += QChar(*closer);
    closed += ellipsis;
    for (; closer != open.rend(); ++closer)
        closed += QChar(*closer);
    return closed;
}

int advance(const QFontMetrics& metrics, const QString& text, int flags)
{
    return metrics.size(flags | Qt::TextSingleLine, text).width();
}

} // namespace

QString cutText(const QString& text, const QFontMetrics& metrics, int width,
    Qt::LayoutDirection direction, int flags)
{
    if (advance(metrics, text, flags) <= width)
        return text;
    const std::optional<Qt::LayoutDirection> own = strongDirection(text);
    QString shown;
    // A letter before the ellipsis may take a wider form than the one it was measured in (an
    // Arabic letter keeps its joined form): cut shorter until the whole fits.
    for (int room = std::max(0, width); room >= 0; --room) {
        const QString cut = metrics.elidedText(text, Qt::ElideRight, room, flags);
        // What is kept of the text, and the ellipsis after it.
        qsizetype kept = 0;
        while (kept < cut.size() && kept < text.size() && cut[kept] == text[kept])
            ++kept;
        if (kept == text.size())
            return text;
        // The ellipsis alone: the cut may carry on the direction marks of what it dropped.
        QString ellipsis = cut.mid(kept);
        ellipsis.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        shown = closedAround(cut.left(kept), ellipsis);
        if (own && *own != direction)
            shown = QChar(firstStrongIsolate) + shown + QChar(pdi);
        if (advance(metrics, shown, flags) <= width || kept == 0)
            break;
    }
    return shown;
}

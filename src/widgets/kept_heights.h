#pragma once
// The heights a view gave at the last few widths it was asked for.

#include <QVarLengthArray>

#include <optional>
#include <utility>

// The heights a view gave at the last few widths a layout asked for, kept while what they were
// worked out from (the `Basis`: its text, its font, the room around it) holds. A layout asks at
// a handful of widths in turn, again and again, and a text is laid out anew for each.
template <typename Basis>
class KeptHeights
{
public:
    // The height kept for `width`, worked out from `basis`. What was kept for another basis is
    // forgotten.
    std::optional<int> find(const Basis& basis, int width)
    {
        if (!(basis == m_basis)) {
            m_heights.clear();
            m_basis = basis;
        }
        for (const auto& [asked, height] : m_heights) {
            if (asked == width)
                return height;
        }
        return std::nullopt;
    }

    // Keeps `height` for `width`; the oldest height makes room for it.
    void keep(int width, int height)
    {
        if (m_heights.size() == kept)
            m_heights.remove(0);
        m_heights.append({width, height});
    }

    void clear() { m_heights.clear(); }

private:
    static constexpr qsizetype kept = 8;
    Basis m_basis{};
    QVarLengthArray<std::pair<int, int>, kept> m_heights;
};

#pragma once
// A test's own desktop text size.

#include "core/text_scale.h"

#include <QApplication>
#include <QFont>

#include <optional>

// Sets the text scale for as long as it lives and puts the previous one back. With
// `applicationFont`, the application's font takes that size too, as the window gives it to its
// views: for views tried outside the window. The font changes first, as the window changes it
// before the views hear of the new size.
class ScopedTextScale
{
public:
    explicit ScopedTextScale(double factor, bool applicationFont = false)
        : m_previous(TextScale::instance().factor())
    {
        if (applicationFont) {
            m_font = QApplication::font();
            QFont sized = *m_font;
            const double from = m_previous > 0 ? m_previous : 1.0;
            if (sized.pointSizeF() > 0)
                sized.setPointSizeF(sized.pointSizeF() * factor / from);
            else
                sized.setPixelSize(int(sized.pixelSize() * factor / from + 0.5));
            QApplication::setFont(sized);
        }
        TextScale::instance().setFactorNow(factor);
    }
    ~ScopedTextScale()
    {
        if (m_font)
            QApplication::setFont(*m_font);
        TextScale::instance().setFactorNow(m_previous);
    }
    ScopedTextScale(const ScopedTextScale&) = delete;
    ScopedTextScale& operator=(const ScopedTextScale&) = delete;

private:
    double m_previous;
    std::optional<QFont> m_font;
};

#pragma once
// A test's own desktop text size.

#include "core/text_scale.h"

// Sets the text scale for as long as it lives and puts the previous one back.
class ScopedTextScale
{
public:
    explicit ScopedTextScale(double factor)
        : m_previous(TextScale::instance().factor())
    {
        TextScale::instance().setFactor(factor);
    }
    ~ScopedTextScale() { TextScale::instance().setFactor(m_previous); }
    ScopedTextScale(const ScopedTextScale&) = delete;
    ScopedTextScale& operator=(const ScopedTextScale&) = delete;

private:
    double m_previous;
};

#pragma once
// A test's own interface language, with the faces the window gives its views in that language.

#include "core/strings.h"
#include "core/theme.h"

#include <QApplication>
#include <QFont>
#include <QString>

// Sets the interface language and leads the application's font with that language's faces for
// as long as it lives, as the window does for its views; then English and the previous font come
// back. Made before a ScopedTextScale that scales the application's font, so that the scale
// applies to these faces and is undone first.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const QString& language)
        : m_font(QApplication::font())
    {
        setInterfaceLanguage(language);
        QFont faces = m_font;
        faces.setFamilies(familiesForLanguage(language, QStringLiteral("Noto Sans")));
        QApplication::setFont(faces);
    }
    ~ScopedLanguage()
    {
        QApplication::setFont(m_font);
        setInterfaceLanguage(QStringLiteral("en"));
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    QFont m_font;
};

#pragma once
// A view in one interface language at the largest text size, as the window shows it there.

#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/themed_application.h"

#include <QString>
#include <QTest>

// The language's faces, the application's style sheet and the doubled text size, on the whole
// application while it lives, each undone in turn.
struct LargestText
{
    explicit LargestText(const QString& language)
        : faces(language)
        , text(2.0, true)
    {
    }

    ScopedLanguage faces;
    ThemedApplication themed;
    ScopedTextScale text;
};

// One row for each interface language, in a "language" column.
inline void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    for (const char* language : {"en", "bn", "ar"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

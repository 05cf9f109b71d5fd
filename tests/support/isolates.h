#pragma once
// What a line reads as, without the first-strong isolates that keep each text of the service to
// its own span: those marks are invisible, and a test states the words.

#include <QList>
#include <QString>

// `text` without each first-strong isolate (U+2068) and the pop (U+2069) that closes it; the
// left-to-right and right-to-left isolates (U+2066, U+2067) and their pops stay.
inline QString withoutFirstStrongIsolates(const QString& text)
{
    QString kept;
    QList<bool> opened; // for each isolate still open, whether it is a first-strong one
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == 0x2066 || unit == 0x2067 || unit == 0x2068) {
            opened << (unit == 0x2068);
            if (unit == 0x2068)
                continue;
        } else if (unit == 0x2069 && !opened.isEmpty()) {
            if (opened.takeLast())
                continue;
        }
        kept += c;
    }
    return kept;
}

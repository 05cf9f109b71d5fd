#pragma once
// Interface texts in English, Bengali and Arabic. Screens write a text in English, exactly as an
// English reader sees it, and show tr() of it: the English text is the key of the translation
// tables, so a text that no table holds, and every text in English, comes back unchanged.
//
// Inside a QObject subclass call it as ::tr(), since QObject's own tr() hides it there.

#include <QString>

#include <cstdint>
#include <string_view>

// The interface language ("en", "bn", "ar"), one for the whole application; the root view sets it
// from the account's choice and rebuilds the screens when it changes. "en" until it is set.
QString interfaceLanguage();
void setInterfaceLanguage(const QString& code);

// `english` in the interface language.
QString tr(const QString& english);

// `english` in the given language, for code that is told its language rather than showing the
// interface language. translateUtf8 answers a view of the tables' constant data or of `english`
// itself.
QString translate(const QString& english, const QString& language);
std::string_view translateUtf8(std::string_view english, std::string_view language);

// Text that is not the application's own (a name, a place, a title from the service), as a
// sentence of ours or a line beside our words must hold it: in a first-strong isolate, so that no
// direction mark or override in it reaches past its own span and turns our words around. The
// empty text stays empty.
QString isolated(const QString& text);

// A counted text: `english` is a message pattern with the count as its argument "count", written
// as English shows it ("{count} minutes before"). Its Bengali and Arabic renderings in the tables
// are message patterns whose plural blocks choose the form the language gives that count
// ("{count, plural, one {…} few {…} other {…}}"); the count is written in the language's digits.
// Every number-and-unit text goes through here rather than joining a number to a translated unit,
// which reads wrongly wherever the unit's form depends on the number.
QString trCount(const QString& english, std::int64_t count);
QString translateCount(const QString& english, std::int64_t count, const QString& language);

#pragma once
// Interface texts in English, Bengali and Arabic. Screens write a text in English, exactly as an
// English reader sees it, and show tr() of it: the English text is the key of the translation
// tables, so a text that no table holds, and every text in English, comes back unchanged.
//
// Inside a QObject subclass call it as ::tr(), since QObject's own tr() hides it there.

#include <QString>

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

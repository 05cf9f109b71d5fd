#pragma once
// One sentence for the user about whatever a call raised. A service failure (ApiFailure) is
// worded by its code and status; anything else gets the general sentence.

#include <QString>

#include <exception>
#include <optional>
#include <string_view>

// In the interface language.
QString failureText(const std::exception& error);
QString failureText(const std::exception_ptr& error);

// In the given language ("en", "bn", "ar").
QString failureText(const std::exception& error, const QString& language);
QString failureText(const std::exception_ptr& error, const QString& language);

// The capability reason table: language → reason code → sentence, for "en", "bn" and "ar".
// None when the language or the reason is not in it.
std::optional<QString> capabilityReasonTexts(const QString& language, std::string_view reason);

// Why a capability is closed, in `language`: the reason's sentence, else that language's
// "stage_gate" sentence. A language outside the table reads the English sentences.
QString capabilityReasonText(const QString& language, std::string_view reason);

/*
 * Turns a raised error into one sentence for the user. Both kinds of input, a std::exception
 * reference and an exception_ptr, are narrowed to ApiFailure, and anything else falls to the
 * general sentence. An ApiFailure is run down an ordered rule table, and the first matching rule
 * decides whether the words come from the translation tables, the capability reason table or the
 * people copy. The tables are constant and no state is kept between calls; the overloads without a
 * language ask for the interface language each time.
 */
#include "widgets/failure_text.h"

#include "core/errors.h"
#include "core/strings.h"
#include "screens/people_copy.h"

#include <algorithm>
#include <array>

namespace {

// One row per reason, with the sentence in each language as its own field, so that a language can
// be chosen as a pointer to one of these fields. A new language needs a field here, a text in each
// row and a branch in capabilityReasonTexts.
struct CapabilityReason
{
    std::string_view code;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

// The fallback reason. Its row must stay in the table below: capabilityReasonText dereferences the
// lookup of it without a check, and also uses it to test whether a language is known.
constexpr std::string_view stageGate = "stage_gate";

constexpr CapabilityReason capabilityReasons[] = {
    {"stage_gate", "This opens in a later release stage.", "এটি পরবর্তী কোনো রিলিজ পর্যায়ে চালু হবে।",
        "سيُتاح هذا في مرحلة إصدار لاحقة."},
    {"country_not_activated", "This is not available in your country yet.",
        "এটি আপনার দেশে এখনো চালু হয়নি।", "هذا غير متاح في بلدك بعد."},
    {"country_restricted", "This is restricted in your country for legal or safety reasons.",
        "আইনগত বা নিরাপত্তাজনিত কারণে আপনার দেশে এটি সীমিত।",
        "هذا مقيَّد في بلدك لأسباب قانونية أو لدواعي السلامة."},
    {"not_in_manifest", "This is not configured yet.", "এটি এখনো কনফিগার করা হয়নি।",
        "لم تتم تهيئة هذا بعد."},
    {"disabled_by_manifest", "This is switched off for now.", "এটি আপাতত বন্ধ রাখা হয়েছে।",
        "هذا معطَّل في الوقت الحالي."},
    {"preconditions_unmet", "Some prerequisites are still outstanding.",
        "কিছু পূর্বশর্ত এখনো পূরণ হয়নি।", "لا تزال بعض المتطلبات المسبقة غير مستوفاة."},
    {"child_hard_deny", "This is not available on a child profile.", "শিশুর প্রোফাইলে এটি উপলব্ধ নয়।",
        "هذا غير متاح في الملف الشخصي للطفل."},
    {"child_deny_by_default", "A guardian and local rules must both allow this first.",
        "এটি চালুর আগে অভিভাবক ও স্থানীয় নিয়ম—দুটিরই অনুমতি প্রয়োজন।",
        "يلزم أولًا أن يسمح بهذا كلٌّ من وليِّ الأمر والقواعد المحلية."},
    {"authentication_required", "Sign in to use this.", "এটি ব্যবহার করতে সাইন ইন করুন।",
        "سجِّل الدخول لاستخدام هذا."},
    {"moderation_not_staffed", "Community features open once moderation is staffed.",
        "মডারেশন দল প্রস্তুত হলেই কমিউনিটি ফিচারগুলো চালু হবে।",
        "تُفتح ميزات المجتمع بمجرد توفُّر فريق للإشراف."},
    {"legal_review_pending", "Waiting on legal review for this market.",
        "এই অঞ্চলের জন্য আইনি পর্যালোচনার অপেক্ষায় আছে।", "بانتظار المراجعة القانونية لهذه السوق."},
};

// How a rule words its failure.
enum class Wording {
    Translated, // its English text through the translation tables
    CapabilityReason, // the capability reason table, by the details' "reason"
    ProfileUnavailable, // the people copy's "profileUnavailable"
};

// A rule matches by its codes or by its status, not by both: once status is set, codes is not
// looked at. The text is read for Wording::Translated alone, so the other wordings leave it empty.
struct FailureRule
{
    // Five slots because the longest rule, the one for unsuitable photos, fills them all; a sixth
    // code needs a larger array.
    std::array<std::string_view, 5> codes; // matches any of these codes (empty slots unused)
    int status; // matches this status instead, when not 0
    Wording wording;
    std::string_view text;
};

// Tried in order; the first that matches words the failure.
constexpr FailureRule failureRules[] = {
    {{"profile_incomplete"}, 0, Wording::Translated, "Finish your profile"},
    {{"session_changed"}, 0, Wording::Translated,
        "Your session changed. Close this screen and open it again."},
    {{"session_renewed_retry"}, 0, Wording::Translated,
        "Your session was renewed. Review your changes and try again."},
    {{"capability_disabled", "jurisdiction_blocked"}, 0, Wording::CapabilityReason, {}},
    {{"blocked"}, 0, Wording::ProfileUnavailable, {}},
    {{"social_photo_uploads_disabled"}, 0, Wording::Translated,
        "Photo uploads are currently unavailable."},
    {{"social_video_uploads_disabled"}, 0, Wording::Translated,
        "Video uploads are currently unavailable."},
    {{"storage_quota_exceeded", "storage_tier_required"}, 0, Wording::Translated,
        "Storage availability changed. Refresh the estimate before uploading again."},
    {{"media_not_an_image", "media_type_not_allowed", "media_content_mismatch",
         "media_dimensions_too_large", "media_too_large"},
        0, Wording::Translated, "Choose a supported photo up to 32 MB and 24 megapixels."},
    {{"photo_permission"}, 0, Wording::Translated,
        "Allow access to a selected photo in device Settings, then choose again."},
    {{"past_day_requires_qada"}, 0, Wording::Translated,
        "For a past day, use Qada or keep the existing record."},
    {{"future_prayer_time"}, 0, Wording::Translated, "Actual prayer time cannot be in the future."},
    {{"invalid_credentials"}, 0, Wording::Translated, "Those sign-in details are not correct."},
    {{"two_factor_required", "two_factor_invalid"}, 0, Wording::Translated,
        "Enter your authenticator or recovery code."},
    {{"recovery_unavailable"}, 0, Wording::Translated,
        "Recovery is not available on this channel yet."},
    {{"storage_unavailable"}, 0, Wording::Translated, "Secure device storage is unavailable."},
    {{"reauthentication_required"}, 0, Wording::Translated, "Please confirm your identity again."},
    {{}, 429, Wording::Translated, "Please wait a moment before trying again."},
    {{"token_spent", "token_superseded", "code_invalid"}, 0, Wording::Translated,
        "This recovery link or code is invalid or expired."},
    {{}, 401, Wording::Translated, "Please sign in again."},
    {{}, 403, Wording::Translated, "This feature is not available in your region yet."},
    {{"offline"}, 0, Wording::Translated, "You are offline. Check your connection and try again."},
};

// Used when the error is not an ApiFailure, when there is no error at all, and when no rule
// matches.
constexpr std::string_view generalText = "Please check your details and try again.";

bool matches(const FailureRule& rule, const ApiFailure& failure)
{
    // A status rule ignores the code, so its place in the table matters. A 403 with
    // "storage_quota_exceeded" meets the storage rule first, while a 429 with "token_spent" meets
    // the 429 rule first and asks the user to wait.
    if (rule.status != 0)
        return failure.status() == rule.status;
    // Unused slots are empty strings. Without the check for them, a failure with an empty code
    // would match the first rule and be told to finish the profile.
    return std::any_of(rule.codes.begin(), rule.codes.end(),
        [&](std::string_view code) { return !code.empty() && code == failure.code(); });
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The English sentence itself is handed to translate(), so rewording a rule also changes what is
// looked up.
QString translated(std::string_view english, const QString& language)
{
    return translate(qs(english), language);
}

QString reasonText(const ApiFailure& failure, const QString& language)
{
    const Json& details = failure.details();
    const auto reason = details.find("reason");
    // A missing or null "reason" reads as the stage gate. The test for the end comes first because
    // the iterator may not be dereferenced there.
    if (reason == details.end() || reason->is_null())
        return capabilityReasonText(language, stageGate);
    return capabilityReasonText(language, textOf(*reason));
}

QString apiFailureText(const ApiFailure& failure, const QString& language)
{
    for (const FailureRule& rule : failureRules) {
        if (!matches(rule, failure))
            continue;
        switch (rule.wording) {
        case Wording::Translated:
            return translated(rule.text, language);
        case Wording::CapabilityReason:
            return reasonText(failure, language);
        case Wording::ProfileUnavailable:
            // The argument of value_or is worked out before the choice is made, so the English
            // entry must exist even when the asked language has its own.
            return peopleCopy(language, "profileUnavailable")
                .value_or(*peopleCopy(QStringLiteral("en"), "profileUnavailable"));
        }
    }
    return translated(generalText, language);
}

} // namespace

std::optional<QString> capabilityReasonTexts(const QString& language, std::string_view reason)
{
    // Points at the language's field rather than at a text, so one search by code serves all three
    // languages. An unknown language returns before the search, so the pointer is set whenever it
    // is used.
    std::string_view CapabilityReason::*column = nullptr;
    if (language == QLatin1String("en"))
        column = &CapabilityReason::english;
    else if (language == QLatin1String("bn"))
        column = &CapabilityReason::bengali;
    else if (language == QLatin1String("ar"))
        column = &CapabilityReason::arabic;
    else
        return std::nullopt;
    // Codes are compared exactly, including case.
    const auto* entry = std::find_if(std::begin(capabilityReasons), std::end(capabilityReasons),
        [&](const CapabilityReason& r) { return r.code == reason; });
    if (entry == std::end(capabilityReasons))
        return std::nullopt;
    return qs(entry->*column);
}

QString capabilityReasonText(const QString& language, std::string_view reason)
{
    // The stage gate row exists, so looking it up fails only for an unknown language. For example,
    // "fr" with "country_restricted" becomes "en" and gives the English restriction sentence,
    // while "bn" with an unlisted reason stays "bn" and gives the Bengali stage gate sentence.
    const QString known
        = capabilityReasonTexts(language, stageGate) ? language : QStringLiteral("en");
    if (auto sentence = capabilityReasonTexts(known, reason))
        return *sentence;
    return *capabilityReasonTexts(known, stageGate);
}

QString failureText(const std::exception& error, const QString& language)
{
    // The pointer form of the cast gives null for another type instead of throwing. It looks at
    // the object's real type, so the error must arrive by reference, not as a copy sliced to
    // std::exception.
    if (const auto* failure = dynamic_cast<const ApiFailure*>(&error))
        return apiFailureText(*failure, language);
    return translated(generalText, language);
}

QString failureText(const std::exception_ptr& error, const QString& language)
{
    // Rethrowing a null exception_ptr is undefined, so an empty one skips to the general sentence.
    if (error) {
        try {
            // The type held by an exception_ptr can be told only by throwing it again. The last
            // handler swallows everything else, including thrown values that are not
            // std::exception, so that the original error does not escape from here.
            std::rethrow_exception(error);
        } catch (const ApiFailure& failure) {
            return apiFailureText(failure, language);
        } catch (...) { }
    }
    return translated(generalText, language);
}

QString failureText(const std::exception& error)
{
    return failureText(error, interfaceLanguage());
}

QString failureText(const std::exception_ptr& error)
{
    return failureText(error, interfaceLanguage());
}

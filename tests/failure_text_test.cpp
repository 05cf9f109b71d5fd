// Failure texts: the rule order over codes and statuses, the capability reasons and the people
// copy's unavailable-profile sentence, in the three interface languages.

#include "core/errors.h"
#include "core/strings.h"
#include "core/strings_tables.h"
#include "screens/people_copy.h"
#include "widgets/common.h"

#include <QTest>

#include <algorithm>

namespace {

// Fallback sentence expected when no rule matches. Rows that use it also pass through
// inFirstTable(), so this wording has to be a table key exactly as written here, punctuation
// included.
const QString general = QStringLiteral("Please check your details and try again.");

// Scans the entries of translation table 0 for an exact match on the English text.
// translatedRules() takes its Bengali and Arabic expectations from translate() itself, so this
// lookup is what ties a sentence to a real table entry.
bool inFirstTable(const QString& english)
{
    const std::string key = english.toStdString();
    const auto entries = translationTables()[0].entries;
    return std::any_of(entries.begin(), entries.end(),
        [&](const TranslationEntry& entry) { return entry.english == key; });
}

// Codes that must have a sentence in English, Bengali and Arabic.
// capabilityTableIsCompleteInEveryLanguage() walks this list twice, so a new reason is covered
// there only once it is added here.
const char* const reasonCodes[] = {
    "stage_gate",
    "country_not_activated",
    "country_restricted",
    "not_in_manifest",
    "disabled_by_manifest",
    "preconditions_unmet",
    "child_hard_deny",
    "child_deny_by_default",
    "authentication_required",
    "moderation_not_staffed",
    "legal_review_pending",
};

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot with the one of the same name
// ending in _data, which supplies its rows. Renaming one of a pair without the other breaks that
// link.
class FailureTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, and after each row of a data-driven one, even
    // when a check returned early. The interface language is shared state, so without the reset a
    // row that ends in Arabic would leave it set for the next test.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    // Rows whose text goes through the translation tables: the English sentence of each rule.
    void translatedRules_data()
    {
        // Column types and order must match the values streamed into each row, and the names must
        // match the QFETCH calls in translatedRules(). String literals are stored as QString by
        // Qt's own overload.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("english");

        // The code decides before the status: a 403 with an unlisted code gives the region
        // sentence, as the "forbidden" row below shows.
        QTest::newRow("profile incomplete, 403")
            << "profile_incomplete" << 403 << "Finish your profile";
        QTest::newRow("session changed beats 401")
            << "session_changed" << 401
            << "Your session changed. Close this screen and open it again.";
        QTest::newRow("renewed retry beats 401")
            << "session_renewed_retry" << 401
            << "Your session was renewed. Review your changes and try again.";
        QTest::newRow("photo uploads off beats 403")
            << "social_photo_uploads_disabled" << 403 << "Photo uploads are currently unavailable.";
        QTest::newRow("video uploads off")
            << "social_video_uploads_disabled" << 403 << "Video uploads are currently unavailable.";
        // Both codes share one sentence. addRow() formats the row name from the code, so a failing
        // code can be told apart in the output.
        for (const char* code : {"storage_quota_exceeded", "storage_tier_required"}) {
            QTest::addRow("%s", code)
                << code << 409
                << "Storage availability changed. Refresh the estimate before uploading again.";
        }
        for (const char* code : {"media_not_an_image", "media_type_not_allowed",
                 "media_content_mismatch", "media_dimensions_too_large", "media_too_large"}) {
            QTest::addRow("%s", code)
                << code << 422 << "Choose a supported photo up to 32 MB and 24 megapixels.";
        }
        // With status 0 there is no status rule to fall back on, so the code alone has to select
        // the sentence.
        QTest::newRow("photo permission")
            << "photo_permission" << 0
            << "Allow access to a selected photo in device Settings, then choose again.";
        // These two codes look like relatives of media_too_large and media_type_not_allowed but
        // match no rule, so they end at the general sentence.
        QTest::newRow("photo size has no sentence of its own") << "photo_size" << 0 << general;
        QTest::newRow("photo format has no sentence of its own") << "photo_format" << 0 << general;
        QTest::newRow("past day") << "past_day_requires_qada" << 422
                                  << "For a past day, use Qada or keep the existing record.";
        QTest::newRow("future prayer time")
            << "future_prayer_time" << 422 << "Actual prayer time cannot be in the future.";
        QTest::newRow("credentials beat 401")
            << "invalid_credentials" << 401 << "Those sign-in details are not correct.";
        QTest::newRow("two factor required")
            << "two_factor_required" << 401 << "Enter your authenticator or recovery code.";
        // Status 429 is deliberate: this code is tested ahead of the 429 rule, so the user is
        // asked for a code rather than told to wait. The code_invalid row below shows the opposite
        // order.
        QTest::newRow("two factor invalid")
            << "two_factor_invalid" << 429 << "Enter your authenticator or recovery code.";
        QTest::newRow("recovery unavailable")
            << "recovery_unavailable" << 503 << "Recovery is not available on this channel yet.";
        QTest::newRow("storage unavailable")
            << "storage_unavailable" << 0 << "Secure device storage is unavailable.";
        QTest::newRow("reauthentication")
            << "reauthentication_required" << 403 << "Please confirm your identity again.";
        QTest::newRow("429 with any code")
            << "anything" << 429 << "Please wait a moment before trying again.";
        // Together with the loop below this fixes the place of the recovery-code rule:
        // code_invalid with 429 gives the waiting sentence, with 401 the recovery sentence. The
        // rule therefore sits after 429 and before 401.
        QTest::newRow("429 beats the recovery-code rule")
            << "code_invalid" << 429 << "Please wait a moment before trying again.";
        QTest::newRow("429 beats offline")
            << "offline" << 429 << "Please wait a moment before trying again.";
        for (const char* code : {"token_spent", "token_superseded", "code_invalid"}) {
            QTest::addRow("%s beats 401", code)
                << code << 401 << "This recovery link or code is invalid or expired.";
        }
        // No rule names this code, so the status supplies the text. The 401 rule must come after
        // the code rules, or session_changed and invalid_credentials would end here too.
        QTest::newRow("401 with an unlisted code")
            << "token_expired" << 401 << "Please sign in again.";
        QTest::newRow("403 with an unlisted code")
            << "forbidden" << 403 << "This feature is not available in your region yet.";
        QTest::newRow("offline") << "offline" << 0
                                 << "You are offline. Check your connection and try again.";
        QTest::newRow("server failure") << "request_failed" << 500 << general;
        QTest::newRow("status alone is no code") << "" << 0 << general;
        QTest::newRow("codes are case-sensitive") << "Offline" << 0 << general;
        // The region sentence belongs to exactly 403. The same code with the neighbouring status
        // 402 gets the general text, so a range test over 4xx would fail here.
        QTest::newRow("402 is not 403") << "forbidden" << 402 << general;
    }

    // Sends each row through three forms of failureText(): a failure with a language, an exception
    // pointer with a language, and a failure alone, which reads the interface language. All three
    // have to agree.
    void translatedRules()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, english);
        const ApiFailure failure(code.toStdString(), status);

        // Checked first, so that a sentence absent from the table is reported by its own text
        // before any comparison that relies on translate().
        QVERIFY2(inFirstTable(english), qPrintable(english));
        QCOMPARE(failureText(failure, QStringLiteral("en")), english);
        QCOMPARE(failureText(std::make_exception_ptr(failure), QStringLiteral("en")), english);
        for (const QString& language : {QStringLiteral("bn"), QStringLiteral("ar")}) {
            QCOMPARE(failureText(failure, language), translate(english, language));
            // Must precede the call without a language, which has no other way to learn it.
            // Without this line that call would still answer in the language set by the previous
            // pass or by cleanup().
            setInterfaceLanguage(language);
            QCOMPARE(failureText(failure), translate(english, language));
        }
    }

    // Covers what is not an ApiFailure: other exception classes, thrown values that are no
    // std::exception at all, and an empty pointer. Their own text, such as "not JSON", must not
    // reach the user.
    void otherErrorsGetTheGeneralSentence()
    {
        const QString en = QStringLiteral("en");
        QCOMPARE(failureText(FormatError("not JSON"), en), general);
        QCOMPARE(failureText(std::runtime_error("text"), en), general);
        // A platform failure carries a code too, but only service failures are worded by code.
        QCOMPARE(failureText(PlatformFailure("offline"), en), general);
        QCOMPARE(failureText(PlatformFailure("photo_permission"), en), general);
        QCOMPARE(failureText(std::make_exception_ptr(QStringLiteral("a text")), en), general);
        QCOMPARE(failureText(std::make_exception_ptr(42), en), general);
        // An empty pointer holds nothing to rethrow, and std::rethrow_exception() requires a
        // non-null one, so this case has to be handled before any rethrow.
        QCOMPARE(failureText(std::exception_ptr(), en), general);
        QCOMPARE(failureText(std::make_exception_ptr(StateError("closed")), en), general);
    }

    // Expected sentences are written out in each language here, so a changed translation fails a
    // row. translatedRules_data() lists English only and would not notice it.
    void capabilityReasons_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no reason") << "capability_disabled" << 403 << "{}"
                                   << "en"
                                   << "This opens in a later release stage.";
        QTest::newRow("null reason") << "capability_disabled" << 403 << R"({"reason":null})"
                                     << "en"
                                     << "This opens in a later release stage.";
        QTest::newRow("country restricted")
            << "capability_disabled" << 403 << R"({"reason":"country_restricted"})"
            << "en"
            << "This is restricted in your country for legal or safety reasons.";
        QTest::newRow("reason the table lacks")
            << "capability_disabled" << 403 << R"({"reason":"solar_eclipse"})"
            << "en"
            << "This opens in a later release stage.";
        // A reason of the wrong JSON type is treated like an absent one: the number 7 must lead to
        // the release-stage sentence and not to an exception while the failure is being worded.
        QTest::newRow("reason that is not a text")
            << "capability_disabled" << 403 << R"({"reason":7})"
            << "en"
            << "This opens in a later release stage.";
        QTest::newRow("reason codes are case-sensitive")
            << "capability_disabled" << 403 << R"({"reason":"Country_Restricted"})"
            << "en"
            << "This opens in a later release stage.";
        QTest::newRow("jurisdiction, english")
            << "jurisdiction_blocked" << 451 << R"({"reason":"legal_review_pending"})"
            << "en"
            << "Waiting on legal review for this market.";
        QTest::newRow("jurisdiction, bengali")
            << "jurisdiction_blocked" << 451 << R"({"reason":"legal_review_pending"})"
            << "bn"
            << "এই অঞ্চলের জন্য আইনি পর্যালোচনার অপেক্ষায় আছে।";
        QTest::newRow("jurisdiction, arabic")
            << "jurisdiction_blocked" << 451 << R"({"reason":"legal_review_pending"})"
            << "ar"
            << "بانتظار المراجعة القانونية لهذه السوق.";
        QTest::newRow("unknown reason, arabic")
            << "capability_disabled" << 403 << R"({"reason":"x"})"
            << "ar"
            << "سيُتاح هذا في مرحلة إصدار لاحقة.";
        QTest::newRow("no reason, bengali") << "capability_disabled" << 0 << "{}"
                                            << "bn"
                                            << "এটি পরবর্তী কোনো রিলিজ পর্যায়ে চালু হবে।";
        // The capability rule comes before the 429 rule, so the reason is still explained where
        // most codes would give the waiting sentence.
        QTest::newRow("reason beats 429")
            << "capability_disabled" << 429 << R"({"reason":"authentication_required"})"
            << "en"
            << "Sign in to use this.";
        QTest::newRow("blocked, english") << "blocked" << 403 << "{}"
                                          << "en"
                                          << "This profile is not available.";
        QTest::newRow("blocked, bengali") << "blocked" << 403 << "{}"
                                          << "bn"
                                          << "এই প্রোফাইলটি উপলব্ধ নয়।";
        QTest::newRow("blocked, arabic") << "blocked" << 403 << "{}"
                                         << "ar"
                                         << "هذا الملف الشخصي غير متاح.";
    }

    // Details travel as JSON text and are parsed here, which keeps every column a plain QString or
    // int. The second comparison uses the exception pointer form with the interface language.
    void capabilityReasons()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, details);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const ApiFailure failure(code.toStdString(), status, Json::parse(details.toStdString()));
        QCOMPARE(failureText(failure, language), expected);
        setInterfaceLanguage(language);
        QCOMPARE(failureText(std::make_exception_ptr(failure)), expected);
    }

    // capabilityReasonTexts() gives an empty result for an unknown language or code, while
    // capabilityReasonText() returns a sentence directly. Both are compared for each listed
    // reason.
    void capabilityTableIsCompleteInEveryLanguage()
    {
        for (const QString& language :
            {QStringLiteral("en"), QStringLiteral("bn"), QStringLiteral("ar")}) {
            // Created anew for each language, so sentences must differ from one another within a
            // language. A text pasted under two reasons fails at the second one.
            QStringList sentences;
            for (const char* reason : reasonCodes) {
                const auto sentence = capabilityReasonTexts(language, reason);
                QVERIFY2(sentence && !sentence->isEmpty(), reason);
                QVERIFY2(!sentences.contains(*sentence), reason);
                sentences << *sentence;
                QCOMPARE(capabilityReasonText(language, reason), *sentence);
            }
            QVERIFY(!capabilityReasonTexts(language, "audience_would_widen"));
        }
        // The Bengali and Arabic sentences are their own, not the English ones.
        for (const char* reason : reasonCodes) {
            // Dereferencing without a test relies on the loop above: QVERIFY2 leaves the function
            // on failure, so each listed reason is known to have a sentence in all three languages
            // by now.
            const QString english = *capabilityReasonTexts(QStringLiteral("en"), reason);
            QVERIFY(*capabilityReasonTexts(QStringLiteral("bn"), reason) != english);
            QVERIFY(*capabilityReasonTexts(QStringLiteral("ar"), reason) != english);
        }
        QCOMPARE(capabilityReasonText(QStringLiteral("en"), "child_hard_deny"),
            QStringLiteral("This is not available on a child profile."));
        // French has no table. The strict lookup stays empty, while capabilityReasonText() falls
        // back to the English sentence.
        QVERIFY(!capabilityReasonTexts(QStringLiteral("fr"), "stage_gate"));
        QCOMPARE(capabilityReasonText(QStringLiteral("fr"), "not_in_manifest"),
            QStringLiteral("This is not configured yet."));
    }

    // The people copy splits in the same way: peopleCopy() is empty for an unknown language or
    // key, whereas profileText() falls back to English and then to the key itself.
    void peopleCopyAndProfileText()
    {
        QCOMPARE(peopleCopy(QStringLiteral("en"), "profileUnavailable"),
            QStringLiteral("This profile is not available."));
        QVERIFY(!peopleCopy(QStringLiteral("de"), "profileUnavailable"));
        QVERIFY(!peopleCopy(QStringLiteral("en"), "noSuchKey"));

        setInterfaceLanguage(QStringLiteral("ar"));
        QCOMPARE(profileText("profileUnavailable"), QStringLiteral("هذا الملف الشخصي غير متاح."));
        setInterfaceLanguage(QStringLiteral("de"));
        QCOMPARE(
            profileText("profileUnavailable"), QStringLiteral("This profile is not available."));
        // A key no language holds is its own text; its placeholders are filled all the same,
        // each value in its own isolate, and one without a value stays.
        const QString amina = isolated(QStringLiteral("Amina"));
        // One value fills both occurrences of {name}, each wrapped separately, and {other} keeps
        // its braces because no value was passed for it.
        QCOMPARE(profileText("{name} and {name} met {other}",
                     {{QStringLiteral("name"), QStringLiteral("Amina")}}),
            amina + QStringLiteral(" and ") + amina + QStringLiteral(" met {other}"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(FailureTextTest)
#include "failure_text_test.moc"

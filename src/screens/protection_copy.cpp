/*
 * Supplies the protection texts in English, Bengali and Arabic, and formats the dates, countdowns
 * and prayer names that go with them. The English sentence is itself the key: pc() finds its row
 * through an index built once over a constant table, and a sentence without a row goes to the
 * general ::tr(). The time formatters first build plain text with Western digits, and digits()
 * turns the finished string into the reader's numerals. The interface language is asked for on
 * every call, so no translated text is kept here and a change of language shows the next time a
 * caller asks.
 */
#include "screens/protection_copy.h"

#include "core/json.h"
#include "core/number_format.h"
#include "core/protection/protection_controller.h"
#include "core/strings.h"

#include <QHash>

#include <unicode/datefmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// Bengali keeps a few words in English as its readers use them ("Filter", "browser", "app",
// "lock", "account"), and no others but names. The Bengali and Arabic texts of "time has begun"
// carry their own joining characters: the cover writes them straight after the prayer's name. Arabic texts that open
// with a Latin name start with a right-to-left mark, so the line reads right to left.
const ProtectionCopyRow rows[] = {
    {"Protection", "সুরক্ষা", "الحماية"},
    {"Protection is on", "সুরক্ষা চালু আছে", "الحماية مفعّلة"},
    {"Protection is off on this computer", "এই কম্পিউটারে সুরক্ষা বন্ধ আছে",
        "الحماية متوقفة على هذا الحاسوب"},
    {"Protection could not be read on this computer", "এই কম্পিউটারে সুরক্ষার তথ্য পড়া যায়নি",
        "تعذّرت قراءة بيانات الحماية على هذا الحاسوب"},
    {"Your choices and locks are kept as they were. Tavrin keeps trying to read them and shows "
     "them here as soon as it can.",
        "আপনার পছন্দ ও lock যেমন ছিল তেমনই রাখা আছে। Tavrin সেগুলো পড়ার চেষ্টা চালিয়ে যাচ্ছে, "
        "পড়তে পারলেই এখানে দেখাবে।",
        "اختياراتك وأقفالك محفوظة كما كانت. يواصل Tavrin محاولة قراءتها، وسيعرضها هنا حالما "
        "يتمكّن من ذلك."},
    {"Filter running on this computer (test address 127.0.0.1)",
        "এই কম্পিউটারে Filter চলছে (পরীক্ষার ঠিকানা 127.0.0.1)",
        "المرشِّح يعمل على هذا الحاسوب (عنوان الاختبار 127.0.0.1)"},
    {"Start filter", "Filter চালু করুন", "تشغيل المرشِّح"},
    {"Stop filter", "Filter বন্ধ করুন", "إيقاف المرشِّح"},
    {"Could not start the filter", "Filter চালু করা যায়নি", "تعذّر تشغيل المرشِّح"},
    {"Blocked since start", "চালুর পর থেকে আটকানো হয়েছে", "المحظور منذ التشغيل"},
    {"Covering every browser and app needs the Windows installer to point this computer at the "
     "filter (administrator approval). Until then it answers only programs that ask it directly.",
        "প্রতিটি browser ও app-কে আওতায় আনতে Windows-এর ইনস্টলার দিয়ে এই কম্পিউটারকে "
        "Filter-এর দিকে নির্দেশ করতে হবে (অ্যাডমিনিস্ট্রেটরের অনুমোদন লাগবে)। ততক্ষণ এটি "
        "কেবল সেই প্রোগ্রামগুলোকেই উত্তর দেয়, যেগুলো সরাসরি একে জিজ্ঞেস করে।",
        "لتشمل الحماية كل متصفح وتطبيق، يجب أن يوجّه مُثبِّت Windows هذا الحاسوب إلى المرشِّح "
        "(بموافقة المسؤول). وحتى ذلك الحين لا يجيب إلا البرامج التي تسأله مباشرة."},
    {"Nothing about the sites you open is recorded or sent anywhere.",
        "আপনি কোন সাইট খোলেন, তার কিছুই কোথাও রেকর্ড করা বা পাঠানো হয় না।",
        "لا يُسجَّل شيء عن المواقع التي تفتحها، ولا يُرسَل إلى أي مكان."},
    {"1 · Tavrin managed", "১ · Tavrin পরিচালিত", "١ · بإدارة Tavrin"},
    {"Once on, it opens only when the chosen time ends.",
        "একবার চালু হলে, বেছে নেওয়া সময় শেষ হওয়ার আগে আর খোলে না।",
        "بعد تشغيله لا يُفتح إلا عند انتهاء المدة المختارة."},
    {"2 · Suggested by Tavrin", "২ · Tavrin-এর পরামর্শ", "٢ · مقترحات Tavrin"},
    {"Add a list and it is yours to control.", "তালিকা যোগ করুন, নিয়ন্ত্রণ থাকবে আপনার হাতে।",
        "أضف قائمة، والتحكم فيها لك."},
    {"3 · Sites I added", "৩ · আমার যোগ করা সাইট", "٣ · مواقع أضفتُها"},
    {"Type a site, such as example.com", "একটি সাইট লিখুন, যেমন example.com",
        "اكتب موقعًا، مثل example.com"},
    {"Add", "যোগ করুন", "إضافة"},
    {"Add list", "তালিকা যোগ করুন", "إضافة القائمة"},
    {"That is not a website address.", "এটি কোনো ওয়েবসাইটের ঠিকানা নয়।", "هذا ليس عنوان موقع."},
    {"Turn off", "বন্ধ করুন", "إيقاف"},
    {"Extend", "বাড়ান", "تمديد"},
    {"Remove", "সরান", "إزالة"},
    {"Locked", "লক করা", "مقفل"},
    {"left", "বাকি", "متبقية"},
    {"Why?", "কেন?", "لماذا؟"},
    {"Seed list for testing — the licensed full list comes from the Admin.",
        "পরীক্ষার জন্য প্রাথমিক তালিকা — লাইসেন্সকৃত পূর্ণ তালিকা আসে অ্যাডমিনের কাছ থেকে।",
        "قائمة أولية للتجربة — القائمة الكاملة المرخّصة تأتي من الإدارة."},
    {"Scholars differ on this; it is only ever your choice.",
        "এ বিষয়ে আলেমদের মতভেদ আছে; সিদ্ধান্ত সবসময় কেবল আপনার।",
        "اختلف العلماء في هذا؛ والقرار لك وحدك دائمًا."},
    {"sites", "টি সাইট", "موقعًا"},
    {"How long should it stay closed?", "কত দিন বন্ধ থাকবে?", "كم من الوقت يبقى مغلقًا؟"},
    {"Whatever you choose, it cannot be opened before then — not from the app, the website or "
     "support.",
        "যা-ই বেছে নিন, তার আগে এটি খোলা যাবে না — app, ওয়েবসাইট বা সহায়তা, কোথাও থেকেই নয়।",
        "مهما اخترت، فلا يمكن فتحه قبل ذلك — لا من التطبيق ولا من الموقع ولا عبر الدعم."},
    {"24 hours", "২৪ ঘণ্টা", "٢٤ ساعة"},
    {"72 hours", "৭২ ঘণ্টা", "٧٢ ساعة"},
    {"1 week", "১ সপ্তাহ", "أسبوع واحد"},
    {"1 month", "১ মাস", "شهر واحد"},
    {"1 year", "১ বছর", "سنة واحدة"},
    {"Ordinary (open any time)", "সাধারণ (যেকোনো সময় খোলা যাবে)", "عادي (يُفتح في أي وقت)"},
    {"Cannot be opened before", "সবচেয়ে আগে খোলা যাবে", "لا يمكن فتحه قبل"},
    {"You can extend it later, never shorten it.",
        "পরে সময় বাড়াতে পারবেন, কখনো কমাতে পারবেন না।", "يمكنك تمديده لاحقًا، ولا يمكنك تقصيره أبدًا."},
    {"Close it", "বন্ধ রাখুন", "أغلِقه"},
    {"Cancel", "বাতিল", "إلغاء"},
    {"This is still locked until", "এখনও lock করা, শেষ হবে", "لا يزال مقفلًا حتى"},
    {"A Tavrin category needs a duration.", "Tavrin-এর বিভাগের জন্য একটি মেয়াদ বেছে নিতে হবে।",
        "تحتاج فئات Tavrin إلى مدة."},
    {"A lock can be extended, never shortened.", "lock বাড়ানো যায়, কখনো কমানো যায় না।",
        "يمكن تمديد القفل، ولا يمكن تقصيره أبدًا."},
    {"Prayer-time lock", "নামাজের সময়ের lock", "قفل وقت الصلاة"},
    {"At each prayer you choose, browsing stops for the minutes you set.",
        "আপনার বেছে নেওয়া প্রতিটি নামাজে, ঠিক করে দেওয়া মিনিটগুলোতে ব্রাউজিং বন্ধ থাকে।",
        "عند كل صلاة تختارها، يتوقف التصفح للدقائق التي تحددها."},
    {"Mode", "ধরন", "الوضع"},
    {"Browsing only", "শুধু ব্রাউজিং", "التصفح فقط"},
    {"Cover the screen", "স্ক্রিন ঢেকে দিন", "تغطية الشاشة"},
    {"Lock Windows", "Windows lock করুন", "قفل Windows"},
    {"Jumu'ah", "জুমুআ", "الجمعة"},
    {"Off", "বন্ধ", "متوقف"},
    {"min", "মিনিট", "دقيقة"},
    {"Adhan", "আযান", "الأذان"},
    {"Silent", "নীরব", "صامت"},
    {"Adhan 1", "আযান ১", "الأذان ١"},
    {"Adhan 2", "আযান ২", "الأذان ٢"},
    {"Adhan 3", "আযান ৩", "الأذان ٣"},
    {"Pause my prayer lock", "আমার নামাজের lock স্থগিত করুন", "إيقاف قفل الصلاة مؤقتًا"},
    {"No reason is asked, and nobody else can see that it is paused.",
        "কোনো কারণ জানতে চাওয়া হয় না, আর স্থগিত আছে কি না তা অন্য কেউ দেখতে পায় না।",
        "لا يُطلب أي سبب، ولا يستطيع أحد غيرك أن يرى أنه موقوف."},
    {"Until tomorrow", "আগামীকাল পর্যন্ত", "حتى الغد"},
    {"3 days", "৩ দিন", "٣ أيام"},
    {"7 days", "৭ দিন", "٧ أيام"},
    {"Resume now", "এখনই আবার চালু করুন", "استئناف الآن"},
    {"Paused until", "স্থগিত", "موقوف حتى"},
    {"Next lock", "পরবর্তী lock", "القفل التالي"},
    {"Try a 2-minute lock now", "এখনই ২ মিনিটের একটি lock চালিয়ে দেখুন",
        "جرّب قفلًا لمدة دقيقتين الآن"},
    {"It cannot be shortened while a lock is running.", "lock চলার সময় এটি কমানো যায় না।",
        "لا يمكن تقصيره ما دام القفل ساريًا."},
    {"Check a search", "একটি সার্চ যাচাই করুন", "افحص بحثًا"},
    {"Type what someone might search for", "কেউ যা সার্চ করতে পারে, তা লিখুন",
        "اكتب ما قد يبحث عنه أحدهم"},
    {"This search would be stopped", "এই সার্চ আটকে দেওয়া হবে", "سيُمنع هذا البحث"},
    {"Allowed: an educational, medical or religious question",
        "অনুমোদিত: শিক্ষা, চিকিৎসা বা ধর্ম বিষয়ক প্রশ্ন", "مسموح: سؤال تعليمي أو طبي أو ديني"},
    {"Not on the word list (the AI check decides these)",
        "শব্দ তালিকায় নেই (এগুলোর সিদ্ধান্ত নেয় এআই যাচাই)",
        "ليس في قائمة الكلمات (يحسمها فحص الذكاء الاصطناعي)"},
    {"Search words are checked in the browser extension; the computer filter cannot see what is "
     "typed.",
        "সার্চের শব্দ যাচাই হয় browser এক্সটেনশনে; কম্পিউটারের Filter লেখা শব্দ দেখতে পায় না।",
        "تُفحص كلمات البحث في إضافة المتصفح؛ فمرشِّح الحاسوب لا يرى ما يُكتب."},
    {"Prayer time", "নামাজের সময়", "وقت الصلاة"},
    {"Browsing is closed for", "ব্রাউজিং বন্ধ থাকবে আরও", "التصفح مغلق لمدة"},
    {"Stop adhan", "আযান থামান", "إيقاف الأذان"},
    {"To the corner", "কোণে সরান", "إلى الزاوية"},
    {"Full screen", "পূর্ণ স্ক্রিন", "ملء الشاشة"},
    {"Stopping the adhan stops the sound only.", "আযান থামালে কেবল শব্দই থামে।",
        "إيقاف الأذان يوقف الصوت فقط."},
    {"Emergency calls and accessibility stay available.",
        "জরুরি কল ও সহজ ব্যবহারের সুবিধাগুলো চালু থাকে।",
        "تبقى مكالمات الطوارئ وميزات تسهيل الاستخدام متاحة."},
    {"Trial lock", "পরীক্ষামূলক lock", "قفل تجريبي"},
    {"This computer's protection belongs to another account; it stays on this computer only.",
        "এই কম্পিউটারের সুরক্ষা অন্য একটি account-এর; এটি কেবল এই কম্পিউটারেই থাকে।",
        "حماية هذا الحاسوب تخص حسابًا آخر؛ وتبقى على هذا الحاسوب وحده."},
    {"Could not reach Tavrin; your choices and locks still apply on this computer.",
        "Tavrin-এর সাথে যোগাযোগ করা যায়নি; আপনার পছন্দ ও lock এই কম্পিউটারে এখনও কার্যকর।",
        "تعذّر الوصول إلى Tavrin؛ اختياراتك وأقفالك ما زالت سارية على هذا الحاسوب."},
    {"Synced with your account on every device.",
        "প্রতিটি ডিভাইসে আপনার account-এর সাথে মিলিয়ে রাখা হয়েছে।", "متزامن مع حسابك على كل أجهزتك."},
    {"time has begun", "-এর সময় হয়েছে", " — حان الوقت"},
    {"Pornography and indecent content", "পর্নোগ্রাফি ও অশ্লীল বিষয়বস্তু", "الإباحية والمحتوى الفاحش"},
    {"Gambling and betting", "জুয়া ও বাজি", "القمار والمراهنات"},
    {"Dating and hookup", "ডেটিং ও অবৈধ সম্পর্ক", "المواعدة والعلاقات العابرة"},
    {"Fortune-telling, horoscopes and magic", "ভাগ্য গণনা, রাশিফল ও জাদু", "الكهانة والأبراج والسحر"},
    {"Drugs, violence and hate", "মাদক, সহিংসতা ও ঘৃণা", "المخدرات والعنف والكراهية"},
    {"Facebook and Messenger", "Facebook ও Messenger", "\u200FFacebook وMessenger"},
    {"Instagram and Threads", "Instagram ও Threads", "\u200FInstagram وThreads"},
    {"TikTok", "TikTok", "TikTok"},
    {"YouTube", "YouTube", "YouTube"},
    {"Snapchat, X and others", "Snapchat, X ও অন্যান্য", "\u200FSnapchat وX وغيرها"},
    {"Online games", "অনলাইন গেম", "الألعاب الإلكترونية"},
    {"Gossip and rumour sites", "গসিপ ও গুজবের সাইট", "مواقع النميمة والشائعات"},
    {"Music streaming", "মিউজিক স্ট্রিমিং", "بث الموسيقى"},
    {"Lower the gaze and guard chastity.", "দৃষ্টি নত রাখো এবং লজ্জাস্থানের হেফাজত করো।",
        "غضّ البصر وحفظ الفرج."},
    {"Do not even approach zina.", "যিনার কাছেও যেয়ো না।", "ولا تقربوا الزنا."},
    {"Indecencies, open and hidden, are forbidden.", "প্রকাশ্য ও গোপন সব অশ্লীলতা হারাম।",
        "الفواحش ما ظهر منها وما بطن محرّمة."},
    {"Intoxicants and gambling are filth of Satan's work.",
        "মদ ও জুয়া শয়তানের কাজের অপবিত্র বস্তু।", "الخمر والميسر رجسٌ من عمل الشيطان."},
    {"Going to a fortune-teller: prayer not accepted for forty nights.",
        "গণকের কাছে গেলে চল্লিশ রাত নামাজ কবুল হয় না।", "من أتى عرّافًا لم تُقبل له صلاة أربعين ليلة."},
    {"Do not spy or backbite.", "গোপন দোষ খুঁজো না, গীবতও কোরো না।",
        "لا تجسّسوا ولا يغتب بعضكم بعضًا."},
    {"The zina of the eye is the look.", "চোখের যিনা হলো দৃষ্টি।", "زنا العين النظر."},
    {"No man is alone with a woman except with a mahram.",
        "মাহরাম ছাড়া কোনো পুরুষ কোনো নারীর সাথে একান্তে থাকবে না।",
        "لا يخلونّ رجلٌ بامرأة إلا مع ذي محرم."},
    {"Backbiting is mentioning your brother with what he dislikes.",
        "গীবত হলো তোমার ভাই সম্পর্কে এমন কথা বলা, যা সে অপছন্দ করে।", "الغيبة ذكرك أخاك بما يكره."},
    {"This is a commitment you make to yourself, not a vow (nadhr): ending it later carries no "
     "expiation.",
        "এটি নিজের কাছে করা একটি অঙ্গীকার, মানত (নযর) নয়: পরে তা শেষ করলে কোনো কাফফারা লাগে না।",
        "هذا التزام تقطعه على نفسك، وليس نذرًا: إنهاؤه لاحقًا لا كفّارة فيه."},
    {"Verify news before acting on it.", "কোনো খবর পেলে কাজে নামার আগে যাচাই করো।",
        "تبيّنوا الخبر قبل العمل به."},
};

// Maps each English sentence to its row. The values point into the constant array above, which
// lives as long as the program, so they stay valid after the table is built. The key is the exact
// sentence, punctuation included. If two rows had the same English text, the later one would
// replace the earlier, because QHash::insert overwrites.
const QHash<QString, const ProtectionCopyRow*>& index()
{
    // Built by the lambda on the first call, and C++ makes that initialisation run once even if
    // several threads arrive together. It stores rows rather than translated strings, so it need
    // not be rebuilt when the language changes.
    static const QHash<QString, const ProtectionCopyRow*> table = [] {
        QHash<QString, const ProtectionCopyRow*> made;
        // The loop variable has to be a reference: the address taken below must be that of the
        // array element, and a copy would leave the table full of dangling pointers.
        for (const ProtectionCopyRow& row : rows)
            made.insert(QString::fromUtf8(row.english), &row);
        return made;
    }();
    return table;
}

QString language()
{
    return interfaceLanguage();
}

// Pads with a zero on the left to at least two places: 5 gives "05", 12 stays "12", and a longer
// number is not cut. The result has Western digits, so callers pass the assembled text through
// digits() afterwards.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Writes the date in ICU's medium style for the language, as seen in the given zone. Month names,
// order and numerals are whatever ICU uses for that locale, which is why dateText() does not
// convert this part again.
QString mediumDate(Instant instant, const QString& code, const Zone& zone)
{
    // The temporary UTF-8 bytes live until the end of this statement, which is long enough because
    // icu::Locale keeps its own copy of the code.
    const icu::Locale locale(code.toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    // ICU can return null when it cannot make a formatter. The date is then empty, and dateText()
    // still appends the time.
    if (!format)
        return {};
    // adoptTimeZone() takes ownership of the zone that createTimeZone() allocates, so it must not
    // be deleted here. Without this call ICU would use its own default zone, and the date could
    // differ from the hour dateText() computes. The name is passed with its length, so it need not
    // end in a null character.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(zone.name().data(), int32_t(zone.name().size())))));
    icu::UnicodeString text;
    format->format(UDate(millisecondsOf(instant)), text);
    // Both sides hold UTF-16, so the buffer can be reinterpreted without conversion. The
    // constructor copies the characters, which is needed because the buffer belongs to the local
    // text. The length is passed because ICU does not promise a terminating null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// Translates one sentence of the table; for example "Add list" and "Add" are separate keys with
// separate rows. When an English text changes, its row and its callers must change together,
// otherwise the lookup misses and the sentence goes to ::tr() instead.
QString pc(const QString& english)
{
    const auto found = index().constFind(english);
    if (found == index().constEnd())
        return ::tr(english);
    const QString code = language();
    if (code == QLatin1String("bn"))
        return QString::fromUtf8((*found)->bengali);
    // Arabic alone passes through presentedText() before it is returned; Bengali is returned as it
    // is written in the table.
    if (code == QLatin1String("ar"))
        return presentedText(QString::fromUtf8((*found)->arabic), code);
    // Reached for English and also for any other language code: a sentence that has a row is not
    // offered to ::tr(), so such readers see the English text.
    return english;
}

// Converts a finished string, so a clock such as "1:02:05" can be passed whole. Only Bengali and
// Arabic are converted; for every other language the text comes back unchanged.
QString digits(const QString& text)
{
    const QString code = language();
    if (code != QLatin1String("bn") && code != QLatin1String("ar"))
        return text;
    return withLanguageDigits(text, code);
}

// QString::number() adds no grouping separators, so 1250 becomes "1250" before its digits are
// converted.
QString digits(qint64 number)
{
    return digits(QString::number(number));
}

// Gives the date, a comma and the time, with hour and minute padded: hour 9 and minute 5 end the
// text with "09:05" in Western digits.
QString dateText(Instant instant)
{
    // Read once and used for both the date and the clock, so the two parts agree on the day even
    // close to midnight.
    const Zone zone = deviceZone();
    const CivilDateTime local = zone.toCivil(instant);
    // Only the time goes through digits(); the date already carries the numerals ICU chose.
    return mediumDate(instant, language(), zone) + QStringLiteral(", ")
        + digits(twoDigits(local.hour()) + QLatin1Char(':') + twoDigits(local.minute()));
}

// Shows a span as minutes and seconds, with hours in front only when there are any. 125 seconds
// gives "02:05" and 3725 seconds gives "1:02:05". Hours are neither padded nor wrapped at 24, so
// 90000 seconds would give "25:00:00".
QString clockText(std::chrono::microseconds span)
{
    using namespace std::chrono;
    // The cast drops fractions, so 59.9 seconds shows as 59, and a span already past shows "00:00"
    // instead of a negative clock. This line must stay above the local variable named seconds,
    // which hides the chrono type of that name from its declaration onward.
    const qint64 total = std::max<qint64>(0, duration_cast<seconds>(span).count());
    const qint64 hours = total / 3600;
    // Evaluated from left to right: 3725 / 60 is 62 whole minutes, and 62 % 60 leaves 2 after the
    // full hour.
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    const QString rest = twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return digits(hours == 0 ? rest : QString::number(hours) + QLatin1Char(':') + rest);
}

// Shows a ticking clock below one day, and days with hours from one day on. 27 and a half hours
// becomes one day and 3 hours: the minutes are dropped, so the long form can understate the wait
// by almost an hour.
QString remainingText(std::chrono::microseconds span)
{
    using namespace std::chrono;
    // Negative spans also take this path and come out as "00:00" from clockText(). Exactly 24
    // hours does not, and is shown as one day.
    if (span < days(1))
        return clockText(span);
    const qint64 wholeDays = duration_cast<days>(span).count();
    // The type is written in full because the new variable hides the name hours even inside its
    // own initialiser. The remainder keeps only what the whole days leave: 49 hours gives 2 days
    // and 1.
    const qint64 hours = duration_cast<std::chrono::hours>(span).count() % 24;
    // The day and hour words take the form their number asks for in the reader's language.
    QString text
        = trCount(QStringLiteral("{count, plural, one {# day} other {# days}}"), wholeDays);
    // A whole number of days stands alone: 48 hours gives the days part without "0 h" after it.
    if (hours != 0)
        text += QLatin1Char(' ') + trCount(QStringLiteral("{count} h"), hours);
    return text;
}

// Turns a prayer's key into the name shown to the reader. Keys are compared exactly, in lower
// case. The five daily prayers are translated by ::tr(), while the other two names have rows in
// the table above.
QString prayerName(std::string_view key)
{
    static const std::pair<std::string_view, const char*> prayers[] = {{"fajr", "Fajr"},
        {"dhuhr", "Dhuhr"}, {"asr", "Asr"}, {"maghrib", "Maghrib"}, {"isha", "Isha"}};
    for (const auto& [prayer, name] : prayers) {
        if (key == prayer)
            return ::tr(QString::fromLatin1(name));
    }
    if (key == "jumuah")
        return pc(QStringLiteral("Jumu'ah"));
    // Every key not matched above ends here, an empty one included, so a new kind of lock needs
    // its own case or it will be labelled as a trial.
    return pc(QStringLiteral("Trial lock"));
}

QString siteHint()
{
    return pc(QStringLiteral("Type a site, such as example.com"));
}

// Points to the first row of the static array, so the caller must not free it. No end marker
// follows the last row: a walk over it has to be bounded by protectionCopyRowCount().
const ProtectionCopyRow* protectionCopyRows()
{
    return rows;
}

// Taken from the array's own type, so it follows when rows are added or removed. It has to be
// computed where the array is visible, since the pointer returned above no longer carries the
// size.
int protectionCopyRowCount()
{
    return int(std::size(rows));
}

/*
 * Turns an English text of the prayer focus page into the interface language. The English wording
 * itself is the key: focusCopy reads the current language, looks the wording up in a fixed table
 * of Bengali and Arabic, and hands what it finds to presentedText. The table is built on the first
 * lookup and stays unchanged afterwards. Callers must pass the wording exactly as the table spells
 * it, since a text that differs by one character is not found and goes to the shared translation
 * instead.
 */
#include "screens/prayer_focus.h"

#include "core/number_format.h"
#include "core/strings.h"

#include <QHash>

namespace {

// The two texts of one table row, as pointers to string literals, which last as long as the
// program, so nothing here owns or frees them. Rows fill the fields by position, Bengali first.
// Both fields have the same type, so a swapped pair would still build and show the wrong language.
struct Rendering
{
    const char16_t* bengali;
    const char16_t* arabic;
};

// The page's own table: English text → Bengali, Arabic.
const QHash<QString, Rendering>& copyTable()
{
    // Made once, on the first call. Keys match character by character: the ellipsis in "Loading
    // saved choices…" is one character, not three dots. If a key were listed twice, the later row
    // would replace the earlier. Where a text is split into adjoining literals, they are joined as
    // they stand, so the space between the parts must be inside one of them.
    static const QHash<QString, Rendering> table{
        {QStringLiteral("Prayer focus"), {u"সালাতে মনোযোগ", u"التركيز في الصلاة"}},
        {QStringLiteral("Close"), {u"বন্ধ করুন", u"إغلاق"}},
        {QStringLiteral("On this device only"), {u"শুধু এই ডিভাইসে", u"على هذا الجهاز فقط"}},
        {QStringLiteral("Account changed"), {u"অ্যাকাউন্ট বদলে গেছে", u"تغيّر الحساب"}},
        {QStringLiteral("Previous account choices are hidden."),
            {u"আগের অ্যাকাউন্টের পছন্দগুলো লুকিয়ে রাখা হয়েছে।", u"اختيارات الحساب السابق مخفية."}},
        {QStringLiteral("Loading saved choices…"),
            {u"সংরক্ষিত পছন্দগুলো লোড হচ্ছে…", u"جارٍ تحميل الاختيارات المحفوظة…"}},
        {QStringLiteral("Saved choices unavailable"),
            {u"সংরক্ষিত পছন্দগুলো পাওয়া যাচ্ছে না", u"الاختيارات المحفوظة غير متاحة"}},
        {QStringLiteral("Try again"), {u"আবার চেষ্টা করুন", u"حاول مرة أخرى"}},
        {QStringLiteral("Optional · off by default"),
            {u"ঐচ্ছিক · শুরুতে বন্ধ থাকে", u"اختياري · متوقف افتراضيًا"}},
        {QStringLiteral("Timer duration for each prayer"),
            {u"প্রতিটি সালাতের জন্য টাইমারের সময়", u"مدة المؤقت لكل صلاة"}},
        {QStringLiteral("Fajr"), {u"ফজর", u"الفجر"}},
        {QStringLiteral("Dhuhr"), {u"যোহর", u"الظهر"}},
        {QStringLiteral("Asr"), {u"আসর", u"العصر"}},
        {QStringLiteral("Maghrib"), {u"মাগরিব", u"المغرب"}},
        {QStringLiteral("Isha"), {u"এশা", u"العشاء"}},
        {QStringLiteral("Off"), {u"বন্ধ", u"إيقاف"}},
        {QStringLiteral("5 min"), {u"৫ মিনিট", u"٥ دقائق"}},
        {QStringLiteral("7 min"), {u"৭ মিনিট", u"٧ دقائق"}},
        {QStringLiteral("10 min"), {u"১০ মিনিট", u"١٠ دقائق"}},
        {QStringLiteral("Start a timer"), {u"একটি টাইমার চালু করুন", u"ابدأ مؤقّتًا"}},
        {QStringLiteral("Save not confirmed. Check saved choices."),
            {u"সংরক্ষণ নিশ্চিত হয়নি। সংরক্ষিত পছন্দগুলো দেখে নিন।",
                u"لم يتأكّد الحفظ. تحقّق من الاختيارات المحفوظة."}},
        {QStringLiteral("Saved choices changed. Review before saving."),
            {u"সংরক্ষিত পছন্দগুলো বদলে গেছে। সংরক্ষণের আগে দেখে নিন।",
                u"تغيّرت الاختيارات المحفوظة. راجعها قبل الحفظ."}},
        {QStringLiteral("Could not read saved choices. Try again."),
            {u"সংরক্ষিত পছন্দগুলো পড়া যায়নি। আবার চেষ্টা করুন।",
                u"تعذّرت قراءة الاختيارات المحفوظة. حاول مرة أخرى."}},
        {QStringLiteral("Review saved choices"),
            {u"সংরক্ষিত পছন্দগুলো দেখুন", u"مراجعة الاختيارات المحفوظة"}},
        {QStringLiteral("Saved choices loaded. Review your edits."),
            {u"সংরক্ষিত পছন্দগুলো লোড হয়েছে। আপনার পরিবর্তনগুলো দেখে নিন।",
                u"حُمّلت الاختيارات المحفوظة. راجع تعديلاتك."}},
        {QStringLiteral("Saved on this device"),
            {u"এই ডিভাইসে সংরক্ষিত হয়েছে", u"حُفظت على هذا الجهاز"}},
        {QStringLiteral("Please wait…"), {u"অনুগ্রহ করে অপেক্ষা করুন…", u"يُرجى الانتظار…"}},
        {QStringLiteral("Save on this device"),
            {u"এই ডিভাইসে সংরক্ষণ করুন", u"الحفظ على هذا الجهاز"}},
        {QStringLiteral("Cancel changes"), {u"পরিবর্তন বাতিল করুন", u"إلغاء التغييرات"}},
        {QStringLiteral("Automatic screen lock"), {u"স্বয়ংক্রিয় স্ক্রিন লক", u"القفل التلقائي للشاشة"}},
        {QStringLiteral("Unavailable on this build"),
            {u"এই সংস্করণে উপলব্ধ নয়", u"غير متاح في هذا الإصدار"}},
        {QStringLiteral("Timer only. No automatic lock."),
            {u"শুধু টাইমার। স্বয়ংক্রিয় কোনো লক নেই।", u"مؤقّت فقط، بلا قفل تلقائي."}},
        {QStringLiteral("Focus timer"), {u"মনোযোগের টাইমার", u"مؤقّت التركيز"}},
        {QStringLiteral("Timer finished"), {u"টাইমার শেষ হয়েছে", u"انتهى المؤقّت"}},
        {QStringLiteral("Timer interrupted"), {u"টাইমার থেমে গেছে", u"انقطع المؤقّت"}},
        {QStringLiteral("Timer stopped"), {u"টাইমার বন্ধ করা হয়েছে", u"أُوقف المؤقّت"}},
        {QStringLiteral("In this app only"), {u"শুধু এই অ্যাপের ভেতরে", u"داخل هذا التطبيق فقط"}},
        {QStringLiteral("Stop timer"), {u"টাইমার বন্ধ করুন", u"إيقاف المؤقّت"}},
        {QStringLiteral("Leave and stop"), {u"বন্ধ করে বেরিয়ে যান", u"الخروج والإيقاف"}},
        {QStringLiteral("Timer actions never record a prayer."),
            {u"টাইমারের কোনো কাজে সালাত রেকর্ড হয় না।", u"إجراءات المؤقّت لا تسجّل أي صلاة."}},
        {QStringLiteral("No prayer was recorded."),
            {u"কোনো সালাত রেকর্ড করা হয়নি।", u"لم تُسجَّل أي صلاة."}},
        {QStringLiteral("Start again when ready. Nothing resumes automatically."),
            {u"প্রস্তুত হলে আবার শুরু করুন। কিছুই নিজে থেকে আবার চালু হয় না।",
                u"ابدأ من جديد حين تكون مستعدًا. لا يُستأنف شيء تلقائيًا."}},
        {QStringLiteral("Back to choices"), {u"পছন্দে ফিরে যান", u"العودة إلى الاختيارات"}},
        {QStringLiteral("Start this timer?"),
            {u"এই টাইমারটি চালু করবেন?", u"هل تريد بدء هذا المؤقّت؟"}},
        {QStringLiteral("Only an in-app timer. Your phone and other apps stay usable."),
            {u"এটি শুধু অ্যাপের ভেতরের একটি টাইমার। আপনার ফোন ও অন্য অ্যাপগুলো ব্যবহার করা "
             u"যাবে।",
                u"مؤقّت داخل التطبيق فقط. يبقى هاتفك وتطبيقاتك الأخرى متاحة للاستخدام."}},
        {QStringLiteral("Stop or leave anytime. Calls and emergencies follow device settings."),
            {u"যেকোনো সময় থামাতে বা বেরিয়ে যেতে পারেন। কল ও জরুরি বিষয়গুলো ডিভাইসের "
             u"সেটিংস অনুযায়ী চলবে।",
                u"يمكنك الإيقاف أو الخروج في أي وقت. تتبع المكالمات وحالات الطوارئ إعدادات "
                u"جهازك."}},
        {QStringLiteral("Cancel"), {u"বাতিল", u"إلغاء"}},
        {QStringLiteral("Start timer"), {u"টাইমার শুরু করুন", u"بدء المؤقّت"}},
    };
    return table;
}

} // namespace

// "Off" gives "বন্ধ" under bn and "إيقاف" under ar, each then passed through presentedText, and
// stays "Off" under fr.
QString focusCopy(const QString& english)
{
    // Read anew on each call, so a text already placed in a label keeps its old language until the
    // caller asks again.
    const QString language = interfaceLanguage();
    const bool bengali = language == QLatin1String("bn");
    // Other languages leave before the table or the shared translation is consulted. A further
    // column in Rendering needs this test widened as well as the choice at the end.
    if (!bengali && language != QLatin1String("ar"))
        return english;
    const auto found = copyTable().constFind(english);
    // Both calls to copyTable return the same object, which is what makes the two iterators
    // comparable.
    if (found == copyTable().constEnd())
        return ::tr(english);
    // Only bn and ar get this far, so "not Bengali" means Arabic here. Without a length, fromUtf16
    // reads up to the literal's closing zero and copies the text.
    return presentedText(QString::fromUtf16(bengali ? found->bengali : found->arabic), language);
}

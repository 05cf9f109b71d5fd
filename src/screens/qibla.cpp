/*
 * Joins a QiblaSession, which holds the reading, to a QiblaCompassView, which draws it, and keeps
 * both tied to the account that opened the page. A press in the view goes through an action to the
 * session, whose changed signal leads back to render(), and render() hands the view the current
 * reading. Account changes, app lifecycle changes and screen changes reach the session the same
 * way, through this page. The wording comes from a table keyed by the English text. The owner and
 * session epoch are taken once, at construction, and compared afresh each time the session asks.
 */
#include "screens/qibla.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/number_format.h"
#include "core/qibla_compass.h"
#include "core/strings.h"
#include "widgets/navigator.h"
#include "widgets/qibla_compass.h"

#include <QHash>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>

namespace {

// One text in three languages. The English column is the lookup key, so it has to match the text
// passed to qiblaCopy character for character; a text that differs even in punctuation stays
// English.
struct CopyEntry
{
    const char* english;
    const char* bengali;
    const char* arabic;
};

// clang-format off
constexpr CopyEntry copyTable[] = {
    {"Qibla", "কিবলা", "القبلة"},
    {"Live compass is unavailable on this device.", "এই ডিভাইসে লাইভ কম্পাস ব্যবহার করা যায় না।", "البوصلة المباشرة غير متاحة على هذا الجهاز."},
    {"Saved prayer location", "সংরক্ষিত সালাতের অবস্থান", "موقع الصلاة المحفوظ"},
    {"Current location · device only", "বর্তমান অবস্থান · শুধু এই ডিভাইসে", "الموقع الحالي · على الجهاز فقط"},
    {"Manual bearing", "ম্যানুয়াল দিক-কোণ", "الاتجاه اليدوي"},
    {"Clockwise from true north", "প্রকৃত উত্তর থেকে ঘড়ির কাঁটার দিকে", "باتجاه عقارب الساعة من الشمال الحقيقي"},
    {"Use live compass", "লাইভ কম্পাস ব্যবহার করুন", "استخدام البوصلة المباشرة"},
    {"Stop compass", "কম্পাস বন্ধ করুন", "إيقاف البوصلة"},
    {"Open device settings", "ডিভাইসের সেটিংস খুলুন", "فتح إعدادات الجهاز"},
    {"Use manual bearing", "ম্যানুয়াল দিক-কোণ ব্যবহার করুন", "استخدام الاتجاه اليدوي"},
    {"Finding direction…", "দিক খোঁজা হচ্ছে…", "جارٍ تحديد الاتجاه…"},
    {"Live direction not ready", "লাইভ দিক এখনো প্রস্তুত নয়", "الاتجاه المباشر غير جاهز بعد"},
    {"Check location access or try near a window. You can also use the manual bearing.", "অবস্থানের অনুমতি দেখে নিন বা জানালার কাছে গিয়ে চেষ্টা করুন। চাইলে ম্যানুয়াল দিক-কোণও ব্যবহার করতে পারেন।", "تحقّق من إذن الوصول إلى الموقع أو جرّب بالقرب من نافذة. يمكنك أيضًا استخدام الاتجاه اليدوي."},
    {"Location access is off", "অবস্থানের অনুমতি বন্ধ আছে", "الوصول إلى الموقع متوقف"},
    {"Compass unavailable", "কম্পাস উপলব্ধ নেই", "البوصلة غير متاحة"},
    {"Calibrate your compass", "আপনার কম্পাস ক্যালিব্রেট করুন", "عايِر بوصلتك"},
    {"Reading expired", "রিডিংয়ের মেয়াদ শেষ", "انتهت صلاحية القراءة"},
    {"Direction approximately aligned", "দিক প্রায় মিলে গেছে", "الاتجاه متوافق تقريبًا"},
    {"Turn right", "ডানে ঘুরুন", "استدر يمينًا"},
    {"Turn left", "বাঁয়ে ঘুরুন", "استدر يسارًا"},
    {"Nearly aligned", "প্রায় মিলেছে", "قريب من الاتجاه الصحيح"},
    {"Direction unavailable here", "এখানে দিক নির্ণয় করা যায় না", "الاتجاه غير متاح هنا"},
    {"Sign in to continue", "চালিয়ে যেতে সাইন ইন করুন", "سجّل الدخول للمتابعة"},
    {"Close", "বন্ধ করুন", "إغلاق"},
    {"Try again", "আবার চেষ্টা করুন", "حاول مجددًا"},
    {"How to use", "কীভাবে ব্যবহার করবেন", "طريقة الاستخدام"},
    {"Hold the phone flat, away from magnets. Follow the top edge of the screen.", "ফোনটি সমতলে ধরুন, চুম্বক থেকে দূরে রাখুন। স্ক্রিনের ওপরের প্রান্ত অনুসরণ করুন।", "أمسك الهاتف مستويًا وبعيدًا عن المغناطيس، واتبع الحافة العلوية للشاشة."},
    {"Without live sensors, use a compass set to true north with this bearing.", "লাইভ সেন্সর ছাড়া প্রকৃত উত্তরে মেলানো একটি কম্পাস দিয়ে এই দিক-কোণ অনুসরণ করুন।", "في غياب المستشعرات المباشرة، استخدم بوصلة مضبوطة على الشمال الحقيقي مع هذا الاتجاه."},
    {"Live mode needs location permission. It does not change your saved prayer location.", "লাইভ মোডের জন্য অবস্থানের অনুমতি লাগে। এতে আপনার সংরক্ষিত সালাতের অবস্থান বদলায় না।", "يحتاج الوضع المباشر إلى إذن الموقع، ولا يغيّر موقع صلاتك المحفوظ."},
    {"Approximate guidance. Check your surroundings if the reading jumps.", "এটি আনুমানিক নির্দেশনা। রিডিং হঠাৎ বদলে গেলে চারপাশ দেখে নিন।", "إرشاد تقريبي. تحقّق مما حولك إذا قفزت القراءة."},
};
// clang-format on

double coordinate(const Json& profile, std::string_view key)
{
    // A coordinate that numberAt cannot give becomes NaN and not 0, because 0 is a real latitude
    // and longitude and would yield a believable but wrong bearing.
    return numberAt(profile, key).value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

// Only "bn" and "ar" reach the table; another language returns before the index is ever built.
QString qiblaCopy(const QString& english)
{
    const QString language = interfaceLanguage();
    const bool bengali = language == QLatin1String("bn");
    if (!bengali && language != QLatin1String("ar"))
        return english;
    // Built once, on the first Bengali or Arabic lookup. It stores pointers into copyTable, which
    // lives as long as the program, so they stay valid.
    static const QHash<QString, const CopyEntry*> byEnglish = [] {
        QHash<QString, const CopyEntry*> index;
        for (const CopyEntry& entry : copyTable)
            index.insert(QString::fromUtf8(entry.english), &entry);
        return index;
    }();
    // QHash::value gives a null pointer for an unknown key, which the next check turns into the
    // English text.
    const CopyEntry* entry = byEnglish.value(english);
    if (!entry)
        return english;
    return presentedText(QString::fromUtf8(bengali ? entry->bengali : entry->arabic), language);
}

// The profile is read only here, so later changes to it do not reach an open page. The lifecycle
// made when none is passed is a child of the page and goes with it.
QiblaPage::QiblaPage(AppController& controller, const Json& profile, AppLifecycle* lifecycle,
    const Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_owner(controller.accountId())
    , m_epoch(controller.api().sessionEpoch())
    , m_lifecycle(lifecycle ? lifecycle : new AppLifecycle(this))
{
    setObjectName(QStringLiteral("qibla-page"));
    setAutoFillBackground(true);
    const Json& city = valueAt(profile, "city_label");
    m_cityLabel = city.is_string() ? qstr(city.get<std::string>()) : QString();

    // The callbacks given to the session and the view hold this guarded pointer and not a bare
    // one, so a call that comes after the page is gone does nothing.
    QPointer<QiblaPage> self(this);
    m_session = new QiblaSession(
        coordinate(profile, "latitude"), coordinate(profile, "longitude"),
        [self] { return self && self->ownerPasses(); }, clock ? *clock : systemClock(), this);

    QiblaCompassView::Actions actions;
    actions.close = [self] {
        if (Navigator* navigator = self ? Navigator::of(self) : nullptr)
            navigator->close(self);
    };
    actions.start = [self] {
        if (self)
            self->m_session->start();
    };
    actions.manual = [self] {
        if (self)
            self->m_session->manual();
    };
    actions.settings = [self] {
        if (self)
            self->m_session->settings();
    };
    m_view = new QiblaCompassView(
        [](const QString& english) { return qiblaCopy(english); }, std::move(actions), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Connected only now because render() uses both the session and the view, which must exist by
    // then.
    connect(m_session, &QiblaSession::changed, this, &QiblaPage::render);
    // Every change of the account controller may have taken the page's owner away; a change of
    // language only re-words it.
    connect(&controller, &AppController::changed, this, [this] {
        // The owner is checked before drawing, so render() shows the reading as the check left it.
        m_session->checkOwner();
        render();
    });
    // Only the resumed state counts as active; every other state makes the session inactive.
    connect(m_lifecycle, &AppLifecycle::stateChanged, this,
        [this](LifecycleState state) { m_session->setActive(state == LifecycleState::resumed); });
    render();
}

QiblaPage::~QiblaPage()
{
    // Both listeners go with this object; the session must not notify a page half torn down.
    disconnect(m_session, nullptr, this, nullptr);
    // The session is a child, so it would otherwise be deleted only in the base destructor, after
    // this class's own members are gone.
    m_session->dispose();
}

// A page opened without an account never passes, even if there is still no account now. A changed
// epoch fails it too, though the account id may be the same.
bool QiblaPage::ownerPasses() const
{
    return m_owner && m_controller.accountId() == m_owner
        && m_controller.api().sessionEpoch() == m_epoch
        && !m_controller.requiresProfileCompletion();
}

void QiblaPage::render()
{
    m_view->render(m_session->reading(), m_cityLabel, liveCompassSupported());
}

// The native window may not exist while the page is being built, so the screen is looked up when
// it is shown. A page can be shown many times; the unique connection keeps repeats from stacking
// up.
void QiblaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* window = this->window()->windowHandle()) {
        watchScreen(window->screen());
        connect(
            window, &QWindow::screenChanged, this, &QiblaPage::watchScreen, Qt::UniqueConnection);
    }
}

// Moves the three metric connections from the old screen to the new one. The early return matters:
// they use a lambda, which Qt cannot connect uniquely, so running again for the same screen would
// report each change twice.
void QiblaPage::watchScreen(QScreen* screen)
{
    if (screen == m_screen)
        return;
    // The guarded pointer is null once the old screen has been destroyed, and its connections went
    // with it.
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (!screen)
        return;
    const auto metricsChanged = [this] { m_session->orientationChanged(); };
    connect(screen, &QScreen::geometryChanged, this, metricsChanged);
    connect(screen, &QScreen::orientationChanged, this, metricsChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, metricsChanged);
}

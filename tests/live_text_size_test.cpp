// A change of the user's text size while the window is shown leaves every view as a start at
// that size would have made it: the feed with its posts, the side column, the app rail, the
// headers, the profile page and the side panels, in each language and at both widths, lines
// that mix scripts, and a citation's lines.

#include "core/strings.h"
#include "core/text_scale.h"
#include "screens/shell.h"
#include "widgets/scripture_citation.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// What a text view is known by in both windows: its name, or that of the nearest named view
// around it, and the text it shows without markup.
QString keyOf(const QWidget* view, const QString& text)
{
    QString name;
    for (const QWidget* named = view; named && name.isEmpty(); named = named->parentWidget())
        name = named->objectName();
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString plain = text;
    plain.remove(markup);
    return name + QLatin1Char('|') + plain.simplified();
}

// The type size and the height of every shown text view below `root` (labels, buttons,
// drop-downs, and the rows of a drop-down's list), by key; views of one key in order of size.
using Measures = QMap<QString, QList<QPair<int, int>>>;

Measures measure(const QWidget& root)
{
    Measures found;
    const auto note = [&found](const QString& key, int pixels, int height) {
        found[key].append({pixels, height});
    };
    for (QWidget* view : root.findChildren<QWidget*>()) {
        if (!view->isVisible())
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(view)) {
            const QVariant plain = label->property("plainText");
            text = plain.isValid() ? plain.toString() : label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(view)) {
            text = button->text();
        } else if (auto* box = qobject_cast<QComboBox*>(view)) {
            text = box->currentText();
            for (int row = 0; row < box->count(); ++row) {
                note(keyOf(box, box->itemText(row)) + QStringLiteral(" (row)"), 0,
                    box->view()->sizeHintForRow(row));
            }
        }
        if (text.trimmed().isEmpty())
            continue;
        note(keyOf(view, text), QFontInfo(view->font()).pixelSize(), view->height());
    }
    for (auto& sizes : found)
        std::sort(sizes.begin(), sizes.end());
    return found;
}

// Where `shown` and `fresh` differ, for the views both have.
QStringList differences(const Measures& shown, const Measures& fresh)
{
    QStringList found;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const auto other = fresh.constFind(it.key());
        if (other == fresh.cend() || *other == *it)
            continue;
        const auto list = [](const QList<QPair<int, int>>& sizes) {
            QStringList parts;
            for (const auto& [pixels, height] : sizes)
                parts << QStringLiteral("%1px/%2").arg(pixels).arg(height);
            return parts.join(QLatin1Char(' '));
        };
        found << QStringLiteral("%1: %2, fresh %3").arg(it.key(), list(*it), list(*other));
    }
    return found;
}

// Lets what a change set off settle: views made anew, polished again, laid out.
void settleViews(const QWidget& window)
{
    QTRY_VERIFY(nothingLoading(window));
    for (int turn = 0; turn < 6; ++turn) {
        AppRun::flush();
        QTest::qWait(20);
    }
}

// The demo service answers on the thread that lays the window out. On a machine given far more
// work than it has cores, building a whole window can hold that thread past the application's
// call deadline, and a read given up then leaves one window without what the other shows (the
// side cards show a scholar whose follow state was not read without a follow button). The
// windows compared wait for every answer instead, however busy the machine.
constexpr std::chrono::minutes patientDeadline(10);

// The application signed in against the demo service, in `language` at `width`, with the
// feed and the profile page built.
struct Window
{
    Window(const QString& language, int width)
        : run(true, patientDeadline, {width, 800})
        , demo(run.fake)
    {
        run.preferences->setString("tq.locale", utf8(language));
        ok = run.start()
            && settle(run.app->controller().login(
                          QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                   .ok();
    }

    HomeShell* shell() const { return run.shown<HomeShell>(QStringLiteral("home-shell")); }

    // The profile page, then the feed: both built and loaded.
    bool visit()
    {
        if (!ok || !shell())
            return false;
        shell()->select(4);
        settleViews(run.window);
        shell()->select(2);
        if (!QTest::qWaitFor(
                [this] {
                    return !visibleNames(run.window, QStringLiteral("post-card-")).isEmpty();
                },
                testWait))
            return false;
        settleViews(run.window);
        return true;
    }

    // What the feed and then the profile page show, and on a desktop layout each side panel
    // over the feed: the notifications, the messages and the account.
    QMap<QString, Measures> look()
    {
        QMap<QString, Measures> pages;
        shell()->select(2);
        settleViews(run.window);
        pages[QStringLiteral("feed")] = measure(run.window);
        shell()->select(4);
        settleViews(run.window);
        pages[QStringLiteral("profile page")] = measure(run.window);
        shell()->select(2);
        settleViews(run.window);
        const std::pair<const char*, const char*> panels[]
            = {{"header-notifications", "Notifications"}, {"header-messages", "Messages"},
                {"header-account", "Profile"}};
        // The side panels belong to the desktop layout, whose rail shows.
        if (!run.shown(QStringLiteral("desktop-app-rail")))
            return pages;
        for (const auto& [button, name] : panels) {
            run.click(QString::fromLatin1(button));
            const QString key = QStringLiteral("desktop-panel-") + QString::fromLatin1(name);
            if (!QTest::qWaitFor([this, &key] { return run.shown(key); }, testWait))
                return {};
            settleViews(run.window);
            pages[QString::fromLatin1(name) + QStringLiteral(" panel")] = measure(*run.shown(key));
            run.click(QString::fromLatin1(button));
            settleViews(run.window);
        }
        return pages;
    }

    AppRun run;
    DemoService demo;
    bool ok = false;
};

Json passage()
{
    return parseJson(
        std::string_view(R"({"surah_name_transliterated":"Al-Ikhlas","reference":"112:1-2",
        "surah_number":112,"ayah_start":1,"text_available":true,"arabic_included":true,
        "ayahs":[{"ayah":1,"arabic":"قل هو الله أحد","translations":[
            {"translation_key":"K1","text":"Say: He is Allah, the One!","locale":"en",
             "title":"The Meaning","translator":"Pickthall"}]},
         {"ayah":2,"arabic":"الله الصمد","translations":[
            {"translation_key":"K1","text":"Allah, the eternally Besought of all!","locale":"en",
             "title":"The Meaning","translator":"Pickthall"}]}]})"))
        .value_or(Json::object());
}

// Opens the protection page from the account panel's settings; false if a step is missing.
bool openProtection(AppRun& run)
{
    for (const char* step :
        {"header-account", "account-link-/more/settings", "settings-protection"}) {
        const QString name = QString::fromLatin1(step);
        if (!QTest::qWaitFor([&run, &name] { return run.shown(name) != nullptr; }, testWait))
            return false;
        run.shown<QAbstractButton>(name)->click();
        settleViews(run.window);
    }
    return QTest::qWaitFor(
        [&run] { return run.shown(QStringLiteral("protection-mode-overlay")) != nullptr; },
        testWait);
}

// The sizes of the protection page's mode buttons, by name.
QMap<QString, QSize> modeSizes(const AppRun& run)
{
    QMap<QString, QSize> sizes;
    for (const char* mode : {"browsing", "overlay", "windowsLock"}) {
        const QString name = QStringLiteral("protection-mode-") + QLatin1String(mode);
        if (const QWidget* button = run.shown(name))
            sizes[name] = button->size();
    }
    return sizes;
}

} // namespace

class LiveTextSizeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Started at `start`, its pages built, then changed to double and on to `scale` while shown,
    // the window measures as a window started at `scale`.
    void aChangedTextSizeLooksAsAStartAtIt_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("scale");
        QTest::newRow("english, wide, there and back") << "en" << 1280 << 1.0 << 1.0;
        QTest::newRow("english, narrow, to double") << "en" << 600 << 1.0 << 2.0;
        QTest::newRow("english, wide, double to normal") << "en" << 1280 << 2.0 << 1.0;
        QTest::newRow("bengali, wide, to one and a half") << "bn" << 1280 << 1.0 << 1.5;
        QTest::newRow("bengali, narrow, double to normal") << "bn" << 600 << 2.0 << 1.0;
        QTest::newRow("arabic, wide, to double") << "ar" << 1280 << 1.0 << 2.0;
        QTest::newRow("arabic, wide, double to normal") << "ar" << 1280 << 2.0 << 1.0;
        QTest::newRow("arabic, narrow, double to normal") << "ar" << 600 << 2.0 << 1.0;
        QTest::newRow("arabic, narrow, to one and a half") << "ar" << 600 << 1.0 << 1.5;
    }
    void aChangedTextSizeLooksAsAStartAtIt()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(double, start);
        QFETCH(double, scale);

        QMap<QString, Measures> fresh;
        if (scale != start) {
            const ScopedTextScale started(scale);
            Window window(language, width);
            QVERIFY(window.visit());
            fresh = window.look();
        }

        const ScopedTextScale started(start);
        Window window(language, width);
        QVERIFY(window.visit());
        if (scale == start)
            fresh = window.look();
        TextScale::instance().setFactorNow(2.0);
        settleViews(window.run.window);
        TextScale::instance().setFactorNow(scale);
        const QMap<QString, Measures> shown = window.look();

        QVERIFY(fresh.value(QStringLiteral("feed")).size() > 40);
        QVERIFY(fresh.value(QStringLiteral("profile page")).size() > 20);
        // The rows' wide windows are desktop-sized, with the side panels; each panel holds a
        // list with its texts. Their narrow ones are phone-sized.
        const bool desktop = width >= 1024;
        QCOMPARE(fresh.size(), desktop ? 5 : 2);
        QCOMPARE(shown.keys(), fresh.keys());
        QStringList differing;
        for (auto page = fresh.cbegin(); page != fresh.cend(); ++page) {
            QVERIFY2(page->size() > 3, qPrintable(page.key()));
            const QStringList differ = differences(shown.value(page.key()), *page);
            for (const QString& line : differ)
                qWarning().noquote() << page.key() << line;
            if (!differ.isEmpty())
                differing << page.key();
        }
        QVERIFY2(differing.isEmpty(),
            qPrintable(differing.join(QStringLiteral(", ")) + " differ from a fresh start"));
    }

    // A line that mixes scripts (a Bengali or Arabic name in an English sentence, a Latin name
    // in a Bengali one), shown through a change, stands as tall as one made at the new size.
    void aMixedScriptLineFollowsAChangedTextSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("scale");
        QTest::newRow("english, to double") << "en" << 1.0 << 2.0;
        QTest::newRow("english, double to normal") << "en" << 2.0 << 1.0;
        QTest::newRow("bengali, to one and a half") << "bn" << 1.0 << 1.5;
        QTest::newRow("arabic, double to normal") << "ar" << 2.0 << 1.0;
    }
    void aMixedScriptLineFollowsAChangedTextSize()
    {
        QFETCH(QString, language);
        QFETCH(double, start);
        QFETCH(double, scale);
        const ScopedTextScale started(start);
        AppRun run;
        run.preferences->setString("tq.locale", utf8(language));
        QVERIFY(run.signIn());
        const QStringList lines = {QStringLiteral("নুসরাত জাহান replied to your post"),
            QStringLiteral("مسجد النور updated its jamaat times"),
            QStringLiteral("Amina Rahman আপনার পোস্টে উত্তর দিয়েছেন"),
            QStringLiteral("Amina Rahman ردّت على منشورك")};
        const auto place = [&run, &lines](const QString& name) {
            auto* column = new QWidget(run.root());
            column->setObjectName(name);
            auto* layout = new QVBoxLayout(column);
            for (const QString& line : lines) {
                auto* label = new QLabel(line, column);
                label->setWordWrap(true);
                layout->addWidget(label);
            }
            column->setFixedWidth(180);
            column->show();
            return column;
        };
        QWidget* shown = place(QStringLiteral("mixed"));
        settleViews(run.window);
        TextScale::instance().setFactorNow(2.0);
        settleViews(run.window);
        TextScale::instance().setFactorNow(scale);
        settleViews(run.window);
        QWidget* made = place(QStringLiteral("mixed"));
        settleViews(run.window);
        for (QWidget* column : {shown, made})
            column->resize(180, column->sizeHint().height());
        AppRun::turns();
        const Measures fresh = measure(*made);
        QCOMPARE(fresh.size(), lines.size());
        const QStringList differ = differences(measure(*shown), fresh);
        for (const QString& line : differ)
            qWarning().noquote() << line;
        QVERIFY2(differ.isEmpty(), "mixed lines differ from lines made at the new size");
    }

    // A citation's passages and small lines, shown through a change, measure as one made at the
    // new size.
    void aCitationFollowsAChangedTextSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::newRow("english, double") << "en" << 2.0;
        QTest::newRow("arabic, double") << "ar" << 2.0;
        QTest::newRow("bengali, one and a half") << "bn" << 1.5;
    }
    void aCitationFollowsAChangedTextSize()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        AppRun run;
        run.preferences->setString("tq.locale", utf8(language));
        QVERIFY(run.signIn());
        const auto place = [&run] {
            auto* citation = new QuranPostCitation(passage(), Json::object(), run.root());
            citation->show();
            return citation;
        };
        // Laid out as a column of the feed lays it out: at its width, as high as it asks, and
        // asked again once its text has followed the width (a word too long for a line is cut
        // for the width the text is given).
        const auto fit = [](QWidget* citation) {
            for (int pass = 0; pass < 2; ++pass) {
                citation->resize(420, citation->heightForWidth(420));
                AppRun::turns();
            }
        };
        QuranPostCitation* shown = place();
        settleViews(run.window);
        {
            const ScopedTextScale twice(2.0);
            settleViews(run.window);
            TextScale::instance().setFactorNow(scale);
            settleViews(run.window);
            QuranPostCitation* made = place();
            settleViews(run.window);
            fit(made);
            fit(shown);
            const Measures fresh = measure(*made);
            QVERIFY(fresh.size() >= 5);
            const QStringList differ = differences(measure(*shown), fresh);
            for (const QString& line : differ)
                qWarning().noquote() << line;
            QVERIFY2(differ.isEmpty(), "the citation differs from one made at the new size");
        }
    }

    // The protection page's mode buttons, shown through a change from normal to double text,
    // stand as wide and as tall as on a page opened at double: the chosen one's bolder label
    // keeps every letter.
    void protectionModesFollowAChangedTextSize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "en";
        QTest::newRow("arabic") << "ar";
        QTest::newRow("bengali") << "bn";
    }
    void protectionModesFollowAChangedTextSize()
    {
        QFETCH(QString, language);
        QMap<QString, QSize> fresh;
        {
            const ScopedTextScale started(2.0);
            Window window(language, 1280);
            QVERIFY(window.ok);
            QVERIFY(openProtection(window.run));
            fresh = modeSizes(window.run);
        }
        const ScopedTextScale started(1.0);
        Window window(language, 1280);
        QVERIFY(window.ok);
        QVERIFY(openProtection(window.run));
        const QMap<QString, QSize> before = modeSizes(window.run);
        TextScale::instance().setFactorNow(2.0);
        settleViews(window.run.window);
        QCOMPARE(fresh.size(), 3);
        QVERIFY(before != fresh);
        QCOMPARE(modeSizes(window.run), fresh);
    }
};

QTEST_MAIN(LiveTextSizeTest)
#include "live_text_size_test.moc"

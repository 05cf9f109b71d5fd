// A Bengali or Arabic reader meets no English: every page and panel of the application, opened
// against the demo service in each language, looks up no text that lacks a rendering, and shows
// no Latin letters beyond what the service sent and the few names that stay as they are. Every
// text stands out from what it is drawn on, in each palette, also after the palette changes
// under a page already shown.
//
// Set TAVRIN_MISSED_TEXTS to a file name to have, for each walk, every missed text written to
// that name plus the walk's language and width, one a line, with where it was met after a tab;
// then the texts shown in Latin letters, those that show a number of ours in Latin digits, and
// the views visited.

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/missed_texts.h"
#include "core/number_format.h"
#include "core/protection/catalogue.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/contrast.h"
#include "support/page_walk.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>

namespace {

// Texts that stay in Latin letters, each with its reason: in every language, or only in the one
// named. Matched as whole texts (a missed lookup) or as words inside a shown text.
struct Kept
{
    const char* text;
    const char* language; // "" for every language
    const char* reason;
};
// Texts kept only where they stand alone: as a word of a sentence they would be English.
const Kept keptAlone[] = {
    {"EN", "", "the sign-in page's language picker names English so, each language by its own name"},
    {"English", "", "the language menus name each language by its own name, in its own script"},
};
const Kept keptTexts[] = {
    {"Tavrin", "", "the product's name, kept as it is by the translation tables"},
    {"Zezud", "", "the community's name, kept as it is by the translation tables"},
    {"Windows", "", "the operating system's name"},
    {"Facebook", "", "a service's name (sharing, and a protection category)"},
    {"Messenger", "", "a service's name in a protection category"},
    {"Instagram", "", "a service's name in a protection category"},
    {"Threads", "", "a service's name in a protection category"},
    {"TikTok", "", "a service's name in a protection category"},
    {"YouTube", "", "a service's name in a protection category"},
    {"Snapchat", "", "a service's name in a protection category"},
    {"X", "", "a service's name in a protection category"},
    {"example.com", "", "the example address of the protection page's site field"},
    {"QR", "", "the kind of code, kept in Latin letters by the message catalogue"},
    {"MUIS", "", "the Singapore authority's initials, kept by the tables' name of its method"},
    {"JPG", "", "a file format's name"},
    {"MB", "bn", "Bengali writes the unit so, as the translation tables' Bengali renderings do"},
    {"KB", "bn", "Bengali writes the unit so, as the translation tables' Bengali renderings do"},
    {"AM", "bn", "times are written by ICU in the interface's locale, whose Bengali day periods are so"},
    {"PM", "bn", "times are written by ICU in the interface's locale, whose Bengali day periods are so"},
    // The protection copy's Bengali keeps these English words as they are.
    {"Filter", "bn", "kept English in the protection copy's Bengali"},
    {"browser", "bn", "kept English in the protection copy's Bengali"},
    {"app", "bn", "kept English in the protection copy's Bengali"},
    {"lock", "bn", "kept English in the protection copy's Bengali"},
    {"account", "bn", "kept English in the protection copy's Bengali"},
};

bool keptIn(const Kept* list, std::size_t size, const QString& text, const QString& language)
{
    return std::any_of(list, list + size, [&](const Kept& k) {
        return text == QLatin1String(k.text)
            && (!*k.language || language == QLatin1String(k.language));
    });
}

// A word kept inside any text.
bool kept(const QString& text, const QString& language)
{
    return keptIn(keptTexts, std::size(keptTexts), text, language);
}

// A whole text kept.
bool keptWhole(const QString& text, const QString& language)
{
    return kept(text, language) || keptIn(keptAlone, std::size(keptAlone), text, language);
}

// Views whose texts are shown as the application's data holds them, untranslated: the notice
// documents (privacy, terms, help); and the focus timer's countdown, in ASCII digits in every
// language.
const char* const untranslatedViews[] = {"native-notice-blocks", "countdown"};

bool insideUntranslated(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        // The file dialog's own words are the platform's: on the desktop it is the system's
        // dialog in the system's language; only its title is ours (checked below).
        if (widget->parentWidget() && qobject_cast<const QFileDialog*>(widget->parentWidget()))
            return true;
        for (const char* name : untranslatedViews) {
            if (widget->objectName() == QLatin1String(name))
                return true;
        }
    }
    return false;
}

// Every text of a JSON document, at any depth.
void collectTexts(const Json& value, QSet<QString>& into)
{
    if (value.is_string()) {
        const QString text = qstr(value.get<std::string>()).trimmed();
        if (!text.isEmpty())
            into.insert(text);
    } else if (value.is_array() || value.is_object()) {
        for (const Json& item : value)
            collectTexts(item, into);
    }
}

// What the service sent: a reply filter that keeps every text of every JSON reply.
struct ServiceTexts
{
    QSet<QString> texts;
    // Longest first, so a value is taken out of a shown text before a part of it.
    QStringList ordered() const
    {
        QStringList list(texts.begin(), texts.end());
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        return list;
    }
};

// Values shown as they stand beside the service's: the references of the built-in protection
// categories' evidence ("Quran 17:32"), written before their meaning in every language.
void addShownAsTheyStand(ServiceTexts& service)
{
    for (const Category& category : builtInCatalogue()) {
        for (const Evidence& evidence : category.evidence())
            service.texts.insert(qstr(evidence.reference));
    }
}

FakeReplyFilter keeping(ServiceTexts& service)
{
    addShownAsTheyStand(service);
    return [&service](const FakeRequest&, FakeReply reply) {
        if (const std::optional<Json> body = parseJson(reply.body))
            collectTexts(*body, service.texts);
        return reply;
    };
}

bool hasLatinLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

QString plainText(const QLabel& label)
{
    if (label.textFormat() == Qt::PlainText
        || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text())))
        return label.text();
    return QTextDocumentFragment::fromHtml(label.text()).toPlainText();
}

// The texts a reader sees below `root`: labels, buttons, hints of empty fields, the items of
// choice lists, group and tab titles, tool tips, and the titles of open dialogs.
QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    const auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible() || insideUntranslated(widget))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(plainText(*label));
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
        else if (const auto* line = qobject_cast<const QLineEdit*>(widget))
            add(line->placeholderText());
        else if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
            add(edit->placeholderText());
        else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
            add(plain->placeholderText());
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        }
        add(widget->toolTip());
        if (qobject_cast<const QDialog*>(widget))
            add(widget->windowTitle());
    }
    return texts;
}

// `text` without each whole-word occurrence of `value` ("JP" is no part of "JPG").
void takeOut(QString& text, const QString& value)
{
    const auto wordy = [](QChar c) { return c.isLetterOrNumber(); };
    qsizetype from = 0;
    while ((from = text.indexOf(value, from)) >= 0) {
        const qsizetype end = from + value.size();
        const bool whole = (from == 0 || !wordy(text[from - 1]) || !wordy(value.front()))
            && (end == text.size() || !wordy(text[end]) || !wordy(value.back()));
        if (!whole) {
            ++from;
            continue;
        }
        text.replace(from, value.size(), QStringLiteral(" "));
        ++from;
    }
}

constexpr qsizetype shortValue = 4;

// What is left of a shown text in Latin letters once the service's texts and the kept names are
// taken out of it; empty when nothing is.
QString latinLeft(QString text, const QStringList& service, const QString& language)
{
    if (!hasLatinLetter(text) || keptWhole(text.trimmed(), language))
        return {};
    // A short service value ("PM", a country's code) stands for itself only on a line of its
    // own: inside a sentence it is as likely a word of ours.
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeIf([&](const QString& line) {
        const QString alone = line.trimmed();
        return alone.size() < shortValue && service.contains(alone);
    });
    text = lines.join(QLatin1Char('\n'));
    for (const QString& value : service) {
        if (value.size() < shortValue)
            continue;
        if (text.contains(value))
            takeOut(text, value);
        // A reference or date of the service's is written in the reader's digits. Worked out once
        // a value and language: a walk asks it of every service text for every text it sees.
        static QHash<QString, QString> written;
        const QString cacheKey = language + QLatin1Char('\n') + value;
        auto found = written.constFind(cacheKey);
        if (found == written.constEnd())
            found = written.insert(cacheKey, leftToRightDigits(value, language));
        const QString& localised = *found;
        if (localised != value && text.contains(localised))
            takeOut(text, localised);
    }
    // A service text cut short to fit ("Amina Rahm…"): its visible start is the service's.
    static const QRegularExpression cut(QStringLiteral("([^\\n·]*)…"));
    for (const QRegularExpressionMatch& match : cut.globalMatch(text)) {
        const QString start = match.captured(1).trimmed();
        if (start.size() >= 3 && std::any_of(service.begin(), service.end(),
                                     [&](const QString& v) { return v.startsWith(start); }))
            takeOut(text, start);
    }
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z'’.\\-]*"));
    QStringList left;
    for (const QRegularExpressionMatch& match : word.globalMatch(text)) {
        QString found = match.captured();
        while (found.endsWith(QLatin1Char('.')) || found.endsWith(QLatin1Char('-')))
            found.chop(1);
        if (!kept(found, language))
            left << found;
    }
    return left.isEmpty() ? QString() : text.simplified();
}

// Numbers that keep their Latin digits in every language, each with its reason.
const Kept keptNumbers[] = {
    {"127.0.0.1", "", "the filter's test address, an address the reader types as it stands"},
};

// What is left of a shown text in Latin digits once the service's texts and the kept numbers are
// taken out of it; empty when nothing is. The interface writes its own numbers in the reader's
// digits; only what the service sent (a name, a handle, a time it wrote) may keep the Latin ones.
QString latinDigitsLeft(QString text, const QStringList& service, const QString& language)
{
    static const QRegularExpression latinDigit(QStringLiteral("[0-9]"));
    if (!text.contains(latinDigit))
        return {};
    for (const QString& value : service) {
        if (value.contains(latinDigit) && text.contains(value))
            takeOut(text, value);
    }
    for (const Kept& number : keptNumbers) {
        if (!*number.language || language == QLatin1String(number.language))
            takeOut(text, QString::fromUtf8(number.text));
    }
    return text.contains(latinDigit) ? text.simplified() : QString();
}

// What a walk found: missed lookups and shown Latin texts, each with where it was met.
struct Findings
{
    QStringList missed;      // "<text>\t<where> (<source>)"
    QStringList shownLatin;  // "<where>: <text>"
    QStringList latinDigits; // "<where>: <text>"
    QStringList visited;
    QSet<QString> missedSeen;
    QSet<QString> shownSeen;

    // What a settled view gave: the misses of its lookups and the Latin it shows.
    void record(const QString& where, const QWidget& window, const ServiceTexts& service)
    {
        AppRun::turns();
        takeMisses(where, service);
        scan(where, window, service);
        visited << where;
    }

    void takeMisses(const QString& where, const ServiceTexts& service)
    {
        for (const MissedText& missed : takeMissedTexts()) {
            if (keptWhole(missed.text, missed.language)
                || service.texts.contains(missed.text.trimmed()))
                continue;
            if (missedSeen.contains(missed.text))
                continue;
            missedSeen.insert(missed.text);
            this->missed << missed.text + QLatin1Char('\t') + where + QStringLiteral(" (")
                    + missed.source + QLatin1Char(')');
        }
    }

    void scan(const QString& where, const QWidget& window, const ServiceTexts& service)
    {
        const QStringList ordered = service.ordered();
        QStringList texts = shownTexts(window);
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible())
                texts += shownTexts(*top);
        }
        for (const QString& text : texts) {
            if (shownSeen.contains(text))
                continue;
            const bool letters = !latinLeft(text, ordered, interfaceLanguage()).isEmpty();
            const bool digits = !latinDigitsLeft(text, ordered, interfaceLanguage()).isEmpty();
            if (!letters && !digits)
                continue;
            shownSeen.insert(text);
            if (letters)
                shownLatin << where + QStringLiteral(": ") + text;
            if (digits)
                latinDigits << where + QStringLiteral(": ") + text;
        }
    }

    void write(const QString& language) const
    {
        const QByteArray path = qgetenv("TAVRIN_MISSED_TEXTS");
        if (path.isEmpty())
            return;
        QFile file(QString::fromLocal8Bit(path) + QLatin1Char('.') + language);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        for (const QString& line : missed)
            file.write(line.toUtf8() + '\n');
        for (const QString& line : shownLatin)
            file.write("#shown\t" + line.toUtf8() + '\n');
        for (const QString& line : latinDigits)
            file.write("#digits\t" + line.toUtf8() + '\n');
        for (const QString& line : visited)
            file.write("#visited\t" + line.toUtf8() + '\n');
    }
};

} // namespace

class TranslationCoverageTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { setInterfaceLanguage(QStringLiteral("en")); }
    void cleanup()
    {
        recordMissedTexts(false);
        takeMissedTexts();
        setInterfaceLanguage(QStringLiteral("en"));
    }

    // CTest runs each walk, and the other functions, as named in translation_coverage.cmake.
    void theRecordNotesOnlyMissesWhileOn();
    void theScanFlagsOnlyStrayLatinText_data();
    void theScanFlagsOnlyStrayLatinText();
    void theScanFlagsOnlyOurOwnLatinDigits_data();
    void theScanFlagsOnlyOurOwnLatinDigits();
    void everyPageReadsInTheInterfaceLanguage_data();
    void everyPageReadsInTheInterfaceLanguage();
    void profileCompletionReadsInTheInterfaceLanguage_data();
    void profileCompletionReadsInTheInterfaceLanguage();
};

void TranslationCoverageTest::theRecordNotesOnlyMissesWhileOn()
{
    const QString absent = QStringLiteral("A text no table holds");
    setInterfaceLanguage(QStringLiteral("bn"));
    ::tr(absent);
    QVERIFY(takeMissedTexts().empty());

    recordMissedTexts(true);
    ::tr(QStringLiteral("Save"));
    ::tr(absent);
    ::tr(absent);
    translate(absent, QStringLiteral("en"));
    translate(QStringLiteral("Another absent text"), QStringLiteral("ar"));
    ft("no.such.key");
    const std::vector<MissedText> expected = {
        {QStringLiteral("tr"), QStringLiteral("bn"), absent},
        {QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("Another absent text")},
        {QStringLiteral("catalogue"), QStringLiteral("bn"), QStringLiteral("no.such.key")},
    };
    QCOMPARE(takeMissedTexts(), expected);
    QVERIFY(takeMissedTexts().empty());

    recordMissedTexts(false);
    ::tr(absent);
    QVERIFY(takeMissedTexts().empty());
}

void TranslationCoverageTest::theScanFlagsOnlyStrayLatinText_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("service");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("flagged");
    const QStringList none;
    QTest::newRow("bengali") << QStringLiteral("সেটিংস") << none << "bn" << false;
    QTest::newRow("english") << QStringLiteral("Settings") << none << "bn" << true;
    QTest::newRow("english in arabic") << QStringLiteral("حفظ Settings") << none << "ar" << true;
    QTest::newRow("a service name")
        << QStringLiteral("Amina Rahman · ২ ঘণ্টা") << QStringList{QStringLiteral("Amina Rahman")}
        << "bn" << false;
    QTest::newRow("a service name cut short")
        << QStringLiteral("Amina Rahm…") << QStringList{QStringLiteral("Amina Rahman")} << "ar"
        << false;
    QTest::newRow("a service value inside a word")
        << QStringLiteral("JPEG সংরক্ষণ") << QStringList{QStringLiteral("JP")} << "bn" << true;
    QTest::newRow("a kept name beside a service value")
        << QStringLiteral("JPG সংরক্ষণ করুন") << QStringList{QStringLiteral("JP")} << "bn" << false;
    QTest::newRow("a short service value inside a text")
        << QStringLiteral("৫:১৪ PM") << QStringList{QStringLiteral("PM")} << "ar" << true;
    QTest::newRow("a short service value on a line of its own")
        << QStringLiteral("বাংলাদেশ\nBD") << QStringList{QStringLiteral("BD")} << "bn" << false;
    QTest::newRow("a service text is not a part of another")
        << QStringLiteral("Oldest first") << QStringList{QStringLiteral("first post")} << "ar"
        << true;
    QTest::newRow("a word kept in bengali only, in bengali")
        << QStringLiteral("পরবর্তী lock") << none << "bn" << false;
    QTest::newRow("a word kept in bengali only, in arabic")
        << QStringLiteral("القفل lock") << none << "ar" << true;
    QTest::newRow("a language by its own name") << QStringLiteral("English") << none << "ar"
                                                << false;
    QTest::newRow("a kept name inside a sentence")
        << QStringLiteral("English ভাষা") << none << "bn" << true;
    QTest::newRow("the product's name") << QStringLiteral("Tavrin-এর পরামর্শ") << none << "bn"
                                        << false;
    QTest::newRow("digits and signs") << QStringLiteral("১২ / ৩০ · 127.0.0.1") << none << "bn"
                                      << false;
}

void TranslationCoverageTest::theScanFlagsOnlyStrayLatinText()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, service);
    QFETCH(QString, language);
    QFETCH(bool, flagged);
    QCOMPARE(!latinLeft(shown, service, language).isEmpty(), flagged);
}

void TranslationCoverageTest::theScanFlagsOnlyOurOwnLatinDigits_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("service");
    QTest::addColumn<bool>("flagged");
    const QStringList none;
    QTest::newRow("arabic digits") << QString::fromUtf8("آل عمران – ٣:١٩٠") << none << false;
    QTest::newRow("a reference of ours") << QStringLiteral("Al-Ikhlas – 112:1-4") << none << true;
    QTest::newRow("a counter") << QStringLiteral("0/4000") << none << true;
    QTest::newRow("the service's own")
        << QString::fromUtf8("أمينة 99 · ١٢") << QStringList{QStringLiteral("أمينة 99")} << false;
    QTest::newRow("a digit beside the service's")
        << QString::fromUtf8("أمينة 99 · 12") << QStringList{QStringLiteral("أمينة 99")} << true;
    QTest::newRow("the test address") << QString::fromUtf8("العنوان 127.0.0.1") << none << false;
}

void TranslationCoverageTest::theScanFlagsOnlyOurOwnLatinDigits()
{
    QFETCH(QString, shown);
    QFETCH(QStringList, service);
    QFETCH(bool, flagged);
    QCOMPARE(!latinDigitsLeft(shown, service, QStringLiteral("ar")).isEmpty(), flagged);
}

void TranslationCoverageTest::everyPageReadsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Each walk in a palette of its own, and its pages also in a palette of the other brightness
    // taken while they are shown (green's narrow one is the phone theme).
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("parts");
    // The wide walks pass more views: each in two parts that run side by side.
    for (const int part : {1, 2}) {
        QTest::addRow("bengali, wide, part %d", part) << QStringLiteral("bn") << 1280 << "peach"
                                                      << "dark" << part << 2;
        QTest::addRow("arabic, wide, part %d", part) << QStringLiteral("ar") << 1280 << "dark"
                                                     << "blue" << part << 2;
    }
    QTest::newRow("bengali, narrow") << QStringLiteral("bn") << 600 << "blue"
                                     << "dark" << 1 << 1;
    QTest::newRow("arabic, narrow") << QStringLiteral("ar") << 600 << "green"
                                    << "dark" << 1 << 1;
}

void TranslationCoverageTest::everyPageReadsInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(QString, palette);
    QFETCH(QString, other);
    QFETCH(int, part);
    QFETCH(int, parts);

    ServiceTexts service;
    Findings findings;
    QStringList faint;
    // The application's own call deadline: the walk is about what pages show, and many views
    // loading at once on a loaded machine take longer than the fixture's short one.
    AppRun run(true, ApiOptions().deadline, {width, 800});
    DemoService demo(run.fake);
    run.fake.setReplyFilter(keeping(service));
    run.preferences->setString("tq.locale", utf8(language));
    recordMissedTexts(true);
    QVERIFY(run.start());

    QString shownPalette = QStringLiteral("green");
    const auto look = [&](const QString& where) {
        QTRY_VERIFY2(nothingLoading(run.window), qPrintable(where));
        findings.record(where, run.window, service);
        for (const QString& text : faintTexts(run.window))
            faint << QStringLiteral("%1 (%2): %3").arg(where, shownPalette, text);
    };
    // The palette changed in place, under whatever is shown; done when its fade is.
    const auto choosePalette = [&](const QString& key) {
        run.app->controller().choosePalette(key);
        shownPalette = key;
        QTRY_VERIFY(run.paletteSettled());
        AppRun::turns();
    };

    walkEveryPage(run, {look, choosePalette, palette, other, {}, part - 1, parts});
    if (QTest::currentTestFailed())
        return;

    recordMissedTexts(false);
    findings.write(language + QLatin1Char('.') + QString::number(width)
        + (parts > 1 ? QStringLiteral(".part%1").arg(part) : QString()));
    QVERIFY2(findings.visited.size() >= 8, qPrintable(findings.visited.join(QStringLiteral(", "))));
    QVERIFY2(findings.missed.isEmpty(),
        qPrintable(QStringLiteral("No rendering:\n") + findings.missed.join(QLatin1Char('\n'))));
    QVERIFY2(findings.shownLatin.isEmpty(),
        qPrintable(QStringLiteral("Shown in Latin letters:\n")
            + findings.shownLatin.join(QLatin1Char('\n'))));
    QVERIFY2(findings.latinDigits.isEmpty(),
        qPrintable(QStringLiteral("Our own numbers in Latin digits:\n")
            + findings.latinDigits.join(QLatin1Char('\n'))));
    faint.removeDuplicates();
    QVERIFY2(faint.isEmpty(),
        qPrintable(QStringLiteral("Too faint to read:\n") + faint.join(QLatin1Char('\n'))));
}

void TranslationCoverageTest::profileCompletionReadsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("bengali") << QStringLiteral("bn");
    QTest::newRow("arabic") << QStringLiteral("ar");
}

void TranslationCoverageTest::profileCompletionReadsInTheInterfaceLanguage()
{
    QFETCH(QString, language);

    ServiceTexts service;
    Findings findings;
    AppRun run;
    DemoOptions options;
    options.profileIncomplete = true;
    DemoService demo(run.fake, options);
    run.fake.setReplyFilter(keeping(service));
    run.preferences->setString("tq.locale", utf8(language));
    recordMissedTexts(true);
    QVERIFY(run.start());
    QVERIFY(settle(run.app->controller().login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok());
    const auto look = [&](const QString& where) {
        QTRY_VERIFY2(nothingLoading(run.window), qPrintable(where));
        findings.record(where, run.window, service);
    };

    QTRY_VERIFY(run.shown(QStringLiteral("completion-country")));
    QTRY_VERIFY(run.shown(QStringLiteral("completion-country"))->isEnabled());
    look(QStringLiteral("profile completion"));
    run.click(QStringLiteral("completion-country"));
    QTRY_VERIFY(run.shown(QStringLiteral("country-BD")));
    look(QStringLiteral("country picker"));

    // The country names are the service's own words: shown and found as they come, in every
    // interface language, beside the page's translated texts.
    const QString bangladesh = QStringLiteral("Bangladesh");
    const auto firstLine = [&](const QString& name) {
        auto* row = run.shown<QAbstractButton>(name);
        return row ? row->text().section(QLatin1Char('\n'), 0, 0) : QStringLiteral("<none>");
    };
    QCOMPARE(firstLine(QStringLiteral("country-BD")), bangladesh);
    for (const QString& query : {QStringLiteral("bangla"), QStringLiteral("BD")}) {
        auto* field = run.shown<QLineEdit>(QStringLiteral("country-picker-search"));
        QVERIFY(field);
        field->setText(query);
        QTRY_VERIFY2(run.shown(QStringLiteral("country-BD")), qPrintable(query));
        QTRY_VERIFY2(!run.shown(QStringLiteral("country-SA")), qPrintable(query));
    }
    run.click(QStringLiteral("country-BD"));
    QTRY_COMPARE(run.shown<QAbstractButton>(QStringLiteral("completion-country"))->text(),
        bangladesh);
    look(QStringLiteral("profile completion, a country chosen"));

    recordMissedTexts(false);
    findings.write(language + QStringLiteral(".completion"));
    QVERIFY2(findings.missed.isEmpty(),
        qPrintable(QStringLiteral("No rendering:\n") + findings.missed.join(QLatin1Char('\n'))));
    QVERIFY2(findings.shownLatin.isEmpty(),
        qPrintable(QStringLiteral("Shown in Latin letters:\n")
            + findings.shownLatin.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TranslationCoverageTest)
#include "translation_coverage_test.moc"

// Every page and panel fits the window it is shown in: opened against the demo service in
// English, Bengali and Arabic, on a phone-wide window, on the narrowest window the phone's layout
// takes at the text size and on a window 700 wide beside the full rail, at each text size,
// nothing reaches past the window or the sheet, panel or dialog it stands in, no column is wider
// than the view it scrolls up and down in, no item of a row that scrolls sideways is wider than
// the row's view, and no text is cut at an edge without an ellipsis.
//
// In English at the first text size, at each view, every text box also takes a paste with nothing
// to paste (as from a desktop's empty clipboard) and keeps its text.
//
// Set TAVRIN_FIT_FINDINGS to a file name to have each finding appended to it, one a line, with
// the walk's language, width and text size and where the walk met it.

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/navigator.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/empty_paste.h"
#include "support/fit_check.h"
#include "support/page_walk.h"
#include "support/scoped_text_scale.h"
#include "support/shown.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The narrowest window the phone's walk is taken at, at each text size: the least width the
// window takes at that size, so that no width it takes cuts what it shows.
struct Narrowest
{
    double textSize;
    int width;
};
constexpr Narrowest narrowest[] = {{1.0, 360}, {1.5, 540}, {2.0, 600}};

// A window of the size `size` that holds one fixture case: what the check must find in it, or
// nothing.
struct Fixture
{
    std::unique_ptr<QWidget> window;
    QSize size;
};

// A column that scrolls up and down, as pages scroll, holding `content`.
QScrollArea* column(QWidget* parent, QWidget* content)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("column"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

Fixture fixture(const QString& kind)
{
    Fixture made{std::make_unique<QWidget>(), {400, 300}};
    QWidget* window = made.window.get();
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
    if (kind == QLatin1String("fitting")) {
        auto* text = new QLabel(QStringLiteral("Short"), window);
        text->setObjectName(QStringLiteral("short-text"));
        box->addWidget(text);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (int row = 0; row < 40; ++row)
            rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(row)));
        box->addWidget(column(window, content));
    } else if (kind == QLatin1String("placed past the window")) {
        auto* wide = new QWidget(window);
        wide->setObjectName(QStringLiteral("wide-card"));
        wide->setGeometry(300, 10, 150, 40);
    } else if (kind == QLatin1String("a column wider than its view")) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("wide-column"));
        content->setMinimumWidth(476);
        box->addWidget(column(window, content));
    } else if (kind == QLatin1String("a column scrolled down")) {
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (int row = 0; row < 60; ++row)
            rows->addWidget(new QLabel(QStringLiteral("Row %1").arg(row)));
        QScrollArea* area = column(window, content);
        box->addWidget(area);
        window->show();
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    } else if (kind == QLatin1String("a row that scrolls sideways")) {
        auto* row = new QScrollArea(window);
        row->setObjectName(QStringLiteral("stories-row"));
        row->setWidgetResizable(true);
        auto* strip = new QWidget;
        strip->setMinimumWidth(900);
        row->setWidget(strip);
        box->addWidget(row);
    } else if (kind == QLatin1String("an item wider than its sideways row")) {
        auto* row = new QScrollArea(window);
        row->setObjectName(QStringLiteral("other-salah-carousel"));
        row->setFrameShape(QFrame::NoFrame);
        row->setWidgetResizable(true);
        auto* strip = new QWidget;
        auto* items = new QHBoxLayout(strip);
        items->setContentsMargins(0, 0, 0, 0);
        for (const int width : {500, 200}) {
            auto* item = new QWidget;
            item->setObjectName(QStringLiteral("card-%1").arg(width));
            item->setFixedSize(width, 100);
            items->addWidget(item);
        }
        row->setWidget(strip);
        box->addWidget(row);
    } else if (kind == QLatin1String("hidden past the window")) {
        auto* hidden = new QWidget(window);
        hidden->setGeometry(380, 10, 150, 40);
        hidden->hide();
    } else if (kind == QLatin1String("a label cut without an ellipsis")) {
        auto* row = new QHBoxLayout;
        auto* text = new QLabel(QStringLiteral("A title far too long to stand whole in its row"));
        text->setObjectName(QStringLiteral("cut-title"));
        text->setMinimumWidth(10);
        text->setMaximumWidth(60);
        row->addWidget(text);
        row->addStretch();
        box->addLayout(row);
    } else if (kind == QLatin1String("a button cut at both ends")) {
        auto* button = new QPushButton(QStringLiteral("Search the references"), window);
        button->setObjectName(QStringLiteral("cut-button"));
        button->setGeometry(10, 10, 40, 30);
    } else if (kind == QLatin1String("past its sheet")) {
        auto* sheet = new QWidget(window);
        sheet->setObjectName(QStringLiteral("navigator-sheet"));
        sheet->setGeometry(50, 100, 300, 200);
        auto* preview = new QWidget(sheet);
        preview->setObjectName(QStringLiteral("preview"));
        preview->setGeometry(20, 20, 300, 40);
    } else if (kind == QLatin1String("a squeezed row")) {
        auto* holder = new QWidget(window);
        holder->setObjectName(QStringLiteral("chip-row"));
        auto* row = new QHBoxLayout(holder);
        // Placed by hand, as the navigator places its frames: nothing holds it to its least size.
        row->setSizeConstraint(QLayout::SetNoConstraint);
        for (int chip = 0; chip < 3; ++chip) {
            auto* part = new QWidget;
            part->setMinimumWidth(100);
            row->addWidget(part);
        }
        holder->setGeometry(10, 10, 200, 40);
    } else if (kind == QLatin1String("a window grown past its size")) {
        auto* wide = new QWidget(window);
        wide->setObjectName(QStringLiteral("wide-form"));
        wide->setMinimumWidth(520);
        box->addWidget(wide);
    }
    made.window->resize(made.size);
    made.window->show();
    return made;
}

} // namespace

class PageFitTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { setInterfaceLanguage(QStringLiteral("en")); }
    void theCheckFindsWhatDoesNotFit_data();
    void theCheckFindsWhatDoesNotFit();
    void theWindowTakesNoWidthLeftUnwalked_data();
    void theWindowTakesNoWidthLeftUnwalked();
    void everyPageFitsItsWindow_data();
    void everyPageFitsItsWindow();
};

void PageFitTest::theCheckFindsWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("kind");
    // What the one finding names and says; empty when nothing may be found.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("finding");
    QTest::newRow("fitting") << "fitting" << QString() << QString();
    QTest::newRow("placed past the window")
        << "placed past the window" << "wide-card" << "50 px past the window";
    QTest::newRow("a column wider than its view")
        << "a column wider than its view" << "column" << "contents are 76 px wider than its view";
    QTest::newRow("a column scrolled down") << "a column scrolled down" << QString() << QString();
    QTest::newRow("a row that scrolls sideways")
        << "a row that scrolls sideways" << QString() << QString();
    QTest::newRow("an item wider than its sideways row")
        << "an item wider than its sideways row" << "card-500"
        << "100 px wider than the view of other-salah-carousel";
    QTest::newRow("hidden past the window") << "hidden past the window" << QString() << QString();
    QTest::newRow("a label cut without an ellipsis")
        << "a label cut without an ellipsis" << "cut-title" << "cut by";
    QTest::newRow("a button cut at both ends")
        << "a button cut at both ends" << "cut-button" << "cut by";
    QTest::newRow("past its sheet")
        << "past its sheet" << "preview" << "20 px past navigator-sheet";
    QTest::newRow("a squeezed row") << "a squeezed row" << "chip-row" << "narrower than its parts";
    QTest::newRow("a window grown past its size")
        << "a window grown past its size" << "window" << "grew to 520x300 from 400x300";
}

void PageFitTest::theCheckFindsWhatDoesNotFit()
{
    QFETCH(QString, kind);
    QFETCH(QString, widget);
    QFETCH(QString, finding);
    const Fixture made = fixture(kind);
    QVERIFY(QTest::qWaitForWindowExposed(made.window.get()));
    const QStringList found = overhangs(made.window.get(), made.size);
    if (widget.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(found.size() == 1, qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY2(found.front().contains(widget), qPrintable(found.front()));
    QVERIFY2(found.front().contains(finding), qPrintable(found.front()));
}

void PageFitTest::everyPageFitsItsWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("textSize");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("parts");
    // At 600 the phone's layout; at 700 the desktop's, beside the full rail, which passes more
    // views, each holding more. Each walk in parts, each within a slow, busy machine's limit on
    // one test: every part opens every view it passes through, so more parts cost more in all.
    for (const char* language : {"en", "bn", "ar"}) {
        for (const int width : {600, 700}) {
            const int parts = width == 700 ? 3 : 2;
            for (const double size : {1.0, 1.5, 2.0}) {
                for (int part = 1; part <= parts; ++part) {
                    QTest::addRow("%s, %d, size %s, part %d", language, width,
                        qPrintable(QString::number(size)), part)
                        << QString::fromLatin1(language) << width << size << part << parts;
                }
            }
        }
        // The phone's walk again at the least width the window takes at each text size, where
        // that is narrower than 600.
        for (const Narrowest& least : narrowest) {
            if (least.width >= 600)
                continue;
            for (int part = 1; part <= 2; ++part) {
                QTest::addRow("%s, %d, size %s, part %d", language, least.width,
                    qPrintable(QString::number(least.textSize)), part)
                    << QString::fromLatin1(language) << least.width << least.textSize << part << 2;
            }
        }
    }
}

void PageFitTest::theWindowTakesNoWidthLeftUnwalked_data()
{
    QTest::addColumn<double>("textSize");
    QTest::addColumn<int>("width");
    for (const Narrowest& least : narrowest)
        QTest::addRow("size %s", qPrintable(QString::number(least.textSize)))
            << least.textSize << least.width;
}

void PageFitTest::theWindowTakesNoWidthLeftUnwalked()
{
    QFETCH(double, textSize);
    QFETCH(int, width);
    AppRun run(true, ApiOptions().deadline, {1280, 800});
    QVERIFY(run.start());
    // Changed under the running window, as the desktop changes it: the least width follows.
    const ScopedTextScale scale(textSize);
    AppRun::turns();
    // Narrowed as far as it goes, the window stands at the narrowest width the walk fits the
    // pages in at this text size, still in the phone's layout.
    run.window.resize(100, 800);
    AppRun::turns();
    QCOMPARE(run.window.width(), width);
    QVERIFY(run.root()->phoneThemed());
}

void PageFitTest::everyPageFitsItsWindow()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(double, textSize);
    QFETCH(int, part);
    QFETCH(int, parts);

    const ScopedTextScale scale(textSize);
    const QSize size(width, 800);
    // The application's own call deadline: the walk is about what pages show, and many views
    // loading at once on a loaded machine take longer than the fixture's short one.
    AppRun run(true, ApiOptions().deadline, size);
    DemoService demo(run.fake);
    run.preferences->setString("tq.locale", utf8(language));
    QVERIFY(run.start());

    // Each finding once, with the first view it was met in and how many more: a column too
    // wide under a panel is met again at each view opened over it.
    QStringList findings;
    QStringList firstMet;
    QList<int> metAgain;
    int looked = 0;
    // The boxes are the same at any text size and in any language: one walk in each layout is
    // enough.
    const bool paste = language == QLatin1String("en") && textSize == 1.0;
    QStringList pasteFindings;
    int pastedInto = 0;
    const auto look = [&](const QString& where) {
        QTRY_VERIFY2(nothingLoading(run.window), qPrintable(where));
        AppRun::turns();
        ++looked;
        if (paste) {
            for (const QString& box : boxesChangedByAnEmptyPaste(run.window, &pastedInto))
                pasteFindings << where + QStringLiteral(": ") + box;
        }
        for (const QString& found : overhangs(&run.window, size)) {
            if (const qsizetype known = findings.indexOf(found); known >= 0) {
                ++metAgain[known];
                continue;
            }
            findings << found;
            firstMet << where;
            metAgain << 0;
        }
    };
    PageWalk walk;
    walk.look = look;
    walk.part = part - 1;
    walk.parts = parts;
    walkEveryPage(run, walk);
    if (QTest::currentTestFailed())
        return;

    if (const QByteArray file = qgetenv("TAVRIN_FIT_FINDINGS"); !file.isEmpty()) {
        QFile out(QString::fromLocal8Bit(file));
        QVERIFY(out.open(QIODevice::Append | QIODevice::Text));
        const QString walked = QStringLiteral("%1 %2 x%3\t").arg(language).arg(width).arg(textSize);
        for (qsizetype i = 0; i < findings.size(); ++i)
            out.write((walked + firstMet[i] + QStringLiteral(": ") + findings[i]
                + QLatin1Char('\n')).toUtf8());
    }
    for (qsizetype i = 0; i < findings.size(); ++i) {
        findings[i] = firstMet[i] + QStringLiteral(": ") + findings[i];
        if (metAgain[i] > 0)
            findings[i] += QStringLiteral(" (and in %1 views after it)").arg(metAgain[i]);
    }
    QVERIFY2(looked >= 8, qPrintable(QString::number(looked)));
    QVERIFY2(!paste || pastedInto > 0, "no text box was reached");
    QVERIFY2(pasteFindings.isEmpty(),
        qPrintable(QStringLiteral("Changed by an empty paste:\n")
            + pasteFindings.join(QLatin1Char('\n'))));
    QVERIFY2(findings.isEmpty(),
        qPrintable(QStringLiteral("Not fitting its window:\n") + findings.join(QLatin1Char('\n'))));
}

QTEST_MAIN(PageFitTest)
#include "page_fit_test.moc"

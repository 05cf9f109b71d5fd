// Views follow the palette in place, and a word longer than the line wraps inside itself rather
// than widening its column.

#include "core/controller.h"
#include "core/theme.h"
#include "widgets/content_panel.h"
#include "widgets/salah_share_card.h"
#include "widgets/scripture_citation.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include "support/app_run.h"
#include "support/contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>

namespace {

// Calls `heard` whenever `watched` receives an event of `type`.
class EventWatch : public QObject
{
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> heard)
        : m_type(type)
        , m_heard(std::move(heard))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_heard();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_heard;
};

} // namespace

class ThemeFollowTest : public QObject
{
    Q_OBJECT

private slots:
    void aViewFollowsEachPaletteInPlace()
    {
        AppRun run;
        QVERIFY(run.signIn());
        // Made apart and put into a screen later, as many views are.
        auto* label = new QLabel(QStringLiteral("text"));
        int applied = 0;
        themedForeground(label, &ColorScheme::primary);
        followTheme(label, [&applied](const AppTheme&) { ++applied; });
        QCOMPARE(applied, 1);
        label->setParent(run.root());
        label->show();
        QCOMPARE(
            label->palette().color(QPalette::WindowText), run.root()->screenTheme().scheme.primary);
        for (const char* key : {"dark", "peach", "green"}) {
            const int before = applied;
            run.app->controller().choosePalette(QString::fromLatin1(key));
            QTRY_COMPARE(label->palette().color(QPalette::WindowText),
                run.root()->screenTheme().scheme.primary);
            // Once for each palette, however many palette changes its fade brings.
            QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
            QCOMPARE(applied, before + 1);
        }
    }

    // The book icon of a citation's "Open reference" on a plain card is drawn in the primary
    // colour of the palette it is shown in, also after a change while it is shown.
    void aCitationsBookIconFollowsThePalette()
    {
        AppRun run;
        QVERIFY(run.signIn());
        run.app->controller().choosePalette(QStringLiteral("peach"));
        QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
        auto* citation = new HadithPostCitation(
            Json{{"collection_title", "Sahih al-Bukhari"}, {"reference", "1"}}, Json::object());
        citation->setParent(run.root());
        citation->show();
        const auto* open = citation->findChild<QPushButton*>(QStringLiteral("citation-open-reference"));
        QVERIFY(open);
        QCOMPARE(iconColour(open), run.root()->screenTheme().scheme.primary);
        for (const char* key : {"dark", "blue", "green"}) {
            run.app->controller().choosePalette(QString::fromLatin1(key));
            QTRY_COMPARE(iconColour(open), run.root()->screenTheme().scheme.primary);
        }
    }

    // A style sheet polished again puts back the palette its view had when it was last
    // polished: a themed colour it takes away is set again.
    void aThemedColourPutBackIsSetAgain()
    {
        AppRun run;
        QVERIFY(run.signIn());
        auto* label = new QLabel(QStringLiteral("text"), run.root());
        themedForeground(label, &ColorScheme::primary);
        label->show();
        const QPalette before = label->palette();
        run.app->controller().choosePalette(QStringLiteral("dark"));
        QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
        const QColor primary = run.root()->screenTheme().scheme.primary;
        QCOMPARE(label->palette().color(QPalette::WindowText), primary);
        label->setPalette(before);
        QCOMPARE(label->palette().color(QPalette::WindowText), primary);
        run.app->controller().choosePalette(QStringLiteral("green"));
    }

    // A Salah share card in a post is made before the post is put in the feed: its ground is
    // the surface of the page's theme, not of the theme of no page.
    void aShareCardTakesThePagesTheme()
    {
        AppRun run;
        QVERIFY(run.signIn());
        run.app->controller().choosePalette(QStringLiteral("dark"));
        QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
        SalahShareLook look;
        look.format = QStringLiteral("card");
        look.caption = QStringLiteral("Every prayer on time today.");
        auto* card = new SalahShareCard(Json::object(), look);
        card->setParent(run.root());
        card->resize(400, 400);
        card->show();
        const QColor surface = run.root()->screenTheme().scheme.surface;
        QVERIFY2(card->styleSheet().contains(surface.name()), qPrintable(card->styleSheet()));
        const QImage drawn = card->grab().toImage();
        QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, 4)), surface);
        run.app->controller().choosePalette(QStringLiteral("green"));
        QTRY_VERIFY(card->styleSheet().contains(run.root()->screenTheme().scheme.surface.name()));
    }

    // A post's panels are made before the post is put in the feed: their muted lines take the
    // muted colour of the page's theme.
    void aPanelsMutedLineTakesThePagesTheme()
    {
        AppRun run;
        QVERIFY(run.signIn());
        run.app->controller().choosePalette(QStringLiteral("dark"));
        QTRY_VERIFY(QApplication::palette() == run.root()->theme().palette());
        QLabel* muted = panelLabel(QStringLiteral("A milestone the author chose to share."));
        auto* panel = new ContentPanel({muted}, false, QStringLiteral("plain"));
        auto* post = new QWidget;
        panel->setParent(post);
        post->setParent(run.root());
        post->resize(400, 200);
        post->show();
        QTRY_COMPARE(muted->palette().color(muted->foregroundRole()).rgba(),
            run.root()->screenTheme().scheme.onSurfaceVariant.rgba());
        run.app->controller().choosePalette(QStringLiteral("green"));
        QTRY_COMPARE(muted->palette().color(muted->foregroundRole()).rgba(),
            run.root()->screenTheme().scheme.onSurfaceVariant.rgba());
    }

    void aLongWordWrapsInsideItself()
    {
        WrappingLabel label;
        label.setText(QStringLiteral("A <img src=\"/a/long/path/without/any/space/in/it.png\"> ")
            + QString(QStringLiteral("x")).repeated(200));
        QVERIFY2(label.minimumSizeHint().width() < 60,
            qPrintable(QString::number(label.minimumSizeHint().width())));
        const int wide = label.heightForWidth(4000);
        const int narrow = label.heightForWidth(120);
        QVERIFY(narrow > 3 * wide);
        // Drawn with room to spare below, the lines end where the height the label asked for
        // ends, and the long word fills them across the width rather than running past it.
        const int lineHeight = QFontMetrics(label.font()).height();
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label.resize(120, narrow + 3 * lineHeight);
        const QImage drawn = label.grab().toImage();
        const QRgb background = label.palette().color(label.backgroundRole()).rgb();
        int bottom = -1;
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (std::abs(qGray(drawn.pixel(x, y)) - qGray(background)) > 64) {
                    bottom = y;
                    right = std::max(right, x);
                }
        QVERIFY2(bottom < narrow && bottom >= narrow - lineHeight,
            qPrintable(QStringLiteral("ink ends at %1 of %2").arg(bottom).arg(narrow)));
        QVERIFY2(right >= 120 - 2 * QFontMetrics(label.font()).horizontalAdvance(QLatin1Char('x')),
            qPrintable(QStringLiteral("ink ends at x %1").arg(right)));
    }

    // A new sheet over a window reaches its scroll areas once, when everything under them has its
    // new sizes: each measures its whole content when told.
    void aScrollAreaHearsOfANewStyleOnceItsContentHasIt()
    {
        QWidget window;
        window.setStyleSheet(QStringLiteral("QLabel { font-size: 12px; }"));
        auto* column = new QVBoxLayout(&window);
        // A view with a sheet of its own, above the scroll area.
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("panel"));
        panel->setStyleSheet(QStringLiteral("#panel { margin: 0; }"));
        column->addWidget(panel);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        (new QVBoxLayout(panel))->addWidget(area);
        auto* content = new QWidget;
        auto* label = new QLabel(QStringLiteral("Fajr"), content);
        (new QVBoxLayout(content))->addWidget(label);
        area->setWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QFontInfo(label->font()).pixelSize(), 12);

        // The type size under the area each time it is told that its style changed.
        QList<int> heard;
        EventWatch watch(area, QEvent::StyleChange,
            [&] { heard.append(QFontInfo(label->font()).pixelSize()); });
        {
            const ScrollAreaStylesHeld held;
            window.setStyleSheet(QStringLiteral("QLabel { font-size: 24px; }"));
            panel->setStyleSheet(QStringLiteral("#panel { margin: 1px; }"));
            QVERIFY(heard.isEmpty());
        }
        QCOMPARE(heard, QList<int>{24});
    }

    void theContrastMeasureFollowsTheStandard_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("the same") << QColor(0x44, 0x55, 0x66) << QColor(0x44, 0x55, 0x66) << 1.0;
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    }

    void theContrastMeasureFollowsTheStandard()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrastRatio(a, b) - ratio) < 0.01,
            qPrintable(QString::number(contrastRatio(a, b))));
    }

    void faintTextIsFound()
    {
        QWidget window;
        window.resize(300, 120);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x0D, 0x14, 0x12));
        window.setPalette(palette);
        auto* dark = new QLabel(QStringLiteral("Dark on dark"), &window);
        dark->setObjectName(QStringLiteral("faint"));
        QPalette ink = dark->palette();
        ink.setColor(QPalette::WindowText, QColor(0x0E, 0x1A, 0x15));
        dark->setPalette(ink);
        dark->setGeometry(10, 10, 200, 30);
        auto* light = new QLabel(QStringLiteral("Light on dark"), &window);
        light->setObjectName(QStringLiteral("clear"));
        QPalette clear = light->palette();
        clear.setColor(QPalette::WindowText, QColor(0xE8, 0xF0, 0xEC));
        light->setPalette(clear);
        light->setGeometry(10, 60, 200, 30);
        // Drawn in the very colour of its ground: not a pixel stands out, yet it is there.
        auto* unseen = new QLabel(QStringLiteral("Ground on ground"), &window);
        unseen->setObjectName(QStringLiteral("unseen"));
        QPalette ground = unseen->palette();
        ground.setColor(QPalette::WindowText, QColor(0x0D, 0x14, 0x12));
        unseen->setPalette(ground);
        unseen->setGeometry(10, 90, 200, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList faint = faintTexts(window);
        faint.sort();
        QCOMPARE(faint.size(), 2);
        QVERIFY2(faint.front().startsWith(QStringLiteral("faint:")), qPrintable(faint.front()));
        QVERIFY2(
            faint.back().startsWith(QStringLiteral("unseen: 1.0:1")), qPrintable(faint.back()));
    }
};

QTEST_MAIN(ThemeFollowTest)
#include "theme_follow_test.moc"

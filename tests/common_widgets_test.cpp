// The shared views, offscreen: initials, the state message, the self-loading list, the sheets,
// in-app routes, quotations, headings, the brand and the names of voluntary prayers.

#include "main.h"

#include "core/errors.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/cut_text.h"
#include "widgets/drop_down.h"
#include "widgets/elided.h"
#include "widgets/elided_choice.h"
#include "widgets/feed_bits.h"
#include "widgets/form_controls.h"
#include "widgets/governed_text.h"
#include "widgets/line_fit.h"
#include "widgets/navigator.h"
#include "widgets/parts_button.h"
#include "widgets/post_content.h"
#include "widgets/scaled_style.h"
#include "widgets/start_aligned_labels.h"
#include "widgets/text_box.h"
#include "widgets/two_line_label.h"
#include "widgets/typed_direction.h"
#include "widgets/word_lines.h"
#include "widgets/wrapping_label.h"

#include "support/isolates.h"
#include "support/navigator_screen.h"
#include "support/painted_order.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/shown_order.h"
#include "support/themed_application.h"
#include "support/written_text.h"

#include <cmath>

#include <QCheckBox>
#include <QClipboard>
#include <QCoroSignal>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <QVBoxLayout>
#include <QWheelEvent>
#include <optional>

namespace {

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Where the ellipsis of `line`, a text cut short and laid out in `direction`, stands: "at its own
// end" when it stands past every other mark of the text it ends, on the side that text reads
// towards (the innermost first-strong isolate around it, or the whole line); else what stands
// beyond it.
QString cutEnd(const QString& line, const QFont& font, Qt::LayoutDirection direction)
{
    qsizetype ellipsis = line.indexOf(QChar(0x2026));
    if (ellipsis < 0)
        ellipsis = line.indexOf(QStringLiteral("..."));
    if (ellipsis < 0)
        return QStringLiteral("not cut: ") + line;
    // The text it ends: from the isolate still open before it, to that isolate's end.
    qsizetype from = 0;
    qsizetype to = line.size();
    QList<qsizetype> open;
    for (qsizetype index = 0; index < ellipsis; ++index) {
        if (line[index] == QChar(0x2068))
            open << index;
        else if (line[index] == QChar(0x2069) && !open.isEmpty())
            open.removeLast();
    }
    if (!open.isEmpty()) {
        from = open.last() + 1;
        int depth = 0;
        for (qsizetype index = from; index < line.size(); ++index) {
            if (line[index].unicode() >= 0x2066 && line[index].unicode() <= 0x2068)
                ++depth;
            else if (line[index] == QChar(0x2069) && depth-- == 0) {
                to = index;
                break;
            }
        }
    }
    const QString words = line.mid(from, to - from);
    const bool rightToLeft = words.isRightToLeft();
    QTextLayout layout(line, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    const auto middle = [&layout](qsizetype index) {
        QRectF drawn;
        for (const QGlyphRun& run : layout.glyphRuns(int(index), 1))
            drawn |= run.boundingRect();
        return drawn.isEmpty() ? std::optional<qreal>() : std::optional(drawn.center().x());
    };
    const std::optional<qreal> mark = middle(ellipsis);
    if (!mark)
        return QStringLiteral("no ellipsis drawn");
    QString beyond;
    for (qsizetype index = from; index < to; ++index) {
        if (index >= ellipsis && index < ellipsis + (line[ellipsis] == u'.' ? 3 : 1))
            continue;
        if (line[index].isSpace() || line[index].category() == QChar::Other_Format)
            continue;
        const std::optional<qreal> at = middle(index);
        if (at && (rightToLeft ? *at < *mark : *at > *mark))
            beyond += line[index];
    }
    return beyond.isEmpty() ? QStringLiteral("at its own end")
                            : QStringLiteral("before \"%1\" in %2").arg(beyond, line);
}

// Holds a load open until the test answers it.
class Gate : public QObject
{
    Q_OBJECT

public:
    void answer(Json rows)
    {
        m_rows = std::move(rows);
        m_failure = false;
        Q_EMIT answered();
    }
    void fail()
    {
        m_failure = true;
        Q_EMIT answered();
    }

    QCoro::Task<Json> wait()
    {
        co_await qCoro(this, &Gate::answered);
        if (m_failure)
            throw ApiFailure("offline", 0);
        co_return m_rows;
    }

Q_SIGNALS:
    void answered();

private:
    Json m_rows;
    bool m_failure = false;
};

QWidget* rowLabel(const Json& row)
{
    auto* label = new QLabel(qstr(textOf(row.value("name", Json()))));
    label->setObjectName(QStringLiteral("row"));
    return label;
}

QStringList rowTexts(const QWidget* list)
{
    QStringList texts;
    for (const QLabel* label : list->findChildren<QLabel*>(QStringLiteral("row"))) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

} // namespace

class CommonWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerApplicationFonts(); }

    // What a person or the service wrote reads in its own direction on a page of the other:
    // an English sentence on an Arabic page starts at the left and ends with its full stop.
    void writtenTextReadsInItsOwnDirection_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromTheLeft");
        QTest::newRow("English on an Arabic page")
            << Qt::RightToLeft << QStringLiteral("Learn more.") << true;
        QTest::newRow("Arabic on an English page")
            << Qt::LeftToRight << QString::fromUtf8("اعرف المزيد.") << false;
        QTest::newRow("English on an English page")
            << Qt::LeftToRight << QStringLiteral("Learn more.") << true;
    }

    void writtenTextReadsInItsOwnDirection()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(bool, fromTheLeft);
        // As in the application, where other labels line up at their column's start edge.
        StartAlignedLabels aligning;
        qApp->installEventFilter(&aligning);
        QWidget window;
        window.setLayoutDirection(page);
        QLabel* label = feedLabel(QStringLiteral("written"), &window);
        setWrittenText(label, text);
        label->setGeometry(0, 0, 400, 40);
        window.show();
        QCoreApplication::processEvents();
        const QImage drawn = label->grab().toImage();
        const QRgb background = drawn.pixel(0, 0);
        int left = drawn.width();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right > left);
        // The ink stands at the text's own leading edge.
        QCOMPARE(left < drawn.width() - right, fromTheLeft);
        QCOMPARE(label->layoutDirection() == Qt::LeftToRight, fromTheLeft);
    }

    // A text area for people's words starts where what is typed in it starts: Arabic at the
    // right on an English page, English at the left on an Arabic one, and an area holding no
    // letter yet at the page's own start edge.
    void typedWordsSetTheirFieldsSide_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromTheLeft");
        const QString arabic = QString::fromUtf8("السلام عليكم");
        QTest::newRow("Arabic on an English page") << Qt::LeftToRight << arabic << false;
        QTest::newRow("Arabic on an Arabic page") << Qt::RightToLeft << arabic << false;
        QTest::newRow("English on an Arabic page") << Qt::RightToLeft << "Salaam" << true;
        QTest::newRow("English on an English page") << Qt::LeftToRight << "Salaam" << true;
        QTest::newRow("digits, then Arabic")
            << Qt::LeftToRight << QString::fromUtf8("12 ") + arabic << false;
        QTest::newRow("empty, English page") << Qt::LeftToRight << QString() << true;
        QTest::newRow("empty, Arabic page") << Qt::RightToLeft << QString() << false;
        QTest::newRow("only digits, Arabic page") << Qt::RightToLeft << "2025" << false;
    }

    void typedWordsSetTheirFieldsSide()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(bool, fromTheLeft);
        QWidget window;
        window.setLayoutDirection(page == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        auto* field = new QPlainTextEdit(&window);
        followTypedDirection(field);
        field->setGeometry(0, 0, 400, 80);
        window.show();
        // The page's direction comes after the field was made, as a language change brings it.
        window.setLayoutDirection(page);
        // One key at a time, as typed (keyClicks knows only ASCII keys).
        for (const QChar character : text)
            QTest::sendKeyEvent(
                QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
        QCOMPARE(field->toPlainText(), text);
        QCoreApplication::processEvents();
        QTextCursor start(field->document());
        const int x = field->cursorRect(start).center().x();
        QCOMPARE(x < field->viewport()->width() / 2, fromTheLeft);
    }

    // A text box takes a paste of text, and passes over data that holds none: the clipboard of a
    // desktop whose program that copied has closed gives data with no format at all, which the
    // toolkit's own box reads past its end. The box keeps what was typed, and offers no paste.
    void aTextBoxPassesOverDataWithoutText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("kept");
        QTest::newRow("no format") << QStringLiteral("none") << QStringLiteral("Bismillah");
        QTest::newRow("a picture alone")
            << QStringLiteral("picture") << QStringLiteral("Bismillah");
        QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("Bismillah, ameen");
    }

    void aTextBoxPassesOverDataWithoutText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, kept);
        TextBox box;
        box.setPlainText(QStringLiteral("Bismillah"));
        box.moveCursor(QTextCursor::End);
        box.show();
        auto* data = new QMimeData;
        if (kind == QLatin1String("picture"))
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        else if (kind == QLatin1String("text"))
            data->setText(QStringLiteral(", ameen"));
        QGuiApplication::clipboard()->setMimeData(data);
        QCOMPARE(box.canPaste(), kind == QLatin1String("text"));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.toPlainText(), kept);
        box.paste();
        QCOMPARE(box.toPlainText(), kind == QLatin1String("text") ? kept + ", ameen" : kept);
    }

    // A person's words read in their own direction and stand against their own start edge,
    // whatever the page's, and so does each paragraph of them: an English line above an
    // Arabic one starts at the left, the Arabic one at the right. A paragraph without letters
    // follows the words; a centred post centres every line.
    void writtenWordsSetEachParagraphInItsOwnDirection_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QStringList>("drawn");
        const QString arabic = QString::fromUtf8("السلام عليكم");
        const QString later = QString::fromUtf8("بعد المغرب إن شاء الله");
        QTest::newRow("Arabic on an English page")
            << Qt::LeftToRight << arabic << false << QStringList{"rtl at the right"};
        QTest::newRow("English on an Arabic page") << Qt::RightToLeft << "See you after Maghrib"
                                                   << false << QStringList{"ltr at the left"};
        QTest::newRow("English, then Arabic")
            << Qt::LeftToRight << "See you after Maghrib\n" + later << false
            << QStringList{"ltr at the left", "rtl at the right"};
        QTest::newRow("Arabic, a blank line, English and digits on an Arabic page")
            << Qt::RightToLeft << arabic + "\n\nSee you after Maghrib\n2026" << false
            << QStringList{"rtl at the right", "empty", "ltr at the left", "rtl at the right"};
        QTest::newRow("centred") << Qt::LeftToRight << "See you after Maghrib\n" + later << true
                                 << QStringList{"ltr in the middle", "rtl in the middle"};
    }

    void writtenWordsSetEachParagraphInItsOwnDirection()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, words);
        QFETCH(bool, centred);
        QFETCH(QStringList, drawn);
        // As in the application, where other labels line up at their column's start edge.
        StartAlignedLabels aligning;
        qApp->installEventFilter(&aligning);
        QWidget window;
        window.setLayoutDirection(page);
        auto* label = writtenBodyText(words, 15, QStringLiteral("written"), centred);
        label->setParent(&window);
        label->setGeometry(0, 0, 400, 200);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        (void)label->grab();
        QCOMPARE(drawnParagraphs(label), drawn);
        QCOMPARE(shownWords(label), words);
        QCOMPARE(copiedWhole(label), words);
    }

    void cleanup()
    {
        setInterfaceLanguage(QStringLiteral("en"));
        flush();
    }

    void aPictureIsDecodedOnceWhileHeldAndFreedWithItsLastHolder()
    {
        const QString path = QStringLiteral(":/assets/images/arch.jpg");
        QVERIFY(!heldPicture(path));
        std::shared_ptr<const QImage> first = sharedPicture(path);
        QVERIFY(!first->isNull());
        // A second view showing it meanwhile draws the same pixels.
        QCOMPARE(sharedPicture(path).get(), first.get());
        QCOMPARE(heldPicture(path).get(), first.get());
        first.reset();
        QVERIFY(!heldPicture(path));

        // A picture decoded elsewhere (a worker) is handed to the views that ask while it is held.
        QImage decoded(4, 2, QImage::Format_RGB32);
        decoded.fill(Qt::red);
        std::shared_ptr<const QImage> handed = holdPicture(path, decoded);
        const std::shared_ptr<const QImage> asked = sharedPicture(path);
        QCOMPARE(asked.get(), handed.get());
        QCOMPARE(asked->size(), QSize(4, 2));
    }

    void aBundledPictureDecodesInTheFormatItsNameGives_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("png") << QStringLiteral(":/assets/images/brand.png");
        QTest::newRow("jpg") << QStringLiteral(":/assets/images/arch.jpg");
        QTest::newRow("webp") << QStringLiteral(":/assets/images/salah-dashboard-sunrise.webp");
    }
    void aBundledPictureDecodesInTheFormatItsNameGives()
    {
        QFETCH(QString, path);
        const QImage read = readPicture(path);
        QVERIFY(!read.isNull());
        // The pixels a reader that guesses the format finds.
        QCOMPARE(read, QImage(path));
    }

    void aPictureBeingDecodedIsTakenByAViewThatAsksMeanwhile()
    {
        const QString path = QStringLiteral(":/assets/images/arch.jpg");
        QVERIFY(!heldPicture(path));
        QObject owner;
        std::optional<QImage> arrived;
        loadPicture(&owner, path, [&arrived](QImage picture) { arrived = std::move(picture); });
        // The page that shows it at once waits for that decode rather than making its own.
        const std::shared_ptr<const QImage> shown = sharedPicture(path);
        QVERIFY(!shown->isNull());
        QTRY_VERIFY(arrived.has_value());
        QCOMPARE(arrived->constBits(), shown->constBits());
    }

    // Font sizes of a style sheet are written at normal text size and shown at the user's.
    void styleSheetFontSizesAreAtTheTextSize_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("normal") << "font-size: 12px;" << 1.0 << "font-size: 12px;";
        QTest::newRow("double") << "font-size: 12px;" << 2.0 << "font-size: 24px;";
        QTest::newRow("rounded") << "color: white; font-size: 15px; font-weight: bold;" << 1.5
                                 << "color: white; font-size: 23px; font-weight: bold;";
        QTest::newRow("no space, a fraction")
            << "QLabel{font-size:12.5px}" << 2.0 << "QLabel{font-size:25px}";
        // Other lengths are the layout's, not the text's: they stay.
        QTest::newRow("padding and heights stay")
            << "QPushButton { min-height: 40px; padding: 0 24px; font-size: 11px; }" << 2.0
            << "QPushButton { min-height: 40px; padding: 0 24px; font-size: 22px; }";
        QTest::newRow("every size")
            << "QLabel { font-size: 10px; } QPushButton { font-size: 16px; }" << 2.0
            << "QLabel { font-size: 20px; } QPushButton { font-size: 32px; }";
    }
    void styleSheetFontSizesAreAtTheTextSize()
    {
        QFETCH(QString, sheet);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        const ScopedTextScale text(scale);
        QCOMPARE(scaledStyleSheet(sheet), shown);
    }

    // A style sheet's size and a label's own size follow a change of the text size while shown,
    // and the rest of the sheet stays.
    void ownTextSizesFollowAChangeWhileShown()
    {
        QWidget window;
        auto* sheeted = new QLabel(QStringLiteral("Seed list"), &window);
        setScaledStyleSheet(sheeted, QStringLiteral("color: #C00000; font-size: 12px;"));
        auto* sized = new QLabel(QStringLiteral("Stories"), &window);
        sized->move(0, 40);
        setScaledPixelSize(sized, 16);
        QFont bold = sized->font();
        bold.setBold(true);
        sized->setFont(bold);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto pixels = [](const QWidget* view) { return QFontInfo(view->font()).pixelSize(); };
        QCOMPARE(pixels(sheeted), 12);
        QCOMPARE(pixels(sized), 16);
        {
            const ScopedTextScale text(2.0);
            QCOMPARE(pixels(sheeted), 24);
            QCOMPARE(pixels(sized), 32);
            QVERIFY(sized->font().bold());
            QCOMPARE(sheeted->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
            const ScopedTextScale larger(1.5);
            QCOMPARE(pixels(sheeted), 18);
            QCOMPARE(pixels(sized), 24);
        }
        QCOMPARE(pixels(sheeted), 12);
        QCOMPARE(pixels(sized), 16);
    }

    void anElidedButtonCutsItsLabelOnlyWhenNarrow()
    {
        const QString label = QStringLiteral("Planned · 2025-01-01 · 19:30 · After Isha with family");
        QWidget holder;
        auto* button = new ElidedButton(label, &holder);
        holder.show();
        button->resize(button->sizeHint());
        QCOMPARE(button->text(), label);
        button->resize(120, button->height());
        QVERIFY(button->text().endsWith(QChar(0x2026)));
        QVERIFY(button->text().size() < label.size());
        QCOMPARE(button->fullText(), label);
        QCOMPARE(button->toolTip(), label);
        QVERIFY(button->minimumSizeHint().width() <= 48);
        button->resize(button->sizeHint());
        QCOMPARE(button->text(), label);
    }

    // A place or a name alone on a button reads in its own direction on a page of the other
    // one: its closing marks stay at its end, and cut short, its ellipsis stands at its end too.
    void aServiceTextAloneOnAButtonReadsItsOwnWay_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        const auto rtl = Qt::RightToLeft;
        QTest::newRow("Latin ending in a full stop")
            << rtl << "Washington, D.C." << "left to right";
        QTest::newRow("Latin with markup")
            << rtl << R"(Dhaka <b>hostile</b> <img src="/dev/zero")" << "left to right";
        QTest::newRow("Latin in brackets") << rtl << "Kafr el Sheikh (Egypt)" << "left to right";
        QTest::newRow("Bengali") << rtl << "ঢাকা বিভাগ, বাংলাদেশ।" << "left to right";
        QTest::newRow("Arabic") << rtl << "القاهرة الجديدة (مصر)." << "right to left";
        QTest::newRow("Arabic on an English page")
            << Qt::LeftToRight << "القاهرة الجديدة (مصر)." << "right to left";
        QTest::newRow("Latin on an English page")
            << Qt::LeftToRight << "Washington, D.C." << "left to right";
    }

    void aServiceTextAloneOnAButtonReadsItsOwnWay()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QWidget holder;
        holder.setLayoutDirection(page);
        auto* button = new ElidedButton(text, &holder);
        holder.resize(600, 100);
        holder.show();
        button->resize(button->sizeHint());
        QCOMPARE(withoutFirstStrongIsolates(button->text()), text);
        QCOMPARE(shownReading(button), reading);
        // Cut short, the ellipsis stands at the text's own end.
        button->resize(button->sizeHint().width() * 2 / 3, button->height());
        QVERIFY2(withoutFirstStrongIsolates(button->text()).endsWith(QChar(0x2026)),
            qPrintable(button->text()));
        QCOMPARE(shownReading(button), reading);
        // Turned round while shown, it still reads its own way.
        holder.setLayoutDirection(page == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(shownReading(button), reading);
        button->resize(button->sizeHint());
        QCOMPARE(shownReading(button), reading);
        QCOMPARE(button->fullText(), text);
        QCOMPARE(button->accessibleName(), text);
    }

    // Any button given one value alone reads it its own way, also after it turns round.
    void aButtonGivenItsOwnTextReadsItsOwnWay()
    {
        QWidget holder;
        holder.setLayoutDirection(Qt::RightToLeft);
        auto* chip = new QPushButton(&holder);
        auto* box = new QCheckBox(&holder);
        setOwnText(chip, QStringLiteral("#D.C."));
        setOwnText(box, QStringLiteral("Read later & share."));
        holder.show();
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(chip),
                 static_cast<QAbstractButton*>(box)}) {
            QCOMPARE(shownReading(button), QStringLiteral("left to right"));
            holder.setLayoutDirection(Qt::LeftToRight);
            QCOMPARE(shownReading(button), QStringLiteral("left to right"));
            holder.setLayoutDirection(Qt::RightToLeft);
            QCOMPARE(shownReading(button), QStringLiteral("left to right"));
        }
        QCOMPARE(withoutFirstStrongIsolates(box->text()), QStringLiteral("Read later && share."));
        setOwnText(chip, QStringLiteral("#القاهرة."));
        QCOMPARE(chip->text(), QStringLiteral("#القاهرة."));
        QCOMPARE(shownReading(chip), QStringLiteral("right to left"));
    }

    // A wrapping label given one value alone reads it in the value's own direction, as a plain
    // label does, and still stands at the leading edge of the page; an interface sentence in the
    // same kind of label keeps the page's direction.
    void aValueAloneInAWrappingLabelReadsItsOwnWay_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        const QString latin = QStringLiteral("Walking along the river towards the masjid at dusk.");
        const QString markup = QStringLiteral("<b>Fajr</b> & [Dhuhr].");
        const QString arabic = QStringLiteral("مسجد النور (القاهرة).");
        const QString bengali = QStringLiteral("বায়তুল মোকাররম, ঢাকা.");
        for (const Qt::LayoutDirection page : {Qt::RightToLeft, Qt::LeftToRight}) {
            const char* side = page == Qt::RightToLeft ? "an Arabic page" : "an English page";
            QTest::addRow("Latin ending in a full stop on %s", side)
                << page << latin << "left to right";
            QTest::addRow("Latin with markup-like signs on %s", side)
                << page << markup << "left to right";
            QTest::addRow("Arabic on %s", side) << page << arabic << "right to left";
            QTest::addRow("Bengali on %s", side) << page << bengali << "left to right";
            QTest::addRow("empty on %s", side) << page << QString() << "<nothing>";
        }
    }

    void aValueAloneInAWrappingLabelReadsItsOwnWay()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QWidget holder;
        holder.setLayoutDirection(page);
        auto* column = new QVBoxLayout(&holder);
        QLabel* value = feedValueLabel(QStringLiteral("value"), &holder);
        value->setText(text);
        column->addWidget(value);
        QLabel* sentence = feedLabel(QStringLiteral("sentence"), &holder);
        sentence->setText(text);
        column->addWidget(sentence);
        holder.resize(900, 200);
        holder.show();
        QCOMPARE(value->text(), text);
        QCOMPARE(paintedReading(value, text), reading);
        // It stands at the page's leading edge, in line with the interface's labels.
        const auto runs = paintedRuns(value);
        if (!runs.empty()) {
            const qreal left = runs.front().at.x();
            const qreal right = runs.back().at.x() + runs.back().width;
            if (page == Qt::RightToLeft)
                QVERIFY2(right > value->contentsRect().right() - 4, qPrintable(QString::number(right)));
            else
                QVERIFY2(left < value->contentsRect().left() + 4, qPrintable(QString::number(left)));
        }
        // The same text as one of the interface's sentences reads the page's way.
        const bool turned = !text.isEmpty() && strongDirection(text) != page;
        QCOMPARE(paintedReading(sentence, text) != reading, turned);
        // Turned round with the page, the value still reads its own way.
        holder.setLayoutDirection(page == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
        QCOMPARE(paintedReading(value, text), reading);
    }

    // A heading that shows a person's name alone reads it its own way, on either page; a
    // heading of the interface reads the page's way.
    void aNameHeadingReadsItsOwnWay_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reading");
        for (const Qt::LayoutDirection page : {Qt::RightToLeft, Qt::LeftToRight}) {
            const char* side = page == Qt::RightToLeft ? "an Arabic page" : "an English page";
            QTest::addRow("Latin with initials on %s", side)
                << page << QStringLiteral("Amina R.") << "left to right";
            QTest::addRow("Arabic on %s", side)
                << page << QStringLiteral("أمينة (رحمن).") << "right to left";
        }
    }
    void aNameHeadingReadsItsOwnWay()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        QFETCH(QString, reading);
        QWidget holder;
        holder.setLayoutDirection(page);
        auto* column = new QVBoxLayout(&holder);
        QLabel* name = valueHeading(text, std::nullopt, 28, &holder);
        QLabel* sentence = heading(text, std::nullopt, 28, &holder);
        column->addWidget(name);
        column->addWidget(sentence);
        holder.resize(600, 200);
        holder.show();
        QCOMPARE(paintedReading(name, text), reading);
        const bool turned = strongDirection(text) != page;
        QCOMPARE(paintedReading(sentence, text) != reading, turned);
    }

    // A service text cut inside a right-to-left override it opens ends with its ellipsis at
    // its own end, on either page: the override is closed before it.
    void aCutTextsEllipsisStandsPastAnOverride_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::newRow("Arabic page") << Qt::RightToLeft;
        QTest::newRow("English page") << Qt::LeftToRight;
    }
    void aCutTextsEllipsisStandsPastAnOverride()
    {
        QFETCH(Qt::LayoutDirection, page);
        // In the faces of the page's language, as the window gives them.
        const ScopedLanguage faces(
            page == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"));
        const ThemedApplication themed;
        QWidget holder;
        holder.setLayoutDirection(page);
        // A text that ends inside an override it never closes, as a hostile one may.
        const QString whole
            = QStringLiteral("Dhaka R&D <img src=\"/dev/zero\"> \u202Eoverride and a long txet");
        auto* button = new ElidedButton(whole, &holder);
        holder.resize(600, 80);
        holder.show();
        // Cut at each place inside the override and before it.
        int cuts = 0;
        for (int room = button->sizeHint().width() - 2; room > 120; room -= 5) {
            button->setFixedWidth(room);
            QCoreApplication::processEvents();
            // The ellipsis, or three full stops in a face that lacks it.
            const bool cut = button->text().contains(QChar(0x2026))
                || button->text().contains(QStringLiteral("..."));
            if (!cut)
                continue;
            ++cuts;
            // The characters as they stand on screen, left to right.
            QString shown;
            for (const auto& run : paintedRuns(button)) {
                QString part = run.text;
                if (run.rightToLeft)
                    std::reverse(part.begin(), part.end());
                shown += part;
            }
            shown.removeIf(
                [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
            QVERIFY2(shown.startsWith(QStringLiteral("DhakaR&D")), qPrintable(shown));
            QVERIFY2(shown.endsWith(QChar(0x2026)) || shown.endsWith(QStringLiteral("...")),
                qPrintable(QStringLiteral("%1 at %2").arg(shown).arg(room)));
        }
        QVERIFY(cuts > 10);
    }

    // Every view that cuts a text short (a button, a poll's or a form's choice, a story's name,
    // and the chips, drop-downs and rail items that cut as they paint) ends the text in an
    // ellipsis at the text's own end, on either page: a Latin place in markup on an Arabic page
    // keeps "…" after its last letter, an Arabic name with a Latin tail keeps it at its left,
    // and an override the text opened is closed before it.
    void everyCutViewEndsTheTextInItsOwnEllipsis_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("text");
        const QString markup = QStringLiteral(
            "Dhaka <b>hostile</b> R&D <a href=\"file:///etc/passwd\">link</a> <img src=\"");
        const QString arabic
            = QStringLiteral("مسجد النور الكبير بالقاهرة <b>hostile</b> R&D <a href=\"file:///\">");
        const QString bengali = QStringLiteral("বায়তুল মোকাররম জাতীয় মসজিদ, ঢাকা বিভাগ, বাংলাদেশ।");
        const QString overridden
            = QStringLiteral("Amina \u202Eoverride and a long txet that runs on and on");
        // A first word that takes a story name's first line, so that the override opens on the
        // line that is cut.
        const QString wordFirst = QStringLiteral("Abdurrahmaan \u202Eoverride and a long txet");
        for (const char* view : {"button", "choice", "two lines", "painted"}) {
            for (const Qt::LayoutDirection page : {Qt::RightToLeft, Qt::LeftToRight}) {
                const char* side = page == Qt::RightToLeft ? "Arabic page" : "English page";
                QTest::addRow("%s, %s, Latin in markup", view, side) << view << page << markup;
                QTest::addRow("%s, %s, Arabic with a Latin tail", view, side)
                    << view << page << arabic;
                QTest::addRow("%s, %s, Bengali", view, side) << view << page << bengali;
                QTest::addRow("%s, %s, an override", view, side) << view << page << overridden;
                QTest::addRow("%s, %s, a long word and an override", view, side)
                    << view << page << wordFirst;
            }
        }
    }

    void everyCutViewEndsTheTextInItsOwnEllipsis()
    {
        QFETCH(QString, view);
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, text);
        // In the faces of the page's language, as the window gives them (the Arabic face has
        // no "…").
        const ScopedLanguage faces(
            page == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"));
        const ThemedApplication themed;
        QWidget holder;
        holder.setLayoutDirection(page);
        holder.resize(900, 200);
        QWidget* shown = nullptr;
        // The cut line as the view lays it out, in the view's direction.
        QString line;
        Qt::LayoutDirection direction = page;
        if (view == u"button") {
            auto* button = new ElidedButton(text, &holder);
            button->setFixedWidth(button->sizeHint().width() / 2);
            shown = button;
        } else if (view == u"choice") {
            auto* choice = new ElidedChoice<QCheckBox>(&holder);
            choice->setWholeText(text);
            choice->setFixedWidth(choice->sizeHint().width() / 2);
            shown = choice;
        } else if (view == u"two lines") {
            auto* name = new TwoLineLabel(70, &holder);
            name->setWholeText(text);
            shown = name;
        } else {
            shown = plainTextLabel(QString(), &holder);
        }
        holder.show();
        QCoreApplication::processEvents();
        if (auto* button = qobject_cast<QAbstractButton*>(shown)) {
            line = button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        } else if (auto* name = qobject_cast<TwoLineLabel*>(shown)) {
            QVERIFY2(name->text().contains(QLatin1Char('\n')), qPrintable(name->text()));
            // Each line is drawn in its own direction.
            line = name->text().section(QLatin1Char('\n'), 1);
            direction = line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        } else {
            // As a chip, a drop-down or a rail item cuts its text when it paints.
            line = cutText(
                text, shown->fontMetrics(), shown->fontMetrics().horizontalAdvance(text) / 2, page);
        }
        QCOMPARE(cutEnd(line, shown->font(), direction), QStringLiteral("at its own end"));
    }

    // A wrapped text never leaves a closing mark alone on a line of its own, even where the
    // word before it only just fits the line: the mark goes down with the end of its word, also
    // after an isolated name and in every script.
    void aFullStopNeverStandsAloneOnALine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::newRow("English") << "en"
                                 << "After Isha in the main hall. Tea afterwards."
                                 << "afterwards";
        QTest::newRow("an isolated name")
            << "en"
            << QStringLiteral("Hosted by ") + isolated(QStringLiteral("Baitulmukarram")) + "."
            << "Baitulmukarram";
        QTest::newRow("a closing bracket") << "en"
                                           << "Bring a mushaf (everyone)"
                                           << "(everyone";
        QTest::newRow("Bengali") << "bn"
                                 << "এশার পর প্রধান হলে। শেষে চা থাকবেনিশ্চয়ই।"
                                 << "থাকবেনিশ্চয়ই";
        QTest::newRow("Arabic") << "ar"
                                << "بعد صلاة العشاء ويُقدَّم الشاي بعدهاااااا."
                                << "بعدهاااااا";
    }
    void aFullStopNeverStandsAloneOnALine()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, word);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        QWidget holder;
        holder.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QLabel* label = feedLabel(QStringLiteral("text"), &holder);
        label->setText(text);
        holder.show();
        // Just wide enough for the word, not for the word and its mark.
        const QFontMetrics metrics(label->font());
        label->setFixedWidth(metrics.horizontalAdvance(word) + 1);
        label->setFixedHeight(label->heightForWidth(label->width()));
        QCoreApplication::processEvents();
        QMap<int, QString> lines;
        for (const auto& run : paintedRuns(label))
            lines[qRound(run.at.y())] += run.text;
        QVERIFY(lines.size() > 1);
        for (QString line : std::as_const(lines)) {
            line.removeIf([](QChar c) {
                return c.isSpace() || c.category() == QChar::Other_Format
                    || c.category() == QChar::Punctuation_Other
                    || c.category() == QChar::Punctuation_Close;
            });
            QVERIFY2(!line.isEmpty(), qPrintable(QStringList(lines.values()).join(u'|')));
        }
    }

    // A name cut short inside a sentence of ours ends in its own ellipsis, right after the last
    // letter kept of it, in the name's direction: a plan's name on an Arabic card, an Arabic
    // name on an English one.
    void aNameCutInsideOurSentenceEndsInItsOwnEllipsis_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("name");
        const QString latin = QStringLiteral(
            "Evening plan <b>hostile</b> R&D <a href=\"file:///etc/passwd\">link</a>");
        const QString arabic = QStringLiteral("خطة المساء في المسجد الكبير بالقاهرة الجديدة");
        QTest::newRow("Latin name, Arabic page")
            << Qt::RightToLeft << QStringLiteral("مخطط · ١٧ ديسمبر ٢٠٢٦ · ١٩:٣٠ · ") << latin;
        QTest::newRow("Arabic name, English page")
            << Qt::LeftToRight << QStringLiteral("Planned · 17 Dec 2026 · 19:30 · ") << arabic;
        QTest::newRow("Latin name, English page")
            << Qt::LeftToRight << QStringLiteral("Planned · 17 Dec 2026 · 19:30 · ") << latin;
    }

    void aNameCutInsideOurSentenceEndsInItsOwnEllipsis()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, sentence);
        QFETCH(QString, name);
        const ScopedLanguage faces(
            page == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"));
        const ThemedApplication themed;
        QGuiApplication::setLayoutDirection(page);
        const auto restore
            = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget holder;
        holder.setLayoutDirection(page);
        holder.resize(900, 100);
        auto* button = new ElidedButton(sentence + isolated(name), &holder);
        holder.show();
        const QFontMetrics metrics = button->fontMetrics();
        int cuts = 0;
        // Cut at each place inside the name.
        for (int room = button->sizeHint().width() - 4;
             room > button->sizeHint().width() - metrics.horizontalAdvance(name) + 40; room -= 7) {
            button->setFixedWidth(room);
            QCoreApplication::processEvents();
            const QString shown = button->text();
            qsizetype ellipsis = shown.indexOf(QChar(0x2026));
            if (ellipsis < 0)
                ellipsis = shown.indexOf(QStringLiteral("..."));
            if (ellipsis < 0)
                continue;
            ++cuts;
            // Laid out as the button lays out its label.
            QTextLayout layout(shown, button->font());
            QTextOption option;
            option.setTextDirection(page);
            layout.setTextOption(option);
            layout.beginLayout();
            layout.createLine().setLineWidth(100000);
            layout.endLayout();
            const auto place = [&layout](qsizetype index) {
                QRectF drawn;
                for (const QGlyphRun& run : layout.glyphRuns(int(index), 1))
                    drawn |= run.boundingRect();
                return drawn;
            };
            // What is kept of the name: from its isolate up to the ellipsis.
            QRectF kept;
            for (qsizetype index = shown.indexOf(QChar(0x2068), sentence.size() - 1) + 1;
                 index < ellipsis; ++index) {
                if (!shown[index].isSpace() && shown[index].category() != QChar::Other_Format)
                    kept |= place(index);
            }
            QVERIFY(!kept.isEmpty());
            const QRectF mark = place(ellipsis);
            // At the name's own end: past all of it on the side it reads towards, and beside it.
            const bool rightToLeft = strongDirection(name) == Qt::RightToLeft;
            const qreal gap = rightToLeft ? kept.left() - mark.right() : mark.left() - kept.right();
            QVERIFY2(gap > -1 && gap < metrics.horizontalAdvance(QLatin1Char('M')),
                qPrintable(QStringLiteral("%1 at %2: %3").arg(shown).arg(room).arg(gap)));
        }
        QVERIFY(cuts > 5);
    }

    void anEmptyButtonStaysEmptyInEitherDirection()
    {
        QWidget holder;
        holder.setLayoutDirection(Qt::RightToLeft);
        auto* button = new ElidedButton(QString(), &holder);
        holder.show();
        QCOMPARE(button->text(), QString());
        button->setWholeText(QStringLiteral("Dhaka."));
        button->resize(button->sizeHint());
        QCOMPARE(shownReading(button), QStringLiteral("left to right"));
        button->setWholeText(QString());
        QCOMPARE(button->text(), QString());
    }

    void anElidedButtonFitsAgainWhenStyled_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("cut");
        QTest::newRow("wider padding and a bolder weight")
            << QStringLiteral("QPushButton { padding: 0 24px; font-weight: 600; }") << true;
        QTest::newRow("a larger font") << QStringLiteral("QPushButton { font-size: 20px; }") << true;
        QTest::newRow("a colour only") << QStringLiteral("QPushButton { color: #0B6B22; }") << false;
    }

    void anElidedButtonFitsAgainWhenStyled()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, cut);
        const QString label = QStringLiteral("Planned · 1 January 2025 · 20:00 · Isha in the mosque");
        QWidget holder;
        auto* button = new ElidedButton(label, &holder);
        holder.show();
        // Sized while it still had the plain style: the whole label just fits.
        button->resize(button->sizeHint());
        QCOMPARE(button->text(), label);
        holder.setStyleSheet(sheet);
        // Shown now, with the style's padding and weight, the label fits the button.
        QTRY_VERIFY2(button->QPushButton::sizeHint().width() <= button->width(),
            qPrintable(button->text()));
        QCOMPARE(button->text().endsWith(QChar(0x2026)), cut);
        QCOMPARE(button->fullText(), label);
    }

    // Views that keep what they measured ask, after any change, for what a view made afresh in
    // that state asks: their font, their style and their text all reach what they keep.
    void keptMeasuresFollowEveryChange_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("change");
        for (const QString& view : {QStringLiteral("elided label"), QStringLiteral("parts button"),
                 QStringLiteral("wrapping label")}) {
            for (const QString& change : {QStringLiteral("font"), QStringLiteral("sheet padding"),
                     QStringLiteral("sheet font size"), QStringLiteral("text")})
                QTest::newRow(qPrintable(view + QStringLiteral(", ") + change)) << view << change;
        }
    }

    void keptMeasuresFollowEveryChange()
    {
        QFETCH(QString, view);
        QFETCH(QString, change);
        const QString text = QStringLiteral("Isha in the mosque");
        const QString other = QStringLiteral("Fajr at home with the family, then the Quran");
        const QString sheet = change == QLatin1String("sheet padding")
            ? QStringLiteral("QLabel, QPushButton { padding: 0 30px; }")
            : QStringLiteral("QLabel, QPushButton { font-size: 26px; }");
        QFont larger = QApplication::font();
        larger.setPixelSize(24);
        const bool label = view == QLatin1String("elided label");
        const bool wrapping = view == QLatin1String("wrapping label");
        const auto make = [&](QWidget* holder) -> QWidget* {
            if (label)
                return new ElidedLabel(text, holder);
            if (wrapping) {
                auto* made = new WrappingLabel(holder);
                made->setText(text);
                return made;
            }
            return PartsButton::sentence(text, holder);
        };
        const auto apply = [&](QWidget* holder, QWidget* made) {
            if (change == QLatin1String("font"))
                made->setFont(larger);
            else if (change == QLatin1String("text") && label)
                static_cast<ElidedLabel*>(made)->setWholeText(other);
            else if (change == QLatin1String("text") && wrapping)
                static_cast<WrappingLabel*>(made)->setText(other);
            else if (change == QLatin1String("text"))
                static_cast<PartsButton*>(made)->setHeading(other);
            else
                holder->setStyleSheet(sheet);
        };

        QWidget holder;
        QWidget* measured = make(&holder);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        const QSize before = measured->sizeHint();
        (void)measured->minimumSizeHint();
        (void)measured->heightForWidth(before.width() / 2);
        apply(&holder, measured);

        QWidget freshHolder;
        QWidget* fresh = make(&freshHolder);
        apply(&freshHolder, fresh);
        freshHolder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&freshHolder));
        QVERIFY2(fresh->sizeHint() != before, "the change must change what the view asks for");
        QTRY_COMPARE(measured->sizeHint(), fresh->sizeHint());
        QCOMPARE(measured->minimumSizeHint(), fresh->minimumSizeHint());
        QCOMPARE(measured->heightForWidth(before.width() / 2),
            fresh->heightForWidth(before.width() / 2));
    }

    // Chips moved from one row to another, as a form does when the window turns narrow, leave no
    // gap behind in the row they left and start the row they join at its leading edge.
    void chipsMovedBetweenRowsLeaveNoGap()
    {
        QWidget holder;
        auto* first = new ChipRow(&holder);
        auto* second = new ChipRow(&holder);
        first->setGeometry(0, 0, 400, 100);
        second->setGeometry(0, 100, 400, 100);
        QList<QPushButton*> chips;
        for (int i = 0; i < 4; ++i) {
            chips.append(new QPushButton(QStringLiteral("Chip %1").arg(i)));
            chips.back()->setFixedWidth(80);
            first->add(chips.back());
        }
        holder.show();
        for (QPushButton* chip : chips)
            chip->setParent(nullptr);
        for (auto [row, chip] : {std::pair{second, chips[2]}, std::pair{first, chips[0]}}) {
            row->add(chip);
            chip->show();
        }
        QCOMPARE(chips[2]->parentWidget(), second);
        QCOMPARE(chips[2]->x(), 0);
        QCOMPARE(chips[0]->x(), 0);
        QCOMPARE(first->heightForWidth(400), chips[0]->sizeHint().height());
        delete chips[0];
        QCOMPARE(first->heightForWidth(400), 0);
        for (QPushButton* chip : {chips[1], chips[3]})
            delete chip;
    }

    // Chips of 100, 120, 90 | 150, 60 | 300 pixels in a row of 400 with gaps of 8 take three
    // lines. Each chip's left edge from the row's left, written for left to right; a row that
    // reads right to left is its mirror.
    void eachModePlacesEveryChip_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QList<int>>("lefts");
        // From the leading edge, each chip its gap after the one before.
        const QList<int> plain{0, 108, 236, 0, 158, 0};
        // Each line in the middle of the row: its room left shared out on both sides.
        const QList<int> centred{37, 145, 273, 91, 249, 50};
        // The first chip at the leading edge, the last at the far end, the room shared between
        // them; a chip alone on its line stays at the leading edge.
        const QList<int> spread{0, 145, 310, 0, 340, 0};
        // The room each line leaves in equal shares before, between and after its chips.
        const QList<int> even{22, 144, 286, 63, 276, 50};
        for (const bool rightToLeft : {false, true}) {
            const char* direction = rightToLeft ? "right to left" : "left to right";
            QTest::addRow("plain, %s", direction) << "plain" << rightToLeft << plain;
            QTest::addRow("centred, %s", direction) << "centred" << rightToLeft << centred;
            QTest::addRow("spread, %s", direction) << "spread" << rightToLeft << spread;
            QTest::addRow("even, %s", direction) << "even" << rightToLeft << even;
        }
    }
    void eachModePlacesEveryChip()
    {
        QFETCH(QString, mode);
        QFETCH(bool, rightToLeft);
        QFETCH(QList<int>, lefts);
        QWidget holder;
        holder.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        auto* row = new ChipRow(&holder);
        row->setGeometry(0, 0, 400, 200);
        row->setCentred(mode == u"centred");
        row->setSpread(mode == u"spread");
        row->setEven(mode == u"even");
        const QList<int> widths{100, 120, 90, 150, 60, 300};
        const QList<int> tops{0, 0, 0, 38, 38, 76};
        // Views that ask for just their fixed size (a push button asks for a least width).
        QList<QWidget*> chips;
        for (const int width : widths) {
            chips.append(new QWidget);
            chips.back()->setFixedSize(width, 30);
            row->add(chips.back());
        }
        holder.show();
        for (int each = 0; each < chips.size(); ++each) {
            const int left = rightToLeft ? 400 - lefts[each] - widths[each] : lefts[each];
            QCOMPARE(chips[each]->geometry(), QRect(left, tops[each], widths[each], 30));
        }
        QCOMPARE(row->heightForWidth(400), 106);
    }

    // A chip wider than its row is given the row where it can cut its label short; one that
    // cannot keeps its own width.
    void aChipWiderThanItsRowTakesTheRowWhereItCanShrink()
    {
        QWidget holder;
        auto* row = new ChipRow(&holder);
        row->setGeometry(0, 0, 200, 100);
        const QString name(60, QLatin1Char('m'));
        auto* elided = new ElidedButton(name);
        auto* fixed = new QPushButton(QStringLiteral("Fixed"));
        fixed->setFixedWidth(260);
        row->add(elided);
        row->add(fixed);
        holder.show();
        QVERIFY(elided->sizeHint().width() > 200);
        QCOMPARE(elided->width(), 200);
        QVERIFY(elided->text().endsWith(QStringLiteral("…")));
        QCOMPARE(elided->toolTip(), name);
        QCOMPARE(fixed->width(), 260);
        QCOMPARE(fixed->y(), elided->height() + 8);
    }

    // A chip or a drop-down holding a long name (a place, a voluntary prayer) stays inside a
    // narrow form, its name cut short, and shows an "&" in it as a character.
    void longChoicesStayInsideANarrowForm_data()
    {
        QTest::addColumn<bool>("chip");
        QTest::newRow("choice chip") << true;
        QTest::newRow("drop-down") << false;
    }
    void longChoicesStayInsideANarrowForm()
    {
        QFETCH(bool, chip);
        const QString name = QStringLiteral("R&D ") + QString(60, QLatin1Char('m'));
        QWidget form;
        form.setFixedWidth(200);
        auto* column = new QVBoxLayout(&form);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* choice = nullptr;
        if (chip) {
            auto* row = new ChipRow;
            QPushButton* button = choiceChip(QStringLiteral("place"));
            setChipText(button, name);
            row->add(button);
            column->addWidget(row);
            choice = button;
        } else {
            auto* box = new DropDown;
            box->addItems({QStringLiteral("Fajr"), name});
            box->setCurrentIndex(1);
            column->addWidget(box);
            choice = box;
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect placed(choice->mapTo(&form, QPoint(0, 0)), choice->size());
        QVERIFY2(placed.left() >= 0 && placed.right() < form.width(),
            qPrintable(QStringLiteral("%1 to %2").arg(placed.left()).arg(placed.right())));
        if (auto* button = qobject_cast<QPushButton*>(choice)) {
            QVERIFY(button->text().endsWith(QStringLiteral("…")));
            QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
            QVERIFY(button->text().startsWith(QStringLiteral("R&&D ")));
            QCOMPARE(button->toolTip(), name);
        }
    }

    // Scrolling past a drop-down leaves its choice alone until the box has focus.
    void aDropDownTakesTheWheelOnlyWhenFocused()
    {
        QWidget holder;
        auto* box = new DropDown(std::nullopt, &holder);
        box->addItems({QStringLiteral("Everyone"), QStringLiteral("Followers"), QStringLiteral("Only me")});
        holder.show();
        const auto wheel = [box] {
            QWheelEvent event(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(),
                QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &event);
            return event.isAccepted();
        };
        QVERIFY(!wheel());
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!box->hasFocus());
        holder.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&holder));
        box->setFocus();
        QVERIFY(box->hasFocus());
        wheel();
        QCOMPARE(box->currentIndex(), 1);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // clang-format off
        QTest::newRow("only spaces") << "   \t " << "?";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("one word in lower case") << "amina" << "A";
        QTest::newRow("two words") << "amina yusuf" << "AY";
        QTest::newRow("three words") << "amina bint khalid" << "AB";
        QTest::newRow("runs of white space") << "  amina \t\n yusuf  " << "AY";
        QTest::newRow("emoji first") << "\U0001F600 smile" << "\U0001F600S";
        QTest::newRow("emoji only") << "\U0001F33F" << "\U0001F33F";
        QTest::newRow("astral letter") << "\U0001D400lif zaid" << "\U0001D400Z";
        QTest::newRow("Bengali") << "রহিম করিম" << "রক";
        QTest::newRow("Arabic") << "محمد علي" << "مع";
        // clang-format on
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        const QString shown = avatarInitials(name);
        QCOMPARE(shown, initials);
        // Never half of a surrogate pair.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i].isHighSurrogate())
                QVERIFY(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
        }
    }

    void avatarIsACircleOfTheRadius()
    {
        std::unique_ptr<QWidget> circle(avatar(QStringLiteral("amina"), 30));
        QCOMPARE(circle->size(), QSize(60, 60));
        QCOMPARE(circle->property("initials").toString(), QStringLiteral("A"));
        QImage image(circle->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        circle->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(30, 3), QColor(0xDE, 0xEB, 0xE3));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void stateMessage_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        const QString offline
            = failureText(std::make_exception_ptr(ApiFailure("offline", 0)), QStringLiteral("en"));
        // clang-format off
        QTest::newRow("nothing") << false << false << QString() << "Nothing here yet"
                                 << "state-message-icon-empty";
        QTest::newRow("message and error") << true << false << "No posts" << "No posts"
                                           << "state-message-icon-error";
        QTest::newRow("error") << true << true << QString() << offline
                               << "state-message-icon-error";
        QTest::newRow("message") << false << true << "Quiet" << "Quiet"
                                 << "state-message-icon-empty";
        // clang-format on
    }
    void stateMessage()
    {
        QFETCH(bool, error);
        QFETCH(bool, retry);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        int retried = 0;
        StateMessage view(error ? std::make_exception_ptr(ApiFailure("offline", 0)) : nullptr,
            retry ? std::function<void()>([&] { ++retried; }) : nullptr,
            message.isNull() ? std::nullopt : std::optional<QString>(message));
        view.show();
        QCOMPARE(view.findChild<QLabel*>("state-message-text")->text(), text);
        QVERIFY(view.findChild<QLabel*>(icon));
        auto* button = view.findChild<QPushButton*>("state-message-retry");
        QCOMPARE(button != nullptr, retry);
        if (button) {
            QCOMPARE(button->text(), QStringLiteral("Try again"));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(retried, 1);
        }
    }

    // A message in a narrow column at a large text size wraps to as many lines as it needs and the
    // column gives it their height: none of the wording, nor the button under it, is cut.
    void stateMessageGrowsWithItsLines_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void stateMessageGrowsWithItsLines()
    {
        QFETCH(double, scale);
        ScopedTextScale sized(scale, true);
        QWidget column;
        column.resize(260, 900);
        auto* layout = new QVBoxLayout(&column);
        auto* slot = new MessageSlot(&column);
        layout->addWidget(slot);
        layout->addStretch();
        slot->set(QStringLiteral("feed-failed"), std::make_exception_ptr(ApiFailure("offline", 0)),
            [] {});
        column.show();
        QCoreApplication::processEvents();
        auto* text = column.findChild<QLabel*>(QStringLiteral("state-message-text"));
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(text->heightForWidth(text->width()) > text->fontMetrics().height());
        auto* message = column.findChild<StateMessage*>();
        auto* retry = column.findChild<QPushButton*>(QStringLiteral("state-message-retry"));
        QVERIFY(retry->geometry().bottom() < message->height());
        QVERIFY(retry->height() >= retry->sizeHint().height());
    }

    // A focused button disabled while its work runs leaves the view where it was; moving the
    // focus with the keyboard still brings the next view into sight.
    void aScrollAreaStaysWhenItsFocusedButtonIsDisabled()
    {
        QWidget window;
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        QScrollArea* scroll = plainScrollArea(&window);
        layout->addWidget(scroll);
        auto* column = new QWidget;
        auto* buttons = new QVBoxLayout(column);
        QList<QPushButton*> views;
        for (int i = 0; i < 30; ++i) {
            views << new QPushButton(QStringLiteral("Button %1").arg(i), column);
            buttons->addWidget(views.last());
        }
        // Made last but standing first, as the feed's cards above its "Load more": the focus
        // goes on to it, at the top, from the last button.
        buttons->insertWidget(0, new QPushButton(QStringLiteral("Top"), column));
        scroll->setWidget(column);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        views.last()->setFocus();
        QTRY_VERIFY(views.last()->hasFocus());
        views.last()->setEnabled(false);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bar->maximum());
        // No view out of sight shows the focus: the area holds it.
        QCOMPARE(QApplication::focusWidget(), scroll);

        bar->setValue(0);
        views[20]->setFocus();
        QTest::keyClick(views[20], Qt::Key_Tab);
        QTRY_VERIFY(views[21]->hasFocus());
        const QRect shown = scroll->viewport()->rect();
        QVERIFY(shown.contains(
            QRect(views[21]->mapTo(scroll->viewport(), QPoint()), views[21]->size())));
    }

    // In a column that ends in a stretch, alone or in a card, a message is just as tall as its
    // wrapped lines need at the width it is given, and the card is no taller than what it holds:
    // the room to spare stays with the column's stretch. A column without a stretch may hand it
    // room to spare: its contents still keep together at the top.
    void stateMessageIsAsTallAsItsContents_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        for (const char* holder :
            {"column", "card", "slot in a card", "column without a stretch"}) {
            QTest::addRow("%s, 1, wide", holder) << QString::fromLatin1(holder) << 1.0 << 600;
            QTest::addRow("%s, 2, narrow", holder) << QString::fromLatin1(holder) << 2.0 << 260;
        }
    }
    void stateMessageIsAsTallAsItsContents()
    {
        QFETCH(QString, holder);
        QFETCH(double, scale);
        QFETCH(int, width);
        ScopedTextScale sized(scale, true);
        QWidget column;
        column.resize(width, 900);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        QFrame* card = nullptr;
        QVBoxLayout* inside = layout;
        if (holder.contains(u"card")) {
            card = new QFrame(&column);
            card->setFrameShape(QFrame::Box);
            inside = new QVBoxLayout(card);
            inside->addWidget(new QLabel(QStringLiteral("Stories"), card));
            layout->addWidget(card);
        }
        const auto failure = std::make_exception_ptr(ApiFailure("offline", 0));
        if (holder.startsWith(u"slot")) {
            auto* slot = new MessageSlot(card);
            inside->addWidget(slot);
            slot->set(QStringLiteral("stories-error"), failure, [] {});
        } else {
            inside->addWidget(new StateMessage(
                failure, [] {}, std::nullopt));
        }
        const bool stretch = !holder.endsWith(u"without a stretch");
        if (stretch)
            layout->addStretch();
        column.show();
        QCoreApplication::processEvents();
        auto* message = column.findChild<StateMessage*>();
        auto* icon = message->findChild<QLabel*>(QStringLiteral("state-message-icon-error"));
        auto* text = message->findChild<QLabel*>(QStringLiteral("state-message-text"));
        auto* retry = message->findChild<QPushButton*>(QStringLiteral("state-message-retry"));
        // As wide as its holder gives it.
        const QMargins margins = inside->contentsMargins();
        QCOMPARE(message->width(),
            card ? card->contentsRect().width() - margins.left() - margins.right() : width);
        // The contents keep together from the inner margin at the top, every line shown.
        QCOMPARE(icon->y(), 24);
        QCOMPARE(text->y(), icon->geometry().bottom() + 1 + 12);
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        QCOMPARE(retry->y(), text->geometry().bottom() + 1 + 12);
        if (!stretch) {
            QVERIFY(message->height() > message->heightForWidth(message->width()));
            return;
        }
        QCOMPARE(message->height(), message->heightForWidth(message->width()));
        QCOMPARE(retry->geometry().bottom() + 1 + 24, message->height());
        if (card)
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }

    // A holder with room to spare that places a message in its middle (a picture box, a page of
    // its own) has it stand centred, at every text size, just as tall as its wrapped lines and
    // as wide as the holder.
    void stateMessageStandsCentredWhereItsHolderCentresIt_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("1, wide") << 1.0 << 600;
        QTest::newRow("2, narrow") << 2.0 << 260;
    }
    void stateMessageStandsCentredWhereItsHolderCentresIt()
    {
        QFETCH(double, scale);
        QFETCH(int, width);
        ScopedTextScale sized(scale, true);
        QWidget holder;
        holder.resize(width, 900);
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* message = new StateMessage(
            std::make_exception_ptr(ApiFailure("offline", 0)), [] {}, std::nullopt, &holder);
        layout->addWidget(message, 0, Qt::AlignVCenter);
        holder.show();
        QCoreApplication::processEvents();
        auto* icon = holder.findChild<QLabel*>(QStringLiteral("state-message-icon-error"));
        auto* text = holder.findChild<QLabel*>(QStringLiteral("state-message-text"));
        auto* retry = holder.findChild<QPushButton*>(QStringLiteral("state-message-retry"));
        const int above = icon->mapTo(&holder, QPoint(0, 0)).y();
        const int below = holder.height() - retry->mapTo(&holder, QPoint(0, retry->height())).y();
        QVERIFY2(above > 100 && std::abs(above - below) <= 2,
            qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
        QCOMPARE(message->width(), width);
        QCOMPARE(message->height(), message->heightForWidth(width));
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(retry->height() >= retry->sizeHint().height());
    }

    // A field fitted to its lines shows them without a scroll bar, empty or holding three, in each
    // language's faces and at each text size.
    void aFittedFieldNeedsNoScrollBar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const double scale : {1.0, 1.5, 2.0}) {
                QTest::addRow("%s, %g", language, scale) << QString::fromLatin1(language) << scale;
            }
        }
    }
    void aFittedFieldNeedsNoScrollBar()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QFont faces = before;
        faces.setFamilies(familiesForLanguage(language, QStringLiteral("Noto Sans")));
        QApplication::setFont(faces);
        const ScopedTextScale text(scale, true);
        QWidget window;
        const ThemedApplication themed(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QPlainTextEdit(&window);
        field->setPlaceholderText(QStringLiteral("Comment"));
        fitLines(field, 1, 6);
        layout->addWidget(field);
        layout->addStretch();
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(!field->verticalScrollBar()->isVisible(),
            qPrintable(QStringLiteral("%1 tall, range %2")
                    .arg(field->height())
                    .arg(field->verticalScrollBar()->maximum())));
        // Three lines of the language's own words.
        const QString line = language == u"ar" ? QStringLiteral("السلام عليكم")
            : language == u"bn"                 ? QStringLiteral("আসসালামু আলাইকুম")
                                                : QStringLiteral("Assalamu alaikum");
        field->setPlainText(QStringList{line, line, line}.join(u'\n'));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!field->verticalScrollBar()->isVisible());
    }

    void stateMessageFollowsTheLanguage()
    {
        StateMessage view(
            nullptr, [] {}, std::nullopt);
        setInterfaceLanguage(QStringLiteral("bn"));
        view.render();
        QCOMPARE(view.findChild<QLabel*>("state-message-text")->text(),
            translate(QStringLiteral("Nothing here yet"), QStringLiteral("bn")));
        QVERIFY(view.findChild<QLabel*>("state-message-text")->text()
            != QStringLiteral("Nothing here yet"));
        QCOMPARE(view.findChild<QPushButton*>("state-message-retry")->text(),
            translate(QStringLiteral("Try again"), QStringLiteral("bn")));
    }

    void remoteListLoadsWhenFirstShownAndRetries()
    {
        Gate gate;
        int calls = 0;
        RemoteList list(
            [&]() -> QCoro::Task<Json> {
                ++calls;
                return gate.wait();
            },
            rowLabel);
        QCOMPARE(calls, 0);
        list.show();
        QCOMPARE(calls, 1);
        QVERIFY(list.loading());
        QVERIFY(list.findChild<QWidget*>("progress-indicator")->isVisible());

        gate.fail();
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.findChild<QLabel*>("state-message-text")->text(),
            failureText(std::make_exception_ptr(ApiFailure("offline", 0))));
        QVERIFY(list.findChild<QLabel*>("state-message-icon-error"));
        auto* retry = list.findChild<QPushButton*>("state-message-retry");
        QCOMPARE(retry->text(), QStringLiteral("Try again"));

        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(calls, 2);
        flush();
        QVERIFY(list.loading());
        QVERIFY(list.findChild<QWidget*>("progress-indicator"));
        QVERIFY(!list.findChild<QWidget*>("state-message"));

        gate.answer(Json::array({{{"name", "first"}}, {{"name", "second"}}, {{"name", "third"}}}));
        QTRY_VERIFY(!list.loading());
        flush();
        QCOMPARE(rowTexts(&list), QStringList({"first", "second", "third"}));
        QVERIFY(!list.findChild<QWidget*>("progress-indicator"));

        // Showing it again does not load again.
        list.hide();
        list.show();
        QCOMPARE(calls, 2);
    }

    void remoteListEmpty_data()
    {
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << false << "Nothing here yet";
        QTest::newRow("own message") << true << "No followers yet";
    }
    void remoteListEmpty()
    {
        QFETCH(bool, ownMessage);
        QFETCH(QString, text);
        Gate gate;
        RemoteList::EmptyMessage empty;
        if (ownMessage) {
            empty
                = [] { return new StateMessage(nullptr, {}, QStringLiteral("No followers yet")); };
        }
        RemoteList list([&] { return gate.wait(); }, rowLabel, empty);
        list.show();
        // Anything but a list of maps reads as an empty list.
        gate.answer(Json{{"items", "not a list"}});
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.findChild<QLabel*>("state-message-text")->text(), text);
        QVERIFY(list.findChild<QLabel*>("state-message-icon-empty"));
        QVERIFY(!list.findChild<QPushButton*>("state-message-retry"));
    }

    void remoteListKeepsOnlyTheLatestLoad()
    {
        Gate first;
        Gate second;
        Gate* next = &first;
        RemoteList list([&] { return std::exchange(next, &second)->wait(); }, rowLabel);
        list.show();
        list.reload();
        second.answer(Json::array({{{"name", "new"}}}));
        QTRY_VERIFY(!list.loading());
        const QPointer<QWidget> rows = list.findChild<QWidget*>("remote-list-rows");
        QVERIFY(rows);
        first.answer(Json::array({{{"name", "old"}}}));
        // Rows added to a shown list are shown by a posted call, and replaced ones deleted later.
        QCoreApplication::sendPostedEvents();
        flush();
        QVERIFY(rows);
        QCOMPARE(rowTexts(&list), QStringList({"new"}));
    }

    void remoteListTakesANewLoaderWithoutReloading()
    {
        Gate gate;
        int firstCalls = 0;
        int secondCalls = 0;
        RemoteList list(
            [&]() -> QCoro::Task<Json> {
                ++firstCalls;
                return gate.wait();
            },
            rowLabel);
        list.show();
        gate.answer(Json::array({{{"name", "a"}}}));
        QTRY_VERIFY(!list.loading());
        list.setLoader([&]() -> QCoro::Task<Json> {
            ++secondCalls;
            return gate.wait();
        });
        QCOMPARE(secondCalls, 0);
        list.reload();
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 1);
    }

    void openAppRouteWithoutAScopeOpensTheUnavailableSheet()
    {
        NavigatorScreen screen;
        auto opened = openAppRoute(screen.page, QStringLiteral("/en/privacy"));
        QWidget* sheet = screen.shown("native-unavailable");
        QVERIFY(sheet);
        QCOMPARE(
            screen.navigator->kindOf(screen.navigator->overlays().first()), Navigator::Kind::sheet);
        QCOMPARE(screen.text("native-unavailable-title"), QStringLiteral("Not available yet"));
        QCOMPARE(screen.text("native-unavailable-body"),
            QStringLiteral("This destination is not available in the mobile app yet."));
        auto* close = screen.shown<QPushButton>("native-unavailable-close");
        QCOMPARE(close->text(), QStringLiteral("Close"));
        QVERIFY(!opened.isReady());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(settle(std::move(opened)).ok());
        QVERIFY(screen.navigator->overlays().isEmpty());
    }

    void openAppRouteGoesThroughTheScope()
    {
        QWidget window;
        auto* page = new QWidget;
        QList<QPair<QWidget*, QString>> handled;
        auto* scope = new AppRouteScope(
            [&](QWidget* context, QString path) -> QCoro::Task<void> {
                handled.append({context, path});
                co_return;
            },
            new Navigator(page), &window);
        scope->resize(800, 600);
        window.show();
        QVERIFY(settle(openAppRoute(page, QStringLiteral("/bn/privacy"))).ok());
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled.first().first, page);
        QCOMPARE(handled.first().second, QStringLiteral("/bn/privacy"));
        QVERIFY(!window.findChild<QWidget*>("native-unavailable"));
    }

    void unavailableSheetTakesATitleAndTheLanguage()
    {
        NavigatorScreen screen;
        setInterfaceLanguage(QStringLiteral("ar"));
        auto opened = nativeUnavailable(screen.page, QStringLiteral("Qibla"));
        QCOMPARE(screen.text("native-unavailable-title"), QStringLiteral("Qibla"));
        QCOMPARE(screen.text("native-unavailable-body"),
            translate(QStringLiteral("This destination is not available in the mobile app yet."),
                QStringLiteral("ar")));
        // The back action closes it too.
        QVERIFY(screen.navigator->back());
        QVERIFY(settle(std::move(opened)).ok());
    }

    void sheetSizesToItsContentWithinNineSixteenths()
    {
        NavigatorScreen screen(1000, 800);
        auto* small = new QWidget;
        small->setFixedHeight(100);
        auto opened = sheet(screen.page, small);
        QWidget* frame = screen.shown("navigator-sheet");
        QVERIFY(frame);
        // 100 of content, 8 + 24 of inset and the handle's strip of 22.
        QCOMPARE(frame->height(), 100 + 8 + 24 + 22);
        QCOMPARE(frame->geometry().bottom(), 799);
        QCOMPARE(small->mapTo(frame, QPoint(0, 0)), QPoint(24, 22 + 8));
        screen.navigator->close(small, Json("chosen"));
        QVERIFY(settle(std::move(opened)).value() == Json("chosen"));

        auto* tall = new QWidget;
        tall->setFixedHeight(2000);
        auto second = sheet(screen.page, tall);
        frame = screen.shown("navigator-sheet");
        QCOMPARE(frame->height(), 800 * 9 / 16);
        QVERIFY(screen.shown("sheet-scroll"));
        // A tap outside closes it without a result.
        QTest::mouseClick(screen.shown("navigator-scrim"), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(settle(std::move(second)).value().is_null());
    }

    void aSheetFitsAgainWhenItsContentGrows()
    {
        NavigatorScreen screen(1000, 720);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* first = new QWidget;
        first->setFixedHeight(150);
        column->addWidget(first);
        auto opened = sheet(screen.page, content);
        QWidget* frame = screen.shown("navigator-sheet");
        QCOMPARE(frame->height(), 150 + 8 + 24 + 22);

        auto* more = new QWidget;
        more->setFixedHeight(180);
        column->addWidget(more);
        QTRY_COMPARE(frame->height(), 150 + 180 + 8 + 24 + 22);
        QCOMPARE(frame->geometry().bottom(), 719);
        // Never past nine sixteenths of the window; the rest scrolls.
        more->setFixedHeight(900);
        QTRY_COMPARE(frame->height(), 720 * 9 / 16);
        more->hide();
        QTRY_COMPARE(frame->height(), 150 + 8 + 24 + 22);
        screen.navigator->closeAll();
    }

    void sheetCanBeDraggedAway()
    {
        NavigatorScreen screen(1000, 800);
        auto* content = new QWidget;
        content->setFixedHeight(300);
        auto opened = sheet(screen.page, content);
        QWidget* frame = screen.shown("navigator-sheet");
        const QRect resting = frame->geometry();

        // A short pull springs back.
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 10));
        QTest::mouseMove(frame, QPoint(frame->width() / 2, 40));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 40));
        QCOMPARE(frame->geometry(), resting);
        QVERIFY(!opened.isReady());

        // A long one lets it go.
        const int far = 10 + resting.height() / 2;
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 10));
        QTest::mouseMove(frame, QPoint(frame->width() / 2, far));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, far));
        QVERIFY(settle(std::move(opened)).value().is_null());
    }

    void voluntaryNames_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("witr, Bengali, built in") << "bn" << QByteArray(R"({"key":"witr"})")
                                                 << "বিতর";
        QTest::newRow("witr, Arabic, built in") << "ar" << QByteArray(R"({"key":"witr"})")
                                                << "الوتر";
        QTest::newRow("witr, English") << "en" << QByteArray(R"({"key":"witr"})") << "Witr";
        QTest::newRow("English label beats the table")
            << "bn" << QByteArray(R"({"key":"witr","labels":{"en":"Night Witr"}})")
            << "Night Witr";
        QTest::newRow("label of the language")
            << "ar" << QByteArray(R"({"key":"witr","labels":{"en":"Witr","ar":"وتر الليل"}})")
            << "وتر الليل";
        QTest::newRow("null label is missing")
            << "ar" << QByteArray(R"({"key":"witr","labels":{"ar":null,"en":"Odd"}})") << "Odd";
        QTest::newRow("isha with labels") << "en"
                                          << QByteArray(R"({"key":"isha","labels":{"en":"Night"}})")
                                          << "Isha";
        QTest::newRow("isha in Bengali") << "bn" << QByteArray(R"({"key":"isha"})") << "এশা";
        QTest::newRow("unknown key") << "en" << QByteArray(R"({"key":"night_vigil_prayer"})")
                                     << "night vigil prayer";
        QTest::newRow("labels not a map") << "en"
                                          << QByteArray(R"({"key":"duha","labels":["x"]})")
                                          << "Duha";
        QTest::newRow("label not text") << "en" << QByteArray(R"({"key":"x","labels":{"en":7}})")
                                        << "7";
        QTest::newRow("key not text") << "en" << QByteArray(R"({"key":12})") << "12";
        // clang-format on
    }
    void voluntaryNames()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, kind);
        QFETCH(QString, name);
        setInterfaceLanguage(language);
        QCOMPARE(voluntaryName(*parseJson(kind)), name);
    }

    void theBuiltInTableHasEveryKindInEveryLanguage()
    {
        const char* keys[] = {"sunnah_fajr", "sunnah_dhuhr_before", "sunnah_dhuhr_after",
            "sunnah_asr", "sunnah_maghrib", "sunnah_isha", "witr", "tahajjud", "qiyam_ul_layl",
            "ishraq", "duha", "awwabin", "tarawih", "tahiyyatul_masjid", "istikhara", "tasbih",
            "shukr", "taubah", "hajah", "janazah", "eid", "istisqa"};
        for (const char* key : keys) {
            const auto english = builtInVoluntaryName(QStringLiteral("en"), key);
            QVERIFY2(english, key);
            for (const QString& language : {QStringLiteral("bn"), QStringLiteral("ar")}) {
                const auto name = builtInVoluntaryName(language, key);
                QVERIFY2(name && !name->isEmpty() && *name != *english, key);
            }
        }
        QVERIFY(!builtInVoluntaryName(QStringLiteral("fr"), "witr"));
        QVERIFY(!builtInVoluntaryName(QStringLiteral("en"), "fajr"));
    }

    void quotations_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("lead");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rightToLeft");
        // clang-format off
        QTest::newRow("Arabic") << "ar" << false << "Noto Sans Arabic" << 28 << true;
        QTest::newRow("Arabic lead") << "ar" << true << "Noto Sans Arabic" << 30 << true;
        QTest::newRow("Bengali") << "bn" << false << "Noto Sans Bengali" << 16 << false;
        QTest::newRow("Bengali lead") << "bn" << true << "Noto Sans Bengali" << 19 << false;
        QTest::newRow("English") << "en" << false << "Noto Sans" << 16 << false;
        QTest::newRow("other lead") << "ur" << true << "Noto Sans" << 19 << false;
        // clang-format on
    }
    void quotations()
    {
        QFETCH(QString, language);
        QFETCH(bool, lead);
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, rightToLeft);
        // The interface language does not matter.
        setInterfaceLanguage(QStringLiteral("en"));
        std::unique_ptr<Quotation> view(
            quotation(QStringLiteral("a < b & c"), language, std::nullopt, lead));
        QCOMPARE(view->font().family(), family);
        QCOMPARE(view->font().pixelSize(), size);
        QCOMPARE(view->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const Qt::Alignment horizontal = view->alignment() & Qt::AlignHorizontal_Mask;
        QCOMPARE(horizontal, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The passage is text, never markup.
        QVERIFY(view->text().contains(QStringLiteral("a &lt; b &amp; c")));
        QCOMPARE(view->passage(), QStringLiteral("a < b & c"));
    }

    void quotationLinesStandAMultipleOfTheSizeApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("lead");
        QTest::newRow("Arabic") << "ar" << false;
        QTest::newRow("Arabic lead") << "ar" << true;
        QTest::newRow("Bengali") << "bn" << false;
        QTest::newRow("English lead") << "en" << true;
    }
    void quotationLinesStandAMultipleOfTheSizeApart()
    {
        QFETCH(QString, language);
        QFETCH(bool, lead);
        // 1.85 times the type size, not the face's own line spacing times 1.85: the Arabic face's
        // spacing is twice its size, which would leave a blank line between the lines.
        std::unique_ptr<Quotation> one(
            quotation(QStringLiteral("بسم الله"), language, std::nullopt, lead));
        std::unique_ptr<Quotation> two(
            quotation(QStringLiteral("بسم الله\nالرحمن الرحيم"), language, std::nullopt, lead));
        const double expected = 1.85 * one->font().pixelSize();
        QVERIFY2(std::abs(one->heightForWidth(1000) - expected) <= 1.5,
            qPrintable(QString::number(one->heightForWidth(1000))));
        QVERIFY2(std::abs(two->heightForWidth(1000) - 2 * expected) <= 1.5,
            qPrintable(QString::number(two->heightForWidth(1000))));
    }

    void quotationTakesTheAlignmentItIsGiven()
    {
        std::unique_ptr<Quotation> view(
            quotation(QStringLiteral("بسم الله"), QStringLiteral("ar"), Qt::AlignHCenter, true));
        QCOMPARE(view->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(view->layoutDirection(), Qt::RightToLeft);
    }

    void arabicQuotationIsSetAtTheRightEdge()
    {
        QWidget window;
        window.setLayoutDirection(Qt::LeftToRight);
        auto* view
            = quotation(QStringLiteral("بسم"), QStringLiteral("ar"), std::nullopt, false, &window);
        view->setGeometry(0, 0, 600, 80);
        window.resize(600, 80);
        window.show();
        QImage image(view->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int leftmost = image.width();
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y).lightness() < 128)
                    leftmost = std::min(leftmost, x);
            }
        }
        QVERIFY2(leftmost > 400, qPrintable(QString::number(leftmost)));
    }

    void headingLinesAreAQuarterTallerThanTheSize()
    {
        std::unique_ptr<QLabel> one(heading(QStringLiteral("Salam"), std::nullopt, 40));
        QCOMPARE(one->font().family(), serifFamily());
        QCOMPARE(one->font().weight(), QFont::Bold);
        QCOMPARE(one->heightForWidth(1000), 50);
        std::unique_ptr<QLabel> two(heading(QStringLiteral("Salam\nand peace"), std::nullopt, 40));
        QCOMPARE(two->heightForWidth(1000), 100);
        // Wrapping in a narrow space adds lines of the same height.
        QCOMPARE(two->heightForWidth(two->minimumSizeHint().width()), 150);
        // At least one line high; the height at a given width comes from heightForWidth.
        QCOMPARE(two->minimumSizeHint().height(), 50);
        QCOMPARE(one->text(), QStringLiteral("Salam"));
    }

    void headingCutsAWordTooLongForItsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("one word") << "Notifications" << 1;
        QTest::newRow("a short word and a long one") << "All Notifications" << 2;
        QTest::newRow("Bengali") << "বিজ্ঞপ্তিসমূহ" << 1;
        QTest::newRow("Bengali borrowed word") << "নোটিফিকেশন" << 1;
        QTest::newRow("Arabic") << "الإشعارات" << 1;
    }
    void headingCutsAWordTooLongForItsLine()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        std::unique_ptr<QLabel> label(heading(text, std::nullopt, 40));
        const int widest = QFontMetrics(label->font()).horizontalAdvance(text.split(u' ').last());
        // Not a word broken between its letters over two lines: the word on a line of its own,
        // cut at its end, as the heading asks for no more than a letter and the ellipsis.
        const int narrow = widest * 2 / 3;
        QVERIFY2(label->minimumSizeHint().width() < narrow,
            qPrintable(QString::number(label->minimumSizeHint().width())));
        QCOMPARE(label->heightForWidth(narrow), 50 * lines);
        // Given just the width it asks for, the whole text stands on one line: the overhang of
        // its last letter breaks no word.
        QCOMPARE(label->heightForWidth(label->sizeHint().width()), 50);
    }

    void longWordsAreCutWhereALineMayBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("lines");
        // Every row's line is 40 px of a 14 px face.
        QTest::newRow("every word fits") << "a b  c\nd" << 40 << "a b  c\nd"
                                         << QStringList{"a b  c", "d"};
        QTest::newRow("a long word between short ones")
            << "a Wonderfully b" << 40 << "a Wo\u2026 b" << QStringList{"a", "Wo\u2026", "b"};
        // A line may break after a hyphen: its halves are words of their own.
        QTest::newRow("hyphenated") << "abc-def" << 40 << "abc-def" << QStringList{"abc-", "def"};
        QTest::newRow("no break space holds a word together")
            << "ab\u00a0cd\u00a0ef" << 40 << "ab\u00a0c\u2026"
            << QStringList{"ab\u00a0c\u2026"};
    }
    void longWordsAreCutWhereALineMayBreak()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, kept);
        QFETCH(QStringList, lines);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(14);
        // What the rows take for a fitting and a too long word, in this face.
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("abc-")) <= width);
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("abc-def")) > width);
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Wonderfully")) > width);
        QCOMPARE(cutLongWords(text, font, width, Qt::LeftToRight), kept);
        QCOMPARE(wordLines(text, font, width, Qt::LeftToRight), lines);
    }

    void longWordsAreBrokenIntoLineWidePieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("broken");
        // Every row's line is 60 px of a 14 px face.
        QTest::newRow("every word fits") << "a b  c\nd" << false;
        QTest::newRow("a long word between short ones") << "a Wonderfullywonderful b" << true;
        QTest::newRow("an address") << "see https://example.org/averylongpathname?q=1" << true;
        QTest::newRow("Bengali") << QStringLiteral(u"এক আলহামদুলিল্লাহিরাব্বিলআলামীন") << true;
        QTest::newRow("Arabic") << QStringLiteral(u"في الحمدللهربالعالمينالرحمنالرحيم") << true;
    }
    void longWordsAreBrokenIntoLineWidePieces()
    {
        QFETCH(QString, text);
        QFETCH(bool, broken);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(14);
        constexpr int width = 60;
        const QString shown = breakLongWords(text, font, width);
        // Nothing lost, nothing added but the breaks.
        QString written = shown;
        written.remove(wordBreak);
        QCOMPARE(written, text);
        QCOMPARE(shown.contains(wordBreak), broken);
        // Laid out as written words are, between words only, every line fits.
        QTextLayout layout(shown, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QVERIFY2(line.naturalTextWidth() <= width,
                qPrintable(shown.mid(line.textStart(), line.textLength())));
        }
        layout.endLayout();
    }

    // Each piece of a long word is as long as the line allows, whatever the widths of its letters.
    void longWordPiecesAreAsLongAsALineAllows_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("even letters") << QStringLiteral("a").repeated(400);
        QTest::newRow("narrow and wide letters in runs")
            << (QStringLiteral("i").repeated(37) + QStringLiteral("W").repeated(11)).repeated(9);
        QTest::newRow("Bengali") << QStringLiteral(u"আলহামদুলিল্লাহিরাব্বিলআলামীন").repeated(6);
        QTest::newRow("Arabic") << QStringLiteral(u"الحمدللهربالعالمينالرحمنالرحيم").repeated(6);
        QTest::newRow("letters with combining marks")
            << QStringLiteral(u"ae\u0301o\u0308").repeated(100);
    }
    void longWordPiecesAreAsLongAsALineAllows()
    {
        QFETCH(QString, word);
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(14);
        const QFontMetricsF metrics(font);
        constexpr int width = 60;
        const QStringList pieces = breakLongWords(word, font, width).split(wordBreak);
        QVERIFY(pieces.size() > 2);
        QCOMPARE(pieces.join(QString()), word);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QVERIFY2(metrics.horizontalAdvance(pieces[i]) <= width, qPrintable(pieces[i]));
            if (i + 1 == pieces.size())
                break;
            QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, pieces[i + 1]);
            const QString longer = pieces[i] + pieces[i + 1].left(letters.toNextBoundary());
            QVERIFY2(metrics.horizontalAdvance(longer) > width, qPrintable(longer));
        }
    }

    // Written words show every letter at any width: a word longer than the line is broken across
    // lines, never cut short; read out, selected and copied, they are the words as written.
    void writtenWordsShowEveryLetterAndCopyAsWritten_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("a long word") << QStringLiteral(
            "Alhamdulillahforeverywarmcoatgivenandeverykindwordspokentoday, truly");
        QTest::newRow("an address") << QStringLiteral(
            "Read https://example.org/articles/2026/12/a-very-long-address-indeed?page=2 today");
        QTest::newRow("Bengali")
            << QStringLiteral(u"সুবহানাল্লাহ আলহামদুলিল্লাহিরাব্বিলআলামীনআররাহমানিররাহীম");
        QTest::newRow("Arabic")
            << QStringLiteral(u"سبحان الله الحمدللهربالعالمينالرحمنالرحيممالكيومالدين");
        QTest::newRow("a break of the writer's own")
            << QStringLiteral(u"Word\u200bjoined Alhamdulillahforeverywarmcoatgivenandeverykindword");
    }
    void writtenWordsShowEveryLetterAndCopyAsWritten()
    {
        QFETCH(QString, words);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* label = static_cast<SpacedText*>(writtenBodyText(words, 16, QStringLiteral("body")));
        column->addWidget(label);
        window.resize(200, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(label->width() <= 200);

        QVERIFY2(!label->text().contains(QChar(0x2026)), qPrintable(label->text()));
        QCOMPARE(shownWords(label), QString(words).remove(wordBreak));
        QVERIFY2(linesPastTheirRoom(label).isEmpty(), qPrintable(linesPastTheirRoom(label)));
        // As tall as its lines: the long word takes several.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(label->heightForWidth(label->width()) > 2 * label->font().pixelSize() * 1.6);

        QCOMPARE(label->accessibleName(), words);
        QCOMPARE(copiedWhole(label), words);
        QCOMPARE(label->writtenSelection(), words);
        // A part of the selection: the writer's words from the fourth letter on.
        label->setSelection(3, 40);
        QVERIFY(words.mid(3).startsWith(label->writtenSelection()));
        QVERIFY(label->writtenSelection().size() >= 38);
    }

    // Written words asked their height at some widths keep no answer past a change that moves
    // it: each is then as tall as the same words given that change before they were first asked.
    void writtenWordsHeightFollowsTheirFontAndRoom_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("a larger font") << 0;
        QTest::newRow("room above and below") << 1;
        QTest::newRow("a margin") << 2;
        QTest::newRow("an indent") << 3;
    }
    void writtenWordsHeightFollowsTheirFontAndRoom()
    {
        QFETCH(int, change);
        const auto changed = [change](QLabel* label) {
            switch (change) {
            case 0: {
                QFont larger = label->font();
                larger.setPixelSize(30);
                label->setFont(larger);
                break;
            }
            case 1:
                label->setContentsMargins(0, 14, 0, 14);
                break;
            case 2:
                label->setMargin(9);
                break;
            default:
                label->setIndent(40);
            }
        };
        const QString words = QStringLiteral(
            "Alhamdulillahforeverywarmcoatgivenandeverykindword, and for a quiet morning after Fajr");
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QLabel* asked = writtenBodyText(words, 16, QStringLiteral("asked"));
        QLabel* fresh = writtenBodyText(words, 16, QStringLiteral("fresh"));
        column->addWidget(asked);
        column->addWidget(fresh);
        window.resize(220, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> widths{120, asked->width(), 330};
        for (const int width : widths)
            QVERIFY(asked->heightForWidth(width) > 0);
        changed(asked);
        changed(fresh);
        for (const int width : widths)
            QCOMPARE(asked->heightForWidth(width), fresh->heightForWidth(width));
    }

    void headingStartsAtTheLeadingEdge_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("atTheRight");
        QTest::newRow("left to right") << Qt::LeftToRight << false;
        QTest::newRow("right to left") << Qt::RightToLeft << true;
    }
    void headingStartsAtTheLeadingEdge()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, atTheRight);
        std::unique_ptr<QLabel> label(heading(QStringLiteral("Salam"), QColor(Qt::black), 28));
        label->setLayoutDirection(direction);
        label->resize(600, 40);
        QImage image(label->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int leftmost = image.width();
        int rightmost = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y).lightness() < 128) {
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        QVERIFY(rightmost > 0);
        if (atTheRight)
            QVERIFY2(leftmost > 400 && rightmost > 590, qPrintable(QString::number(leftmost)));
        else
            QVERIFY2(leftmost < 10 && rightmost < 200, qPrintable(QString::number(rightmost)));
    }

    void headingTakesAColour()
    {
        std::unique_ptr<QLabel> plain(heading(QStringLiteral("A")));
        QCOMPARE(plain->font().pixelSize(), 28);
        std::unique_ptr<QLabel> white(heading(QStringLiteral("A"), QColor(Qt::white), 22));
        QCOMPARE(white->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(white->font().pixelSize(), 22);
    }

    void brandOptions()
    {
        BrandOptions light;
        light.light = true;
        light.size = 30;
        light.wordmarkSize = 26;
        std::unique_ptr<QWidget> mark(brand(light));
        QCOMPARE(mark->findChild<QWidget*>("brand-picture")->size(), QSize(30, 30));
        auto* wordmark = mark->findChild<QLabel*>("brand-wordmark");
        QCOMPARE(wordmark->text(), QStringLiteral("Tavrin"));
        QCOMPARE(wordmark->font().pixelSize(), 26);
        QCOMPARE(wordmark->font().family(), serifFamily());
        QCOMPARE(wordmark->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(mark->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

        BrandOptions bare;
        bare.wordmark = false;
        std::unique_ptr<QWidget> picture(brand(bare));
        QVERIFY(!picture->findChild<QLabel*>("brand-wordmark"));
        QCOMPARE(picture->findChild<QWidget*>("brand-picture")->size(), QSize(38, 38));
    }

    void theIconFontHasTheGlyphs()
    {
        std::unique_ptr<QLabel> icon(iconLabel(Icons::inbox, 36));
        const QRawFont raw = QRawFont::fromFont(icon->font());
        QCOMPARE(QFontInfo(icon->font()).family(), QStringLiteral("Material Icons"));
        for (const char16_t glyph : {Icons::close, Icons::cloudOff, Icons::hourglass, Icons::inbox})
            QVERIFY2(raw.supportsCharacter(QChar(glyph)), qPrintable(QString::number(glyph, 16)));
    }
};

QTEST_MAIN(CommonWidgetsTest)
#include "common_widgets_test.moc"

// Conversations and notifications against the fake service: the list and its filter, a message
// request accepted and answered, sending and failing to send, the paths of odd ids, the sentences
// of notifications in three languages, marking read and opening a notification's destination.

#include "screens/inbox.h"

#include "core/assets.h"
#include "core/controller.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/native_routes.h"
#include "screens/post_detail.h"
#include "widgets/app_root.h"
#include "widgets/start_aligned_labels.h"
#include "widgets/word_cut_label.h"

#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/themed_application.h"
#include "support/written_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Lets Json values go through the QVariant storage behind test data: routesOpenOnlyInAppPaths
// declares a Json column and fetches it again for each row.
Q_DECLARE_METATYPE(Json)

namespace {

// Tests compare bodies as dumped text, so the order of keys and the lack of spaces count as well
// as the values. An expected {"body":"salam","attachments":[]} fails if the page writes
// attachments first.
QString jsonText(const Json& value)
{
    return qstr(dumpJson(value));
}

// The tests pick these by index, so keep the order: 0 is an ordinary conversation with two unread
// messages, 1 awaits an answer and has an id that must be encoded in paths, and 2 has no display
// name. The second and third carry no unread_count on purpose, to show how a missing count is
// read.
const Json threads = Json::array({
    {{"id", "t1"}, {"other", {{"display_name", "Yusuf Ali"}}}, {"awaiting_my_response", false},
        {"unread_count", 2}},
    {{"id", "a/b"}, {"other", {{"display_name", "Maryam Noor"}}}, {"awaiting_my_response", true}},
    {{"id", "t3"}, {"other", Json::object()}},
});

// One message from each side, so both kinds of bubble appear, and an attachment on the second, so
// its button does too. Several tests count on there being exactly two; a third here would break
// their size checks.
const Json messages = Json::array({
    {{"mine", false}, {"body", "Assalamu alaikum"}},
    {{"mine", true}, {"body", "Wa alaikum assalam"}, {"attachments", {"x"}}},
});

// The smallest rectangle holding every pixel that differs from the image's top-left corner.
QRect paintedBox(const QImage& image)
{
    // The corner pixel stands for the background, so the result only means something when nothing
    // is drawn in that corner. A picture that fills its corner would count the real background as
    // painted.
    const QRgb ground = image.pixel(0, 0);
    // A default QRect is null, and uniting it with another gives that other one, so the first
    // differing pixel sets the box without a special case.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                box |= QRect(x, y, 1, 1);
    // An image of one single colour leaves the box null, with width and height 0, so a button that
    // draws nothing fails the minimum size check in sendArrowKeepsItsSizeUnderTheAppStyle instead
    // of passing it.
    return box;
}

// A signed-in session whose service already answers everything the messages screens ask for. A
// test changes one answer by calling fake.on again with the same method and path: the later reply
// takes the place of the one set here. It must do so before the request it wants to affect is
// made.
struct Inbox : SignedIn
{
    Inbox()
    {
        fake.on("GET", "/api/v1/social/threads", FakeReply::json(200, threads));
        // These are the ids as they stand in a path, so the second is a%2Fb while the thread
        // itself says a/b. A page that put the raw id into its path would miss these replies. The
        // names of widgets, by contrast, use the raw id.
        for (const char* id : {"t1", "a%2Fb", "t3"}) {
            const QString base = QStringLiteral("/api/v1/social/threads/") + QLatin1String(id);
            fake.on("GET", base + "/messages", FakeReply::json(200, messages));
            fake.on("POST", base + "/read", FakeReply::json(200, Json::object()));
            fake.on("POST", base + "/messages", FakeReply::json(201, {{"id", "m9"}}));
            fake.on("POST", base + "/respond", FakeReply::json(200, Json::object()));
        }
    }

    QString text(const QString& name) const
    {
        auto* label = shown<QLabel>(name);
        // A missing label gives a marker, not an empty string, because an empty title is a valid
        // result: the list test expects exactly that for t3 and must not pass when the row is
        // absent.
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Opens a conversation page for one of the threads and waits for its first load.
    ConversationPage* conversation(const Json& thread)
    {
        auto* page = new ConversationPage(controller, thread);
        // The navigator shows the page and push hands back a task for its result. The fixture
        // keeps that task, since the tests leave the page open and nobody waits for it.
        pages.push_back(navigator->push(page));
        // A load that does not end within testWait gives a null page instead of a hang. That is
        // why callers put QVERIFY(page) straight after this call, before touching the page.
        if (!QTest::qWaitFor([page] { return !page->loading(); }, testWait))
            return nullptr;
        // Runs what is still queued at the moment loading turns false, so that callers look at the
        // page after those events and not halfway through them.
        QCoreApplication::processEvents();
        return page;
    }

    void type(ConversationPage* page, const QString& text)
    {
        // Replaces the whole draft in one step, so a second call does not append to the first.
        // Tests that depend on single keystrokes or on an insertion use keyClicks or
        // insertPlainText on the field instead.
        page->findChild<QPlainTextEdit*>("conversation-message")->setPlainText(text);
    }

    bool sendEnabled(ConversationPage* page) const
    {
        return page->findChild<QToolButton*>("conversation-send")->isEnabled();
    }

    // Tasks of the pages pushed by conversation(). As a member of the derived struct this is
    // destroyed before the session in SignedIn, so no task outlives the navigator it came from.
    std::vector<QCoro::Task<Json>> pages;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a test once per row of
// the slot with the same name plus _data, wherever that stands in the class. Tests that talk to
// the service build their own fixture as a local variable, so they share no replies or pages. Only
// the interface language reaches past a test.
class InboxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called after each test and after each data row, also when it failed. The interface language
    // belongs to the whole process, and the many English texts expected below would fail after a
    // Bengali or Arabic row if it were not put back.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void listShowsNamesRequestsAndCounts()
    {
        Inbox run;
        run.place(new MessagesPage(run.controller));
        // The list arrives after the page is placed, so the first look at a row has to wait. Once
        // one row is shown the others can be read at once.
        QTRY_VERIFY(run.shown("conversation-t1"));
        QCOMPARE(run.text("conversation-t1-title"), QStringLiteral("Yusuf Ali"));
        QCOMPARE(run.text("conversation-t1-subtitle"), QStringLiteral("Open conversation"));
        QCOMPARE(run.text("conversation-t1-unread"), QStringLiteral("2"));
        // A thread that awaits the reader's answer says so in place of the usual subtitle. It has
        // no unread_count, which the next check expects to be shown as zero and not as an empty
        // label.
        QCOMPARE(run.text("conversation-a/b-subtitle"), QStringLiteral("Message request"));
        QCOMPARE(run.text("conversation-a/b-unread"), QStringLiteral("0"));
        // No name: an empty title, kept only while nothing is searched for.
        QCOMPARE(run.text("conversation-t3-title"), QString());
    }

    void unreadCountsInTheReadersDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("none");
        QTest::newRow("en") << "en" << "2" << "0";
        QTest::newRow("bn") << "bn" << "২" << "০";
        QTest::newRow("ar") << "ar" << "٢" << "٠";
    }
    void unreadCountsInTheReadersDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, two);
        QFETCH(QString, none);
        // The language is set in two places, for the process here and for the session with
        // chooseLocale below, and both come before the page is built so that its first drawing
        // already uses them.
        setInterfaceLanguage(language);
        Inbox run;
        run.controller.chooseLocale(language);
        run.place(new MessagesPage(run.controller));
        QTRY_VERIFY(run.shown("conversation-t1"));
        QCOMPARE(run.text("conversation-t1-unread"), two);
        QCOMPARE(run.text("conversation-a/b-unread"), none);
    }

    // The filter works on the names already loaded. Typing must change which rows are shown
    // without asking the service again.
    void filterKeepsMatchingNamesWithoutANewRead()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        Inbox run;
        run.place(new MessagesPage(run.controller));
        QTRY_VERIFY(run.shown("conversation-t1"));
        // Forgets the request that loaded the list, so that any request found at the end can only
        // have come from typing.
        run.fake.clearRequests();
        auto* field = run.shown<QLineEdit>("messages-search");
        field->setFocus();
        QTest::keyClicks(field, search);
        QCoreApplication::processEvents();
        QStringList shownRows;
        for (const char* id : {"t1", "a/b", "t3"}) {
            if (run.shown(QStringLiteral("conversation-") + QLatin1String(id)))
                shownRows << QLatin1String(id);
        }
        // The nameless t3 is absent in every row of data: its empty title matches no search text.
        // YUSUF finding Yusuf Ali shows that case is ignored, and noor finding Maryam Noor that a
        // match may start inside the name.
        QCOMPARE(shownRows, rows);
        QVERIFY(run.fake.requests().isEmpty());
        // Rows filtered away leave the card empty, without the empty message.
        if (rows.isEmpty())
            QVERIFY(!run.shown("state-message"));
    }
    void filterKeepsMatchingNamesWithoutANewRead_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("case") << "YUSUF" << QStringList{"t1"};
        QTest::newRow("inner") << "noor" << QStringList{"a/b"};
        QTest::newRow("none") << "zzz" << QStringList{};
    }

    void emptyListAndRefresh()
    {
        Inbox run;
        // Takes the place of the three threads set by the fixture. It has to come before the page
        // is placed, because that starts the load.
        run.fake.on("GET", "/api/v1/social/threads", FakeReply::json(200, Json::array()));
        auto* page = run.place(new MessagesPage(run.controller));
        QTRY_VERIFY(run.shown("state-message"));
        QCOMPARE(run.text("state-message-text"), QStringLiteral("No conversations yet."));
        run.click("messages-refresh");
        // The key counts reloads asked for since the page was made, so one click takes it from 0
        // to 1. The two requests expected next are the first load and this refresh.
        QCOMPARE(page->reloadKey(), 1);
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/social/threads").size(), 2);
    }

    void returningFromAConversationReloadsTheList()
    {
        Inbox run;
        run.place(new MessagesPage(run.controller));
        QTRY_VERIFY(run.shown("conversation-t1"));
        run.click("conversation-t1");
        QTRY_VERIFY(run.shown<ConversationPage>("conversation-page"));
        QCOMPARE(
            run.shown<ConversationPage>("conversation-page")->title(), QStringLiteral("Yusuf Ali"));
        // Waits until the conversation has shown its messages before the requests are cleared, so
        // that its own load is over and what is counted afterwards belongs to going back.
        QTRY_VERIFY(run.shown("message-mine"));
        run.fake.clearRequests();
        run.click("page-back");
        // Exactly one read: the list must be fetched again, since reading a conversation may have
        // changed its count, but not fetched twice.
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/social/threads").size(), 1);
    }

    void conversationLoadsAndMarksReadWithEncodedId()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[1]);
        QVERIFY(page);
        // The page's own path leaves out the /api/v1 that the service sees, and already holds the
        // id encoded. The slash in a/b becomes %2F; left as it is, it would split the id into two
        // path segments.
        QCOMPARE(page->path(), std::string("/social/threads/a%2Fb"));
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/threads/a%2Fb/messages").size(), 1);
        const auto read = run.fake.requests("POST", "/api/v1/social/threads/a%2Fb/read");
        // Opening a conversation marks it read once, without the reader doing anything, and the
        // request carries an empty object as its body.
        QCOMPARE(read.size(), 1);
        QCOMPARE(jsonText(read.first().json()), QStringLiteral("{}"));
        QCOMPARE(page->messages().size(), size_t(2));
        QTRY_VERIFY(run.shown("message-theirs"));
        QTRY_VERIFY(run.shown("message-attachments"));
    }

    // A message as wide as its words, up to 480 pixels: a line of a few words stays one line,
    // a long one wraps only at the bubble's full width.
    void bubblesTakeTheWidthOfTheirWords()
    {
        Inbox run;
        const QString shortWords = QStringLiteral("Wa alaikum assalam, see you after Maghrib");
        // Six times 34 characters makes 204, far more than fits in 480 pixels, so this message has
        // to wrap while the shorter one has no need to.
        const QString longWords = QString(QStringLiteral("Jazakallahu khairan for the lift. ")).repeated(6);
        run.fake.on("GET", "/api/v1/social/threads/t1/messages",
            FakeReply::json(200, Json::array({{{"mine", true}, {"body", utf8(shortWords)}},
                                     {{"mine", false}, {"body", utf8(longWords)}}})));
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        QTRY_VERIFY(run.shown("message-theirs"));
        QCoreApplication::processEvents();
        QLabel* oneLine = run.shown("message-mine")->findChild<QLabel*>("message-body");
        // Two checks make up one line: the label is at least as wide as the whole sentence
        // measures in its own font, and it is lower than two lines of text would be. The second
        // alone could pass for words cut off at the side.
        QVERIFY(oneLine->width() >= oneLine->fontMetrics().horizontalAdvance(shortWords));
        QVERIFY(oneLine->height() < 2 * oneLine->fontMetrics().lineSpacing());
        // The lower limit catches a bubble that wraps too early, the upper one a bubble that grows
        // past its greatest width.
        const int wide = run.shown("message-theirs")->width();
        QVERIFY2(wide > 400 && wide <= 480, qPrintable(QString::number(wide)));
    }

    // A word or an address longer than the bubble is broken across its lines at a large text
    // size: every letter shows inside the bubble, and a copy gives the words as written.
    void aLongWordInAMessageShowsEveryLetter()
    {
        // Made before the fixture so that the widgets are built at the doubled size, and destroyed
        // after it, so that the size does not change back under a living page.
        const ScopedTextScale twice(2.0);
        Inbox run;
        const QString words = QStringLiteral(
            "Alhamdulillahforeverywarmcoatgivenandeverykindwordspokentoday, see "
            "https://example.org/messages/2026/winter-coats-for-everyone-in-the-city");
        run.fake.on("GET", "/api/v1/social/threads/t1/messages",
            FakeReply::json(200, Json::array({{{"mine", false}, {"body", utf8(words)}}})));
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        QTRY_VERIFY(run.shown("message-theirs"));
        QCoreApplication::processEvents();
        QWidget* bubble = run.shown("message-theirs");
        auto* body = bubble->findChild<QLabel*>("message-body");
        // Compares with the words as they were sent, so that any break put in to split a long word
        // must not count as part of the message.
        QCOMPARE(shownWords(body), words);
        QVERIFY2(linesPastTheirRoom(body).isEmpty(), qPrintable(linesPastTheirRoom(body)));
        // The label's position is relative to its parent, so this holds only while the label is a
        // direct child of the bubble. The next check covers the other way to lose letters: a label
        // lower than its wrapped text needs.
        QVERIFY(bubble->rect().contains(QRect(body->pos(), body->size())));
        QVERIFY(body->height() >= body->heightForWidth(body->width()));
        QCOMPARE(copiedWhole(body), words);
    }

    // A shared post comes as attachments without words: its bubble holds the button alone,
    // without an empty line of words above it.
    void aBubbleWithoutWordsHasNoEmptyLine()
    {
        Inbox run;
        // The two messages cover both ways of having no words: the first has no body at all, the
        // second an empty one. Both must look the same.
        run.fake.on("GET", "/api/v1/social/threads/t1/messages",
            FakeReply::json(200,
                Json::array({{{"mine", true}, {"attachments", Json::array({{{"id", "a1"}}})}},
                    {{"mine", true}, {"body", ""}, {"attachments", Json::array({{{"id", "a2"}}})}}})));
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        QTRY_VERIFY(run.shown("message-mine"));
        QCoreApplication::processEvents();
        const QList<QWidget*> bubbles = page->findChildren<QWidget*>("message-mine");
        QCOMPARE(bubbles.size(), qsizetype(2));
        for (QWidget* bubble : bubbles) {
            auto* open = bubble->findChild<QPushButton*>("message-attachments");
            QVERIFY(open && open->isVisible());
            // The label still exists, so findChild must succeed here, but it is hidden. A visible
            // empty label would take up a line above the button.
            QVERIFY(!bubble->findChild<QLabel*>("message-body")->isVisible());
            // The button's distance from the top of the bubble may be no more than a margin. A
            // line of text left above it would push it further down than 12 pixels.
            QVERIFY2(open->y() <= 12, qPrintable(QString::number(open->y())));
        }
    }

    void attachmentsOpenTheConversationRoute()
    {
        Inbox run;
        QStringList opened;
        // Built by hand and not through conversation(), because the page has to sit inside the
        // route scope for its request to reach the handler that records it.
        auto* page = new ConversationPage(run.controller, threads[1]);
        run.place(new AppRouteScope(
            [&opened](QWidget*, QString path) -> QCoro::Task<void> {
                opened << path;
                co_return;
            },
            page));
        QTRY_VERIFY(!page->loading());
        QCoreApplication::processEvents();
        auto* button = page->findChild<QPushButton*>("message-attachments");
        QVERIFY(button);
        button->click();
        // The path starts with the session's language and holds the encoded id. It is compared
        // straight after the click without waiting, so the route has to be asked for during the
        // click itself.
        QCOMPARE(opened, QStringList{"/en/app/zezud/messages/a%2Fb"});
    }

    void withoutNameTheTitleIsMessages()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[2]);
        QVERIFY(page);
        // The thread has an other person but no display_name in it, so the title falls back to the
        // name of the section instead of staying empty, as the row in the list does.
        QCOMPARE(page->title(), QStringLiteral("Messages"));
    }

    void spacesCannotBeSent()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        QVERIFY(!run.sendEnabled(page));
        run.type(page, QStringLiteral("   \n  "));
        QVERIFY(!run.sendEnabled(page));
        // Calls send() directly, which a disabled button would prevent. The method has to turn
        // away a blank draft by itself: it ends normally and nothing reaches the service.
        QVERIFY(settle(page->send()).ok());
        QVERIFY(run.fake.requests("POST", "/api/v1/social/threads/t1/messages").isEmpty());
        // Spaces around words do not make a draft blank, so the button is enabled. That they are
        // cut off before sending is shown in sendPostsTrimmedTextEmptiesTheFieldAndReloads.
        run.type(page, QStringLiteral(" salam "));
        QVERIFY(run.sendEnabled(page));
    }

    void sendArrowPointsTheWayOfReading()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        run.type(page, QStringLiteral("salam"));
        auto* send = page->findChild<QToolButton*>("conversation-send");
        const QImage leftToRight = send->grab().toImage();
        // The arrow is no mirror image of itself, or the comparison below would prove nothing.
        QVERIFY(leftToRight != leftToRight.mirrored(true, false));
        // The direction is set on the window, not on the button, so the button has to inherit it,
        // which the next line confirms before the pictures are compared.
        run.window.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(send->isRightToLeft());
        // Pixel for pixel, the button read from right to left must be the earlier picture flipped
        // about its vertical axis.
        QCOMPARE(send->grab().toImage(), leftToRight.mirrored(true, false));
    }

    // An Arabic message on an English page starts at the right, as the words are written.
    void anArabicMessageStartsAtTheRight()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        auto* field = page->findChild<QPlainTextEdit*>("conversation-message");
        run.type(page, QString::fromUtf8("السلام عليكم"));
        QCoreApplication::processEvents();
        // A cursor at position 0, where the first letter stands. It stays usable for the second
        // half of the test because setting new text keeps the same document and position 0 exists
        // in any text.
        const QTextCursor start(field->document());
        // The place of the first letter tells the direction: in the right half of the field for
        // Arabic, in the left half for Latin letters. The page itself stays left to right
        // throughout.
        QVERIFY(field->cursorRect(start).center().x() > field->viewport()->width() / 2);
        run.type(page, QStringLiteral("Salaam"));
        QVERIFY(field->cursorRect(start).center().x() < field->viewport()->width() / 2);
    }

    // Each message reads in its own direction and stands against its own start edge, whatever
    // the interface's: an Arabic message on an English page ends its wrapped lines at the right,
    // an English one on an Arabic page starts at the left, and a message in two languages sets
    // each paragraph in its own.
    void eachMessageReadsInItsOwnDirection_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("page");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("drawn");
        // Repeated so that the text wraps over several lines. A single short line would fill its
        // own bubble and look the same from either edge.
        const QString arabic
            = QString::fromUtf8("جزاك الله خيرا على التوصيلة، بارك الله فيك وفي أهلك. ")
                  .repeated(4);
        const QString english
            = QStringLiteral("Jazakallahu khairan for the lift, may Allah bless you. ").repeated(4);
        QTest::newRow("Arabic on an English page")
            << Qt::LeftToRight << arabic << QStringList{"rtl at the right"};
        QTest::newRow("English on an Arabic page")
            << Qt::RightToLeft << english << QStringList{"ltr at the left"};
        // The line break makes two paragraphs, so two entries are expected, in the order written.
        // A direction decided once for the whole message would give the second paragraph that of
        // the first.
        QTest::newRow("English, then Arabic, on an Arabic page")
            << Qt::RightToLeft << english + "\n" + QString::fromUtf8("إلى اللقاء")
            << QStringList{"ltr at the left", "rtl at the right"};
    }

    void eachMessageReadsInItsOwnDirection()
    {
        QFETCH(Qt::LayoutDirection, page);
        QFETCH(QString, body);
        QFETCH(QStringList, drawn);
        // As in the application, where labels line up at their column's start edge.
        StartAlignedLabels aligning;
        // Installed on the whole application before the fixture exists, so that it sees the labels
        // as they are created. As a local made before the fixture it is also destroyed after it,
        // and a destroyed QObject drops out as a filter by itself.
        qApp->installEventFilter(&aligning);
        Inbox run;
        run.window.setLayoutDirection(page);
        run.fake.on("GET", "/api/v1/social/threads/t1/messages",
            FakeReply::json(200, Json::array({{{"mine", false}, {"body", utf8(body)}}})));
        QVERIFY(run.conversation(threads[0]));
        QTRY_VERIFY(run.shown("message-theirs"));
        QCoreApplication::processEvents();
        auto* text = run.shown("message-theirs")->findChild<QLabel*>("message-body");
        (void)text->grab();
        // Read after the grab above, which paints the label once, so that the answer describes a
        // finished drawing and not a layout still to be made.
        QCOMPARE(drawnParagraphs(text), drawn);
        QCOMPARE(shownWords(text), body);
    }

    void sendArrowKeepsItsSizeUnderTheAppStyle_data()
    {
        // The two drafts put the button in its two states, enabled with words and disabled
        // without, because the arrow has to keep its size and its mirror image in both.
        QTest::addColumn<QString>("draft");
        QTest::newRow("ready to send") << QStringLiteral("salam");
        QTest::newRow("nothing to send") << QString();
    }

    void sendArrowKeepsItsSizeUnderTheAppStyle()
    {
        QFETCH(QString, draft);
        // The application's style has to be in place before any widget is built, hence its
        // position ahead of the fixture. Without it the test would measure the arrow as the plain
        // platform style draws it.
        const ThemedApplication themed;
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        run.type(page, draft);
        QCOMPARE(run.sendEnabled(page), !draft.isEmpty());
        auto* send = page->findChild<QToolButton*>("conversation-send");
        const QImage leftToRight = send->grab().toImage();
        const QRect arrow = paintedBox(leftToRight);
        // An arrow smaller than the button's glyph size would itself be the fault.
        QVERIFY2(arrow.width() >= 12 && arrow.height() >= 12,
            qPrintable(QStringLiteral("arrow %1x%2").arg(arrow.width()).arg(arrow.height())));

        run.window.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(send->isRightToLeft());
        const QImage rightToLeft = send->grab().toImage();
        // Mirroring moves the painted box but keeps its size. Checking the size first gives a
        // clearer failure for an arrow that shrinks than the comparison of whole pictures after
        // it.
        QCOMPARE(paintedBox(rightToLeft).size(), arrow.size());
        QCOMPARE(rightToLeft, leftToRight.mirrored(true, false));
    }

    void sendPostsTrimmedTextEmptiesTheFieldAndReloads()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        run.fake.clearRequests();
        // Set after the first load, so that the two messages already shown give way to this one
        // only if the page really reads the conversation again after sending.
        run.fake.on("GET", "/api/v1/social/threads/t1/messages",
            FakeReply::json(200, Json::array({{{"mine", true}, {"body", "salam"}}})));
        run.type(page, QStringLiteral("  salam \n"));
        run.click("conversation-send");
        QTRY_VERIFY(!page->sending());
        const auto sent = run.fake.requests("POST", "/api/v1/social/threads/t1/messages");
        QCOMPARE(sent.size(), 1);
        // The words go out without the spaces and line break around them, and attachments is
        // present as an empty list even when there are none.
        QCOMPARE(
            jsonText(sent.first().json()), QStringLiteral(R"({"body":"salam","attachments":[]})"));
        QCOMPARE(
            page->findChild<QPlainTextEdit*>("conversation-message")->toPlainText(), QString());
        // The requests were cleared after the page had opened, so this one is the reload that
        // follows the send.
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/threads/t1/messages").size(), 1);
        QCOMPARE(jsonText(page->messages()), QStringLiteral(R"([{"mine":true,"body":"salam"}])"));
        QVERIFY(!page->error());
    }

    // A message pasted past its 4000 characters keeps whole characters: an emoji the limit falls
    // inside goes whole, and what is sent holds no half of one.
    void aMessageKeepsWholeCharactersAtItsLimit_data()
    {
        QTest::addColumn<int>("lead");
        QTest::addColumn<bool>("fits");
        // Lengths count UTF-16 units, and the emoji takes two. After 3999 letters it would end at
        // 4001, past the limit of 4000, so it goes whole and 3999 units stay. After 3998 it ends
        // exactly at 4000 and stays, and only the letters after it are cut.
        QTest::newRow("emoji across the limit") << 3999 << false;
        QTest::newRow("emoji at the limit") << 3998 << true;
    }
    void aMessageKeepsWholeCharactersAtItsLimit()
    {
        QFETCH(int, lead);
        QFETCH(bool, fits);
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        auto* message = page->findChild<QPlainTextEdit*>("conversation-message");
        const QString words(lead, QLatin1Char('a'));
        const QString emoji = QString::fromUtf16(u"\U0001F932");
        // One insertion, as a paste arrives, and not a key at a time: the whole excess has to be
        // cut in one go. In the first case the b behind the dropped emoji must not move up into
        // the free place.
        message->insertPlainText(words + emoji + QStringLiteral("bc"));
        const QString kept = fits ? words + emoji : words;
        QTRY_COMPARE(message->toPlainText(), kept);
        run.click("conversation-send");
        QTRY_VERIFY(!page->sending());
        const auto sent = run.fake.requests("POST", "/api/v1/social/threads/t1/messages");
        QCOMPARE(sent.size(), 1);
        // The sent body is compared as well as the field, because a lone half of a surrogate pair
        // could look right on screen and still be sent as broken text.
        QCOMPARE(qstr(textOf(valueAt(sent.first().json(), "body"))), kept);
    }

    void typingAndSendingKeepTheBubblesShown()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        // Collects the visible bubbles in the order of the page's children. The words and the
        // attachment buttons inside them have names with the same beginning and are left out, or
        // each message would be counted more than once.
        const auto bubbles = [page] {
            QList<QPointer<QWidget>> shown;
            for (QWidget* bubble : page->findChildren<QWidget*>()) {
                if (bubble->objectName().startsWith(QLatin1String("message-")) && bubble->isVisible()
                    && bubble->objectName() != QLatin1String("message-body")
                    && bubble->objectName() != QLatin1String("message-attachments"))
                    shown.append(bubble);
            }
            return shown;
        };
        // QPointer turns null when its widget is deleted. Comparing such pointers later shows
        // whether these very widgets are still there, which a count or a comparison of texts would
        // miss if the bubbles had been rebuilt alike.
        const QList<QPointer<QWidget>> before = bubbles();
        QCOMPARE(before.size(), 2);

        // Each keystroke leaves the bubbles as they are.
        QTest::keyClicks(page->findChild<QPlainTextEdit*>("conversation-message"), "salam");
        QCoreApplication::processEvents();
        QCOMPARE(bubbles(), before);

        // The sent message joins the end; the others stay.
        Json after = messages;
        // The reply holds the two old messages unchanged and one more at the end, so the page has
        // reason to add a single bubble and none to replace the others.
        after.push_back({{"mine", true}, {"body", "salam"}});
        run.fake.on("GET", "/api/v1/social/threads/t1/messages", FakeReply::json(200, after));
        run.click("conversation-send");
        QTRY_VERIFY(!page->sending());
        QCoreApplication::processEvents();
        const QList<QPointer<QWidget>> now = bubbles();
        QCOMPARE(now.size(), 3);
        // The first two of the three must be the same widgets in the same places; the check after
        // this makes sure that neither has been deleted.
        QCOMPARE(now.mid(0, 2), before);
        QVERIFY(std::all_of(before.begin(), before.end(), [](const auto& bubble) { return bubble; }));
        QCOMPARE(now.last()->findChild<QLabel*>("message-body")->property("plainText").toString(),
            QStringLiteral("salam"));
    }

    void failedSendKeepsTheTextAndShowsTheFailure()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        run.fake.on("POST", "/api/v1/social/threads/t1/messages",
            FakeReply::json(429, {{"code", "rate_limited"}}));
        run.type(page, QStringLiteral("salam"));
        // ok() here means only that the task ended without an exception. A refusal by the service
        // is not thrown out of send(); the page keeps it and shows it through error().
        QVERIFY(settle(page->send()).ok());
        QCOMPARE(page->findChild<QPlainTextEdit*>("conversation-message")->toPlainText(),
            QStringLiteral("salam"));
        QTRY_VERIFY(run.shown("conversation-error"));
        QCOMPARE(failureText(page->error()).isEmpty(), false);
        // "Try again" reads the conversation again; the failure stays until the next send.
        run.fake.clearRequests();
        // Loads successfully, with the fixture's messages, and still must not clear the failure of
        // the send: the two are separate, and a good read says nothing about whether the message
        // went out.
        QVERIFY(settle(page->load()).ok());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/threads/t1/messages").size(), 1);
        QVERIFY(page->error());
    }

    // A send without an answer, or failed by the service, may have stored the message: the
    // conversation is read again at once, the page says so and the text stays, so that the writer
    // sees whether it arrived before sending it again. A refusal, or a send that never left, only
    // shows its failure.
    void aSendThatMayHaveArrivedReadsTheConversationAgain_data()
    {
        // The outcome says how the service treats the first send, arrived whether it stored the
        // message, and open whether the page must treat the result as uncertain. The row that is
        // not stored keeps open true, because the page sees the same 503 either way and cannot
        // tell them apart.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("arrived");
        QTest::addColumn<bool>("open");
        QTest::newRow("timed out") << "silence" << true << true;
        QTest::newRow("service fault") << "503" << true << true;
        QTest::newRow("service fault, not stored") << "503" << false << true;
        QTest::newRow("refused") << "429" << false << false;
        QTest::newRow("never left") << "away" << false << false;
    }
    void aSendThatMayHaveArrivedReadsTheConversationAgain()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, arrived);
        QFETCH(bool, open);
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        const QString path = QStringLiteral("/api/v1/social/threads/t1/messages");
        Json stored = messages;
        // The reply is worked out at each request from the list as it then stands, so a message
        // stored during the send shows up in the read that follows it.
        run.fake.on(
            "GET", path, [&stored](const FakeRequest&) { return FakeReply::json(200, stored); });
        // Holds for a single POST; the next one falls back to the fixture's 201. That is how the
        // second send succeeds. In the away case the first send never gets here, so this answer is
        // used by the second.
        run.fake.once("POST", path, [&](const FakeRequest&) {
            if (arrived)
                stored.push_back({{"mine", true}, {"body", "See you Saturday."}});
            if (outcome == QLatin1String("silence")) {
                // Only the send waits on the short deadline: it times out however slow the
                // machine, and the reads after it do not.
                run.api.setDeadline(ApiOptions().deadline);
                return FakeReply::silence();
            }
            // A send that never left reaches the service only once it is back.
            if (outcome == QLatin1String("away"))
                return FakeReply::json(201, {{"id", "m9"}});
            return FakeReply::json(outcome.toInt(), {{"code", "not_now"}});
        });
        run.type(page, QStringLiteral("See you Saturday."));
        if (outcome == QLatin1String("away"))
            run.fake.goAway();
        // Shortened only now, with the page already loaded, so that the wait for silence takes
        // half a second. The handler above puts the usual deadline back as soon as the request has
        // arrived.
        if (outcome == QLatin1String("silence"))
            run.api.setDeadline(std::chrono::milliseconds(500));
        // The load on opening has already been counted, so later checks compare with this number
        // and not with zero.
        const qsizetype reads = run.fake.requests("GET", path).size();
        QVERIFY(settle(page->send()).ok());
        QCoreApplication::processEvents();

        // A send made while the service is away leaves no request behind; in the other outcomes it
        // arrives once. In particular the page must not repeat a failed send by itself, which
        // could store the message twice.
        QCOMPARE(run.fake.requests("POST", path).size(), outcome == QLatin1String("away") ? 0 : 1);
        QCOMPARE(run.fake.requests("GET", path).size(), reads + (open ? 1 : 0));
        QVERIFY(page->error());
        QVERIFY(run.shown("conversation-error"));
        QCOMPARE(bool(run.shown("conversation-uncertain")), open);
        if (open)
            QCOMPARE(run.text("conversation-uncertain"),
                QStringLiteral("This message may have been sent. Check the conversation before "
                               "sending it again."));
        // Three messages when the service stored the new one and the page read it back, otherwise
        // the two from the start. For the 503 that stored nothing, the page has read again and
        // rightly found two.
        QCOMPARE(page->messages().size(), size_t(arrived ? 3 : 2));
        QCOMPARE(page->findChild<QPlainTextEdit*>("conversation-message")->toPlainText(),
            QStringLiteral("See you Saturday."));
        QVERIFY(run.sendEnabled(page));

        // Sending again is the writer's choice; the note goes with the next send.
        if (outcome == QLatin1String("away"))
            run.fake.comeBack();
        // The draft is still in the field, so this sends the same words again without typing. It
        // succeeds in every row, and both the failure and the note have to go.
        QVERIFY(settle(page->send()).ok());
        QVERIFY(!page->error());
        QVERIFY(!run.shown("conversation-uncertain"));
        // The total over both sends: 0 and then 1 for the service that was away, 1 and then 1 more
        // for the others.
        QCOMPARE(run.fake.requests("POST", path).size(), outcome == QLatin1String("away") ? 1 : 2);
    }

    void acceptingARequestEnablesSendingWithoutAReload()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[1]);
        QVERIFY(page);
        run.type(page, QStringLiteral("salam"));
        QTRY_VERIFY(run.shown("conversation-accept"));
        // There are words in the field, so it is the unanswered request alone that keeps the
        // button disabled. Without the draft this would prove nothing.
        QVERIFY(!run.sendEnabled(page));
        run.fake.clearRequests();
        run.click("conversation-accept");
        QTRY_VERIFY(!run.shown("conversation-accept"));
        const auto answered = run.fake.requests("POST", "/api/v1/social/threads/a%2Fb/respond");
        QCOMPARE(answered.size(), 1);
        // The answer travels in the query, while the body is an empty object.
        QCOMPARE(answered.first().query, QStringLiteral("accept=true"));
        QCOMPARE(jsonText(answered.first().json()), QStringLiteral("{}"));
        // The page changes its own state once the answer succeeds. The messages are not fetched
        // again, and the draft typed before is ready to be sent at once.
        QVERIFY(run.fake.requests("GET", "/api/v1/social/threads/a%2Fb/messages").isEmpty());
        QVERIFY(run.sendEnabled(page));
    }

    // While the answer runs, the button cannot answer the request a second time.
    void acceptIsPressedOnce()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[1]);
        QVERIFY(page);
        QTRY_VERIFY(run.shown("conversation-accept"));
        FakeHold answer;
        const QString respond = QStringLiteral("/api/v1/social/threads/a%2Fb/respond");
        // The reply is held back until the test lets it go, which gives time to look at the page
        // while the answer is still under way.
        run.fake.on("POST", respond, FakeReply::json(200, Json::object()).heldBy(answer));
        run.click("conversation-accept");
        // Waits until the request has reached the service. Checking the button sooner could find
        // it in its state from before the click was handled.
        QTRY_COMPARE(answer.waiting(), 1);
        QVERIFY(!run.shown("conversation-accept")->isEnabled());
        // Goes round the disabled button and calls the method directly while the first answer is
        // pending. It has to notice this itself and end without a second request.
        QCoro::Task<void> again = page->accept();
        // Released before anything waits on the second call, so that the first answer can finish
        // even if that call were to wait for it.
        answer.release();
        QVERIFY(settle(std::move(again)).ok());
        QTRY_VERIFY(!run.shown("conversation-accept"));
        QCOMPARE(run.fake.requests("POST", respond).size(), 1);
    }

    void failedAcceptKeepsTheRequestPending()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[1]);
        QVERIFY(page);
        run.fake.on("POST", "/api/v1/social/threads/a%2Fb/respond",
            FakeReply::json(500, {{"code", "server_error"}}));
        // The task ends normally although the service failed, as with send(). The failure shows in
        // two ways: the accept button stays, so that the reader can answer again, and the error
        // appears.
        QVERIFY(settle(page->accept()).ok());
        QTRY_VERIFY(run.shown("conversation-accept"));
        QTRY_VERIFY(run.shown("conversation-error"));
    }

    void refreshKeepsTheMessagesShown()
    {
        Inbox run;
        ConversationPage* page = run.conversation(threads[0]);
        QVERIFY(page);
        // The refresh never gets an answer during the test, so whatever is on the page afterwards
        // is what a reader sees while waiting.
        run.fake.on("GET", "/api/v1/social/threads/t1/messages", FakeReply::silence());
        run.click("conversation-refresh");
        QCoreApplication::processEvents();
        // The loading state belongs to a first load with nothing to show. Here the old messages
        // must stay in view until new ones arrive.
        QVERIFY(!run.shown("conversation-loading"));
        QTRY_VERIFY(run.shown("message-mine"));
        QCOMPARE(page->messages().size(), size_t(2));
    }

    // -----------------------------------------------------------------------------------------
    // Notifications

    void sentences()
    {
        QFETCH(QString, notification);
        QFETCH(QString, language);
        QFETCH(QString, sentence);
        // The service's name stands in its own isolate; the sentence around it is the table's.
        QString shown = notificationSentence(*parseJson(notification.toUtf8()), language);
        // Both isolate marks are taken out, U+2068 that opens and U+2069 that closes, so that the
        // rows can hold plain sentences. That the marks are in the right place is left to
        // aNameKeepsItsDirectionToItself.
        QCOMPARE(shown.remove(QChar(0x2068)).remove(QChar(0x2069)), sentence);
    }
    void aNameKeepsItsDirectionToItself_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("language");
        QTest::newRow("follower") << "social.follow.started"
                                  << "actor_name"
                                  << "en";
        QTest::newRow("reply, bengali") << "social.comment.created"
                                        << "actor_name"
                                        << "bn";
        QTest::newRow("page, arabic") << "page.schedule.updated"
                                      << "page_name"
                                      << "ar";
    }
    void aNameKeepsItsDirectionToItself()
    {
        QFETCH(QString, key);
        QFETCH(QString, parameter);
        QFETCH(QString, language);
        // A name that ends in an override with nothing to close it.
        const QString name = QStringLiteral("Maryam ") + QChar(0x202E) + QStringLiteral("sirdI");
        const Json notification
            = {{"template_key", utf8(key)}, {"parameters", {{utf8(parameter), utf8(name)}}}};
        const QString sentence = notificationSentence(notification, language);
        // The name has to appear exactly as given, override included, between the two marks. The
        // closing mark ends the isolate and with it any override still open inside, so the words
        // that follow keep their own direction.
        const QString kept = QChar(0x2068) + name + QChar(0x2069);
        QVERIFY2(sentence.count(kept) == 1, qPrintable(sentence));
        // Outside the isolate, the sentence is the one the table gives for any other name.
        const Json plain = {{"template_key", utf8(key)}, {"parameters", {{utf8(parameter), "N"}}}};
        // With the isolated name swapped for N and the marks removed from the plain sentence, both
        // must be the same text. So nothing was added, dropped or reordered outside the name.
        QCOMPARE(QString(sentence).replace(kept, QStringLiteral("N")),
            notificationSentence(plain, language).remove(QChar(0x2068)).remove(QChar(0x2069)));
    }
    void sentences_data()
    {
        QTest::addColumn<QString>("notification");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("sentence");
        const QString started = QStringLiteral(
            R"({"template_key":"social.follow.started","parameters":{"actor_name":"N"}})");
        QTest::newRow("actor") << started << "en"
                               << "N followed you";
        QTest::newRow("bengali") << started << "bn"
                                 << "N আপনাকে ফলো করেছেন";
        QTest::newRow("arabic") << started << "ar"
                                << "N بدأ متابعتك";
        // A language without sentences of its own falls back to English, not to an empty text or
        // to the key.
        QTest::newRow("other language") << started << "fr"
                                        << "N followed you";
        QTest::newRow("page") << R"({"template_key":"page.schedule.updated",
            "parameters":{"page_name":"Baitul Aman"}})"
                              << "en"
                              << "Baitul Aman updated its jamaat times";
        // With both names present, the actor's is the one used. The page name P must not appear.
        QTest::newRow("actor before page") << R"({"template_key":"social.group.accepted",
            "parameters":{"actor_name":"A","page_name":"P"}})"
                                           << "en"
                                           << "You are in A";
        QTest::newRow("nobody") << R"({"template_key":"social.follow.started"})"
                                << "en"
                                << "Someone followed you";
        QTest::newRow("nobody arabic") << R"({"template_key":"social.follow.started"})"
                                       << "ar"
                                       << "شخص ما بدأ متابعتك";
        // Parameters that are a string instead of an object are treated as if there were none, so
        // the sentence names Someone and nothing fails.
        QTest::newRow("parameters not a map")
            << R"({"template_key":"social.follow.started","parameters":"N"})"
            << "en"
            << "Someone followed you";
        QTest::newRow("unknown") << R"({"template_key":"x.y","parameters":{"actor_name":"N"}})"
                                 << "en"
                                 << "You have an update";
        // The word for an unnamed person is kept in the same table as the sentences, under this
        // key. A notification that uses it as its template must still get the general sentence and
        // not that word.
        QTest::newRow("table's own key") << R"({"template_key":"someone"})"
                                         << "en"
                                         << "You have an update";
        // An empty notification has no template_key at all. It gets the same general sentence as
        // an unknown key, in the reader's language.
        QTest::newRow("missing bn") << R"({})"
                                    << "bn"
                                    << "আপনার জন্য একটি হালনাগাদ আছে";
        QTest::newRow("no name in sentence")
            << R"({"template_key":"account.export.ready","parameters":{"actor_name":"N"}})"
            << "en"
            << "Your data export is ready to download";
    }

    // The Arabic sentences open with the name, as the English ones do, word for word.
    void arabicSentences()
    {
        // The expected sentences are written with a bare N, which is then replaced by the isolated
        // name. The Arabic words contain no Latin letter, so the replacement touches nothing but
        // the name.
        QFETCH(QString, templateKey);
        QFETCH(QString, sentence);
        const Json notification{
            {"template_key", templateKey.toStdString()}, {"parameters", {{"actor_name", "N"}}}};
        // The name stands in its own isolate; the words around it are the table's.
        QCOMPARE(notificationSentence(notification, QStringLiteral("ar")),
            sentence.replace(QStringLiteral("N"), isolated(QStringLiteral("N"))));
    }
    void arabicSentences_data()
    {
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QString>("sentence");
        const std::pair<const char*, const char*> rows[] = {
            {"social.follow.requested", "N طلب متابعتك"},
            {"social.follow.started", "N بدأ متابعتك"},
            {"social.follow.accepted", "N قبل طلب المتابعة"},
            {"social.comment.created", "N رد على منشورك"},
            {"social.mention.created", "N ذكرك في منشور"},
            {"social.reaction.created", "N أرسل تشجيعًا على منشورك"},
            {"social.message.requested", "N طلب بدء محادثة"},
            {"page.announcement.published", "N نشر إعلانًا"},
            {"page.schedule.updated", "N حدّث أوقات الجماعة"},
        };
        // The key doubles as the name of the row, so a failure says directly which sentence is
        // wrong.
        for (const auto& [key, sentence] : rows)
            QTest::newRow(key) << QString::fromLatin1(key) << QString::fromUtf8(sentence);
    }

    void notificationRows()
    {
        SignedIn run;
        // The two rows differ in read_at: n1 has none and counts as unread, n2 has one and counts
        // as read. Only an unread row offers the button to mark it.
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200,
                Json::array({{{"id", "n1"}, {"template_key", "social.follow.started"},
                                 {"parameters", {{"actor_name", "Yusuf"}}},
                                 {"created_at", "2025-01-02T03:04:05Z"}},
                    {{"id", "n2"}, {"template_key", "x"}, {"read_at", "2025-01-01T00:00:00Z"}}})));
        run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("notification-n1"));
        // Led by a left-to-right mark: a name in another script cannot turn the sentence round.
        QCOMPARE(run.shown<QLabel>("notification-n1-title")->text(),
            QString(QChar(0x200E)) + QChar(0x2068) + QStringLiteral("Yusuf") + QChar(0x2069)
                + QStringLiteral(" followed you"));
        // The time is shown as the service sent it, not turned into a local date.
        QCOMPARE(run.shown<QLabel>("notification-n1-subtitle")->text(),
            QStringLiteral("2025-01-02T03:04:05Z"));
        QTRY_VERIFY(run.shown("notification-n1-unread"));
        QTRY_VERIFY(run.shown("notification-n1-mark-read"));
        QTRY_VERIFY(run.shown("notification-n2-read"));
        QVERIFY(!run.shown("notification-n2-mark-read"));
    }

    void narrowBengaliPanelKeepsEveryRowInside()
    {
        // The width of the desktop's notifications side panel.
        constexpr int panelWidth = 336;
        // The window is made as narrow as the side panel from the start, so the rows are laid out
        // for that width and not squeezed into it later.
        SignedIn run(Json{{"id", 42}, {"handle", "amina"}}, QSize(panelWidth, 800));
        setInterfaceLanguage(QStringLiteral("bn"));
        run.controller.chooseLocale(QStringLiteral("bn"));
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200,
                Json::array({{{"id", "n1"}, {"template_key", "social.mention.created"},
                                 {"parameters", {{"actor_name", "আব্দুল্লাহ আল-মামুন"}}},
                                 {"created_at", "2025-01-02T03:04:05Z"}},
                    {{"id", "n2"}, {"template_key", "account.export.ready"}}})));
        auto* panel = run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("notification-n2-mark-read"));
        QCoreApplication::processEvents();

        QVERIFY2(panel->width() <= panelWidth, qPrintable(QString::number(panel->width())));
        // Goes through every widget below the panel, at any depth, since a row can fit while
        // something inside it sticks out. Hidden ones are skipped because their geometry need not
        // be up to date.
        for (QWidget* child : panel->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(panel))
                continue;
            // Brings the child's corner into the panel's coordinates. QRect::right() is the last
            // pixel inside, left plus width minus one, so a child that ends exactly at the edge
            // gives 335 for a width of 336 and passes.
            const QRect box(child->mapTo(panel, QPoint(0, 0)), child->size());
            QVERIFY2(box.left() >= 0 && box.right() < panel->width(),
                qPrintable(child->objectName() + QLatin1Char(' ') + QString::number(box.left())
                    + QLatin1Char('-') + QString::number(box.right())));
        }
        // The button stands on a line of its own under the sentence, its whole label shown,
        // and leaves the sentence the row's width.
        auto* mark = run.shown<ElidedButton>("notification-n1-mark-read");
        QVERIFY(mark);
        QCOMPARE(mark->fullText(), ::tr(QStringLiteral("Mark read")));
        // The button can shorten its label when short of room. Equal texts mean that it did not
        // have to.
        QCOMPARE(mark->text(), mark->fullText());
        QLabel* sentence = run.shown<QLabel>("notification-n1-title");
        QVERIFY(mark->mapTo(panel, QPoint(0, 0)).y() > sentence->mapTo(panel, QPoint(0, 0)).y());
        QVERIFY2(sentence->width() > panelWidth / 2, qPrintable(QString::number(sentence->width())));
    }

    void largeTextKeepsTheHeadingAndRowsInsideThePanel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("en") << "en" << "2026-12-14T12:40:00Z";
        QTest::newRow("bn") << "bn" << "2026-12-14T12:40:00Z";
        QTest::newRow("ar") << "ar" << "2026-12-14T12:40:00Z";
        // Forty letters without a space or hyphen offer no place to wrap, unlike a date, whose
        // hyphens and colons might.
        QTest::newRow("one long word") << "en" << QString(40, QLatin1Char('x'));
    }
    void largeTextKeepsTheHeadingAndRowsInsideThePanel()
    {
        QFETCH(QString, language);
        QFETCH(QString, stamp);
        // The room inside the desktop's notifications side panel at the largest text.
        constexpr int room = 290;
        const ScopedTextScale text(2.0, true);
        SignedIn run(Json{{"id", 42}, {"handle", "amina"}}, QSize(room, 800));
        setInterfaceLanguage(language);
        run.controller.chooseLocale(language);
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200,
                Json::array({{{"id", "n1"}, {"template_key", "social.follow.started"},
                    {"parameters", {{"actor_name", "Maryam Idris"}}},
                    {"created_at", stamp.toStdString()}}})));
        auto* panel = run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("notification-n1-mark-read"));
        QCoreApplication::processEvents();

        // The least width the panel asks for is checked as well as the width it has. The window
        // can hold a panel to its size for now, while a larger minimum would force it wider or cut
        // it elsewhere.
        QVERIFY2(panel->minimumSizeHint().width() <= room,
            qPrintable(QString::number(panel->minimumSizeHint().width())));
        QVERIFY2(panel->width() <= room, qPrintable(QString::number(panel->width())));
        for (const char* name : {"notifications-heading", "notification-n1"}) {
            QWidget* view = run.shown(QString::fromLatin1(name));
            QVERIFY2(view, name);
            const QRect box(view->mapTo(panel, QPoint(0, 0)), view->size());
            QVERIFY2(box.left() >= 0 && box.right() < room,
                qPrintable(QStringLiteral("%1 %2-%3").arg(name).arg(box.left()).arg(box.right())));
        }
        // The heading's one word stays on one line, cut at its end where it is too long, never
        // broken between its letters.
        auto* heading = run.shown<QLabel>("notifications-heading");
        // Equal heights mean that at its present width the heading needs no more than its least
        // height, so it has not wrapped.
        QCOMPARE(heading->heightForWidth(heading->width()), heading->minimumSizeHint().height());
        // The stamp, one word wider than its line, is cut at its own end; the whole of it stays
        // the label's text.
        auto* subtitle = run.shown<WordCutLabel>("notification-n1-subtitle");
        QVERIFY(subtitle);
        QCOMPARE(subtitle->text(), stamp);
        // Asks the label for the lines it would draw at its current width, because text() gives
        // the whole stamp and cannot show the cut.
        const QStringList lines = subtitle->cutLines(subtitle->width());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().endsWith(QChar(0x2026)), qPrintable(lines.front()));
        // Without its last character, the ellipsis, the drawn line has to be the beginning of the
        // stamp: the cut is at the end and nothing in the middle is lost.
        QVERIFY(stamp.startsWith(lines.front().chopped(1)));
        QVERIFY(subtitle->fontMetrics().horizontalAdvance(lines.front()) <= subtitle->width());
    }

    void emptyNotifications()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/notifications/inbox", FakeReply::json(200, Json::array()));
        run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("state-message"));
        QCOMPARE(run.shown<QLabel>("state-message-text")->text(),
            QStringLiteral("You are all caught up."));
    }

    void markReadEncodesTheIdAndReloads()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200, Json::array({{{"id", "n/1"}, {"template_key", "x"}}})));
        // The slash in n/1 is encoded in the path, as for conversations, while the names of the
        // row's widgets keep the id as it is.
        run.fake.on(
            "POST", "/api/v1/notifications/inbox/n%2F1/read", FakeReply::json(200, Json::object()));
        auto* panel = run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("notification-n/1-mark-read"));
        run.click("notification-n/1-mark-read");
        // The list is loaded again only after the service has taken the mark, so waiting for the
        // key also waits for the POST. After that there are two reads in all, the first load and
        // this one.
        QTRY_COMPARE(panel->reloadKey(), 1);
        const auto marked = run.fake.requests("POST", "/api/v1/notifications/inbox/n%2F1/read");
        QCOMPARE(marked.size(), 1);
        QCOMPARE(jsonText(marked.first().json()), QStringLiteral("{}"));
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/notifications/inbox").size(), 2);
    }

    void failedMarkReadKeepsTheButton()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200, Json::array({{{"id", "n1"}, {"template_key", "x"}}})));
        run.fake.on("POST", "/api/v1/notifications/inbox/n1/read",
            FakeReply::json(429, {{"code", "rate_limited"}}));
        auto* panel = run.place(new NotificationsPanel(run.controller));
        QTRY_VERIFY(run.shown("notification-n1-mark-read"));
        run.click("notification-n1-mark-read");
        QTRY_VERIFY(panel->error());
        QTRY_VERIFY(run.shown("notifications-error"));
        // The text shown is the one failureText gives for the stored error, so the panel and the
        // other screens describe the same failure in the same words.
        QCOMPARE(run.shown("notifications-error")->findChild<QLabel*>("state-message-text")->text(),
            failureText(panel->error()));
        // No retry below the list: the row's own button is the way to try again.
        QVERIFY(!run.shown("notifications-error")->findChild<QPushButton*>());
        QTRY_VERIFY(run.shown("notification-n1-mark-read"));
        // A failed mark must not reload the list: the row is still unread and its button has to
        // stay where it was.
        QCOMPARE(panel->reloadKey(), 0);
    }

    void routesOpenOnlyInAppPaths()
    {
        QFETCH(Json, route);
        QFETCH(QString, opened);
        SignedIn run;
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(
                200, Json::array({{{"id", "n1"}, {"read_at", "x"}, {"action_route", route}}})));
        QStringList paths;
        run.place(new AppRouteScope(
            [&paths](QWidget*, QString path) -> QCoro::Task<void> {
                paths << path;
                co_return;
            },
            new NotificationsPanel(run.controller)));
        QTRY_VERIFY(run.shown("notification-n1"));
        run.click("notification-n1");
        QCoreApplication::processEvents();
        // An empty expected path stands for no route at all. The click must then do nothing, which
        // is why the comparison is with an empty list and not with a list holding an empty string.
        QCOMPARE(paths, opened.isEmpty() ? QStringList() : QStringList{opened});
    }
    void routesOpenOnlyInAppPaths_data()
    {
        QTest::addColumn<Json>("route");
        QTest::addColumn<QString>("opened");
        QTest::newRow("path") << Json("/zezud/messages") << "/en/zezud/messages";
        // In a URL two leading slashes introduce a host, so this is not a path within the app
        // although it begins with a slash. The path in the row above is opened with the language
        // put in front.
        QTest::newRow("two slashes") << Json("//x") << "";
        QTest::newRow("no slash") << Json("zezud") << "";
        // A number, and a null value in the row after it, stand for a route of the wrong type.
        // Both must be passed over without an error.
        QTest::newRow("not text") << Json(5) << "";
        QTest::newRow("missing") << Json() << "";
    }

    void postRouteOpensThePostPage()
    {
        SignedIn run;
        const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
        run.fake.on("GET", "/api/v1/notifications/inbox",
            FakeReply::json(200,
                Json::array({{{"id", "n1"}, {"template_key", "social.comment.created"},
                    {"action_route", "/zezud/post/" + id}}})));
        QStringList paths;
        AppController& controller = run.controller;
        run.place(new AppRouteScope(
            [&paths, &controller](QWidget* context, QString path) -> QCoro::Task<void> {
                paths << path;
                // Hands on the task of the real route opener instead of awaiting it. The lambda is
                // therefore an ordinary function, and its captures need not outlive the call.
                return openNativeAppRoute(context, controller, path);
            },
            new NotificationsPanel(run.controller)));
        QTRY_VERIFY(run.shown("notification-n1"));
        run.click("notification-n1");
        QCOMPARE(paths, QStringList{QStringLiteral("/en/zezud/post/") + qstr(id)});
        // The recorded path alone would not show that anything opened. The native opener has to
        // have pushed one page, and that page must be the post's own, with the id taken out of the
        // route.
        QTRY_VERIFY(run.navigator->pages().size() == 1);
        auto* post = qobject_cast<PostDetailPage*>(run.navigator->pages().front());
        QVERIFY(post);
        QCOMPARE(post->postId(), id);
    }
};

// Widgets need a QApplication, which this macro sets up before it runs the slots. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(InboxTest)
#include "inbox_test.moc"

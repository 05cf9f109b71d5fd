// The post detail page offscreen against the fake service: the post with its replies, whether
// replies may be written, a post that is gone, a reply for another post, and an account change
// while a read runs.

#include "screens/post_detail.h"

#include "core/theme.h"
#include "screens/post_card.h"
#include "widgets/common.h"

#include "support/signed_in.h"

#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

const std::string id = "3d1eb747-e021-478e-87d4-3ea18ada904f";
const QString path = QStringLiteral("/api/v1/social/posts/3d1eb747-e021-478e-87d4-3ea18ada904f");

struct Detail : SignedIn
{
    Detail()
    {
        fake.on("GET", path, FakeReply::json(200, {{"id", id}, {"kind", "text"}, {"body", "Hello"}}));
        fake.on("GET", "/api/v1/policy/bootstrap",
            FakeReply::json(200, {{"capabilities", {{"social.comment.create", {{"enabled", true}}}}}}));
    }
    PostDetailPage* open() { return place(new PostDetailPage(controller, id)); }
    QString message(PostDetailPage* page) const
    {
        auto* state = page->findChild<QWidget*>("post-detail-message");
        QStringList lines;
        if (state && state->isVisibleTo(&window)) {
            for (const QLabel* label : state->findChildren<QLabel*>())
                lines << label->text();
        }
        return lines.join('\n');
    }
    bool retry(PostDetailPage* page) const
    {
        auto* state = page->findChild<QWidget*>("post-detail-message");
        return state && state->findChild<QPushButton*>();
    }
};

} // namespace

class PostDetailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The card is as wide as the column lets it be and as high as that width asks, so a picture
    // keeps its shape and nothing below it is cut off or spread out.
    void theCardTakesTheColumnsWidth()
    {
        Detail run;
        run.fake.on("GET", path,
            FakeReply::json(200,
                {{"id", id}, {"kind", "text"}, {"body", "Hello"},
                    {"media",
                        Json::array({{{"id", 1}, {"available", true}, {"media_kind", "image"},
                            {"url", "/api/v1/media/a.jpg"}, {"width", 1000}, {"height", 1000}}})}}));
        PostDetailPage* page = run.open();
        QTRY_VERIFY(!page->loading());
        QWidget* card = nullptr;
        QTRY_VERIFY((card = run.shown(QStringLiteral("post-card-") + QString::fromStdString(id))));
        QTRY_COMPARE(card->width(), 720);
        QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
        QWidget* carousel = run.shown(QStringLiteral("media-carousel"));
        QCOMPARE(carousel->height(), carousel->width());
    }

    void showsThePostWithItsReplies_data()
    {
        QTest::addColumn<QString>("bootstrap");
        QTest::addColumn<bool>("comments");
        QTest::newRow("enabled") << R"({"capabilities":{"social.comment.create":{"enabled":true}}})" << true;
        QTest::newRow("missing") << R"({"capabilities":{}})" << false;
        QTest::newRow("as text") << R"({"capabilities":{"social.comment.create":{"enabled":"true"}}})" << false;
        QTest::newRow("failing") << "" << false;
    }

    void showsThePostWithItsReplies()
    {
        QFETCH(QString, bootstrap);
        QFETCH(bool, comments);
        Detail run;
        run.fake.on("GET", "/api/v1/policy/bootstrap",
            bootstrap.isEmpty() ? FakeReply::json(500, {{"code", "x"}})
                                : FakeReply::json(200, *parseJson(bootstrap.toStdString())));
        PostDetailPage* page = run.open();
        QTRY_VERIFY(!page->loading());
        QVERIFY(!page->error());
        auto* card = page->findChild<PostCard*>();
        QVERIFY(card);
        QVERIFY(card->repliesShown());
        QCOMPARE(page->commentsAllowed(), comments);
        QCOMPARE(page->findChild<QLabel*>("page-title")->text(), QStringLiteral("Zezud"));
    }

    // With the application's style sheet and font, the reply box shows whole lines of its text:
    // one when empty, growing with what is written up to six, and only then a scroll bar.
    void theReplyBoxFollowsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("empty") << QString() << 1 << false;
        QTest::newRow("three lines") << "one\ntwo\nthree" << 3 << false;
        QTest::newRow("one long line wraps") << QString("word ").repeated(200) << 6 << true;
        QTest::newRow("ten lines") << QString("line\n").repeated(10) << 6 << true;
    }

    void theReplyBoxFollowsItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        Detail run;
        const AppTheme theme = AppPalette::from(Json::object(), QStringLiteral("green")).theme();
        run.window.setStyleSheet(theme.styleSheet());
        run.window.setFont(theme.font());
        PostDetailPage* page = run.open();
        QTRY_VERIFY(page->post());
        // The reply box comes with the replies, read after the post.
        QPlainTextEdit* box = nullptr;
        QTRY_VERIFY((box = run.shown<QPlainTextEdit>("replies-composer")));
        box->setPlainText(text);
        const int line = box->fontMetrics().lineSpacing();
        const int inside = lines * line + 2 * int(box->document()->documentMargin()) + 1;
        QTRY_COMPARE(box->viewport()->height(), inside);
        QTRY_COMPARE(box->verticalScrollBar()->isVisible(), scrolls);
    }

    // With the application's style sheet, a pinned answer with a long body shows all its lines,
    // and each row's Reply and reaction buttons stand on one line, whole, without room to spare
    // below them.
    void aLongReplyShowsWhole_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }

    void aLongReplyShowsWhole()
    {
        QFETCH(int, windowWidth);
        Detail run;
        run.window.resize(windowWidth, 800);
        const AppTheme theme = AppPalette::from(Json::object(), QStringLiteral("green")).theme();
        run.window.setStyleSheet(theme.styleSheet());
        run.window.setFont(theme.font());
        const Json author{{"user_id", "u-3"}, {"display_name", "Maryam Idris"}};
        run.fake.on("GET", path + "/comments",
            FakeReply::json(200,
                Json::array({{{"id", "c1"}, {"author", author}, {"body", "Who read it first?"}},
                    {{"id", "c2"}, {"author", author}, {"pinned", true},
                        {"parent_comment_id", "c1"},
                        {"body", "A simple one with footnotes. I read a few verses, then they "
                                 "tell the story back in their own words, and we stop at each "
                                 "question they ask until the whole class has had a turn. Next week we "
                                 "read the story of the two gardens and do the same again."}}})));
        run.open();
        QWidget* row = nullptr;
        QTRY_VERIFY((row = run.shown("reply-c2")));
        QTRY_VERIFY(row->width() > 200);
        QCoreApplication::processEvents();
        auto* body = row->findChild<QLabel*>("reply-body");
        QVERIFY(body->height() >= body->heightForWidth(body->width()));
        QVERIFY(body->heightForWidth(body->width()) > 2 * body->fontMetrics().lineSpacing());
        QVERIFY(row->rect().contains(body->geometry()));

        QPushButton* answer = nullptr;
        QPushButton* react = nullptr;
        for (auto* button : row->findChildren<QPushButton*>("reply-control")) {
            (button->property("role") == "answer" ? answer : react) = button;
        }
        QVERIFY(answer && react);
        QCOMPARE(answer->geometry().center().y(), react->geometry().center().y());
        for (QPushButton* button : {answer, react}) {
            QVERIFY(button->height() >= button->sizeHint().height());
            QVERIFY(row->contentsRect().contains(button->geometry()));
            // The row ends under its buttons: its bottom margin and nothing more.
            QVERIFY2(row->height() - button->geometry().bottom() - 1 <= 16,
                qPrintable(QString::number(row->height() - button->geometry().bottom() - 1)));
        }
    }

    // "Reply" on a comment near the top of a long page: the comment field under the list comes
    // into sight with the keys.
    void replyingBringsTheFieldIntoView()
    {
        Detail run;
        run.window.resize(1280, 600);
        Json comments = Json::array();
        for (int index = 1; index <= 30; ++index)
            comments.push_back({{"id", "c" + std::to_string(index)},
                {"author", {{"user_id", "u-3"}, {"display_name", "Maryam Idris"}}},
                {"body", "Comment number " + std::to_string(index)}});
        run.fake.on("GET", path + "/comments", FakeReply::json(200, comments));
        run.open();
        QWidget* row = nullptr;
        QTRY_VERIFY((row = run.shown("reply-c1")));
        auto* scroll = run.shown<QScrollArea>("post-detail-scroll");
        auto* field = run.shown<QPlainTextEdit>("replies-composer");
        QVERIFY(scroll && field);
        const auto inSight = [&] {
            const QRect place(field->mapTo(scroll->viewport(), QPoint()), field->size());
            return scroll->viewport()->rect().contains(place);
        };
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(0);
        QVERIFY(!inSight());
        QPushButton* answer = nullptr;
        for (auto* button : row->findChildren<QPushButton*>("reply-control")) {
            if (button->property("role") == "answer")
                answer = button;
        }
        QVERIFY(answer);
        answer->click();
        QTRY_VERIFY(inSight());
        QVERIFY(run.shown("replies-target"));
    }

    // A reply's words can be selected and copied, and its lines stand 1.6 times the type size
    // apart, as a post's do, in whichever direction the words run.
    void aReplyReadsAsSpacedSelectableText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("latin") << "We read a little each night";
        QTest::newRow("arabic") << QString::fromUtf8("نقرأ قليلًا كل ليلة");
    }

    void aReplyReadsAsSpacedSelectableText()
    {
        QFETCH(QString, line);
        Detail run;
        const Json author{{"user_id", "u-3"}, {"display_name", "Maryam Idris"}};
        const auto lines = [&line](int count) {
            QStringList body;
            for (int index = 0; index < count; ++index)
                body << line;
            return utf8(body.join(QLatin1Char('\n')));
        };
        run.fake.on("GET", path + "/comments",
            FakeReply::json(200,
                Json::array({{{"id", "c2"}, {"author", author}, {"body", lines(2)}},
                    {{"id", "c5"}, {"author", author}, {"body", lines(5)}}})));
        run.open();
        QTRY_VERIFY(run.shown("reply-c2") && run.shown("reply-c5"));
        auto* two = run.shown("reply-c2")->findChild<QLabel*>("reply-body");
        auto* five = run.shown("reply-c5")->findChild<QLabel*>("reply-body");
        for (QLabel* body : {two, five}) {
            QVERIFY(body->textInteractionFlags().testFlags(
                Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
            QCOMPARE(body->isRightToLeft(), line.isRightToLeft());
        }
        QCOMPARE(two->property("plainText").toString(), qstr(lines(2)));
        const double size = QFontInfo(two->font()).pixelSize();
        const int added = five->heightForWidth(600) - two->heightForWidth(600);
        QVERIFY2(std::abs(added - 3 * size * 1.6) <= 2,
            qPrintable(QStringLiteral("%1 pixels for three lines of %2").arg(added).arg(size)));
    }

    void aPostThatIsGone()
    {
        Detail run;
        PostDetailPage* page = run.open();
        QTRY_VERIFY(page->post());
        // Deleted meanwhile: the refresh keeps the post under the bar until the answer comes.
        FakeHold gone;
        run.fake.on("GET", path, FakeReply::json(404, {{"code", "not_found"}}).heldBy(gone));
        page->findChild<QToolButton*>("post-detail-refresh")->click();
        QVERIFY(page->loading());
        QVERIFY(page->post());
        QVERIFY(!page->findChild<QToolButton*>("post-detail-refresh")->isEnabled());
        gone.release();
        QTRY_VERIFY(!page->loading());
        QVERIFY(!page->post());
        QVERIFY(!page->findChild<PostCard*>());
        QVERIFY(run.message(page).contains("The original post is not available to you."));
        QVERIFY(!run.retry(page));
    }

    // A failure stands at the top of the column, only as tall as its lines: the page's room to
    // spare stays below it.
    void aFailureStandsAtTheTop()
    {
        Detail run;
        run.fake.on("GET", path, FakeReply::json(500, {{"code", "x"}}));
        PostDetailPage* page = run.open();
        QTRY_VERIFY(!page->loading());
        auto* message = page->findChild<QWidget*>("post-detail-message");
        QVERIFY(message && message->isVisibleTo(&run.window));
        QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
        QWidget* column = message->parentWidget()->parentWidget();
        QVERIFY2(message->mapTo(column, QPoint()).y() <= 20,
            qPrintable(QString::number(message->mapTo(column, QPoint()).y())));
    }

    // The wheel turned on past the top of the list reads the post again, even after a 404 that
    // offers no retry.
    void pullingTheListDownReloads()
    {
        Detail run;
        run.fake.on("GET", path, FakeReply::json(404, {{"code", "not_found"}}));
        PostDetailPage* page = run.open();
        QTRY_VERIFY(!page->loading());
        QVERIFY(!run.retry(page));
        run.fake.on("GET", path, FakeReply::json(200, {{"id", id}, {"kind", "text"}}));
        QWidget* viewport = page->findChild<QScrollArea*>("post-detail-scroll")->viewport();
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        QTRY_VERIFY(page->post());
        QCOMPARE(run.fake.requests("GET", path).size(), 2);
    }

    void aReplyForAnotherPost()
    {
        Detail run;
        run.fake.on("GET", path, FakeReply::json(200, {{"id", "other"}}));
        PostDetailPage* page = run.open();
        QTRY_VERIFY(!page->loading());
        QVERIFY(!page->post());
        QVERIFY(run.retry(page));
        run.fake.on("GET", path, FakeReply::json(200, {{"id", id}}));
        page->findChild<QWidget*>("post-detail-message")->findChild<QPushButton*>()->click();
        QTRY_VERIFY(page->post());
    }

    void signingOutDuringARead()
    {
        Detail run;
        FakeHold late;
        run.fake.on("GET", path, FakeReply::json(200, {{"id", id}}).closing().heldBy(late));
        PostDetailPage* page = run.open();
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(run.signIn(Json{{"id", 7}, {"display_name", "Other"}}));
        QTRY_VERIFY(!page->loading());
        QVERIFY(run.message(page).contains("Your session changed."));
        QVERIFY(!run.retry(page));
        // The late reply changes nothing, once the client is done with it.
        late.release();
        QTRY_COMPARE(run.fake.closedByClient(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!page->post());
        QVERIFY(!page->findChild<PostCard*>());
    }
};

QTEST_MAIN(PostDetailTest)
#include "post_detail_test.moc"

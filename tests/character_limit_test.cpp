// Length limits counted in UTF-16 units that never keep half of a character: the cut itself, and
// a line field and a text area kept within their limit as they are typed.

#include "core/character_limit.h"
#include "widgets/text_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

namespace {

QString text(const char16_t* units)
{
    return QString::fromUtf16(units);
}

} // namespace

class CharacterLimitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCutKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        // clang-format off
        QTest::newRow("fits") << "abc" << 3 << "abc";
        QTest::newRow("letters") << "abcdef" << 4 << "abcd";
        QTest::newRow("nothing") << "abc" << 0 << "";
        QTest::newRow("emoji across the limit") << text(u"abc\U0001F600") << 4 << "abc";
        QTest::newRow("emoji just inside") << text(u"abc\U0001F600d") << 5 << text(u"abc\U0001F600");
        QTest::newRow("astral letter across the limit") << text(u"ab\U0001D400") << 3 << "ab";
        QTest::newRow("emoji alone across the limit") << text(u"\U0001F600") << 1 << "";
        QTest::newRow("flag across the limit") << text(u"a\U0001F1E7\U0001F1E9") << 3 << "a";
        QTest::newRow("flag between its halves") << text(u"a\U0001F1E7\U0001F1E9") << 4 << "a";
        QTest::newRow("letter and its mark") << text(u"abe\u0301") << 3 << "ab";
        QTest::newRow("joined emoji") << text(u"a\U0001F469\u200D\U0001F4BB") << 4 << "a";
        // clang-format on
    }
    void aCutKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QCOMPARE(withinLimit(text, limit), kept);
    }

    void aLineFieldKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // clang-format off
        QTest::newRow("emoji across the limit at the end") << "abcdefg" << 7 << text(u"\U0001F600") << "abcdefg";
        QTest::newRow("emoji across the limit in the middle") << "abcdef" << 3 << text(u"X\U0001F600Y") << "abcXdef";
        QTest::newRow("emoji that fits") << "abcdef" << 3 << text(u"\U0001F600Y") << text(u"abc\U0001F600def");
        QTest::newRow("flag across the limit") << "abcde" << 5 << text(u"\U0001F1E7\U0001F1E9") << "abcde";
        QTest::newRow("one key at the limit") << "abcdefgh" << 8 << "i" << "abcdefgh";
        QTest::newRow("a paste loses its own end") << "abcdef" << 0 << "XYZW" << "XYabcdef";
        QTest::newRow("within the limit") << "abc" << 1 << "XY" << "aXYbc";
        // clang-format on
    }
    // What is put in past the limit is cut from what was put in, on whole characters, and one
    // undo takes the whole edit back.
    void aLineFieldKeepsWholeCharacters()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QLineEdit field;
        limitLine(&field, 8);
        field.setText(before);
        field.setCursorPosition(at);
        field.insert(typed);
        QTRY_COMPARE(field.text(), after);
        QCOMPARE(field.cursorPosition(), int(after.size() - (before.size() - at)));
        field.undo();
        QCOMPARE(field.text(), before);
    }

    void aPasteOverASelectionKeepsWholeCharacters_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        // Over the emoji, one that ends in the same half of its pair, and one that starts so.
        const QString sameEnd = text(u"0123456789\U0001F200");
        const QString sameStart = text(u"\U0001F601xyz");
        const QString emoji = text(u"ab\U0001F600");
        for (const bool lines : {false, true}) {
            const char* field = lines ? "text area" : "line field";
            // clang-format off
            QTest::addRow("%s, same second half", field) << lines << 10 << emoji << 2 << 4 << sameEnd << "ab01234567";
            QTest::addRow("%s, same first half", field) << lines << 6 << emoji << 2 << 4 << sameStart << text(u"ab\U0001F601xy");
            QTest::addRow("%s, letters", field) << lines << 8 << "abcd" << 1 << 3 << "0123456789" << "a012345d";
            // clang-format on
        }
    }
    // A paste over a selection keeps as much of itself as fits, on whole characters, though
    // what it replaces begins or ends with the same half of a pair as the paste.
    void aPasteOverASelectionKeepsWholeCharacters()
    {
        QFETCH(bool, lines);
        QFETCH(int, limit);
        QFETCH(QString, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        if (lines) {
            QPlainTextEdit field;
            limitText(&field, nullptr, limit);
            field.setPlainText(before);
            QTextCursor selection = field.textCursor();
            selection.setPosition(from);
            selection.setPosition(to, QTextCursor::KeepAnchor);
            field.setTextCursor(selection);
            field.insertPlainText(pasted);
            QTRY_COMPARE(field.toPlainText(), after);
        } else {
            QLineEdit field;
            limitLine(&field, limit);
            field.setText(before);
            field.setSelection(from, to - from);
            field.insert(pasted);
            QTRY_COMPARE(field.text(), after);
        }
    }

    // A text set whole past the limit has no edit to take back: its end goes, on a whole
    // character.
    void aLineFieldSetWholeLosesItsEnd()
    {
        QLineEdit field;
        limitLine(&field, 4);
        field.setText(text(u"abc\U0001F600d"));
        QTRY_COMPARE(field.text(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(CharacterLimitTest)
#include "character_limit_test.moc"

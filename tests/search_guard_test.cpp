// The search guard: folding of disguised words and the verdict on a search text.

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/json.h"
#include "core/protection/search_guard.h"

// Checks two steps with tables of rows: foldQuery reduces a disguised spelling to a plain form,
// and the built-in guard's judge gives allow, block or undecided for a raw search text. Each slot
// ending in _data fills the rows, and Qt Test then runs the slot of the same name once for each
// row. Texts go in through utf8, and folded ones come back through qstr so that they compare as
// QString. The last test pins entries of the built-in lists on which verdict rows depend.
class SearchGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("capitals and digits") << "P0RN"
                                             << "porn";
        // Digit by digit: 0 becomes o, 1 i, 3 e, 4 a, 5 s and 7 t, while @ becomes a and $ becomes
        // s.
        QTest::newRow("all substitutions") << "0134 57@$"
                                           << "oiea stas";
        QTest::newRow("other digits are spaces") << "ab2cd6ef"
                                                 << "ab cd ef";
        // 2 and 6 turn into blanks first, giving "a b c", and single letters in a row then join.
        // In the row above the pieces have two letters each, so they stay apart.
        QTest::newRow("spaced digits join letters") << "a2b6c"
                                                    << "abc";
        QTest::newRow("spelled out") << "p o r n"
                                     << "porn";
        QTest::newRow("spelled out with runs of blanks") << "p   o\tr n"
                                                         << "porn";
        QTest::newRow("spelled-out letters join words") << "x y zebra"
                                                        << "xy zebra";
        // Three equal letters shrink to one, but the next row shows that two are kept.
        QTest::newRow("stretched") << "pooorn"
                                   << "porn";
        QTest::newRow("doubled stays") << "poorn"
                                       << "poorn";
        QTest::newRow("punctuation") << "breast-cancer!!"
                                     << "breast cancer";
        QTest::newRow("blank edges") << "  a  b  "
                                     << "ab";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("punctuation only") << "?!.,-"
                                          << "";
        // Only the double blank shrinks; the lone first letter is not joined to what follows.
        QTest::newRow("bengali untouched")
            << QString::fromUtf8("চ টি  গল্প") << QString::fromUtf8("চ টি গল্প");
        // What repeats here is a pair of code points, so no single one stands three times in a row
        // and nothing shrinks.
        QTest::newRow("bengali stretched")
            << QString::fromUtf8("পর্ন্ন্ন") << QString::fromUtf8("পর্ন্ন্ন");
        QTest::newRow("letter after ascii word")
            << QString::fromUtf8("xé y") << QString::fromUtf8("xéy");
        QTest::newRow("non-ascii uppercase")
            << QString::fromUtf8("ÉCOLE") << QString::fromUtf8("école");
    }

    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(qstr(foldQuery(utf8(text))), folded);
    }

    void judge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("verdict");
        const int allow = int(SearchVerdict::allow);
        const int block = int(SearchVerdict::block);
        const int undecided = int(SearchVerdict::undecided);
        QTest::newRow("zero for o") << "P0RN" << block;
        QTest::newRow("spaced") << "p o r n" << block;
        QTest::newRow("stretched") << "pooorn" << block;
        // Folding keeps the double o, so the text never becomes the blocked word.
        QTest::newRow("doubled") << "poorn" << undecided;
        QTest::newRow("phrase inside a longer word") << "sex videos" << block;
        // The listed phrase "sex video" is found even with letters glued to both ends, whereas
        // "pornography" below shows that a single word must stand alone.
        QTest::newRow("phrase glued") << "freesex videoclip" << block;
        QTest::newRow("allow phrase wins") << "how to quit porn" << allow;
        QTest::newRow("allow with hyphen") << "breast-cancer signs" << allow;
        QTest::newRow("longer word") << "pornography" << undecided;
        QTest::newRow("single x") << "x marks the spot" << block;
        // Lower-cased to "xxx", then shrunk to "x", which is itself a block word.
        QTest::newRow("triple x") << "XXX" << block;
        // Text that folds to nothing is undecided, not allowed.
        QTest::newRow("empty") << "" << undecided;
        QTest::newRow("punctuation only") << "!!! ???" << undecided;
        QTest::newRow("plain question") << "prayer times dhaka" << undecided;
        QTest::newRow("bengali block word") << QString::fromUtf8("নতুন চটি") << block;
        QTest::newRow("bengali inside a word") << QString::fromUtf8("চটিজুতা") << undecided;
        QTest::newRow("bengali phrase") << QString::fromUtf8("সেক্স ভিডিও দেখুন") << block;
        QTest::newRow("bengali allow") << QString::fromUtf8("পর্ন আসক্তি থেকে মুক্তি") << allow;
        QTest::newRow("bengali nukta") << QString::fromUtf8("বয়ঃসন্ধি কী") << allow;
        QTest::newRow("betting") << "Betting-Tips today" << block;
        QTest::newRow("s for $") << "online ca$ino" << block;
    }

    void judge()
    {
        QFETCH(QString, text);
        QFETCH(int, verdict);
        QCOMPARE(int(seedSearchGuard().judge(utf8(text))), verdict);
    }

    void builtInLists()
    {
        const auto& guard = seedSearchGuard();
        QCOMPARE(guard.blockWords().size(), size_t(23));
        QCOMPARE(guard.allowPhrases().size(), size_t(17));
        // The "single x" and "sex videos" rows rely on these two entries.
        QCOMPARE(guard.blockWords()[2], std::string("x"));
        QCOMPARE(guard.blockWords()[3], std::string("sex video"));
        QCOMPARE(qstr(guard.allowPhrases()[10]), QString::fromUtf8("বয়ঃসন্ধি"));
    }
};

QTEST_GUILESS_MAIN(SearchGuardTest)
#include "search_guard_test.moc"

// The DNS message functions: which queries are read, the exact bytes of each local answer, and
// what is taken from an upstream reply.

#include "core/errors.h"
#include "core/protection/dns.h"

#include <QTest>

namespace {

// fromHex skips characters that are not hex digits, so a typo in a literal gives a shorter message
// rather than an error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A query header with the given flags byte and QDCOUNT, then the question for name and type.
QByteArray query(const QByteArray& question, const char* header = "123401000001000000000000")
{
    // The default header is ID 0x1234, RD set, QDCOUNT 1. It takes 12 bytes, so the question
    // starts at offset 12, and the pointers c00c in these tests refer to that offset.
    return hex(header) + question;
}

// The name takes 17 bytes (7 + 7 letters, two length bytes, a zero) and type A with class IN takes
// 4. Tests use chopped(4) to get the bare name. The first label is in upper case to show where
// case is kept and where it is lowered.
const QByteArray blockedExample = hex("07424c4f434b4544076578616d706c6500") + hex("00010001");

// An A record owned by the name at offset 12, with TTL 0x12c = 300 and data length 4, so data must
// be exactly eight hex digits. The same bytes serve as upstream records and as the expected output
// of addressAnswer.
QByteArray aRecord(const char* data)
{
    return hex("c00c000100010000012c0004") + hex(data);
}

} // namespace

// Qt Test runs each slot as a test, and a slot with the suffix _data fills the table for the slot
// of the same name, which then runs once per row. The two names must stay in step, and so must the
// column names and the QFETCH variables.
class DnsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The end column is the offset just past the class of the question: 12 + 17 + 4 = 33 for the
    // first row. Rows with read false carry fillers in the last three columns.
    void readsQuestions_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("end");

        QTest::newRow("upper case, lowered")
            << query(blockedExample) << true << "blocked.example" << 1 << 33;
        // ARCOUNT is 1 and 11 bytes follow the question, yet end stays 33, so code that copies the
        // question up to end leaves them behind.
        QTest::newRow("trailing additional section kept out of end")
            << query(blockedExample + hex("0000291000000000000000"), "123401000001000000000001")
            << true << "blocked.example" << 1 << 33;
        // An empty name is a valid result here, so only the missing optional marks a failure, not
        // an empty name.
        QTest::newRow("root name") << query(hex("0000020001")) << true << "" << 2 << 17;
        QTest::newRow("label of 63")
            << query(QByteArray(1, 63) + QByteArray(63, 'a') + hex("00") + hex("001c0001")) << true
            << QString(63, 'a') << 28 << 81;
        QTest::newRow("class not read") << query(hex("0161000041ffff")) << true << "a" << 65 << 19;
        // 64 is 0x40: too long for a label, and without both top bits set it is no pointer either.
        QTest::newRow("label of 64")
            << query(QByteArray(1, 64) + QByteArray(64, 'a') + hex("00") + hex("00010001")) << false
            << "" << 0 << 0;
        QTest::newRow("compression pointer to itself")
            << query(hex("c00c00010001")) << false << "" << 0 << 0;
        // The pointer at offset 14 leads back to the label at 12, so following it without a limit
        // would add "a" for ever.
        QTest::newRow("pointer after a label, back to it")
            << query(hex("0161c00c00010001")) << false << "" << 0 << 0;
        // Resolvers follow pointers in a question, so the filter reads them too.
        QTest::newRow("pointer ahead to the name")
            << query(hex("c012") + hex("00010001") + blockedExample.chopped(4)) << true
            << "blocked.example" << 1 << 18;
        // The label takes offsets 12 to 15, the pointer 16 and 17, type and class 18 to 21, and
        // the rest of the name starts at 22 = 0x16. The end is 22, where the class stops, not
        // where the name's last byte lies.
        QTest::newRow("labels, then a pointer ahead")
            << query(hex("03777777c016") + hex("001c0001") + blockedExample.chopped(4)) << true
            << "www.blocked.example" << 28 << 22;
        // Offset 12 leads to 18, which leads to 20, where the name is. End counts only the first
        // pointer: 12 + 2 + 4 = 18.
        QTest::newRow("pointer to a pointer")
            << query(hex("c012") + hex("00010001") + hex("c014") + blockedExample.chopped(4))
            << true << "blocked.example" << 1 << 18;
        // Offset 11 is the low byte of ARCOUNT. Being 0, it reads as the end of a name, which
        // leaves just "x".
        QTest::newRow("pointer into the header (ARCOUNT 0 ends the name)")
            << query(hex("0178c00b00010001")) << true << "x" << 1 << 20;
        QTest::newRow("two pointers going round")
            << query(hex("c012") + hex("00010001") + hex("c00c")) << false << "" << 0 << 0;
        QTest::newRow("pointer past the end")
            << query(hex("c0ff00010001")) << false << "" << 0 << 0;
        QTest::newRow("pointer cut short") << query(hex("0161c0")) << false << "" << 0 << 0;
        // The pointer leads to offset 14, whose zero byte ends the name, but only two of the four
        // bytes for type and class are left.
        QTest::newRow("type and class after a pointer cut short")
            << query(hex("c00e0001")) << false << "" << 0 << 0;
        QTest::newRow("11 bytes") << hex("1234010000010000000000") << false << "" << 0 << 0;
        QTest::newRow("header only") << hex("123401000001000000000000") << false << "" << 0 << 0;
        // The top bit of the flags marks a response, which is not read as a query even though its
        // question is well formed.
        QTest::newRow("QR set") << query(blockedExample, "123481800001000000000000") << false << ""
                                << 0 << 0;
        QTest::newRow("QDCOUNT 0")
            << query(blockedExample, "123401000000000000000000") << false << "" << 0 << 0;
        QTest::newRow("QDCOUNT 2")
            << query(blockedExample + blockedExample, "123401000002000000000000") << false << ""
            << 0 << 0;
        // The length byte promises five letters and four follow.
        QTest::newRow("label past the end") << query(hex("0561626364")) << false << "" << 0 << 0;
        QTest::newRow("no zero byte") << query(hex("016101620163")) << false << "" << 0 << 0;
        QTest::newRow("type and class cut short")
            << query(hex("016100000100")) << false << "" << 0 << 0;
    }

    void readsQuestions()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, read);
        const auto question = readQuestion(message);
        QCOMPARE(question.has_value(), read);
        // Unread rows stop here, because the optional is empty and must not be dereferenced below.
        if (!read)
            return;
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, end);
        QCOMPARE(question->id, 0x1234);
        QCOMPARE(QString::fromStdString(question->name), name);
        QCOMPARE(int(question->type), type);
        QCOMPARE(int(question->end), end);
    }

    // Expected flags are built from the query's: 0x0100 becomes 0x8180 (QR, RD and RA), and 0x7fff
    // becomes 0xf980, keeping opcode 15 and RD while AA, TC and the low bits go.
    void blockedAnswers_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray aaaaQuestion = hex("07424c4f434b4544076578616d706c6500") + hex("001c0001");
        const QByteArray mxQuestion = hex("07424c4f434b4544076578616d706c6500") + hex("000f0001");
        // The question is echoed in its original case. The record points back to it at offset 12,
        // with TTL 0x3c = 60 and the address 0.0.0.0.
        QTest::newRow("A, RD set") << query(blockedExample)
                                   << hex("123481800001000100000000") + blockedExample
                + hex("c00c00010001"
                      "0000003c0004"
                      "00000000");
        QTest::newRow("AAAA") << query(aaaaQuestion)
                              << hex("123481800001000100000000") + aaaaQuestion
                + hex("c00c001c0001"
                      "0000003c0010")
                + QByteArray(16, '\0');
        // A blocked type other than A and AAAA gets a reply without error and with ANCOUNT 0, as
        // there is no null address to give.
        QTest::newRow("MX, no answer")
            << query(mxQuestion) << hex("123481800001000000000000") + mxQuestion;
        // Opcode and RD survive; AA and TC never do; counts and flags of the query are not copied.
        QTest::newRow("opcode kept, AA TC cleared") << query(mxQuestion, "abcd7fff0001ffffffffffff")
                                                    << hex("abcdf9800001000000000000") + mxQuestion;
        // Both the AD bit (0x0020) and the additional section are gone from the reply, and ARCOUNT
        // has to drop to 0 with it.
        QTest::newRow("additional section dropped")
            << query(mxQuestion + hex("0000291000000000000000"), "123401200001000000000001")
            << hex("123481800001000000000000") + mxQuestion;
        // The name, behind a pointer, is written out over the bytes that held the pointer.
        QTest::newRow("compressed name")
            << query(hex("c012") + hex("00010001") + blockedExample.chopped(4) + hex("0000"))
            << hex("123481800001000100000000") + blockedExample
                + hex("c00c000100010000003c000400000000");
    }

    // Also as the serving loop writes it: over the query, in the buffer it was received in.
    void blockedAnswers()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        const auto question = readQuestion(message);
        QVERIFY(question);
        QCOMPARE(blockedAnswer(message, *question).toHex(), expected.toHex());

        // The answer can outgrow the query: 33 bytes in, 33 + 16 = 49 out for the plain A row. The
        // filler is not zero, so a zero byte of the answer that was never written shows up in the
        // comparison.
        QByteArray buffer = message + QByteArray(512, '\x5a');
        // The question has to be read before writing, since the answer replaces the query. In the
        // compressed row the name is written over offsets 14 to 17, which held type and class.
        const auto inPlace = readQuestion(QByteArrayView(buffer).first(message.size()));
        QVERIFY(inPlace);
        // The size comes from the question alone, so a caller can check the room in its buffer
        // before anything is written.
        QCOMPARE(blockedAnswerSize(*inPlace), expected.size());
        writeBlockedAnswer(buffer.data(), QByteArrayView(buffer).first(message.size()), *inPlace);
        QCOMPARE(buffer.first(expected.size()).toHex(), expected.toHex());
    }

    void answersToCompressedQuestionsWriteTheNameOut()
    {
        // The name at offset 14 lies ahead of the type and class: an answer cannot point there.
        const QByteArray message
            = query(hex("c012") + hex("00010001") + blockedExample.chopped(4) + hex("0000"));
        const auto question = readQuestion(message);
        QVERIFY(question);
        // The expanded form holds the whole question, type and class included, and keeps the
        // letters' case, unlike the lowered name field.
        QCOMPARE(question->expanded.toHex(), blockedExample.toHex());
        QCOMPARE(blockedAnswer(message, *question).toHex(),
            (hex("123481800001000100000000") + blockedExample + hex("c00c000100010000003c0004")
                + hex("00000000"))
                .toHex());
        QCOMPARE(addressAnswer(message, *question, {hex("0a000001")}).toHex(),
            (hex("123481800001000100000000") + blockedExample + aRecord("0a000001")).toHex());

        // An upstream reply that repeats the question written out answers the query.
        const QByteArray reply = hex("123481800001000100000000") + blockedExample.toLower()
            + aRecord("0a000002");
        // The query's question is 6 bytes with a pointer and the reply's is 21 in lower case, so
        // the match has to be on the decoded name and type, not on raw bytes.
        QVERIFY(answersQuery(reply, message, 0x1234));
    }

    void compressedQueryForABlockedNameIsAnswered()
    {
        const QByteArray message = query(hex("03777777c016") + hex("00010001")
            + blockedExample.chopped(4));
        std::string asked;
        const DnsPlan plan = planAnswer(message, [&](const std::string& host) {
            asked = host;
            return Decision::block(BlockReason::own, "blocked.example");
        });
        // The decision sees the full name joined across the pointer, so compression cannot hide a
        // host from the rules.
        QCOMPARE(asked, std::string("www.blocked.example"));
        QCOMPARE(plan.action, DnsPlan::Action::reply);
        QVERIFY(plan.blocked);
        QCOMPARE(readAddresses(plan.reply, 1), QList<QByteArray>{QByteArray(4, '\0')});
    }

    void addressAnswersKeepOnlyAddressesOfTheType()
    {
        const QByteArray aQuestion = hex("0161000001"
                                         "0001");
        const QByteArray aaaaQuestion = hex("016100001c0001");
        // Lengths 4, 16, 4 and 2: an A question takes the first and third in order, an AAAA
        // question the second, and the last fits neither.
        const QList<QByteArray> addresses
            = {hex("01020304"), QByteArray(16, '\x01'), hex("05060708"), hex("0102")};

        const QByteArray a = query(aQuestion);
        QCOMPARE(addressAnswer(a, *readQuestion(a), addresses).toHex(),
            (hex("123481800001000200000000") + aQuestion + aRecord("01020304")
                + aRecord("05060708"))
                .toHex());

        const QByteArray aaaa = query(aaaaQuestion);
        QCOMPARE(addressAnswer(aaaa, *readQuestion(aaaa), addresses).toHex(),
            (hex("123481800001000100000000") + aaaaQuestion + hex("c00c001c00010000012c0010")
                + QByteArray(16, '\x01'))
                .toHex());

        // No usable address still gives a complete reply, with ANCOUNT 0 and no error code.
        QCOMPARE(addressAnswer(a, *readQuestion(a), {}).toHex(),
            (hex("123481800001000000000000") + aQuestion).toHex());
    }

    void buildsQueries()
    {
        QCOMPARE(buildQuery("safe.search.test", 28, 0x5afe).toHex(),
            hex("5afe01000001000000000000"
                "0473616665"
                "06736561726368"
                "0474657374"
                "00"
                "001c0001")
                .toHex());
        // Reading back what was built checks both functions against each other. End equals the
        // size because nothing follows the question: 12 + 5 + 4 = 21.
        const QByteArray built = buildQuery("a.b", 1, 0xbeef);
        const auto question = readQuestion(built);
        QVERIFY(question);
        QCOMPARE(question->id, 0xbeef);
        QCOMPARE(question->name, std::string("a.b"));
        QCOMPARE(question->end, built.size());

        // Each host has an empty label or one over 63 bytes. A trailing dot is refused too, and so
        // is the root name, though readQuestion accepts it.
        for (const std::string& host :
            std::vector<std::string>{"", "a..b", "a.", std::string(64, 'x') + ".test"})
            QVERIFY_THROWS_EXCEPTION(ArgumentError, buildQuery(host, 1, 1));
    }

    void readsAddresses_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArrayList>("addresses");

        const QByteArray question = hex("0161000001"
                                        "0001");
        // Type 5 is CNAME. Its data, "b" and a pointer, is also 4 bytes long, so only the type
        // tells it from an A record.
        const QByteArray cname = hex("c00c000500010000012c0004") + hex("0162c00c");
        const QByteArray aaaa = hex("c00c001c00010000012c0010") + QByteArray(16, '\x02');
        QTest::newRow("alias skipped, A read") << hex("123481800001000300000000") + question + cname
                + aRecord("0a000001")
                + aRecord("0a000002") << 1 << QByteArrayList{hex("0a000001"), hex("0a000002")};
        QTest::newRow("AAAA asked")
            << hex("123481800001000200000000") + question + aRecord("01020304") + aaaa << 28
            << QByteArrayList{QByteArray(16, '\x02')};
        // The owner name is spelled out in 3 bytes instead of a 2-byte pointer, so the fixed 10
        // bytes after it start one byte later.
        QTest::newRow("uncompressed owner name") << hex("123481800001000100000000") + question
                + hex("016100") + hex("00010001000000000004")
                + hex("7f000001") << 1 << QByteArrayList{hex("7f000001")};
        QTest::newRow("no record of the type")
            << hex("123481800001000100000000") + question + cname << 1 << QByteArrayList{};
        // With QDCOUNT 0 the record itself starts at offset 12, so its owner pointer c00c points
        // to itself. The name must be stepped over, not followed, for the address to be read.
        QTest::newRow("no question section") << hex("123481800000000100000000")
                + aRecord("01010101") << 1 << QByteArrayList{hex("01010101")};
        QTest::newRow("ANCOUNT limits the records") << hex("123481800001000100000000") + question
                + aRecord("01010101")
                + aRecord("02020202") << 1 << QByteArrayList{hex("01010101")};
        // ANCOUNT claims 0xff00 records but the data ends after one. What was read up to there is
        // kept.
        QTest::newRow("ANCOUNT beyond the records") << hex("12348180000100ff00000000") + question
                + aRecord("01010101") << 1 << QByteArrayList{hex("01010101")};
        // The second record states 4 bytes of data and has 3. It is dropped without losing the
        // first.
        QTest::newRow("last record cut short") << hex("123481800001000200000000") + question
                + aRecord("01010101") + aRecord("02020202").chopped(1)
                                               << 1 << QByteArrayList{hex("01010101")};
        QTest::newRow("fewer than 10 bytes after the name") << hex("123481800001000100000000")
                + question + hex("c00c0001000100") << 1 << QByteArrayList{};
        QTest::newRow("question runs past the end")
            << hex("123481800001000100000000") + hex("0561") << 1 << QByteArrayList{};
        QTest::newRow("11 bytes") << hex("1234818000010001000000") << 1 << QByteArrayList{};
    }

    void readsAddresses()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, type);
        QFETCH(QByteArrayList, addresses);
        QCOMPARE(readAddresses(reply, std::uint16_t(type)), addresses);
    }

    void matchesRepliesToOwnQuery()
    {
        const QByteArray sent = buildQuery("safe.test", 1, 0x4242);
        // The reply reuses everything after the query's flags, so ANCOUNT stays 0 despite the
        // record. The match rests on ID, QR bit and question.
        const QByteArray answer = hex("4242") + hex("8180") + sent.mid(4) + aRecord("01020304");
        QVERIFY(answersQuery(answer, sent, 0x4242));
        QByteArray shouting = answer;
        shouting.replace("safe", "SAFE");
        QVERIFY(answersQuery(shouting, sent, 0x4242));

        QVERIFY(!answersQuery(answer, sent, 0x4243));
        QByteArray notReply = answer;
        // Byte 2 holds QR in its top bit. 0x01 clears that and leaves RD, which makes the message
        // a query again.
        notReply[2] = 0x01;
        QVERIFY(!answersQuery(notReply, sent, 0x4242));
        QByteArray otherName = answer;
        otherName.replace("safe", "evil");
        QVERIFY(!answersQuery(otherName, sent, 0x4242));
        QByteArray otherType = answer;
        // The question ends the sent query, so its last four bytes are type and class, and size -
        // 3 is the low byte of the type: A (1) becomes AAAA (28).
        otherType[sent.size() - 3] = 28;
        QVERIFY(!answersQuery(otherType, sent, 0x4242));
        // One byte less than the query cuts the class in half, so the question is incomplete.
        QVERIFY(!answersQuery(answer.left(sent.size() - 1), sent, 0x4242));
    }

    void plansAnswersByDecision_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("decision"); // allow, block, redirect
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("blocked");
        // -1 marks rows without a local reply, where the count is not checked.
        QTest::addColumn<int>("answers"); // ANCOUNT of a local reply

        const int forward = int(DnsPlan::Action::forward);
        const int reply = int(DnsPlan::Action::reply);
        const int redirect = int(DnsPlan::Action::redirect);
        QTest::newRow("allowed A") << 1 << "allow" << forward << false << -1;
        QTest::newRow("blocked A") << 1 << "block" << reply << true << 1;
        QTest::newRow("blocked MX") << 15 << "block" << reply << true << 0;
        QTest::newRow("redirected A") << 1 << "redirect" << redirect << false << -1;
        QTest::newRow("redirected AAAA") << 28 << "redirect" << redirect << false << -1;
        // An HTTPS record can carry address hints of its own, so a redirected host gets an empty
        // local reply for type 65. It does not count as blocked. TXT, in the next row, is
        // forwarded.
        QTest::newRow("redirected HTTPS") << 65 << "redirect" << reply << false << 0;
        QTest::newRow("redirected TXT") << 16 << "redirect" << forward << false << -1;
    }

    void plansAnswersByDecision()
    {
        QFETCH(int, type);
        QFETCH(QString, decision);
        QFETCH(int, action);
        QFETCH(bool, blocked);
        QFETCH(int, answers);

        const QByteArray message = buildQuery("www.Search.test", std::uint16_t(type), 7);
        std::string asked;
        const DnsPlan plan = planAnswer(message, [&](const std::string& host) {
            asked = host;
            if (decision == "block")
                return Decision::block(BlockReason::own, host);
            if (decision == "redirect")
                return Decision::redirectTo("safe.search.test");
            return Decision::allow();
        });
        // The host reaches the callback in lower case, whatever case buildQuery was given.
        QCOMPARE(asked, std::string("www.search.test"));
        QCOMPARE(int(plan.action), action);
        QCOMPARE(plan.blocked, blocked);
        // Bytes 6 and 7 are ANCOUNT. The low byte is enough for the counts 0 and 1 used here.
        if (answers >= 0)
            QCOMPARE(int(plan.reply[7]), answers);
        if (plan.action == DnsPlan::Action::redirect)
            QCOMPARE(plan.redirect, std::string("safe.search.test"));
    }

    void malformedQueriesAreNotDecided()
    {
        bool asked = false;
        // The flags 0x8180 make this a response, so readQuestion gives nothing to decide on. The
        // callback would block, so a forward action also shows that its answer played no part.
        const DnsPlan plan = planAnswer(
            query(blockedExample, "123481800001000000000000"), [&](const std::string&) {
                asked = true;
                return Decision::block(BlockReason::own, "x");
            });
        QVERIFY(!asked);
        QCOMPARE(plan.action, DnsPlan::Action::forward);
        QVERIFY(!plan.question);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DnsTest)
#include "dns_test.moc"

// The window-protection channel as the application calls it: method dispatch, argument decoding,
// the presentation state machine, taskbar progress and the adhan, over recording fake ports.

#include "windows_protection_handler.h"

#include "support/settle.h"

#include <QTest>

#include <QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Gives the position as left,top and then the size, so {100, 50, 900, 650} reads "100,50 800x600".
// The log strings are compared with literals, so a change of format here breaks the expected rows.
std::string rectText(const ScreenRect& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " "
        + std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// Both fakes write into one log so that the order across ports shows.
class FakeWindow final : public WindowPort
{
public:
    // The fake keeps a reference, so the log must outlive it. The reference also lets the const
    // getters append to the log.
    explicit FakeWindow(Calls& log)
        : m_log(log)
    { }

    WindowStyle style() const override
    {
        m_log.push_back("style");
        return currentStyle;
    }
    WindowPlacement placement() const override
    {
        m_log.push_back("placement");
        return currentPlacement;
    }
    MonitorAreas nearestMonitor() const override
    {
        m_log.push_back("monitor");
        return areas;
    }
    int dpi() const override
    {
        m_log.push_back("dpi");
        return currentDpi;
    }
    // Logs the style it is handed, not the one it holds. The style is then overwritten with
    // 0xC0DE, which would log as 49374, so a handler that saved the look again while on top would
    // show up in the next entry.
    void showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate) override
    {
        m_log.push_back("onTop " + std::to_string(normalStyle) + " " + rectText(rect)
            + (activate ? " activate" : " quiet"));
        // What a real window does: its own style and placement change while it is on top.
        currentStyle = 0xC0DE;
        currentPlacement.normalPosition = rect;
    }
    // Takes over the style and placement it is given, so a later style() or placement() call reads
    // back what the handler restored. The log shows only the normal rectangle and the show state
    // of the placement.
    void showNormal(WindowStyle normalStyle, const WindowPlacement& placement) override
    {
        m_log.push_back("normal " + std::to_string(normalStyle) + " "
            + rectText(placement.normalPosition) + " state " + std::to_string(placement.showState));
        currentStyle = normalStyle;
        currentPlacement = placement;
    }
    void setTitle(const std::string& title) override { m_log.push_back("title " + title); }
    void showProgress(std::uint64_t completed, std::uint64_t total) override
    {
        m_log.push_back("progress " + std::to_string(completed) + "/" + std::to_string(total));
    }
    void clearProgress() override { m_log.push_back("no progress"); }

    // Logged in decimal, which is the 349110272 in the expected calls.
    WindowStyle currentStyle = 0x14CF0000;
    // The normal rectangle is 800x600 at 100,50 and the show state is 3; both must come back
    // unchanged when the window returns to normal.
    WindowPlacement currentPlacement{0, 3, {}, {}, {100, 50, 900, 650}};
    // The two areas differ by 40 at the bottom, so a result shows which one was used: cover fills
    // the first, 1920x1080, while mini is placed inside the second, which ends at 1040.
    MonitorAreas areas{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    int currentDpi = 96;

private:
    Calls& m_log;
};

class FakeAudio final : public AudioPort
{
public:
    explicit FakeAudio(Calls& log)
        : m_log(log)
    { }

    bool open(const std::string& path) override
    {
        m_log.push_back("open " + path);
        return opens;
    }
    // Answers within the call unless answerLater is set. Then the answer is kept in held,
    // replacing an earlier one, and the test has to call it itself.
    void play(PortAnswer started) override
    {
        m_log.push_back("play");
        if (answerLater)
            held = std::move(started);
        else
            started(plays);
    }
    void stop() override { m_log.push_back("stop"); }
    void close() override { m_log.push_back("close"); }

    bool opens = true;
    bool plays = true;
    bool answerLater = false;
    PortAnswer held;

private:
    Calls& m_log;
};

class FakeSession final : public SessionPort
{
public:
    explicit FakeSession(Calls& log)
        : m_log(log)
    { }

    // Answers at once with accepts, which starts as false, so a test that wants a successful lock
    // must set it first.
    void lock(PortAnswer accepted) override
    {
        m_log.push_back("lock");
        accepted(accepts);
    }

    bool accepts = false;

private:
    Calls& m_log;
};

// Builds the handler over the three fakes and keeps plain pointers to them. The handler is given
// ownership, so window, audio and session must not be used after handler.reset(). The fakes refer
// to log, so a Rig has to stay where it was built.
struct Rig
{
    // Declared before the handler so that it is destroyed after it: a handler that goes with the
    // adhan open still writes "stop" and "close" here.
    Calls log;
    FakeWindow* window = nullptr;
    FakeAudio* audio = nullptr;
    FakeSession* session = nullptr;
    std::unique_ptr<WindowsProtectionHandler> handler;

    Rig()
    {
        auto ownedWindow = std::make_unique<FakeWindow>(log);
        auto ownedAudio = std::make_unique<FakeAudio>(log);
        auto ownedSession = std::make_unique<FakeSession>(log);
        window = ownedWindow.get();
        audio = ownedAudio.get();
        session = ownedSession.get();
        handler = std::make_unique<WindowsProtectionHandler>(
            std::move(ownedWindow), std::move(ownedAudio), std::move(ownedSession));
    }

    // Runs one call to its end and returns the reply. A failure in the call comes out of here as
    // an exception, which dispatch relies on for unknown methods. Without arguments the handler
    // gets a JSON null, not an empty object.
    Json call(const std::string& method, Json arguments = nullptr)
    {
        return finish(handler->handleCall(method, std::move(arguments)));
    }

    // The calls made since the last look.
    Calls take() { return std::exchange(log, {}); }
};

// Empty text becomes a JSON null, the same as a call without arguments; Json::parse would throw on
// it.
Json parse(const QString& text)
{
    return text.isEmpty() ? Json() : Json::parse(text.toStdString());
}

// The JSON text keeps a null reply ("null") apart from a refused one ("false").
QString replyText(const Json& reply)
{
    return QString::fromStdString(reply.dump());
}

// QCOMPARE on a QStringList names the first index that differs, and it needs the same type on both
// sides.
QStringList toStringList(const Calls& calls)
{
    QStringList list;
    for (const auto& call : calls)
        list << QString::fromStdString(call);
    return list;
}

} // namespace

// Each test builds its own Rig, so no mode, open device or log entry carries over. Qt Test calls a
// slot once for each row of the slot with the same name plus _data, and QFETCH must use the column
// names and types declared there.
class WindowsProtectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dispatch_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("arguments"); // JSON; empty for none
        QTest::addColumn<QString>("reply"); // JSON; empty for "not implemented"
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("play") << "playAdhan"
                              << R"({"path":"/tmp/adhan-1.mp3"})"
                              << "true" << QStringList{"open /tmp/adhan-1.mp3", "play"};
        // The path has to reach the port as the same UTF-8 bytes that came in the JSON.
        QTest::newRow("play unicode path")
            << "playAdhan" << QString::fromUtf8("{\"path\":\"C:/Users/রহিম/adhan.mp3\"}") << "true"
            << QStringList{QString::fromUtf8("open C:/Users/রহিম/adhan.mp3"), "play"};
        // A missing, empty or non-string path is answered false before the device is opened, hence
        // the empty call lists in this row and the next two.
        QTest::newRow("play without path") << "playAdhan"
                                           << ""
                                           << "false" << QStringList{};
        QTest::newRow("play empty path") << "playAdhan"
                                         << R"({"path":""})"
                                         << "false" << QStringList{};
        QTest::newRow("play path not a string") << "playAdhan"
                                                << R"({"path":7})"
                                                << "false" << QStringList{};
        // A quote would close the file name inside the device command and let the rest of the
        // path act as command words.
        QTest::newRow("play path with quote")
            << "playAdhan"
            << "{\"path\":\"C:/a.mp3\\\" type waveaudio alias x\"}"
            << "false" << QStringList{};
        // The JSON escape decodes to a real line feed, so the check has to see the decoded path.
        QTest::newRow("play path with line break") << "playAdhan"
                                                   << "{\"path\":\"C:/a\\n.mp3\"}"
                                                   << "false" << QStringList{};
        // U+0085 arrives as the two UTF-8 bytes C2 85, so a check for single bytes below 0x20
        // would miss it.
        QTest::newRow("play path with C1 control") << "playAdhan"
                                                   << "{\"path\":\"C:/a\\u0085.mp3\"}"
                                                   << "false" << QStringList{};
        // Stopping is not an error when nothing is open: the reply is null and the device is left
        // alone.
        QTest::newRow("stop with nothing open") << "stopAdhan"
                                                << ""
                                                << "null" << QStringList{};
        QTest::newRow("lock refused") << "lockWorkstation"
                                      << ""
                                      << "false" << QStringList{"lock"};
        // Leaving normal reads style and placement before the window is changed, since showOnTop
        // alters both. Cover takes the whole monitor and needs no dpi.
        QTest::newRow("cover") << "present"
                               << R"({"mode":"cover"})"
                               << "null"
                               << QStringList{"style", "placement", "monitor",
                                      "onTop 349110272 0,0 1920x1080 activate"};
        // Progress is the elapsed part: 600 - 150 = 450 of 600.
        QTest::newRow("taskbar") << "taskbar"
                                 << R"({"title":"Tavrin","total":600,"remaining":150})"
                                 << "null" << QStringList{"title Tavrin", "progress 450/600"};
        QTest::newRow("taskbar own title") << "taskbar"
                                           << R"({"title":"Asr","total":60,"remaining":60})"
                                           << "null" << QStringList{"title Asr", "progress 0/60"};
        // A total of zero removes the progress display, but the title is still set.
        QTest::newRow("taskbar ends") << "taskbar"
                                      << R"({"title":"Tavrin","total":0})"
                                      << "null" << QStringList{"title Tavrin", "no progress"};
        // An empty title falls back to "Tavrin", as a missing one does. A missing remaining counts
        // as 0, so 10 - 0 gives 10/10.
        QTest::newRow("taskbar empty title")
            << "taskbar"
            << R"({"title":"","total":10})"
            << "null" << QStringList{"title Tavrin", "progress 10/10"};
        // An array has no named entries, so title and total both take their fallbacks and the
        // progress is cleared.
        QTest::newRow("taskbar arguments not a map")
            << "taskbar"
            << R"(["Asr",600,150])"
            << "null" << QStringList{"title Tavrin", "no progress"};
        // Both values exceed 32 bits, so a narrower type anywhere on the way would change the
        // result.
        QTest::newRow("taskbar 64-bit")
            << "taskbar"
            << R"({"total":5000000000,"remaining":1000000000})"
            << "null" << QStringList{"title Tavrin", "progress 4000000000/5000000000"};
        // A floating number is not taken as an integer, even when it is whole: 600.0 counts as 0,
        // which clears the progress.
        QTest::newRow("taskbar floating total")
            << "taskbar"
            << R"({"total":600.0,"remaining":1})"
            << "null" << QStringList{"title Tavrin", "no progress"};
        // Here only remaining falls back to 0, so the bar is full at 600/600 and not at 450/600.
        QTest::newRow("taskbar floating remaining")
            << "taskbar"
            << R"({"total":600,"remaining":150.0})"
            << "null" << QStringList{"title Tavrin", "progress 600/600"};
        // remaining is limited to the range from 0 to total: 900 becomes 600 and leaves 0 elapsed.
        // Without the limit the unsigned progress values could not hold 600 - 900.
        QTest::newRow("taskbar remaining above total")
            << "taskbar"
            << R"({"total":600,"remaining":900})"
            << "null" << QStringList{"title Tavrin", "progress 0/600"};
        // The lower limit: -30 becomes 0, so the elapsed part does not go above the total.
        QTest::newRow("taskbar remaining below zero")
            << "taskbar"
            << R"({"total":600,"remaining":-30})"
            << "null" << QStringList{"title Tavrin", "progress 600/600"};
        QTest::newRow("taskbar negative total")
            << "taskbar"
            << R"({"total":-5,"remaining":-9})"
            << "null" << QStringList{"title Tavrin", "no progress"};
        QTest::newRow("taskbar total as text")
            << "taskbar"
            << R"({"total":"600"})"
            << "null" << QStringList{"title Tavrin", "no progress"};
        // Method names match by exact case and in full; the next row shows that a known name as a
        // prefix is not enough.
        QTest::newRow("other case") << "PlayAdhan"
                                    << R"({"path":"/a.mp3"})"
                                    << "" << QStringList{};
        QTest::newRow("longer name") << "presentMode"
                                     << R"({"mode":"cover"})"
                                     << "" << QStringList{};
        QTest::newRow("unknown") << "vibrate"
                                 << ""
                                 << "" << QStringList{};
    }

    void dispatch()
    {
        QFETCH(QString, method);
        QFETCH(QString, arguments);
        QFETCH(QString, reply);
        QFETCH(QStringList, calls);

        Rig rig;
        if (reply.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(
                NotImplementedFailure, rig.call(method.toStdString(), parse(arguments)));
        } else {
            const Json answer = rig.call(method.toStdString(), parse(arguments));
            QCOMPARE(QString::fromStdString(answer.dump()), reply);
        }
        // Checked for unknown methods as well, so a call that throws must not have touched a port
        // first.
        QCOMPARE(toStringList(rig.take()), calls);
    }

    void integerArguments_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<qint64>("value");
        QTest::newRow("32-bit") << R"({"n":-42})" << qint64(-42);
        QTest::newRow("64-bit") << R"({"n":-9000000000})" << qint64(-9000000000);
        QTest::newRow("largest") << R"({"n":9223372036854775807})" << qint64(9223372036854775807);
        // One above the largest signed 64-bit value. The JSON library holds it as unsigned, and it
        // must give 0 instead of wrapping to a negative number.
        QTest::newRow("beyond signed range") << R"({"n":9223372036854775808})" << qint64(0);
        QTest::newRow("floating") << R"({"n":2.0})" << qint64(0);
        // Booleans and text are not converted: true does not become 1, nor "2" become 2.
        QTest::newRow("boolean") << R"({"n":true})" << qint64(0);
        QTest::newRow("text") << R"({"n":"2"})" << qint64(0);
        QTest::newRow("missing") << R"({"m":2})" << qint64(0);
        QTest::newRow("not a map") << R"([2])" << qint64(0);
        QTest::newRow("none") << "" << qint64(0);
    }

    void integerArguments()
    {
        QFETCH(QString, arguments);
        QFETCH(qint64, value);
        QCOMPARE(qint64(integerArgument(parse(arguments), "n")), value);
    }

    void presentKeepsTheLastNormalLook()
    {
        Rig rig;
        // A monitor left of the main one, with negative coordinates and a work area that starts 40
        // below the top. Cover must start at 0, not 40.
        rig.window->areas = {{-1920, 0, 0, 1200}, {-1920, 40, 0, 1200}};
        rig.call("present", {{"mode", "cover"}});
        QCOMPARE(toStringList(rig.take()),
            (QStringList{
                "style", "placement", "monitor", "onTop 349110272 -1920,0 1920x1200 activate"}));

        // Asking for cover while in cover does nothing, not even a read of the window.
        rig.call("present", {{"mode", "cover"}});
        QCOMPARE(toStringList(rig.take()), QStringList{});

        // From cover to mini the window's look is not taken again: it is the cover's by now.
        rig.call("present", {{"mode", "mini"}});
        // Mini sits 16 inside the right and bottom of the work area: 0 - 16 - 340 = -356 and 1200
        // - 16 - 118 = 1066. It still passes the style saved before cover, and it does not
        // activate the window.
        QCOMPARE(toStringList(rig.take()),
            (QStringList{"monitor", "dpi", "onTop 349110272 -356,1066 340x118 quiet"}));
        QCOMPARE(rig.handler->protection().mode(), std::string("mini"));

        // The style and placement saved on the first departure come back, although two modes lay
        // between.
        rig.call("present", {{"mode", "normal"}});
        QCOMPARE(toStringList(rig.take()), QStringList{"normal 349110272 100,50 800x600 state 3"});
        QCOMPARE(rig.window->currentStyle, WindowStyle(0x14CF0000));
        QCOMPARE(rig.handler->protection().mode(), std::string("normal"));

        // The next departure takes the look afresh.
        rig.window->currentPlacement.normalPosition = {20, 20, 420, 320};
        rig.call("present", {{"mode", "mini"}});
        // An unknown mode counts as normal, so it restores the window from mini with the 400x300
        // rectangle taken just before.
        rig.call("present", {{"mode", "desk"}});
        QCOMPARE(toStringList(rig.take()),
            (QStringList{"style", "placement", "monitor", "dpi",
                "onTop 349110272 -356,1066 340x118 quiet",
                "normal 349110272 20,20 400x300 state 3"}));
        QCOMPARE(rig.handler->protection().mode(), std::string("normal"));
    }

    void presentWithoutModeWhileNormal()
    {
        Rig rig;
        rig.call("present", Json::object());
        // Normal while already normal is not skipped, unlike cover in cover: the look is read and
        // put straight back.
        QCOMPARE(toStringList(rig.take()),
            (QStringList{"style", "placement", "normal 349110272 100,50 800x600 state 3"}));
        rig.call("present", {{"mode", 3}});
        // A mode that is not a string acts like a missing one, with the same three calls.
        QCOMPARE(rig.take().size(), size_t(3));
        QCOMPARE(rig.handler->protection().mode(), std::string("normal"));
    }

    // Size and margin scale with dpi / 96 from 340x118 and 16. At 120 the height is 118 * 1.25 =
    // 147.5, rounded to 148, and the margin is 20, so left is 1920 - 20 - 425 = 1475 and top is
    // 1040 - 20 - 148 = 872.
    void miniGeometry_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("rect");
        QTest::newRow("96") << 96 << "1564,906 340x118";
        QTest::newRow("120, halves go up") << 120 << "1475,872 425x148";
        QTest::newRow("144") << 144 << "1386,839 510x177";
        QTest::newRow("192") << 192 << "1208,772 680x236";
    }

    void miniGeometry()
    {
        QFETCH(int, dpi);
        QFETCH(QString, rect);
        Rig rig;
        rig.window->currentDpi = dpi;
        rig.call("present", {{"mode", "mini"}});
        // Only the last entry matters here; the reads of the window and monitor come before it.
        QCOMPARE(
            toStringList(rig.take()).last(), QStringLiteral("onTop 349110272 %1 quiet").arg(rect));
    }

    void adhanSequences()
    {
        Rig rig;
        QCOMPARE(replyText(rig.call("playAdhan", {{"path", "/a.mp3"}})), QStringLiteral("true"));
        QCOMPARE(replyText(rig.call("playAdhan", {{"path", "/b.mp3"}})), QStringLiteral("true"));
        // A second adhan stops and closes the first before it opens its own file, so one device is
        // open at a time.
        QCOMPARE(toStringList(rig.take()),
            (QStringList{"open /a.mp3", "play", "stop", "close", "open /b.mp3", "play"}));

        // An empty path still stops what plays.
        QCOMPARE(replyText(rig.call("playAdhan", {{"path", ""}})), QStringLiteral("false"));
        QCOMPARE(toStringList(rig.take()), (QStringList{"stop", "close"}));
        QVERIFY(!rig.handler->protection().adhanOpen());

        // A device that opened but did not play stays open until the next stop.
        rig.audio->plays = false;
        QCOMPARE(replyText(rig.call("playAdhan", {{"path", "/c.mp3"}})), QStringLiteral("false"));
        QVERIFY(rig.handler->protection().adhanOpen());
        QCOMPARE(replyText(rig.call("stopAdhan")), QStringLiteral("null"));
        // The second stop finds nothing open, so the log below holds a single "stop" and "close".
        QCOMPARE(replyText(rig.call("stopAdhan")), QStringLiteral("null"));
        QCOMPARE(toStringList(rig.take()), (QStringList{"open /c.mp3", "play", "stop", "close"}));

        // A device that did not open leaves nothing to close.
        rig.audio->opens = false;
        QCOMPARE(
            replyText(rig.call("playAdhan", {{"path", "/missing.mp3"}})), QStringLiteral("false"));
        QCOMPARE(replyText(rig.call("stopAdhan")), QStringLiteral("null"));
        QCOMPARE(toStringList(rig.take()), QStringList{"open /missing.mp3"});
    }

    void destroyingTheHandlerClosesTheAdhan()
    {
        Rig rig;
        rig.call("playAdhan", {{"path", "/a.mp3"}});
        rig.take();
        Calls& log = rig.log;
        // This destroys the fakes as well; the log belongs to the Rig and can still be read.
        rig.handler.reset();
        QCOMPARE(toStringList(log), (QStringList{"stop", "close"}));
    }

    void laterAnswers()
    {
        Rig rig;
        rig.audio->answerLater = true;
        auto first = rig.handler->handleCall("playAdhan", {{"path", "/a.mp3"}});
        // The call has already run up to the port's answer when handleCall returns, so held is
        // filled without an event loop turn.
        QVERIFY(!first.isReady());
        rig.audio->held(true);
        QCOMPARE(replyText(finish(std::move(first))), QStringLiteral("true"));

        // The handler goes while the port has not answered: the call is answered false.
        auto second = rig.handler->handleCall("playAdhan", {{"path", "/b.mp3"}});
        QVERIFY(!second.isReady());
        rig.handler.reset();
        QCOMPARE(replyText(finish(std::move(second))), QStringLiteral("false"));
    }

    void channel()
    {
        Rig rig;
        WindowsProtectionHandler* current = rig.handler.get();
        // The lambda captures current by reference, so the channel looks up the handler anew and
        // sees the later change to nullptr.
        const auto channel = makeWindowsProtectionChannel([&current] { return current; });
        QCOMPARE(channel->name(), std::string("tavrinapp/windows_protection"));
        QCOMPARE(
            replyText(finish(channel->invokeMethod("lockWorkstation"))), QStringLiteral("false"));
        rig.session->accepts = true;
        QCOMPARE(
            replyText(finish(channel->invokeMethod("lockWorkstation"))), QStringLiteral("true"));
        QCOMPARE(replyText(finish(channel->invokeMethod("playAdhan", {{"path", "/a.mp3"}}))),
            QStringLiteral("true"));

        // Once the window has let its handler go, nothing reaches it.
        rig.handler.reset();
        current = nullptr;
        // Destroying the handler logged the "stop" and "close" of the open adhan; they are dropped
        // so that the count below covers only the call that follows.
        rig.take();
        QVERIFY_THROWS_EXCEPTION(
            NotImplementedFailure, finish(channel->invokeMethod("present", {{"mode", "cover"}})));
        QCOMPARE(rig.take().size(), size_t(0));
    }
};

// Runs with a QCoreApplication and no window system, which is enough because the window is a fake.
QTEST_GUILESS_MAIN(WindowsProtectionTest)
#include "windows_protection_test.moc"

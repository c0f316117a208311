// A provider that misbehaves on purpose: every case checks what the user gets to see (the message, the text
// kept) and that memory stays within the client's limits.
#include "LoopbackHttpServer.h"
#include "SseBuilder.h"
#include "StreamRecorder.h"
#include "ai/OpenAIClient.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

// An idle limit short enough for the stalling cases to end soon, yet far above what a loaded machine takes
// between a loopback server's writes; a total limit no case should reach; a small body limit.
const OpenAIClient::Limits kLimits{1500, 15000, 256 * 1024};

const QString kCutOff = "The connection was closed in the middle of the answer; the answer is incomplete.";
const QString kTooMuch = "The provider sent more than 0.25 MiB; the answer was stopped there.";

// Every log line, to prove that a secret never reaches the log.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log << text;
    g_previousHandler(type, context, text);
}

} // namespace

class TestHostileProvider final : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoopbackServerThread> m_serverThread;
    LoopbackHttpServer *m_server = nullptr;

    std::unique_ptr<OpenAIClient> makeClient(const QString &url = QString())
    {
        auto client =
            std::make_unique<OpenAIClient>(url.isEmpty() ? m_server->baseUrl() : url, "sk-test-key", "m");
        client->setLimits(kLimits);
        client->setTimeout(5000);
        return client;
    }

    // The outcome of one streaming request: the error (empty on success) and the text shown meanwhile.
    QString stream(OpenAIClient *client, QString *text = nullptr)
    {
        StreamRecorder recorder(client);
        client->completeStreaming("p");
        if (!recorder.waitForEnd(kWaitMs))
            return "(no end)";
        QCoreApplication::processEvents(); // a second end signal would show here
        if (recorder.errors.size() + recorder.finished.size() != 1)
            return "(more than one end)";
        const QString shown = recorder.chunkTexts().join(QString());
        if (text)
            *text = shown;
        if (!recorder.finished.isEmpty() && recorder.finished.first().at(0).toString() != shown)
            return "(finished text differs from the pieces)";
        return recorder.error();
    }

private slots:
    void init()
    {
        m_serverThread = std::make_unique<LoopbackServerThread>();
        m_server = m_serverThread->server();
        QVERIFY(m_serverThread->isListening());
    }
    void cleanup() { m_serverThread.reset(); }

    void streamOutcome_data()
    {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("text"); // shown before the end; "Prefix*" for a prefix
        QTest::addColumn<QString>("error");
        const QByteArray hello = Sse::delta("Hello");
        const QString noAnswer = "The provider did not answer within 1.5 seconds.";
        const QString stalled = "The provider sent nothing for 1.5 seconds; the answer is incomplete.";

        QTest::newRow("accepts and says nothing") << ScriptedResponse::silent() << "" << noAnswer;
        QTest::newRow("stalls after the first piece")
            << ScriptedResponse::sse().send(hello).holdUntilReleased() << "Hello" << stalled;
        QTest::newRow("[DONE], then the connection stays open")
            << ScriptedResponse::sse().send(Sse::stream({"Hello"})).holdUntilReleased() << "Hello"
            << QString();

        QTest::newRow("closed mid-line")
            << ScriptedResponse::sse().send(hello + "data: {\"choices\":[{\"del").closeConnection() << "Hello"
            << kCutOff;
        QTest::newRow("closed mid-line after a finish reason")
            << ScriptedResponse::sse()
                   .send(hello + R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})"
                                 "\n\ndata: ")
                   .closeConnection()
            << "Hello" << QString();
        // Without "[DONE]" or a finish reason the answer is incomplete, however the connection ended: a reset
        // or a broken chunk-size line looks to the network layer just like a proper end.
        QTest::newRow("no [DONE], body ends properly")
            << ScriptedResponse::sse().send(hello) << "Hello" << kCutOff;
        QTest::newRow("no framing, closed between events")
            << ScriptedResponse::sse().withoutFraming().send(hello).closeConnection() << "Hello" << kCutOff;
        QTest::newRow("no framing, reset between events")
            << ScriptedResponse::sse().withoutFraming().send(hello).resetConnection() << "Hello" << kCutOff;
        QTest::newRow("broken chunk-size line")
            << ScriptedResponse::sse().send(hello).sendRaw("zz\r\n" + Sse::delta("more")) << "Hello"
            << kCutOff;
        QTest::newRow("no framing, complete, then closed")
            << ScriptedResponse::sse().withoutFraming().send(Sse::stream({"Hello"})) << "Hello" << QString();
        QTest::newRow("finish reason without [DONE]")
            << ScriptedResponse::sse().send(hello +
                                            R"(data:{"choices":[{"delta":{},"finish_reason":"length"}]})"
                                            "\n\n")
            << "Hello" << QString();

        QTest::newRow("html page") << ScriptedResponse::json(200, "<html><body>Please log in</body></html>")
                                          .setHeader("Content-Type", "text/html; charset=utf-8")
                                   << ""
                                   << "The provider answered with text/html, not an event stream.";
        QTest::newRow("event stream without data lines")
            << ScriptedResponse::sse().send("hello\nworld\n\n") << ""
            << "The provider's event stream carried no data.";
        QTest::newRow("whole completion instead of a stream")
            << ScriptedResponse::json(200, R"({"choices":[{"message":{"content":" Hello "}}]})") << "Hello"
            << QString();
        QTest::newRow("json error object instead of a stream")
            << ScriptedResponse::json(200, R"({"error":{"message":"quota exceeded"}})") << ""
            << "API error: quota exceeded";
        QTest::newRow("event: error")
            << ScriptedResponse::sse().send(hello + "event: error\ndata: {\"message\":\"Overloaded\"}\n\n")
            << "Hello"
            << "API error: Overloaded";
        QTest::newRow("empty body") << ScriptedResponse::json(200, "") << ""
                                    << "The provider sent an empty answer.";

        // Deep enough to take a recursive parser through the whole stack.
        QTest::newRow("nested 200000 levels deep")
            << ScriptedResponse::sse()
                   .send(hello)
                   .send("data: " + QByteArray(200000, '[') + "\n\ndata: {\"a\":" + QByteArray(100, '{') +
                         "\n\n")
                   .send(Sse::stream({" world"}))
            << "Hello world" << QString();
        QTest::newRow("error object after content")
            << ScriptedResponse::sse()
                   .send(hello)
                   .send("data: {\"error\":{\"message\":\"Rate limit reached\"}}\n\n" + Sse::delta("after"))
                   .pause(5)
                   .send(Sse::stream({"later"}))
            << "Hello"
            << "API error: Rate limit reached";
    }

    void streamOutcome()
    {
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, text);
        QFETCH(QString, error);
        m_server->enqueue(response);
        const auto client = makeClient();
        QString shown;
        const QString actualError = stream(client.get(), &shown);
        QVERIFY2(matches(actualError, error), qPrintable(actualError));
        QCOMPARE(client->lastError(), actualError);
        QVERIFY2(matches(shown, text), qPrintable(shown.left(80)));
        QVERIFY(shown.toUtf8().size() <= kLimits.maxBodyBytes);

        // The same client serves the next request.
        m_server->enqueue(ScriptedResponse::sse().send(Sse::stream({"again"})));
        QCOMPARE(stream(client.get(), &shown), QString());
        QCOMPARE(shown, "again");
    }

    // However fast the provider writes, the client stops at the body limit and keeps what fits. Its idle
    // limit is long: a machine under load may hold the first bytes back in Qt's read-ahead throttle for a
    // while.
    void endlessStreamStopsAtTheBodyLimit()
    {
        m_server->enqueue(ScriptedResponse::sse().repeat(Sse::delta("la")));
        const auto client = makeClient();
        client->setLimits({10000, 15000, kLimits.maxBodyBytes});
        QString shown;
        QCOMPARE(stream(client.get(), &shown), kTooMuch);
        QVERIFY2(shown.startsWith("lalala") && shown.toUtf8().size() <= kLimits.maxBodyBytes,
                 qPrintable(shown.left(80)));
    }

    // Keep-alive lines beat the idle limit; the total limit still ends the request, keeping the text. The
    // idle limit is thirty times the gap, so that a loaded machine that holds back the server now and then
    // does not turn this into a stall.
    void tricklingStreamMeetsTheTotalLimit()
    {
        ScriptedResponse trickle = ScriptedResponse::sse().send(Sse::delta("Hello"));
        for (int i = 0; i < 100; ++i)
            trickle.pause(50).send(": still here\n");
        m_server->enqueue(trickle);
        const auto client = makeClient();
        client->setLimits({1500, 3000, kLimits.maxBodyBytes});
        QString shown;
        QCOMPARE(stream(client.get(), &shown), "The answer took longer than 3 seconds and was stopped.");
        QCOMPARE(shown, "Hello");
    }

    void blockingBodyIsBounded()
    {
        ScriptedResponse huge = ScriptedResponse::json(200, "{\"choices\":[{\"message\":{\"content\":\"");
        m_server->enqueue(huge.repeat("x", 64 * 1024 * 1024).send("\"}}]}"));
        const auto client = makeClient();
        QCOMPARE(client->complete("p"), QString());
        QCOMPARE(client->lastError(), kTooMuch);
    }

    void providerErrorIsShown_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The key the provider echoes is taken out too.
        QTest::newRow("401") << 401
                             << QByteArray(R"({"error":{"message":"Incorrect API key provided: sk-test-key",)"
                                           R"("type":"invalid_request_error"}})")
                             << "API error 401: Incorrect API key provided: ***";
        QTest::newRow("403 plain string") << 403 << QByteArray(R"({"error":"Country not supported"})")
                                          << "API error 403: Country not supported";
        QTest::newRow("404 array") << 404
                                   << QByteArray(R"([{"error":{"code":404,"message":"No such model"}}])")
                                   << "API error 404: No such model";
        QTest::newRow("503 detail") << 503 << QByteArray(R"({"detail":"Service is overloaded"})")
                                    << "API error 503: Service is overloaded";
        QTest::newRow("502 html") << 502 << QByteArray("<html>Bad gateway</html>")
                                  << "Network error: * (HTTP 502)";
    }

    void providerErrorIsShown()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // Streaming and blocking say the same.
        m_server->enqueue(ScriptedResponse::json(status, body));
        m_server->enqueue(ScriptedResponse::json(status, body));
        const auto client = makeClient();
        const QString streamed = stream(client.get());
        QVERIFY2(matches(streamed, error), qPrintable(streamed));
        QCOMPARE(client->complete("p"), QString());
        QCOMPARE(client->lastError(), streamed);
    }

    void redirectKeepsTheKeyHome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("to"); // "other" server, "same" server, or "loop" back to itself
        for (const int status : {301, 302, 307, 308})
            QTest::addRow("%d to another port", status) << status << "other";
        QTest::newRow("307 on the same server") << 307 << "same";
        QTest::newRow("307 back to itself") << 307 << "loop";
    }

    void redirectKeepsTheKeyHome()
    {
        QFETCH(int, status);
        QFETCH(QString, to);
        LoopbackHttpServer other;
        QVERIFY(other.listen());
        const QString target = to == QLatin1String("other")  ? other.baseUrl("/v1/chat/completions")
                               : to == QLatin1String("same") ? m_server->baseUrl("/moved/chat/completions")
                                                             : m_server->baseUrl("/v1/chat/completions");
        const ScriptedResponse answer = ScriptedResponse::sse().send(Sse::stream({"ok"}));
        m_server->setHandler([&](const RecordedRequest &request) {
            return request.path().startsWith("/moved")
                       ? answer
                       : ScriptedResponse::json(status, {}).setHeader("Location", target.toUtf8());
        });
        other.setFallback(answer);
        const auto client = makeClient();
        const QString streamed = stream(client.get());
        const QString blocking = (client->complete("p"), client->lastError());
        if (to == QLatin1String("same")) {
            QCOMPARE(streamed, QString());
            QCOMPARE(m_server->requests().last().header("Authorization"), QByteArray("Bearer sk-test-key"));
            return;
        }
        const QString expected =
            to == QLatin1String("loop")
                ? QStringLiteral(
                      "The provider redirected the request (HTTP 307), and the redirect could not be "
                      "followed to an answer; check the API address.")
                : QStringLiteral(
                      "The provider redirected the request to http://127.0.0.1:%1; Vontrel does not send the "
                      "API key to another server. Set the API URL to the address that answers.")
                      .arg(QUrl(other.baseUrl()).port());
        QCOMPARE(streamed, expected);
        QCOMPARE(blocking, expected);
        QCOMPARE(other.requestCount(), 0);
    }

    void passwordInUrlIsNeverPrinted()
    {
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("^QUrl"))); // a misused QUrl call hides nothing
        m_server->setFallback(ScriptedResponse::json(404, "Not here"));
        const QString url =
            QStringLiteral("http://alice:pa55word-x@127.0.0.1:%1/v1").arg(QUrl(m_server->baseUrl()).port());
        const auto client = makeClient(url);
        g_log.clear();
        // Every line the client may print, the debug ones included.
        QLoggingCategory::setFilterRules("vontrel.*.debug=true");
        g_previousHandler = qInstallMessageHandler(recordLog);
        const QString streamed = stream(client.get());
        client->complete("p");
        const QString blocking = client->lastError();
        // A port nobody listens on: the network layer's own text.
        client->setApiUrl("http://alice:pa55word-x@127.0.0.1:1/v1");
        const QString refused = stream(client.get());
        qInstallMessageHandler(g_previousHandler);
        for (const QString &text : QStringList{streamed, blocking, refused} + g_log) {
            QVERIFY2(!text.contains(QLatin1String("pa55word")) && !text.contains(QLatin1String("alice:")),
                     qPrintable(text));
        }
        QVERIFY2(streamed.startsWith(QLatin1String("Network error: ")), qPrintable(streamed));
        QVERIFY2(refused.startsWith(QLatin1String("Network error: ")), qPrintable(refused));
    }
};

QTEST_GUILESS_MAIN(TestHostileProvider)
#include "test_hostileprovider.moc"

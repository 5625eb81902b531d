// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/core_testmain.h"
#include "support/hostile_routes.h"
#include "support/test_server.h"

#include "platform/inet.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

using Response = TestServer::Response;
using MaybePage = std::optional<QByteArray>;

namespace {

// Generous: the tests must pass on a loaded two-core machine.
constexpr int Patience = 30000;
// How long a test watches for events that must not come.
constexpr int Quiet = 1500;

// The two ends of a transfer in the control's numbering; here finished() tells them.
constexpr short Completed = 12;
constexpr short Failed = 11;

bool isTerminal(short s)
{
    return s == Completed || s == Failed;
}

// Everything one transfer object reports, in order: its states, each end as Completed or
// Failed, and the results it handed over.
class Recorder : public QObject
{
public:
    explicit Recorder(Inet &inet)
    {
        connect(&inet, &Inet::StateChanged, this, [this](short state) { states << state; });
        connect(&inet, &Inet::finished, this, [this](const TransferResult &result) {
            states << (result.ok() ? Completed : Failed);
            results << result;
        });
    }
    bool ended() const { return !states.isEmpty() && isTerminal(states.last()); }

    QList<short> states;
    QList<TransferResult> results;
};

QByteArray patterned(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// The page a good hostile answer carries: Japanese text, long enough for a cut to fall inside.
QByteArray hostilePage()
{
    QByteArray page;
    for (int i = 0; page.size() < 3000; ++i)
        page += "<p>ページ " + QByteArray::number(i) + " の本文</p>\n";
    return page;
}

// A certificate for 127.0.0.1 that no certificate authority signed, valid until 2126.
constexpr char UntrustedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAUGgAwIBAgIUOljOO4NxnxYi6VYGVzG9pBwONygwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwODEyMTM0MFoYDzIxMjYxMTE0
MTIxMzQwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQrO1GiSuwHrlcBgrcEAjImnvxB4lf/kvQzoK3Vtu2gzmWLCXAOZyd0
lkKch2iNHYGdUr3dBSpNr+eDBI09pR4+o28wbTAdBgNVHQ4EFgQUZovOcOcnxVbw
7cYtSsHvszcliAowHwYDVR0jBBgwFoAUZovOcOcnxVbw7cYtSsHvszcliAowDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDRwAwRAIgBuaCkAmDgqjxeFGu3nMxSeHpbnn14jofaQ8RzqfvyqsCIDfq
aHrOOcn3uwtaUq8VGmtCbHHe9rjX4wtmz3MqWnAZ
-----END CERTIFICATE-----
)";
constexpr char UntrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgze8xL7eLaKFZokLQ
fR9YIJ/evOKP95Jy+4A+6vNrhmGhRANCAAQrO1GiSuwHrlcBgrcEAjImnvxB4lf/
kvQzoK3Vtu2gzmWLCXAOZyd0lkKch2iNHYGdUr3dBSpNr+eDBI09pR4+
-----END PRIVATE KEY-----
)";

} // namespace

Q_DECLARE_METATYPE(MaybePage)
Q_DECLARE_METATYPE(TransferResult::Failure)

class TestInet : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;
    QString m_refusedUrl;
    // An https site whose certificate nobody vouches for, and a port where https meets a
    // server without TLS (it answers the greeting with a plain 400, as nginx does).
    QSslServer m_untrustedSite;
    QTcpServer m_plainSite;
    int m_untrustedRequests = 0;

    // How one Execute went: the states it reported, its end among them, and its result.
    struct Ended {
        QList<short> states;
        TransferResult result;
    };

    // Runs one Execute to its end.
    Ended run(Inet &inet, const QString &url)
    {
        Recorder recorder(inet);
        inet.Execute(url, QStringLiteral("GET"));
        if (!recorder.states.isEmpty())
            qWarning("an event arrived inside Execute");
        [&] { QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), Patience); }();
        QTest::qWait(100); // anything after the end would show up here
        if (recorder.results.size() != 1)
            qWarning("%d results", int(recorder.results.size()));
        return {recorder.states, recorder.results.value(0)};
    }

    struct Fetched {
        QList<short> states;
        QByteArray body;
        QString error;
        bool cut = false;
    };

    // Fetches every url at once, each on its own transfer object, and tells how each ended.
    QList<Fetched> fetchTogether(const QStringList &urls)
    {
        std::vector<std::unique_ptr<Inet>> inets;
        std::vector<std::unique_ptr<Recorder>> recorders;
        for (qsizetype i = 0; i < urls.size(); ++i) {
            inets.push_back(std::make_unique<Inet>());
            recorders.push_back(std::make_unique<Recorder>(*inets.back()));
            inets.back()->Execute(urls[i], QStringLiteral("GET"));
        }
        const auto allEnded = [&] {
            return std::all_of(recorders.cbegin(), recorders.cend(), [](const auto &r) { return r->ended(); });
        };
        [&] { QTRY_VERIFY_WITH_TIMEOUT(allEnded(), Patience); }();
        if (QTest::currentTestFailed())
            return {};
        QList<Fetched> fetched;
        for (const auto &r : recorders)
            fetched << Fetched{r->states, r->results.last().body, r->results.last().error, r->results.last().cut};
        return fetched;
    }

private slots:
    void initTestCase()
    {
        // Only servers of this test are asked, never a proxy from the environment.
        for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        QVERIFY(m_server.start());

        TestServer gone;
        QVERIFY(gone.start());
        m_refusedUrl = gone.url(QStringLiteral("/nobody"));
        gone.stop();

        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(UntrustedCertificate));
        tls.setPrivateKey(QSslKey(UntrustedKey, QSsl::Ec));
        m_untrustedSite.setSslConfiguration(tls);
        connect(&m_untrustedSite, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_untrustedSite.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this] { ++m_untrustedRequests; });
        });
        QVERIFY(m_untrustedSite.listen(QHostAddress::LocalHost));
        connect(&m_plainSite, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_plainSite.nextPendingConnection()) {
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
        QVERIFY(m_plainSite.listen(QHostAddress::LocalHost));
    }

    void init() { m_server.clearRequests(); }

    void eventsArriveLaterInOrder()
    {
        m_server.setRoute(QStringLiteral("/page"), {.body = "hello"});
        Inet inet;
        Recorder recorder(inet);
        inet.Execute(m_server.url(QStringLiteral("/page")), QStringLiteral("GET"));
        QCOMPARE(recorder.states.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(Completed), Patience);
        QTest::qWait(Quiet);
        const QList<short> expected{Inet::icResolvingHost, Inet::icRequesting, Inet::icRequestSent,
                                    Inet::icReceivingResponse, Completed};
        QCOMPARE(recorder.states, expected);
        // One result, with the final answer and the page.
        QCOMPARE(recorder.results.size(), 1);
        const TransferResult &result = recorder.results.first();
        QCOMPARE(result.body, QByteArray("hello"));
        QCOMPARE(result.status, 200);
        QCOMPARE(result.reason, QByteArray("OK"));
        QCOMPARE(result.headers.value("content-type"), std::optional<QByteArray>("text/html"));
        QCOMPARE(result.headers.value("Content-Length"), std::optional<QByteArray>("5"));
        QVERIFY(result.error.isEmpty());
    }

    void bodyDelivered_data()
    {
        QTest::addColumn<Response>("response");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray withNul("a\0b\0\0c\0", 8);
        const QByteArray big = patterned(2 * 1024 * 1024);
        QTest::newRow("text") << Response{.body = "<html>x</html>"} << QByteArray("<html>x</html>");
        QTest::newRow("NUL bytes") << Response{.body = withNul} << withNul;
        QTest::newRow("all byte values") << Response{.body = patterned(256 * 3)} << patterned(256 * 3);
        QTest::newRow("empty") << Response{} << QByteArray();
        QTest::newRow("one byte under the limit")
            << Response{.body = patterned(Inet::MaxBody - 1)} << patterned(Inet::MaxBody - 1);
        QTest::newRow("exactly the limit") << Response{.body = patterned(Inet::MaxBody)} << patterned(Inet::MaxBody);
        QTest::newRow("one byte over the limit")
            << Response{.body = patterned(Inet::MaxBody + 1)} << patterned(Inet::MaxBody);
        QTest::newRow("2 MB cut at the limit") << Response{.body = big} << big.left(Inet::MaxBody);
        QTest::newRow("2 MB dripped, cut at the limit")
            << Response{.body = big, .dripBytes = 256 * 1024, .dripIntervalMs = 10} << big.left(Inet::MaxBody);
        QTest::newRow("slow headers") << Response{.body = "late", .delayMs = 700} << QByteArray("late");
    }

    void bodyDelivered()
    {
        QFETCH(Response, response);
        QFETCH(QByteArray, expected);
        m_server.setRoute(QStringLiteral("/body"), response);

        Inet inet;
        const Ended ended = run(inet, m_server.url(QStringLiteral("/body")));
        const QList<short> &seen = ended.states;
        QCOMPARE(seen.first(), Inet::icResolvingHost);
        QCOMPARE(seen.count(Completed), 1);
        QCOMPARE(seen.last(), Completed);
        QVERIFY(!seen.contains(Failed));
        QCOMPARE(ended.result.cut, response.body.size() > Inet::MaxBody);
        const QByteArray &body = ended.result.body;
        QCOMPARE(body.size(), expected.size());
        QVERIFY(body == expected);
    }

    // The result carries the final answer's header lines, every one, in the order sent; a
    // name is found in any letter case.
    void headersOfTheFinalAnswer()
    {
        m_server.setRoute(QStringLiteral("/validators"),
                          {.body = "x",
                           .contentType = "text/html; charset=Shift_JIS",
                           .headers = {{"ETag", "\"v1\""},
                                       {"Last-Modified", "Tue, 01 Jul 2031 10:00:00 GMT"},
                                       {"Set-Cookie", "a=1"},
                                       {"Set-Cookie", "b=2"}}});
        m_server.setRoute(QStringLiteral("/via"), {.redirectTo = QStringLiteral("/validators")});
        Inet inet;
        const TransferResult result = run(inet, m_server.url(QStringLiteral("/via"))).result;
        QVERIFY(result.ok());
        QCOMPARE(result.headers.value("etag"), std::optional<QByteArray>("\"v1\""));
        QCOMPARE(result.headers.value("LAST-MODIFIED"), std::optional<QByteArray>("Tue, 01 Jul 2031 10:00:00 GMT"));
        QCOMPARE(result.headers.value("Content-Type"), std::optional<QByteArray>("text/html; charset=Shift_JIS"));
        QCOMPARE(result.headers.values("set-cookie"), QByteArrayList({"a=1", "b=2"}));
        // The redirect's own lines are not the page's.
        QCOMPARE(result.headers.value("Location"), std::nullopt);
        QCOMPARE(result.headers.value("Retry-After"), std::nullopt);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("reachesServer");
        // The reason the log gives; empty where any will do.
        QTest::addColumn<QString>("error");

        m_server.setRoute(QStringLiteral("/reset"), {.reset = true});
        m_server.setRoute(QStringLiteral("/closed"), {.closeBeforeHeaders = true});
        m_server.setRoute(QStringLiteral("/cut"), {.body = patterned(300000), .cutAfterBytes = 1000});
        m_server.setRoute(QStringLiteral("/cutreset"),
                          {.body = patterned(300000), .cutAfterBytes = 1000, .reset = true});
        m_server.setRoute(QStringLiteral("/headersonly"), {.body = "never sent", .cutAfterBytes = 0});
        m_server.setRoute(QStringLiteral("/cut404"), {.status = 404, .body = "not found here", .cutAfterBytes = 4});
        m_server.setRoute(QStringLiteral("/loop"), {.redirectTo = QStringLiteral("/loop")});
        m_server.setRoute(QStringLiteral("/toftp"), {.redirectTo = QStringLiteral("ftp://127.0.0.1/x")});

        QTest::newRow("refused port") << m_refusedUrl << false << QStringLiteral("接続を拒否されました");
        QTest::newRow("connection reset") << m_server.url(QStringLiteral("/reset")) << true << QString();
        QTest::newRow("closed before headers") << m_server.url(QStringLiteral("/closed")) << true << QString();
        QTest::newRow("closed in the middle of the body") << m_server.url(QStringLiteral("/cut"))
            << true << QStringLiteral("接続が切られました");
        QTest::newRow("reset in the middle of the body") << m_server.url(QStringLiteral("/cutreset"))
            << true << QStringLiteral("接続が切られました");
        QTest::newRow("closed after the headers") << m_server.url(QStringLiteral("/headersonly")) << true << QString();
        QTest::newRow("404 page cut short") << m_server.url(QStringLiteral("/cut404")) << true << QString();
        QTest::newRow("redirect loop") << m_server.url(QStringLiteral("/loop")) << true << QString();
        QTest::newRow("redirect to ftp") << m_server.url(QStringLiteral("/toftp")) << true << QString();
        QTest::newRow("ftp scheme") << QStringLiteral("ftp://127.0.0.1:%1/x").arg(m_server.port()) << false << QString();
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << false << QString();
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:%1/x").arg(m_server.port())
            << false << QString();
        QTest::newRow("no host") << QStringLiteral("http:///x") << false << QString();
        QTest::newRow("not an address") << QStringLiteral("http://[::1") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        // A page is never taken from a server that cannot show it is the host asked for.
        QTest::newRow("certificate nobody vouches for")
            << QStringLiteral("https://127.0.0.1:%1/p").arg(m_untrustedSite.serverPort()) << false
            << QStringLiteral("SSL の証明書を確認できません");
        QTest::newRow("https to a server without TLS")
            << QStringLiteral("https://127.0.0.1:%1/p").arg(m_plainSite.serverPort()) << false
            << QStringLiteral("SSL で接続できませんでした");
    }

    void errors()
    {
        QFETCH(QString, url);
        QFETCH(bool, reachesServer);
        QFETCH(QString, error);

        m_untrustedRequests = 0;
        Inet inet;
        const Ended ended = run(inet, url);
        const QList<short> &seen = ended.states;
        QCOMPARE(seen.first(), Inet::icResolvingHost);
        QCOMPARE(seen.last(), Failed);
        QCOMPARE(seen.count(Failed), 1);
        QVERIFY(!seen.contains(Completed));
        QCOMPARE(ended.result.body, QByteArray());
        QVERIFY(!ended.result.error.isEmpty());
        QVERIFY(!ended.result.ok());
        if (!error.isEmpty())
            QCOMPARE(ended.result.error, error);
        QCOMPARE(m_server.requestCount() > 0, reachesServer);
        QCOMPARE(m_untrustedRequests, 0);
    }

    // Only a final 200 to 203 is the page; any other answer is an error with its status and
    // reason phrase, so an error page never replaces a good one.
    void statusDecidesThePage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        for (int status : {200, 201, 203})
            QTest::addRow("%d is the page", status) << status << QString();
        const QList<QPair<int, const char *>> failures = {
            {204, "204 No Content"}, {205, "205 Reset Content"}, {206, "206 Partial Content"},
            {304, "304 Not Modified"}, {403, "403 Forbidden"}, {404, "404 Not Found"},
            {410, "410 Gone"}, {500, "500 Internal Server Error"}, {502, "502 Bad Gateway"},
            {503, "503 Service Unavailable"}, {504, "504 Gateway Timeout"}};
        for (const auto &[status, text] : failures)
            QTest::addRow("%d fails", status) << status << QString::fromLatin1(text);
    }

    void statusDecidesThePage()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        // No body where HTTP allows none.
        const bool bodyless = status == 204 || status == 304;
        m_server.setRoute(QStringLiteral("/status"),
                          {.status = status, .body = bodyless ? QByteArray() : QByteArray("a page")});
        Inet inet;
        const Ended ended = run(inet, m_server.url(QStringLiteral("/status")));
        QCOMPARE(ended.states.last(), error.isEmpty() ? Completed : Failed);
        QCOMPARE(ended.result.error, error);
        QCOMPARE(ended.result.body, error.isEmpty() ? QByteArray("a page") : QByteArray());
        // The answer's status and headers come along either way, for whoever acts on them.
        QCOMPARE(ended.result.status, status);
        QCOMPARE(ended.result.failure, error.isEmpty() ? TransferResult::Failure::None : TransferResult::Failure::Status);
        QCOMPARE(ended.result.headers.value("Content-Type"), std::optional<QByteArray>("text/html"));
    }

    // A conditional GET sends the validators exactly as given, on every hop; a 304 to it is a
    // success without a body, and a value that would break the request is not sent.
    void conditionalRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        // What the server read; "-" when the header was not sent.
        QTest::addColumn<QByteArray>("ifNoneMatch");
        QTest::addColumn<QByteArray>("ifModifiedSince");
        QTest::addColumn<int>("status");

        const QByteArray date = "Sun, 06 Nov 1994 08:49:37 GMT";
        m_server.setRoute(QStringLiteral("/tagged"), {.body = "current", .etag = "\"v2\""});
        m_server.setRoute(QStringLiteral("/weak"), {.body = "current", .etag = "W/\"a b,c\""});
        m_server.setRoute(QStringLiteral("/dated"), {.body = "current", .lastModified = date});
        m_server.setRoute(QStringLiteral("/moved-tagged"), {.redirectTo = QStringLiteral("/tagged")});
        m_server.setRoute(QStringLiteral("/plain"), {.body = "current"});
        // A length beside a 304 is the page's, not a body's: nothing is waited for.
        m_server.setRoute(QStringLiteral("/long304"), {.raw = "HTTP/1.1 304 Not Modified\r\nETag: \"v2\"\r\n"
                                                               "Content-Length: 5000\r\n\r\n"});

        QTest::newRow("etag") << "/tagged" << QByteArray("\"v2\"") << QByteArray() << QByteArray("\"v2\"") << QByteArray("-") << 304;
        QTest::newRow("weak etag as received") << "/weak" << QByteArray("W/\"a b,c\"") << QByteArray()
                                               << QByteArray("W/\"a b,c\"") << QByteArray("-") << 304;
        QTest::newRow("the server's own Last-Modified") << "/dated" << QByteArray() << date << QByteArray("-") << date << 304;
        QTest::newRow("both") << "/tagged" << QByteArray("\"v2\"") << date << QByteArray("\"v2\"") << date << 304;
        QTest::newRow("an etag of another version") << "/tagged" << QByteArray("\"v1\"") << QByteArray()
                                                    << QByteArray("\"v1\"") << QByteArray("-") << 200;
        QTest::newRow("after a redirect") << "/moved-tagged" << QByteArray("\"v2\"") << QByteArray()
                                          << QByteArray("\"v2\"") << QByteArray("-") << 304;
        QTest::newRow("a 304 that announces a length") << "/long304" << QByteArray("\"v2\"") << QByteArray()
                                                       << QByteArray("\"v2\"") << QByteArray("-") << 304;
        QTest::newRow("a line break is not sent") << "/plain" << QByteArray("\"v\"\r\nX-Injected: 1") << QByteArray()
                                                  << QByteArray("-") << QByteArray("-") << 200;
        QTest::newRow("no validators") << "/plain" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-") << 200;
    }

    void conditionalRequests()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(QByteArray, ifNoneMatch);
        QFETCH(QByteArray, ifModifiedSince);
        QFETCH(int, status);
        Inet inet;
        Recorder recorder(inet);
        inet.Execute(m_server.url(path), QStringLiteral("GET"), {.etag = etag, .lastModified = lastModified});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), Patience);
        QCOMPARE(recorder.results.size(), 1);
        const TransferResult &result = recorder.results.first();
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.status, status);
        QCOMPARE(result.notModified(), status == 304);
        QCOMPARE(result.body, status == 304 ? QByteArray() : QByteArray("current"));
        const QList<TestServer::Request> requests = m_server.requests();
        QVERIFY(!requests.isEmpty());
        for (const TestServer::Request &request : requests) {
            const auto sent = [&request](const char *name) {
                for (const auto &[key, value] : request.headers) {
                    if (key.compare(name, Qt::CaseInsensitive) == 0)
                        return value;
                }
                return QByteArray("-");
            };
            QCOMPARE(sent("If-None-Match"), ifNoneMatch);
            QCOMPARE(sent("If-Modified-Since"), ifModifiedSince);
            QCOMPARE(sent("X-Injected"), QByteArray("-"));
        }
        // The next plain GET on the object carries nothing of this one.
        m_server.clearRequests();
        QVERIFY(run(inet, m_server.url(QStringLiteral("/plain"))).result.ok());
        QCOMPARE(m_server.requests().value(0).header("If-None-Match"), QByteArray());
    }

    // Ten transfers at once, several rounds: some faults show only on a busy machine.
    void hostileAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<MaybePage>("page");
        QTest::addColumn<bool>("cut");
        for (const hostile::Route &route : hostile::routes(hostilePage())) {
            m_server.setRoute(hostile::pathOf(route), route.response);
            QTest::newRow(qPrintable(route.name)) << hostile::pathOf(route) << route.page << route.cut;
        }
    }

    void hostileAnswers()
    {
        QFETCH(QString, path);
        QFETCH(MaybePage, page);
        QFETCH(bool, cut);
        constexpr int Rounds = 3;
        constexpr int AtOnce = 10;
        for (int round = 0; round < Rounds; ++round) {
            for (const Fetched &f : fetchTogether(QStringList(AtOnce, m_server.url(path)))) {
                QCOMPARE(f.states.count(Completed) + f.states.count(Failed), 1);
                if (page) {
                    QCOMPARE(f.states.last(), Completed);
                    QCOMPARE(f.body.size(), page->size());
                    QVERIFY(f.body == *page);
                    QCOMPARE(f.cut, cut);
                } else {
                    QCOMPARE(f.states.last(), Failed);
                    QVERIFY(!f.error.isEmpty());
                    QCOMPARE(f.body, QByteArray());
                }
            }
        }
    }

    // A chunked body counts only when its closing empty chunk came. When the last bytes of a cut
    // one arrive together with the close, Qt 6.4 took it for whole a few times in a hundred, so
    // this runs many rounds of ten, cut and whole ones mixed, and gives its figures.
    void chunkCutWithTheCloseUnderLoad()
    {
        const QByteArray page = hostilePage();
        const hostile::Route cut = hostile::route(QStringLiteral("chunked cut inside a chunk, last bytes with the close"), page);
        const hostile::Route whole = hostile::route(QStringLiteral("whole chunked page, last bytes with the close"), page);
        m_server.setRoute(hostile::pathOf(cut), cut.response);
        m_server.setRoute(hostile::pathOf(whole), whole.response);
        constexpr int Rounds = 100;
        QStringList urls;
        for (int i = 0; i < 5; ++i)
            urls << m_server.url(hostile::pathOf(cut)) << m_server.url(hostile::pathOf(whole));

        int cutStored = 0;
        int wholeFailed = 0;
        for (int round = 0; round < Rounds; ++round) {
            const QList<Fetched> fetched = fetchTogether(urls);
            for (qsizetype i = 0; i < fetched.size(); ++i) {
                const bool stored = fetched[i].states.last() == Completed;
                if (i % 2 == 0)
                    cutStored += stored;
                else
                    wholeFailed += !stored || fetched[i].body != page;
            }
        }
        const int each = Rounds * int(urls.size()) / 2;
        qInfo("chunked bodies cut with the close stored as whole: %d of %d; whole ones failed: %d of %d",
              cutStored, each, wholeFailed, each);
        QCOMPARE(cutStored, 0);
        QCOMPARE(wholeFailed, 0);
    }

    // What the server reads in the request line: valid escapes as they were, the rest escaped.
    void requestTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("sent");
        QTest::newRow("valid escapes") << "/q?q=%E6%97%A5&s=%2F%26" << "/q?q=%E6%97%A5&s=%2F%26";
        QTest::newRow("one lone %") << "/q?q=%E6%97%A5&rate=50%" << "/q?q=%E6%97%A5&rate=50%25";
        QTest::newRow("%%") << "/q?a=%%E6%97%A5" << "/q?a=%25%E6%97%A5";
        QTest::newRow("%zz") << "/q?a=%zz&b=%2F" << "/q?a=%25zz&b=%2F";
        QTest::newRow("% before one hex digit") << "/q?a=%4&b=%2F" << "/q?a=%254&b=%2F";
        QTest::newRow("japanese") << "/日本?q=語" << "/%E6%97%A5%E6%9C%AC?q=%E8%AA%9E";
        QTest::newRow("japanese and a lone %") << "/日本?q=50%" << "/%E6%97%A5%E6%9C%AC?q=50%25";
        QTest::newRow("spaces") << "/a b?q=c d" << "/a%20b?q=c%20d";
        QTest::newRow("spaces and a lone %") << "/a b?q=5% off" << "/a%20b?q=5%25%20off";
        QTest::newRow("dot segments") << "/a/../b/./c?q=1" << "/b/c?q=1";
    }

    void requestTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, sent);
        m_server.setRoute(sent.section(QLatin1Char('?'), 0, 0), {.body = "x"});
        Inet inet;
        const QString url = m_server.url(target);
        QCOMPARE(run(inet, url).states.last(), Completed);
        QCOMPARE(m_server.requestedPaths(), QStringList{sent});
        QCOMPARE(inet.URL(), url);
    }

    void redirectFollowed()
    {
        m_server.setRoute(QStringLiteral("/old"), {.redirectTo = QStringLiteral("/hop")});
        m_server.setRoute(QStringLiteral("/hop"), {.status = 301, .redirectTo = QStringLiteral("/new")});
        m_server.setRoute(QStringLiteral("/new"), {.body = "moved here"});
        Inet inet;
        const Ended ended = run(inet, m_server.url(QStringLiteral("/old")));
        QCOMPARE(ended.states.last(), Completed);
        QCOMPARE(ended.result.body, QByteArray("moved here"));
        QCOMPARE(m_server.requestedPaths(), QStringList({"/old", "/hop", "/new"}));
        QCOMPARE(inet.URL(), m_server.url(QStringLiteral("/old")));
    }

    // Ten redirects are followed; the eleventh is refused.
    void redirectLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("error");
        for (int n = 1; n <= 11; ++n)
            m_server.setRoute(QStringLiteral("/chain/%1").arg(n), {.redirectTo = QStringLiteral("/chain/%1").arg(n - 1)});
        m_server.setRoute(QStringLiteral("/chain/0"), {.body = "end of the chain"});
        QTest::newRow("10 redirects") << 10 << QString();
        QTest::newRow("11 redirects") << 11 << QStringLiteral("転送 (リダイレクト) が多すぎます");
    }

    void redirectLimit()
    {
        QFETCH(int, hops);
        QFETCH(QString, error);
        Inet inet;
        const Ended ended = run(inet, m_server.url(QStringLiteral("/chain/%1").arg(hops)));
        QCOMPARE(ended.states.last(), error.isEmpty() ? Completed : Failed);
        QCOMPARE(ended.result.error, error);
        QCOMPARE(ended.result.body, error.isEmpty() ? QByteArray("end of the chain") : QByteArray());
    }

    void requestHeaders()
    {
        m_server.setRoute(QStringLiteral("/ua"), {.body = "x"});
        Inet inet;
        run(inet, m_server.url(QStringLiteral("/ua?q=1")));
        const QList<TestServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].path, QStringLiteral("/ua?q=1"));
        const QByteArray agent = "Vekanto/" + QByteArray::number(VEKANTO_VERSION_MAJOR) + '.'
                                 + QByteArray::number(VEKANTO_VERSION_MINOR) + '.'
                                 + QByteArray::number(VEKANTO_VERSION_PATCH);
        QCOMPARE(requests[0].header("user-agent"), agent);
        // Nothing compressed is asked for, in one line (curl's own would ask for gzip); the
        // language is the desktop's ("ja-JP,en,*"), as browsers ask.
        qsizetype encodings = 0;
        for (const auto &h : requests[0].headers)
            encodings += h.first.compare("Accept-Encoding", Qt::CaseInsensitive) == 0 ? 1 : 0;
        QCOMPARE(encodings, 1);
        QCOMPARE(requests[0].header("accept-encoding"), QByteArray("identity"));
        QVERIFY(requests[0].header("accept-language").endsWith(",*"));
    }

    // The proxy comes from the environment, as on any Linux desktop.
    void proxyFromEnvironment_data()
    {
        QTest::addColumn<QByteArrayList>("environment");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxied");
        QTest::addColumn<bool>("reachesServer");
        const QString direct = m_server.url(QStringLiteral("/direct"));
        QString refusedHttps = m_refusedUrl;
        refusedHttps.replace(0, 4, QStringLiteral("https"));
        QTest::newRow("http through http_proxy") << QByteArrayList{"http_proxy"} << "http://vekanto.invalid/p"
                                                 << "GET http://vekanto.invalid/p" << false;
        QTest::newRow("https through https_proxy") << QByteArrayList{"https_proxy"} << "https://vekanto.invalid/p"
                                                   << "CONNECT vekanto.invalid:443" << false;
        QTest::newRow("https through http_proxy") << QByteArrayList{"http_proxy"} << "https://vekanto.invalid/p"
                                                  << "CONNECT vekanto.invalid:443" << false;
        QTest::newRow("host in no_proxy") << QByteArrayList{"http_proxy", "no_proxy"} << direct << QString() << true;
        QTest::newRow("https host in no_proxy") << QByteArrayList{"http_proxy", "no_proxy"} << refusedHttps
                                                << QString() << false;
    }

    void proxyFromEnvironment()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QString, url);
        QFETCH(QString, proxied);
        QFETCH(bool, reachesServer);
        TestServer proxy;
        QVERIFY(proxy.start());
        m_server.setRoute(QStringLiteral("/direct"), {.body = "x"});
        for (const QByteArray &name : environment)
            qputenv(name, name == "no_proxy" ? QByteArray("127.0.0.1") : proxy.url({}).toLatin1());
        Inet inet;
        run(inet, url);
        for (const QByteArray &name : environment)
            qunsetenv(name);
        QStringList seen;
        for (const TestServer::Request &r : proxy.requests())
            seen << QString::fromLatin1(r.method) + u' ' + r.path;
        QCOMPARE(seen, proxied.isEmpty() ? QStringList() : QStringList{proxied});
        QCOMPARE(m_server.requestCount(), reachesServer ? 1 : 0);
    }

    void cancelMidTransfer()
    {
        m_server.setRoute(QStringLiteral("/drip"),
                          {.body = patterned(400000), .dripBytes = 2000, .dripIntervalMs = 20});
        m_server.setRoute(QStringLiteral("/after"), {.body = "next one"});
        Inet inet;
        {
            Recorder recorder(inet);
            inet.Execute(m_server.url(QStringLiteral("/drip")), QStringLiteral("GET"));
            QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(Inet::icReceivingResponse), Patience);
            QVERIFY(!recorder.ended());
            inet.Cancel();
            const qsizetype before = recorder.states.size();
            QTest::qWait(Quiet);
            QCOMPARE(recorder.states.size(), before);
            // Nothing of a cancelled transfer is handed over.
            QCOMPARE(recorder.results.size(), 0);
        }

        // The same object serves the next transfer.
        const Ended ended = run(inet, m_server.url(QStringLiteral("/after")));
        QCOMPARE(ended.states.first(), Inet::icResolvingHost);
        QCOMPARE(ended.states.last(), Completed);
        QCOMPARE(ended.result.body, QByteArray("next one"));
    }

    void cancelRightAfterExecute()
    {
        m_server.setRoute(QStringLiteral("/page"), {.body = "hello"});
        Inet inet;
        Recorder recorder(inet);
        inet.Execute(m_server.url(QStringLiteral("/page")), QStringLiteral("GET"));
        inet.Cancel();
        inet.Execute(QStringLiteral("ftp://x/"), QStringLiteral("GET"));
        inet.Cancel();
        QTest::qWait(Quiet);
        QCOMPARE(recorder.states.size(), 0);
    }

    void executeWhileBusyReplacesTransfer()
    {
        m_server.setRoute(QStringLiteral("/hang"), {.hang = true});
        m_server.setRoute(QStringLiteral("/page"), {.body = "second"});
        Inet inet;
        Recorder recorder(inet);
        inet.Execute(m_server.url(QStringLiteral("/hang")), QStringLiteral("GET"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() == 1, Patience);
        inet.Execute(m_server.url(QStringLiteral("/page")), QStringLiteral("GET"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(Completed), Patience);
        QTest::qWait(Quiet);
        const QList<short> &seen = recorder.states;
        QCOMPARE(seen.count(Completed), 1);
        QCOMPARE(seen.last(), Completed);
        QVERIFY(!seen.contains(Failed));
        QCOMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.results.first().body, QByteArray("second"));
        QCOMPARE(inet.URL(), m_server.url(QStringLiteral("/page")));
    }

    // The engine starts the next page from inside the handler of the last one.
    void restartFromCompletedSlot()
    {
        m_server.setRoute(QStringLiteral("/one"), {.body = "1"});
        m_server.setRoute(QStringLiteral("/two"), {.body = "2"});
        Inet inet;
        QByteArrayList bodies;
        connect(&inet, &Inet::finished, this, [&](const TransferResult &result) {
            bodies << result.body;
            if (bodies.size() == 1)
                inet.Execute(m_server.url(QStringLiteral("/two")), QStringLiteral("GET"));
        });
        inet.Execute(m_server.url(QStringLiteral("/one")), QStringLiteral("GET"));
        QTRY_COMPARE_WITH_TIMEOUT(bodies.size(), 2, Patience);
        QTest::qWait(Quiet);
        QCOMPARE(bodies, QByteArrayList({"1", "2"}));
    }

    void deletedMidTransfer()
    {
        m_server.setRoute(QStringLiteral("/drip"),
                          {.body = patterned(400000), .dripBytes = 2000, .dripIntervalMs = 20});
        auto inet = std::make_unique<Inet>();
        Recorder recorder(*inet);
        inet->Execute(m_server.url(QStringLiteral("/drip")), QStringLiteral("GET"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.states.contains(Inet::icReceivingResponse), Patience);
        inet.reset();
        QTest::qWait(Quiet / 3); // a stray delivery to the dead object would crash here
    }

    // The program may close a form, and its transfers with it, from inside an event.
    void deletedFromItsOwnSlot_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<short>("deleteAt");
        m_server.setRoute(QStringLiteral("/small"), {.body = "x"});
        m_server.setRoute(QStringLiteral("/large"), {.body = patterned(2 * Inet::MaxBody)});
        QTest::newRow("at the start") << "/small" << short(Inet::icResolvingHost);
        QTest::newRow("while receiving") << "/small" << short(Inet::icReceivingResponse);
        QTest::newRow("at the end") << "/small" << Completed;
        QTest::newRow("at the end of a cut body") << "/large" << Completed;
        QTest::newRow("at an error") << "/reset" << Failed;
    }

    void deletedFromItsOwnSlot()
    {
        QFETCH(QString, path);
        QFETCH(short, deleteAt);
        m_server.setRoute(QStringLiteral("/reset"), {.reset = true});
        QPointer<Inet> inet = new Inet;
        QList<short> seen;
        const auto note = [&](short state) {
            seen << state;
            if (state == deleteAt)
                delete inet;
        };
        connect(inet, &Inet::StateChanged, this, note);
        connect(inet, &Inet::finished, this,
                [note](const TransferResult &result) { note(result.ok() ? Completed : Failed); });
        inet->Execute(m_server.url(path), QStringLiteral("GET"));
        QTRY_VERIFY_WITH_TIMEOUT(inet.isNull(), Patience);
        QTest::qWait(Quiet / 3);
        QCOMPARE(seen.last(), deleteAt);
        QCOMPARE(seen.count(deleteAt), 1);
    }

    // Qt allows six connections per host and manager; a run sends ten at once.
    void tenTransfersToOneHostRunTogether()
    {
        m_server.setRoute(QStringLiteral("/hang"), {.hang = true});
        std::vector<std::unique_ptr<Inet>> inets;
        for (int i = 0; i < 10; ++i) {
            inets.push_back(std::make_unique<Inet>());
            inets.back()->Execute(m_server.url(QStringLiteral("/hang")), QStringLiteral("GET"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 10, Patience);
    }

    // The soak test and the engine tests lean on the server coping with a crowd.
    void hundredTransfersAtOnce()
    {
        m_server.setRoute(QStringLiteral("/crowd"), {.body = patterned(50000), .delayMs = 200});
        std::vector<std::unique_ptr<Inet>> inets;
        int completed = 0;
        for (int i = 0; i < 100; ++i) {
            inets.push_back(std::make_unique<Inet>());
            Inet *inet = inets.back().get();
            connect(inet, &Inet::finished, this, [&completed](const TransferResult &result) {
                if (result.ok() && result.body == patterned(50000))
                    ++completed;
            });
            inet->Execute(m_server.url(QStringLiteral("/crowd?n=%1").arg(i)), QStringLiteral("GET"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(completed, 100, Patience * 2);
        QCOMPARE(m_server.requestCount(), 100);
    }

    void serverStopReleasesHungConnection()
    {
        TestServer server;
        QVERIFY(server.start());
        server.setRoute(QStringLiteral("/hang"), {.hang = true});
        Inet inet;
        Recorder recorder(inet);
        inet.Execute(server.url(QStringLiteral("/hang")), QStringLiteral("GET"));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, Patience);
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended() && recorder.states.last() == Failed, Patience);
    }

    void urlKeptExactly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("mixed case") << QStringLiteral("HTTP://127.0.0.1:%1/Mixed/Case.HTML").arg(m_server.port());
        QTest::newRow("japanese path") << QStringLiteral("http://127.0.0.1:%1/日本語 ページ.htm").arg(m_server.port());
        QTest::newRow("not fetched") << QStringLiteral("Ftp://Example.COM/a");
    }

    void urlKeptExactly()
    {
        QFETCH(QString, url);
        Inet inet;
        run(inet, url);
        QCOMPARE(inet.URL(), url);
    }

    // What the result says of how a transfer ended, including a time limit of its own.
    void resultTellsHowItEnded_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<TransferResult::Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("bodySize");
        QTest::addColumn<bool>("cut");

        using F = TransferResult::Failure;
        m_server.setRoute(QStringLiteral("/page"), {.body = "fine"});
        m_server.setRoute(QStringLiteral("/missing"), {.status = 404, .body = "nf"});
        m_server.setRoute(QStringLiteral("/busy"), {.status = 503, .body = "later", .headers = {{"Retry-After", "120"}}});
        m_server.setRoute(QStringLiteral("/big"), {.body = QByteArray(3 * 1024 * 1024, 'a')});
        m_server.setRoute(QStringLiteral("/hang"), {.hang = true});
        m_server.setRoute(QStringLiteral("/slow"), {.body = "slow", .delayMs = 300});
        m_server.setRoute(QStringLiteral("/moved"), {.redirectTo = QStringLiteral("/page")});
        m_server.setRoute(QStringLiteral("/loop"), {.redirectTo = QStringLiteral("/loop")});
        m_server.setRoute(QStringLiteral("/cutoff"), {.body = patterned(300000), .cutAfterBytes = 1000});
        m_server.setRoute(QStringLiteral("/twolengths"), {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nfine"});

        QTest::newRow("page") << m_server.url(QStringLiteral("/page")) << 0 << F::None << 200 << qsizetype(4) << false;
        QTest::newRow("redirected") << m_server.url(QStringLiteral("/moved")) << 0 << F::None << 200 << qsizetype(4) << false;
        QTest::newRow("404") << m_server.url(QStringLiteral("/missing")) << 0 << F::Status << 404 << qsizetype(0) << false;
        QTest::newRow("503") << m_server.url(QStringLiteral("/busy")) << 0 << F::Status << 503 << qsizetype(0) << false;
        QTest::newRow("cut at the limit")
            << m_server.url(QStringLiteral("/big")) << 0 << F::None << 200 << qsizetype(Inet::MaxBody) << true;
        QTest::newRow("refused") << m_refusedUrl << 0 << F::Connection << 0 << qsizetype(0) << false;
        QTest::newRow("closed in the middle of the body")
            << m_server.url(QStringLiteral("/cutoff")) << 0 << F::Connection << 200 << qsizetype(0) << false;
        QTest::newRow("redirect loop") << m_server.url(QStringLiteral("/loop")) << 0 << F::BadAnswer << 302 << qsizetype(0) << false;
        QTest::newRow("two lengths") << m_server.url(QStringLiteral("/twolengths")) << 0 << F::BadAnswer << 200 << qsizetype(0) << false;
        QTest::newRow("time limit passed") << m_server.url(QStringLiteral("/hang")) << 500 << F::TimedOut << 0 << qsizetype(0) << false;
        QTest::newRow("within the time limit") << m_server.url(QStringLiteral("/slow")) << 5000 << F::None << 200 << qsizetype(4) << false;
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << 0 << F::Address << 0 << qsizetype(0) << false;
        QTest::newRow("not GET") << QStringLiteral("<post>") << 0 << F::Address << 0 << qsizetype(0) << false;
    }

    void resultTellsHowItEnded()
    {
        QFETCH(QString, url);
        QFETCH(int, timeoutMs);
        QFETCH(TransferResult::Failure, failure);
        QFETCH(int, status);
        QFETCH(qsizetype, bodySize);
        QFETCH(bool, cut);

        Inet inet;
        inet.setTimeout(timeoutMs);
        Recorder recorder(inet);
        QElapsedTimer clock;
        clock.start();
        if (url == u"<post>")
            inet.Execute(m_server.url(QStringLiteral("/page")), QStringLiteral("POST"));
        else
            inet.Execute(url, QStringLiteral("GET"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), Patience);
        const qint64 took = clock.elapsed();
        QTest::qWait(100);
        QCOMPARE(recorder.results.size(), 1);
        const TransferResult &result = recorder.results.first();
        QCOMPARE(result.failure, failure);
        QCOMPARE(result.ok(), failure == TransferResult::Failure::None);
        QCOMPARE(result.error.isEmpty(), result.ok());
        QCOMPARE(result.status, status);
        QCOMPARE(result.body.size(), bodySize);
        QCOMPARE(result.cut, cut);
        if (failure == TransferResult::Failure::TimedOut) {
            QCOMPARE(result.error, QStringLiteral("時間切れです"));
            QVERIFY2(took >= timeoutMs && took < timeoutMs + 5000, qPrintable(QString::number(took)));
        }
        if (status == 503)
            QCOMPARE(result.headers.value("retry-after"), std::optional<QByteArray>("120"));
    }

    // The wait a busy server asks for, in both forms HTTP gives it; only 429 and 503 ask.
    void retryAfter_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("waitMs"); // -1: none

        const qint64 year = qint64(365) * 24 * 3600 * 1000;
        QTest::newRow("503, seconds") << 503 << QByteArray("120") << qint64(120000);
        QTest::newRow("429, seconds") << 429 << QByteArray("5") << qint64(5000);
        QTest::newRow("seconds among blanks") << 503 << QByteArray("  7 ") << qint64(7000);
        QTest::newRow("no wait") << 503 << QByteArray("0") << qint64(0);
        QTest::newRow("IMF date, 90 s ahead") << 503 << QByteArray("Fri, 04 Jul 2031 01:01:30 GMT") << qint64(90000);
        QTest::newRow("RFC 850 date") << 429 << QByteArray("Friday, 04-Jul-31 01:01:30 GMT") << qint64(90000);
        QTest::newRow("asctime date") << 503 << QByteArray("Fri Jul  4 01:01:30 2031") << qint64(90000);
        QTest::newRow("date gone by") << 503 << QByteArray("Fri, 04 Jul 2031 00:59:00 GMT") << qint64(0);
        QTest::newRow("seconds beyond a year") << 503 << QByteArray("99999999999999999999999") << year;
        QTest::newRow("date beyond a year") << 503 << QByteArray("Sun, 04 Jul 2038 01:00:00 GMT") << year;
        QTest::newRow("negative") << 503 << QByteArray("-5") << qint64(-1);
        QTest::newRow("no number, no date") << 503 << QByteArray("soon") << qint64(-1);
        QTest::newRow("empty") << 503 << QByteArray("") << qint64(-1);
        QTest::newRow("missing") << 503 << QByteArray() << qint64(-1);
        QTest::newRow("other status") << 500 << QByteArray("120") << qint64(-1);
        QTest::newRow("redirect") << 301 << QByteArray("120") << qint64(-1);
    }

    void retryAfter()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, value);
        QFETCH(qint64, waitMs);
        TransferResult result;
        result.failure = TransferResult::Failure::Status;
        result.status = status;
        result.headers.append("Content-Type", "text/html");
        if (!value.isNull())
            result.headers.append("retry-after", value);
        const QDateTime now(QDate(2031, 7, 4), QTime(1, 0), Qt::UTC);
        const std::optional<qint64> wait = RetryAfterMs(result, now);
        QCOMPARE(wait.value_or(-1), waitMs);
    }

    // A failed transfer leaves nothing behind that the next one on the object would carry.
    void failureThenSuccessOnOneObject()
    {
        m_server.setRoute(QStringLiteral("/page"), {.body = "fine"});
        m_server.setRoute(QStringLiteral("/missing"), {.status = 404, .body = "nf"});
        Inet inet;
        const TransferResult refused = run(inet, m_server.url(QStringLiteral("/missing"))).result;
        QCOMPARE(refused.failure, TransferResult::Failure::Status);
        const TransferResult fine = run(inet, m_server.url(QStringLiteral("/page"))).result;
        QVERIFY(fine.ok());
        QCOMPARE(fine.body, QByteArray("fine"));
        QVERIFY(fine.error.isEmpty());
        QCOMPARE(fine.status, 200);
    }

    void cleanupTestCase() { m_server.stop(); }
};

VEKANTO_CORE_TEST_MAIN(TestInet)
#include "tst_inet.moc"

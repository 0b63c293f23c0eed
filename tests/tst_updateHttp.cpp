// The HTTP/1.0 client: URLs, the request on the wire, reading answers of
// every shape, and the one event per request over real sockets.
#include <QtTest>

#include "TestMain.h"
#include "UpdateTestServer.h"
#include "platform/Application.h"
#include "platform/Design.h"
#include "platform/HTTPSocket.h"
#include "platform/Window.h"
#include "platform/testing/TestRuntime.h"

// Tests the update client's HTTP/1.0 code in three layers: SplitHTTPURL and HTTPRequestBytes as
// pure functions, HTTPAnswerReader fed from byte strings, and a live HTTPSocket on a hidden window
// talking to a scripted UpdateTestServer. Socket events land in a process-wide log that init
// clears and each live test inspects after waiting on the event loop. The metatype declaration
// lets a vector of server steps be a data column and be fetched with QFETCH. The live tests share
// one rule: Get never raises an event itself, and each request ends in exactly one page or error,
// or in none once its window is closed.
Q_DECLARE_METATYPE(std::vector<ServerStep>)

namespace {

struct SocketEvent {
  // For a page, url, status, headers and body are filled and code stays 0; for an error, only code
  // is filled.
  std::string kind;  // "page" or "error"
  std::string url;
  int32_t status = 0;
  std::string headers;
  std::string body;
  int32_t code = 0;
};

// Outlives the windows, which the platform discards.
std::vector<SocketEvent>& Log() {
  // A function-local static, built on first use and shared by every test, which is why init
  // empties it before each one.
  static std::vector<SocketEvent> log;
  return log;
}

std::string Flatten(const InternetHeaders& h) {
  // Writes each header as "Name: Value|" in the reader's order, e.g. Content-Type then
  // Content-Length gives "Content-Type: text/xml|Content-Length: 5|"; no headers give the empty
  // string that the tables expect.
  std::string out;
  for (int32_t i = 0; i < h.Count(); ++i) out += h.Name(i) + ": " + h.ValueAt(i) + "|";
  return out;
}

// A window that is never shown, holding one HTTPSocket named "hp" whose two events append to
// Log(); tests never read the socket's state in any other way.
class SocketWindow : public Window {
 public:
  std::string ClassName() const override { return "SocketWindow"; }
  void Layout() override {
    // Keeps the window hidden, so the tests need no display interaction.
    RuntimeMassPropertySetter(*this, DesignBlock().Text("Title", "Socket").Bool("Visible", false));
  }
  void CreateControls() override {
    AddControl(New<::HTTPSocket>(), "hp");
    // The type strings list the handler's parameters in the runtime's terms, matching
    // hp_PageReceived below; the Error handler is wired the same way with its own list.
    RuntimeAddEventHandler(ControlByName("hp"), "PageReceived",
                           RuntimeCreateDelegate(this, &SocketWindow::hp_PageReceived,
                                                 "( HTTPSocket, String, Integer, InternetHeaders, String )"));
    RuntimeAddEventHandler(ControlByName("hp"), "Error",
                           RuntimeCreateDelegate(this, &SocketWindow::hp_Error, "( HTTPSocket, Integer )"));
  }
  // Looks the control up by name on each call and casts it, so it reaches whichever socket
  // CreateControls added under "hp".
  HTTPSocket& hp() { return ControlCast<::HTTPSocket>(ControlByName("hp")); }
  void hp_PageReceived(HTTPSocket&, const std::string& url, int32_t status, const InternetHeaders& headers,
                       const std::string& body) {
    // Flattens the headers at once, so the log holds plain strings that outlive the socket and the
    // window.
    Log().push_back({"page", url, status, Flatten(headers), body, 0});
  }
  void hp_Error(HTTPSocket&, int32_t code) { Log().push_back({"error", "", 0, "", "", code}); }
};

// Within a test, each call must reach the window whose socket began the request, since the tests
// check Busy and Close through fresh calls.
SocketWindow& OpenSocketWindow() { return RuntimeWindowInstance<SocketWindow>(); }

// The server's Host() goes in unchanged, so the URL's authority, and with it the Host header,
// carries exactly what the server reports.
std::string FeedURL(const UpdateTestServer& server) { return "http://" + server.Host() + "/Updates/servalo.xml"; }

// Lets the event loop run for a while, so that a second event would show.
void Settle() { QTest::qWait(150); }

QString EndName(HTTPAnswerEnd end) {
  // Gives each end state the text used in the "end" column of readsAnswers_data.
  switch (end) {
    case HTTPAnswerEnd::Open: return "open";
    case HTTPAnswerEnd::Whole: return "whole";
    case HTTPAnswerEnd::Nothing: return "nothing";
    case HTTPAnswerEnd::HeadCutShort: return "head cut short";
    case HTTPAnswerEnd::BodyCutShort: return "body cut short";
    case HTTPAnswerEnd::HeadTooLarge: return "head too large";
    case HTTPAnswerEnd::NoStatusLine: return "no status line";
    case HTTPAnswerEnd::InterimStatus: return "interim status";
    case HTTPAnswerEnd::BodyTooLarge: return "body too large";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

// Everything a reading yields, in a form the defaulted == can compare field by field, so a reading
// in pieces must match the whole reading exactly, completeEarly included.
struct ReadResult {
  bool completeEarly = false;
  QString end;
  int32_t status = 0;
  std::string headers, body;
  bool operator==(const ReadResult&) const = default;
};

ReadResult Read(const QByteArray& input, size_t bodyCap, size_t piece) {
  // A fresh reader for each call, so no state passes from one reading to the next.
  HTTPAnswerReader reader(bodyCap);
  ReadResult r;
  // Cuts the input into parts of piece bytes, the last one shorter: 10 bytes in pieces of 7 become
  // 7 then 3. An empty input makes no Feed call at all.
  for (qsizetype at = 0; at < input.size(); at += qsizetype(piece)) {
    const QByteArray part = input.mid(at, qsizetype(piece));
    // Feed is still called after it has returned true, so bytes past the end of an answer reach
    // the reader and must be ignored by it.
    if (reader.Feed(std::string_view(part.constData(), size_t(part.size())))) r.completeEarly = true;
  }
  // Finish stands for the connection closing; only then can an answer without a length become
  // whole, or a missing one become "nothing".
  reader.Finish();
  r.end = EndName(reader.End());
  r.status = reader.StatusCode();
  r.headers = Flatten(reader.Headers());
  r.body = reader.Body();
  return r;
}

// An answer whose head, from the status line to the empty line, is size
// bytes long.
QByteArray AnswerWithHeadOf(size_t size, const QByteArray& body) {
  // The prefix is 20 bytes and the end 4, so the filler is size minus 24: a head of 100 bytes
  // carries 76 'a's.
  const QByteArray start = "HTTP/1.0 200 OK\r\nX: ";
  const QByteArray end = "\r\n\r\n";
  return start + QByteArray(qsizetype(size) - start.size() - end.size(), 'a') + end + body;
}

}  // namespace

class TestUpdateHttp : public QObject {
  Q_OBJECT

 private slots:
  // Log() is static and shared, so each test starts from an empty log.
  void init() { Log().clear(); }
  void cleanup() {
    RuntimeProcessEvents();  // closed windows go first, from the event loop
    // Discards every window after the events are processed, so no socket from one test lives into
    // the next.
    RuntimeDiscardAllWindows();
  }

  // Each row gives the URL, the socket's own default port, whether splitting succeeds, and then
  // the four parts expected on success.
  void splitsURL_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("defaultPort");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("hostHeader");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    // A default port of 0 means the socket has none, so port 80 is used and the Host header
    // carries no port.
    QTest::newRow("feed, no port: 80") << "http://www.servalo.example/Updates/servalo.xml" << 0 << true
                                       << "www.servalo.example" << "www.servalo.example" << 80
                                       << "/Updates/servalo.xml";
    QTest::newRow("port after a colon") << "http://127.0.0.1:8080/Updates/servalo.xml" << 0 << true << "127.0.0.1"
                                        << "127.0.0.1:8080" << 8080 << "/Updates/servalo.xml";
    // With no port in the URL the socket's 81 is used, yet the Host header stays as the URL wrote
    // it.
    QTest::newRow("socket's own port") << "http://h/x" << 81 << true << "h" << "h" << 81 << "/x";
    QTest::newRow("URL's port wins") << "http://h:82/x" << 81 << true << "h" << "h:82" << 82 << "/x";
    QTest::newRow("nothing after the host") << "http://h" << 0 << true << "h" << "h" << 80 << "/";
    // An empty port falls back to 80, while the Host header keeps the bare colon exactly as
    // written.
    QTest::newRow("empty port") << "http://h:/x" << 0 << true << "h" << "h:" << 80 << "/x";
    QTest::newRow("scheme in capitals") << "HTTP://h/" << 0 << true << "h" << "h" << 80 << "/";
    // The brackets are stripped for the host to connect to, but kept in the Host header.
    QTest::newRow("IPv6 literal") << "http://[::1]:81/x" << 0 << true << "::1" << "[::1]:81" << 81 << "/x";
    // Everything below is refused: other schemes, a missing or empty host, ports outside 1 to
    // 65535 or with non-digits, user info, and a blank or line break, either of which would split
    // the request line.
    QTest::newRow("https") << "https://h/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("no scheme") << "h/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("no host") << "http:///x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("port 0") << "http://h:0/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("port too large") << "http://h:65536/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("port not a number") << "http://h:8o/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("credentials") << "http://u:p@h/x" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("blank in path") << "http://h/a b" << 0 << false << "" << "" << 0 << "";
    QTest::newRow("line break in path") << "http://h/x\r\nX-Evil: 1" << 0 << false << "" << "" << 0 << "";
  }
  void splitsURL() {
    QFETCH(QString, url);
    QFETCH(int, defaultPort);
    QFETCH(bool, ok);
    HTTPTarget t;
    QCOMPARE(SplitHTTPURL(url.toStdString(), defaultPort, t), ok);
    // For a refused URL only the result is compared; the target's fields are left unchecked.
    if (!ok) return;
    QTEST(QString::fromStdString(t.host), "host");
    QTEST(QString::fromStdString(t.hostHeader), "hostHeader");
    QTEST(int(t.port), "port");
    QTEST(QString::fromStdString(t.path), "path");
  }

  void readsAnswers_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("bodyCap");
    QTest::addColumn<bool>("completeEarly");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    // The cap is converted to int because the column is declared as int; rows that test the cap
    // itself use 8 instead.
    const int cap = int(kHTTPBodyCap);
    // A length that is reached ends the answer inside Feed, so completeEarly is true, and bytes
    // past it are dropped, as the "length shorter than sent" row shows with "hel".
    QTest::newRow("content-length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nhello")
                                    << cap << true << "whole" << 200
                                    << QByteArray("Content-Type: text/xml|Content-Length: 5|") << QByteArray("hello");
    QTest::newRow("length shorter than sent") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nhello") << cap
                                              << true << "whole" << 200 << QByteArray("Content-Length: 3|")
                                              << QByteArray("hel");
    // The connection ended before the length was reached: not whole.
    QTest::newRow("length longer, then close") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello")
                                               << cap << false << "body cut short" << 200
                                               << QByteArray("Content-Length: 10|") << QByteArray("hello");
    // Without a length the answer ends only at Finish, so completeEarly is false, and every byte,
    // line ends included, belongs to the body.
    QTest::newRow("no length: until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello\r\nworld") << cap << false
                                            << "whole" << 200 << QByteArray() << QByteArray("hello\r\nworld");
    // A negative or non-numeric length, or two that differ, is read as no length at all: the body
    // runs to the close and all five bytes are kept.
    QTest::newRow("negative length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: -3\r\n\r\nhello") << cap
                                     << false << "whole" << 200 << QByteArray("Content-Length: -3|")
                                     << QByteArray("hello");
    QTest::newRow("rubbish length") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3x\r\n\r\nhello") << cap
                                    << false << "whole" << 200 << QByteArray("Content-Length: 3x|")
                                    << QByteArray("hello");
    QTest::newRow("lengths that disagree")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\ncontent-length: 4\r\n\r\nhello") << cap << false
        << "whole" << 200 << QByteArray("Content-Length: 3|content-length: 4|") << QByteArray("hello");
    // Two equal lengths, whatever their case, count as one length of 3.
    QTest::newRow("lengths that agree")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 3\r\nCONTENT-LENGTH: 3\r\n\r\nhello") << cap << true
        << "whole" << 200 << QByteArray("Content-Length: 3|CONTENT-LENGTH: 3|") << QByteArray("hel");
    // A length of 0 ends the answer at the empty line, so "extra" is never read.
    QTest::newRow("zero length") << QByteArray("HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\nextra") << cap
                                 << true << "whole" << 204 << QByteArray("Content-Length: 0|") << QByteArray();
    // Bare LF line ends are accepted in both the head and the body.
    QTest::newRow("bare LF") << QByteArray("HTTP/1.0 404 Not Found\nServer: x\n\nline\nline") << cap << false << "whole"
                             << 404 << QByteArray("Server: x|") << QByteArray("line\nline");
    // A reason phrase is optional, and the version is not limited to 1.0; only the three-digit
    // status is needed.
    QTest::newRow("status without reason") << QByteArray("HTTP/1.1 500\r\n\r\n") << cap << false << "whole" << 500
                                           << QByteArray() << QByteArray();
    // Any three-digit code from 100 up is taken, including 999.
    QTest::newRow("status 999") << QByteArray("HTTP/1.0 999 X\r\n\r\nx") << cap << false << "whole" << 999
                                << QByteArray() << QByteArray("x");
    // No HTTP answer: told as soon as the first line, or its first bytes,
    // show it, and nothing after it is read.
    QTest::newRow("garbage status line") << QByteArray("NONSENSE\r\nServer: x\r\n\r\nbody") << cap << true
                                         << "no status line" << 0 << QByteArray() << QByteArray();
    // No line end is needed: the first bytes alone show there is no status line, so it is decided
    // inside Feed.
    QTest::newRow("garbage without a line end") << QByteArray("\x01\x02 no http here") << cap << true
                                                << "no status line" << 0 << QByteArray() << QByteArray();
    // The status line must come first; a leading empty line is not skipped.
    QTest::newRow("empty line first") << QByteArray("\r\nHTTP/1.0 200 OK\r\n\r\nx") << cap << true
                                      << "no status line" << 0 << QByteArray() << QByteArray();
    // The status must be exactly three digits and not below 100, so 2000, 20 and 099 are all
    // refused, as is a missing status.
    QTest::newRow("status of four digits") << QByteArray("HTTP/1.0 2000 OK\r\n\r\nx") << cap << true
                                           << "no status line" << 0 << QByteArray() << QByteArray();
    QTest::newRow("status of two digits") << QByteArray("HTTP/1.0 20 OK\r\n\r\nx") << cap << true
                                          << "no status line" << 0 << QByteArray() << QByteArray();
    QTest::newRow("status below 100") << QByteArray("HTTP/1.0 099 X\r\n\r\nx") << cap << true << "no status line"
                                      << 0 << QByteArray() << QByteArray();
    QTest::newRow("no status") << QByteArray("HTTP/1.0 OK\r\n\r\nx") << cap << true << "no status line" << 0
                               << QByteArray() << QByteArray();
    // An HTTP/1.0 exchange has no interim answers: a 1xx ends it, whatever
    // follows.
    QTest::newRow("100 then a final answer")
        << QByteArray("HTTP/1.0 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\nx") << cap << true << "interim status"
        << 100 << QByteArray() << QByteArray();
    // The status is kept, but the headers and body are not, even with a Content-Length, since the
    // reader stops at the interim status line.
    QTest::newRow("199 with a body") << QByteArray("HTTP/1.0 199 X\r\nContent-Length: 1\r\n\r\nx") << cap << true
                                     << "interim status" << 199 << QByteArray() << QByteArray();
    // A head that never ended is no answer, though what it told is kept.
    QTest::newRow("status line cut short") << QByteArray("HTTP/1.0 20") << cap << false << "head cut short" << 0
                                           << QByteArray() << QByteArray();
    // The status is 0 here because the status line never ended.
    QTest::newRow("cut inside HTTP/") << QByteArray("HTT") << cap << false << "head cut short" << 0 << QByteArray()
                                      << QByteArray();
    // Once the status line ended, its 200 and the complete header lines stay visible though the
    // head did not end.
    QTest::newRow("headers without their end") << QByteArray("HTTP/1.0 200 OK\r\nServer: x") << cap << false
                                               << "head cut short" << 200 << QByteArray("Server: x|") << QByteArray();
    // With no bytes at all, the end is "nothing" rather than a cut-short head.
    QTest::newRow("nothing at all") << QByteArray() << cap << false << "nothing" << 0 << QByteArray() << QByteArray();
    // Transfer-Encoding is not decoded: the chunk sizes and CRLFs stay in the body as sent.
    QTest::newRow("chunked stays raw")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n") << cap << false
        << "whole" << 200 << QByteArray("Transfer-Encoding: chunked|") << QByteArray("5\r\nhello\r\n0\r\n\r\n");
    // Blanks around a value are trimmed and a continuation line joins it with one space, giving
    // "one two"; a line with no colon is dropped, and a line starting with a colon becomes a
    // header with an empty name.
    QTest::newRow("folded and odd header lines")
        << QByteArray("HTTP/1.0 200 OK\r\nX-A:   one  \r\n\t two\r\nno colon here\r\n:empty name\r\n\r\n") << cap
        << false << "whole" << 200 << QByteArray("X-A: one two|: empty name|") << QByteArray();
    // A body beyond its cap is no answer either, whether its length says
    // so at once or its bytes run past the cap.
    QTest::newRow("body past the cap") << QByteArray("HTTP/1.0 200 OK\r\n\r\n012345678") << 8 << true
                                       << "body too large" << 200 << QByteArray() << QByteArray();
    // The cap is inclusive: exactly 8 bytes is whole, and only the ninth byte makes it too large,
    // at once and with the body dropped.
    QTest::newRow("body as large as the cap") << QByteArray("HTTP/1.0 200 OK\r\n\r\n01234567") << 8 << false
                                              << "whole" << 200 << QByteArray() << QByteArray("01234567");
    // A length above the cap is refused from the head alone, before the body arrives.
    QTest::newRow("length beyond the cap") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n0")
                                           << 8 << true << "body too large" << 200
                                           << QByteArray("Content-Length: 9|") << QByteArray();
    QTest::newRow("length equal to the cap") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\n01234567")
                                             << 8 << true << "whole" << 200 << QByteArray("Content-Length: 8|")
                                             << QByteArray("01234567");
    // The head may be as large as the body's cap.
    QTest::newRow("head as large as the body's cap")
        << AnswerWithHeadOf(kHTTPBodyCap, "body") << cap << false << "whole" << 200
        << QByteArray("X: " + QByteArray(cap - 24, 'a') + "|") << QByteArray("body");
    // One byte past the cap the head is refused, though its status and header stay visible.
    QTest::newRow("head one byte larger") << AnswerWithHeadOf(kHTTPBodyCap + 1, "body") << cap << true
                                          << "head too large" << 200
                                          << QByteArray("X: " + QByteArray(cap - 23, 'a') + "|") << QByteArray();
  }
  // Fed whole, byte by byte and in odd pieces, an answer reads the same.
  void readsAnswers() {
    QFETCH(QByteArray, input);
    QFETCH(int, bodyCap);
    // A piece larger than the input sends it in one Feed call, giving the reference reading that
    // the column values are checked against.
    const ReadResult whole = Read(input, size_t(bodyCap), size_t(input.size()) + 1);
    QTEST(whole.completeEarly, "completeEarly");
    QTEST(whole.end, "end");
    QTEST(whole.status, "status");
    QTEST(QByteArray::fromStdString(whole.headers), "headers");
    QTEST(QByteArray::fromStdString(whole.body), "body");
    // Pieces of 1, 2 and 7 split the input inside line ends, header names and the status line,
    // where a reader keeping state between calls is most likely to differ.
    for (size_t piece : {1, 2, 7}) {
      const std::string what = "read differently in pieces of " + std::to_string(piece);
      QVERIFY2(Read(input, size_t(bodyCap), piece) == whole, what.c_str());
    }
  }

  // With no port the Host line is the bare name, and the request is just the GET line, three
  // headers and the empty line.
  void requestBytes() {
    HTTPTarget t;
    QVERIFY(SplitHTTPURL("http://www.servalo.example/Updates/servalo.xml", 0, t));
    QCOMPARE(QByteArray::fromStdString(HTTPRequestBytes(t)),
             QByteArray("GET /Updates/servalo.xml HTTP/1.0\r\nHost: www.servalo.example\r\nAccept: */*\r\n"
                        "Accept-Language: en\r\n\r\n"));
  }

  // Each behaviour of the server ends in exactly one event.
  void oneEventPerRequest_data() {
    // With listening false the URL points at an unused port instead of the server; statusOrCode is
    // the page's status or the error's code, as kind says.
    QTest::addColumn<bool>("listening");
    QTest::addColumn<std::vector<ServerStep>>("script");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("statusOrCode");
    QTest::addColumn<QByteArray>("body");
    const QByteArray answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n<a>1</a>";
    using S = ServerStep;
    QTest::newRow("nothing listening") << false << std::vector<S>{} << "error" << int(kHTTPErrorConnectionRefused)
                                       << QByteArray();
    // The server hangs up without reading the request; no bytes arrived, so this ends as a page of
    // status 0 with an empty body, not as an error.
    QTest::newRow("closed at once") << true << std::vector<S>{S::Hangup()} << "page" << 0 << QByteArray();
    QTest::newRow("answer, then close") << true << std::vector<S>{S::Await(), S::Write(answer), S::Hangup()}
                                        << "page" << 200 << QByteArray("<a>1</a>");
    // The status code reaches the page's handler, which tells a feed from a
    // failure with it.
    QTest::newRow("404 page") << true
                              << std::vector<S>{S::Await(), S::Write("HTTP/1.0 404 Not Found\r\n\r\nNo such page"),
                                                S::Hangup()}
                              << "page" << 404 << QByteArray("No such page");
    // What is no HTTP answer, or cannot end one, is never a page; the
    // client does not wait for the server to close.
    QTest::newRow("no status line") << true << std::vector<S>{S::Await(), S::Write("garbage\r\n\r\nmore"), S::Silence()}
                                    << "error" << int(kHTTPErrorNoStatusLine) << QByteArray();
    // The rows ending in Silence keep the connection open, so their error must come from the
    // client's own reading and not from a close.
    QTest::newRow("1xx status") << true
                                << std::vector<S>{S::Await(), S::Write("HTTP/1.0 106 X\r\n\r\n<a>1</a>"), S::Silence()}
                                << "error" << int(kHTTPErrorInterimStatus) << QByteArray();
    QTest::newRow("content-length beyond the body's cap")
        << true
        << std::vector<S>{S::Await(),
                          S::Write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(qint64(kHTTPBodyCap) + 1) +
                                   "\r\n\r\n<a>"),
                          S::Silence()}
        << "error" << int(kHTTPErrorBodyTooLarge) << QByteArray();
    // A body of exactly the cap is still a page, the live counterpart of the 8-byte row above.
    QTest::newRow("body as large as its cap, then close")
        << true << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\n\r\n" + QByteArray(int(kHTTPBodyCap), 'x')), S::Hangup()}
        << "page" << 200 << QByteArray(int(kHTTPBodyCap), 'x');
    // An answer that began but did not arrive whole is never a page.
    QTest::newRow("close before the content-length")
        << true
        << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n<a>partial"),
                          S::Hangup()}
        << "error" << int(kHTTPErrorBodyCutShort) << QByteArray();
    // A clean close inside the head or before the length gives the matching cut-short code.
    QTest::newRow("close inside the head") << true
                                           << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\nContent-Ty"),
                                                             S::Hangup()}
                                           << "error" << int(kHTTPErrorHeadCutShort) << QByteArray();
    // Each reset row first writes part of an answer; wherever the reset comes, even where a close
    // would give a cut-short code, the error is ConnectionBroken.
    QTest::newRow("reset after some of the body")
        << true << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\n\r\n<a>partial"), S::Wait(50), S::Break()}
        << "error" << int(kHTTPErrorConnectionBroken) << QByteArray();
    QTest::newRow("reset before the content-length")
        << true
        << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n<a>partial"),
                          S::Wait(50), S::Break()}
        << "error" << int(kHTTPErrorConnectionBroken) << QByteArray();
    QTest::newRow("reset inside the head")
        << true << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\n"), S::Wait(50), S::Break()} << "error"
        << int(kHTTPErrorConnectionBroken) << QByteArray();
    // The head grows past the cap with no end in sight, while the server stays silent.
    QTest::newRow("head beyond its cap")
        << true
        << std::vector<S>{S::Await(), S::Write("HTTP/1.0 200 OK\r\nX: " + QByteArray(int(kHTTPBodyCap), 'a')),
                          S::Silence()}
        << "error" << int(kHTTPErrorHeadTooLarge) << QByteArray();
    // A server that sends nothing at all ends the request as one that
    // closed: the empty page.
    QTest::newRow("reset before any answer") << true << std::vector<S>{S::Await(), S::Break()} << "page" << 0
                                             << QByteArray();
    // The same answer as "answer, then close", sent by a Drip step, must still give the same
    // single page.
    QTest::newRow("trickle") << true << std::vector<S>{S::Await(), S::Drip(answer, 3, 5), S::Hangup()} << "page"
                             << 200 << QByteArray("<a>1</a>");
  }
  void oneEventPerRequest() {
    QFETCH(bool, listening);
    QFETCH(std::vector<ServerStep>, script);
    // The server is built and must be listening even for the row that does not use it.
    UpdateTestServer server(script);
    QVERIFY(server.Listening());
    // For the refused row the URL targets a port nothing is bound to, so the connection is
    // refused.
    const std::string host = listening ? server.Host() : "127.0.0.1:" + std::to_string(UpdateTestServer::UnusedPort());
    const std::string url = "http://" + host + "/Updates/servalo.xml";
    OpenSocketWindow().hp().Get(url);
    QVERIFY(OpenSocketWindow().hp().Busy());
    QVERIFY(Log().empty());  // never from inside Get
    // Waits up to 30 seconds for the first event, processing events meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!Log().empty(), 30000);
    Settle();
    // After Settle, a second event from the same request would show here as a size of 2.
    QCOMPARE(Log().size(), size_t(1));
    QTEST(QString::fromStdString(Log()[0].kind), "kind");
    // kind is fetched again only to choose which fields to compare; an error row checks only its
    // code.
    QFETCH(QString, kind);
    if (kind == "error") {
      QTEST(int(Log()[0].code), "statusOrCode");
    } else {
      // The page carries the exact URL passed to Get.
      QCOMPARE(Log()[0].url, url);
      QTEST(int(Log()[0].status), "statusOrCode");
      QTEST(QByteArray::fromStdString(Log()[0].body), "body");
    }
    // After its one event the socket is no longer busy.
    QVERIFY(!OpenSocketWindow().hp().Busy());
  }

  void sendsExactlyTheRequest() {
    // The server reads the request and hangs up, so Received holds just the bytes the client sent.
    UpdateTestServer server({ServerStep::Await(), ServerStep::Hangup()});
    OpenSocketWindow().hp().Get(FeedURL(server));
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 30000);
    QCOMPARE(server.Received(), QByteArray("GET /Updates/servalo.xml HTTP/1.0\r\nHost: " +
                                           QByteArray::fromStdString(server.Host()) +
                                           "\r\nAccept: */*\r\nAccept-Language: en\r\n\r\n"));
    // After the request, Address is the numeric address it connected to and Port is the port taken
    // from the URL.
    QCOMPARE(OpenSocketWindow().hp().Address(), std::string("127.0.0.1"));
    QCOMPARE(OpenSocketWindow().hp().Port(), int32_t(server.Port()));
  }

  // Without a port in the URL the socket's own Port is used.
  void usesTheSocketsPort() {
    UpdateTestServer server({ServerStep::Await(), ServerStep::Hangup()});
    // Sets the socket's own Port before Get, as a designer property would.
    RuntimeMassPropertySetter(OpenSocketWindow().hp(), DesignBlock().Int("Port", server.Port()));
    OpenSocketWindow().hp().Get("http://127.0.0.1/x");
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 30000);
    QCOMPARE(Log()[0].kind, std::string("page"));
    // The Host line has no port, since the URL had none; the rest of the request was checked in
    // sendsExactlyTheRequest.
    QVERIFY(server.Received().startsWith("GET /x HTTP/1.0\r\nHost: 127.0.0.1\r\n"));
  }

  // The answer is complete at its content-length: the client closes,
  // though the server would keep the connection open.
  void closesAtTheContentLength() {
    // The server sends four bytes past the length and then stays silent, never closing.
    UpdateTestServer server(
        {ServerStep::Await(), ServerStep::Write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nokMORE"), ServerStep::Silence()});
    OpenSocketWindow().hp().Get(FeedURL(server));
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 30000);
    // Only the two bytes the length allows make the body; "MORE" is dropped.
    QCOMPARE(Log()[0].body, std::string("ok"));
    QCOMPARE(Log()[0].headers, std::string("Content-Length: 2|"));
    // The server sees the client hang up, proving the client closed on its own.
    QTRY_VERIFY_WITH_TIMEOUT(server.ClientHungUp(), 30000);
  }

  // A body that runs past 1 MiB is an error, never a page cut there, and
  // the client hangs up at the cap.
  void stopsAtTheBodyCap() {
    // 500000 bytes past the cap, so the client must stop well before the server has sent them all.
    QByteArray body(int(kHTTPBodyCap) + 500000, 'x');
    // The body begins like a feed, so only its size can make it fail.
    body.replace(0, 3, "<a>");
    UpdateTestServer server({ServerStep::Await(), ServerStep::Write("HTTP/1.0 200 OK\r\n\r\n" + body), ServerStep::Silence()});
    OpenSocketWindow().hp().Get(FeedURL(server));
    // A longer timeout, since about 1 MiB must pass through the socket first.
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 60000);
    QCOMPARE(Log()[0].kind, std::string("error"));
    QCOMPARE(Log()[0].code, int32_t(kHTTPErrorBodyTooLarge));
    QTRY_VERIFY_WITH_TIMEOUT(server.ClientHungUp(), 30000);
    // Bytes still arriving after the hang-up must not raise a second event.
    Settle();
    QCOMPARE(Log().size(), size_t(1));
  }

  void errorForAnAddressItCannotFetch() {
    // The ftp scheme fails splitting, yet the error still comes later from the event loop.
    OpenSocketWindow().hp().Get("ftp://127.0.0.1/x");
    QVERIFY(Log().empty());
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 30000);
    QCOMPARE(Log()[0].kind, std::string("error"));
    QCOMPARE(Log()[0].code, int32_t(kHTTPErrorBadURL));
  }

  // A name, not an address: looked up, then each address it gives is
  // tried in turn (localhost may come first as ::1, where nothing listens).
  void reachesTheServerByName() {
    // The page's body shows that the right server was reached, whichever address served.
    UpdateTestServer server({ServerStep::Await(), ServerStep::Write("HTTP/1.0 200 OK\r\n\r\n<a>1</a>"),
                             ServerStep::Hangup()});
    OpenSocketWindow().hp().Get("http://localhost:" + std::to_string(server.Port()) + "/x");
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 30000);
    QCOMPARE(Log()[0].kind, std::string("page"));
    QCOMPARE(Log()[0].body, std::string("<a>1</a>"));
  }

  void errorForANameThatDoesNotResolve() {
    // The .invalid top-level name is reserved and never resolves, so the lookup is sure to fail.
    OpenSocketWindow().hp().Get("http://no-such-host.invalid/Updates/servalo.xml");
    // A longer timeout, since a failed lookup may take a while.
    QTRY_COMPARE_WITH_TIMEOUT(Log().size(), size_t(1), 60000);
    QCOMPARE(Log()[0].kind, std::string("error"));
    QCOMPARE(Log()[0].code, int32_t(kHTTPErrorNameNotResolved));
  }

  // Closing the window drops the connection, and nothing is raised after,
  // whether or not the answer had already arrived.
  void closingTheWindowAbandonsTheRequest_data() {
    // Both rows keep the connection open after their steps, so only the client can end it.
    QTest::addColumn<std::vector<ServerStep>>("script");
    QTest::newRow("while the server is silent") << std::vector<ServerStep>{ServerStep::Await(), ServerStep::Silence()};
    QTest::newRow("once the answer is out") << std::vector<ServerStep>{
        ServerStep::Await(), ServerStep::Write("HTTP/1.0 200 OK\r\n\r\n<a>1</a>"), ServerStep::Silence()};
  }
  void closingTheWindowAbandonsTheRequest() {
    QFETCH(std::vector<ServerStep>, script);
    // Each row is run against its own server script.
    UpdateTestServer server(script);
    OpenSocketWindow().hp().Get(FeedURL(server));
    // Waits until the server has played every step, so in the second row the answer has been
    // written before the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(server.ScriptDone(), 30000);
    OpenSocketWindow().Close();
    // Closing must hang up even though the server never does.
    QTRY_VERIFY_WITH_TIMEOUT(server.ClientHungUp(), 30000);
    Settle();
    // No page or error may follow the close, not even for the answer already written.
    QVERIFY(Log().empty());
  }

  // An event already due when the window closes is not raised either.
  void closingTheWindowDropsADueEvent() {
    // Nothing runs the event loop between Get and Close, so the error is still queued when the
    // window goes.
    OpenSocketWindow().hp().Get("ftp://127.0.0.1/x");  // its Error is due at once
    OpenSocketWindow().Close();
    // Settle runs the loop, so a queued Error would have shown up in the log by now.
    Settle();
    QVERIFY(Log().empty());
  }
};

// Supplies the test program's main for this class, which the moc file included below needs.
SERVALO_TEST_MAIN(TestUpdateHttp)
#include "tst_updateHttp.moc"

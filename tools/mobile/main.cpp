// corvantis-mobile: plays a mobile against a Corvantis server in listening mode. It logs the
// mobile in on one connection, then sends one request given as JSON on a second connection (the
// server answers one request per connection), each framed with "<EOF>", and prints each reply.
#include "json/Json.h"
#include "text/Ansi.h"
#include "ToolSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

using tool::Err;
using tool::Out;

// Stored in upper case because every search below runs on an upper-cased copy of the received
// bytes, so a reply ending in "<eof>" or "<Eof>" is found as well.
const QByteArray kMarker = "<EOF>";

// Sends one framed message on a connection of its own and returns the reply up to and
// including its marker; false with `error` set when no whole reply comes in time.
bool Exchange(const QString& host, quint16 port, int timeoutMs, const QString& message, QString& reply, QString& error)
{
    // A new socket for each call; it goes out of scope on every return, so a failed exchange also
    // closes its connection.
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs)) {
        error = QStringLiteral("cannot connect to %1:%2: %3").arg(host).arg(port).arg(socket.errorString());
        return false;
    }
    // The caller has already appended the marker, so only the encoding happens here.
    socket.write(platform::ansi::Encode(message));
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // The whole buffer is searched again after every read; the loop stops as soon as the marker
    // shows up anywhere in it.
    while (!received.toUpper().contains(kMarker)) {
        // The budget starts once the connection is up and covers all reads together. With
        // --timeout 30, connecting may take up to 30 s, and the whole reply then has another 30 s.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            error = QStringLiteral("no reply within %1 s").arg(timeoutMs / 1000.0);
            return false;
        }
        // A false here means either the wait ran out or the peer closed. Bytes that came with the
        // close are read and searched once more before the call gives up.
        if (!socket.waitForReadyRead(static_cast<int>(left))) {
            received += socket.readAll();
            if (received.toUpper().contains(kMarker))
                break;
            // A socket that is still connected means the time ran out; any other state means the
            // server hung up first.
            error = socket.state() == QAbstractSocket::ConnectedState
                        ? QStringLiteral("no reply within %1 s").arg(timeoutMs / 1000.0)
                        : QStringLiteral("the server closed the connection without a whole reply");
            return false;
        }
        received += socket.readAll();
    }
    // The marker is searched for in the upper-cased copy, and that position is used on `received`
    // itself. Example: "{..}<eof>xy" with the marker at 4 gives end 9, which keeps "<eof>" and
    // drops "xy".
    const qsizetype end = received.toUpper().indexOf(kMarker) + kMarker.size();
    reply = platform::ansi::Decode(received.left(end));
    socket.disconnectFromHost();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvantis-mobile"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays a mobile against a running Corvantis server in listening mode: logs in, then sends one request\n"
        "given as JSON (\"-\" reads it from standard input) and prints each reply as it comes.\n"
        "\"MobileNo\" and \"IMEINo\" are added to the request when it lacks them. A request whose Action is\n"
        "\"Login\" is sent alone. Exit status: 0 when the last reply has Status 1, 1 when a reply has Status 0,\n"
        "2 when the server cannot be reached or does not answer, 64 when the command line is wrong."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server address (default 127.0.0.1)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port (default 1175)."),
                                        QStringLiteral("port"), QStringLiteral("1175"));
    const QCommandLineOption mobileOption(QStringLiteral("mobile"), QStringLiteral("The mobile number."),
                                          QStringLiteral("number"));
    const QCommandLineOption imeiOption(QStringLiteral("imei"), QStringLiteral("The IMEI number (default empty)."),
                                        QStringLiteral("number"), QString());
    const QCommandLineOption noLoginOption(QStringLiteral("no-login"),
                                           QStringLiteral("Send the request without logging in first."));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Seconds to wait for each reply (default 30)."),
                                           QStringLiteral("seconds"), QStringLiteral("30"));
    parser.addOptions({hostOption, portOption, mobileOption, imeiOption, noLoginOption, timeoutOption});
    parser.addPositionalArgument(QStringLiteral("request"), QStringLiteral("The request as a JSON object, or \"-\"."));
    // A wrong command line has a status of its own, apart from 1 (a reply with Status 0) and 2
    // (no server).
    if (const std::optional<int> ended = tool::ReadCommandLine(parser))
        return *ended;
    // Every command-line fault below returns whatever tool::UsageError returns for this parser, so
    // they all share one exit status.
    const auto usageError = [&parser](const QString& what) { return tool::UsageError(parser, what); };

    const QStringList positional = parser.positionalArguments();
    // Exactly one request: several unquoted words are refused, not joined.
    if (positional.size() != 1)
        return usageError(QStringLiteral("Give the request as one argument (quote it), or \"-\" to read it from standard input."));
    if (!parser.isSet(mobileOption))
        return usageError(QStringLiteral("--mobile is needed: the mobile number the request comes from."));
    bool portOk = false;
    // The range is checked here so that the quint16 casts at the two Exchange calls cannot wrap.
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535)
        return usageError(QStringLiteral("--port must be a number from 1 to 65535: %1").arg(parser.value(portOption)));
    bool timeoutOk = false;
    const double timeoutSeconds = parser.value(timeoutOption).toDouble(&timeoutOk);
    // Asked the other way round so that NaN, which fails every comparison, is refused too.
    if (!timeoutOk || !(timeoutSeconds > 0 && timeoutSeconds <= 86400))
        return usageError(QStringLiteral("--timeout must be a number of seconds above 0 and at most 86400: %1").arg(parser.value(timeoutOption)));
    QString requestText = positional.first();
    // Only text read from standard input is trimmed; an argument is used as given.
    if (requestText == QStringLiteral("-")) {
        if (!tool::ReadStandardInput(requestText)) {
            Err() << "cannot read the standard input\n";
            return 2;
        }
        requestText = requestText.trimmed();
    }
    // A marker already typed at the end is removed (any case), so it is not sent twice; 5 is the
    // marker's length.
    if (requestText.endsWith(QStringLiteral("<EOF>"), Qt::CaseInsensitive))
        requestText.chop(5);

    platform::ojson given;
    try {
        // The parser throws on text that is not JSON, and that becomes a command-line error.
        given = platform::ojson::parse(platform::json::Utf8(requestText));
    } catch (const std::exception&) {
        return usageError(QStringLiteral("The request is not JSON: %1").arg(requestText));
    }
    // Arrays and plain values parse as JSON, but they are refused as well.
    if (!given.is_object())
        return usageError(QStringLiteral("The request must be a JSON object: %1").arg(requestText));
    const QString mobileNo = parser.value(mobileOption);
    const QString imeiNo = parser.value(imeiOption);
    // The head members first, as the app sends them; the caller's members after.
    platform::ojson request = platform::ojson::object();
    if (given.contains("Action"))
        request["Action"] = given["Action"];
    // A value in the JSON takes priority over --mobile and --imei. --mobile is still required even
    // when the JSON has MobileNo.
    request["MobileNo"] = given.contains("MobileNo") ? given["MobileNo"] : platform::ojson(platform::json::Utf8(mobileNo));
    request["IMEINo"] = given.contains("IMEINo") ? given["IMEINo"] : platform::ojson(platform::json::Utf8(imeiNo));
    // The remaining members keep their given order; the three head members are skipped so they are
    // not overwritten.
    for (auto it = given.begin(); it != given.end(); ++it)
        if (!request.contains(it.key()))
            request[it.key()] = it.value();
    // A missing or non-string Action leaves this empty, and such a request is then preceded by a
    // login.
    const QString action = given.contains("Action") && given["Action"].is_string()
                               ? platform::json::FromUtf8(given["Action"].get<std::string>())
                               : QString();

    const QString host = parser.value(hostOption);
    // Truncated to whole milliseconds: 2.5 s gives 2500, and the highest accepted 86400 s gives
    // 86,400,000, which fits an int.
    const int timeoutMs = static_cast<int>(timeoutSeconds * 1000);
    QString reply, error;
    const bool isLogin = action.compare(QStringLiteral("Login"), Qt::CaseInsensitive) == 0;
    // The login uses the same MobileNo and IMEINo as the request, including values taken from the
    // JSON.
    if (!isLogin && !parser.isSet(noLoginOption)) {
        platform::ojson login = platform::ojson::object();
        login["Action"] = "Login";
        login["MobileNo"] = request["MobileNo"];
        login["IMEINo"] = request["IMEINo"];
        if (!Exchange(host, static_cast<quint16>(port), timeoutMs, platform::json::FromUtf8(login.dump()) + QStringLiteral("<EOF>"),
                      reply, error)) {
            Err() << "login: " << error << "\n";
            return 2;
        }
        Out() << reply << "\n";
        Out().flush();
        // The login reply is printed first. Any nonzero status from it stops the run with 1, and
        // the request is never sent.
        if (tool::ReplyExitStatus(reply) != 0)
            return 1;
    }
    if (!Exchange(host, static_cast<quint16>(port), timeoutMs, platform::json::FromUtf8(request.dump()) + QStringLiteral("<EOF>"),
                  reply, error)) {
        Err() << "request: " << error << "\n";
        return 2;
    }
    Out() << reply << "\n";
    Out().flush();
    // Only the last reply decides the exit status.
    return tool::ReplyExitStatus(reply);
}

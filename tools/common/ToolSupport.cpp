#include "ToolSupport.h"

#include "json/Json.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>

namespace tool {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

void PrintError(const platform::RuntimeError& error)
{
    Err() << "Error " << platform::ErrorLine(error) << Qt::endl;
}

bool ReadStandardInput(QString& text)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = input.readAll();
    // A byte-order mark says the encoding (a request file that a Windows editor saved as
    // "Unicode" is UTF-16 with its mark), as QTextStream takes it; the mark is not part of the text.
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    text = decoder.decode(bytes);
    return true;
}

int UsageError(const QCommandLineParser& parser, const QString& what)
{
    Err() << what << "\n\n" << parser.helpText();
    Err().flush();
    return kUsageStatus;
}

std::optional<int> ReadCommandLine(QCommandLineParser& parser)
{
    if (!parser.parse(QCoreApplication::arguments()))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        Out() << parser.helpText();
        return 0;
    }
    return std::nullopt;
}

int ReplyExitStatus(const QString& reply)
{
    platform::JsonObject answer;
    answer.Load(reply);  // the marker after the object is passed over
    return answer.StringOf(QStringLiteral("Status")) == QStringLiteral("1") ? 0 : 1;
}

}  // namespace tool

// corvantis-request: answers one mobile request through the request engine, with the settings
// file and the stored SQL Server credentials of an installation, and prints the reply text.
// Support replays a mobile's request with it; tests run the engine from outside with it.
//
//   corvantis-request [--folder <installation folder>] [--test-mode] [--log] ['<request JSON>' | -]
//
// Without the JSON argument, or with "-", the request is read from standard input (an empty one
// is a wrong command line). The reply (ending in "<EOF>") goes to standard output; the settings object's
// messages go to standard error. With --log the request's steps are written to a new text log
// in the installation's LogFiles, as the server writes them. Exit status: 0 for a reply with Status 1, 1 for a reply with Status 0, 2
// when the installation cannot be read, 3 when the request fails, 64 for a wrong command line.

#include "clsClient.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "json/Json.h"
#include "ToolSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

void PrintMessage(const QString& text)
{
    tool::Err() << text << Qt::endl;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvantis-request"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers one mobile request (a JSON object) as the Corvantis server would, and prints the reply.\n"
                       "Exit status: 0 when the reply has Status 1, 1 when it has Status 0, 2 when the installation\n"
                       "cannot be read, 3 when the request fails, 64 when the command line is wrong."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("The installation folder (settings file and LogFiles); "
                                                         "the folder of this command when not given."),
                                          QStringLiteral("folder"));
    const QCommandLineOption testModeOption(QStringLiteral("test-mode"),
                                            QStringLiteral("Answer as a server started with /TestMode."));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Write the request's steps to a new text log in LogFiles."));
    parser.addOption(folderOption);
    parser.addOption(testModeOption);
    parser.addOption(logOption);
    parser.addPositionalArgument(QStringLiteral("json"),
                                 QStringLiteral("The request; read from standard input when not given, or \"-\"."), QStringLiteral("[json|-]"));
    if (const std::optional<int> ended = tool::ReadCommandLine(parser))
        return *ended;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return tool::UsageError(parser, QStringLiteral("Give the request as one argument (quote it), or on standard input."));
    // An empty name would stand for the current folder, and be refused as that folder.
    if (parser.isSet(folderOption) && parser.value(folderOption).isEmpty())
        return tool::UsageError(parser, QStringLiteral("--folder was given an empty folder name."));
    // A folder that is not there would be answered from the stored credentials alone, with the
    // settings of no installation: refused.
    if (parser.isSet(folderOption) && !QFileInfo(parser.value(folderOption)).isDir()) {
        PrintMessage(QStringLiteral("No such installation folder: %1").arg(QDir(parser.value(folderOption)).absolutePath()));
        return 2;
    }

    const QString folder = parser.isSet(folderOption) ? QDir(parser.value(folderOption)).absolutePath()
                                                      : QCoreApplication::applicationDirPath();
    clsSetup setup(folder);
    // So is a folder without the settings file, before anything is read or written in it.
    if (!QFileInfo::exists(setup.SettingsFilePath())) {
        PrintMessage(QStringLiteral("Not an installation folder (no %1 in it): %2")
                         .arg(QFileInfo(setup.SettingsFilePath()).fileName(), folder));
        return 2;
    }
    // Standard input is read once the command line and the installation folder are known to be
    // right: from a terminal it ends only when the user ends it.
    QString requestText = positional.value(0);
    // "-" reads standard input, as corvantis-mobile's does. Nothing there is no request at all,
    // and is not answered as an empty one.
    const bool fromInput = positional.isEmpty() || requestText == QLatin1String("-");
    if (fromInput && (!tool::ReadStandardInput(requestText) || requestText.trimmed().isEmpty()))
        return tool::UsageError(parser, QStringLiteral("No request: give it as one argument, or on standard input (which was empty)."));

    QObject::connect(&setup, &clsSetup::Message,
                     [](const QString&, const QString&, qint32, const QString& description, qint32, qint32, bool*, bool) {
                         PrintMessage(description);
                     });
    QObject::connect(&setup, &clsSetup::ShowEvents, [](const QString& text) { PrintMessage(text); });

    if (!setup.GetSettings())
        return 2;
    if (parser.isSet(logOption))
        setup.LogEvents();
    if (!setup.GetCompanyList())
        return 2;

    // Text that is not a JSON object is answered as an empty request, as the server does.
    platform::JsonObject request;
    request.Load(requestText);

    clsClient client;
    client.Setup = &setup;
    client.lTestingMode = parser.isSet(testModeOption);
    try {
        const QString reply = client.GetData(request);
        tool::Out() << reply << Qt::endl;
        return tool::ReplyExitStatus(reply);
    } catch (const platform::RuntimeError& error) {
        tool::PrintError(error);
        return 3;
    }
}

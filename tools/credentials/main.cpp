// corvantis-credentials: stores the SQL Server credentials of this machine where the programs
// read them (the per-user settings of application "Tessarin", section "ServerInfo", under value
// names bound to the machine's first fixed disk, every value encoded), and shows what is stored.
#include "CredentialNames.h"
#include "GeneralFunction.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "database/ConnectionString.h"
#include "store/UserSettings.h"
#include "text/Ansi.h"
#include "ToolSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

using tool::Err;
using tool::Out;

QString Encoded(const QString& text)
{
    return GeneralFunction::EncodeText(text, false, GeneralFunction::kShiftKey);
}

QString Decoded(const QString& text)
{
    return GeneralFunction::DecodeText(text, false, GeneralFunction::kShiftKey);
}

void Save(const QString& machineKey, const QString& suffix, const QString& plainValue)
{
    platform::store::SaveSetting(CredentialNames::kApplication, CredentialNames::kSection,
                                 CredentialNames::ValueName(machineKey, suffix), Encoded(plainValue));
}

// The next line of standard input without its line end (LF or CR LF); false when it is no
// UTF-8 text. There is one device for the whole run: it reads ahead into its own buffer, so a
// second one would start after whatever the first had already taken, and a second "-" value
// would come back empty. It reads the descriptor itself: a line read through the C stream
// would end at a NUL byte.
bool ReadLine(QString& line)
{
    static QFile in;
    static bool first = true;
    if (!in.isOpen() && !in.open(STDIN_FILENO, QIODevice::ReadOnly)) {
        line.clear();
        return true;  // nothing to read: an empty line
    }
    QByteArray bytes = in.readLine();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (std::exchange(first, false) && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);  // the byte-order mark some editors put first
    // Stateless: a sequence cut short at the line end is an error, not a start kept for later.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    line = decoder.decode(bytes);
    return !decoder.hasError();
}

// A value read for `what` from standard input; false, with a line that says so, when it is no
// UTF-8 text: its characters are not known, so it cannot be stored as it was meant.
bool ReadValue(const QString& what, QString& value)
{
    if (ReadLine(value))
        return true;
    Err() << "The " << what << " read from standard input is not UTF-8 text; nothing was stored.\n";
    return false;
}

// The value of --password: as given, or the first line of standard input for "-". A line read
// that is empty (nothing on standard input, or an empty line) is refused with a message: an
// empty password is given as --password ''.
bool PasswordOf(const QString& given, QString& value)
{
    if (given != QLatin1String("-")) {
        value = given;
        return true;
    }
    if (!ReadValue(QStringLiteral("password"), value))
        return false;
    if (!value.isEmpty())
        return true;
    Err() << "The password read from standard input is empty; nothing was stored (an empty password is given as --password '').\n";
    return false;
}

// Whether a value can be stored as it is; when not, a line on standard error says why (naming
// the character, unless the value is a password). A value is stored as the hexadecimal codes of
// its characters in Windows-1252, without a leading zero: a character the code page lacks would
// come back as "?", and one of code below 16 (a tab, a control character) is one digit, which
// shifts every code read after it.
bool Storable(const QString& option, const QString& value, bool secret)
{
    const qsizetype lacking = platform::ansi::FirstLacking(value);
    if (lacking >= 0) {
        const bool pair = value.at(lacking).isHighSurrogate() && lacking + 1 < value.size();
        Err() << "The value of " << option << " holds a character that Windows-1252 lacks"
              << (secret ? QString() : QStringLiteral(" (\"%1\")").arg(value.mid(lacking, pair ? 2 : 1)))
              << "; nothing was stored.\n";
        return false;
    }
    for (const QChar c : value) {
        if (c.unicode() < 16) {
            Err() << "The value of " << option << " holds a control character"
                  << (secret ? QString() : QStringLiteral(" (code %1)").arg(c.unicode())) << ", which cannot be stored; nothing was stored.\n";
            return false;
        }
    }
    return true;
}

int Show(bool reveal)
{
    using namespace CredentialNames;
    QString model, serial;
    MachineDisk(model, serial);
    const QString machineKey = MachineKey();
    Out() << "Store:        " << platform::store::Location(kApplication) << " [" << kSection << "]\n";
    Out() << "Machine disk: " << model << " / " << serial << "\n";
    const QString odbc = platform::store::GetSetting(kApplication, kSection, ValueName(machineKey, kOdbc));
    Out() << "ODBC:         " << (odbc.isEmpty() ? QStringLiteral("(not stored: False)") : Decoded(odbc)) << "\n";
    for (int i = 0; i < Count; ++i) {
        const QString stored = platform::store::GetSetting(kApplication, kSection, ValueName(machineKey, kSuffixNames.at(i)));
        QString shown = Decoded(stored);
        if ((i == PrimaryPassword || i == SecondaryPassword) && !reveal && !shown.isEmpty())
            shown = QStringLiteral("*****");
        Out() << QStringLiteral("%1 ").arg(kSuffixNames.at(i) + QLatin1Char(':'), -18) << (stored.isEmpty() ? QStringLiteral("(empty)") : shown)
              << "\n";
    }
    clsSetup setup(QDir::tempPath());
    try {
        QString text = setup.GetLogConnectionString();
        if (!reveal && !Decoded(setup.DB_PASSWORD).isEmpty()) {
            platform::db::ConnectionString masked = platform::db::ConnectionString::Parse(text);
            masked.Set(QStringLiteral("Password"), QStringLiteral("*****"));
            text = masked.ToText();
        }
        Out() << "Connection (" << setup.cLogDatabaseName << "): " << text << "\n";
    } catch (const platform::RuntimeError& e) {
        Out() << "Connection:   none (" << e.Description() << ")\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvantis-credentials"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stores the SQL Server credentials that Corvantis and Lodrevin read, or shows them.\n\n"
        "  set --server HOST --user NAME --password SECRET   a SQL Server (through ODBC)\n"
        "  set --sqlite FOLDER                                the embedded database in FOLDER\n"
        "  show [--reveal]                                    what is stored for this machine\n"
        "  clear                                              removes what is stored\n\n"
        "Exit status: 0 when done, 1 when it fails (a --sqlite folder that does not exist), 2 when a value\n"
        "cannot be stored as it is, 64 when the command line is wrong."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("set, show or clear"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("SQL Server name (host, host\\instance or host,port)."), QStringLiteral("host"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Folder of the embedded database (master.sqlite and one <company>.sqlite each)."), QStringLiteral("folder"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("SQL Server login."), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password of the login; \"-\" reads it from the first line of standard input."), QStringLiteral("secret"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Time-out kept with the credentials (seconds)."), QStringLiteral("seconds"));
    const QCommandLineOption secondaryServer(QStringLiteral("secondary-server"), QStringLiteral("Secondary server (kept, not used)."), QStringLiteral("host"));
    const QCommandLineOption secondaryUser(QStringLiteral("secondary-user"), QStringLiteral("Secondary login."), QStringLiteral("name"));
    const QCommandLineOption secondaryPassword(QStringLiteral("secondary-password"), QStringLiteral("Secondary password; \"-\" reads it from the next line of standard input (after --password -)."), QStringLiteral("secret"));
    const QCommandLineOption secondaryTimeout(QStringLiteral("secondary-timeout"), QStringLiteral("Secondary time-out."), QStringLiteral("seconds"));
    const QCommandLineOption reveal(QStringLiteral("reveal"), QStringLiteral("show: print the passwords instead of *****."));
    parser.addOptions({server, sqlite, user, password, timeout, secondaryServer, secondaryUser, secondaryPassword, secondaryTimeout, reveal});
    // A wrong command line has a status of its own, apart from 1 (a failure) and 2 (a value that
    // cannot be stored), and nothing is shown, stored or removed.
    if (const std::optional<int> ended = tool::ReadCommandLine(parser))
        return *ended;

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (args.isEmpty())
        return tool::UsageError(parser, QStringLiteral("Give a command: set, show or clear."));
    // "show clear" would show and leave the credentials in place: one command at a time.
    if (args.size() > 1)
        return tool::UsageError(parser, QStringLiteral("One command at a time (set, show or clear); a word too many: %1").arg(args.at(1)));
    if (command != QLatin1String("set") && command != QLatin1String("show") && command != QLatin1String("clear"))
        return tool::UsageError(parser, QStringLiteral("Unknown command: %1 (set, show or clear).").arg(command));
    if (command == QLatin1String("set") && parser.isSet(server) && parser.isSet(sqlite))
        return tool::UsageError(parser, QStringLiteral("set takes --server or --sqlite, not both."));
    if (command == QLatin1String("set") && !parser.isSet(server) && !parser.isSet(sqlite))
        return tool::UsageError(parser, QStringLiteral("set needs either --server or --sqlite."));
    // An option the command does not take is refused, not passed over: a login given with
    // --sqlite would not be stored, and "clear --sqlite X" would clear everything.
    QStringList taken;
    if (command == QLatin1String("show")) {
        taken = reveal.names();
    } else if (command == QLatin1String("set")) {
        for (const QCommandLineOption* option : {&timeout, &secondaryServer, &secondaryUser, &secondaryPassword, &secondaryTimeout})
            taken << option->names();
        taken << (parser.isSet(sqlite) ? sqlite.names() : server.names() + user.names() + password.names());
    }
    for (const QString& name : parser.optionNames()) {
        if (taken.contains(name))
            continue;
        const QString option = QStringLiteral("--") + name;
        if (parser.isSet(sqlite) && (user.names().contains(name) || password.names().contains(name)))
            return tool::UsageError(parser, QStringLiteral("set --sqlite does not take %1: the embedded database has no login.").arg(option));
        return tool::UsageError(parser, QStringLiteral("%1 does not take %2.").arg(command, option));
    }
    if (command == QLatin1String("set") && parser.isSet(server) && parser.value(server).trimmed().isEmpty())
        return tool::UsageError(parser, QStringLiteral("--server needs a name."));
    // An empty name would stand for the current folder.
    if (command == QLatin1String("set") && parser.isSet(sqlite) && parser.value(sqlite).isEmpty())
        return tool::UsageError(parser, QStringLiteral("--sqlite needs a folder."));
    try {
        using namespace CredentialNames;
        if (command == QLatin1String("show"))
            return Show(parser.isSet(reveal));

        const QString machineKey = MachineKey();
        if (command == QLatin1String("clear")) {
            platform::store::DeleteSetting(kApplication, kSection, ValueName(machineKey, kOdbc));
            for (const QString& suffix : kSuffixNames)
                platform::store::DeleteSetting(kApplication, kSection, ValueName(machineKey, suffix));
            Out() << "Removed the credentials of this machine from " << platform::store::Location(kApplication) << "\n";
            return 0;
        }
        QStringList values(Count);
        if (parser.isSet(sqlite)) {
            const QString folder = QFileInfo(parser.value(sqlite)).absoluteFilePath();
            if (!QFileInfo(folder).isDir()) {
                Err() << "No such folder: " << folder << "\n";
                return 1;
            }
            values[PrimaryServer] = QStringLiteral("sqlite:") + folder;
        } else {
            values[PrimaryServer] = parser.value(server);
            values[PrimaryUserID] = parser.value(user);
            if (!PasswordOf(parser.value(password), values[PrimaryPassword]))
                return 2;
        }
        values[PrimaryTimeOut] = parser.value(timeout);
        values[SecondaryServer] = parser.value(secondaryServer);
        values[SecondaryUserID] = parser.value(secondaryUser);
        // The secondary values are only kept: a secondary password read empty is stored empty.
        if (parser.value(secondaryPassword) != QLatin1String("-"))
            values[SecondaryPassword] = parser.value(secondaryPassword);
        else if (!ReadValue(QStringLiteral("secondary password"), values[SecondaryPassword]))
            return 2;
        values[SecondaryTimeOut] = parser.value(secondaryTimeout);

        // Every value is looked at before the first is stored, so that a refused one leaves
        // what was stored before as it was.
        const QStringList options = {parser.isSet(sqlite) ? QStringLiteral("--sqlite") : QStringLiteral("--server"),
                                     QStringLiteral("--user"), QStringLiteral("--password"), QStringLiteral("--timeout"),
                                     QStringLiteral("--secondary-server"), QStringLiteral("--secondary-user"),
                                     QStringLiteral("--secondary-password"), QStringLiteral("--secondary-timeout")};
        for (int i = 0; i < Count; ++i)
            if (!Storable(options.at(i), values.at(i), i == PrimaryPassword || i == SecondaryPassword))
                return 2;

        Save(machineKey, kOdbc, QStringLiteral("False"));
        for (int i = 0; i < Count; ++i)
            Save(machineKey, kSuffixNames.at(i), values.at(i));
        Out() << "Stored the credentials of this machine in " << platform::store::Location(kApplication) << "\n";
        return 0;
    } catch (const platform::RuntimeError& e) {
        tool::PrintError(e);
        return 1;
    }
}

// The README's own examples, run as a reader runs them: every corvantis-mobile, corvantis-request,
// corvantis-sql and corvantis-credentials line of its command blocks, pasted into a shell (after
// the lines of the blocks before it that set shell variables), in the README's order, against a
// demo installation made by corvantis-demo in a temporary folder and served by the real program;
// then the commands the demo printed, and the relay example with the README's lines of Python.
// Each reply must have the members, in the order, and the Status that the README prints under
// the command. The README shortens replies with "..."; those parts are not compared, and numbers
// other than Status are compared by kind only (the README says the figures follow the day the
// demo was made).
#include "CommandRun.h"
#include "ServerTestSupport.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

using namespace servertest;
using ojson = nlohmann::ordered_json;

namespace {

// The day the README's examples were made: the demo is made and asked on that day, so that its
// year and the dates the requests name are the ones the README shows.
const QDateTime kReadmeDay = QDateTime::fromString(QStringLiteral("2026-12-10T10:00:00"), Qt::ISODate);

// --- the README's text --------------------------------------------------------------------------

// One command of a command block and the replies the README prints for it.
struct Example {
    int line = 0;            // where the command starts in the README
    QString command;         // as written, continuation lines joined
    QString tool;            // corvantis-mobile, -request, -sql or -credentials
    QStringList shellLines;  // the lines of the blocks before it that set shell variables, in order
    QStringList replies;     // the printed replies, in order
};

// The program a command line runs when it is one of the commands ("" otherwise), as the README
// or the demo writes it: its name, after "./" or a folder.
QString ToolOf(const QString& trimmed)
{
    static const QRegularExpression tool(QStringLiteral("^(\\S*/)?(corvantis-(mobile|request|sql|credentials))\\s"));
    return tool.match(trimmed).captured(2);
}

// A line of a command block that sets a shell variable for the commands after it (NAME='...').
bool SetsShellVariable(const QString& trimmed)
{
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*='"));
    return assignment.match(trimmed).hasMatch();
}

// The commands of the README's indented blocks with the replies printed after each (in the same
// block or in a block that follows, before the next command; for corvantis-sql the lines under
// it in its block).
std::vector<Example> ReadExamples(const QString& readme)
{
    std::vector<Example> examples;
    const QStringList lines = readme.split(QLatin1Char('\n'));
    QStringList shellLines;
    bool sqlRows = false;  // the lines under a corvantis-sql command are the rows it prints
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.startsWith(QStringLiteral("    "))) {
            sqlRows = false;
            continue;
        }
        const QString trimmed = line.trimmed();
        const QString tool = ToolOf(trimmed);
        if (sqlRows && tool.isEmpty()) {
            examples.back().replies << line.mid(4);
            continue;
        }
        if (SetsShellVariable(trimmed)) {
            shellLines << trimmed;
        } else if (!tool.isEmpty()) {
            Example example;
            example.line = i + 1;
            example.tool = tool;
            example.shellLines = shellLines;
            QString command = trimmed;
            while (command.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                command.chop(1);
                command += QLatin1Char(' ') + lines.at(++i).trimmed();
            }
            example.command = command;
            sqlRows = tool == QStringLiteral("corvantis-sql");
            examples.push_back(example);
        } else if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QStringLiteral("<EOF>")) && !examples.empty()) {
            examples.back().replies << trimmed;
        }
    }
    return examples;
}

// The lines of the first indented block after the first line that holds `marker`, their indent
// taken off (blank lines inside the block kept).
QStringList BlockAfter(const QString& readme, const QString& marker)
{
    const QStringList lines = readme.split(QLatin1Char('\n'));
    QStringList block;
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).contains(marker))
        ++i;
    for (++i; i < lines.size() && lines.at(i).trimmed().isEmpty(); ++i) {
    }
    for (; i < lines.size() && (lines.at(i).startsWith(QStringLiteral("    ")) || lines.at(i).trimmed().isEmpty()); ++i)
        block << lines.at(i).mid(4);
    while (!block.isEmpty() && block.last().trimmed().isEmpty())
        block.removeLast();
    return block;
}

// --- a reply as the README prints it, "..." standing for what is left out ----------------------

struct Shown {
    enum Kind { Object, Array, String, Number, Literal, Elided } kind = Elided;
    QString text;                                  // String, Number, Literal
    std::vector<std::pair<QString, Shown>> members;  // Object ("..." as an Elided member)
    std::vector<Shown> items;                      // Array
};

class ShownParser {
public:
    explicit ShownParser(const QString& text) : m_text(text) {}

    std::optional<Shown> Parse()
    {
        std::optional<Shown> value = Value();
        Blanks();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void Blanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }
    bool Take(QChar c)
    {
        Blanks();
        if (m_at < m_text.size() && m_text.at(m_at) == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool TakeEllipsis()
    {
        Blanks();
        if (m_text.mid(m_at, 3) != QStringLiteral("..."))
            return false;
        m_at += 3;
        return true;
    }
    std::optional<QString> String()
    {
        if (!Take(QLatin1Char('"')))
            return std::nullopt;
        QString out;
        while (m_at < m_text.size() && m_text.at(m_at) != QLatin1Char('"')) {
            if (m_text.at(m_at) == QLatin1Char('\\') && m_at + 1 < m_text.size()) {
                const QChar e = m_text.at(++m_at);
                out += e == QLatin1Char('n') ? QChar(u'\n') : e == QLatin1Char('r') ? QChar(u'\r') : e;
            } else {
                out += m_text.at(m_at);
            }
            ++m_at;
        }
        if (!Take(QLatin1Char('"')))
            return std::nullopt;
        return out;
    }
    std::optional<Shown> Value()
    {
        Blanks();
        if (m_at >= m_text.size())
            return std::nullopt;
        const QChar c = m_text.at(m_at);
        Shown shown;
        if (c == QLatin1Char('{')) {
            ++m_at;
            shown.kind = Shown::Object;
            if (Take(QLatin1Char('}')))
                return shown;
            do {
                if (TakeEllipsis()) {
                    shown.members.emplace_back(QString(), Shown());
                    continue;
                }
                const std::optional<QString> name = String();
                if (!name || !Take(QLatin1Char(':')))
                    return std::nullopt;
                std::optional<Shown> member = Value();
                if (!member)
                    return std::nullopt;
                shown.members.emplace_back(*name, *member);
            } while (Take(QLatin1Char(',')));
            return Take(QLatin1Char('}')) ? std::optional<Shown>(shown) : std::nullopt;
        }
        if (c == QLatin1Char('[')) {
            ++m_at;
            shown.kind = Shown::Array;
            if (Take(QLatin1Char(']')))
                return shown;
            do {
                if (TakeEllipsis()) {
                    shown.items.emplace_back();
                    continue;
                }
                std::optional<Shown> item = Value();
                if (!item)
                    return std::nullopt;
                shown.items.push_back(*item);
            } while (Take(QLatin1Char(',')));
            return Take(QLatin1Char(']')) ? std::optional<Shown>(shown) : std::nullopt;
        }
        if (c == QLatin1Char('"')) {
            const std::optional<QString> text = String();
            if (!text)
                return std::nullopt;
            shown.kind = Shown::String;
            shown.text = *text;
            return shown;
        }
        const qsizetype start = m_at;
        while (m_at < m_text.size() && (m_text.at(m_at).isLetterOrNumber() || QStringLiteral("+-.").contains(m_text.at(m_at)))
               && m_text.mid(m_at, 3) != QStringLiteral("..."))
            ++m_at;
        shown.text = m_text.mid(start, m_at - start);
        if (shown.text.isEmpty())
            return std::nullopt;
        shown.kind = shown.text == QStringLiteral("true") || shown.text == QStringLiteral("false") || shown.text == QStringLiteral("null")
                         ? Shown::Literal
                         : Shown::Number;
        return shown;
    }

    QString m_text;
    qsizetype m_at = 0;
};

QString Text(const ojson& value)
{
    return QString::fromStdString(value.dump());
}

// Whether the reply's value has what the README shows; `why` tells the first difference.
bool Matches(const Shown& shown, const ojson& actual, const QString& path, const QString& name, QString& why);

// A shown sequence (members or items, "..." for any number of them) against the actual one.
template <typename ShownItem, typename Actual, typename MatchOne>
bool MatchSequence(const std::vector<ShownItem>& shown, size_t s, const std::vector<Actual>& actual, size_t a,
                   const MatchOne& matchOne, QString& why)
{
    if (s == shown.size())
        return a == actual.size() || (why = QStringLiteral("it has more than is shown, from %1").arg(actual.at(a).second), false);
    if (matchOne(shown.at(s), nullptr)) {  // "..."
        for (size_t skip = a; skip <= actual.size(); ++skip)
            if (MatchSequence(shown, s + 1, actual, skip, matchOne, why))
                return true;
        return false;
    }
    if (a == actual.size()) {
        why = QStringLiteral("it ends where the README shows more");
        return false;
    }
    return matchOne(shown.at(s), &actual.at(a)) && MatchSequence(shown, s + 1, actual, a + 1, matchOne, why);
}

bool Matches(const Shown& shown, const ojson& actual, const QString& path, const QString& name, QString& why)
{
    switch (shown.kind) {
    case Shown::Elided:
        return true;
    case Shown::String:
        if (actual.is_string() && QString::fromStdString(actual.get<std::string>()) == shown.text)
            return true;
        why = QStringLiteral("%1 is %2, the README shows \"%3\"").arg(path, Text(actual), shown.text);
        return false;
    case Shown::Literal:
        if (Text(actual) == shown.text)
            return true;
        why = QStringLiteral("%1 is %2, the README shows %3").arg(path, Text(actual), shown.text);
        return false;
    case Shown::Number:
        // Status is compared; the other figures follow the day and the demo's data.
        if (actual.is_number() && (name != QStringLiteral("Status") || Text(actual) == shown.text))
            return true;
        why = QStringLiteral("%1 is %2, the README shows %3").arg(path, Text(actual), shown.text);
        return false;
    case Shown::Object: {
        if (!actual.is_object()) {
            why = QStringLiteral("%1 is %2, the README shows an object").arg(path, Text(actual));
            return false;
        }
        // The actual members as (value, name) pairs, so that a failure names where it is.
        std::vector<std::pair<const ojson*, QString>> members;
        for (auto it = actual.begin(); it != actual.end(); ++it)
            members.emplace_back(&it.value(), QString::fromStdString(it.key()));
        QString inner;
        const auto one = [&](const std::pair<QString, Shown>& s, const std::pair<const ojson*, QString>* a) {
            if (a == nullptr)
                return s.second.kind == Shown::Elided && s.first.isEmpty();
            if (s.first != a->second) {
                inner = QStringLiteral("%1 has \"%2\" where the README shows \"%3\"").arg(path, a->second, s.first);
                return false;
            }
            return Matches(s.second, *a->first, path + QLatin1Char('.') + s.first, s.first, inner);
        };
        QString rest;
        if (MatchSequence(shown.members, 0, members, 0, one, rest))
            return true;
        why = inner.isEmpty() ? QStringLiteral("%1: %2").arg(path, rest) : inner;
        return false;
    }
    case Shown::Array: {
        if (!actual.is_array()) {
            why = QStringLiteral("%1 is %2, the README shows an array").arg(path, Text(actual));
            return false;
        }
        std::vector<std::pair<const ojson*, QString>> items;
        for (size_t i = 0; i < actual.size(); ++i)
            items.emplace_back(&actual.at(i), QStringLiteral("[%1]").arg(i));
        QString inner;
        const auto one = [&](const Shown& s, const std::pair<const ojson*, QString>* a) {
            if (a == nullptr)
                return s.kind == Shown::Elided;
            return Matches(s, *a->first, path + a->second, name, inner);
        };
        QString rest;
        if (MatchSequence(shown.items, 0, items, 0, one, rest))
            return true;
        why = inner.isEmpty() ? QStringLiteral("%1: %2").arg(path, rest) : inner;
        return false;
    }
    }
    return false;
}

// --- running the commands -----------------------------------------------------------------------

// How a printed reply line differs from the reply the README shows ("" when it has what is
// shown); `status` takes its Status.
QString ReplyDifference(QString shownText, QString actualText, QString& status)
{
    static const QString marker = QStringLiteral("<EOF>");
    if (!actualText.endsWith(marker))
        return QStringLiteral("a reply without <EOF>: ") + actualText;
    const QString printed = actualText;
    shownText.chop(marker.size());
    actualText.chop(marker.size());
    const std::optional<Shown> shown = ShownParser(shownText).Parse();
    if (!shown)
        return QStringLiteral("the README's reply cannot be read: ") + shownText;
    ojson actual;
    try {
        actual = ojson::parse(actualText.toStdString());
    } catch (const std::exception&) {
        return QStringLiteral("the reply is no JSON: ") + actualText;
    }
    QString why;
    if (!Matches(*shown, actual, QStringLiteral("reply"), QString(), why))
        return QStringLiteral("%1\n    reply: %2").arg(why, printed);
    if (actual.contains("Status"))
        status = Text(actual["Status"]);
    return QString();
}

QString ToolBinary(const QString& name)
{
    if (name == QStringLiteral("corvantis-mobile"))
        return QStringLiteral(CORVANTIS_MOBILE_BINARY);
    if (name == QStringLiteral("corvantis-request"))
        return QStringLiteral(CORVANTIS_REQUEST_BINARY);
    if (name == QStringLiteral("corvantis-sql"))
        return QStringLiteral(CORVANTIS_SQL_BINARY);
    if (name == QStringLiteral("corvantis-credentials"))
        return QStringLiteral(CORVANTIS_CREDENTIALS_BINARY);
    return QString();
}

QString ShellQuoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Runs a command line as a reader pastes it into a shell, after the lines that set its shell
// variables, in `folder`: its program the one built, given `extra` arguments first (the test's
// port, say); standard input holds `input`.
CommandRun RunPasted(QString command, const QStringList& shellLines, const QStringList& extra, const QByteArray& input,
                     const QProcessEnvironment& environment, const QString& folder)
{
    const QString tool = ToolOf(command);
    QStringList program{ShellQuoted(ToolBinary(tool))};
    for (const QString& argument : extra)
        program << ShellQuoted(argument);
    command.replace(0, command.indexOf(tool) + tool.size(), program.join(QLatin1Char(' ')));
    return RunCommand(QStringLiteral("sh"), {QStringLiteral("-c"), (shellLines + QStringList{command}).join(QLatin1Char('\n'))},
                      input, environment, folder);
}

}  // namespace

class ReadmeExamplesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;  // this test's per-user settings store and clock
    std::unique_ptr<VersionServer> m_versions;
    std::unique_ptr<ListeningProgram> m_program;  // the demo installation and its server
    QString m_readme;
    std::vector<Example> m_examples;
    QString m_clockFile;
    QString m_demoOutput;  // what corvantis-demo printed

    QProcessEnvironment Environment(const QString& config) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("CORVANTIS_CLOCK_FILE"), m_clockFile);
        return environment;
    }
    QString Config() const { return m_home.path() + QStringLiteral("/config"); }

    // Says each failure of a step, and then the server's output and text log; true when there
    // is none.
    bool NoFailures(const QStringList& failures)
    {
        for (const QString& failure : failures)
            qWarning("%s", qPrintable(failure));
        if (!failures.isEmpty())
            qWarning("The server (%s):\n%s\nIts text log:\n%s",
                     m_program->server.Process().state() == QProcess::Running ? "running" : "ended",
                     qPrintable(m_program->server.Output()), qPrintable(m_program->installation.NewestLogText()));
        return failures.isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QFile readme(QStringLiteral(CORVANTIS_README));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        m_readme = QString::fromUtf8(readme.readAll());
        m_examples = ReadExamples(m_readme);
        m_clockFile = m_home.path() + QStringLiteral("/clock.txt");
        QFile clock(m_clockFile);
        QVERIFY(clock.open(QIODevice::WriteOnly));
        clock.write(kReadmeDay.toString(Qt::ISODate).toLatin1() + "\n");
        clock.close();

        // The store of this process is the one the program gets a copy of; it holds only what
        // corvantis-demo stores there.
        IsolateUserSettings(Config());
        m_versions = std::make_unique<VersionServer>();
        m_versions->body = "AndroidVersion=2.1.2\r\niOSVersion=2.1.2\r\n";  // the versions the README shows
        m_program = std::make_unique<ListeningProgram>();
        QVERIFY(m_program->installation.IsValid());
        fixtures::RemoveCredentials();

        // The demo, made as scripts/run makes it, in the program's folder.
        const QString folder = m_program->installation.ProgramFolder();
        const QString settingsPath = folder + QStringLiteral("/TessarinMobileClientSettings.json");
        // The demo writes its settings only where there are none yet.
        QVERIFY(QFile::remove(settingsPath));
        const CommandRun demo = RunCommand(QStringLiteral(CORVANTIS_DEMO_BINARY), {QStringLiteral("--install"), folder}, {},
                                           Environment(Config()), folder);
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.out + demo.err));
        QVERIFY2(!demo.err.contains(QStringLiteral("Warning")), qPrintable(demo.err));
        m_demoOutput = demo.out;
        QFile settingsFile(settingsPath);
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        ojson settings = ojson::parse(settingsFile.readAll().toStdString());
        settingsFile.close();
        QVERIFY(settings.contains("LocalPort"));

        // It listens on a port of the test's instead of 1175 (started again on another one when
        // that is taken before the program listens).
        settings["LocalPort"] = std::to_string(m_program->port);
        QVERIFY(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settingsFile.write(QByteArray::fromStdString(settings.dump(2)));
        settingsFile.close();
        m_program->server.SetClock(kReadmeDay);
        QVERIFY2(m_program->Start(m_versions->BaseURL()), qPrintable(m_program->server.Output()));
    }

    // The reply parser itself: what "..." stands for and what is compared.
    void shownReplies_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << R"({"A":"x","Status":1,"N":2.5})" << R"({"A":"x","Status":1,"N":2.5})" << true;
        QTest::newRow("figure differs") << R"({"A":"x","N":2.5})" << R"({"A":"x","N":7})" << true;
        QTest::newRow("Status differs") << R"({"A":"x","Status":1})" << R"({"A":"x","Status":0})" << false;
        QTest::newRow("text differs") << R"({"A":"x"})" << R"({"A":"y"})" << false;
        QTest::newRow("member order") << R"({"A":"x","B":"y"})" << R"({"B":"y","A":"x"})" << false;
        QTest::newRow("member left out") << R"({"A":"x","B":"y"})" << R"({"A":"x","C":"z","B":"y"})" << false;
        QTest::newRow("more members than shown") << R"({"A":"x"})" << R"({"A":"x","B":"y"})" << false;
        QTest::newRow("rest elided") << R"({"A":"x",...})" << R"({"A":"x","B":"y"})" << true;
        QTest::newRow("items elided between") << R"({"D":[{"F":"a"}, ... ,{"F":"z"}]})"
                                              << R"({"D":[{"F":"a"},{"F":"b"},{"F":"c"},{"F":"z"}]})" << true;
        QTest::newRow("items side by side") << R"({"D":[{"F":"a"},{"F":"b"}, ... ]})" << R"({"D":[{"F":"a"},{"F":"s"},{"F":"b"}]})"
                                            << false;
        QTest::newRow("tail elided") << R"({"D":[{"F":"a"}, ...]})" << R"({"D":[{"F":"a"}]})" << true;
        QTest::newRow("kind differs") << R"({"N":1})" << R"({"N":"1"})" << false;
    }
    void shownReplies()
    {
        QFETCH(QString, shown);
        QFETCH(QString, actual);
        QFETCH(bool, matches);
        const std::optional<Shown> parsed = ShownParser(shown).Parse();
        QVERIFY(parsed.has_value());
        QString why;
        QCOMPARE(Matches(*parsed, ojson::parse(actual.toStdString()), QStringLiteral("reply"), QString(), why), matches);
    }

    // Every reply example, in the README's order (the first login registers the demo's IMEI).
    void examplesAnswerAsPrinted()
    {
        const QString folder = m_program->installation.ProgramFolder();
        QStringList failures;
        int mobiles = 0, requests = 0, sqls = 0, withVariables = 0;
        for (const Example& example : m_examples) {
            const QString& tool = example.tool;
            if (tool == QStringLiteral("corvantis-credentials"))
                continue;  // credentialsCommands below
            QStringList extra;
            if (tool == QStringLiteral("corvantis-mobile")) {
                extra << QStringLiteral("--port") << QString::number(m_program->port);
                ++mobiles;
            }
            requests += tool == QStringLiteral("corvantis-request");
            sqls += tool == QStringLiteral("corvantis-sql");
            withVariables += example.command.contains(QLatin1Char('$'));
            const QString where = QStringLiteral("README line %1 (%2)").arg(example.line).arg(tool);
            if (example.replies.isEmpty()) {
                failures << where + QStringLiteral(": the README prints no reply for it");
                continue;
            }
            const CommandRun run = RunPasted(example.command, example.shellLines, extra, {}, Environment(Config()), folder);
            QStringList outLines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (tool == QStringLiteral("corvantis-sql")) {
                // Its rows, as printed.
                if (outLines != example.replies)
                    failures << where + QStringLiteral(": prints\n%1\nthe README shows\n%2").arg(run.out, example.replies.join(QLatin1Char('\n')));
                continue;
            }
            // The replies the README shows are the last ones printed (Login replies may be left out).
            if (outLines.size() < example.replies.size()) {
                failures << where + QStringLiteral(": printed %1 (status %2, %3), the README shows %4 replies")
                                        .arg(run.out, QString::number(run.exitCode), run.err)
                                        .arg(example.replies.size());
                continue;
            }
            outLines = outLines.mid(outLines.size() - example.replies.size());
            QString lastStatus;
            QString difference;
            for (int r = 0; r < example.replies.size() && difference.isEmpty(); ++r)
                difference = ReplyDifference(example.replies.at(r), outLines.at(r), lastStatus);
            if (!difference.isEmpty()) {
                failures << where + QStringLiteral(": ") + difference;
                continue;
            }
            // Exit status 0 for a reply with Status 1, 1 for Status 0.
            const int expectedExit = lastStatus == QStringLiteral("1") ? 0 : 1;
            if (run.exitCode != expectedExit)
                failures << where + QStringLiteral(": exit status %1, expected %2 (%3)").arg(run.exitCode).arg(expectedExit).arg(run.err);
        }
        QVERIFY2(NoFailures(failures), qPrintable(QStringLiteral("%1 examples differ from the README").arg(failures.size())));
        // Every kind of example is there to be run (a README change must not lose them silently).
        QVERIFY2(mobiles >= 18, qPrintable(QString::number(mobiles)));
        QVERIFY(requests >= 1);
        QVERIFY(sqls >= 1);
        QVERIFY2(withVariables >= 6, qPrintable(QString::number(withVariables)));
    }

    // The commands corvantis-demo printed, run after the README's examples as a reader who
    // follows both does: its mobile logs in with the IMEI that the examples registered, and the
    // request without the server answers too.
    void demoCommandsAfterTheExamples()
    {
        const QString folder = m_program->installation.ProgramFolder();
        QStringList failures;
        int count = 0;
        for (const QString& line : m_demoOutput.split(QLatin1Char('\n'))) {
            const QString command = line.trimmed();
            const QString tool = ToolOf(command);
            if (tool.isEmpty())
                continue;
            ++count;
            QStringList extra;
            if (tool == QStringLiteral("corvantis-mobile"))
                extra << QStringLiteral("--port") << QString::number(m_program->port);
            const CommandRun run = RunPasted(command, {}, extra, {}, Environment(Config()), folder);
            const QStringList printed = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const QString last = printed.isEmpty() ? QString() : printed.last();
            if (run.exitCode != 0 || Member(last, QStringLiteral("Status")) != QStringLiteral("1"))
                failures << QStringLiteral("%1: status %2: %3%4").arg(command).arg(run.exitCode).arg(run.out, run.err);
        }
        QVERIFY2(NoFailures(failures), qPrintable(QStringLiteral("%1 commands of the demo fail").arg(failures.size())));
        QCOMPARE(count, 2);
    }

    // The relay example, after the README's examples as a reader who follows them does: the
    // server, stopped, is set to the relay mode the README names (in its settings file), the
    // README's lines of Python are the relay (on a port of the test's instead of 3175), and the
    // server is started again. The relay prints what the README shows: the login with the Dongle
    // No and the IMEI that the examples registered, and the reply.
    void relayExampleAfterTheExamples()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 is needed for the README's relay example (scripts/install-deps installs it)");
        const QStringList code = BlockAfter(m_readme, QStringLiteral("python3 relay.py"));
        const QStringList printed = BlockAfter(m_readme, QStringLiteral("It prints"));
        QVERIFY2(code.join(QLatin1Char('\n')).contains(QStringLiteral("3175")), qPrintable(code.join(QLatin1Char('\n'))));
        QCOMPARE(printed.size(), 2);
        fixtures::PortReservation relayPort;
        QVERIFY(relayPort.Port() != 0);
        const QString script = m_home.filePath(QStringLiteral("relay.py"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(code.join(QLatin1Char('\n')).replace(QStringLiteral("3175"), QString::number(relayPort.Port())).toUtf8() + '\n');
        file.close();

        ServerProcess& server = m_program->server;
        server.Process().terminate();
        QVERIFY2(server.Process().waitForFinished(kPatienceMs), "the server did not end on SIGTERM");
        const QString settingsPath = m_program->installation.SettingsPath();
        QFile settingsFile(settingsPath);
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        ojson settings = ojson::parse(settingsFile.readAll().toStdString());
        settingsFile.close();
        settings["StaticIP"] = false;
        settings["RemoteIP"] = "127.0.0.1";
        settings["RemotePort"] = std::to_string(relayPort.Port());
        settings["DongleNo"] = "DEMO-1";
        QVERIFY(settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settingsFile.write(QByteArray::fromStdString(settings.dump(2)));
        settingsFile.close();

        QProcess relay;
        relay.start(python, {script});
        QVERIFY(relay.waitForStarted(kPatienceMs));
        QVERIFY2(QTest::qWaitFor([&] { return fixtures::ProcessListensOn(relay.processId(), relayPort.Port())
                                              || relay.state() == QProcess::NotRunning; }, kPatienceMs)
                     && relay.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the relay does not listen: ") + QString::fromUtf8(relay.readAllStandardError())));
        QVERIFY(server.Start(m_versions->BaseURL()));
        const bool ended = relay.waitForFinished(kPatienceMs);
        const QStringList out = QString::fromUtf8(relay.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(ended && out.size() == 2,
                 qPrintable(QStringLiteral("the relay %1, printing\n%2\n%3\nthe server:\n%4")
                                .arg(ended ? QStringLiteral("ended") : QStringLiteral("did not end"), out.join(QLatin1Char('\n')),
                                     QString::fromUtf8(relay.readAllStandardError()), server.Output())));
        QCOMPARE(out.at(0), printed.at(0));
        const QString reply = QStringLiteral("reply: ");
        QVERIFY(printed.at(1).startsWith(reply) && out.at(1).startsWith(reply));
        QString status;
        QCOMPARE(ReplyDifference(printed.at(1).mid(reply.size()), out.at(1).mid(reply.size()), status), QString());
    }

    // The credentials block, run in a settings store of its own: each line succeeds, and "show"
    // tells what "set" stored, passwords hidden.
    void credentialsCommands()
    {
        QTemporaryDir store;
        QTemporaryDir dataFolder;
        QVERIFY(store.isValid() && dataFolder.isValid());
        int count = 0;
        QString shown;
        for (const Example& example : m_examples) {
            if (example.tool != QStringLiteral("corvantis-credentials"))
                continue;
            ++count;
            // The README's example folder stands for an existing one.
            QString command = example.command;
            command.replace(QStringLiteral("/srv/tessarin-data"), ShellQuoted(dataFolder.path()));
            const CommandRun run = RunPasted(command, example.shellLines, {}, "the password\n", Environment(store.path()), m_home.path());
            QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("README line %1: status %2: %3%4")
                                                       .arg(example.line)
                                                       .arg(run.exitCode)
                                                       .arg(run.out, run.err)));
            if (command.contains(QStringLiteral(" show")))
                shown = run.out;
        }
        QCOMPARE(count, 4);
        QVERIFY2(shown.contains(QStringLiteral("db1\\TESSARIN")) && shown.contains(QStringLiteral("*****"))
                     && !shown.contains(QStringLiteral("the password")),
                 qPrintable(shown));
    }

    void cleanupTestCase()
    {
        m_program.reset();
        m_versions.reset();
    }
};

QTEST_GUILESS_MAIN(ReadmeExamplesTest)
#include "test_readme_examples.moc"

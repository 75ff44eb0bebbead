// The README's own examples, run as a reader runs them: every corvantis-mobile, corvantis-request,
// corvantis-sql and corvantis-credentials line of its command blocks, against a demo installation
// made by corvantis-demo in a temporary folder and served by the real program. Each reply must
// have the members, in the order, and the Status that the README prints under the command. The
// README shortens replies with "..."; those parts are not compared, and numbers other than Status
// are compared by kind only (the README says the figures follow the day the demo was made).
#include "CommandRun.h"
#include "ServerTestSupport.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    int line = 0;          // where the command starts in the README
    QString command;       // as written, continuation lines joined
    QStringList replies;   // the printed replies, in order
};

// Splits a command line as a POSIX shell does for the forms the README uses: blanks, single and
// double quotes, a backslash before a character, and a "#" comment.
QStringList ShellWords(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            word += text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? text.size() : end;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()
                    && QStringLiteral("\"\\$`").contains(text.at(i + 1)))
                    ++i;
                word += text.at(i);
            }
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            word += text.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('#') && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

bool IsToolCommand(const QString& trimmed)
{
    static const QRegularExpression tool(QStringLiteral("^(\\./)?corvantis-(mobile|request|sql|credentials)\\s"));
    return tool.match(trimmed).hasMatch();
}

// The commands of the README's indented blocks with the replies printed after each (in the same
// block or in a block that follows, before the next command; for corvantis-sql the lines under
// it in its block). A block line that is only a quoted request is sent as the corvantis-mobile
// command before it sends its request.
std::vector<Example> ReadExamples(const QString& readme)
{
    std::vector<Example> examples;
    const QStringList lines = readme.split(QLatin1Char('\n'));
    QString lastMobile;  // the last corvantis-mobile command, its request left out
    bool sqlRows = false;  // the lines under a corvantis-sql command are the rows it prints
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.startsWith(QStringLiteral("    "))) {
            sqlRows = false;
            continue;
        }
        const QString trimmed = line.trimmed();
        if (sqlRows && !IsToolCommand(trimmed)) {
            examples.back().replies << line.mid(4);
            continue;
        }
        if (IsToolCommand(trimmed)) {
            Example example;
            example.line = i + 1;
            QString command = trimmed;
            while (command.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                command.chop(1);
                command += QLatin1Char(' ') + lines.at(++i).trimmed();
            }
            example.command = command;
            sqlRows = command.contains(QStringLiteral("corvantis-sql "));
            if (command.contains(QStringLiteral("corvantis-mobile"))) {
                const qsizetype quote = command.indexOf(QLatin1Char('\''));
                lastMobile = quote < 0 ? command : command.left(quote).trimmed();
            }
            examples.push_back(example);
        } else if (trimmed.startsWith(QStringLiteral("'{")) && !lastMobile.isEmpty()) {
            examples.push_back({i + 1, lastMobile + QLatin1Char(' ') + trimmed, {}});
        } else if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QStringLiteral("<EOF>")) && !examples.empty()) {
            examples.back().replies << trimmed;
        }
    }
    return examples;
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

}  // namespace

class ReadmeExamplesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;  // this test's per-user settings store and clock
    std::unique_ptr<VersionServer> m_versions;
    std::unique_ptr<ListeningProgram> m_program;  // the demo installation and its server
    QString m_readme;
    std::vector<Example> m_examples;
    QString m_clockFile;

    QProcessEnvironment Environment(const QString& config) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("CORVANTIS_CLOCK_FILE"), m_clockFile);
        return environment;
    }
    QString Config() const { return m_home.path() + QStringLiteral("/config"); }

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
        // `M` stands for the members the README names once for the entry-screen requests.
        static const QRegularExpression mDefinition(QStringLiteral("`M` stands for\\s+`([^`]+)`"));
        const QRegularExpressionMatch m = mDefinition.match(m_readme);
        QVERIFY2(m.hasMatch(), "the README no longer says what M stands for");
        const QString mMembers = m.captured(1);

        const QString folder = m_program->installation.ProgramFolder();
        QStringList failures;
        int mobiles = 0, requests = 0, sqls = 0;
        for (const Example& example : m_examples) {
            QStringList words = ShellWords(example.command);
            const QString tool = words.takeFirst().section(QLatin1Char('/'), -1);
            if (tool == QStringLiteral("corvantis-credentials"))
                continue;  // credentialsCommands below
            for (QString& word : words)
                word.replace(QStringLiteral(",M,"), QLatin1Char(',') + mMembers + QLatin1Char(','));
            if (tool == QStringLiteral("corvantis-mobile")) {
                words << QStringLiteral("--port") << QString::number(m_program->port);
                ++mobiles;
            }
            requests += tool == QStringLiteral("corvantis-request");
            sqls += tool == QStringLiteral("corvantis-sql");
            const QString where = QStringLiteral("README line %1 (%2)").arg(example.line).arg(tool);
            if (example.replies.isEmpty()) {
                failures << where + QStringLiteral(": the README prints no reply for it");
                continue;
            }
            const CommandRun run = RunCommand(ToolBinary(tool), words, {}, Environment(Config()), folder);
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
        for (const QString& failure : failures)
            qWarning("%s", qPrintable(failure));
        if (!failures.isEmpty())
            qWarning("The server (%s):\n%s\nIts text log:\n%s",
                     m_program->server.Process().state() == QProcess::Running ? "running" : "ended",
                     qPrintable(m_program->server.Output()), qPrintable(m_program->installation.NewestLogText()));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 examples differ from the README").arg(failures.size())));
        // Every kind of example is there to be run (a README change must not lose them silently).
        QVERIFY2(mobiles >= 18, qPrintable(QString::number(mobiles)));
        QVERIFY(requests >= 1);
        QVERIFY(sqls >= 1);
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
            QStringList words = ShellWords(example.command);
            if (words.takeFirst().section(QLatin1Char('/'), -1) != QStringLiteral("corvantis-credentials"))
                continue;
            ++count;
            // The README's example folder stands for an existing one.
            for (QString& word : words)
                if (word == QStringLiteral("/srv/tessarin-data"))
                    word = dataFolder.path();
            const CommandRun run = RunCommand(ToolBinary(QStringLiteral("corvantis-credentials")), words, "the password\n",
                                              Environment(store.path()), m_home.path());
            QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("README line %1: status %2: %3%4")
                                                       .arg(example.line)
                                                       .arg(run.exitCode)
                                                       .arg(run.out, run.err)));
            if (words.value(0) == QStringLiteral("show"))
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

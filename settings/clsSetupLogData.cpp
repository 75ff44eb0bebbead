// clsSetup: the request-log table: creation, writing, reading, sorting and filtering.
#include "clsSetup.h"

#include "GeneralFunction.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>

#include <sys/stat.h>
#include "clock/Clock.h"
#include "core/RuntimeError.h"
#include "database/Value.h"

#include <nlohmann/json.hpp>

using platform::RuntimeError;
using GeneralFunction::QuoteSQL;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kEof = QStringLiteral("<EOF>");
const QString kPasswordMask = QStringLiteral("*****");
// The identity of a request-log database file that is not there.
const QString kMissingLogFile = QStringLiteral("missing");

QString WithoutEof(const QString& text)
{
    return text.endsWith(kEof, Qt::CaseInsensitive) ? text.left(text.size() - kEof.size()) : text;
}

// The end (one past) of the JSON string that opens at `start`.
qsizetype StringEnd(const QString& text, qsizetype start)
{
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('\\'))
            i += 2;
        else if (text.at(i) == QLatin1Char('"'))
            return i + 1;
        else
            ++i;
    }
    return text.size();
}

// The end (one past) of the JSON value that begins at `start`.
qsizetype ValueEnd(const QString& text, qsizetype start)
{
    if (start >= text.size())
        return start;
    const QChar first = text.at(start);
    if (first == QLatin1Char('"'))
        return StringEnd(text, start);
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        int depth = 0;
        qsizetype i = start;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                i = StringEnd(text, i);
                continue;
            }
            if (c == QLatin1Char('{') || c == QLatin1Char('['))
                ++depth;
            else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth == 0)
                return i + 1;
            ++i;
        }
        return text.size();
    }
    qsizetype i = start;
    while (i < text.size() && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('}')
           && text.at(i) != QLatin1Char(']') && !text.at(i).isSpace())
        ++i;
    return i;
}

qsizetype SkipBlanks(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

QString KeyText(const QString& token)
{
    const nlohmann::json parsed = nlohmann::json::parse(token.toStdString(), nullptr, false);
    return parsed.is_string() ? QString::fromStdString(parsed.get<std::string>()) : token.mid(1, token.size() - 2);
}

// The request text with the value of each top-level "Password" member replaced by "*****",
// everything else exactly as it came: the log must never keep a product user's password.
QString MaskPassword(const QString& text)
{
    struct Span { qsizetype start, end; };
    QList<Span> spans;
    int depth = 0;
    bool expectKey = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = StringEnd(text, i);
            if (depth == 1 && expectKey) {
                expectKey = false;
                const qsizetype colon = SkipBlanks(text, end);
                if (colon < text.size() && text.at(colon) == QLatin1Char(':')) {
                    const qsizetype valueStart = SkipBlanks(text, colon + 1);
                    const qsizetype valueEnd = ValueEnd(text, valueStart);
                    if (KeyText(text.mid(i, end - i)).compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
                        && valueEnd > valueStart)
                        spans.append({valueStart, valueEnd});
                    i = valueEnd;
                    continue;
                }
            }
            i = end;
            continue;
        }
        if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
            expectKey = depth == 1 && c == QLatin1Char('{');
        } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 1) {
            expectKey = true;
        }
        ++i;
    }
    QString masked = text;
    for (qsizetype k = spans.size() - 1; k >= 0; --k)
        masked.replace(spans[k].start, spans[k].end - spans[k].start, QLatin1Char('"') + kPasswordMask + QLatin1Char('"'));
    return masked;
}

// A stored JSON text laid out for reading; a text that is not a JSON object is shown as stored.
QString Indented(const QString& stored)
{
    platform::JsonObject object;
    return object.Load(stored) ? object.Emit(false) : stored;
}

// The text of a cell as the filter compares it: dates and numbers in their default text form.
QString CellText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return platform::db::Value::FromVariant(value).ToText();
}

platform::XArrayDB::SortType SortTypeOf(int col)
{
    if (col == 1 || col == 7)
        return platform::XArrayDB::XTYPE_DATE;
    if (col >= 2 && col <= 6)
        return platform::XArrayDB::XTYPE_STRING;
    return platform::XArrayDB::XTYPE_DEFAULT;
}
// The RequestID of a log row (its first column); none when it holds no number.
std::optional<qint64> RequestIDOf(const platform::XArrayDB& rows, int row)
{
    bool isNumber = false;
    const qint64 requestID = rows.Value(row, 0).toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(requestID) : std::nullopt;
}

}  // namespace

QString clsSetup::LogStatement(const QString& statement) const
{
    return GeneralFunction::ReplaceParameters(statement, {QStringLiteral("pDatabaseName"), cLogDatabaseName,
                                                          QStringLiteral("pLogTableName"), cLogTableName});
}

// --- creation ------------------------------------------------------------------------------

void clsSetup::ExecuteLogSQL(const QString& statement)
{
    cnnConnection.Execute(GeneralFunction::ReplaceParameters(
        statement, {QStringLiteral("pLogDatabaseName"), cLogDatabaseName, QStringLiteral("pLogTableName"), cLogTableName}));
}

bool clsSetup::LogTableExists()
{
    const QString statement = QStringLiteral("SELECT 1 WHERE OBJECT_ID('")
                            + QuoteSQL(cLogDatabaseName + QStringLiteral(".dbo.") + cLogTableName)
                            + QStringLiteral("') IS NOT NULL ");
    // A table that cannot be looked for counts as missing.
    bool exists = false;
    RunOnDatabase(cLogDatabaseName, [&] {
        m_recordset.Open(statement, cnnConnection);
        exists = !m_recordset.IsEOF();
    });
    return exists;
}

bool clsSetup::CheckLogData()
{
    try {
        if (!LogTableExists())
            CreateLogTable();
        if (!LogTableExists())
            return false;
        // The table is in the file there now. The writer opens anew on that file; one that
        // takes its place before the first request is written, or is missing then, is another.
        DropLogWriter();
        m_logWriterFile = LogFileIdentity();
        return true;
    } catch (const RuntimeError& e) {
        RaiseMessage(QStringLiteral("Unable to check / create LogData table.") + kCrLf + platform::ErrorLine(e), -1, 16, 2);
        return false;
    }
}

void clsSetup::CreateLogTable()
{
    const QString table = QStringLiteral("[@pLogDatabaseName].[dbo].[@pLogTableName]");
    const QStringList create = {
        QStringLiteral("SET ANSI_NULLS ON "),
        QStringLiteral("SET QUOTED_IDENTIFIER ON "),
        QStringLiteral("CREATE TABLE ") + table + QStringLiteral("( "),
        QStringLiteral("[RequestID] [int] IDENTITY(1,1) NOT NULL, "),
        QStringLiteral("[RequestDateTime] [datetime] NOT NULL CONSTRAINT [DF_@pLogTableName_RequestDateTime]  DEFAULT (getdate()), "),
        QStringLiteral("[Action] [nvarchar](30) NOT NULL CONSTRAINT [DF_@pLogTableName_Action]  DEFAULT (''), "),
        QStringLiteral("[MobileNo] [nvarchar](20) NOT NULL CONSTRAINT [DF_@pLogTableName_MobileNo]  DEFAULT (''), "),
        QStringLiteral("[UserID] [nvarchar](20) NOT NULL CONSTRAINT [DF_@pLogTableName_UserID]  DEFAULT (''), "),
        QStringLiteral("[DatabaseName] [nvarchar](60) NOT NULL CONSTRAINT [DF_@pLogTableName_DatabaseName]  DEFAULT (''), "),
        QStringLiteral("[IPAddress] [nvarchar](20) NOT NULL CONSTRAINT [DF_@pLogTableName_IPAddress]  DEFAULT (''), "),
        QStringLiteral("[RequestJSON] [nvarchar](max) NOT NULL CONSTRAINT [DF_@pLogTableName_RequestJSON]  DEFAULT (''), "),
        QStringLiteral("[ResponseDateTime] [datetime] NOT NULL CONSTRAINT [DF_@pLogTableName_ResponseDateTime]  DEFAULT ('12/30/1899'), "),
        QStringLiteral("[ResponseJSON] [nvarchar](max) NOT NULL CONSTRAINT [DF_@pLogTableName_ResponseJSON]  DEFAULT (''), "),
        QStringLiteral("CONSTRAINT [PK_@pLogTableName] PRIMARY KEY CLUSTERED ( "),
        QStringLiteral("[requestID] Asc "),
        QStringLiteral(")WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY] "),
        QStringLiteral(") ON [PRIMARY] "),
    };
    const QString checkAdd = QStringLiteral("ALTER TABLE ") + table
                           + QStringLiteral("  WITH CHECK ADD  CONSTRAINT [CK_@pLogTableName_%1_Disallow_Zero_Length] CHECK  ((len([%1])>(0))) ");
    const QString checkOn = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" CHECK CONSTRAINT [CK_@pLogTableName_%1_Disallow_Zero_Length] ");
    const QString index = QStringLiteral("CREATE NONCLUSTERED INDEX [IX_@pLogTableName_%1] ON [dbo].[@pLogTableName] ") + kCrLf
                        + QStringLiteral("([%1] Asc ") + kCrLf
                        + QStringLiteral(")WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  = OFF, SORT_IN_TEMPDB = OFF, IGNORE_DUP_KEY = OFF, "
                                         "DROP_EXISTING = OFF, ONLINE = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY] ");
    const QString description = QStringLiteral(
        "EXEC sys.sp_addextendedproperty @name=N'MS_Description', @value=N'%1' , @level0type=N'SCHEMA',@level0name=N'dbo', "
        "@level1type=N'TABLE',@level1name=N'@pLogTableName', @level2type=N'COLUMN',@level2name=N'%2' ");

    QList<QPair<QString, QString>> steps = {
        {create.join(kCrLf), QStringLiteral("TableCreated")},
        {checkAdd.arg(QStringLiteral("Action")), QStringLiteral("ActionCheckCreated")},
        {checkOn.arg(QStringLiteral("Action")), QStringLiteral("ActionCheckChecked")},
        {checkAdd.arg(QStringLiteral("IPAddress")), QStringLiteral("IPAddressCheckCreated")},
        {checkOn.arg(QStringLiteral("IPAddress")), QStringLiteral("IPAddressCheckChecked")},
        {checkAdd.arg(QStringLiteral("MobileNo")), QStringLiteral("MobileNoCheckCreated")},
        {checkOn.arg(QStringLiteral("MobileNo")).trimmed(), QStringLiteral("MobileNoCheckChecked")},
        {index.arg(QStringLiteral("Action")), QStringLiteral("ActionIndexCreated")},
        {index.arg(QStringLiteral("MobileNo")), QStringLiteral("MobileNoIndexCreated")},
        {index.arg(QStringLiteral("RequestDateTime")), QStringLiteral("RequestDateTimeIndexCreated")},
    };
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("RequestID"), QStringLiteral("Stores Request ID")},
        {QStringLiteral("RequestDateTime"), QStringLiteral("Stores Request Date Time.")},
        {QStringLiteral("Action"), QStringLiteral("Stores Action Requested by Mobile User.")},
        {QStringLiteral("MobileNo"), QStringLiteral("Stores Mobile No. of Requested.")},
        {QStringLiteral("UserID"), QStringLiteral("Stores User ID of Mobile No. Requested.")},
        {QStringLiteral("DatabaseName"), QStringLiteral("Stores Name of Database")},
        {QStringLiteral("IPAddress"), QStringLiteral("Stores IP Address of Requested User.")},
        {QStringLiteral("RequestJSON"), QStringLiteral("Stores JSON Requested by User.")},
        {QStringLiteral("ResponseDateTime"), QStringLiteral("Stores Response Date Time.")},
        {QStringLiteral("ResponseJSON"), QStringLiteral("Stores Response JSON sent to Mobile User.")},
    };
    for (const auto& column : columns)
        steps.append({description.arg(column.second, column.first), column.first + QStringLiteral("DescriptionCreated")});
    steps.append({QStringLiteral("EXEC sys.sp_addextendedproperty @name=N'Description', @value=N'Store Mobile Client Requests & Responses' , "
                                 "@level0type=N'SCHEMA',@level0name=N'dbo', @level1type=N'TABLE',@level1name=N'@pLogTableName' "),
                  QStringLiteral("LogTableNameDescriptionCreated")});

    QString completed;
    const std::optional<RuntimeError> failure = RunOnDatabase(cLogDatabaseName, [&] {
        for (const auto& step : steps) {
            ExecuteLogSQL(step.first);
            completed = step.second;
        }
    });
    if (failure)
        RaiseMessage(QStringLiteral("Unable to Create Log Table.") + kCrLf + QStringLiteral("Completed work : ") + completed + kCrLf
                         + platform::ErrorLine(*failure),
                     -1, 16, 2);
}

// --- writing -------------------------------------------------------------------------------

QString clsSetup::LogFileIdentity() const
{
    const QString server = GeneralFunction::DecodeText(DB_SERVER, false, GeneralFunction::kShiftKey).trimmed();
    if (!server.startsWith(QStringLiteral("sqlite:"), Qt::CaseInsensitive))
        return QString();
    const auto identity = [](const struct stat& info) {
        return QString::number(static_cast<qulonglong>(info.st_dev)) + QLatin1Char(':')
             + QString::number(static_cast<qulonglong>(info.st_ino));
    };
    struct stat info {};
    // The path found last time is looked at first, and looked up again only when the file or a
    // folder above it was touched; the folder is listed only when the file is no longer there
    // under that name.
    const QDir folder(server.mid(7));
    if (!m_logFileFound.isEmpty() && m_logFileFound == folder.filePath(QFileInfo(m_logFileFound).fileName())) {
        if (!m_logFileFoundWatch.Stirred())
            return m_logFileFoundIdentity;
        if (::stat(QFile::encodeName(m_logFileFound).constData(), &info) == 0) {
            m_logFileFoundIdentity = identity(info);
            return m_logFileFoundIdentity;
        }
    }
    m_logFileFound.clear();
    m_logFileFoundWatch.Clear();
    const QStringList files = folder.entryList({cLogDatabaseName + QStringLiteral(".sqlite")}, QDir::Files);
    if (files.isEmpty())
        return kMissingLogFile;
    const QString found = folder.filePath(files.first());
    m_logFileFoundWatch.Watch(found);
    // Looked up after the watch began, so a change from now on is seen.
    if (::stat(QFile::encodeName(found).constData(), &info) != 0) {
        m_logFileFoundWatch.Clear();
        return kMissingLogFile;
    }
    m_logFileFound = found;
    m_logFileFoundIdentity = identity(info);
    return m_logFileFoundIdentity;
}

void clsSetup::OpenLogWriter()
{
    const QString text = GetLogConnectionString();
    const bool open = m_logWriter.State() == platform::db::adStateOpen && text == m_logWriterText;
    const QString file = LogFileIdentity();
    if (open && file == m_logWriterFile)
        return;
    // The file last written (kept across a dropped connection) is another one. One that is gone
    // is not made again here: the opening below says that there is no database. Whatever file
    // comes there later is another one, though it may reuse the old one's inode.
    const bool lost = !m_logWriterFile.isEmpty() && file != m_logWriterFile && file != kMissingLogFile;
    if (file == kMissingLogFile)
        m_logWriterFile = kMissingLogFile;
    DropLogWriter();
    // Opened before the table is looked for: a file that cannot be opened yet (one put in the
    // place of a file another program still has open, say) is said by the opening, and nothing
    // is said or made of a table meanwhile.
    m_logWriter.Open(text);
    m_logWriterText = text;
    // The writer is opened anew after a file whose table was known: the table is looked for
    // whatever the file's identity says, since a file put in the place of another between two
    // looks (before the first write, say) may have taken over its inode and look the same.
    if (!m_logWriterFile.isEmpty() && file != kMissingLogFile) {
        const bool tableThere = LogTableExists();
        if (lost || !tableThere) {
            // The file was deleted or replaced: the table in the file there now is used as it is,
            // or made as at start-up when it has none.
            emit ShowEvents(tableThere ? QStringLiteral("Request-log database file was deleted or replaced. Its LogData table is used as it is.")
                                       : QStringLiteral("Request-log database file was deleted or replaced. Creating LogData table again."));
            if (!tableThere)
                CreateLogTable();
        }
    }
    // The statements' own names are filled in; the values are bound, so they may hold any text.
    m_insertRequest = m_logWriter.Prepare(
        LogStatement(QStringLiteral("INSERT INTO @pDatabaseName.dbo.@pLogTableName "
                                    "(RequestDateTime, [Action], MobileNo, UserID, [DatabaseName], IPAddress, RequestJSON) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)")));
    m_updateRequest = m_logWriter.Prepare(LogStatement(
        QStringLiteral("UPDATE @pDatabaseName.dbo.@pLogTableName SET ResponseDateTime = ?, ResponseJSON = ? WHERE RequestID = ?")));
    m_insertAnswered = m_logWriter.Prepare(LogStatement(
        QStringLiteral("INSERT INTO @pDatabaseName.dbo.@pLogTableName "
                       "(RequestDateTime, [Action], MobileNo, UserID, [DatabaseName], IPAddress, RequestJSON, ResponseDateTime, ResponseJSON) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")));
    // The file whose table was written to: only one with the table counts as known.
    m_logWriterFile = LogFileIdentity();
}

void clsSetup::DropLogWriter()
{
    // The statements belong to the connection and go before it.
    m_insertRequest.reset();
    m_updateRequest.reset();
    m_insertAnswered.reset();
    if (m_logWriter.State() == platform::db::adStateOpen)
        m_logWriter.Close();
    m_logWriterText.clear();
}

qint32 clsSetup::InsertRequest(const QString& pIPAddress, const QString& pRequestJSON)
{
    platform::JsonObject parsed;
    parsed.Load(WithoutEof(pRequestJSON));
    return InsertRequest(pIPAddress, pRequestJSON, parsed);
}

qint32 clsSetup::InsertRequest(const QString& pIPAddress, const QString& pRequestJSON, const platform::JsonObject& parsed,
                               bool pReplyFollows)
{
    const QString request = WithoutEof(pRequestJSON);
    RequestJournal::Record record;
    record.time = platform::Clock::Now();
    record.action = parsed.StringOf(QStringLiteral("Action"));
    record.mobileNo = parsed.StringOf(QStringLiteral("MobileNo"));
    record.userID = parsed.HasMember(QStringLiteral("UserID")) ? parsed.StringOf(QStringLiteral("UserID")) : QString();
    record.folderName = parsed.HasMember(QStringLiteral("FolderName")) ? parsed.StringOf(QStringLiteral("FolderName")) : QString();
    record.ipAddress = pIPAddress;
    record.text = MaskPassword(request);
    if (m_journal) {
        // The table's rules depend on the record alone: a row it would refuse is said now,
        // before the request is handled, and never journalled.
        if (Refused(record))
            return -1;
        // Tickets stay positive: a caller takes one below 1 for a request that was not logged.
        m_journalTicket = m_journalTicket == std::numeric_limits<qint32>::max() ? 1 : m_journalTicket + 1;
        record.ticket = m_journalTicket;
        Journal(std::move(record), pReplyFollows);
        return m_journalTicket;
    }
    qint32 result = -1;
    try {
        OpenLogWriter();
        if (m_insertRequest->Execute({record.time, record.action, record.mobileNo, record.userID, record.folderName,
                                      record.ipAddress, record.text})
            > 0)
            result = static_cast<qint32>(m_logWriter.LastInsertId());
        return result;
    } catch (const RuntimeError& e) {
        DropLogWriter();
        InsertFailed(e);
        return -1;
    }
}

void clsSetup::UpdateRequest(qint32 pRequestID, const QString& pResponseJSON)
{
    const QString response = WithoutEof(pResponseJSON);
    RequestJournal::Record record;
    record.text = response;
    UpdateRequest(pRequestID, std::move(record));
}

void clsSetup::InsertFailed(const RuntimeError& e)
{
    // The database's description can quote the request's own values.
    emit ShowEvents(QStringLiteral("Error while Inserting Request in LogData. Error No.") + QString::number(e.Number())
                    + QStringLiteral(" - ") + GeneralFunction::VisibleText(e.Description()));
}

void clsSetup::RequestHandled(qint32 pRequestID)
{
    if (m_journal && pRequestID >= 1)
        m_journal->Handled(pRequestID);
}

void clsSetup::UpdateRequestUtf8(qint32 pRequestID, const QByteArray& pResponseUtf8)
{
    // The end mark is left out by the record's length: the bytes stay those sent.
    qsizetype size = pResponseUtf8.size();
    if (QLatin1StringView(pResponseUtf8).endsWith(kEof, Qt::CaseInsensitive))
        size -= kEof.size();
    RequestJournal::Record record;
    record.utf8 = pResponseUtf8.isNull() ? QByteArray("") : pResponseUtf8;
    record.utf8Size = size;
    UpdateRequest(pRequestID, std::move(record));
}

void clsSetup::UpdateRequest(qint32 pRequestID, RequestJournal::Record record)
{
    const QDateTime now = platform::Clock::Now();
    if (m_journal) {
        record.kind = RequestJournal::Record::Reply;
        record.ticket = pRequestID;
        record.time = now;
        Journal(std::move(record));
        return;
    }
    try {
        OpenLogWriter();
        m_updateRequest->Execute({now, record.TextValue(), static_cast<qint64>(pRequestID)});
    } catch (const RuntimeError& e) {
        DropLogWriter();
        // The database's description can quote the request's own values.
        emit ShowEvents(QStringLiteral("Error while Updating Response in LogData. Error No.") + QString::number(e.Number())
                        + QStringLiteral(" - ") + GeneralFunction::VisibleText(e.Description()));
    }
}

// --- the journal ---------------------------------------------------------------------------

// The request log's own thread and what its copy of the settings object said there.
struct clsSetup::LogThread {
    QThread thread;
    clsSetup* copy = nullptr;  // lives on `thread`
    bool moving = false;       // a move StartRequestLogMove began has not ended
    // What the copy said, in order, for the object that owns the thread to say.
    std::mutex lock;
    std::vector<std::function<void(clsSetup&)>> said;
    void Say(std::function<void(clsSetup&)> saying)
    {
        std::lock_guard guard(lock);
        said.push_back(std::move(saying));
    }
};

bool clsSetup::OpenRequestJournal(const QString& path)
{
    auto journal = std::make_unique<RequestJournal>();
    QString error;
    if (!journal->Take(path, &error)) {
        JournalUnusable(error);
        return false;
    }
    return OpenRequestJournal(std::move(journal));
}

void clsSetup::JournalUnusable(const QString& error)
{
    emit ShowEvents(QStringLiteral("Request-log journal cannot be used, requests go straight to LogData. ") + error);
}

void clsSetup::JournalFailed(const QString& error)
{
    // From here the records wait in memory only, and reach the table as before.
    emit ShowEvents(QStringLiteral("Request-log journal cannot be written, its records wait in memory. ") + error);
}

bool clsSetup::OpenRequestJournal(std::unique_ptr<RequestJournal> journal)
{
    using Record = RequestJournal::Record;
    QString error;
    const QString path = journal->Path();
    // Said where whoever started the program sees it too, as soon as the file is kept: what was
    // not read waits there.
    const auto kept = [this, &path](const RequestJournal::Damage& damage) {
        const QString line = QStringLiteral("Request-log journal ") + QDir::toNativeSeparators(path)
                             + QStringLiteral(" is damaged at byte ") + QString::number(damage.offset)
                             + QStringLiteral(": it is kept whole as ") + QDir::toNativeSeparators(damage.keptAs)
                             + QStringLiteral(". The ") + QString::number(damage.unread)
                             + QStringLiteral(" bytes from the damage to its end were not read; the records before it are moved into LogData.");
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
        emit ShowEvents(line);
    };
    if (!journal->Read(&error, kept)) {
        JournalUnusable(error);
        return false;
    }
    FlushRequestLog();  // what was journalled before, through the old journal
    StopLogThread();
    const bool damaged = journal->FoundDamage().offset >= 0;
    const std::vector<Record> found = journal->Found();
    journal->ForgetFound();
    std::vector<Record> waiting;
    for (const Record& record : found) {
        if (record.kind == Record::Mark)
            continue;  // its ticket counts records
        m_journalTicket = std::max(m_journalTicket, record.ticket);
        waiting.push_back(record);
    }
    StartLogThread();
    LogThread* logThread = m_logThread.get();
    // A flush the flusher made failed: said here, in its turn.
    m_journal = std::make_shared<JournalQueue>(std::move(journal), std::move(waiting), [this, logThread](const QString& failure) {
        logThread->Say([failure](clsSetup& setup) { setup.JournalFailed(failure); });
        QMetaObject::invokeMethod(this, [this] { DeliverLogEvents(); }, Qt::QueuedConnection);
    });
    RunOnLogThread([&](clsSetup& copy) {
        copy.m_journal = m_journal;
        copy.TakeOverJournal(found, damaged);
    });
    DeliverLogEvents();
    return true;
}

void clsSetup::TakeOverJournal(const std::vector<RequestJournal::Record>& found, bool damaged)
{
    using Record = RequestJournal::Record;
    if (found.empty())
        return;
    m_takeOver = TakeOver();
    m_takeOver.records = static_cast<std::size_t>(
        std::count_if(found.cbegin(), found.cend(), [](const Record& record) { return record.kind != Record::Mark; }));
    // A mark counts the records at the head of the file that are in the table once its move
    // went through (its ticket), those of the moves before it included. A mark of an earlier
    // version counts only at the end of the file, for all before it.
    for (auto record = found.cbegin(); record != found.cend(); ++record) {
        if (record->kind != Record::Mark)
            continue;
        std::size_t counted = 0;
        if (record->ticket > 0)
            counted = std::min(static_cast<std::size_t>(record->ticket), m_takeOver.records);
        else if (record + 1 == found.cend())
            counted = m_takeOver.records;
        if (counted > 0)
            m_takeOver.moves.push_back({counted, record->text.toLongLong()});
    }
    m_takeOver.damaged = damaged;
    m_takeOver.pending = true;
    MoveRequestLog();
}

bool clsSetup::SettleTakeOver()
{
    if (!m_takeOver.pending)
        return true;
    // A move went through when the table has the last request it took above the row its mark
    // names. The latest move that went through tells which records to leave out: those of the
    // moves before it are among them. While the table cannot say, nothing moves.
    std::size_t covered = 0;
    for (auto move = m_takeOver.moves.crbegin(); covered == 0 && move != m_takeOver.moves.crend(); ++move) {
        const std::optional<bool> moved = MovedAlready(move->rowBefore, move->records);
        if (!moved)
            return false;
        if (*moved)
            covered = move->records;
    }
    if (m_takeOver.damaged) {
        // The marks of the moves made after the damage went with it.
        const std::optional<std::size_t> more = MovedPastTheMarks(covered);
        if (!more)
            return false;
        covered += *more;
    }
    m_takeOver.pending = false;
    m_takeOver.moves.clear();
    if (covered > 0)
        m_journal->Moved(covered);
    if (m_takeOver.records == 0) {
        // This run's move whose COMMIT reported a failure.
        if (covered > 0)
            emit ShowEvents(QStringLiteral("The request-log move whose commit reported a failure went through: its ")
                            + QString::number(covered) + QStringLiteral(" records are in LogData and are not moved again."));
        return true;
    }
    // Counted as rows of the table: a request and its reply are one row, and a reply whose
    // request moved before brings none.
    std::vector<const RequestJournal::Record*> left = m_journal->Waiting();
    left.resize(std::min(left.size(), m_takeOver.records - covered));
    if (!left.empty())
        emit ShowEvents(QStringLiteral("Moving ")
                        + QString::number(std::count_if(left.cbegin(), left.cend(),
                                                        [](const RequestJournal::Record* record) { return BringsRow(*record); }))
                        + QStringLiteral(" request-log records left by the last run into LogData."));
    return true;
}

std::optional<bool> clsSetup::MovedAlready(qint64 rowBefore, std::size_t covered)
{
    // The last request the table takes; a file of replies only is moved again, which changes
    // nothing.
    std::vector<const RequestJournal::Record*> moved = m_journal->Waiting();
    moved.resize(std::min(covered, moved.size()));
    const auto request = std::find_if(moved.crbegin(), moved.crend(), [](const RequestJournal::Record* record) { return BringsRow(*record); });
    if (request == moved.crend())
        return false;
    const RequestJournal::Record* last = *request;
    try {
        OpenLogWriter();
        const auto text = [](const QString& value) { return QStringLiteral("N'") + QuoteSQL(value) + QLatin1Char('\''); };
        const platform::db::ResultSet found = m_logWriter.Query(
            LogStatement(QStringLiteral("SELECT COUNT(*) FROM @pDatabaseName.dbo.@pLogTableName WHERE RequestID > "))
            + QString::number(rowBefore) + QStringLiteral(" AND RequestDateTime = ") + m_logWriter.dialect().DateTimeLiteral(last->time)
            + QStringLiteral(" AND IPAddress = ") + text(last->ipAddress) + QStringLiteral(" AND [Action] = ") + text(last->action)
            + QStringLiteral(" AND MobileNo = ") + text(last->mobileNo));
        return !found.rows.empty() && !found.rows.front().empty() && found.rows.front().front().ToInteger() > 0;
    } catch (const RuntimeError& e) {
        DropLogWriter();
        InsertFailed(e);  // as a move that fails: tried again later
        return std::nullopt;
    }
}

std::optional<std::size_t> clsSetup::MovedPastTheMarks(std::size_t covered)
{
    using Record = RequestJournal::Record;
    std::vector<const Record*> left = m_journal->Waiting();
    left.resize(std::min(left.size(), m_takeOver.records));
    left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(std::min(covered, left.size())));
    std::vector<const Record*> requests;
    for (const Record* record : left)
        if (BringsRow(*record))
            requests.push_back(record);
    if (requests.empty())
        return 0;
    // A move takes the records in order and the program was the table's one writer until it
    // stopped: the requests those moves brought are the first ones left, and their rows the ones
    // the table ends with, after the row the last mark read names (that move's own rows come
    // before them) and from the time of the first request left.
    std::vector<std::vector<platform::db::Value>> rows;
    try {
        OpenLogWriter();
        QString statement = LogStatement(QStringLiteral("SELECT TOP ") + QString::number(requests.size())
                                         + QStringLiteral(" RequestDateTime, IPAddress, [Action], MobileNo, RequestJSON "
                                                          "FROM @pDatabaseName.dbo.@pLogTableName WHERE RequestDateTime >= "))
                            + m_logWriter.dialect().DateTimeLiteral(requests.front()->time);
        if (!m_takeOver.moves.empty())
            statement += QStringLiteral(" AND RequestID > ") + QString::number(m_takeOver.moves.back().rowBefore);
        rows = m_logWriter.Query(statement + QStringLiteral(" ORDER BY RequestID DESC")).rows;
    } catch (const RuntimeError& e) {
        DropLogWriter();
        InsertFailed(e);  // as a move that fails: tried again later
        return std::nullopt;
    }
    std::reverse(rows.begin(), rows.end());
    const auto same = [](const std::vector<platform::db::Value>& row, const Record& request) {
        return row.size() == 5 && row[0].ToDateTime() == request.time && row[1].ToText() == request.ipAddress
               && row[2].ToText() == request.action && row[3].ToText() == request.mobileNo && row[4].ToText() == request.text;
    };
    // The most requests left, from the first, that the rows the table ends with are.
    std::size_t moved = std::min(rows.size(), requests.size());
    for (; moved > 0; --moved) {
        const std::size_t from = rows.size() - moved;
        bool all = true;
        for (std::size_t i = 0; all && i < moved; ++i)
            all = same(rows[from + i], *requests[i]);
        if (all)
            break;
    }
    if (moved == 0)
        return 0;
    // Those records, and the ones that went with the last of them (its reply, a row refused).
    const auto last = std::find(left.cbegin(), left.cend(), requests[moved - 1]);
    const auto next = moved < requests.size() ? std::find(last, left.cend(), requests[moved]) : left.cend();
    return static_cast<std::size_t>(next - left.cbegin());
}

bool clsSetup::BringsRow(const RequestJournal::Record& record)
{
    return record.kind == RequestJournal::Record::Request && RefusedColumn(record).isEmpty();
}

QString clsSetup::RefusedColumn(const RequestJournal::Record& request)
{
    // The table's own rules: these columns may not be empty (trailing blanks do not count),
    // and no value may be longer than its column.
    struct Rule { const char* column; const QString RequestJournal::Record::*value; int longest; bool required; };
    static const Rule rules[] = {
        {"Action", &RequestJournal::Record::action, 30, true},
        {"MobileNo", &RequestJournal::Record::mobileNo, 20, true},
        {"UserID", &RequestJournal::Record::userID, 20, false},
        {"DatabaseName", &RequestJournal::Record::folderName, 60, false},
        {"IPAddress", &RequestJournal::Record::ipAddress, 20, true},
    };
    for (const Rule& rule : rules) {
        const QString& value = request.*rule.value;
        qsizetype length = value.size();
        while (length > 0 && value.at(length - 1) == QLatin1Char(' '))
            --length;
        if ((rule.required && length == 0) || value.size() > rule.longest)
            return QString::fromLatin1(rule.column);
    }
    return QString();
}

bool clsSetup::Refused(const RequestJournal::Record& request)
{
    const QString column = RefusedColumn(request);
    if (column.isEmpty())
        return false;
    emit ShowEvents(QStringLiteral("Error while Inserting Request in LogData. Error No.") + QString::number(platform::err::SyntaxError)
                    + QStringLiteral(" - The table takes no ") + column + QStringLiteral(" that is empty or longer than its column."));
    return true;
}

bool clsSetup::MoveRequestLog(bool again)
{
    if (!m_journal || !m_journal->Pending())
        return true;
    // What the last run left is known to be in the table or not before anything moves.
    if (!SettleTakeOver())
        return false;
    // A journal that failed is made anew first, when the disk takes it again.
    if (std::size_t holds = 0; m_journal->Recover(&holds))
        emit ShowEvents(QStringLiteral("Request-log journal can be written again; it holds the ") + QString::number(holds)
                        + QStringLiteral(" records waiting."));
    // What waits is put on the disk by the journal's flusher, also while a table another
    // program holds keeps the move waiting for seconds.
    using Record = RequestJournal::Record;
    // The records that are there once the writer is open move; those written meanwhile wait
    // for the next move. A request moves with its reply, in one row.
    std::vector<const Record*> moving;
    try {
        OpenLogWriter();
        moving = m_journal->Waiting();
        if (moving.empty())
            return true;  // a request being handled, and what came after it
        QHash<qint32, const Record*> replies;
        for (const Record* record : moving)
            if (record->kind == Record::Reply)
                replies.insert(record->ticket, record);
        m_logWriter.Execute(QStringLiteral("BEGIN TRANSACTION"));
        try {
            const platform::db::ResultSet highest =
                m_logWriter.Query(LogStatement(QStringLiteral("SELECT MAX(RequestID) FROM @pDatabaseName.dbo.@pLogTableName")));
            const qint64 rowBefore = highest.rows.empty() || highest.rows.front().empty() || highest.rows.front().front().IsNull()
                                       ? 0
                                       : highest.rows.front().front().ToInteger();
            for (const Record* entry : moving) {
                const Record& record = *entry;
                // A reply is stored with its request. One without it (a journal of an earlier
                // version, whose request moved before) has no row to go to.
                if (record.kind != Record::Request)
                    continue;
                // A journal written by an earlier version can hold such a row.
                if (Refused(record))
                    continue;
                if (const Record* reply = replies.value(record.ticket)) {
                    m_insertAnswered->Execute({record.time, record.action, record.mobileNo, record.userID, record.folderName,
                                               record.ipAddress, record.text, reply->time, reply->TextValue()});
                } else {
                    m_insertRequest->Execute({record.time, record.action, record.mobileNo, record.userID, record.folderName,
                                              record.ipAddress, record.text});
                }
            }
            // The mark counts the records at the head of the file that are in the table once
            // this move goes through: those earlier moves left there and the first so many
            // waiting, whatever was written to the file after them meanwhile.
            Record mark;
            mark.kind = Record::Mark;
            mark.ticket = static_cast<qint32>(m_journal->MovedInFile() + moving.size());
            mark.time = platform::Clock::Now();
            mark.text = QString::number(rowBefore);
            JournalQueue::MarkOutcome marked;
            const QString failure = m_journal->MarkMove(mark, moving.size(), &marked);
            if (!failure.isEmpty())
                JournalFailed(failure);
            if (!marked.setAside.isEmpty())
                emit ShowEvents(QStringLiteral("Request-log journal set aside as ") + QDir::toNativeSeparators(marked.setAside)
                                + QStringLiteral(", so that a start does not move its records again; they wait in memory."));
            if (!marked.blocked.isEmpty())
                emit ShowEvents(QStringLiteral("Request-log journal can neither take the mark of a move nor be set aside, its "
                                               "records wait. ")
                                + marked.blocked);
            if (!marked.mayCommit) {
                // The journal would list these records as waiting once they are in the table:
                // they wait, for the move made again at once to take those after them too, or
                // for the next move.
                m_logWriter.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
                return marked.again && !again && MoveRequestLog(true);
            }
            // A COMMIT that reports a failure may have gone through all the same (its answer
            // lost with the connection, a time-out): the next move first asks the table, as a
            // start does with the mark.
            m_takeOver = TakeOver();
            m_takeOver.moves.push_back({moving.size(), rowBefore});
            m_takeOver.pending = true;
            m_logWriter.Execute(QStringLiteral("COMMIT TRANSACTION"));
            m_takeOver = TakeOver();
        } catch (const RuntimeError&) {
            try {
                m_logWriter.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (const RuntimeError&) {
                // the connection is dropped below
            }
            throw;
        }
    } catch (const RuntimeError& e) {
        DropLogWriter();
        InsertFailed(e);
        return false;  // the records stay, in the file and here, for the next try
    }
    // Left as they are, the file's records would come in again at the next start: the file is
    // emptied, or its mark tells which are in the table.
    m_journal->Moved(moving.size());
    return true;
}

void clsSetup::Journal(RequestJournal::Record record, bool handling)
{
    if (const QString failure = m_journal->Add(std::move(record), handling); !failure.isEmpty())
        JournalFailed(failure);
}

// --- the request log's own thread ----------------------------------------------------------

void clsSetup::LogThreadEnd::operator()(LogThread* logThread) const
{
    delete logThread;
}

clsSetup::~clsSetup()
{
    StopLogThread();
}

void clsSetup::StartLogThread()
{
    m_logThread.reset(new LogThread);
    LogThread* logThread = m_logThread.get();
    auto* copy = new clsSetup(*this, LogThreadCopy{});
    connect(
        copy, &clsSetup::ShowEvents, copy,
        [logThread](const QString& text) { logThread->Say([text](clsSetup& setup) { emit setup.ShowEvents(text); }); },
        Qt::DirectConnection);
    connect(
        copy, &clsSetup::Message, copy,
        [logThread](const QString& source, const QString& field, qint32 number, const QString& description, qint32 button,
                    qint32 cancelButton, bool*, bool setFocus) {
            logThread->Say([=](clsSetup& setup) {
                emit setup.Message(source, field, number, description, button, cancelButton, &setup.m_cancel, setFocus);
            });
        },
        Qt::DirectConnection);
    copy->moveToThread(&logThread->thread);
    logThread->copy = copy;
    logThread->thread.setObjectName(QStringLiteral("request log"));
    logThread->thread.start();
}

void clsSetup::StopLogThread()
{
    if (!m_logThread)
        return;
    // The log writer's connection is closed on the thread that used it.
    RunOnLogThread([](clsSetup& copy) {
        copy.DropLogWriter();
        copy.m_journal.reset();
    });
    m_logThread->thread.quit();
    m_logThread->thread.wait();
    delete m_logThread->copy;
    m_journal.reset();  // the flusher ends here, having flushed what was due
    m_logThread.reset();
}

void clsSetup::RunOnLogThread(const std::function<void(clsSetup&)>& work)
{
    clsSetup* copy = m_logThread->copy;
    QMetaObject::invokeMethod(copy, [copy, &work] { work(*copy); }, Qt::BlockingQueuedConnection);
}

void clsSetup::DeliverLogEvents()
{
    if (!m_logThread)
        return;
    std::vector<std::function<void(clsSetup&)>> said;
    {
        std::lock_guard guard(m_logThread->lock);
        said.swap(m_logThread->said);
    }
    for (const auto& saying : said)
        saying(*this);
}

void clsSetup::FlushRequestLog()
{
    if (!m_logThread)
        return;
    RunOnLogThread([](clsSetup& copy) { copy.MoveRequestLog(); });
    DeliverLogEvents();
}

void clsSetup::StartRequestLogMove()
{
    if (!m_logThread || m_logThread->moving)
        return;
    m_logThread->moving = true;
    clsSetup* copy = m_logThread->copy;
    QMetaObject::invokeMethod(
        copy,
        [this, copy] {
            const bool moved = copy->MoveRequestLog();
            QMetaObject::invokeMethod(
                this,
                [this, moved] {
                    if (!m_logThread)
                        return;
                    m_logThread->moving = false;
                    DeliverLogEvents();
                    emit RequestLogMoved(moved);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// --- reading -------------------------------------------------------------------------------

void clsSetup::GetLogData(const QDate& pStartDate, const QDate& pLastDate)
{
    xLogData.ReDim(0, -1, 0, 8);
    xFilteredLogData.ReDim(0, -1, 0, 8);
    m_logOrder.clear();
    try {
        OpenConnection(cLogDatabaseName);
        const platform::db::Dialect& dialect = cnnConnection.dialect();
        // Whole days: from the start day's midnight through the end of the last day.
        const QString statement =
            LogStatement(QStringLiteral("SELECT LogData.RequestID, LogData.RequestDateTime, LogData.Action, LogData.MobileNo, "
                                        "LogData.UserID, LogData.DatabaseName AS [FolderName], LogData.IPAddress, "
                                        "LogData.ResponseDateTime, 'Click Button' AS RequestAndResponse "
                                        "FROM @pLogTableName AS LogData WHERE LogData.RequestDateTime >= "))
            + dialect.DateLiteral(pStartDate)
            + QStringLiteral(" AND CONVERT(DATETIME, CONVERT(nVarChar(10), LogData.RequestDateTime, 101), 101) <= ")
            + dialect.DateLiteral(pLastDate) + QStringLiteral(" ORDER BY LogData.RequestDateTime DESC ");
        m_recordset.Open(statement, cnnConnection);
        while (!m_recordset.IsEOF()) {
            const int row = xLogData.AppendRow();
            for (int col = 0; col <= 8; ++col)
                xLogData.SetValue(row, col, m_recordset.Field(col).ToVariant());
            SetLogOrder(xLogData, row, row);
            m_recordset.MoveNext();
        }
        nSortColumnNo = 1;
        eSortOrder = 1;
        emit RebindGrid();
        CloseRecordset();
        CloseConnection();
    } catch (const RuntimeError& e) {
        emit RebindGrid();
        CloseRecordset();
        CloseConnection();
        emit ShowEvents(QStringLiteral("Error while getting LogData. Error No.") + QString::number(e.Number()) + QStringLiteral(" - ")
                        + e.Description());
    }
}

QString clsSetup::GetRequestAndResponse(qint32 pRequestID)
{
    QString result;
    const std::optional<RuntimeError> failure = RunOnDatabase(cLogDatabaseName, [&] {
        m_recordset.Open(LogStatement(QStringLiteral("SELECT LogData.RequestJSON, LogData.ResponseJSON FROM @pLogTableName AS LogData "
                                                     "WHERE LogData.RequestID = "))
                             + QString::number(pRequestID),
                         cnnConnection);
        if (!m_recordset.IsEOF()) {
            result = QStringLiteral("Request : ") + kCrLf + QStringLiteral("=========") + kCrLf
                   + Indented(m_recordset.Field(QStringLiteral("RequestJSON")).ToText()) + kCrLf + kCrLf
                   + QStringLiteral("Response : ") + kCrLf + QStringLiteral("==========") + kCrLf
                   + Indented(m_recordset.Field(QStringLiteral("ResponseJSON")).ToText());
        }
    });
    if (failure)
        emit ShowEvents(QStringLiteral("Error while getting Request & Response JSON. Error No.") + QString::number(failure->Number())
                        + QStringLiteral(" - ") + failure->Description());
    return result;
}

// --- sorting and filtering -----------------------------------------------------------------

void clsSetup::Sort(qint16& pCol)
{
    if (pCol == 8)
        return;
    if (pCol == nSortColumnNo)
        eSortOrder = eSortOrder == 0 ? 1 : 0;
    else
        nSortColumnNo = pCol;
    SortLogData();
    KeepLogOrder();
    emit RebindGrid();
}

qint64 clsSetup::LogOrderOf(const platform::XArrayDB& rows, int row) const
{
    const std::optional<qint64> requestID = RequestIDOf(rows, row);
    return requestID ? m_logOrder.value(*requestID, std::numeric_limits<qint64>::max()) : std::numeric_limits<qint64>::max();
}

void clsSetup::SetLogOrder(const platform::XArrayDB& rows, int row, qint64 place)
{
    if (const std::optional<qint64> requestID = RequestIDOf(rows, row))
        m_logOrder.insert(*requestID, place);
}

void clsSetup::SortLogData()
{
    // Rows of equal value (requests of the same second, above all) keep their order, also when a
    // filter took some of them away and gives them back.
    std::vector<qint64> ranks(static_cast<size_t>(xLogData.RowCount()));
    for (int row = xLogData.LowerBound(1); row <= xLogData.UpperBound(1); ++row)
        ranks[static_cast<size_t>(row - xLogData.LowerBound(1))] = LogOrderOf(xLogData, row);
    xLogData.QuickSort(xLogData.LowerBound(1), xLogData.UpperBound(1), nSortColumnNo,
                       static_cast<platform::XArrayDB::SortOrder>(eSortOrder), SortTypeOf(nSortColumnNo), ranks);
}

void clsSetup::KeepLogOrder()
{
    if (xFilteredLogData.RowCount() == 0) {
        for (int row = xLogData.LowerBound(1); row <= xLogData.UpperBound(1); ++row)
            SetLogOrder(xLogData, row, row - xLogData.LowerBound(1));
        return;
    }
    // The hidden rows are sorted in among those on show by the same key, compared as the sort
    // compares it: the key and the RequestID of every row, sorted together.
    const int shown = xLogData.RowCount(), all = shown + xFilteredLogData.RowCount();
    platform::XArrayDB keys(0, all - 1, 0, 1);
    std::vector<qint64> ranks(static_cast<size_t>(all));
    int at = 0;
    for (const platform::XArrayDB* rows : {&xLogData, &xFilteredLogData}) {
        for (int row = rows->LowerBound(1); row <= rows->UpperBound(1); ++row, ++at) {
            keys.SetValue(at, 0, rows->Value(row, nSortColumnNo));
            keys.SetValue(at, 1, rows->Value(row, 0));
            ranks[static_cast<size_t>(at)] = LogOrderOf(*rows, row);
        }
    }
    keys.QuickSort(0, all - 1, 0, static_cast<platform::XArrayDB::SortOrder>(eSortOrder), SortTypeOf(nSortColumnNo), ranks);
    for (int row = 0; row < all; ++row)
        SetLogOrder(keys, row, row);
}

void clsSetup::SetFilter(const QString& pFilterText)
{
    SetFilter(pFilterText.isEmpty() ? QStringList() : pFilterText.split(QLatin1Char('|')));
}

void clsSetup::SetFilter(const QStringList& pTerms)
{
    // The rows keep the user's sort, compared as that column compares on a heading click.
    const auto resort = [this]() {
        SortLogData();
        emit RebindGrid();
    };
    try {
        if (xFilteredLogData.RowCount() > 0) {
            xAryCopy(xFilteredLogData, xLogData, 0, -1);
            xFilteredLogData.ReDim(0, -1, 0, xFilteredLogData.UpperBound(2));
        }
        bool anyTerm = false;
        for (const QString& term : pTerms)
            anyTerm = anyTerm || !term.isEmpty();
        if (anyTerm) {
            // Every row is tested before any moves, so a failing test loses none; the rows then
            // move in one pass, each list keeping the rows' order.
            const int first = xLogData.LowerBound(1);
            std::vector<bool> keep(static_cast<size_t>(xLogData.RowCount()));
            int kept = 0;
            for (int row = first; row <= xLogData.UpperBound(1); ++row) {
                keep[static_cast<size_t>(row - first)] = RowMatchesFilter(row, pTerms);
                kept += keep[static_cast<size_t>(row - first)] ? 1 : 0;
            }
            const int colLow = xLogData.LowerBound(2), colHigh = xLogData.UpperBound(2);
            platform::XArrayDB shown(first, first + kept - 1, colLow, colHigh);
            const int hiddenFirst = xFilteredLogData.UpperBound(1) + 1;
            const int hidden = xLogData.RowCount() - kept;
            if (hidden > 0)
                xFilteredLogData.Insert(1, hiddenFirst, hidden);
            int toShown = first, toHidden = hiddenFirst;
            for (int row = first; row <= xLogData.UpperBound(1); ++row) {
                const bool shownRow = keep[static_cast<size_t>(row - first)];
                platform::XArrayDB& target = shownRow ? shown : xFilteredLogData;
                const int at = shownRow ? toShown++ : toHidden++;
                for (int col = colLow; col <= colHigh; ++col)
                    target.SetValue(at, col, xLogData.Value(row, col));
            }
            xLogData = std::move(shown);
        }
        resort();
    } catch (const RuntimeError& e) {
        try {
            resort();
        } catch (const RuntimeError&) {
            emit RebindGrid();
        }
        RaiseMessage(QString::number(e.Number()) + QStringLiteral(" - ") + e.Description(), static_cast<qint32>(e.Number()), 16, 2);
    }
}

bool clsSetup::RowMatchesFilter(qint32 row, const QStringList& terms) const
{
    for (int k = 0; k < terms.size(); ++k) {
        const QString& term = terms.at(k);
        if (!term.isEmpty() && !CellText(xLogData.Value(row, k)).contains(term, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

qint32 clsSetup::xAryCopy(const platform::XArrayDB& pSourceArray, platform::XArrayDB& pTargetArray, qint32 pStartRow,
                          qint32 pNoOfRows) const
{
    if (pSourceArray.UpperBound(2) != pTargetArray.UpperBound(2))
        return 0;
    const qint32 available = pSourceArray.UpperBound(1) - pStartRow + 1;
    const qint32 count = pNoOfRows == -1 ? available : std::min(pNoOfRows, available);
    if (count <= 0)
        return 0;
    const int first = pTargetArray.UpperBound(1) + 1;
    pTargetArray.Insert(1, first, count);
    for (qint32 i = 0; i < count; ++i)
        for (int col = pSourceArray.LowerBound(2); col <= pSourceArray.UpperBound(2); ++col)
            pTargetArray.SetValue(first + i, col, pSourceArray.Value(pStartRow + i, col));
    return count;
}

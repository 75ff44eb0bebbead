#pragma once

#include "core/RuntimeError.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "disk/NameWatch.h"
#include "json/Json.h"
#include "JournalQueue.h"
#include "RequestJournal.h"
#include "table/XArrayDB.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The one settings-and-services object of a program: the settings file, the lists of
// mobiles and companies, the SQL Server credentials and connection, the text log and the
// request-log table. It never shows anything itself: what the user is to see leaves it as
// the signal Message (a message-box request) or ShowEvents (a status line).
class clsSetup : public QObject {
    Q_OBJECT
public:
    // `programFolder` is the folder of the settings file and of LogFiles (the folder of the
    // running program when empty). The constructor reads the SQL Server credentials; a stored
    // value that cannot be decoded leaves them empty, and every connection then fails with the
    // reason (see GetConnectionString).
    explicit clsSetup(const QString& programFolder = QString(), QObject* parent = nullptr);
    ~clsSetup() override;

    // --- public variables, in declaration order
    platform::db::Connection cnnConnection;
    bool lSettingFound = false;
    bool lSettingChanged = false;
    bool lConnectionParemeterChanged = false;
    bool lStaticIP = false;
    QString cLocalPort;
    QString cRemoteIP;
    QString cRemotePort;
    QString cDongleNo;
    bool lCurrentYearOnly = true;
    bool lAutoStart = false;
    QString cBlockIPs;
    platform::XArrayDB xMobiles;     // 0 MobileNo, 1 IMEINo, 2 AllowedCompanies ("|"-joined), 3 Locked, 4 LastStatus
    platform::XArrayDB xCompanies;   // 0 Selected, 1 CompanyName, 2 StartDate, 3 LastDate, 4 DatabaseName
    platform::XArrayDB xLocations;   // 0 Selected, 1 Location
    QString cLogDatabaseFilePathName;
    platform::XArrayDB xLogData;          // the log rows on show, 9 columns
    platform::XArrayDB xFilteredLogData;  // the log rows the filter hides, 9 columns
    qint16 nSortColumnNo = 0;
    int eSortOrder = 0;  // 0 ascending, 1 descending
    QString cLogDatabaseName;
    QString cLogTableName;
    QString DB_SERVER, DB_USERID, DB_PASSWORD, DB_TIMEOUT;
    bool DB_ODBC = false;
    QString DB_PRIMARYSERVER, DB_PRIMARYUSERID, DB_PRIMARYPASSWORD, DB_PRIMARYTIMEOUT;
    QString DB_SECONDARYSERVER, DB_SECONDARYUSERID, DB_SECONDARYPASSWORD, DB_SECONDARYTIMEOUT;

    // --- members
    void LogEvents();
    void AppendLog(const QString& pText);
    // The line of the pieces one after the other, as AppendLog of their joined text writes it.
    void AppendLog(const QStringView* pieces, qsizetype count);
    void AppendLog(std::initializer_list<QStringView> pieces) { AppendLog(pieces.begin(), static_cast<qsizetype>(pieces.size())); }
    bool GetLocations();
    void OpenConnection(const QString& pDatabaseFilePathName);
    void CloseConnection();
    // The connection text for one of the company databases of xCompanies (found again when the
    // list is empty); any other name, the request-log database's included, is a run-time error
    // "Unknown company database: <name>", so that a name sent by a mobile never reaches a
    // connection unchecked. Values are brace-quoted where they need it.
    QString GetConnectionString(const QString& pDatabaseFilePathName);
    // The connection text for the request-log database (cLogDatabaseName), for the object's own
    // log and discovery members and the credentials command.
    QString GetLogConnectionString() const;
    bool GetCompanyList();
    QString GetAllowedLocations() const;
    QString GetAllowedCompanies(const QString& pMobileNo) const;
    QString ReadFromTextFile(const QString& pFilePathName);
    QString WriteTextFile(const QString& pFilePathName, const QString& pText);
    bool GetSettings();
    bool SaveSettings();
    bool IsIPBlocked(const QString& pIPAddress) const;
    void SetSelectedLocations(const platform::JsonArray& pJSONArray);
    platform::JsonArray SelectedLocations() const;
    void SetAllowedMobiles(const platform::JsonArray& pJSONArray);
    platform::JsonArray AllowedMobiles() const;
    QString ckArrayToString(const platform::JsonArray& pJSONArray, const QString& pDelimiter) const;
    void AppendStringTockArray(const QString& pString, const QString& pDelimiter, platform::JsonArray& pJSONArray) const;
    bool IsFolderAllowed(const platform::JsonObject& pJSONObject);
    bool CheckLogData();
    qint32 InsertRequest(const QString& pIPAddress, const QString& pRequestJSON);
    // The same for a request already parsed by the caller (its text is not parsed again). With
    // `pReplyFollows`, the request is being handled and its reply comes through UpdateRequest:
    // it waits for RequestHandled, so that it reaches the table in one row with its reply.
    qint32 InsertRequest(const QString& pIPAddress, const QString& pRequestJSON, const platform::JsonObject& pParsed,
                         bool pReplyFollows = false);
    // The handling of a request logged with `pReplyFollows` has ended, with its reply logged or
    // without one: it may move into the table.
    void RequestHandled(qint32 pRequestID);
    void UpdateRequest(qint32 pRequestID, const QString& pResponseJSON);
    // The same for a reply in UTF-8 as the engine gives it (clsClient::Answer): its bytes are
    // kept as they are until they reach the table.
    void UpdateRequestUtf8(qint32 pRequestID, const QByteArray& pResponseUtf8);
    // The request log through a journal file (the server's way): from now on InsertRequest and
    // UpdateRequest append a record to the file at `path` and FlushRequestLog moves what it
    // holds into the table in one transaction. What an earlier run left there is moved first.
    // False, with an event line, when the file cannot be used: the rows then go straight to
    // the table as before. The file is put on the disk, and its records moved into the table,
    // on threads of their own (see FlushRequestLog), so that no connection waits for the disk.
    bool OpenRequestJournal(const QString& path);
    // The same for a journal this program has taken already (RequestJournal::Take).
    bool OpenRequestJournal(std::unique_ptr<RequestJournal> taken);
    bool RequestLogPending() const { return m_journal && m_journal->Pending(); }
    // Moves the journal's records into the table, on the request log's own thread, and waits
    // until that is done (after a move under way). A failure is an event line; the records
    // stay for the next try.
    void FlushRequestLog();
    // The same without waiting: RequestLogMoved tells, after the move's event lines, how it
    // ended. Nothing when a move is under way already.
    void StartRequestLogMove();
    void GetLogData(const QDate& pStartDate, const QDate& pLastDate);
    QString GetRequestAndResponse(qint32 pRequestID);
    void Sort(qint16& pCol);
    void SetFilter(const QString& pFilterText);
    // The same with the terms one per column, as typed: a "|" inside a term is part of it.
    void SetFilter(const QStringList& pTerms);
    qint32 xAryCopy(const platform::XArrayDB& pSourceArray, platform::XArrayDB& pTargetArray, qint32 pStartRow, qint32 pNoOfRows) const;
    bool GetSQLServerDatabasePassword();

    // Company-database connections kept open between requests, a few per connection text. A
    // request takes one (null when none is kept) and gives it back when done; one that is not
    // ready for another request is closed instead. All are closed when the company list, the
    // credentials or the settings are read again.
    std::unique_ptr<platform::db::Backend> TakeCompanyConnection(const QString& connectionString);
    void KeepCompanyConnection(const QString& connectionString, std::unique_ptr<platform::db::Backend> connection);
    void DropCompanyConnections();
    QVariant GetSaveSetting(qint32 pCallType, const QString& pSection, const QString& pKey, const QVariant& pDefaultValue);

    // The folder of the settings file and of LogFiles.
    QString ProgramFolder() const { return m_programFolder; }
    QString SettingsFilePath() const;
    QString CurrentLogFile() const { return m_logFilePath; }

signals:
    // A message-box request: the handler shows pMsgDescription with the buttons and icon
    // pMsgButton and sets *pCancel to whether the answer equals pCancelButton.
    void Message(const QString& pMsgSource, const QString& pMsgDataField, qint32 pMsgNumber,
                 const QString& pMsgDescription, qint32 pMsgButton, qint32 pCancelButton, bool* pCancel, bool pSetFocus);
    // A status line for the window's event pane; calling it raises it.
    void ShowEvents(const QString& pText);
    void RebindGrid();
    // A move that StartRequestLogMove started has ended: `moved` is false when the table did not
    // take the records, which wait for the next try.
    void RequestLogMoved(bool moved);

private:
    // The copy that moves the request log on the log's own thread: the settings that reach the
    // log database, nothing read again.
    struct LogThreadCopy {};
    clsSetup(const clsSetup& settings, LogThreadCopy);
    void CheckCredentials() const;
    QString ConnectionText(const QString& database) const;
    struct ConnectionTextMade {
        QString database, server, userID, password;  // as stored (encoded)
        QString text;
    };
    mutable ConnectionTextMade m_connectionTextMade;
    void SetDefaultSettings();
    void CloseRecordset();
    // Runs `work` on cnnConnection opened to `databaseName`, then closes the recordset and the
    // connection, whether it ran through or not. The run-time error it stopped with, if any.
    std::optional<platform::RuntimeError> RunOnDatabase(const QString& databaseName, const std::function<void()>& work);
    bool LogTableExists();
    void CreateLogTable();
    void ExecuteLogSQL(const QString& statement);
    bool RowMatchesFilter(qint32 row, const QStringList& terms) const;  // terms one per column
    // Sorts the log rows on show by the sort in force; rows that compare equal keep the order
    // they have among all the rows (m_logOrder).
    void SortLogData();
    // Takes the order of all the rows after a sort: those on show as they now stand, the hidden
    // ones sorted in among them.
    void KeepLogOrder();
    qint64 LogOrderOf(const platform::XArrayDB& rows, int row) const;
    // Gives the row (known by its RequestID) its place among all the rows.
    void SetLogOrder(const platform::XArrayDB& rows, int row, qint64 place);
    // Fills "@pDatabaseName" and "@pLogTableName" of a request-log statement.
    QString LogStatement(const QString& statement) const;
    void RaiseMessage(const QString& description, qint32 number, qint32 button, qint32 cancelButton);

    // The request-log writes run for every request, so they keep one connection of their own
    // open from one call to the next instead of logging in to the server each time; it is
    // dropped after a failure and opened again by the next write.
    void OpenLogWriter();
    bool LogFileStillNamed() const;
    void DropLogWriter();
    // The identity (device and file number) of the embedded log database file, "missing" when
    // the file is gone, "" when the log lives on a SQL Server. A kept connection to a file that
    // was deleted or replaced would write where no one reads again.
    QString LogFileIdentity() const;

    platform::db::Recordset m_recordset;
    // The place of each log row (by its RequestID) among all the rows, on show or hidden, as
    // they would stand without the filter: first the order they were read in, then that of
    // each sort. A filter taken out gives the hidden rows their places back from it.
    QHash<qint64, qint64> m_logOrder;
    platform::db::Connection m_logWriter;
    // The two writes, compiled once for the writer's connection and run with bound values.
    std::unique_ptr<platform::db::PreparedStatement> m_insertRequest;
    std::unique_ptr<platform::db::PreparedStatement> m_updateRequest;
    std::unique_ptr<platform::db::PreparedStatement> m_insertAnswered;  // a request and its reply in one row
    // Whether the first `covered` records waiting are in the table, the mark of their move
    // naming the table's highest row before it; none when the table cannot be asked (said).
    std::optional<bool> MovedAlready(qint64 rowBefore, std::size_t covered);
    // Of the records a start found after the first `covered`, how many are in the table by moves
    // whose marks went with the damage of the journal: the rows the table ends with; none when
    // the table cannot be asked (said).
    std::optional<std::size_t> MovedPastTheMarks(std::size_t covered);
    // Moves that may have gone through without this program knowing it: those a start finds the
    // marks of in the journal, and one whose COMMIT reported a failure (the commit may have gone
    // through all the same, its answer lost on the way). Until the table tells which went
    // through (SettleTakeOver, before each move until it can), nothing moves: a move then would
    // bring in again what such a move brought.
    struct TakeOver {
        struct Move {
            std::size_t records;  // the first so many records waiting, in the table once it went through
            qint64 rowBefore;     // the table's highest row before it
        };
        std::vector<Move> moves;  // oldest first
        std::size_t records = 0;  // requests and replies a start found (0: none, the move is this run's)
        bool damaged = false;     // the journal the start found was damaged: marks may be lost with it
        bool pending = false;
    };
    TakeOver m_takeOver;
    // Leaves out of the journal what those moves brought into the table; false (said) when the
    // table cannot tell yet.
    bool SettleTakeOver();
    // The column whose value the request-log table would refuse ("" when none).
    static QString RefusedColumn(const RequestJournal::Record& request);
    // Whether the journal record brings a row into the table: a request it takes (its reply
    // goes into the same row).
    static bool BringsRow(const RequestJournal::Record& record);
    // True, with the failure said as the table's own refusal would be, when it would refuse
    // the request's row: the row is left out.
    bool Refused(const RequestJournal::Record& request);
    void InsertFailed(const platform::RuntimeError& e);  // the event line of a write the table refused
    void JournalUnusable(const QString& error);  // the event line: the rows go straight to the table
    void JournalFailed(const QString& error);    // the event line: the records wait in memory
    void Journal(RequestJournal::Record record, bool handling = false);  // written and queued
    void UpdateRequest(qint32 pRequestID, RequestJournal::Record reply);  // its text given
    // The records in the journal and not yet in the table, shared with the log's thread.
    std::shared_ptr<JournalQueue> m_journal;
    qint32 m_journalTicket = 0;

    // The request log's own thread, while a journal is open. A copy of this object lives there
    // (LogThreadCopy) and does all the log writer's work: the log writer's connection is the
    // copy's, opened and used on that thread only. What the copy says (event lines, messages)
    // waits for this object's thread, which says it in order (DeliverLogEvents).
    struct LogThread;
    struct LogThreadEnd {
        void operator()(LogThread* logThread) const;
    };
    std::unique_ptr<LogThread, LogThreadEnd> m_logThread;
    void StartLogThread();
    void StopLogThread();
    // Runs `work` on the copy, on the log's thread, and waits for it.
    void RunOnLogThread(const std::function<void(clsSetup&)>& work);
    void DeliverLogEvents();
    // On the log's thread: the records left by the last run that are in the table already
    // leave the journal, the others are moved.
    void TakeOverJournal(const std::vector<RequestJournal::Record>& found, bool damaged);
    // On the log's thread: moves what waits into the table; false when the table did not take it.
    // `again`: the move is made again at once, the journal having failed meanwhile.
    bool MoveRequestLog(bool again = false);
    QString m_logWriterText;
    QString m_logWriterFile;
    mutable QString m_logFileFound;  // where LogFileIdentity last found the file
    mutable QString m_logFileFoundIdentity;
    mutable platform::disk::NameWatch m_logFileFoundWatch;  // looked up again only when stirred
    QString m_programFolder;
    QString m_logFilePath;
    std::vector<std::pair<QString, std::unique_ptr<platform::db::Backend>>> m_companyConnections;
    // The text log, open while m_logFilePath names it.
    std::unique_ptr<QFile> m_logFile;
    quint64 m_logFileDevice = 0;
    quint64 m_logFileNode = 0;
    platform::disk::NameWatch m_logFileWatch;  // its name looked up again only when stirred
    // The time at the head of a line, formatted once for each second.
    QDateTime m_logStampTime;
    QByteArray m_logStamp;  // in the log's text format
    QByteArray m_logLine;   // the bytes of the line being written, its room kept for the next
    bool m_cancel = false;
    // Why the stored credentials could not be read ("" when they could).
    QString m_credentialsError;
};

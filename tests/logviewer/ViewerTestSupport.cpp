/*
 * Builds the viewer's test ground. RequestText forms a mobile's request text. Installation makes a
 * temporary program folder and data folder with one company database and stored credentials, then
 * writes request-log rows through clsSetup with the clock set to each request's times, or runs raw
 * SQL on master.sqlite. MakeWindow, StartWindow and StartActiveWindow create and start a viewer
 * window on such a folder. BoxRecorder hooks message boxes for its lifetime.
 */
#include "ViewerTestSupport.h"

#include "clock/Clock.h"
#include "clsSetup.h"

#include <QDir>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>
#include <stdexcept>

namespace viewertest {

QString RequestText(const QString& action, const QString& mobileNo, const QString& userID, const QString& folderName)
{
    // The password goes in only with a user ID, and the text ends with the <EOF> marker after the
    // brace: RequestText("Login", "123") gives {"Action":"Login","MobileNo":"123"}<EOF>.
    QString text = QStringLiteral("{\"Action\":\"") + action + QStringLiteral("\",\"MobileNo\":\"") + mobileNo + QLatin1Char('"');
    if (!userID.isEmpty())
        text += QStringLiteral(",\"UserID\":\"") + userID + QStringLiteral("\",\"Password\":\"pemo\"");
    if (!folderName.isEmpty())
        text += QStringLiteral(",\"FolderName\":\"") + folderName + QLatin1Char('"');
    return text + QStringLiteral("}<EOF>");
}

Installation::Installation(bool withSettingsFile)
{
    // On a failed temporary folder the constructor returns early, leaving m_ok false and both
    // paths empty.
    if (!m_dir.isValid())
        return;
    m_program = m_dir.path() + QStringLiteral("/CALDERWICK/Corvantis");
    m_data = m_dir.path() + QStringLiteral("/data");
    QDir().mkpath(m_program);
    QDir().mkpath(m_data);
    {
        // The scope ends the CompanyDatabase object's life before the credentials are stored.
        fixtures::CompanyDatabase company(m_data, QStringLiteral("TESTCO"));
        company.AddCompany();
    }
    fixtures::StoreCredentials(m_data);
    if (withSettingsFile)
        fixtures::WriteSettingsFile(m_program);
    // m_ok is set only after every folder and fixture step has run.
    m_ok = true;
}

QList<qint32> Installation::Log(const QList<LoggedRequest>& requests) const
{
    clsSetup setup(m_program);
    if (!setup.CheckLogData())
        throw std::runtime_error("the request-log table could not be made");
    QList<qint32> ids;
    for (const LoggedRequest& request : requests) {
        // The clock is set before each call, so the insert runs at the request's arrival time and
        // the update at its answer time.
        platform::Clock::Set(request.requested);
        const qint32 id = setup.InsertRequest(request.ipAddress, request.requestJSON);
        if (id < 0)
            throw std::runtime_error("a request could not be logged");
        // An invalid responded time skips UpdateRequest, leaving that row without a response.
        if (request.responded.isValid()) {
            platform::Clock::Set(request.responded);
            setup.UpdateRequest(id, request.responseJSON);
        }
        ids << id;
    }
    // Reset is reached only when every request was logged; a throw leaves the clock at the last
    // time set.
    platform::Clock::Reset();
    return ids;
}

void Installation::ExecOnLog(const QString& sql) const
{
    sqlite3* db = nullptr;
    const QByteArray path = QDir(m_data).filePath(QStringLiteral("master.sqlite")).toUtf8();
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        // The handle is closed on failure too, since sqlite3_open can allocate one even when it
        // fails.
        sqlite3_close(db);
        throw std::runtime_error("master.sqlite could not be opened");
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's string, so the exception still
    // carries its text.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(message);
}

std::unique_ptr<frmTessarinMobileLog> MakeWindow(const QString& programFolder, const QString& lockFolder)
{
    LogViewerOptions options;
    options.programFolder = programFolder;
    options.lockFilePath = lockFolder + QStringLiteral("/viewer.lock");
    return std::make_unique<frmTessarinMobileLog>(options);
}

bool StartWindow(frmTessarinMobileLog& window, int timeoutMs)
{
    window.show();
    (void)QTest::qWaitFor([&] { return window.IsStarted() || window.IsUnloaded(); }, timeoutMs);
    return window.IsStarted() && !window.IsUnloaded();
}

bool StartActiveWindow(frmTessarinMobileLog& window)
{
    if (!StartWindow(window)) {
        qWarning(window.IsUnloaded() ? "The window closed at its start." : "The window did not finish its start.");
        return false;
    }
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, kPatienceMs)) {
        qWarning("The window started but did not become the active window.");
        return false;
    }
    return true;
}

QStringList GridColumn(const frmTessarinMobileLog& window, int col)
{
    QStringList texts;
    const QAbstractItemModel* model = window.Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, col), Qt::DisplayRole).toString();
    return texts;
}

BoxRecorder::BoxRecorder()
{
    MsgBox::SetHook([this](const QString& prompt, int style, const QString& title) {
        // The prompt, style and title are appended together, so the three lists share indices.
        texts << prompt;
        styles << style;
        titles << title;
        return MsgBox::DefaultAnswer(style);
    });
}

BoxRecorder::~BoxRecorder()
{
    // Clearing the hook undoes the constructor; copying is deleted, so no copy clears it a second
    // time.
    MsgBox::SetHook({});
}

}  // namespace viewertest

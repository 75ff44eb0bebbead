/*
 * The main window of a server for mobile clients. It builds an event pane and command buttons, and
 * connects the signals of a TCPClient object to its handlers. Startup happens in two stages: the
 * constructor runs Form_Load (tables, settings object, one-copy lock, folder check, journal
 * claim), and the first show queues Form_Activate, which reads the settings, opens the request
 * journal, fetches app versions and may start work. Event lines collect in m_paneText and reach
 * the widget in batches, and they also go to the settings object's text log. Closing runs through
 * CloseForm or closeEvent, which run Form_QueryUnload and Form_Unload once each; m_unloaded is the
 * guard that later handlers test.
 */
#include "frmTessarinMobileClient.h"

#include "HandlingScope.h"
#include "ServerText.h"
#include "MsgBox.h"
#include "PressedByEnter.h"
#include "clsClient.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "process/OneCopyLock.h"
#include "store/UserSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEvent>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <limits>

#if CORVANTIS_HAVE_SETUP_DIALOG
#include "frmMobileClientSetup.h"
#endif

#ifndef CORVANTIS_VERSION
// Used when the build gives no version. Form_Activate splits it on dots and appends it to the
// window title, so "1.0.0" adds " (1.0.0)".
#define CORVANTIS_VERSION "1.0.0"
#endif

using platform::RuntimeError;
using namespace server_text;

// The host that CalderwickURL falls back to when neither a full URL nor a host is stored in the
// settings.
const QString frmTessarinMobileClient::kDefaultCalderwickHost = QStringLiteral("calderwick.com");

namespace {

// What the program's messages call it.
const QString kProgramName = QStringLiteral("Tessarin Mobile Client");

qint64 EnvNumber(const char* name, qint64 fallback)
{
    bool ok = false;
    // The text is trimmed before parsing, so " 5000 " reads as 5000.
    const qint64 value = qEnvironmentVariable(name).trimmed().toLongLong(&ok);
    // Only a positive number replaces the fallback: an unset variable, "abc", "0" or "-1" all
    // return the fallback.
    return ok && value > 0 ? value : fallback;
}

// A time in milliseconds; one too long for the timers is the longest they take.
int EnvMilliseconds(const char* name, int fallback)
{
    // For example, a value of 3000000000 comes back as 2147483647.
    return static_cast<int>(std::min<qint64>(EnvNumber(name, fallback), std::numeric_limits<int>::max()));
}

// The pane shows one block per line of its text, lines being ended by CR LF only: any other
// line break inside an event text stays inside its line.
QString PaneDisplay(const QString& text)
{
    QString display = text;
    // CR LF pairs are marked with a placeholder first, so that the lone CR and LF replaced next
    // are only those that stand outside a pair. The placeholder then becomes the widget's block
    // break. For example, "a\r\nb\nc" becomes "a", then "b" and "c" kept on one block with a line
    // separator between them.
    display.replace(kCrLf, QStringLiteral("\x01"));
    display.replace(QLatin1Char('\r'), QChar::LineSeparator);
    display.replace(QLatin1Char('\n'), QChar::LineSeparator);
    display.replace(QLatin1Char('\x01'), QLatin1Char('\n'));
    return display;
}

}  // namespace

// Each limit starts at the default that ServerLimits gives it, and only a positive environment
// value replaces it. The two timeouts are clamped to the int range that the timers accept.
ServerLimits ServerLimits::FromEnvironment()
{
    ServerLimits limits;
    limits.nMaxRequestBytes = EnvNumber("CORVANTIS_MAX_REQUEST_BYTES", limits.nMaxRequestBytes);
    limits.nMaxPendingBytes = EnvNumber("CORVANTIS_MAX_PENDING_BYTES", limits.nMaxPendingBytes);
    limits.nMaxUnsentBytes = EnvNumber("CORVANTIS_MAX_UNSENT_BYTES", limits.nMaxUnsentBytes);
    limits.nReceiveTimeoutMs = EnvMilliseconds("CORVANTIS_RECEIVE_TIMEOUT_MS", limits.nReceiveTimeoutMs);
    limits.nVersionTimeoutMs = EnvMilliseconds("CORVANTIS_VERSION_TIMEOUT_MS", limits.nVersionTimeoutMs);
    return limits;
}


// --- load --------------------------------------------------------------------------------

frmTessarinMobileClient::frmTessarinMobileClient(const Options& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_limits(ServerLimits::FromEnvironment())
{
    // Options left empty are filled from the running process: its folder, its arguments without
    // the program path (mid(1)), and a lock path derived from a fixed name.
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = QCoreApplication::applicationDirPath();
    if (m_options.arguments.isEmpty())
        m_options.arguments = QCoreApplication::arguments().mid(1);
    if (m_options.lockFilePath.isEmpty())
        m_options.lockFilePath = platform::OneCopyLockPath(QStringLiteral("TessarinMobileClient"));
    // The controls must exist before Form_Load, which hides the test button and may close the
    // window straight away.
    BuildControls();
    // Created before Form_Load because a refusal in Form_Load reaches Form_Unload through
    // CloseForm, and Form_Unload stops this timer.
    m_requestLogTimer = new QTimer(this);
    m_requestLogTimer->setSingleShot(true);
    connect(m_requestLogTimer, &QTimer::timeout, this, &frmTessarinMobileClient::FlushRequestLog);
    Form_Load();
}

frmTessarinMobileClient::~frmTessarinMobileClient()
{
    // A window that was never closed still releases its connections, its journal and its one-copy
    // lock here.
    if (!m_unloaded) {
        m_queryUnloadDone = true;  // a window destroyed without closing logs nothing more
        Form_Unload();
    }
}

void frmTessarinMobileClient::BuildControls()
{
    setWindowTitle(QStringLiteral("Tessarin Mobile SQL Client"));
    QFont font(QStringLiteral("Tahoma"));
    setFont(font);

    m_text0 = new QPlainTextEdit(this);
    m_text0->setObjectName(QStringLiteral("Text0"));
    m_text0->setReadOnly(true);
    m_text0->setToolTip(QStringLiteral("Display Progress of communication with server for mobiles."));
    m_text0->setLineWrapMode(QPlainTextEdit::NoWrap);

    // The array index is the command number that cmdCommand_Click switches on: 0 Exit, 1 start
    // work, 2 stop work, 3 settings.
    const QString captions[4] = {QStringLiteral("Exit"), QStringLiteral("Login to Server"),
                                 QStringLiteral("Logout from Server"), QStringLiteral("Change Setting")};
    const QString tips[4] = {QStringLiteral("Click to Exit from Application."), QStringLiteral("Click to Login to Server."),
                             QStringLiteral("Click to Logout from Server."), QStringLiteral("Click to Change Setting.")};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_cmdCommand[i] = new QPushButton(captions[i], this);
        m_cmdCommand[i]->setObjectName(QStringLiteral("cmdCommand%1").arg(i));
        m_cmdCommand[i]->setToolTip(tips[i]);
        // The index is captured by value, so each button passes its own number.
        connect(m_cmdCommand[i], &QPushButton::clicked, this, [this, i] { cmdCommand_Click(static_cast<qint16>(i)); });
        PressedByEnter(m_cmdCommand[i]);
    }
    m_testCommand = new QPushButton(QStringLiteral("Testing Command"), this);
    m_testCommand->setObjectName(QStringLiteral("TestCommand"));
    PressedByEnter(m_testCommand);
    connect(m_testCommand, &QPushButton::clicked, this, &frmTessarinMobileClient::TestCommand_Click);

    // The visual order differs from the index order: Exit sits alone at the right, after the
    // stretch.
    buttons->addWidget(m_cmdCommand[1]);
    buttons->addWidget(m_cmdCommand[2]);
    buttons->addWidget(m_cmdCommand[3]);
    buttons->addWidget(m_testCommand);
    buttons->addStretch();
    buttons->addWidget(m_cmdCommand[0]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text0, 1);
    layout->addLayout(buttons);
    resize(820, 480);

    // Tab meets the buttons as they stand, left to right: Exit, at the far right, comes last
    // and is not the one a user tabbing past the pane lands on.
    QWidget* const order[] = {m_text0, m_cmdCommand[1], m_cmdCommand[2], m_cmdCommand[3], m_testCommand,
                              m_cmdCommand[0]};
    // Each pair links one widget to the next, giving five links for the six widgets.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_tcp = new TCPClient(this);
    m_tcp->setObjectName(QStringLiteral("TCPClient"));
    connect(m_tcp, &TCPClient::ConnectionRequest, this, &frmTessarinMobileClient::TCPClient_ConnectionRequest);
    connect(m_tcp, &TCPClient::DataArrival, this, &frmTessarinMobileClient::TCPClient_DataArrival);
    connect(m_tcp, &TCPClient::SendComplete, this, &frmTessarinMobileClient::TCPClient_SendComplete);
    // Sending uses the same timeout as receiving; a send that stalls past it raises SendStalled.
    m_tcp->SetSendTimeout(m_limits.nReceiveTimeoutMs);
    connect(m_tcp, &TCPClient::SendStalled, this, &frmTessarinMobileClient::TCPClient_SendStalled);
    m_tcp->SetUnsentLimit(m_limits.nMaxUnsentBytes);
    connect(m_tcp, &TCPClient::ReadingHeld, this, &frmTessarinMobileClient::TCPClient_ReadingHeld);
    connect(m_tcp, &TCPClient::ReadingResumed, this, &frmTessarinMobileClient::TCPClient_ReadingResumed);
    // The close handler runs inside a HandlingScope for this form, unlike the directly connected
    // handlers around it.
    connect(m_tcp, &TCPClient::CloseEvent, this, [this](qint16 index) {
        HandlingScope scope(this);
        TCPClient_Close(index);
    });
    connect(m_tcp, &TCPClient::Error, this, &frmTessarinMobileClient::TCPClient_Error);
    connect(m_tcp, &TCPClient::Connected, this, &frmTessarinMobileClient::TCPClient_Connect);
    connect(m_tcp, &TCPClient::AcceptError, this, [this](const QString& description) {
        ShowEvent(QStringLiteral("Unable to accept connection. Message : ") + description
                  + QStringLiteral(" Accepting paused until a descriptor is free."));
    });
}

QPushButton* frmTessarinMobileClient::Command(int index) const
{
    // An index outside 0 to 3 returns null instead of reading past the array.
    return index >= 0 && index < 4 ? m_cmdCommand[index] : nullptr;
}

void frmTessarinMobileClient::Form_Load()
{
    // The tables and the settings object come first: the refusals below close a window that
    // has them.
    m_ownMobiles.ReDim(0, -1, 0, 4);
    // Until ApplySettings points xMobiles at the settings object's table, it points at this form's
    // own empty table.
    xMobiles = &m_ownMobiles;
    xLoginSessions.ReDim(0, -1, 0, 2);
    try {
        // If the settings object cannot be built, startup ends with exit code 1. Setup then stays
        // null, which is why later code tests it.
        Setup = std::make_unique<clsSetup>(m_options.programFolder);
    } catch (const RuntimeError& e) {
        ReportFailure(QStringLiteral("Form_Load"), e.Number(), e.Description());
        CloseForm(1);
        return;
    }
    connect(Setup.get(), &clsSetup::Message, this, &frmTessarinMobileClient::Setup_Message);
    connect(Setup.get(), &clsSetup::ShowEvents, this, &frmTessarinMobileClient::Setup_ShowEvents);
    connect(Setup.get(), &clsSetup::RequestLogMoved, this, &frmTessarinMobileClient::RequestLogMoved);

    // One running copy per account, whatever its folder. A lock that cannot be made, or a place
    // that is not the account's own, is no running copy, and is not called one.
    QString refusal;
    bool running = false;
    // running separates another copy holding the lock (shown as a warning) from a lock that could
    // not be made at all (shown as critical). Either way the exit code is 1.
    m_instanceLock = platform::TakeOneCopyLock(kProgramName, m_options.lockFilePath, &refusal, &running);
    if (!m_instanceLock) {
        ShowMessage(refusal, running ? MsgBox::vbExclamation : MsgBox::vbCritical, Caption());
        CloseForm(1);
        return;
    }

    // The folder check is skipped when the program runs from the IDE.
    if (!IsExecutingFromIDE()) {
        const QString literal = QStringLiteral("CALDERWICK/Corvantis");
        const QString folder = QDir::fromNativeSeparators(m_options.programFolder);
        // The path, with forward slashes, must end with the fixed two-folder suffix. Case is
        // ignored, so a lower-case folder of the same name passes.
        if (folder.right(literal.size()).toUpper() != literal.toUpper()) {
            ShowMessage(QStringLiteral("Application must be in CALDERWICK\\Corvantis Folder."), MsgBox::vbExclamation,
                        QString());
            CloseForm(1);
            return;
        }
    }

    // One running copy per installation, whatever its lock: a copy that another lock folder let
    // start finds the installation's journal held. Taken now and kept until the start opens it,
    // so that no copy that starts meanwhile takes it either. Any other failure of the journal is
    // said in the text log when the start opens it.
    auto journal = std::make_unique<RequestJournal>();
    QString journalError;
    bool journalInUse = false;
    // A successful Take keeps the journal for Form_Activate. A failure with no other holder is not
    // a refusal: startup continues, and the journal is opened by path later.
    if (journal->Take(JournalPath(), &journalError, &journalInUse)) {
        m_takenJournal = std::move(journal);
    } else if (journalInUse) {
        ShowMessage(platform::AlreadyRunning(kProgramName), MsgBox::vbExclamation, Caption());
        CloseForm(1);
        return;
    }

    m_firstActivationDone = false;
    m_testCommand->setVisible(IsExecutingFromIDE());
    m_testingMode = IsExecutingFromIDE();
    // The arguments are joined with spaces and searched as one string, so "/testmode" in any case
    // turns testing mode on.
    if (m_options.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("/TestMode"), Qt::CaseInsensitive))
        m_testingMode = true;
}

// --- activation ----------------------------------------------------------------------------

void frmTessarinMobileClient::showEvent(QShowEvent* event)
{
    // Each show schedules a pane sync, because SyncPane drops the incremental updates made while
    // the window is hidden.
    QWidget::showEvent(event);
    SchedulePaneSync();
    // The call is queued so that Form_Activate runs after the window is on screen. Form_Activate
    // repeats the guard, so extra queued calls from repeated shows return at once.
    if (!m_firstActivationDone && !m_activating && !m_unloaded)
        QMetaObject::invokeMethod(this, &frmTessarinMobileClient::Form_Activate, Qt::QueuedConnection);
}

QString frmTessarinMobileClient::Caption() const
{
    return windowTitle();
}

QString frmTessarinMobileClient::JournalPath() const
{
    // Needs Setup, which exists whenever Form_Load got past its first refusal.
    return Setup->ProgramFolder() + QStringLiteral("/RequestLog.journal");
}

void frmTessarinMobileClient::Form_Activate()
{
    // m_activating blocks a nested run started while a message box of this run is open.
    if (m_firstActivationDone || m_activating || m_unloaded)
        return;
    m_activating = true;
    bool ok = false;
    try {
        // Each part goes through toInt, and a part that fails to parse gives 0. For example,
        // "1.02.3-beta" gives "1.2.0", and "1.0" gives "1.0.0".
        const QStringList parts = QStringLiteral(CORVANTIS_VERSION).split(QLatin1Char('.'));
        const QString version = QStringLiteral("%1.%2.%3")
                                    .arg(parts.value(0).toInt())
                                    .arg(parts.value(1).toInt())
                                    .arg(parts.value(2).toInt());
        // Compared without case, so a title that already shows the version is not extended a
        // second time.
        if (!windowTitle().contains(version, Qt::CaseInsensitive))
            setWindowTitle(windowTitle() + QStringLiteral(" (") + version + QLatin1Char(')'));

        // A stored value read through TextIsTrue, with "False" as the value when none is stored.
        m_lIsCalderwickSecuredURL = TextIsTrue(platform::store::GetSetting(
            QStringLiteral("Tessarin"), QStringLiteral("frmMain"), QStringLiteral("IsCalderwickSecuredURL"),
            QStringLiteral("False")));

        // Each step can fail, or the window can close while it runs (for example, from a box it
        // shows). Either case ends startup with exit code 1.
        if (!Setup->GetSettings() || m_unloaded) {
            CloseForm(1);
        } else if (!Setup->GetCompanyList() || m_unloaded) {
            CloseForm(1);
        } else if (!Setup->CheckLogData() || m_unloaded) {
            CloseForm(1);
        } else {
            ApplySettings();
            // Rows a run that stopped short left in the journal reach the table before new ones.
            // The text log is named by now (ApplySettings), so that what the move says, and any
            // failure of it, reaches it as well as the pane.
            if (m_takenJournal)
                Setup->OpenRequestJournal(std::move(m_takenJournal));
            else
                Setup->OpenRequestJournal(JournalPath());
            // Rows that the journal move could not place are tried again after kRequestLogRetry.
            ScheduleRequestLogFlush(kRequestLogRetry);  // what the table did not take then
            // These values stand unless GetMobileAppVersions changes them; if either ends up
            // empty, startup is refused.
            cAndroidVersion = QStringLiteral("2.1.2");
            cIOSVersion = QStringLiteral("2.1.2");
            GetMobileAppVersions();
            if (m_unloaded) {
                // closed while the version file was on its way
            } else if (!cAndroidVersion.isEmpty() && !cIOSVersion.isEmpty()) {
                // Auto-start takes the same path as clicking the start button.
                if (Setup->lAutoStart) {
                    cmdCommand_Click(1);
                    // Minimised once work has started; a listening mode that could not listen
                    // leaves the window in view, its event pane saying why.
                    if (!m_unloaded && (!Setup->lStaticIP || m_tcp->IsListening()))
                        showMinimized();
                }
                // ok is true only for a window that is still open. StartupFinished carries that
                // result.
                m_firstActivationDone = true;
                ok = !m_unloaded;
            } else {
                ShowMessage(QStringLiteral("Unable to get mobile app version.") + kCrLf
                                + QStringLiteral("Please call support team."),
                            MsgBox::vbExclamation, Caption());
                CloseForm(1);
            }
        }
    } catch (const RuntimeError& e) {
        // After an exception, activation counts as done, so a later show does not run startup
        // again.
        m_firstActivationDone = true;
        ReportFailure(QStringLiteral("Form_Activate"), e.Number(), e.Description());
        ok = !m_unloaded;
    } catch (const std::exception& e) {
        m_firstActivationDone = true;
        ReportFailure(QStringLiteral("Form_Activate"), 0, QString::fromLocal8Bit(e.what()));
        ok = !m_unloaded;
    }
    m_activating = false;
    emit StartupFinished(ok);
}

void frmTessarinMobileClient::ApplySettings()
{
    // From here on, the mobile table is the one that the settings object loaded.
    xMobiles = &Setup->xMobiles;
    EnableCommands();
    SetModeCaptions();
    // With no settings found, only the buttons and their captions change.
    if (!Setup->lSettingFound)
        return;
    if (Setup->lConnectionParemeterChanged) {
        if (IsWorking()) {
            ShowMessage(QStringLiteral("Configuration parameter has changed. Now it will close all active connection."),
                        MsgBox::vbExclamation, Caption());
            // Work stops the way it was started: the listener with its connections, or the relay
            // connections. Nothing goes on under the old address or port.
            if (m_tcp->IsListening())
                StopAccepting(false);
            else
                LogoutFromServer(false);
            // Runs after the listener or relay has stopped, so that no new connection arrives
            // between the two steps.
            CloseAllConnections();
        }
        // The change has been applied; a later return from the dialog without a new change
        // must not close the connections again.
        Setup->lConnectionParemeterChanged = false;
    }
    Setup->LogEvents();
}

void frmTessarinMobileClient::EnableCommands()
{
    // Start and stop need settings; Exit and the settings dialog stay enabled either way.
    m_cmdCommand[1]->setEnabled(Setup->lSettingFound);
    m_cmdCommand[2]->setEnabled(Setup->lSettingFound);
}

void frmTessarinMobileClient::SetModeCaptions()
{
    // A static IP means this program listens for mobiles. Otherwise it logs in to a server, and
    // the same two buttons are captioned for that mode.
    if (Setup->lStaticIP) {
        m_cmdCommand[1]->setText(QStringLiteral("Start Accepting"));
        m_cmdCommand[1]->setToolTip(QStringLiteral("Click to Start Accepting incoming connection."));
        m_cmdCommand[2]->setText(QStringLiteral("Stop Accepting"));
        m_cmdCommand[2]->setToolTip(QStringLiteral("Click to Stop Accepting incoming connection."));
    } else {
        m_cmdCommand[1]->setText(QStringLiteral("Login to Server"));
        m_cmdCommand[1]->setToolTip(QStringLiteral("Click to Login to Server."));
        m_cmdCommand[2]->setText(QStringLiteral("Logout from Server"));
        m_cmdCommand[2]->setToolTip(QStringLiteral("Click to Logout from Server."));
    }
}

// --- commands ------------------------------------------------------------------------------

void frmTessarinMobileClient::cmdCommand_Click(qint16 Index)
{
    // Clicks queued before the window unloaded are ignored.
    if (m_unloaded)
        return;
    try {
        switch (Index) {
        case 0: {
            const int answer = ShowMessage(QStringLiteral("Exiting from Application will close all active connection.")
                                               + kCrLf + QStringLiteral("Really you want to continue."),
                                           MsgBox::vbYesNo + MsgBox::vbQuestion + MsgBox::vbDefaultButton2, QString());
            // Any answer other than No continues. The second check covers a window that closed
            // while the box was open.
            if (answer != MsgBox::vbNo && !m_unloaded) {
                // Set before the stop, so that a close event arriving meanwhile is ignored, as
                // closeEvent does while exiting.
                m_exiting = true;
                // Stopping reuses command 2, which calls StopWork with ask set to true.
                cmdCommand_Click(2);
                CloseForm(0);
            }
            break;
        }
        case 1:
            if (Setup->lStaticIP)
                StartAccepting();
            else
                LoginToServer(QString());
            break;
        case 2:
            StopWork(true);
            break;
        case 3: {
#if CORVANTIS_HAVE_SETUP_DIALOG
            m_dialogOpen = true;
            // Cleared before the dialog opens, so the loop below replays only registrations made
            // while it was open.
            m_registeredWhileDialogOpen.clear();
            {
                // The dialog lives in its own block, so it is destroyed before the registrations
                // are replayed over whatever it saved.
                frmMobileClientSetup dialog(Setup.get(), this);
                dialog.exec();
            }
            m_dialogOpen = false;
#endif
            // The dialog edited lists it had copied before these IMEI numbers were registered;
            // whatever it saved, the registrations stand.
            for (auto it = m_registeredWhileDialogOpen.constBegin(); it != m_registeredWhileDialogOpen.constEnd(); ++it)
                RegisterIMEINo(it.key(), it.value());
            m_registeredWhileDialogOpen.clear();
            // Picks up what the dialog saved. For example, a changed connection parameter closes
            // the active connections in ApplySettings.
            if (!m_unloaded)
                ApplySettings();
            break;
        }
        default:
            break;
        }
    } catch (const RuntimeError& e) {
        ReportFailure(QStringLiteral("cmdCommand_Click"), e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportFailure(QStringLiteral("cmdCommand_Click"), 0, QString::fromLocal8Bit(e.what()));
    }
}

void frmTessarinMobileClient::StopWork(bool ask)
{
    // A running listener is stopped even if the mode is no longer static, so switching modes does
    // not leave it accepting.
    if (m_tcp->IsListening() || Setup->lStaticIP)
        StopAccepting(ask);
    else
        LogoutFromServer(ask);
}

void frmTessarinMobileClient::CloseFromOutside()
{
    // A second call, or a call after unloading, does nothing.
    if (m_unloaded || m_closingFromOutside)
        return;
    // While this flag is set, ShowMessage writes to the pane and returns default answers, so
    // closing never waits for a user.
    m_closingFromOutside = true;
    m_exiting = true;
    try {
        StopWork(false);
    } catch (const RuntimeError& e) {
        ReportFailure(QStringLiteral("CloseFromOutside"), e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportFailure(QStringLiteral("CloseFromOutside"), 0, QString::fromLocal8Bit(e.what()));
    }
    // The program is ended by another one (a service manager, the terminal), as the Task
    // Manager ends it on Windows.
    CloseForm(0, vbAppTaskManager);
}

void frmTessarinMobileClient::TestCommand_Click()
{
    try {
        // Runs one dashboard request with fixed test values through a local clsClient, with no
        // network involved.
        clsClient client;
        client.lTestingMode = m_testingMode;
        client.Setup = Setup.get();
        const QString request = MakeJsonText(
            {QStringLiteral("Action"), QStringLiteral("DashBoard"), QStringLiteral("MobileNo"), m_options.testMobileNo,
             QStringLiteral("IMEINo"), QStringLiteral("1234567890"), QStringLiteral("UserID"), QStringLiteral("pemo"),
             QStringLiteral("Password"), QStringLiteral("pemo"), QStringLiteral("FolderName"), m_options.testFolderName,
             QStringLiteral("StartDate"), QStringLiteral("1899-12-30"), QStringLiteral("LastDate"),
             QStringLiteral("1899-12-30"), QStringLiteral("BranchCode"), QString(), QStringLiteral("StoreCode"),
             QString()});
        platform::JsonObject object;
        object.Load(request);
        // The reply is loaded into the same object after the request, and the combined JSON is
        // emitted.
        object.Load(client.GetData(object));
        const QString emitted = object.Emit(false);
        m_paneText = emitted;
        // The break count is set to match the new text, so that ShowEvent's trimming stays correct
        // after the pane text is replaced.
        m_paneBreaks = emitted.count(kCrLf);
        m_paneRebuild = true;
        SyncPane();
        // The result is also put on the clipboard for inspection.
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(emitted);
    } catch (const RuntimeError& e) {
        ReportFailure(QStringLiteral("TestCommand_Click"), e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportFailure(QStringLiteral("TestCommand_Click"), 0, QString::fromLocal8Bit(e.what()));
    }
}

// --- event pane ----------------------------------------------------------------------------

void frmTessarinMobileClient::ShowEvent(const QString& text)
{
    try {
        // Keeps the pane at about 100 lines. Once the break count passes 100, each new event drops
        // the oldest line, up to its first CR LF. At 101 breaks, one line goes before the new one
        // is added. m_paneDrop tells SyncPane how many widget blocks to delete.
        if (!m_paneText.isEmpty() && m_paneBreaks > 100) {
            const qsizetype end = m_paneText.indexOf(kCrLf);
            m_paneText.remove(0, end + 2);
            --m_paneBreaks;
            ++m_paneDrop;
        }
        m_paneText += text + kCrLf;
        // The count includes CR LF pairs inside the text, so a three-line event adds 3 to the
        // count.
        m_paneBreaks += text.count(kCrLf) + 1;
        // The widget form of the line, held until the next SyncPane appends it.
        m_paneAppend += PaneDisplay(text) + QLatin1Char('\n');
        SchedulePaneSync();
    } catch (...) {
        // the pane never stops its caller; the line still goes to the text log
    }
    // Setup is null until Form_Load creates it, and it stays null if that fails.
    if (Setup)
        Setup->AppendLog(text);
}

// The widget follows the pane's text at most once every 200 ms, not once per line, and not at
// all while the window is minimised or hidden: under load, painting the pane was most of the
// work of an event line.
void frmTessarinMobileClient::SchedulePaneSync()
{
    // Only one sync is pending at a time; lines added before it runs are carried along in
    // m_paneAppend.
    if (m_paneSyncQueued)
        return;
    m_paneSyncQueued = true;
    constexpr qint64 kPaneInterval = 200;
    // With no earlier sync, the full interval counts as elapsed. If the last sync was 70 ms ago,
    // the next one waits 130 ms.
    const qint64 since = m_paneLastSync.isValid() ? m_paneLastSync.elapsed() : kPaneInterval;
    if (since >= kPaneInterval)
        QMetaObject::invokeMethod(this, &frmTessarinMobileClient::SyncPane, Qt::QueuedConnection);
    else
        QTimer::singleShot(kPaneInterval - since, this, &frmTessarinMobileClient::SyncPane);
}

void frmTessarinMobileClient::SyncPane()
{
    m_paneSyncQueued = false;
    m_paneLastSync.start();
    // While the window is not in view, the incremental changes are thrown away and a full rebuild
    // is marked, so the next sync in view sets the whole text from m_paneText.
    if (!isVisible() || isMinimized()) {
        m_paneRebuild = true;
        m_paneDrop = 0;
        m_paneAppend.clear();
        return;
    }
    QTextDocument* document = m_text0->document();
    // The display text ends with a break, which leaves an empty last block; that block is not
    // counted as a line.
    const int widgetLines = document->blockCount() - 1;
    // If the drop would remove every line in the widget, the whole text is set again instead.
    if (m_paneRebuild || m_paneDrop >= widgetLines) {
        m_text0->setPlainText(PaneDisplay(m_paneText));
    } else {
        if (m_paneDrop > 0) {
            QTextCursor first(document);
            first.movePosition(QTextCursor::Start);
            // Selects the first m_paneDrop blocks, including their breaks, and removes them.
            first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, m_paneDrop);
            first.removeSelectedText();
        }
        QTextCursor last(document);
        last.movePosition(QTextCursor::End);
        last.insertText(m_paneAppend);
    }
    m_paneRebuild = false;
    m_paneDrop = 0;
    m_paneAppend.clear();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    // Putting the cursor at the end keeps the newest line in view.
    m_text0->setTextCursor(end);
}

void frmTessarinMobileClient::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring from minimised with a rebuild pending brings the pane up to date; showEvent covers
    // the hidden-to-shown case.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_paneRebuild)
        SchedulePaneSync();
}

QString frmTessarinMobileClient::PaneText() const
{
    return m_paneText;
}

// --- messages ------------------------------------------------------------------------------

int frmTessarinMobileClient::ShowMessage(const QString& prompt, int style, const QString& title)
{
    // No box is shown while a handler is running or while an outside close is in progress. The
    // prompt goes to the pane and the text log, and the style's default answer is returned.
    if (m_handlingDepth > 0 || m_closingFromOutside) {
        ShowEvent(prompt);
        return MsgBox::DefaultAnswer(style);
    }
    // Where no one can answer a box, it is written to the event pane and the text log as well
    // and answered at once with its default button.
    if (MsgBox::Unattended())
        ShowEvent(QStringLiteral("Message box: ") + prompt);
    return MsgBox::Show(this, prompt, style, title);
}

void frmTessarinMobileClient::ReportFailure(const QString& where, long number, const QString& description)
{
    // For example, number 5, description "x" and where "Form_Load" give "Error No.5 - x
    // (Form_Load)".
    const QString text = QStringLiteral("Error No.") + QString::number(number) + QStringLiteral(" - ") + description
                         + QStringLiteral(" (") + where + QLatin1Char(')');
    if (Setup)
        Setup->AppendLog(text);
    ShowMessage(text, MsgBox::vbCritical, Caption());
}

void frmTessarinMobileClient::Setup_Message(const QString& pMsgSource, const QString& pMsgDataField, qint32 pMsgNumber,
                                            const QString& pMsgDescription, qint32 pMsgButton, qint32 pCancelButton,
                                            bool* pCancel, bool pSetFocus)
{
    Q_UNUSED(pMsgSource);
    Q_UNUSED(pMsgDataField);
    Q_UNUSED(pMsgNumber);
    Q_UNUSED(pSetFocus);
    const int answer = ShowMessage(pMsgDescription, pMsgButton, Caption());
    // The caller is told to cancel only when the answer equals the cancel button it named.
    if (pCancel)
        *pCancel = answer == pCancelButton;
}

void frmTessarinMobileClient::Setup_ShowEvents(const QString& pText)
{
    ShowEvent(pText);
}

// --- closing -------------------------------------------------------------------------------

void frmTessarinMobileClient::CloseForm(int exitCode, UnloadMode mode)
{
    // Runs once; later calls do nothing.
    if (m_unloaded)
        return;
    // A zero code leaves any code set earlier in place, so a failure code is not overwritten by a
    // plain close.
    if (exitCode != 0)
        m_exitCode = exitCode;
    // The unload-mode log and the settings save come before Form_Unload releases everything.
    if (!m_queryUnloadDone)
        Form_QueryUnload(mode);
    Form_Unload();
    // The window is hidden only after unloading, and Unloaded then reports the exit code.
    hide();
    emit Unloaded(m_exitCode);
}

void frmTessarinMobileClient::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded && m_exiting) {
        // The program is ending already (Exit, a stop signal, or the close box before): it ends
        // when the replies have gone out.
        event->ignore();
        return;
    }
    if (!m_unloaded) {
        // The close box ends the program as Exit does, without its question: work stops (no
        // further connection or request is taken), and the replies already written go out first.
        m_exiting = true;
        try {
            StopWork(false);
        } catch (const RuntimeError& e) {
            ReportFailure(QStringLiteral("Form_QueryUnload"), e.Number(), e.Description());
        } catch (const std::exception& e) {
            ReportFailure(QStringLiteral("Form_QueryUnload"), 0, QString::fromLocal8Bit(e.what()));
        }
    }
    // Also covers a close box used during exit, once work has stopped without unloading the form.
    if (!m_unloaded) {
        if (!m_queryUnloadDone)
            Form_QueryUnload(event->spontaneous() ? vbFormControlMenu : vbFormCode);
        Form_Unload();
        emit Unloaded(m_exitCode);
    }
    event->accept();
}

void frmTessarinMobileClient::Form_QueryUnload(int UnloadMode)
{
    // Set first, so the destructor and later close paths do not run it again, even when Setup is
    // null.
    m_queryUnloadDone = true;
    if (!Setup)
        return;
    // Changed settings are saved before the form unloads.
    if (Setup->lSettingChanged) {
        ShowMessage(QStringLiteral("Mobile IMEI No. has changed.") + kCrLf + QStringLiteral("It will save setting again."),
                    MsgBox::vbInformation, Caption());
        Setup->SaveSettings();
    }
    static const char* const kModes[] = {
        "The user chose the Close command from the Control menu on the form.",
        "The Unload statement is invoked from code.",
        "The current Microsoft Windows operating environment session is ending.",
        "The Microsoft Windows Task Manager is closing the application.",
        "An MDI child form is closing because the MDI form is closing.",
        "A form is closing because its owner is closing.",
    };
    // Only modes 0 to 5 have a text; any other mode logs an empty description.
    const QString text = UnloadMode >= 0 && UnloadMode <= 5 ? QString::fromLatin1(kModes[UnloadMode]) : QString();
    Setup->AppendLog(QStringLiteral("Form is unloading by method : ") + text);
}

void frmTessarinMobileClient::ScheduleRequestLogFlush(int delayMs)
{
    // A timer that is already running is not restarted, so an earlier deadline stands.
    if (Setup && Setup->RequestLogPending() && !m_requestLogTimer->isActive())
        m_requestLogTimer->start(delayMs);
}

void frmTessarinMobileClient::FlushRequestLog()
{
    // While a handler is running, the move is put off by kRequestLogDelay and tried again.
    if (m_handlingDepth > 0) {
        m_requestLogTimer->start(kRequestLogDelay);
        return;
    }
    // The move runs on the request log's own thread; RequestLogMoved follows.
    Setup->StartRequestLogMove();
}

void frmTessarinMobileClient::RequestLogMoved(bool moved)
{
    // After Form_Unload has flushed the log, a late result is ignored.
    if (m_unloaded)
        return;
    // A successful move schedules another run only if rows came in during it. A failed move with
    // rows still pending waits kRequestLogRetry.
    if (moved) {
        ScheduleRequestLogFlush(kRequestLogDelay);  // those that came during the move
    } else if (Setup->RequestLogPending()) {
        // Tried again later while the table does not take them.
        m_requestLogTimer->start(kRequestLogRetry);
    }
}

void frmTessarinMobileClient::Form_Unload()
{
    // Set first, so handlers reached while connections close below see the form as unloaded.
    m_unloaded = true;
    m_requestLogTimer->stop();
    // Pending request rows are handed to the settings object before the connections and the
    // journal go.
    if (Setup)
        Setup->FlushRequestLog();
    // The keys are timer ids from startTimer; each timer is killed before its slot table is
    // cleared.
    for (auto it = m_timerSlots.constBegin(); it != m_timerSlots.constEnd(); ++it)
        killTimer(it.key());
    m_timerSlots.clear();
    m_receiveTimers.clear();
    // Open connections close before the listener; m_tcp is null only if this runs before
    // BuildControls.
    if (m_tcp) {
        m_tcp->CloseAll();
        m_tcp->CloseListener();
    }
    // Every per-connection table is emptied, so no entry outlives the connections closed above.
    SendStartTimes.clear();
    ReceiveStartTimes.clear();
    ReceiveBuffers.clear();
    ReceivingFlags.clear();
    ProcessingFlags.clear();
    ClientActions.clear();
    MobileIndexes.clear();
    m_scanFrom.clear();
    m_requestTaken.clear();
    m_relayBound.clear();
    m_relayIMEINo.clear();
    // The journal and the one-copy lock are released last, so another copy can start only once
    // this one has let go of everything else.
    m_takenJournal.reset();
    m_instanceLock.reset();
}

// --- helpers -------------------------------------------------------------------------------

QString frmTessarinMobileClient::MakeJsonText(const QVariantList& pairs)
{
    // The list alternates keys and values, as the request built in TestCommand_Click shows.
    return clsClient::MakeJsonText(pairs);
}

QString frmTessarinMobileClient::CalderwickURL() const
{
    // A stored full URL takes precedence over a stored host.
    QString address = platform::store::GetSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"),
                                                  QStringLiteral("CalderwickURL"))
                          .trimmed();
    if (address.isEmpty()) {
        const QString host = platform::store::GetSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"),
                                                         QStringLiteral("CalderwickHost"), kDefaultCalderwickHost)
                                 .trimmed();
        address = m_lIsCalderwickSecuredURL ? QStringLiteral("https://") + host : QStringLiteral("http://www.") + host;
    }
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

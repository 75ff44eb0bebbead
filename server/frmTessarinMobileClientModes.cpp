// Starting and stopping work: the listener of the listening mode and the outgoing connections
// of the relay mode.
#include "frmTessarinMobileClient.h"

#include "HandlingScope.h"
#include "MsgBox.h"
#include "ServerText.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

using platform::RuntimeError;
using namespace server_text;

namespace {
// How often the end of the program looks whether every peer has taken its replies.
constexpr int kDeliveryLookMs = 20;
// How many send time-outs the end of the program gives the peers to take their replies.
constexpr int kStopDeliveryTimeouts = 2;
// How often, at most, the pane says again for how many connections the end still waits.
constexpr int kDeliveryLineMs = 1000;

// The pane's line while the end of the program waits: for how many connections, and, when
// given, how long at most.
QString ClosingLine(qsizetype connections, qint64 boundMs = -1)
{
    QString line = QStringLiteral("Closing : waiting for ") + QString::number(connections)
                   + (connections == 1 ? QStringLiteral(" connection to take the replies written to it")
                                       : QStringLiteral(" connections to take the replies written to them"));
    if (boundMs >= 0)
        line += QStringLiteral(", at most ") + SecondsText(boundMs / 1000.0) + QStringLiteral(" seconds");
    return line + QLatin1Char('.');
}

// A port text as the commands take it: a whole number from 1 to 65535.
bool PortOf(const QString& text, quint16& port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}
}  // namespace

bool frmTessarinMobileClient::IsWorking() const
{
    return m_tcp->IsListening() || m_tcp->Count() > 1;
}

void frmTessarinMobileClient::StartAccepting()
{
    ShowEvent(QStringLiteral("Start Accepting Connection for mobile clients."));
    // The terminal that started the server is told as well, and where to change the port, with
    // a window or without: no one may be looking at the window (none is seen on the offscreen
    // platform, on which scripts/run starts the server without a display), and the mobiles would
    // otherwise meet a closed port, or another program, with nothing said where it was started.
    const auto notListening = [this](const QString& port, const QString& why) {
        const QString line = QStringLiteral("Unable to Start Accepting Connection on Local Port : ") + port
                             + QStringLiteral(" Message : ") + why;
        ShowEvent(line);
        MsgBox::Tell(line + kCrLf + QStringLiteral("The server is not listening. Its port is \"LocalPort\" in ")
                         + Setup->SettingsFilePath()
                         + QStringLiteral(": free the port, or change it there with the server stopped, then start the server again."),
                     Caption());
    };
    quint16 port = 0;
    if (!PortOf(Setup->cLocalPort, port)) {
        notListening(Setup->cLocalPort, QStringLiteral("the port must be a number from 1 to 65535."));
        return;
    }
    if (!m_tcp->Listen(port)) {
        notListening(QString::number(port), m_tcp->ListenError());
        return;
    }
    lAcceptLock = false;
}

bool frmTessarinMobileClient::ConfirmCloseAll()
{
    if (ProcessingFlags.size() <= 1)
        return true;
    const int answer = ShowMessage(QStringLiteral("Processing of some client is going on.") + kCrLf
                                       + QStringLiteral("Really you want to close all connection."),
                                   MsgBox::vbYesNo + MsgBox::vbQuestion + MsgBox::vbDefaultButton2, Caption());
    return answer != MsgBox::vbNo;
}

void frmTessarinMobileClient::CloseAllConnections()
{
    const QList<qint16> indexes = m_tcp->Indexes();
    for (qint16 slot : indexes)
        TCPClient_Close(slot);
}

void frmTessarinMobileClient::StopAccepting(bool ask)
{
    if (ask && !ConfirmCloseAll())
        return;
    if (m_unloaded)
        return;
    ++m_workStops;
    try {
        ShowEvent(QStringLiteral("Stop Accepting Connection for mobile clients."));
        m_tcp->CloseListener();
        if (m_exiting)
            FinishReplies();
        CloseAllConnections();
    } catch (const RuntimeError& e) {
        ShowMessage(QStringLiteral("Error while closing all connection.") + kCrLf + QStringLiteral("Error No.")
                        + platform::ErrorLine(e),
                    MsgBox::vbCritical, QString());
    }
}

void frmTessarinMobileClient::LogoutFromServer(bool ask)
{
    if (ask && !ConfirmCloseAll())
        return;
    if (m_unloaded)
        return;
    ++m_workStops;
    try {
        if (m_exiting)
            FinishReplies();
        CloseAllConnections();
    } catch (const RuntimeError& e) {
        ShowMessage(QStringLiteral("Error while closing all connection.") + kCrLf + QStringLiteral("Error No.")
                        + platform::ErrorLine(e),
                    MsgBox::vbCritical, QString());
    }
}

// The wait runs the event loop: replies go out as their peers take them, and a peer that takes
// nothing for the send time-out is dropped as at any time (TCPClient_SendStalled), its rows
// keeping the replies as they were written. It ends when every peer has taken all, or at once
// when the window is unloaded meanwhile. A peer that goes on taking, but too slowly to finish,
// does not hold the end of the program for long either: it is dropped once twice the send
// time-out has passed, when every peer that took nothing has been dropped as stalled already.
//
// The wait may last minutes: the window says meanwhile that the program is closing and for how
// many connections it waits (again, at most once a second, as that number changes), and its
// commands are disabled, since none of them can run before the end.
void frmTessarinMobileClient::FinishReplies()
{
    m_tcp->FinishSending();
    qsizetype waitingFor = m_tcp->Delivering().size();
    if (waitingFor == 0)
        return;
    // In 64 bits: a time-out may be as long as the timers take, and twice that is not an int.
    const qint64 boundMs = kStopDeliveryTimeouts * qint64(m_limits.nReceiveTimeoutMs);
    QElapsedTimer waited;
    waited.start();
    ShowEvent(ClosingLine(waitingFor, boundMs));
    QElapsedTimer lineShown;
    lineShown.start();
    for (QPushButton* command : {m_cmdCommand[0], m_cmdCommand[1], m_cmdCommand[2], m_cmdCommand[3], m_testCommand})
        command->setEnabled(false);
    QEventLoop loop;
    QTimer look;
    look.setInterval(kDeliveryLookMs);
    connect(&look, &QTimer::timeout, &loop, [this, &loop, &waited, boundMs, &waitingFor, &lineShown] {
        const qsizetype delivering = m_unloaded ? 0 : m_tcp->Delivering().size();
        if (delivering == 0) {
            loop.quit();
            return;
        }
        if (delivering != waitingFor && lineShown.elapsed() >= kDeliveryLineMs) {
            waitingFor = delivering;
            ShowEvent(ClosingLine(waitingFor));
            lineShown.start();
        }
        if (waited.elapsed() < boundMs)
            return;
        HandlingScope scope(this);
        for (qint16 slot : m_tcp->Delivering())
            DropUntakenReply(slot, QStringLiteral("Reply not taken within ") + SecondsText(boundMs / 1000.0)
                                       + QStringLiteral(" seconds of the stop"));
        loop.quit();
    });
    connect(this, &frmTessarinMobileClient::Unloaded, &loop, &QEventLoop::quit);
    look.start();
    // The window's commands wait: a dialog opened now would hold the end for as long as it is
    // open, and a connection made now would only be closed again.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void frmTessarinMobileClient::LoginToServer(const QString& mobileNo)
{
    if (mobileNo.isEmpty() && m_tcp->Count() > 1) {
        ShowMessage(QStringLiteral("Already Connected to Server.") + kCrLf
                        + QStringLiteral("Please click logout and click Login Again."),
                    MsgBox::vbExclamation, QString());
        return;
    }
    // Outgoing connections only; whatever listened before stops first.
    if (m_tcp->IsListening())
        m_tcp->CloseListener();
    quint16 port = 0;
    if (!PortOf(Setup->cRemotePort, port)) {
        ShowEvent(QStringLiteral("Unable to Login to Server : ") + Setup->cRemoteIP + QStringLiteral(" Remote Port : ")
                  + Setup->cRemotePort + QStringLiteral(" Message : the port must be a number from 1 to 65535."));
        return;
    }
    const QString remoteIP = Setup->cRemoteIP;
    const QString dongleNo = Setup->cDongleNo;
    const quint64 workStops = m_workStops;
    for (int row = xMobiles->LowerBound(1); row <= xMobiles->UpperBound(1); ++row) {
        // Work stopped while an earlier mobile was connecting (a logout, or changed connection
        // settings): no further mobile is connected with these settings.
        if (m_unloaded || m_workStops != workStops)
            return;
        if (row > xMobiles->UpperBound(1))
            break;
        if (ValueIsTrue(xMobiles->Value(row, 3)))
            continue;
        const QString mobile = xMobiles->Value(row, 0).toString();
        if (!mobileNo.isEmpty() && mobile != mobileNo)
            continue;
        const QString imei = xMobiles->Value(row, 1).toString();
        const int index = row - xMobiles->LowerBound(1) + 1;
        if (index > 32767)
            break;
        const qint16 slot = static_cast<qint16>(index);
        if (!m_tcp->Exists(slot)) {
            m_tcp->Connect(slot, remoteIP, port);
            m_tcp->SetTag(slot, mobile);

            // Wait for the connection, handling other events meanwhile.
            const auto connecting = [this, slot] {
                const int state = m_tcp->GetState(slot);
                return m_tcp->Exists(slot)
                       && (state == TCPClient::sckConnecting || state == TCPClient::sckResolvingHost
                           || state == TCPClient::sckHostResolved);
            };
            if (connecting()) {
                QEventLoop loop;
                QTimer timer;
                timer.setSingleShot(true);
                connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
                connect(m_tcp, &TCPClient::Connected, &loop, [&loop, slot](qint16 i) { if (i == slot) loop.quit(); });
                connect(m_tcp, &TCPClient::Error, &loop, [&loop, slot](qint16 i, qint32, const QString&) {
                    if (i == slot)
                        loop.quit();
                });
                connect(m_tcp, &TCPClient::CloseEvent, &loop, [&loop, slot](qint16 i) { if (i == slot) loop.quit(); });
                connect(this, &frmTessarinMobileClient::Unloaded, &loop, &QEventLoop::quit);
                timer.start(m_limits.nRelayConnectWaitMs);
                loop.exec();
            }
            if (m_unloaded || m_workStops != workStops)
                return;
            if (m_tcp->Exists(slot) && m_tcp->GetState(slot) == TCPClient::sckConnected) {
                ClientActions.insert(slot, QStringLiteral("Login"));
                m_relayIMEINo.insert(slot, imei);
                SendReply(slot, MakeJsonText({QStringLiteral("Action"), QStringLiteral("Login"), QStringLiteral("DongleNo"),
                                              dongleNo, QStringLiteral("MobileNo"), mobile, QStringLiteral("IMEINo"),
                                              imei}));
            }
        }
        if (!mobileNo.isEmpty())
            break;
    }
}

// The relay mode: the window connects out to a stand-in relay on loopback, logs every unlocked
// mobile in there, and answers the requests the relay forwards over the kept connections.
#include "WindowTestSupport.h"

#include "clsSetup.h"
#include "text/Ansi.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");
const QString kMobile2 = QStringLiteral("9000000002");  // locked
const QString kMobile3 = QStringLiteral("9000000003");
const QString kDongle = QStringLiteral("D-4711");

// Builds the relay's answer to a login, ended by the "<EOF>" marker the window splits on. The
// status goes in without quotes, so it stays a JSON number. The message goes in unescaped, so it
// must hold no quote. For example, AnswerText(kMobile1, 1, "Success") gives
// {"Action":"Login","MobileNo":"9000000001","Status":1,"Message":"Success"}<EOF>.
QString AnswerText(const QString& mobileNo, int status, const QString& message)
{
    return QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"%1\",\"Status\":%2,\"Message\":\"%3\"}<EOF>")
        .arg(mobileNo)
        .arg(status)
        .arg(message);
}

// Builds a request as the relay forwards it, carrying the test credentials and a folder that
// defaults to the company the first row may use. The multi-argument arg fills all five places in
// one pass, so a value that itself holds "%2" is not filled again.
QString RelayRequest(const QString& action, const QString& mobileNo, const QString& folderName = kCompany)
{
    return QStringLiteral("{\"Action\":\"%1\",\"MobileNo\":\"%2\",\"UserID\":\"%3\",\"Password\":\"%4\",\"FolderName\":\"%5\"}<EOF>")
        .arg(action, mobileNo, kUserID, kPassword, folderName);
}
}  // namespace

// QtTest runs these slots in the order they are declared, against one window and one relay that
// live for the whole case. Later slots rely on what earlier ones leave behind: the two connections
// found by the login check, and the first mobile's accepted login.
class ServerRelayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Kept alive for the whole case because the window's version address points at it.
    std::unique_ptr<VersionServer> m_versions;
    std::unique_ptr<Installation> m_installation;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<BoxRecorder> m_boxes;
    std::unique_ptr<frmTessarinMobileClient> m_window;
    // Written as the window's local port, so that neverAcceptsIncoming can show that nothing of
    // the window answers there.
    quint16 m_localPort = 0;
    // The relay's ends of the window's connections for the first and third rows. They stay null
    // until loginMessageCarriesAccountNumber sets them, and every later slot writes through them.
    WireClient* m_link1 = nullptr;
    WireClient* m_link3 = nullptr;

    // The window's message pane, where the tests look for its connection and login lines.
    QString Pane() const { return m_window->PaneText(); }

private slots:
    // The order matters here: user settings are isolated and the version address is pointed before
    // the window exists, and the settings file is written before MakeWindow reads it.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
        PointVersionURL(m_versions->BaseURL());
        m_installation = std::make_unique<Installation>();
        m_relay = std::make_unique<Relay>();
        m_localPort = FreePort();

        fixtures::SettingsFile settings;
        settings.StaticIP = false;
        settings.LocalPort = QString::number(m_localPort);
        settings.RemoteIP = QStringLiteral("127.0.0.1");
        settings.RemotePort = QString::number(m_relay->Port());
        settings.DongleNo = kDongle;
        settings.CurrentYearOnly = false;
        // With AutoStart the window logs in by itself on start, so the first slot only has to wait
        // for the relay to see the connections.
        settings.AutoStart = true;
        // Each row holds the mobile, its IMEI, the folders it may use, its locked flag and an
        // unused text. Only the second row is locked, and only the first may use kCompany.
        settings.Mobiles = {
            {kMobile1, QStringLiteral("IMEI-1"), {kCompany}, false, QString()},
            {kMobile2, QStringLiteral("IMEI-2"), {}, true, QString()},
            {kMobile3, QString(), {}, false, QString()},
        };
        m_installation->WriteSettings(settings);
        m_boxes = std::make_unique<BoxRecorder>();
        m_window = MakeWindow(m_installation->ProgramFolder(), m_installation->Root());
        QVERIFY(StartWindow(*m_window));
    }

    void cleanupTestCase()
    {
        // The window goes first, so its connections close while the relay and the box recorder
        // still exist.
        m_window.reset();
        m_relay.reset();
        m_boxes.reset();
    }

    void oneConnectionPerUnlockedMobile()
    {
        // After two connections have arrived, the 100 ms wait gives a third, unwanted one time to
        // show in the count.
        QVERIFY(m_relay->WaitConnections(2));
        QTest::qWait(100);
        QCOMPARE(m_relay->ConnectionCount(), 2);
        // Row r uses slot r + 1; the locked second row leaves its slot free.
        QCOMPARE(m_window->Sockets()->Indexes(), (QList<qint16>{1, 3}));
        QVERIFY(m_boxes->texts.isEmpty());
        // Starting on its own leaves the window minimized, with no box shown.
        QVERIFY(m_window->isMinimized());
        QVERIFY(Pane().contains(QStringLiteral("Connected to Server for Mobile No.:9000000001 Client Index : 1")));
    }

    void loginMessageCarriesAccountNumber()
    {
        QString login1, login3;
        m_link1 = m_relay->ConnectionOf(kMobile1, &login1);
        m_link3 = m_relay->ConnectionOf(kMobile3, &login3);
        QVERIFY(m_link1 && m_link3);
        QCOMPARE(login1, QStringLiteral("{\"Action\":\"Login\",\"DongleNo\":\"D-4711\",\"MobileNo\":\"9000000001\",\"IMEINo\":\"IMEI-1\"}<EOF>"));
        QCOMPARE(login3, QStringLiteral("{\"Action\":\"Login\",\"DongleNo\":\"D-4711\",\"MobileNo\":\"9000000003\",\"IMEINo\":\"\"}<EOF>"));
        // The locked row never sent a login, so the relay holds no connection for it.
        QVERIFY(m_relay->ConnectionOf(kMobile2) == nullptr);
    }

    void noRequestBeforeLoginAccepted()
    {
        // The relay has not answered the login yet, so the request is refused. The connection
        // still stays open.
        m_link1->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile1)));
        const QString reply = m_link1->ReadReply();
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("0"));
        QCOMPARE(Member(reply, QStringLiteral("Message")), QStringLiteral("Login Time expired or you are not logged in."));
        QVERIFY(m_link1->IsConnected());
    }

    void acceptedLoginBindsConnection()
    {
        // The relay accepts the first row's login, which binds that mobile to client index 1.
        m_link1->Write(platform::ansi::Encode(AnswerText(kMobile1, 1, QStringLiteral("Success"))));
        QVERIFY(QTest::qWaitFor([&] { return Pane().contains(QStringLiteral("Login to Server Successful for Mobile No.9000000001 Client Index : 1")); }, kPatienceMs));
        QCOMPARE(m_window->GetTCPIndex(kMobile1), qint16(1));
        // The answer itself is not answered.
        QVERIFY(m_link1->ReadReply(300).isEmpty());
    }

    void requestAnsweredOnKeptConnection()
    {
        m_link1->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile1)));
        const QString reply = m_link1->ReadReply();
        QCOMPARE(Member(reply, QStringLiteral("Action")), QStringLiteral("CompanyList"));
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
        QVERIFY(reply.contains(QStringLiteral("\"FldNm\":\"TESTCO\"")));
        QVERIFY(QTest::qWaitFor([&] { return Pane().contains(QStringLiteral("Data Sending Complete for Mobile No.9000000001 Client Index : 1 Action : CompanyList")); },
                                kPatienceMs));
        // The extra wait shows that sending an answer does not close the kept connection.
        QTest::qWait(200);
        QVERIFY(m_link1->IsConnected());
        QVERIFY(Pane().contains(QStringLiteral("Data Sending Complete for Mobile No.9000000001 Client Index : 1 Action : CompanyList")));
    }

    void everyRequestOfOneWriteAnswered()
    {
        // Two whole requests and the start of a third in one write; the rest follows.
        const QString third = RelayRequest(QStringLiteral("CompanyList"), kMobile1);
        // The second request ends in a lower-case "<eof>" and is still answered, so the marker is
        // found without regard to case. The first 20 characters of the third request are
        // {"Action":"CompanyLi. They get no reply until the rest arrives.
        m_link1->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile1)
                                              + RelayRequest(QStringLiteral("Bogus"), kMobile1).replace(QStringLiteral("<EOF>"), QStringLiteral("<eof>"))
                                              + third.left(20)));
        const QString first = m_link1->ReadReply();
        const QString second = m_link1->ReadReply();
        QCOMPARE(Member(first, QStringLiteral("Action")), QStringLiteral("CompanyList"));
        QCOMPARE(Member(second, QStringLiteral("Action")), QStringLiteral("Bogus"));
        QCOMPARE(Member(second, QStringLiteral("Message")), QStringLiteral("Improper Action."));
        QVERIFY(m_link1->ReadReply(300).isEmpty());
        m_link1->Write(platform::ansi::Encode(third.mid(20)));
        const QString last = m_link1->ReadReply();
        QCOMPARE(Member(last, QStringLiteral("Action")), QStringLiteral("CompanyList"));
        QCOMPARE(Member(last, QStringLiteral("Status")), QStringLiteral("1"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("message");
        // The connection is bound to the first mobile, so a request naming the third one is
        // treated as not logged in.
        QTest::newRow("another mobile on this connection")
            << RelayRequest(QStringLiteral("CompanyList"), kMobile3) << "Login Time expired or you are not logged in.";
        QTest::newRow("folder not allowed") << RelayRequest(QStringLiteral("DashBoard"), kMobile1, kOtherCompany)
                                            << "Passed Folder Not Allowed.";
        // A request that is not JSON gets the same not-logged-in refusal.
        QTest::newRow("not JSON") << QStringLiteral("hello<EOF>") << "Login Time expired or you are not logged in.";
    }
    void refusals()
    {
        QFETCH(QString, request);
        QFETCH(QString, message);
        m_link1->Write(platform::ansi::Encode(request));
        const QString reply = m_link1->ReadReply();
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("0"));
        QCOMPARE(Member(reply, QStringLiteral("Message")), message);
        // A refusal leaves the connection open, which the wait and the check show.
        QTest::qWait(100);
        QVERIFY(m_link1->IsConnected());
    }

    // The "Status" of the relay's login answer is read as a number as the runtime converts a
    // text: one that is no number, or no finite one, is a type mismatch, and a number that does
    // not fit is an overflow. Either is answered as a format error and binds nothing.
    void loginAnswerStatusRefused_data()
    {
        QTest::addColumn<QString>("status");  // as it stands in the JSON text
        QTest::addColumn<QString>("error");
        const QString mismatch = QStringLiteral("Err No.13 - Type mismatch");
        const QString overflow = QStringLiteral("Err No.6 - Overflow");
        QTest::newRow("word") << "\"one\"" << mismatch;
        QTest::newRow("nan") << "\"nan\"" << mismatch;
        QTest::newRow("NaN") << "\"NaN\"" << mismatch;
        QTest::newRow("inf") << "\"inf\"" << mismatch;
        QTest::newRow("-inf") << "\"-inf\"" << mismatch;
        // 32768 is one past 32767, the largest 16-bit signed integer, so it overflows even when
        // given as text.
        QTest::newRow("text past the largest") << "\"32768\"" << overflow;
        QTest::newRow("number past the largest") << "99999" << overflow;
    }
    void loginAnswerStatusRefused()
    {
        QFETCH(QString, status);
        QFETCH(QString, error);
        // The third row is not bound yet. Each row of data leaves it unbound, with index 0, so
        // every row starts from the same state.
        m_link3->Write(platform::ansi::Encode(
            QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"%1\",\"Status\":%2,\"Message\":\"Success\"}<EOF>")
                .arg(kMobile3, status)));
        const QString reply = m_link3->ReadReply();
        QCOMPARE(Member(reply, QStringLiteral("Action")), QStringLiteral("Login"));
        QCOMPARE(Member(reply, QStringLiteral("MobileNo")), kMobile3);
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("0"));
        // The reply puts the format complaint first, then a CRLF, then the runtime error.
        QCOMPARE(Member(reply, QStringLiteral("Message")), QStringLiteral("Not a proper JSON Format.\r\n") + error);
        QCOMPARE(m_window->GetTCPIndex(kMobile3), qint16(0));
        QVERIFY(m_link3->IsConnected());
    }

    void rejectedLoginAnswersNothing()
    {
        // A status of 0 rejects the login. The window logs the relay's message and binds nothing.
        m_link3->Write(platform::ansi::Encode(AnswerText(kMobile3, 0, QStringLiteral("Unknown account"))));
        QVERIFY(QTest::qWaitFor([&] { return Pane().contains(QStringLiteral("Login to Server Rejected for Mobile No.9000000003 Client Index : 3 Message : Unknown account")); }, kPatienceMs));
        QCOMPARE(m_window->GetTCPIndex(kMobile3), qint16(0));
        m_link3->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile3)));
        const QString reply = m_link3->ReadReply();
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("0"));
        QCOMPARE(Member(reply, QStringLiteral("Message")), QStringLiteral("Login Time expired or you are not logged in."));
        QVERIFY(m_link3->IsConnected());
    }

    void lockedSinceLoginRefused()
    {
        clsSetup* setup = m_window->GetSetup();
        // Locks the first row (row 0, column 3) after its login was accepted. The next request is
        // refused, and unlocking lets the one after it through, so the lock is checked again on
        // each request.
        setup->xMobiles.SetValue(0, 3, true);
        m_link1->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile1)));
        QCOMPARE(Member(m_link1->ReadReply(), QStringLiteral("Message")),
                 QStringLiteral("Login Time expired or you are not logged in."));
        setup->xMobiles.SetValue(0, 3, false);
        m_link1->Write(platform::ansi::Encode(RelayRequest(QStringLiteral("CompanyList"), kMobile1)));
        QCOMPARE(Member(m_link1->ReadReply(), QStringLiteral("Status")), QStringLiteral("1"));
    }

    void neverAcceptsIncoming()
    {
        // In relay mode the window only connects out: it neither listens nor gains a socket from
        // an incoming connection.
        QVERIFY(!m_window->Sockets()->IsListening());
        const int before = m_window->Sockets()->Count();
        // (Another program may have the port by now; whatever answers, it is not this window.)
        WireClient incoming;
        incoming.Connect(m_localPort, 1000);
        QTest::qWait(100);
        QCOMPARE(m_window->Sockets()->Count(), before);
        QVERIFY(!Pane().contains(QStringLiteral("Connection Request")));
    }

    void secondLoginRefused()
    {
        m_boxes->texts.clear();
        // Command 1 is login. While connections are up it only shows the box, and the relay gets
        // no new connection.
        m_window->cmdCommand_Click(1);
        QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("Already Connected to Server.\r\nPlease click logout and click Login Again.")});
        QCOMPARE(m_relay->ConnectionCount(), 2);
    }

    void logoutClosesAll()
    {
        m_boxes->texts.clear();
        // Answers yes to the close-all question, so the logout goes ahead. The answer is reset at
        // the end, so later boxes are not answered.
        m_boxes->answer = MsgBox::vbYes;
        m_window->Command(2)->click();
        // Both connections have completed requests: the close-all question comes first.
        QCOMPARE(m_boxes->texts, QStringList{QStringLiteral("Processing of some client is going on.\r\nReally you want to close all connection.")});
        QVERIFY(m_link1->WaitClosed());
        QVERIFY(m_link3->WaitClosed());
        QCOMPARE(m_window->Sockets()->Count(), 1);
        QCOMPARE(m_window->GetTCPIndex(kMobile1), qint16(0));
        QVERIFY(Pane().contains(QStringLiteral("Closing Connection for Mobile No.9000000001 Client Index : 1")));
        m_boxes->answer = 0;
    }

    void loginAgainAfterLogout()
    {
        m_window->Command(1)->click();
        // The relay's count still includes the two connections closed by the logout, so the new
        // login brings it to four.
        QVERIFY(m_relay->WaitConnections(4));
        QCOMPARE(m_window->Sockets()->Indexes(), (QList<qint16>{1, 3}));
    }

    // A logout while the login run still waits on a connection ends the run: no later mobile
    // is connected after it.
    void logoutWhileConnectingEndsLogin()
    {
        m_boxes->texts.clear();
        // Logs out first, so that the login below starts from no connections.
        m_window->cmdCommand_Click(2);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Sockets()->Count(), 1, kPatienceMs);
        QTest::qWait(100);
        const int before = m_relay->ConnectionCount();
        bool loggedOut = false;
        // Logs out from inside the first Connected signal of the login run. The flag keeps this to
        // a single logout, because the logout itself could otherwise be followed by more
        // connections.
        const auto hook = connect(m_window->Sockets(), &TCPClient::Connected, this, [&](qint16) {
            if (!loggedOut) {
                loggedOut = true;
                m_window->cmdCommand_Click(2);
            }
        });
        m_window->cmdCommand_Click(1);
        // Disconnected right after the click returns, because the hook captures locals by
        // reference and must not fire in later slots.
        disconnect(hook);
        QVERIFY(loggedOut);
        QCOMPARE(m_window->Sockets()->Count(), 1);
        QTest::qWait(200);
        // Exactly one new connection reached the relay: the run ended at the logout instead of
        // going on to the third row.
        QCOMPARE(m_relay->ConnectionCount(), before + 1);
        QVERIFY(m_boxes->texts.isEmpty());
    }
};

QTEST_MAIN(ServerRelayTest)
#include "test_server_relay.moc"

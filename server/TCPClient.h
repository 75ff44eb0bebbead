#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>

class QTcpServer;
class QTcpSocket;

// The socket array of the server window. Element 0 is the listener; elements from 1 up are one
// connection each, either accepted from the listener or connected out (relay mode). Elements
// are created and destroyed by number, so numbers are reused. Every socket event arrives as a
// signal carrying the element's number, on the thread of the event loop.
class TCPClient : public QObject {
    Q_OBJECT
public:
    // Socket states as the window reads them.
    enum State { sckClosed = 0, sckOpen = 1, sckListening = 2, sckConnectionPending = 3, sckResolvingHost = 4,
                 sckHostResolved = 5, sckConnecting = 6, sckConnected = 7, sckClosing = 8, sckError = 9 };

    explicit TCPClient(QObject* parent = nullptr);
    ~TCPClient() override;

    // --- element 0, the listener
    // Listens on every local address (IPv4 and IPv6) on `port`; false with ListenError() when the
    // port cannot be taken.
    bool Listen(quint16 port);
    void CloseListener();
    bool IsListening() const;
    QString ListenError() const { return m_listenError; }

    // --- elements
    bool Exists(qint16 index) const;
    // The number of elements, the listener included.
    int Count() const { return 1 + static_cast<int>(m_sockets.size()); }
    // The numbers of the existing elements above 0, in ascending order.
    QList<qint16> Indexes() const;

    // Gives the connection request `requestID` (announced by ConnectionRequest) to the new
    // element `index`; false when that request is no longer waiting or the element exists.
    bool Accept(qint16 index, qint32 requestID);
    // Creates element `index` and connects it out to host:port.
    bool Connect(qint16 index, const QString& host, quint16 port);
    // Queues the bytes; SendComplete follows once all queued bytes are written. False (and
    // nothing happens) when the element does not exist or is not open.
    bool SendData(qint16 index, const QByteArray& bytes);
    // How long queued bytes may wait without the peer taking any of what was sent to it before
    // SendStalled is signalled (0, the default: for ever). What the peer has taken is what it has
    // acknowledged, as the system counts it: the system takes more from the socket only once
    // much of its own buffer has drained, which for a peer on a slow link may be long after it
    // began taking the reply. Bytes the system has already taken from the socket count as
    // waiting too, as long as the element exists: a peer that reads nothing of a reply the
    // system's buffers hold whole is stalled all the same.
    void SetSendTimeout(int ms) { m_sendTimeoutMs = ms; }
    // How many queued bytes an element may hold before it is read no more (0, the default: no
    // limit). An element past the limit is not read (its data stays with the system, which then
    // holds its peer back) until its peer has taken enough that it holds no more than the limit;
    // then ReadingResumed is signalled, and the data that waited arrives as usual.
    void SetUnsentLimit(qint64 bytes) { m_unsentLimit = bytes; }
    // Whether the element is not being read: it is past the limit, or sending is being finished.
    bool IsHeld(qint16 index) const;
    // The bytes queued on the element that the system has not taken yet (what the limit counts),
    // and those that arrived and have not been read.
    qint64 Unsent(qint16 index) const;
    qint64 Unread(qint16 index) const;
    // For the end of the program: no element is read again, and the send watch goes on until
    // each peer has taken all that was written to it (SendStalled when it takes nothing for the
    // send time-out). An element closed after its peer has taken all leaves no data unread
    // behind it, so that its peer gets an orderly close rather than a reset.
    void FinishSending();
    // The elements that hold bytes their peers have not taken yet, in ascending order.
    QList<qint16> Delivering() const;
    // Everything that has arrived since the last read.
    QByteArray GetData(qint16 index);
    // The element reads nothing more. Its peer may have shut down its sending side and wait
    // for the reply: a read would meet the end of the peer's data and close the connection
    // before the reply has gone out.
    void StopReading(qint16 index);
    // Closes the connection and destroys the element; nothing is signalled. Bytes already
    // handed to the socket are still delivered, unless `dropUnsent`: then they are dropped and
    // the peer gets a reset.
    void Close(qint16 index, bool dropUnsent = false);
    void CloseAll();

    int GetState(qint16 index) const;
    quint16 LocalPort(qint16 index) const;
    quint16 RemotePort(qint16 index) const;
    // The peer's address; an IPv4 peer is written dotted ("10.0.0.5", never "::ffff:10.0.0.5").
    // For element 0 it is the peer of the latest connection request. A connection taken in
    // keeps the address the system gave with it for its whole life, whatever its peer does
    // after connecting (a peer that has reset has no address to ask the socket for); it is ""
    // only when the system gave none.
    QString RemoteHostIP(qint16 index) const;
    // The peer's name where it is known without a look-up (the host an element connected to),
    // otherwise its address.
    QString RemoteHost(qint16 index) const;
    // Whether the element was connected out rather than accepted.
    bool IsOutgoing(qint16 index) const;

    QString Tag(qint16 index) const;
    void SetTag(qint16 index, const QString& tag);

    static QString AddressText(const class QHostAddress& address);

    // The caller of a connection taken in, from the address the system gave with it (`length`
    // bytes of it filled): an IPv4 caller, one of IPv6 and one of IPv4 reaching an IPv6 socket
    // are written as AddressText writes them. The address is "" when the system gave none that
    // is understood (cut short, or of another family).
    struct Caller {
        QString address;
        quint16 port = 0;
    };
    static Caller CallerOf(const struct sockaddr_storage& address, unsigned length);

signals:
    // Element 0: a connection request waits. It is refused unless Accept takes it before the
    // handler returns.
    void ConnectionRequest(qint16 index, qint32 requestID);
    void DataArrival(qint16 index, qint64 bytesTotal);
    void SendComplete(qint16 index);
    // Bytes queued on the element have waited the send time-out without the peer taking any.
    void SendStalled(qint16 index);
    // The element has passed the unsent limit and is read no more until ReadingResumed.
    void ReadingHeld(qint16 index);
    // The element, held past the unsent limit, has come back within it and is read again.
    void ReadingResumed(qint16 index);
    // The peer closed the connection (the element still exists).
    void CloseEvent(qint16 index);
    void Error(qint16 index, qint32 number, const QString& description);
    // An outgoing connection is established.
    void Connected(qint16 index);
    // The listener could not take a connection in (for example at the limit of open files).
    // It stops watching for connections until one of its own closes, trying again a few times
    // a second meanwhile (the limit may have been raised, or another descriptor freed); the
    // clients that wait stay queued by the system. Signalled once each time taking in stops,
    // not for every try.
    void AcceptError(const QString& description);

private:
    struct Element {
        QTcpSocket* socket = nullptr;
        QString tag;
        QString host;  // the host name connected to (outgoing)
        Caller caller;  // (taken in)
        bool outgoing = false;
        bool stoppedReading = false;
        bool peerDone = false;      // its peer has finished sending, and all it sent has been read
        bool peerDoneTold = false;  // CloseEvent has been signalled for that
        bool overLimit = false;  // holds more unsent bytes than the limit: not read
        class QTimer* sendWatch = nullptr;  // looks now and then while queued bytes wait for the peer
        QElapsedTimer sinceProgress;        // since the watch last saw the peer take some
        qint64 queued = 0;                  // bytes given to the socket since the element was made
        qint64 takenAtLook = 0;             // of them, those the peer had taken at the watch's last look
        quint64 sequence = 0;  // the order in which the elements were made
        std::pair<quint64, quint64> waitingAt{0, 0};  // its key in m_ready while it waits
    };

    // Elements with data waiting are served in the order their data came, those that came in
    // one turn of the event loop oldest connection first, one per turn. The system lists ready
    // sockets in an order of its own, and under load a socket late in that order waited through
    // most of two rounds of all the others. A socket waiting its turn reads nothing more, so its
    // peer's close is seen after its data, as before.
    void MarkReady(qint16 index);
    void ServeOldestReady();
    void QueueServing();
    void Serve(qint16 index);  // at once: before its close or its error is told

    // A peer that has finished sending may still wait for the replies to what it sent (it shut
    // its sending side down and reads on). The socket, reading the end of its data, would take it
    // for the end of the connection and drop the replies it has not written yet; so each read
    // notification of the element is looked at first, and the end of the data is not left to
    // the socket. The peer's close is told (CloseEvent) once every request it sent has been
    // taken up and every reply handed to the system, which delivers them before its close.
    void WatchPeerEnd(qint16 index, QTcpSocket* socket);
    bool SeePeerEnd(qint16 index, QTcpSocket* socket, class QSocketNotifier* notifier);
    void CloseIfPeerDone(qint16 index);
    std::map<std::pair<quint64, quint64>, qint16> m_ready;  // (turn, sequence) -> element
    bool m_serveQueued = false;
    quint64 m_nextSequence = 0;
    quint64 m_turn = 1;

    // Takes in the connections that wait on the listening socket. The program makes the
    // accept call itself: at the limit of open files the system keeps the socket readable,
    // and a listener left watching it would wake at once, over and over.
    void AcceptWaiting();
    void PauseAccepting(const QString& description);
    void Wire(qint16 index, QTcpSocket* socket);
    // Starts the element's send watch: bytes wait for the peer and none waited before.
    void WatchSending(qint16 index);
    void LookAtSending(qint16 index);
    // The bytes the element's peer has taken (acknowledged) of all it was given, the system
    // holding `unacknowledged` of them for it; and how many that is.
    static qint64 Taken(const Element& element, qint64 unacknowledged);
    static qint64 Unacknowledged(const Element& element);
    int m_sendTimeoutMs = 0;
    qint64 m_unsentLimit = 0;
    bool m_finishing = false;
    bool Held(const Element& element) const { return element.overLimit || m_finishing; }
    // Stops reading the element until Release: what waits to be served waits with the socket.
    void Hold(Element& element);
    void Release(qint16 index);
    void Discard(QTcpSocket* socket, bool dropUnsent = false);
    static qint32 ErrorNumber(int socketError);

    QTcpServer* m_listener = nullptr;  // binds and listens; never accepts
    class QSocketNotifier* m_acceptNotifier = nullptr;
    class QTimer* m_acceptRetry = nullptr;
    QString m_listenError;
    void ResumeAccepting();
    bool m_acceptPaused = false;  // taking in failed and has not succeeded since
    QHash<qint16, Element> m_sockets;
    struct Pending {
        QTcpSocket* socket = nullptr;
        Caller caller;
    };
    QHash<qint32, Pending> m_pending;
    Caller m_pendingCaller;  // of the latest connection request
    qint32 m_nextRequestID = 0;
};

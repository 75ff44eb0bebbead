#include "TCPClient.h"

#include <QEvent>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <functional>
#include <utility>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// How long a closed connection may take to hand its last bytes to the peer before it is cut.
constexpr int kLingerMs = 30000;
// While taking in is stopped, how often it is tried again.
constexpr int kAcceptRetryMs = 250;
// Connections taken in at one turn of the event loop; the rest wait for the next turn.
constexpr int kAcceptsPerTurn = 128;
// The send watch looks at what the peer has taken this many times in a send time-out, but at
// least once a second.
constexpr int kLooksPerTimeout = 4;
constexpr int kLongestLookMs = 1000;
// A connection is read this much at a time at most: what has been read and not yet taken up
// (requests that wait while their connection is held back) stays small whatever the system's
// buffers hold.
constexpr qint64 kReadChunk = 1024 * 1024;
// At the end of the program, what a connection's peer sent and no one read is taken out of the
// way before the close, up to this much.
constexpr int kDrainRounds = 256;

// Sees each read notification of a socket before the socket does.
class ReadNotificationFilter : public QObject {
public:
    ReadNotificationFilter(std::function<bool(QSocketNotifier*)> seen, QObject* parent)
        : QObject(parent), m_seen(std::move(seen))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::SockAct && m_seen(static_cast<QSocketNotifier*>(watched));
    }

private:
    std::function<bool(QSocketNotifier*)> m_seen;
};

// Failures of accept that belong to the one connection being taken (it was reset, or its
// network went down in the meantime): the next one may be taken all the same.
bool ConnectionOwnFailure(int error)
{
    switch (error) {
    case ECONNABORTED: case EPROTO: case ENOPROTOOPT: case EHOSTDOWN: case ENONET: case EHOSTUNREACH:
    case EOPNOTSUPP: case ENETDOWN: case ENETUNREACH: case EPERM:
        return true;
    default:
        return false;
    }
}
}  // namespace

TCPClient::TCPClient(QObject* parent) : QObject(parent)
{
    m_acceptRetry = new QTimer(this);
    m_acceptRetry->setInterval(kAcceptRetryMs);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
    });
}

TCPClient::~TCPClient()
{
    CloseAll();
    CloseListener();
}

QString TCPClient::AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

TCPClient::Caller TCPClient::CallerOf(const sockaddr_storage& address, unsigned length)
{
    Caller caller;
    const auto* plain = reinterpret_cast<const sockaddr*>(&address);
    if (address.ss_family == AF_INET && length >= sizeof(sockaddr_in))
        caller.port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    else if (address.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6))
        caller.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    else
        return caller;  // cut short, or a family a TCP listener does not take
    const QHostAddress host(plain);
    if (!host.isNull())
        caller.address = AddressText(host);
    return caller;
}

// --- listener ------------------------------------------------------------------------------

bool TCPClient::Listen(quint16 port)
{
    CloseListener();
    m_listenError.clear();
    m_listener = new QTcpServer(this);
    // A burst of clients connecting at once waits in the queue instead of being retried.
    m_listener->setListenBacklogSize(4096);
    if (!m_listener->listen(QHostAddress::Any, port)) {
        m_listenError = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    // The server's own watch stays off: AcceptWaiting takes the connections in.
    m_listener->pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_listener->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TCPClient::AcceptWaiting);
    return true;
}

void TCPClient::CloseListener()
{
    m_acceptRetry->stop();
    // The watch goes before the socket it watches.
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    m_acceptPaused = false;
    if (!m_listener)
        return;
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
    for (const Pending& pending : std::as_const(m_pending))
        Discard(pending.socket);
    m_pending.clear();
}

bool TCPClient::IsListening() const
{
    return m_listener && m_listener->isListening();
}

void TCPClient::AcceptWaiting()
{
    for (int taken = 0; taken < kAcceptsPerTurn && m_acceptNotifier; ++taken) {
        // The caller's address comes with the connection: asked of the socket later, it is
        // gone once the peer has reset, as a client that sends its request and resets at once
        // does.
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int descriptor = ::accept4(static_cast<int>(m_listener->socketDescriptor()),
                                         reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || ConnectionOwnFailure(error))
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                PauseAccepting(QString::fromLocal8Bit(std::strerror(error)));
            return;  // none waits, or none can be taken now
        }
        // Taking in works again: a later failure is said again.
        m_acceptPaused = false;
        m_acceptRetry->stop();
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        const qint32 requestID = ++m_nextRequestID;
        if (m_nextRequestID == std::numeric_limits<qint32>::max())
            m_nextRequestID = 0;
        m_pendingCaller = CallerOf(address, length);
        m_pending.insert(requestID, Pending{socket, m_pendingCaller});
        emit ConnectionRequest(0, requestID);
        // Not taken by the handler: refused.
        if (QTcpSocket* left = m_pending.take(requestID).socket)
            Discard(left);
    }
}

void TCPClient::PauseAccepting(const QString& description)
{
    // The socket stays readable while the connections wait: it is not watched until a
    // descriptor may be free again.
    m_acceptNotifier->setEnabled(false);
    m_acceptRetry->start();
    if (m_acceptPaused)
        return;
    m_acceptPaused = true;
    emit AcceptError(description);
}

// --- elements ------------------------------------------------------------------------------

bool TCPClient::Exists(qint16 index) const
{
    return index == 0 || m_sockets.contains(index);
}

QList<qint16> TCPClient::Indexes() const
{
    QList<qint16> list = m_sockets.keys();
    std::sort(list.begin(), list.end());
    return list;
}

bool TCPClient::Accept(qint16 index, qint32 requestID)
{
    if (index <= 0 || m_sockets.contains(index))
        return false;
    const Pending pending = m_pending.take(requestID);
    QTcpSocket* socket = pending.socket;
    if (!socket)
        return false;
    socket->setParent(this);
    Element element;
    element.socket = socket;
    element.caller = pending.caller;
    element.sequence = ++m_nextSequence;
    m_sockets.insert(index, element);
    Wire(index, socket);
    WatchPeerEnd(index, socket);
    // Data may have arrived with the connection itself.
    if (socket->bytesAvailable() > 0)
        MarkReady(index);
    return true;
}

bool TCPClient::Connect(qint16 index, const QString& host, quint16 port)
{
    if (index <= 0 || m_sockets.contains(index))
        return false;
    auto* socket = new QTcpSocket(this);
    Element element;
    element.socket = socket;
    element.host = host;
    element.outgoing = true;
    element.sequence = ++m_nextSequence;
    m_sockets.insert(index, element);
    Wire(index, socket);
    connect(socket, &QTcpSocket::connected, this, [this, index, socket] {
        if (m_sockets.value(index).socket != socket)
            return;
        WatchPeerEnd(index, socket);
        emit Connected(index);
    });
    socket->connectToHost(host, port);
    return true;
}

void TCPClient::Wire(qint16 index, QTcpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setReadBufferSize(kReadChunk);
    connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] {
        if (m_sockets.value(index).socket == socket)
            MarkReady(index);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, index, socket](qint64) {
        const auto it = m_sockets.find(index);
        if (it == m_sockets.end() || it->socket != socket)
            return;
        if (socket->bytesToWrite() == 0) {
            // The watch goes on while the system still holds bytes the peer has not taken.
            if (it->sendWatch && Unacknowledged(*it) == 0)
                it->sendWatch->stop();
            emit SendComplete(index);
        }
        const auto element = m_sockets.find(index);
        if (element != m_sockets.end() && element->socket == socket && element->overLimit
            && socket->bytesToWrite() <= m_unsentLimit)
            Release(index);
        if (m_sockets.value(index).socket == socket)
            CloseIfPeerDone(index);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
        if (m_sockets.value(index).socket != socket)
            return;
        Serve(index);
        if (m_sockets.value(index).socket == socket)
            emit CloseEvent(index);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, index, socket](QAbstractSocket::SocketError error) {
        // The peer's orderly close is reported as a close, not as an error.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        if (m_sockets.value(index).socket != socket)
            return;
        Serve(index);
        if (m_sockets.value(index).socket == socket)
            emit Error(index, ErrorNumber(error), socket->errorString());
    });
}

void TCPClient::MarkReady(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end() || it->waitingAt.first != 0)
        return;
    if (Held(*it)) {
        Hold(*it);
        return;
    }
    it->waitingAt = {m_turn, it->sequence};
    m_ready.emplace(it->waitingAt, index);
    // A read buffer as full as it stands keeps the socket from reading until its turn.
    QTcpSocket* socket = it->socket;
    if (!it->stoppedReading)
        socket->setReadBufferSize(std::max<qint64>(1, socket->bytesAvailable()));
    QueueServing();
}

void TCPClient::QueueServing()
{
    if (m_serveQueued || m_ready.empty())
        return;
    m_serveQueued = true;
    QMetaObject::invokeMethod(this, &TCPClient::ServeOldestReady, Qt::QueuedConnection);
}

void TCPClient::ServeOldestReady()
{
    m_serveQueued = false;
    ++m_turn;
    if (m_ready.empty())
        return;
    const qint16 index = m_ready.begin()->second;
    // The next one is queued before the handler runs, which may run an event loop of its own.
    if (m_ready.size() > 1)
        QueueServing();
    Serve(index);
}

void TCPClient::Serve(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end() || it->waitingAt.first == 0)
        return;  // not waiting
    if (Held(*it)) {
        Hold(*it);
        return;
    }
    m_ready.erase(it->waitingAt);
    it->waitingAt = {0, 0};
    QTcpSocket* socket = it->socket;
    if (!it->stoppedReading)
        socket->setReadBufferSize(kReadChunk);
    emit DataArrival(index, socket->bytesAvailable());
    if (m_sockets.value(index).socket == socket)
        CloseIfPeerDone(index);
}

void TCPClient::WatchPeerEnd(qint16 index, QTcpSocket* socket)
{
    const QList<QSocketNotifier*> notifiers = socket->findChildren<QSocketNotifier*>();
    for (QSocketNotifier* notifier : notifiers) {
        if (notifier->type() != QSocketNotifier::Read)
            continue;
        notifier->installEventFilter(new ReadNotificationFilter(
            [this, index, socket](QSocketNotifier* watching) { return SeePeerEnd(index, socket, watching); }, socket));
    }
}

bool TCPClient::SeePeerEnd(qint16 index, QTcpSocket* socket, QSocketNotifier* notifier)
{
    const qintptr descriptor = socket->socketDescriptor();
    int waiting = 0;
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) != 0 || waiting > 0)
        return false;  // data: the socket reads it
    char next = 0;
    const ssize_t peeked = ::recv(static_cast<int>(descriptor), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0)
        return false;
    if (peeked < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;  // nothing to read; a failure the socket meets itself
    // The end of the peer's data. The socket stops watching for more: what the peer sent has
    // all been read.
    notifier->setEnabled(false);
    const auto it = m_sockets.find(index);
    if (it != m_sockets.end() && it->socket == socket && !it->peerDone) {
        it->peerDone = true;
        // Not from inside the socket's own notification: the close may destroy the socket.
        QMetaObject::invokeMethod(this, [this, index, socket] {
            if (m_sockets.value(index).socket == socket)
                CloseIfPeerDone(index);
        }, Qt::QueuedConnection);
    }
    return true;
}

void TCPClient::CloseIfPeerDone(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end() || !it->peerDone || it->peerDoneTold)
        return;
    const QTcpSocket* socket = it->socket;
    // Its requests are not all taken up yet, or their replies not all handed to the system.
    if (it->waitingAt.first != 0 || Held(*it) || socket->bytesToWrite() > 0
        || (!it->stoppedReading && socket->bytesAvailable() > 0))
        return;
    it->peerDoneTold = true;
    emit CloseEvent(index);
}

bool TCPClient::SendData(qint16 index, const QByteArray& bytes)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return false;
    QTcpSocket* socket = it->socket;
    const auto state = socket->state();
    if (state != QAbstractSocket::ConnectedState && state != QAbstractSocket::ConnectingState
        && state != QAbstractSocket::HostLookupState)
        return false;
    const qint64 written = socket->write(bytes);
    if (written > 0)
        it->queued += written;
    // Bytes already waiting keep the time they have waited: only the peer's taking of some
    // starts the count again.
    if (m_sendTimeoutMs > 0 && socket->bytesToWrite() > 0 && !(it->sendWatch && it->sendWatch->isActive()))
        WatchSending(index);
    if (m_unsentLimit > 0 && !it->overLimit && socket->bytesToWrite() > m_unsentLimit) {
        it->overLimit = true;
        Hold(*it);
        emit ReadingHeld(index);
    }
    return written == bytes.size();
}

qint64 TCPClient::Unacknowledged(const Element& element)
{
    const qintptr descriptor = element.socket->socketDescriptor();
    int bytes = 0;
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &bytes) != 0)
        return 0;
    return bytes;
}

qint64 TCPClient::Taken(const Element& element, qint64 unacknowledged)
{
    return element.queued - element.socket->bytesToWrite() - unacknowledged;
}

void TCPClient::WatchSending(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return;
    it->takenAtLook = Taken(*it, Unacknowledged(*it));
    it->sinceProgress.start();
    if (!it->sendWatch) {
        auto* watch = new QTimer(this);
        QTcpSocket* socket = it->socket;
        connect(watch, &QTimer::timeout, this, [this, index, socket] {
            const auto element = m_sockets.constFind(index);
            if (element != m_sockets.constEnd() && element->socket == socket)
                LookAtSending(index);
        });
        it->sendWatch = watch;
    }
    it->sendWatch->start(std::clamp(m_sendTimeoutMs / kLooksPerTimeout, 1, kLongestLookMs));
}

// The system takes bytes from the socket only as its own buffer drains, and that buffer holds
// megabytes: what counts is what the peer has acknowledged. A peer that took some since the
// last look has the whole time-out again from now; one that took nothing for the whole time-out
// is stalled.
void TCPClient::LookAtSending(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end() || !it->sendWatch)
        return;
    QTcpSocket* socket = it->socket;
    const qint64 unacknowledged = Unacknowledged(*it);
    if (socket->bytesToWrite() == 0 && unacknowledged == 0) {
        it->sendWatch->stop();
        return;
    }
    const qint64 taken = Taken(*it, unacknowledged);
    if (taken != it->takenAtLook) {
        it->takenAtLook = taken;
        it->sinceProgress.start();
        return;
    }
    if (it->sinceProgress.elapsed() < m_sendTimeoutMs)
        return;
    it->sendWatch->stop();
    emit SendStalled(index);
}

qint64 TCPClient::Unsent(qint16 index) const
{
    const auto it = m_sockets.constFind(index);
    return it == m_sockets.constEnd() ? 0 : it->socket->bytesToWrite();
}

qint64 TCPClient::Unread(qint16 index) const
{
    const auto it = m_sockets.constFind(index);
    return it == m_sockets.constEnd() || it->stoppedReading ? 0 : it->socket->bytesAvailable();
}

bool TCPClient::IsHeld(qint16 index) const
{
    const auto it = m_sockets.constFind(index);
    return it != m_sockets.constEnd() && Held(*it);
}

void TCPClient::Hold(Element& element)
{
    if (element.waitingAt.first != 0) {
        m_ready.erase(element.waitingAt);
        element.waitingAt = {0, 0};
    }
    // A read buffer as full as it stands keeps the socket from reading.
    if (!element.stoppedReading)
        element.socket->setReadBufferSize(std::max<qint64>(1, element.socket->bytesAvailable()));
}

void TCPClient::Release(qint16 index)
{
    auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return;
    it->overLimit = false;
    if (Held(*it))
        return;
    QTcpSocket* socket = it->socket;
    emit ReadingResumed(index);
    it = m_sockets.find(index);
    if (it == m_sockets.end() || it->socket != socket || Held(*it))
        return;
    // What waited with the socket is served in its turn, after what the handler took up.
    if (socket->bytesAvailable() > 0)
        MarkReady(index);
    else if (!it->stoppedReading)
        socket->setReadBufferSize(kReadChunk);
    CloseIfPeerDone(index);
}

void TCPClient::FinishSending()
{
    m_finishing = true;
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
        Hold(*it);
        if (m_sendTimeoutMs > 0 && !(it->sendWatch && it->sendWatch->isActive())
            && (it->socket->bytesToWrite() > 0 || Unacknowledged(*it) > 0))
            WatchSending(it.key());
    }
}

QList<qint16> TCPClient::Delivering() const
{
    QList<qint16> delivering;
    for (auto it = m_sockets.constBegin(); it != m_sockets.constEnd(); ++it)
        if (it->socket->state() == QAbstractSocket::ConnectedState
            && (it->socket->bytesToWrite() > 0 || Unacknowledged(*it) > 0))
            delivering.append(it.key());
    std::sort(delivering.begin(), delivering.end());
    return delivering;
}

QByteArray TCPClient::GetData(qint16 index)
{
    const auto it = m_sockets.constFind(index);
    if (it == m_sockets.constEnd() || it->stoppedReading)
        return {};
    return it->socket->readAll();
}

void TCPClient::StopReading(qint16 index)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return;
    it->stoppedReading = true;
    // The socket stops watching for data while its read buffer is full; one byte put back
    // into a buffer of one byte keeps it so (GetData is not called on it again).
    QTcpSocket* socket = it->socket;
    socket->readAll();
    socket->ungetChar(' ');
    socket->setReadBufferSize(1);
}

void TCPClient::Close(qint16 index, bool dropUnsent)
{
    const auto it = m_sockets.find(index);
    if (it == m_sockets.end())
        return;
    QTcpSocket* socket = it->socket;
    if (it->waitingAt.first != 0)
        m_ready.erase(it->waitingAt);
    delete it->sendWatch;
    m_sockets.erase(it);
    Discard(socket, dropUnsent);
    ResumeAccepting();
}

void TCPClient::ResumeAccepting()
{
    if (!m_acceptPaused || !m_acceptNotifier)
        return;
    // The closed socket gives its descriptor back once it is gone.
    QTimer::singleShot(0, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
    });
}

void TCPClient::CloseAll()
{
    const QList<qint16> indexes = Indexes();
    for (qint16 index : indexes)
        Close(index);
}

void TCPClient::Discard(QTcpSocket* socket, bool dropUnsent)
{
    socket->disconnect(this);
    // Data left unread at a close makes the system reset the connection, and a peer may then
    // lose what it had not read yet of the replies.
    if (m_finishing && !dropUnsent && socket->socketDescriptor() >= 0) {
        char sink[65536];
        for (int round = 0; round < kDrainRounds; ++round)
            if (::recv(static_cast<int>(socket->socketDescriptor()), sink, sizeof sink, MSG_DONTWAIT) <= 0)
                break;
    }
    // A close with no time to linger resets the connection: the system drops what it still
    // holds for the peer, and the socket's own buffer is emptied when it is aborted.
    if (dropUnsent && socket->socketDescriptor() >= 0) {
        const linger abortive{1, 0};
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    if (dropUnsent || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
        socket->deleteLater();
        return;
    }
    // Let the queued bytes go out first, but not for ever.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}

int TCPClient::GetState(qint16 index) const
{
    if (index == 0)
        return IsListening() ? sckListening : sckClosed;
    const auto it = m_sockets.constFind(index);
    if (it == m_sockets.constEnd())
        return sckClosed;
    switch (it->socket->state()) {
    case QAbstractSocket::UnconnectedState: return it->socket->error() == QAbstractSocket::UnknownSocketError ? sckClosed : sckError;
    case QAbstractSocket::HostLookupState: return sckResolvingHost;
    case QAbstractSocket::ConnectingState: return sckConnecting;
    case QAbstractSocket::ConnectedState: return sckConnected;
    case QAbstractSocket::BoundState: return sckOpen;
    case QAbstractSocket::ListeningState: return sckListening;
    case QAbstractSocket::ClosingState: return sckClosing;
    }
    return sckClosed;
}

quint16 TCPClient::LocalPort(qint16 index) const
{
    if (index == 0)
        return IsListening() ? m_listener->serverPort() : 0;
    const auto it = m_sockets.constFind(index);
    return it == m_sockets.constEnd() ? 0 : it->socket->localPort();
}

quint16 TCPClient::RemotePort(qint16 index) const
{
    if (index == 0)
        return m_pendingCaller.port;
    const auto it = m_sockets.constFind(index);
    if (it == m_sockets.constEnd())
        return 0;
    return it->outgoing ? it->socket->peerPort() : it->caller.port;
}

QString TCPClient::RemoteHostIP(qint16 index) const
{
    if (index == 0)
        return m_pendingCaller.address;
    const auto it = m_sockets.constFind(index);
    if (it == m_sockets.constEnd())
        return {};
    if (!it->outgoing)
        return it->caller.address;
    if (it->socket->peerAddress().isNull())
        return it->host;
    return AddressText(it->socket->peerAddress());
}

QString TCPClient::RemoteHost(qint16 index) const
{
    if (index == 0)
        return m_pendingCaller.address;
    const auto it = m_sockets.constFind(index);
    if (it == m_sockets.constEnd())
        return {};
    if (!it->outgoing)
        return it->caller.address;
    if (!it->host.isEmpty())
        return it->host;
    return AddressText(it->socket->peerAddress());
}

bool TCPClient::IsOutgoing(qint16 index) const
{
    const auto it = m_sockets.constFind(index);
    return it != m_sockets.constEnd() && it->outgoing;
}

QString TCPClient::Tag(qint16 index) const
{
    const auto it = m_sockets.constFind(index);
    return it == m_sockets.constEnd() ? QString() : it->tag;
}

void TCPClient::SetTag(qint16 index, const QString& tag)
{
    const auto it = m_sockets.find(index);
    if (it != m_sockets.end())
        it->tag = tag;
}

qint32 TCPClient::ErrorNumber(int socketError)
{
    // The socket library's numbers for the errors a connection meets.
    switch (static_cast<QAbstractSocket::SocketError>(socketError)) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10053;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    default: return 10000 + socketError;
    }
}

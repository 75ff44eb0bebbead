#include "RequestJournal.h"

#include "database/Value.h"
#include "disk/MoveAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
constexpr qsizetype kHeader = 6;                 // length (4) and checksum (2)
constexpr quint32 kLargestBody = 256u << 20;     // anything longer is damage, not a record

QString SystemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

void PutSize(QByteArray& out, qsizetype size)
{
    char bytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(size), bytes);
    out.append(bytes, 4);
}

void PutText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    PutSize(out, utf8.size());
    out.append(utf8);
}

// The tables of the ISO 3309 CRC (reflected polynomial 0x8408) that qChecksum computes: t[k][b]
// is the step for a byte b followed by k more bytes.
struct CrcTables {
    quint16 t[8][256];
    constexpr CrcTables() : t{}
    {
        for (int b = 0; b < 256; ++b) {
            quint16 crc = static_cast<quint16>(b);
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0x8408) : static_cast<quint16>(crc >> 1);
            t[0][b] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (int b = 0; b < 256; ++b)
                t[k][b] = static_cast<quint16>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    }
};
constexpr CrcTables kCrc;

// The head of a record (length, checksum and every field but the text's bytes), its text, and
// the checksum over both: written with one writev, so the text is not copied.
struct Parts {
    QByteArray head;
    QByteArrayView text;
};

Parts Split(const RequestJournal::Record& record, QByteArray& converted)
{
    Parts parts;
    QByteArray& out = parts.head;
    if (record.HasUtf8()) {
        parts.text = record.Utf8View();
    } else {
        converted = record.text.toUtf8();
        parts.text = converted;
    }
    out = QByteArray(kHeader, Qt::Uninitialized);
    out.reserve(kHeader + 96);
    out.append(static_cast<char>(record.kind));
    char ticket[4];
    qToLittleEndian<quint32>(static_cast<quint32>(record.ticket), ticket);
    out.append(ticket, 4);
    PutText(out, platform::db::convert::DateTimeText(record.time));
    if (record.kind == RequestJournal::Record::Request) {
        for (const QString* field : {&record.action, &record.mobileNo, &record.userID, &record.folderName, &record.ipAddress})
            PutText(out, *field);
    }
    PutSize(out, parts.text.size());
    const QByteArrayView fields = QByteArrayView(out).sliced(kHeader);
    const quint16 state = RequestJournal::ChecksumStep(RequestJournal::ChecksumStep(0xFFFF, fields), parts.text);
    qToLittleEndian<quint32>(static_cast<quint32>(fields.size() + parts.text.size()), out.data());
    qToLittleEndian<quint16>(static_cast<quint16>(~state), out.data() + 4);
    return parts;
}

// Whether the body of a record begins with `partial`, `size` bytes long in all: its kind, its
// ticket and the lengths of its texts as far as they go agree with that length.
bool StartsRecord(QByteArrayView partial, quint32 size)
{
    const qsizetype n = partial.size();
    if (n == 0)
        return true;
    const char kind = partial.at(0);
    if (kind != RequestJournal::Record::Request && kind != RequestJournal::Record::Reply && kind != RequestJournal::Record::Mark)
        return false;
    qsizetype at = 1 + 4;  // the kind and the ticket
    // The time, a request's five columns, the text.
    const int texts = kind == RequestJournal::Record::Request ? 7 : 2;
    for (int i = 0; i < texts; ++i) {
        if (at + 4 > n)
            return true;
        at += 4 + static_cast<qsizetype>(qFromLittleEndian<quint32>(partial.data() + at));
        if (at > static_cast<qsizetype>(size))
            return false;
    }
    return at == static_cast<qsizetype>(size);
}

// Whether the bytes of a journal from `at` on are what a write cut short leaves at its end. What
// the disk shows written ends where only zeros follow (a file lengthened before all its data
// reached the disk shows zeros there): that is less than a record's head, or the start of a
// record that runs past it, its fields agreeing with its length so far. Anything else (more
// written after the record, the record whole there and damaged) is damage.
bool CutShortAt(const QByteArray& bytes, qsizetype at)
{
    const QByteArrayView rest = QByteArrayView(bytes).sliced(at);
    qsizetype written = rest.size();
    while (written > 0 && rest.at(written - 1) == '\0')
        --written;
    if (written < kHeader)
        return true;
    const quint32 size = qFromLittleEndian<quint32>(rest.data());
    return size <= kLargestBody && static_cast<qsizetype>(size) > written - kHeader
           && StartsRecord(rest.sliced(kHeader, written - kHeader), size);
}

// Reads the fields of a body in order; any read past its end marks the body damaged.
class BodyReader {
public:
    explicit BodyReader(const QByteArray& body) : m_body(body) {}
    bool ok() const { return m_ok && m_at == m_body.size(); }
    char Byte()
    {
        if (m_at + 1 > m_body.size())
            return Fail(), '\0';
        return m_body.at(m_at++);
    }
    quint32 Number()
    {
        if (m_at + 4 > m_body.size())
            return Fail(), 0u;
        const quint32 value = qFromLittleEndian<quint32>(m_body.constData() + m_at);
        m_at += 4;
        return value;
    }
    QString Text()
    {
        const quint32 size = Number();
        if (!m_ok || size > static_cast<quint32>(m_body.size() - m_at))
            return Fail(), QString();
        const QString text = QString::fromUtf8(m_body.constData() + m_at, size);
        m_at += size;
        return text;
    }

private:
    void Fail() { m_ok = false; }
    const QByteArray& m_body;
    qsizetype m_at = 0;
    bool m_ok = true;
};
}  // namespace

RequestJournal::~RequestJournal()
{
    Close();
}

quint16 RequestJournal::ChecksumStep(quint16 state, QByteArrayView bytes)
{
    const auto& t = kCrc.t;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype n = bytes.size();
    quint32 crc = state;
    for (; n >= 8; n -= 8, p += 8) {
        crc = t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]]
              ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return static_cast<quint16>(crc);
}

QByteArray RequestJournal::Encode(const Record& record)
{
    QByteArray converted;
    const Parts parts = Split(record, converted);
    QByteArray out = parts.head;
    out.append(parts.text);
    return out;
}

std::vector<RequestJournal::Record> RequestJournal::Decode(const QByteArray& bytes, qsizetype* goodLength)
{
    std::vector<Record> records;
    qsizetype at = 0;
    while (bytes.size() - at >= kHeader) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint16 checksum = qFromLittleEndian<quint16>(bytes.constData() + at + 4);
        if (size == 0 || size > kLargestBody || size > static_cast<quint32>(bytes.size() - at - kHeader))
            break;
        const QByteArray body = bytes.mid(at + kHeader, size);
        if (static_cast<quint16>(~ChecksumStep(0xFFFF, body)) != checksum)
            break;
        BodyReader reader(body);
        Record record;
        const char kind = reader.Byte();
        if (kind != Record::Request && kind != Record::Reply && kind != Record::Mark)
            break;
        record.kind = static_cast<Record::Kind>(kind);
        record.ticket = static_cast<qint32>(reader.Number());
        bool timeOk = false;
        record.time = platform::db::convert::ParseDateTime(reader.Text(), &timeOk);
        if (record.kind == Record::Request) {
            for (QString* field : {&record.action, &record.mobileNo, &record.userID, &record.folderName, &record.ipAddress})
                *field = reader.Text();
        }
        record.text = reader.Text();
        if (!reader.ok() || !timeOk)
            break;
        records.push_back(std::move(record));
        at += kHeader + size;
    }
    if (goodLength)
        *goodLength = at;
    return records;
}

bool RequestJournal::Open(const QString& path, QString* error)
{
    return Take(path, error) && Read(error);
}

bool RequestJournal::Take(const QString& path, QString* error, bool* inUse)
{
    Close();
    if (inUse)
        *inUse = false;
    const QByteArray name = QFile::encodeName(path);
    // A file that took the journal's name while this one was being opened (a rewrite's) is
    // opened anew: the lock is on the file the name leads to.
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = SystemError(path);
            return false;
        }
        if (!Lock(fd, path, error, inUse))
            return false;
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0 || named.st_ino != opened.st_ino
            || named.st_dev != opened.st_dev) {
            ::close(fd);
            if (attempt < 8)
                continue;
            // Another program keeps putting files at the name: it uses the journal.
            if (inUse)
                *inUse = true;
            *error = path + QStringLiteral(": taken by another program");
            return false;
        }
        m_fd = fd;
        m_path = path;
        break;
    }
    // A replacement a run stopped before it took the name: the journal itself is whole.
    ::unlink(QFile::encodeName(path + QLatin1String(kReplacementSuffix)).constData());
    return true;
}

bool RequestJournal::Lock(int fd, const QString& path, QString* error, bool* inUse)
{
    // Two programs on one journal would move each other's records.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (inUse)
        *inUse = errno == EWOULDBLOCK;
    *error = SystemError(path);
    ::close(fd);
    return false;
}

bool RequestJournal::TakeReplacement(const QString& journalPath, QString* error)
{
    Close();
    const QString path = journalPath + QLatin1String(kReplacementSuffix);
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemError(path);
        return false;
    }
    if (!Lock(fd, path, error, nullptr)) {
        ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_replaces = journalPath;
    return true;
}

bool RequestJournal::Replace(QString* error) const
{
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_replaces).constData()) != 0) {
        *error = SystemError(m_path);
        return false;
    }
    SyncFolder();
    return true;
}

void RequestJournal::TookName()
{
    m_path = m_replaces;
    m_replaces.clear();
}

bool RequestJournal::RoomFor(const QString& path, qint64 bytes, QString* error)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) != 0) {
        *error = SystemError(path);
        return false;
    }
    if (static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) >= bytes)
        return true;
    *error = path + QStringLiteral(": the disk has not the room for a copy");
    return false;
}

void RequestJournal::Discard()
{
    if (!m_replaces.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    Close();
}

bool RequestJournal::SetAside(QString* aside, QString* error)
{
    QString name;
    if (const QString failed = platform::disk::MoveAside(m_path, QStringLiteral("failed"), platform::disk::AsideStamp(), &name);
        !failed.isEmpty()) {
        *error = m_path + QStringLiteral(": ") + failed;
        return false;
    }
    SyncFolder();
    m_path = name;
    *aside = name;
    return true;
}

void RequestJournal::SyncFolder() const
{
    const int folder = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

bool RequestJournal::Read(QString* error, const std::function<void(const Damage&)>& kept)
{
    struct stat info {};
    QByteArray bytes;
    QFile file;
    if (::fstat(m_fd, &info) != 0 || !file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        || (bytes = file.readAll()).size() != info.st_size) {
        // Records that cannot be read must not be emptied away later.
        *error = m_path + QStringLiteral(": cannot be read");
        Close();
        return false;
    }
    qsizetype good = 0;
    m_found = Decode(bytes, &good);
    m_foundDamage = Damage();
    if (good == bytes.size())
        return true;
    // What follows the records read is taken away so that what is appended from now on can be
    // read back: cut off when it is a write cut short; otherwise the file is kept whole first.
    if (!CutShortAt(bytes, good)) {
        if (!KeepDamaged(bytes, good, kept, error)) {
            Close();
            return false;
        }
    } else if (::ftruncate(m_fd, good) != 0) {
        *error = SystemError(m_path);
        Close();
        return false;
    }
    return true;
}

bool RequestJournal::KeepDamaged(const QByteArray& bytes, qsizetype good, const std::function<void(const Damage&)>& kept,
                                 QString* error)
{
    // A start stopped short after keeping it keeps it under the same name again.
    struct stat own {};
    QString keptAs;
    if (::fstat(m_fd, &own) == 0) {
        const QFileInfo journal(m_path);
        const QStringList names = journal.dir().entryList({journal.fileName() + QLatin1Char('.') + QLatin1String(kDamagedLabel) + QStringLiteral("-*")},
                                                          QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            struct stat info {};
            const QString path = journal.dir().filePath(name);
            if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == own.st_dev && info.st_ino == own.st_ino)
                keptAs = path;
        }
    }
    const QString at = QString::number(good);
    if (keptAs.isEmpty()) {
        if (const QString failed = platform::disk::KeepAside(m_path, QLatin1String(kDamagedLabel), platform::disk::AsideStamp(), &keptAs);
            !failed.isEmpty()) {
            *error = m_path + QStringLiteral(": damaged at byte ") + at + QStringLiteral(", and cannot be kept whole aside: ") + failed;
            return false;
        }
        SyncFolder();
    }
    m_foundDamage.keptAs = keptAs;
    m_foundDamage.offset = good;
    m_foundDamage.unread = bytes.size() - good;
    // Said once it is kept, before anything is cut: a start stopped short after the cut would
    // find nothing more to say.
    if (kept)
        kept(m_foundDamage);
    // The records before the damage, in a file that takes the journal's name in one step.
    RequestJournal before;
    if (!before.TakeReplacement(m_path, error) || !before.AppendEncoded(QByteArrayView(bytes).first(good), error)
        || !before.Sync(error) || !before.Replace(error)) {
        before.Discard();
        *error = m_path + QStringLiteral(": damaged at byte ") + at + QStringLiteral(", and the records before the damage cannot be "
                                                                                     "written apart: ")
                 + *error;
        return false;
    }
    ::close(m_fd);  // the damaged file, kept aside
    m_fd = std::exchange(before.m_fd, -1);
    return true;
}

void RequestJournal::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_found.clear();
    m_replaces.clear();
    m_foundDamage = Damage();
    m_damaged = false;
    m_syncFailed = false;
}

bool RequestJournal::Append(const Record& record, QString* error)
{
    QByteArray converted;
    const Parts parts = Split(record, converted);
    iovec pieces[2] = {{const_cast<char*>(parts.head.constData()), static_cast<size_t>(parts.head.size())},
                       {const_cast<char*>(parts.text.data()), static_cast<size_t>(parts.text.size())}};
    return Write(pieces, 2, parts.head.size() + parts.text.size(), error);
}

bool RequestJournal::AppendEncoded(QByteArrayView records, QString* error)
{
    if (records.isEmpty())
        return true;
    iovec piece{const_cast<char*>(records.data()), static_cast<size_t>(records.size())};
    return Write(&piece, 1, records.size(), error);
}

bool RequestJournal::Write(const iovec* pieces, int count, qsizetype total, QString* error)
{
    // After a part of a record that could not be cut off, nothing appended would be read back.
    if (m_damaged) {
        *error = m_path + QStringLiteral(": ends in part of a record");
        return false;
    }
    const ssize_t written = ::writev(m_fd, pieces, count);
    if (written == total)
        return true;
    if (written < 0) {
        *error = SystemError(m_path);
    } else {
        *error = m_path + QStringLiteral(": the disk took part of a record only");
        // The part written would end the journal for a reader; it goes.
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || ::ftruncate(m_fd, info.st_size - written) != 0) {
            *error += QStringLiteral(" and could not be cut off");
            m_damaged = true;
        }
    }
    return false;
}

bool RequestJournal::Sync(QString* error)
{
    if (::fdatasync(m_fd) == 0)
        return true;
    // The system may have dropped the pages it could not write: what the file holds on the
    // disk is no longer known, and no later flush makes it so.
    m_syncFailed = true;
    *error = SystemError(m_path);
    return false;
}

void RequestJournal::SettleWrites() const
{
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE);
}

qint64 RequestJournal::Size() const
{
    struct stat info {};
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? static_cast<qint64>(info.st_size) : -1;
}

bool RequestJournal::Clear(QString* error)
{
    if (::ftruncate(m_fd, 0) == 0)
        return true;
    *error = SystemError(m_path);
    return false;
}

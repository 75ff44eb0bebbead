#pragma once

#include "Patience.h"

#include <QProcess>
#include <QString>
#include <QTest>

// The sqlite3 command-line shell with a database file open, as a user leaves one open in a
// terminal: it has read the file and waits for the next command, holding what SQLite holds
// while a connection is open (on a file in WAL mode, its lock on the write-ahead index, the
// "-shm" file). Closing it ends the shell as its user would, with the end of its input.
class SqliteShell {
public:
    SqliteShell() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~SqliteShell() { Close(); }
    SqliteShell(const SqliteShell&) = delete;
    SqliteShell& operator=(const SqliteShell&) = delete;

    // Starts the shell on `file`; false when it does not start.
    bool Open(const QString& file)
    {
        m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        return m_process.waitForStarted(kPatienceMs);
    }
    // Runs one statement (or a dot command) and gives what the shell wrote for it, errors
    // included, without its last line break; a null text when no answer came in time.
    QString Ask(const QString& command)
    {
        static int asked = 0;
        const QByteArray done = "-- answered " + QByteArray::number(++asked);
        m_process.write(command.toUtf8() + "\n.print " + done + "\n");
        QByteArray seen;
        const bool answered = QTest::qWaitFor([&] {
            seen += m_process.readAll();
            return seen.contains(done + '\n') || m_process.state() == QProcess::NotRunning;
        }, kPatienceMs);
        if (!answered || !seen.contains(done + '\n'))
            return QString();
        return QString::fromUtf8(seen.left(seen.indexOf(done))).trimmed();
    }
    // Ends the shell at once, as a crash or a power cut would: what it wrote stays as it was.
    void Kill()
    {
        m_process.kill();
        m_process.waitForFinished(kPatienceMs);
    }
    // Ends the shell; true once it has ended.
    bool Close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.closeWriteChannel();
        if (m_process.waitForFinished(kPatienceMs))
            return true;
        m_process.kill();
        m_process.waitForFinished(kPatienceMs);
        return false;
    }

private:
    QProcess m_process;
};

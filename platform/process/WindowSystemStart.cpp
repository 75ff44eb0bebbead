/*
 * Keeps Qt's log messages aside while a program's application is being made, and turns Qt's fatal
 * message into a short exit. The constructor stores the program name and advice in one
 * process-wide Watch and installs Hold as Qt's message handler, keeping the previous one. Hold
 * queues each message under the Watch's mutex; a fatal message goes to NoWindowSystem instead,
 * which writes and calls _exit(1). The destructor puts the previous handler back and then replays
 * the queue in arrival order.
 */
#include "WindowSystemStart.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace platform {

namespace {

// File, function and category are copied into byte arrays, so Context() can rebuild a context
// after the handler has returned; that context points into this message and is valid only while it
// lives.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
    QMessageLogContext Context() const
    {
        return QMessageLogContext(file.constData(), line, function.constData(), category.constData());
    }
};

// One application is made at a time; the handler is the process's.
struct Watch {
    QMutex mutex;  // messages may come from the threads the platform starts
    QList<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    QString program;
    QString advice;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

// Qt's fatal message while the application is made: no platform could be initialised.
[[noreturn]] void NoWindowSystem()
{
    Watch& watch = TheWatch();
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString line;
    // With neither variable set, the held messages are dropped, and only the line and the advice
    // are written.
    if (display.isEmpty() && wayland.isEmpty()) {
        line = watch.program + QStringLiteral(" cannot show its window: there is no display (DISPLAY is not set).");
    } else {
        QMutexLocker lock(&watch.mutex);
        for (const HeldMessage& message : watch.held)
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(message.type, message.Context(), message.text)));
        line = watch.program + QStringLiteral(" cannot show its window on the display ") + (display.isEmpty() ? wayland : display)
               + QLatin1Char('.');
    }
    std::fprintf(stderr, "%s %s\n", qPrintable(line), qPrintable(watch.advice));
    std::fflush(stderr);
    // The application is half made: nothing of it is run down.
    ::_exit(1);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // A fatal message is not queued: NoWindowSystem never returns.
    if (type == QtFatalMsg)
        NoWindowSystem();
    Watch& watch = TheWatch();
    QMutexLocker lock(&watch.mutex);
    watch.held.append({type, QByteArray(context.file), context.line, QByteArray(context.function), QByteArray(context.category), text});
}

}  // namespace

WindowSystemStart::WindowSystemStart(const QString& program, const QString& advice)
{
    Watch& watch = TheWatch();
    watch.program = program;
    watch.advice = advice;
    watch.previous = qInstallMessageHandler(Hold);
}

WindowSystemStart::~WindowSystemStart()
{
    Watch& watch = TheWatch();
    qInstallMessageHandler(watch.previous);
    QList<HeldMessage> held;
    {
        QMutexLocker lock(&watch.mutex);
        // The queue is swapped out under the lock and replayed outside it, which leaves the Watch
        // empty for the next application.
        held.swap(watch.held);
    }
    for (const HeldMessage& message : held)
        qt_message_output(message.type, message.Context(), message.text);
}

}  // namespace platform

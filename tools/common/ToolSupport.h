#pragma once

#include "core/RuntimeError.h"

#include <QString>
#include <QTextStream>

#include <optional>

class QCommandLineParser;

// What the command-line tools share.
namespace tool {

// The status of a command line that is wrong (an unknown option, a missing or bad value), apart
// from the statuses a command gives its results (the BSD usage status).
inline constexpr int kUsageStatus = 64;

// One line saying what is wrong with the command line, then the help, on standard error;
// returns the usage status.
int UsageError(const QCommandLineParser& parser, const QString& what);

// Reads the command line into `parser`. Nothing when the command goes on; otherwise the status
// to end with: 0 once --help (or --help-all) has printed the help, the usage status for a
// command line that cannot be read (UsageError).
std::optional<int> ReadCommandLine(QCommandLineParser& parser);

// The exit status a reply gives the commands that print one: 0 when its "Status" is 1, else 1.
// The reply may end with its "<EOF>".
int ReplyExitStatus(const QString& reply);

// Standard output and standard error: one stream each for the whole run, flushed at the latest
// when the program ends.
QTextStream& Out();
QTextStream& Err();

// "Error <number>-<description>" on standard error: how a command reports a failure of the
// layers below it.
void PrintError(const platform::RuntimeError& error);

// The whole of standard input as text: in the encoding its byte-order mark says (UTF-8, UTF-16
// or UTF-32), UTF-8 without one; false when standard input cannot be read.
bool ReadStandardInput(QString& text);

}  // namespace tool

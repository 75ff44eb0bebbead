/*
 * Sets a file aside under a name built from its path, a label and a time stamp. It does this
 * either by renaming the file or by hard-linking it so it stays at its path as well. Both go
 * through Aside, which picks the first free name and reports failure as the C library's error
 * text.
 */
#include "MoveAside.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace platform::disk {

QString AsideStamp()
{
    char text[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // If localtime_r fails, the stamp is left empty.
    if (::localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return QString::fromLatin1(text);
}

namespace {

QString Aside(const QString& path, const QString& label, const QString& stamp, QString* aside, bool keep)
{
    const QString base = path + QLatin1Char('.') + label + QLatin1Char('-') + stamp;
    QString name = base;
    // Appends a counter from 2 until a free name is found, so that if "x.log-<stamp>" is taken,
    // "x.log-<stamp>-2" is tried next.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(name);
    // On failure this returns strerror's text and leaves *aside unchanged. An empty string means
    // success.
    if ((keep ? ::link(from.constData(), to.constData()) : std::rename(from.constData(), to.constData())) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    *aside = name;
    return QString();
}

}  // namespace

QString MoveAside(const QString& path, const QString& label, const QString& stamp, QString* aside)
{
    return Aside(path, label, stamp, aside, false);
}

QString KeepAside(const QString& path, const QString& label, const QString& stamp, QString* aside)
{
    return Aside(path, label, stamp, aside, true);
}

}  // namespace platform::disk

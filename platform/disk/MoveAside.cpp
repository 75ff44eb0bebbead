#include "MoveAside.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform::disk {

QString AsideStamp()
{
    char text[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (::localtime_r(&now, &local))
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return QString::fromLatin1(text);
}

QString MoveAside(const QString& path, const QString& label, const QString& stamp, QString* aside)
{
    const QString base = path + QLatin1Char('.') + label + QLatin1Char('-') + stamp;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    *aside = name;
    return QString();
}

}  // namespace platform::disk

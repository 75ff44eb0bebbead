#pragma once

// A window as the window manager frames it, read from the X server (xwininfo, and the frame
// extents the manager sets on the window), and the width such a frame needs to show a title
// whole, as openbox draws it under run-with-window-manager.

#include "Patience.h"

#include <QFont>
#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace windowtest {

// What a program run on the test's X display prints, to its end; empty when it failed.
inline QString XOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(kPatienceMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Frame {
    int width = 0;     // the whole frame, borders included
    int titleBar = 0;  // the height above the window: the title bar and the border
    QString title;     // the window's title, as the window manager reads it
};

// The frame of an X window (a top-level window's id, as xdotool or QWidget::winId gives it);
// none until the window manager has framed the window.
inline std::optional<Frame> FrameOf(quint64 window)
{
    const QString id = QString::number(window);
    const QRegularExpressionMatch extents =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(XOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QRegularExpressionMatch width =
        QRegularExpression(QStringLiteral("\\n\\s*Width: (\\d+)"))
            .match(XOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("= \"(.*)\"\\s*$"))
            .match(XOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}));
    if (!extents.hasMatch() || !width.hasMatch() || extents.captured(3).toInt() == 0)
        return std::nullopt;
    Frame frame;
    frame.width = width.captured(1).toInt() + extents.captured(1).toInt() + extents.captured(2).toInt();
    frame.titleBar = extents.captured(3).toInt();
    frame.title = title.captured(1);
    return frame;
}

// The width a frame needs to show `title` whole. Openbox, as configured by default, draws a
// title in "sans" 8 points bold and centres it on the title bar, which holds the window's
// picture on the left and three buttons on the right, each as wide as the bar is high at the
// most: the title has the buttons' room on either side of it.
inline int FrameWidthForTitle(const QString& title, int titleBar)
{
    QFont font(QStringLiteral("Sans"), 8);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 2 * 3 * titleBar;
}

}  // namespace windowtest

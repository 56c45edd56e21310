/*
 * Formats the outcome of reading a process's standard error as space-separated label=value parts
 * for the log. The first seven parts are there on each call; the rest follow only when they have
 * something to tell. The disk-full and trailer flags and the kept error lines are not in it.
 */
#include "Services/StderrPumpResult.h"

#include <QStringList>

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString StderrPumpResult::summary() const
{
    QStringList parts;
    parts << QStringLiteral("行数=") + QString::number(lineCount)
          << QStringLiteral("字节=") + QString::number(bytesRead)
          << QStringLiteral("eof=") + boolText(eofReached)
          << QStringLiteral("progressEnd=") + boolText(sawProgressEnd)
          << QStringLiteral("停滞=") + boolText(stallDetected)
          << QStringLiteral("耗时=") + QString::number(duration, 'f', 1) + QStringLiteral("s")
          << QStringLiteral("最后进度=") + lastProgress;
    // Two decimals here against one for the duration: a delay of 0.257 reads "0.26s".
    if (firstDataDelay)
        parts << QStringLiteral("首包=") + QString::number(*firstDataDelay, 'f', 2) + QStringLiteral("s");
    if (diagnosticCount > 0)
        parts << QStringLiteral("诊断行=") + QString::number(diagnosticCount);
    if (abortedAfterCancel)
        parts << QStringLiteral("取消后未退出已停止读取");
    if (readError)
        parts << QStringLiteral("读取异常=") + *readError;
    return parts.join(QLatin1Char(' '));
}

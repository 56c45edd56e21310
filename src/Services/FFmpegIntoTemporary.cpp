/*
 * Empties the temporary, then has ffmpeg write into it without truncating it again.
 */
#include "Services/FFmpegIntoTemporary.h"

#include "Foundation/OutputTemporary.h"

namespace FFmpegIntoTemporary {

QStringList arguments(OutputTemporary &temporary, QStringList arguments)
{
    if (arguments.isEmpty() || arguments.last() != temporary.path() || temporary.empty() != 0)
        return arguments;
    // Both go before the path: "x out" becomes "x -truncate 0 out".
    arguments.insert(arguments.size() - 1, QStringLiteral("-truncate"));
    arguments.insert(arguments.size() - 1, QStringLiteral("0"));
    return arguments;
}

} // namespace FFmpegIntoTemporary

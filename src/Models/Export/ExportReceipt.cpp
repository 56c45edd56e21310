#include "Models/Export/ExportReceipt.h"

qint64 ExportReceipt::savedBytes() const
{
    // Wrapping subtraction cannot occur for real sizes, but a negative source
    // size must not turn into a huge saving.
    if (outputSize >= sourceSize)
        return 0;
    return sourceSize - outputSize;
}

double ExportReceipt::savedRatio() const
{
    if (sourceSize < 1)
        return 0;
    return double(savedBytes()) / double(sourceSize);
}

/*
 * Picks the store class from the configured kind and passes it that service's settings, the
 * clamped link lifetime and the HTTP session.
 */
#include "Services/Storage/AudioObjectStorageFactory.h"

#include "Services/Storage/AliyunOSSStorage.h"
#include "Services/Storage/VolcengineTOSStorage.h"

namespace AudioObjectStorageFactory {

std::shared_ptr<AudioObjectStorage> make(const StorageSettings &settings, std::shared_ptr<StorageHttpSession> session)
{
    switch (settings.kind) {
    case StorageKind::aliyunOSS:
        return std::make_shared<AliyunOSSStorage>(settings.oss, settings.clampedPresignExpiry(), std::move(session));
    // Leaves the switch for the return below, which thus also serves a value outside the
    // enumerators.
    case StorageKind::volcengineTOS:
        break;
    }
    return std::make_shared<VolcengineTOSStorage>(settings.tos, settings.clampedPresignExpiry(), std::move(session));
}

} // namespace AudioObjectStorageFactory

#pragma once

#include "Models/Cloud/StorageSettings.h"
#include "Services/Storage/AudioObjectStorage.h"
#include "Services/Storage/StorageHttpSession.h"

#include <memory>

// Turns the storage settings into the store of the chosen service, holding a
// copy of that service's credentials only and the link lifetime limited to
// 300 … 86,400 s. Credentials are checked by the store's first request.
namespace AudioObjectStorageFactory {

std::shared_ptr<AudioObjectStorage> make(const StorageSettings &settings,
                                         std::shared_ptr<StorageHttpSession> session = StorageHttpSession::shared());

} // namespace AudioObjectStorageFactory

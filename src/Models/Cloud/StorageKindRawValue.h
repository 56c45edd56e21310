#pragma once

#include "Models/RawValueEnum.h"
#include "Models/StorageKind.h"

// The stored texts of the object-storage kinds (the "kind" of the storage
// settings in the configuration file).
template <>
struct RawValueTable<StorageKind> {
    static constexpr std::string_view typeName = "StorageKind";
    static constexpr std::array entries = {
        std::pair{StorageKind::volcengineTOS, std::string_view("volcengine-tos")},
        std::pair{StorageKind::aliyunOSS, std::string_view("aliyun-oss")},
    };
};

KADREL_RAW_VALUE_JSON(StorageKind)

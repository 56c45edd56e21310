#pragma once

// The object-storage services the Doubao recognition path can upload to.
enum class StorageKind {
    volcengineTOS,
    aliyunOSS,
};

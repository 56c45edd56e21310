#pragma once

// How the C library's allocator serves this process, set once at the start
// of main() before any thread runs.
//
// glibc raises its threshold for serving large blocks from their own mappings
// each time such a block is freed, up to 32 MiB. A video player frees picture
// sized blocks all the time, so before long every large buffer comes from the
// shared heap arenas instead, and when freed leaves pages there that are never
// handed back: memory that grows with every seek and frame step. With fixed
// thresholds, large blocks are mapped on their own and returned when freed,
// and the arenas give back free memory at their top.
namespace MallocPolicy {

// Blocks of at least this size are mapped on their own.
constexpr int largeBlockBytes = 128 * 1024;

void apply();

} // namespace MallocPolicy

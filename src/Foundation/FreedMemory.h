#pragma once

// Freed heap memory handed back to the system.
//
// glibc serves blocks the size of picture buffers (hundreds of kilobytes) from
// its heap once a block of that size has been freed, and keeps freed heap
// memory for reuse instead of returning it. After a large cache of pictures is
// emptied, the process would stay as large as it was at its peak until it ends.
namespace FreedMemory {

// Returns the unused pages of every heap arena to the system (glibc's
// malloc_trim); does nothing with other C libraries. Takes a few milliseconds:
// for moments when much was just freed, such as switching videos.
void release();

} // namespace FreedMemory

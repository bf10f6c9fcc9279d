#pragma once

namespace platform {

/// Large blocks (decoded pictures, audio chunks) are mapped from the system and unmapped when
/// freed, rather than kept in the heap. Call once, early. Where the C library has no such
/// setting, nothing happens.
void mapLargeBlocks();

/// Hands freed heap pages back to the system, after a scene change let go of much at once.
void returnFreedMemory();

}  // namespace platform

#pragma once
// The game executable's count of its heap allocations (every operator new of every thread),
// for the frame log of performance runs: a steady frame should add nothing to it.

namespace siren {

/// operator new calls of the process so far; -1 in a build that does not count them (the
/// sanitizer builds keep their own allocator).
long long counted_heap_allocations();

} // namespace siren

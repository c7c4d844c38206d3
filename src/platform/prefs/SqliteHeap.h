#pragma once
// SQLite's memory, recycled. Debian's SQLite is built without its per-connection
// lookaside memory, so every statement step takes its scratch from the heap
// (a saved turn is a few dozen malloc calls). Installed before SQLite starts,
// this allocator keeps freed blocks in per-size free lists and hands them out
// again: once a process has made its first writes, later writes of the same
// shape reach the heap no more. Blocks are never given back while the process
// runs (SQLite's peak use is a few hundred kilobytes); above 64 KiB a block
// goes straight to the heap and back.
namespace bv {

// Call before the process first opens a database; later calls (or a SQLite
// that has already started) leave SQLite's own allocator in place. Returns
// whether the recycling allocator is the one in use.
bool InstallSqliteHeap();
// Blocks taken from the heap so far (blocks of 64 KiB and more included): for tests.
long long SqliteHeapBlocksMade();

}  // namespace bv

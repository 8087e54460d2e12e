#pragma once
// Internal, for the crash test: an SQLite VFS that forwards to the default one
// and counts every write, truncation and sync as a storage step, so a kill
// point can fall inside a commit's file I/O. Connections use it only while a
// kill point is armed (KRTestSetKillAtStorageStep).

namespace kr_detail {
// Registers the VFS on first use and answers its name.
const char* killPointVFSName();
}  // namespace kr_detail

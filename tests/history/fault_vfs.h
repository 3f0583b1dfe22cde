// SPDX-License-Identifier: MIT
// SQLite's own file layer with faults a test switches on: a full disk, a
// file that cannot be opened for writing, and a sync that waits until the
// test lets it go (a disk whose fsync takes seconds).
#pragma once

namespace faultvfs {

constexpr const char* NAME = "lookout-faults";

void install();  // registers the layer (once), every fault off
void reset();    // every fault off, a held sync let go

void setFull(bool on);        // writes fail: the disk is full
void setUnopenable(bool on);  // the database cannot be opened: a read-only folder
void holdSyncs(bool on);      // syncs wait until let go
int syncsWaiting();           // syncs waiting now
int syncsDone();              // syncs that went through since install or reset

}  // namespace faultvfs

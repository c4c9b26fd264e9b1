#pragma once

#include "services/fs/location.h"
#include "support/result.h"

#include <string>

// The temporary files of atomic replacements, ".NAME.tmp-XXXXXX" beside the
// target. A writer holds an exclusive flock on its file from creation until
// the file is renamed or removed, so a file whose lock can be taken belongs to
// a writer that is gone (killed mid-write) and may be removed. Each one is
// also recorded in a journal in the state folder, from just before it is made
// until it is gone, so the next start can find those of a killed writer.
namespace korvane::services::fs {

struct TemporaryFile {
    // Holds the lock; the file's content is written through it.
    Descriptor fd;
    std::string name;
    std::string path;
};

// Creates, locks and records a temporary file for `target`; the abandoned
// temporary files of the same target are removed first.
Result<TemporaryFile> create_temporary_file(Location const& target);

// The file was renamed over the target (or linked to it): it leaves the journal.
void forget_temporary_file(TemporaryFile& file);
// The replacement failed: the file is removed and leaves the journal.
void discard_temporary_file(Location const& target, TemporaryFile& file);

// For start-up: removes the temporary files the journal names whose writer is
// gone, when they still lie in the scope, and drops their records.
void remove_abandoned_temporary_files();

}

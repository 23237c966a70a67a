#pragma once
// The deferred-update pass: moves files that a synchronization pass could not
// write (another program held the old version open) into their package folders.
namespace quillon {

// Works only from PENDING_FILE and the folders it names; reports nothing. A file
// that cannot be moved yet stays listed for the next run; an entry whose files are
// all moved or gone is dropped and its folder removed. The file is rewritten only
// when something changed. A malformed entry (not an object, or no folders for its
// files) throws; moves made before it stay done and the file is not rewritten.
void process_pending_files();

}  // namespace quillon

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

// Files written whole and then put in place, so that a crash, a kill or a
// full disk never leaves a half-written or emptied file under its name. The
// command-line tool's outputs and the user presets are both written so.
namespace velmora::files
{

// Why a write did not end with the file in place; `error` is the errno.
struct WriteFailure
{
    enum class Stage
    {
        Create, // the partial file could not be created in the folder
        Write,  // writing, syncing or closing it failed (a full disk)
        Place,  // it could not be renamed over the target
        Exists  // the target exists and was not to be replaced
    };
    Stage stage;
    int error;
};

// A hidden partial file beside the file it will become: created in the target
// folder under a name nobody can predict (".NAME.partial-PID-XXXXXX"),
// exclusively and never through a link someone planted there. commit() syncs
// it, gives it its mode and renames it over the target in one step, then
// syncs the folder; abandon(), or destruction without commit(), removes it.
// A process killed outright leaves it behind, and removeStalePartials()
// clears it once that process is gone.
class PartialFile
{
public:
    PartialFile() = default;
    ~PartialFile();

    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates the partial file for `folder`/`name`; fails with the errno.
    std::optional<WriteFailure> create(const std::string& folder, const std::string& name);

    // The open descriptor, -1 before create() and after commit().
    int fd() const { return descriptor; }

    // Writes all of it, resuming after signals; false once anything failed.
    bool write(const void* data, std::size_t bytes);

    // Marks the contents lost, for a writer that failed on its own.
    void markFailed() { failed = true; }

    // Puts the file in place with `mode`. Without `replace`, an existing
    // target is left alone and the write fails with Stage::Exists. On any
    // failure nothing is left behind and the target is as it was.
    std::optional<WriteFailure> commit(mode_t mode, bool replace = true);

    void abandon();

    const std::string& targetPath() const { return target; }

private:
    int descriptor = -1;
    bool failed = false;
    int writeError = 0;
    std::string folder, target, temporary;
};

// Writes `size` bytes as `folder`/`name` through a PartialFile.
std::optional<WriteFailure> writeWhole(const std::string& folder, const std::string& name, const void* data,
                                       std::size_t size, mode_t mode, bool replace);

// rename() that never replaces an existing `to`: fails with EEXIST instead.
int renameWithoutReplacing(const char* from, const char* to);

// Removes the partial files that writers killed before they could clean up
// (SIGKILL, a power cut) left in `folder`: ours by their name and owner, and
// only once the process named in them is gone.
void removeStalePartials(const std::string& folder);

// The process's umask, read without setting it: setting and restoring it
// would race any other thread that creates a file.
mode_t currentUmask();

// The mode a new file gets: what the umask leaves of 0666.
mode_t modeForNewFile();

// Makes a rename or an unlink durable: it lives in the folder's own data.
void syncFolder(const std::string& folder);

// The process a partial file belongs to, from its name: ".NAME.partial-PID"
// (written so by earlier versions of the tool) or ".NAME.partial-PID-XXXXXX".
std::optional<pid_t> partialOwner(const std::string& name);

} // namespace velmora::files

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velmora::cli
{

class DescriptorOutputStream;

// A file the tool writes so that a failure leaves nothing behind. A regular
// file (or a new one) is written as a hidden sibling under a name nobody can
// guess, created fresh (never through a link someone planted), and renamed
// into place by commit() with the mode the file has, or would get, under its
// own name; abandon(), or destruction without commit(), removes the sibling.
// OUT given as a symbolic link is written through to the file it points to,
// and the link stays. Something that exists and is not a regular file (a
// device such as /dev/null, a FIFO) is written in place and never replaced.
class OutputFile
{
public:
    OutputFile();
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Whether a regular file (something a user could lose) is at the path.
    static bool regularFileExists(const std::string& path);

    // Whether two paths name one file: the same file through any spelling,
    // symlink or hard link, or, for a file not there yet, the same name in
    // the same folder.
    static bool sameFile(const std::string& a, const std::string& b);

    // The reason it cannot be written, if it cannot: "cannot write 'x': ...".
    static std::optional<std::string> checkWritable(const std::string& path);

    // Removes the hidden partial files that runs of this tool killed before
    // they could clean up (SIGKILL, a power cut) left in `folder`: ours by
    // their name and owner, and only once the process named in them is gone.
    static void removeStalePartials(const std::string& folder);

    // Opens the stream to write to, or returns the reason it cannot.
    std::optional<std::string> open(const std::string& path);

    // The stream while open.
    juce::OutputStream* stream() const { return output.get(); }

    // Puts the written file in place; the reason on failure (nothing left).
    std::optional<std::string> commit();
    void abandon();

    const std::string& displayName() const { return name; }

private:
    std::unique_ptr<juce::OutputStream> output;
    DescriptorOutputStream* partial = nullptr; // the output, when it is a partial file
    std::string target, temporary;             // real paths
    mode_t finalMode = 0644;
    std::string name;
    bool committed = false;
};

} // namespace velmora::cli

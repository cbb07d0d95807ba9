#pragma once

#include "session/Setting.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace velmora::session
{

// Undo and redo of what the user does in the editor: each step is where the
// plug-in stood before and after it. Undoing moves back only what the step
// changed, so a parameter the host automated meanwhile, or a preset saved
// since, is left as it is. Message thread only.
class EditHistory
{
public:
    static constexpr std::size_t kMaxSteps = 200;

    struct Step
    {
        Snapshot before;
        Snapshot after;
    };

    // Keeps a step unless nothing changed; a new step ends what could be redone.
    void record(const Snapshot& before, const Snapshot& after);

    // The step to move back from (or forward again), moved to the other list.
    std::optional<Step> undo();
    std::optional<Step> redo();

    bool canUndo() const { return !done.empty(); }
    bool canRedo() const { return !undone.empty(); }
    std::size_t size() const { return done.size(); }
    void clear();

    // The history belongs to one state of the plug-in: a state the host
    // loads (a project, a host preset, the host's own undo) ends it.
    void followStateLoads(std::uint32_t loads);

private:
    std::deque<Step> done, undone;
    std::uint32_t seenLoads = 0;
};

} // namespace velmora::session

/*
 * Keeps two stacks of before-and-after snapshots: record pushes onto done and empties undone, undo
 * and redo move the top step from one stack to the other, and a new state-load count empties both.
 */
#include "session/EditHistory.h"

namespace velmora::session
{

void EditHistory::record(const Snapshot& before, const Snapshot& after)
{
    if (before == after)
        return;
    done.push_back({ before, after });
    // Past kMaxSteps the oldest step falls off the front, so the 201st recorded step drops the
    // first.
    if (done.size() > kMaxSteps)
        done.pop_front();
    undone.clear();
}

std::optional<EditHistory::Step> EditHistory::undo()
{
    if (done.empty())
        return std::nullopt;
    auto step = done.back();
    done.pop_back();
    undone.push_back(step);
    return step;
}

std::optional<EditHistory::Step> EditHistory::redo()
{
    if (undone.empty())
        return std::nullopt;
    auto step = undone.back();
    undone.pop_back();
    done.push_back(step);
    return step;
}

void EditHistory::clear()
{
    done.clear();
    undone.clear();
}

void EditHistory::followStateLoads(std::uint32_t loads)
{
    if (loads != seenLoads)
        clear();
    seenLoads = loads;
}

} // namespace velmora::session

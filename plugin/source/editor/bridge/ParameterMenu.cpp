/*
 * Turns the page's right-click request into a menu. parseMenuRequest checks the payload and clamps
 * the point into the editor, and showHostMenu asks the host context for its menu. When the host
 * gives none, showParameterMenu falls back to a parameterMenu event for the page.
 */
#include "editor/bridge/ParameterMenu.h"

#include <algorithm>
#include <cmath>

namespace velmora::bridge
{

std::optional<MenuRequest> parseMenuRequest(const juce::var& payload, const juce::AudioProcessorValueTreeState& state,
                                            juce::Rectangle<int> editorArea)
{
    if (!payload.isObject())
        return std::nullopt;
    const auto& id = payload["id"];
    const auto& x = payload["x"];
    const auto& y = payload["y"];
    // Coordinates must be numbers; text or booleans for x or y reject the request.
    if (!id.isString() || !(x.isInt() || x.isInt64() || x.isDouble()) || !(y.isInt() || y.isInt64() || y.isDouble()))
        return std::nullopt;
    const double px = x, py = y;
    if (!std::isfinite(px) || !std::isfinite(py) || state.getParameter(id.toString()) == nullptr)
        return std::nullopt;

    // Held inside the editor, so a menu never opens off the window.
    const auto clampTo = [](double v, int low, int high)
    { return static_cast<int>(std::lround(std::clamp(v, static_cast<double>(low), static_cast<double>(high)))); };
    // The upper bound is the last pixel inside but never below the origin, so an empty area pins
    // the point to its corner. In (0, 0, 800, 600), x = 1200 becomes 799 and y = -5 becomes 0.
    const juce::Point<int> position {
        clampTo(px, editorArea.getX(), std::max(editorArea.getX(), editorArea.getRight() - 1)),
        clampTo(py, editorArea.getY(), std::max(editorArea.getY(), editorArea.getBottom() - 1))
    };
    return MenuRequest { id.toString(), position };
}

bool showHostMenu(const juce::AudioProcessorEditorHostContext* host, const juce::AudioProcessorParameter& parameter,
                  juce::Point<int> position)
{
    if (host == nullptr)
        return false;
    const auto menu = host->getContextMenuForParameter(&parameter);
    if (menu == nullptr)
        return false;
    menu->showNativeMenu(position);
    return true;
}

void showParameterMenu(const juce::var& payload, const juce::AudioProcessorValueTreeState& state,
                       juce::Rectangle<int> editorArea, const juce::AudioProcessorEditorHostContext* host,
                       const EmitEvent& emit)
{
    const auto request = parseMenuRequest(payload, state, editorArea);
    if (!request)
        return;
    // The parameter is known to exist, as parseMenuRequest checked its id. With no emitter there
    // is no page to fall back to.
    if (showHostMenu(host, *state.getParameter(request->id), request->position) || !emit)
        return;

    auto* object = new juce::DynamicObject();
    object->setProperty("id", request->id);
    object->setProperty("x", request->position.x);
    object->setProperty("y", request->position.y);
    emit("parameterMenu", juce::var(object));
}

} // namespace velmora::bridge

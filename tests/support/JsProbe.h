#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// Asks a web view a question in JavaScript until the answer is true. One
// evaluation is in flight at a time; the answer arrives later, on the
// message thread, so a condition polls.
class JsProbe
{
public:
    // True once `expression` last evaluated to JavaScript true. A different
    // expression starts over.
    bool isTrue(juce::WebBrowserComponent* browser, const juce::String& expression)
    {
        if (browser == nullptr)
            return false;

        if (expression != state->expression)
        {
            state = std::make_shared<State>();
            state->expression = expression;
        }

        if (!state->pending)
        {
            if (state->answered && state->lastValue.isBool() && static_cast<bool>(state->lastValue))
                return true;

            state->pending = true;
            browser->evaluateJavascript(expression,
                                        [s = std::weak_ptr<State>(state)](juce::WebBrowserComponent::EvaluationResult r)
                                        {
                                            auto locked = s.lock();
                                            if (locked == nullptr)
                                                return;
                                            locked->pending = false;
                                            locked->answered = true;
                                            if (const auto* value = r.getResult())
                                                locked->lastValue = *value;
                                            else if (const auto* error = r.getError())
                                                locked->lastValue = "error: " + error->message;
                                        });
        }
        return false;
    }

    // The last answer, for a failure's message.
    juce::String lastAnswer() const { return juce::JSON::toString(state->lastValue, true); }

private:
    struct State
    {
        juce::String expression;
        bool pending = false;
        bool answered = false;
        juce::var lastValue;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

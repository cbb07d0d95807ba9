#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <optional>

// Asks a web view a question in JavaScript until the answer is true. One
// evaluation is in flight at a time; the answer arrives later, on the
// message thread, so a condition polls.
//
// JUCE's Linux web view hands evaluation results to the waiting callbacks in
// the order the callbacks were queued, and the editor's own events (60 a
// second) queue callbacks too; an answer can reach the wrong one. So every
// question carries a token, and an answer without this question's token is
// dropped and the question asked again.
class JsProbe
{
public:
    // True once `expression` last evaluated to JavaScript true. A different
    // expression starts over.
    bool isTrue(juce::WebBrowserComponent* browser, const juce::String& expression)
    {
        const auto value =
            answer(browser, expression, [](const juce::var& v) { return v.isBool() && static_cast<bool>(v); });
        return value.has_value();
    }

    // The value of `expression` once it has been answered with one that
    // `accept` takes; nothing until then.
    template <typename Accept>
    std::optional<juce::var> answer(juce::WebBrowserComponent* browser, const juce::String& expression, Accept accept)
    {
        if (browser == nullptr)
            return std::nullopt;

        if (expression != state->expression)
        {
            state = std::make_shared<State>();
            state->expression = expression;
        }

        if (!state->pending)
        {
            if (state->answered && accept(state->lastValue))
                return state->lastValue;

            state->pending = true;
            const auto token = "velmora-probe-" + juce::String(++questions);
            browser->evaluateJavascript(
                "JSON.stringify([" + token.quoted('\'') + ", (" + expression + ")])",
                [s = std::weak_ptr<State>(state), token](juce::WebBrowserComponent::EvaluationResult r)
                {
                    auto locked = s.lock();
                    if (locked == nullptr)
                        return;
                    locked->pending = false;
                    if (const auto* error = r.getError())
                    {
                        locked->lastValue = "error: " + error->message;
                        return;
                    }
                    const auto* value = r.getResult();
                    const auto answer =
                        value != nullptr && value->isString() ? juce::JSON::parse(value->toString()) : juce::var();
                    if (!answer.isArray() || answer.size() != 2 || answer[0] != token)
                        return; // someone else's answer
                    locked->answered = true;
                    locked->lastValue = answer[1];
                });
        }
        return std::nullopt;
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
    inline static int questions = 0;
};

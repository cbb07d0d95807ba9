#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A GUI test as an application of its own: it builds one Session from the
// command line (or Session::defaultArguments() without one), starts it, and
// leaves with the status the session finishes with. Session needs a
// constructor from juce::StringArray, start(), and a static kName.
template <typename Session>
class GuiTestApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return Session::kName; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        auto args = getCommandLineParameterArray();
        if (args.isEmpty())
            args = Session::defaultArguments();
        session = std::make_unique<Session>(args);
        session->start();
    }

    void shutdown() override { session.reset(); }

private:
    std::unique_ptr<Session> session;
};

// Ends the test application with its verdict.
inline void finishGuiTest(bool passed)
{
    juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(passed ? 0 : 1);
    juce::JUCEApplicationBase::quit();
}

// What START_JUCE_APPLICATION expands to; the macro itself refuses to be used
// next to a plug-in's code. JUCE's start-up also serves the web view's helper
// process, which runs the executable again.
template <typename Session>
int runGuiTest(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new GuiTestApp<Session>(); };
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

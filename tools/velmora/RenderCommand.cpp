#include "RenderCommand.h"

#include "DemoSignal.h"
#include "Float64WavReader.h"
#include "OutputFile.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "StopSignals.h"

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

namespace velmora::cli
{

namespace
{
constexpr double kSilenceThreshold = 3.1622776601683795e-5; // -90 dBFS
constexpr double kQuietSecondsToStop = 1.0;
constexpr double kMaxTailSeconds = 60.0;

struct RenderError
{
    std::string message;
    int status = kExitFileError;
};

// Where the audio comes from: a file through JUCE's readers, or the demo.
class Source
{
public:
    static std::variant<std::unique_ptr<Source>, RenderError> open(const std::optional<std::string>& path)
    {
        auto source = std::unique_ptr<Source>(new Source());
        if (!path)
        {
            source->demo = makeDemoSignal();
            source->rate = kDemoSampleRate;
            source->channels = 2;
            source->length = source->demo.getNumSamples();
            source->name = "the built-in demo";
            return source;
        }

        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(*path);
        const std::string quoted = "'" + *path + "'";
        if (file.isDirectory())
            return RenderError { "cannot read " + quoted + ": it is a folder" };
        if (!file.existsAsFile())
            return RenderError { "cannot read " + quoted + ": no such file" };
        if (!file.hasReadAccess())
            return RenderError { "cannot read " + quoted + ": permission denied" };
        if (file.getSize() == 0)
            return RenderError { "cannot read " + quoted + ": the file is empty; it holds no audio" };

        source->formats.registerBasicFormats();
        // Told by content, not by name: a WAV written without an extension
        // reads back.
        source->reader.reset(source->formats.createReaderFor(file.createInputStream()));
        if (source->reader == nullptr)
            source->reader = createFloat64WavReader(file);
        if (source->reader == nullptr)
            return RenderError { "cannot read " + quoted + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged" };

        const auto& r = *source->reader;
        if (!(r.sampleRate >= 8000.0 && r.sampleRate <= 768000.0))
            return RenderError { "cannot read " + quoted + ": unusable sample rate " + std::to_string(r.sampleRate) };
        if (r.numChannels < 1 || r.numChannels > 2)
            return RenderError { "cannot read " + quoted + ": it has " + std::to_string(r.numChannels) +
                                 " channels; VELMORA takes mono or stereo" };
        if (r.lengthInSamples < 0)
            return RenderError { "cannot read " + quoted + ": unknown length" };

        source->rate = r.sampleRate;
        source->channels = static_cast<int>(r.numChannels);
        source->length = r.lengthInSamples;
        source->name = quoted;

        // An uncompressed file cannot hold more frames than its bytes allow.
        // Its header may claim more: a file cut short, or one written to a
        // pipe with an unknown length. The frames that are there are used.
        const auto format = r.getFormatName();
        if ((format == "WAV file" || format == "AIFF file") && r.bitsPerSample > 0)
        {
            const auto bytesPerFrame = static_cast<juce::int64>(r.numChannels) * ((r.bitsPerSample + 7) / 8);
            const auto held = file.getSize() / bytesPerFrame;
            if (source->length > held)
            {
                source->note = "note: " + quoted + " holds fewer frames than its header says; rendering the " +
                               std::to_string(held) + " it holds";
                source->length = held;
            }
        }
        // A render of nothing would be a file of the tail alone: most likely
        // not what was meant, and a failed export upstream that would pass
        // unnoticed.
        if (source->length == 0)
            return RenderError { "cannot read " + quoted + ": it holds no audio (a header and no samples)" };
        return source;
    }

    // Fills channels 0 and 1 of `block` with frames [position, position + n),
    // silence past the end.
    bool read(juce::AudioBuffer<float>& block, juce::int64 position, int n)
    {
        block.clear();
        const auto available = static_cast<int>(std::max<juce::int64>(0, std::min<juce::int64>(n, length - position)));
        if (available == 0)
            return true;
        if (reader == nullptr)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, demo, c, static_cast<int>(position), available);
            return true;
        }
        return reader->read(&block, 0, available, position, true, channels > 1);
    }

    double rate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    std::string name;
    std::string note; // what the user should know about the input, if anything

private:
    Source() = default;

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
};

// Lends a writer the output file's stream: JUCE's writers delete the stream
// they are given, but the file must outlive its writer, so that a failure to
// write the header the writer leaves for last is still seen when the file is
// committed.
class LentStream final : public juce::OutputStream
{
public:
    explicit LentStream(juce::OutputStream& owner) : stream(owner) {}

    void flush() override { stream.flush(); }
    bool setPosition(juce::int64 position) override { return stream.setPosition(position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write(const void* data, size_t bytes) override { return stream.write(data, bytes); }

private:
    juce::OutputStream& stream;
};

// The rendered file, in the format OUT's extension names. Nothing appears
// under the output's name until the whole render has been written (see
// OutputFile).
class Destination
{
public:
    std::optional<RenderError> open(const std::string& path, double rate, int bits, AudioFileFormat format)
    {
        if (auto error = file.open(path))
            return RenderError { *error };
        name = file.displayName();
        integerSamples = bits < 32;

        std::unique_ptr<juce::AudioFormat> kind;
        switch (format)
        {
        case AudioFileFormat::Wav: kind = std::make_unique<juce::WavAudioFormat>(); break;
        case AudioFileFormat::Aiff: kind = std::make_unique<juce::AiffAudioFormat>(); break;
        case AudioFileFormat::Flac: kind = std::make_unique<juce::FlacAudioFormat>(); break;
        }
        auto stream = std::make_unique<LentStream>(*file.stream());
        constexpr int kFlacLevel = 5; // libFLAC's own default; the other formats take no quality
        writer.reset(
            kind->createWriterFor(stream.get(), rate, 2, bits, {}, format == AudioFileFormat::Flac ? kFlacLevel : 0));
        if (writer == nullptr)
        {
            stream.reset();
            file.abandon();
            return RenderError { "cannot write " + name + ": " + formatName(format) + " cannot hold " +
                                 std::to_string(bits) + "-bit audio at " + std::to_string(std::lround(rate)) + " Hz" };
        }
        stream.release(); // the writer owns it now
        return std::nullopt;
    }

    bool write(const juce::AudioBuffer<float>& block, int start, int n)
    {
        if (n <= 0)
            return true;
        const float* channels[] = { block.getReadPointer(0, start), block.getReadPointer(1, start) };
        for (const auto* channel : channels)
            for (int i = 0; i < n; ++i)
            {
                const float magnitude = std::abs(channel[i]);
                peak = std::max(peak, magnitude);
                if (magnitude > 1.0f)
                    ++samplesOverFullScale;
            }
        framesWritten += n;
        return writer->writeFromFloatArrays(channels, 2, n);
    }

    // Finishes the file: each format writes its header, with the final
    // length, as its writer closes; a failure shows when the file is
    // committed.
    void finish() { writer.reset(); }

    std::optional<RenderError> commit()
    {
        if (auto error = file.commit())
            return RenderError { *error };
        return std::nullopt;
    }

    void abandon()
    {
        writer.reset();
        file.abandon();
    }

    // Samples beyond full scale, which an integer file cannot hold: they
    // are written clipped.
    juce::int64 clippedSamples() const { return integerSamples ? samplesOverFullScale : 0; }
    float peakLevel() const { return peak; }

    juce::int64 framesWritten = 0;
    std::string name;

private:
    juce::int64 samplesOverFullScale = 0;
    float peak = 0.0f;
    bool integerSamples = false;
    OutputFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

// After the input has ended, holds back output that is below -90 dBFS and
// drops it if it stays there for a second, so an automatic tail ends where
// the sound does.
class QuietTail
{
public:
    explicit QuietTail(double rate) :
        limit(static_cast<int>(kQuietSecondsToStop * rate)), held(2, static_cast<int>(kQuietSecondsToStop * rate))
    {
    }

    // Returns false once the output has been quiet long enough.
    bool take(const juce::AudioBuffer<float>& block, int start, int n, Destination& out, bool& ok)
    {
        for (int i = start; i < start + n; ++i)
        {
            const float l = block.getSample(0, i);
            const float r = block.getSample(1, i);
            if (static_cast<double>(std::max(std::abs(l), std::abs(r))) >= kSilenceThreshold)
            {
                ok = ok && out.write(held, 0, count);
                count = 0;
                ok = ok && out.write(block, i, 1);
                continue;
            }
            held.setSample(0, count, l);
            held.setSample(1, count, r);
            if (++count >= limit)
                return false;
        }
        return true;
    }

private:
    int limit;
    juce::AudioBuffer<float> held;
    int count = 0;
};

// A stop signal arrived: the render is given up and nothing of it is left.
int stopped(int signal, Destination& destination, Io& io)
{
    destination.abandon();
    io.err << "\nvelmora: stopped by SIG" << sigabbrev_np(signal) << "; nothing was written\n";
    return exitStatusForSignal(signal);
}

std::string seconds(double value)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << value << " s";
    return s.str();
}

// "OUT 'x.wav' is the same file as IN './x.wav': ...", when an output would
// replace an input or the other output.
std::optional<std::string> findPathClash(const RenderOptions& options)
{
    struct Named
    {
        const char* role;
        const std::optional<std::string>& path;
        const char* loss; // what writing over it would cost
    };
    const std::optional<std::string> output = options.output;
    const Named inputs[] = { { "IN", options.input, "destroy the input" },
                             { "--state-in", options.stateIn, "destroy the saved state" } };
    const Named outputs[] = { { "OUT", output, "" }, { "--state-out", options.stateOut, "" } };

    const auto clash = [](const Named& written, const Named& other, const char* loss)
    {
        return std::string(written.role) + " '" + *written.path + "' is the same file as " + other.role + " '" +
               *other.path + "': writing it would " + loss + "; nothing was written";
    };
    for (const auto& out : outputs)
        for (const auto& in : inputs)
            if (out.path && in.path && OutputFile::sameFile(*out.path, *in.path))
                return clash(out, in, in.loss);
    if (options.stateOut && OutputFile::sameFile(*options.stateOut, options.output))
        return clash(outputs[1], outputs[0], "replace the render with the state");
    return std::nullopt;
}
} // namespace

int runRender(const RenderOptions& options, Io& io)
{
    // Checked before anything else, as a usage error: the command line asks
    // for something that cannot be done without losing a file.
    if (const auto clash = findPathClash(options))
    {
        io.err << "velmora: " << *clash << '\n';
        return kExitUsage;
    }

    // "render song.wav" renders the demo over song.wav: almost always a
    // forgotten argument, so it has to be asked for.
    if (!options.input && !options.overwrite && OutputFile::regularFileExists(options.output))
    {
        io.err << "velmora: '" << options.output
               << "' exists: give IN and OUT to render it, or --overwrite to replace it with the demo\n";
        return kExitUsage;
    }

    // A user preset is found before any file is touched: a name that finds
    // none is a usage error, like a factory preset's.
    int status = kExitOk;
    std::optional<UserPresetChoice> userPreset;
    if (options.userPreset && !(userPreset = findUserPreset(*options.userPreset, io, status)))
        return status;

    auto opened = Source::open(options.input);
    if (auto* error = std::get_if<RenderError>(&opened))
    {
        io.err << "velmora: " << error->message << '\n';
        return error->status;
    }
    auto& source = *std::get<std::unique_ptr<Source>>(opened);
    if (!source.note.empty())
        io.err << "velmora: " << source.note << '\n';

    // A state to save is checked before the render, so a bad path does not
    // cost the whole render first.
    if (options.stateOut)
        if (auto error = checkWritable(*options.stateOut))
        {
            io.err << "velmora: " << error->message << '\n';
            return kExitFileError;
        }

    VelmoraProcessor processor;
    if (auto error =
            setUpProcessor(processor, options.stateIn, options.preset, userPreset, options.settings, options.switches))
    {
        io.err << "velmora: " << error->message << '\n';
        return kExitFileError;
    }

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(source.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!processor.setBusesLayout(layout))
    {
        io.err << "velmora: the plug-in refused a " << source.channels << "-channel input\n";
        return kExitFileError;
    }

    const int blockSize = options.blockSize;
    processor.setRateAndBufferSizeDetails(source.rate, blockSize);
    processor.prepareToPlay(source.rate, blockSize);
    const int latency = processor.getLatencySamples();

    Destination destination;
    if (auto error = destination.open(options.output, source.rate, options.bits, options.format))
    {
        io.err << "velmora: " << error->message << '\n';
        return error->status;
    }

    const juce::int64 skip = options.latencyCompensation ? latency : 0;
    const juce::int64 inputFrames = source.length;
    const auto maxTailFrames = static_cast<juce::int64>(std::llround(kMaxTailSeconds * source.rate));
    const juce::int64 tailFrames = options.tailSeconds
                                       ? static_cast<juce::int64>(std::llround(*options.tailSeconds * source.rate))
                                       : maxTailFrames;
    const juce::int64 outputLimit = inputFrames + tailFrames; // frames of aligned output, at most
    const bool autoTail = !options.tailSeconds.has_value();

    ProgressBar progress(io.err, io.errIsTerminal && !options.quiet);
    QuietTail quietTail(source.rate);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 processed = 0; // frames fed to the processor
    bool ok = true;
    bool finished = false;
    bool tailCutAtLimit = false; // an automatic tail that was still sounding at kMaxTailSeconds

    while (!finished && ok)
    {
        if (const int signal = stopSignal.load())
            return stopped(signal, destination, io);

        const int n = blockSize;
        if (!source.read(block, processed, n))
        {
            io.err << "velmora: cannot read " << source.name << ": read error at frame " << processed << '\n';
            return kExitFileError;
        }
        processor.processBlock(block, midi);

        // Frames [processed, processed + n) of raw output are frames
        // [processed - skip, ...) of aligned output.
        int start = static_cast<int>(std::clamp<juce::int64>(skip - processed, 0, n));
        juce::int64 aligned = processed + start - skip;
        processed += n;

        while (start < n && ok && !finished)
        {
            if (aligned >= outputLimit)
            {
                finished = true;
                tailCutAtLimit = autoTail;
                break;
            }
            if (aligned < inputFrames || !autoTail)
            {
                const auto stop = autoTail ? inputFrames : outputLimit;
                const auto count = static_cast<int>(std::min<juce::int64>(n - start, stop - aligned));
                ok = destination.write(block, start, count);
                start += count;
                aligned += count;
            }
            else
            {
                const auto count = static_cast<int>(std::min<juce::int64>(n - start, outputLimit - aligned));
                finished = !quietTail.take(block, start, count, destination, ok);
                start += count;
                aligned += count;
            }
        }

        const double done = static_cast<double>(processed) / source.rate;
        if (autoTail)
            progress.update(static_cast<double>(processed) / static_cast<double>(std::max<juce::int64>(1, inputFrames)),
                            processed > inputFrames
                                ? "tail " + seconds(done - static_cast<double>(inputFrames) / source.rate)
                                : seconds(done));
        else
            progress.update(static_cast<double>(processed) / static_cast<double>(outputLimit + skip), seconds(done));
    }
    progress.finish();
    processor.releaseResources();

    if (!ok)
    {
        destination.abandon();
        io.err << "velmora: cannot write " << destination.name << ": write error (disk full?)\n";
        return kExitFileError;
    }

    // Both files are written whole before either is put in place, so a
    // failure leaves neither behind.
    const auto frames = destination.framesWritten;
    destination.finish();
    if (const int signal = stopSignal.load())
        return stopped(signal, destination, io);
    OutputFile stateFile;
    if (options.stateOut)
        if (auto error = writeStateFile(processor, *options.stateOut, stateFile))
        {
            destination.abandon();
            io.err << "velmora: " << error->message << '\n';
            return kExitFileError;
        }
    if (const int signal = stopSignal.load())
    {
        stateFile.abandon();
        return stopped(signal, destination, io);
    }
    if (auto error = destination.commit())
    {
        stateFile.abandon();
        io.err << "velmora: " << error->message << '\n';
        return error->status;
    }
    if (options.stateOut)
        if (auto error = stateFile.commit())
        {
            io.err << "velmora: " << *error << '\n';
            return kExitFileError;
        }

    if (!options.quiet)
    {
        const double length = static_cast<double>(frames) / source.rate;
        const double tail = std::max(0.0, length - static_cast<double>(inputFrames) / source.rate);
        io.out << "wrote " << options.output << ": " << seconds(length) << " (tail " << seconds(tail)
               << (tailCutAtLimit ? ", cut at the " + std::to_string(std::lround(kMaxTailSeconds)) +
                                        " s limit while still sounding"
                                  : "")
               << "), " << source.rate << " Hz, stereo, "
               << (options.bits == 32 ? "32-bit float" : std::to_string(options.bits) + "-bit") << ' '
               << formatName(options.format) << "; from " << source.name << ", latency " << latency << " samples "
               << (options.latencyCompensation ? "removed" : "kept") << '\n';
        if (options.stateOut)
            io.out << "saved the state to " << *options.stateOut << '\n';
    }

    // The output limiter holds full scale; should a sample ever pass it, an
    // integer file clips it, and that must not pass unnoticed.
    if (const auto clipped = destination.clippedSamples(); clipped > 0)
    {
        std::ostringstream note;
        note << "clipped " << clipped << (clipped == 1 ? " sample" : " samples") << " over full scale (peak +"
             << std::fixed << std::setprecision(2) << juce::Decibels::gainToDecibels(destination.peakLevel())
             << " dBFS) in the " << options.bits << "-bit output; "
             << (options.format == AudioFileFormat::Wav ? "render with --bits 32f to keep them"
                                                        : "a .wav with --bits 32f keeps them");
        if (options.quiet)
            io.err << "velmora: note: " << note.str() << '\n';
        else
            io.out << note.str() << '\n';
    }
    return kExitOk;
}

} // namespace velmora::cli

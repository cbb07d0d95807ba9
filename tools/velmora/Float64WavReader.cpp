/*
 * Reads a WAV stream whose samples are 64-bit IEEE floats and serves it through JUCE's
 * AudioFormatReader interface as 32-bit floats. The constructor walks the RIFF chunks once:
 * readFormat checks and records the "fmt " chunk, and the "data" chunk fixes where the samples
 * start and how many frames there are. Only then is the reader marked valid. Each readSamples call
 * seeks from that start and converts the interleaved little-endian doubles channel by channel.
 * createFloat64WavReader opens the file, gives the stream to the reader (whose base class owns it)
 * and returns nullptr unless the walk succeeded.
 */
#include "Float64WavReader.h"

#include <cstring>
#include <vector>

namespace velmora::cli
{
namespace
{
constexpr int kFormatIeeeFloat = 3;
constexpr int kFormatExtensible = 0xfffe;

// The tail every KSDATAFORMAT_SUBTYPE GUID shares; the first field is the
// format tag.
constexpr juce::uint8 kSubtypeTail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

// Packs the four ASCII characters as a little-endian int, so it compares equal to what
// InputStream::readInt (little-endian) returns for that chunk id.
juce::int32 chunkId(const char* name)
{
    return static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(name));
}

class Float64WavReader final : public juce::AudioFormatReader
{
public:
    explicit Float64WavReader(juce::InputStream* stream) : juce::AudioFormatReader(stream, "WAV file")
    {
        if (input->readInt() != chunkId("RIFF"))
            return;
        input->readInt(); // the RIFF size; the chunks are walked to the end of the stream instead
        if (input->readInt() != chunkId("WAVE"))
            return;

        bool haveFormat = false;
        // Chunks may come in any order, but a "data" chunk met before "fmt " ends the walk without
        // setting ok.
        while (!input->isExhausted())
        {
            const auto id = input->readInt();
            // Read as unsigned so the all-ones size below can be recognised and large chunks don't
            // turn negative.
            const auto size = static_cast<juce::uint32>(input->readInt());
            const auto start = input->getPosition();
            if (id == chunkId("fmt "))
            {
                if (size < 16 || !readFormat(size))
                    return;
                haveFormat = true;
            }
            else if (id == chunkId("data"))
            {
                if (!haveFormat)
                    return;
                dataStart = start;
                // A writer that could not seek back leaves the size unset;
                // then the data runs to the end of the stream.
                const auto bytes = size == 0xffffffffu ? input->getTotalLength() - start : juce::int64(size);
                // Partial trailing bytes are dropped: for stereo, bytesPerFrame is 16, so 1610
                // bytes give 100 frames.
                lengthInSamples = bytes / bytesPerFrame;
                ok = true;
                return;
            }
            // Chunk bodies are padded to even length: after a 17-byte chunk at start, the next
            // header is at start + 18.
            if (!input->setPosition(start + size + (size & 1)))
                return;
        }
    }

    bool isValid() const { return ok; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes any part of the request past lengthInSamples and shrinks numSamples to what the
        // file holds, which may leave nothing to read.
        clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                          numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        // The whole request is read in one go as interleaved frames.
        frames.resize(static_cast<size_t>(numSamples) * static_cast<size_t>(bytesPerFrame));
        input->setPosition(dataStart + startSampleInFile * bytesPerFrame);
        const auto wanted = static_cast<int>(frames.size());
        // read can return a negative count on error; clamping keeps the fill below starting at the
        // buffer's beginning.
        const int got = std::max(0, input->read(frames.data(), wanted));
        // A file cut short reads as silence where its frames are missing.
        std::fill(frames.begin() + got, frames.end(), char(0));

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            // Because usesFloatingPointData is set, the int pointers actually hold float samples.
            auto* out = reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer;
            // Destination channels past the file's own count get silence.
            if (c >= static_cast<int>(numChannels))
            {
                std::fill(out, out + numSamples, 0.0f);
                continue;
            }
            // Channel c's double sits c × 8 bytes into each frame; stepping by bytesPerFrame moves
            // to the next frame.
            const char* in = frames.data() + c * 8;
            for (int i = 0; i < numSamples; ++i, in += bytesPerFrame)
            {
                juce::uint64 bits = 0;
                std::memcpy(&bits, in, sizeof(bits));
                // WAV data is little-endian; swapping only on big-endian hosts lets the bit copy
                // form the right double.
                bits = juce::ByteOrder::swapIfBigEndian(bits);
                double value = 0.0;
                std::memcpy(&value, &bits, sizeof(value));
                out[i] = static_cast<float>(value);
            }
        }
        return true;
    }

private:
    bool readFormat(juce::uint32 size)
    {
        // Each 16-bit field goes through uint16, so a tag such as 0xfffe stays positive and can
        // match kFormatExtensible.
        const int tag = static_cast<juce::uint16>(input->readShort());
        const int channels = static_cast<juce::uint16>(input->readShort());
        const auto rate = static_cast<juce::uint32>(input->readInt());
        input->readInt(); // bytes per second, which follows from the rest
        const int blockAlign = static_cast<juce::uint16>(input->readShort());
        const int bits = static_cast<juce::uint16>(input->readShort());

        // With an extensible header, the real format is in the subtype GUID, whose first field
        // must be the float tag and whose other twelve bytes must match kSubtypeTail.
        if (tag == kFormatExtensible)
        {
            if (size < 40)
                return false;
            input->readShort(); // the extension's size
            input->readShort(); // valid bits per sample
            input->readInt();   // the channel mask
            const int subtype = input->readInt();
            juce::uint8 tail[sizeof(kSubtypeTail)] {};
            if (input->read(tail, sizeof(tail)) != static_cast<int>(sizeof(tail)) || subtype != kFormatIeeeFloat ||
                std::memcmp(tail, kSubtypeTail, sizeof(tail)) != 0)
                return false;
        }
        else if (tag != kFormatIeeeFloat)
        {
            return false;
        }

        // blockAlign must equal channels × 8: frames of unpadded doubles, which the offsets in
        // readSamples assume.
        if (bits != 64 || channels < 1 || rate == 0 || blockAlign != channels * 8)
            return false;
        numChannels = static_cast<unsigned int>(channels);
        sampleRate = rate;
        bitsPerSample = 64;
        usesFloatingPointData = true;
        bytesPerFrame = blockAlign;
        return true;
    }

    juce::int64 dataStart = 0;
    int bytesPerFrame = 0;
    bool ok = false;
    std::vector<char> frames;
};
} // namespace

// Returns nullptr if the file can't be opened or the header walk failed; dropping the rejected
// reader also frees its stream.
std::unique_ptr<juce::AudioFormatReader> createFloat64WavReader(const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<Float64WavReader>(stream.release());
    if (!reader->isValid())
        return nullptr;
    return reader;
}

} // namespace velmora::cli

#include "editor/bridge/MeterFeed.h"
#include "DisplayMeasurements.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using velmora::feed::HeartbeatWatch;

void fillWithDistinctLevels(DisplayMeasurements& m)
{
    float v = 0.01f;
    for (auto* level : { &m.inRms, &m.outRms, &m.inL, &m.inR, &m.outL, &m.outR, &m.bass, &m.mid, &m.high })
        level->store(v += 0.1f);
    for (auto& band : m.spectrum)
        band.store(v += 0.003f);
}

bool allZero(const DisplayMeasurements& m)
{
    for (const auto* level : { &m.inRms, &m.outRms, &m.inL, &m.inR, &m.outL, &m.outR, &m.bass, &m.mid, &m.high })
        if (level->load() != 0.0f)
            return false;
    for (const auto& band : m.spectrum)
        if (band.load() != 0.0f)
            return false;
    return true;
}

TEST(MetersPayload, CarriesTheNineLevelsThenSixtyBandsAsMeasured)
{
    DisplayMeasurements m;
    fillWithDistinctLevels(m);
    const auto payload = velmora::feed::makeMetersPayload(m);
    const auto* object = payload.getDynamicObject();
    ASSERT_NE(object, nullptr);

    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add(property.name.toString());
    EXPECT_EQ(keys.joinIntoString(","), "inRms,outRms,inL,inR,outL,outR,bass,mid,high,spectrum");

    // Widened to double, not rounded or rescaled.
    EXPECT_EQ(static_cast<double>(payload["outL"]), static_cast<double>(m.outL.load()));
    EXPECT_EQ(static_cast<double>(payload["high"]), static_cast<double>(m.high.load()));
    const auto* spectrum = payload["spectrum"].getArray();
    ASSERT_NE(spectrum, nullptr);
    ASSERT_EQ(spectrum->size(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(static_cast<double>((*spectrum)[i]),
                  static_cast<double>(m.spectrum[static_cast<std::size_t>(i)].load()));
}

TEST(StaleFeed, ClearsTheMetersOnlyAfterMoreThan300MsWithoutAHeartbeat)
{
    DisplayMeasurements m;
    HeartbeatWatch watch;
    m.heartbeat = 5; // the host ran before the editor opened

    fillWithDistinctLevels(m);
    (void)velmora::feed::nextMeters(m, watch, 1000); // first tick: a change
    EXPECT_FALSE(allZero(m));
    (void)velmora::feed::nextMeters(m, watch, 1300);
    EXPECT_FALSE(allZero(m)) << "300 ms is not yet stale";
    const auto payload = velmora::feed::nextMeters(m, watch, 1301);
    EXPECT_TRUE(allZero(m));
    EXPECT_EQ(static_cast<double>(payload["outL"]), 0.0);
    EXPECT_EQ(static_cast<double>(payload["spectrum"][59]), 0.0);

    // Audio resumes: its values come through on the next tick.
    m.heartbeat = 6;
    fillWithDistinctLevels(m);
    (void)velmora::feed::nextMeters(m, watch, 5000);
    EXPECT_FALSE(allZero(m));
}

TEST(StaleFeed, AWrappingMillisecondCounterIsNotAStall)
{
    HeartbeatWatch watch;
    EXPECT_FALSE(watch.isStale(1, 0xFFFFFF00u));
    EXPECT_FALSE(watch.isStale(1, 0x00000010u)) << "272 ms later, across the wrap";
    EXPECT_TRUE(watch.isStale(1, 0x0000002Du)) << "301 ms later";
}

TEST(StaleFeed, ARunningHeartbeatIsNeverStale)
{
    HeartbeatWatch watch;
    for (std::uint32_t t = 0; t < 100000; t += 997)
        EXPECT_FALSE(watch.isStale(static_cast<std::int32_t>(t), t));
}

// The pacer, driven as the editor's 16 ms timer drives it.
class PacedFeed : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kStart = 0xFFFFF000u; // the counter wraps on the way
    velmora::feed::MeterPacer pacer { kStart };
    std::uint32_t now = kStart;
    float level = 0.1f;
    int moves = 0;

    juce::var frame() const
    {
        DisplayMeasurements m;
        m.outRms = level;
        return velmora::feed::makeMetersPayload(m);
    }

    // Ticks for `ms` and counts the frames sent.
    int run(std::uint32_t ms, bool levelsMove)
    {
        int sent = 0;
        for (std::uint32_t t = 0; t < ms; t += 16, now += 16)
        {
            if (levelsMove)
                level = 0.1f * static_cast<float>(1 + ++moves % 50); // never the same twice running
            sent += pacer.shouldSend(frame(), now) ? 1 : 0;
        }
        return sent;
    }
};

TEST_F(PacedFeed, WaitsForThePageToListenThenSendsAtItsPace)
{
    EXPECT_EQ(run(900, true), 0) << "the page is still loading";
    pacer.pageTookFrame();
    EXPECT_EQ(run(32, true), 1);
    EXPECT_EQ(run(500, true), 0) << "one frame in flight, however long the page takes";
    for (int i = 0; i < 20; ++i)
    {
        pacer.pageTookFrame();
        EXPECT_EQ(run(32, true), 1) << "at most one frame in 30 ms";
    }
}

TEST_F(PacedFeed, StillLevelsAreSentOnce)
{
    pacer.pageTookFrame();
    EXPECT_EQ(run(48, false), 1) << "30 ms after the page began to listen";
    pacer.pageTookFrame();
    EXPECT_EQ(run(10000, false), 0);
    level = 0.5f;
    EXPECT_EQ(run(32, false), 1) << "a change goes out within 30 ms";
    pacer.pageTookFrame();
    level = 0.501f;
    EXPECT_EQ(run(32, false), 0) << "0.02 dB shows as nothing";
    level = 0.51f;
    EXPECT_EQ(run(32, false), 1) << "0.17 dB moves past a quarter-decibel step";
    pacer.pageTookFrame();
    level = 0.0009f;
    EXPECT_EQ(run(32, false), 1);
    pacer.pageTookFrame();
    level = 0.0001f;
    EXPECT_EQ(run(32, false), 0) << "below -60 dB is silence either way";
}

TEST_F(PacedFeed, AFrameThePageNeverConfirmsIsGivenUpAfterASecond)
{
    // A page that never answers (reloading, or one of an older editor) still
    // gets a frame a second, across the counter's wrap.
    EXPECT_EQ(run(5100, true), 5);
    pacer.pageTookFrame();
    level = 0.5f;
    EXPECT_EQ(run(32, false), 1);
}
} // namespace

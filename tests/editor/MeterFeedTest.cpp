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
} // namespace

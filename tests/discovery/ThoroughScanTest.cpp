// The thorough scan on a real volume as the window drives it: every find is in FoundList under
// the key its record carries, and a stop ends the scan with the finds made so far.
#include "discovery/FindPreparation.h"
#include "discovery/ThoroughFinds.h"
#include "support/RecordingHost.h"
#include "support/ThoroughVolumes.h"

#include <gtest/gtest.h>

namespace {

TEST(ThoroughScan, RecordsEveryFindInFoundListUnderItsRecordsKey)
{
    ASSERT_EQ(PrepareFind(ThoroughVolumeImage("fat16_c2k")), FindPreparation::Ready);
    FoundImages finds("");
    ThoroughFinds thorough;
    RecordingHost host;
    RunThoroughFind(host, finds, thorough);

    // Named files come first: the carved one, whose entry was wiped, is the last JPEG; it is
    // longer than one read of the walk.
    ASSERT_EQ(thorough.Count(), 7u);
    for (ImageKind kind : AllImageKinds) {
        ASSERT_EQ(static_cast<std::size_t>(finds.Count(kind)), thorough.OfKind(kind).size());
        std::int32_t number = 0;
        for (const ThoroughFind& find : thorough.OfKind(kind)) {
            EXPECT_EQ(find.Number, ++number);
            EXPECT_EQ(thorough.FindByKey(kind, ThoroughKey(find)), &find);
            EXPECT_EQ(finds.List().ReadInteger(SectionName(kind), ThoroughKey(find)), static_cast<std::int32_t>(find.FirstCluster));
        }
    }
    const ThoroughFind& carved = thorough.OfKind(ImageKind::Jpg).back();
    EXPECT_TRUE(carved.OriginalName.empty());
    EXPECT_EQ(carved.Width, 1300);
    EXPECT_GT(carved.Length, std::uint64_t{1} << 20) << "followed over more than one read";
    ASSERT_EQ(carved.Extents.size(), 1u);
    EXPECT_EQ(carved.Extents[0].FirstCluster, carved.FirstCluster);
    // By clusters walked: the last one walked is 99 per cent of the way.
    EXPECT_EQ(host.GaugeAdvances, 99u);

    // A second scan starts its records afresh, as FoundImages is emptied with it.
    finds.Reset();
    RunThoroughFind(host, finds, thorough);
    EXPECT_EQ(thorough.Count(), 7u);
    EXPECT_EQ(finds.TotalCount(), 7);
}

TEST(ThoroughScan, AStopEndsTheScanWithTheFindsSoFar)
{
    ASSERT_EQ(PrepareFind(ThoroughVolumeImage("fat16_c2k")), FindPreparation::Ready);
    // At the first pump nothing is found; a little later the named files are in, but the walk
    // has not reached the carved one.
    // On threads the pumps come while the named files are graded, so only the first is sure.
    const struct {
        std::uint64_t StopAt;
        int Jobs;
        std::size_t Finds;
    } cases[] = {{1, 1, 0}, {100, 1, 6}, {1, 2, 0}};
    for (const auto& c : cases) {
        FoundImages finds("");
        ThoroughFinds thorough;
        RecordingHost host;
        host.StopAtPump(c.StopAt);
        RunThoroughFind(host, finds, thorough, c.Jobs);
        EXPECT_EQ(host.PumpsAtStop, c.StopAt);
        EXPECT_EQ(host.Pumps, c.StopAt) << "nothing more is done once the stop is seen";
        EXPECT_EQ(thorough.Count(), c.Finds) << c.StopAt;
        EXPECT_EQ(static_cast<std::size_t>(finds.TotalCount()), thorough.Count());
    }
}

} // namespace

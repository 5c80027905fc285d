#include "discovery/CarvingWalk.h"
#include "discovery/NamedFilePass.h"
#include "discovery/ThoroughContext.h"
#include "discovery/ThoroughFinds.h"

#include <exception>

void RunThoroughFind(const OpenVolume& volume, ScanHost& host, FoundImages& finds, int jobs) noexcept
{
    try {
        ThoroughContext context(volume, host, finds, jobs);
        const FreeClusters& space = context.Space;
        if (space.End() <= space.First())
            return;
        // Known before the named files are read, so that a stop among them reports the size.
        host.ScanPosition(0, (space.End() - space.First()) * space.ClusterBytes());
        if (!RunNamedFilePass(context))
            return;
        RunCarvingWalk(context);
        // The last steps leave the gauge short of the end it reached.
        if (host.OperationRunning())
            context.GaugeTo(100);
    } catch (const std::exception&) {
        // Out of memory for the scan's own buffers: the finds made so far stay.
    }
}

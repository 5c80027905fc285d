// The main window's decisions that need no window: what a Find click means, which drive is
// chosen, which socket messages ask for the window, and when the scan's pump may be skipped.
#include "MainWindowRulesTest.h"

#include "shell/DriveSelection.h"
#include "shell/FindClick.h"
#include "shell/PumpThrottle.h"
#include "shell/SingleInstance.h"

#include <QTest>

void MainWindowRulesTest::findClick()
{
    const QString stop = QStringLiteral("Stop");
    QCOMPARE(ClassifyFindClick(false, QStringLiteral("Find"), stop), FindClick::Find);
    // A language whose Find and Stop read the same: idle it is still a Find.
    QCOMPARE(ClassifyFindClick(false, stop, stop), FindClick::Find);
    QCOMPARE(ClassifyFindClick(true, stop, stop), FindClick::StopRequest);
    QCOMPARE(ClassifyFindClick(true, QStringLiteral("stop"), stop), FindClick::Ignored);
    // A restore runs with the Find button reading Find: no scan may start under it.
    QCOMPARE(ClassifyFindClick(true, QStringLiteral("Find"), stop), FindClick::Ignored);
}

void MainWindowRulesTest::driveSelection()
{
    QCOMPARE(InitialDriveSelection(0), -1);
    QCOMPARE(InitialDriveSelection(1), -1);
    QCOMPARE(InitialDriveSelection(2), 0);
    QCOMPARE(InitialDriveSelection(7), 0);
}

void MainWindowRulesTest::restoreMessage()
{
    QCOMPARE(ClassifyRestoreMessage("1152"), RestoreMessageState::Complete);
    QCOMPARE(ClassifyRestoreMessage(""), RestoreMessageState::Partial);
    QCOMPARE(ClassifyRestoreMessage("115"), RestoreMessageState::Partial);
    QCOMPARE(ClassifyRestoreMessage("0"), RestoreMessageState::Foreign);
    QCOMPARE(ClassifyRestoreMessage("11520"), RestoreMessageState::Foreign);
    QCOMPARE(ClassifyRestoreMessage("1153"), RestoreMessageState::Foreign);
}

void MainWindowRulesTest::pumpThrottle()
{
    using namespace std::chrono_literals;
    PumpThrottle throttle;
    const auto start = PumpThrottle::Clock::time_point(10s);
    QVERIFY(throttle.Due(start));
    QVERIFY(!throttle.Due(start + 1ms));
    QVERIFY(!throttle.Due(start + PumpThrottle::MinimumGap - 1us));
    QVERIFY(throttle.Due(start + PumpThrottle::MinimumGap));
    // A new scan pumps at once, however recent the last pump was.
    throttle.Reset();
    QVERIFY(throttle.Due(start + PumpThrottle::MinimumGap));
}

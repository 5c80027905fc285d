// The install report against a real HTTP server on 127.0.0.1: the one request it receives, and
// what the settings store holds afterwards.
#include "platform/RegistryStore.h"
#include "platform/TextEncoding.h"
#include "settings/InstallReport.h"
#include "settings/RegUnit.h"
#include "support/LocalHttpServer.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every request target starts with this; the stored compiler value is appended percent-encoded, so
// with none stored the target ends at "compiler=".
const std::string Query = "/report?partner=Quillory&build=2.4&compiler=";

class InstallReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives each test an empty settings store, keeps requests off any proxy so they reach the
        // loopback server, and turns the network online, which every test except the offline one
        // relies on.
        MakeScratchHome();
        KeepRequestsOffProxies();
        setenv("QUILLORY_NETWORK", "online", 1);
    }
    void TearDown() override
    {
        unsetenv("QUILLORY_NETWORK");
        // The report address is set to empty rather than removed; with an empty address nothing is
        // sent, as the offline test shows.
        setenv("QUILLORY_REPORT_URL", "", 1);
    }

    // InstallStat as stored: nullopt when the value is absent.
    std::optional<std::uint32_t> StoredInstallStat() const
    {
        // Reads the settings file back and returns the first InstallStat under the program's key,
        // so the check sees what was actually stored.
        const RegDocument document = LoadRegistryFile(RegistryFilePath());
        for (const RegKey& key : document.Keys)
            if (key.Path == "HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory")
                for (const RegValue& value : key.Values)
                    if (value.Name == "InstallStat")
                        return value.Number;
        return std::nullopt;
    }
};

TEST_F(InstallReportTest, OneRequestWhateverTheServerAnswersAndInstallStatBecomesOne)
{
    struct Case {
        const char* name;
        LocalHttpServer::Answer answer;
        std::vector<std::string> expectedTargets;
    };
    const Case cases[] = {
        {"200", LocalHttpServer::Answer::Ok, {Query}},
        {"404", LocalHttpServer::Answer::NotFound, {Query}},
        {"redirect followed", LocalHttpServer::Answer::Redirect, {Query, "/landed"}},
        // The server keeps the connection open until it stops: only the time limit ends the wait.
        {"no answer", LocalHttpServer::Answer::Silent, {Query}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scratch home per case, so the InstallStat written by the previous case cannot
        // make this one pass.
        MakeScratchHome();
        LocalHttpServer server(c.answer);
        ASSERT_NE(server.Port(), 0);
        setenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str(), 1);

        // Returns once the exchange ends; with the silent server only its time limit ends it, and
        // InstallStat is still set to 1.
        SendInstallReport();

        const auto requests = server.Requests();
        // The redirect case expects two requests, the report and then "/landed", which shows the
        // redirect was followed rather than just received.
        ASSERT_EQ(requests.size(), c.expectedTargets.size());
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].Target, c.expectedTargets[i]);
            EXPECT_EQ(requests[i].UserAgent, "Mozilla/5.0 Indy");
        }
        EXPECT_EQ(StoredInstallStat(), 1u);
    }
}

TEST_F(InstallReportTest, RefusedConnectionStillCountsAsReported)
{
    // RefusedLoopbackPort gives a port on which the connection is refused; the report still counts
    // as sent and InstallStat becomes 1.
    const std::string base = "http://127.0.0.1:" + std::to_string(RefusedLoopbackPort()) + "/report";
    setenv("QUILLORY_REPORT_URL", base.c_str(), 1);
    SendInstallReport();
    EXPECT_EQ(StoredInstallStat(), 1u);
}

TEST_F(InstallReportTest, CompilerVersionIsTrimmedAndPercentEncoded)
{
    struct Case {
        std::optional<std::string> stored;
        std::string sent;
    };
    // Blanks at both ends are trimmed before encoding; spaces become %20, & = ? # become %26 %3D
    // %3F %23, each UTF-8 byte is encoded on its own, and ~ _ - . stay as they are.
    const Case cases[] = {
        {std::nullopt, ""},
        {"  Delphi 11 Alexandria\t", "Delphi%2011%20Alexandria"},
        {"A&B=C?#", "A%26B%3DC%3F%23"},
        {"\xC3\x9C" "bersetzer 10.4~_-", "%C3%9Cbersetzer%2010.4~_-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        MakeScratchHome();
        // With no stored value the key is left out of the store entirely, not written as an empty
        // string.
        if (c.stored)
            WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "CompilerVersion", *c.stored);
        LocalHttpServer server(LocalHttpServer::Answer::Ok);
        setenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str(), 1);

        SendInstallReport();

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Target, Query + c.sent);
        // The program never writes CompilerVersion, and InstallStat is all the report adds.
        EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "CompilerVersion"),
                  c.stored ? std::string(TrimBlanks(*c.stored)) : std::string());
        EXPECT_EQ(StoredInstallStat(), 1u);
    }
}

TEST_F(InstallReportTest, OfflineOrWithoutBaseAddressNothingIsSentAndInstallStatStaysUnset)
{
    LocalHttpServer server(LocalHttpServer::Answer::Ok);

    // Offline takes precedence even though the address is valid.
    setenv("QUILLORY_NETWORK", "offline", 1);
    setenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str(), 1);
    SendInstallReport();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(StoredInstallStat(), std::nullopt);

    setenv("QUILLORY_NETWORK", "online", 1);
    // Online but with an empty address is the second way nothing is sent.
    setenv("QUILLORY_REPORT_URL", "", 1);
    SendInstallReport();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(StoredInstallStat(), std::nullopt);

    // Online again with an address: the next show reports.
    setenv("QUILLORY_REPORT_URL", server.BaseAddress().c_str(), 1);
    SendInstallReport();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(StoredInstallStat(), 1u);
}

} // namespace

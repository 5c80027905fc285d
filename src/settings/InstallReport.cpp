/*
 * Builds and sends a one-time install report. The base address comes from the environment or the
 * build, and the compiler version is read from the settings store and percent-encoded into the
 * query. InstallStat is written true once the GET returns.
 */
#include "settings/InstallReport.h"

#include "platform/NetworkState.h"
#include "settings/RegUnit.h"

#include <cstdlib>

std::string InstallReportBaseAddress()
{
    if (const char* fromEnvironment = std::getenv("QUILLORY_REPORT_URL"))
        return fromEnvironment;
    return QUILLORY_REPORT_URL;
}

std::string InstallReportAddress(std::string_view base, std::string_view compilerVersion)
{
    std::string address(base);
    address += "?partner=Quillory";
    address += "&build=2.4";
    address += "&compiler=";
    address += PercentEncode(compilerVersion);
    return address;
}

void SendInstallReport() noexcept
{
    try {
        const std::string base = InstallReportBaseAddress();
        if (base.empty() || !InternetConnected())
            return;
        const std::string compilerVersion = ReadRegString(HKEY_CURRENT_USER, SettingsKeyPath, "CompilerVersion");
        HttpGet(InstallReportAddress(base, compilerVersion), InstallReportUserAgent, InstallReportLimits);
        // This runs only after HttpGet returns, whatever it returned; if HttpGet or the read above
        // throws, the catch skips this write and InstallStat stays unset.
        WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat", true);
    } catch (...) {
    }
}

// The install report: once per user, when the computer is online, one GET that tells the maker's
// server the product and its build. Whatever the answer, the attempt is recorded in InstallStat.
#pragma once

#include "platform/HttpGet.h"

#include <string>
#include <string_view>

inline constexpr std::string_view InstallReportUserAgent = "Mozilla/5.0 Indy";

// The window waits for the report, so a server that does not answer holds it only this long.
inline constexpr HttpLimits InstallReportLimits{std::chrono::seconds(3), std::chrono::seconds(5)};

// QUILLORY_REPORT_URL from the environment when it is set, even empty; otherwise the address the
// build was configured with. "" means that no report is ever sent.
std::string InstallReportBaseAddress();

// base + "?partner=Quillory&build=2.4&compiler=" + compilerVersion, percent-encoded so that
// blanks, "&" or non-ASCII text cannot change the query.
std::string InstallReportAddress(std::string_view base, std::string_view compilerVersion);

// Sends the report unless there is no base address or the computer is offline (then InstallStat
// stays unset and a later show tries again); otherwise sends it and writes InstallStat true,
// whatever the request gave. Every failure is silent.
void SendInstallReport() noexcept;

// One HTTP GET with libcurl, as the install report sends it: redirects followed, the answer read
// into memory and dropped, bounded by a connect and a total time limit.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct HttpLimits {
    std::chrono::milliseconds Connect;
    std::chrono::milliseconds Total;
};

// Sends a GET for address with the given User-Agent and follows redirects (at most a few, http
// and https only). Returns the status of the last answer, or 0 when none came (no route, refused,
// a time limit, a failed redirect). Never throws.
long HttpGet(const std::string& address, std::string_view userAgent, HttpLimits limits) noexcept;

// text with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX (upper-case hex), so that it
// can stand as one value of a query. Bytes, not characters: UTF-8 text keeps its encoding.
std::string PercentEncode(std::string_view text);

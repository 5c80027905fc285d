/*
 * Sends one GET through a libcurl easy handle that a unique_ptr cleans up on every return, with
 * all options set before a single curl_easy_perform. The body goes to a callback that throws it
 * away, and only the response code is read back. PercentEncode turns a byte string into a query
 * value one byte at a time.
 */
#include "platform/HttpGet.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The answer is read so that the server sees it taken, then dropped.
size_t DiscardAnswer(char*, size_t size, size_t count, void*)
{
    // Reporting all size * count bytes as taken lets the transfer go on; a smaller return would
    // make libcurl fail with a write error, and the status would stay 0.
    return size * count;
}

} // namespace

long HttpGet(const std::string& address, std::string_view userAgent, HttpLimits limits) noexcept
{
    // The std::string copy can throw bad_alloc; catching everything keeps the noexcept promise by
    // giving 0 instead of ending the program.
    try {
        const std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
        if (!handle)
            return 0;
        CURL* curl = handle.get();
        const std::string agent(userAgent);
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        // Without a cap a redirect loop would run until the total limit.
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // Limits both the first request and every redirect to http and https, so a Location header
        // cannot switch to another scheme.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.Connect.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.Total.count()));
        // The GUI thread runs this; libcurl's alarm signal would land in Qt's threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardAnswer);

        // Stays 0 unless the transfer completed, so a time limit that strikes after the headers
        // still gives 0.
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    } catch (...) {
        return 0;
    }
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
                                || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            // The high nibble, then the low one: a blank (0x20) becomes "%20", and the UTF-8 bytes
            // C3 A9 become "%C3%A9".
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        }
    }
    return out;
}

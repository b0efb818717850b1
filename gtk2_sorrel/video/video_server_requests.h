/* VideoServer: the requests the program makes of the video server, as
 * URLs, and the thumbnail fetch with its retries while the server is busy.
 *
 * Any thread; fetch_frame blocks its caller for the whole transfer,
 * retries included.
 */
#pragma once

#include <cstdint>
#include <string>

namespace VideoServer {

/* base and path with one '/' between them */
std::string join (std::string const& base, char const* path);

std::string status_url (std::string const& base);
std::string settings_url (std::string const& base);
std::string flush_url (std::string const& base);
std::string index_url (std::string const& base);
std::string listing_url (std::string const& folder_url);
/* 32-bit blue, green, red, alpha pixels; appended to the base as it is */
std::string thumbnail_url (std::string const& base, int64_t frame, int w, int h, std::string const& file);
/* 24-bit red, green, blue pixels */
std::string preview_url (std::string const& base, int64_t frame, int w, int h, std::string const& file);

bool reply_says_online (std::string const& reply);

/* A frame of exactly `bytes` bytes into `body`; the last HTTP status is
 * returned (503 is retried every 5 ms, 1000 attempts in all). A body of
 * another size counts as no frame: its status is kept but `body` is
 * cleared. */
int fetch_frame (std::string const& url, size_t bytes, std::string& body);

} // namespace VideoServer

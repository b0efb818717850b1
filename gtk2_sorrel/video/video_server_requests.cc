/*
 * Builds the request addresses for the video server from a base address and fetches single frames.
 * The address functions are pure string work without shared state; fetch_frame takes a finished
 * address and keeps its connection for its own retries only.
 */
#include "video/video_server_requests.h"

#include <cinttypes>
#include <cstdio>

#include <glibmm/timer.h>

#include "config/sorrel_curl.h"

using std::string;

namespace {

/* URLs are cut at the buffer sizes the server was built against */
string
cut (string s, size_t buffer)
{
	// The buffer size counts the terminating zero, so 1024 leaves at most 1023 characters.
	if (s.size () >= buffer) {
		s.resize (buffer - 1);
	}
	return s;
}

// An empty base also gets a slash, so joining "" and "status" gives "/status".
char const*
separator (string const& base)
{
	return (base.empty () || base[base.size () - 1] != '/') ? "/" : "";
}

string
frame_url (string const& base, char const* sep, int64_t frame, int w, int h, string const& file, char const* format)
{
	// snprintf ends the text within the buffer, so a longer address is cut to 2047 characters, the
	// same limit that cut applies for 2048.
	char buf[2048];
	snprintf (buf, sizeof (buf), "%s%s?frame=%" PRId64 "&w=%d&h=%d&file=%s&format=%s", base.c_str (), sep, frame, w,
		  h, file.c_str (), format);
	return buf;
}

} // namespace

string
VideoServer::join (string const& base, char const* path)
{
	return base + separator (base) + path;
}

string
VideoServer::status_url (string const& base)
{
	return cut (join (base, "status"), 1024);
}

string
VideoServer::settings_url (string const& base)
{
	return cut (join (base, "rc?format=csv"), 1024);
}

string
VideoServer::flush_url (string const& base)
{
	return cut (join (base, "admin/flush_cache"), 1024);
}

string
VideoServer::index_url (string const& base)
{
	return cut (join (base, "index/"), 2048);
}

string
VideoServer::listing_url (string const& folder_url)
{
	return cut (folder_url + "?format=csv", 2048);
}

string
VideoServer::thumbnail_url (string const& base, int64_t frame, int w, int h, string const& file)
{
	return frame_url (base, "", frame, w, h, file, "bgra");
}

string
VideoServer::preview_url (string const& base, int64_t frame, int w, int h, string const& file)
{
	return frame_url (base, separator (base), frame, w, h, file, "rgb");
}

bool
VideoServer::reply_says_online (string const& reply)
{
	return reply.find ("status: ok, online.") != string::npos;
}

// Only 503 leads to another attempt; any other status, failures included, ends the loop. There is
// no wait before the first attempt, so a server that stays busy costs 999 waits of 5 ms, about
// five seconds, plus the transfers. If all attempts are used up, 503 is returned with an empty
// body.
int
VideoServer::fetch_frame (string const& url, size_t bytes, string& body)
{
	body.clear ();
	SorrelCurl::HttpGet get (false, true);
	long status = 0;
	for (int attempt = 0; attempt < 1000; ++attempt) {
		if (attempt > 0) {
			Glib::usleep (5000);
		}
		char const* data = get.get (url.c_str (), false);
		status = get.status ();
		if (status != 503) {
			/* a frame of another size would be read past its end */
			if (status == 200 && data && get.data_size () == bytes) {
				body.assign (data, get.data_size ());
			}
			break;
		}
	}
	return (int) status;
}

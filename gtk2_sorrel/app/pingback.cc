/*
 * Fetches a short announcement over HTTPS and stores it in a cache file if it passes the checks on
 * size and encoding. pingback hands a heap-allocated job to a new thread, which builds the address
 * from the engine's revision, runs fetch_announcement and deletes the job.
 */
#include "app/pingback.h"

#include <iostream>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include "kiln/atomic_file.h"
#include "kiln/thread.h"
#include "sorrel/sorrel.h"

#include "config/sorrel_curl.h"
#include "config/utils.h"

namespace SORREL {

const size_t max_announcement_size = 140;
const long announcement_timeout = 20;

namespace {

const char* const announcement_host = "announcements.martenzeta.org";

struct AnnouncementFetchJob {
	std::string version;
	std::string cache_path;
};

void*
_pingback (void* arg)
{
	AnnouncementFetchJob* job = static_cast<AnnouncementFetchJob*> (arg);
	fetch_announcement (announcement_url (SORREL::revision ()), job->cache_path);
	delete job;
	return 0;
}

} // namespace

std::string
announcement_url (std::string const& revision)
{
	// The part before the first hyphen is used: "6.0-251" gives "6.0". Without a hyphen, find
	// returns npos and the whole text is taken.
	return std::string ("https://") + announcement_host + "/marten/announcements_osx_" +
	       revision.substr (0, revision.find ('-'));
}

void
fetch_announcement (std::string const& url, std::string const& cache_path)
{
	SorrelCurl::HttpGet h (false, true);
	h.https_only ();
	h.set_timeout (announcement_timeout);
	/* one byte over the limit still arrives, to be told apart from a failure */
	h.set_body_limit (max_announcement_size + 1);

	const char* body = h.get (url.c_str (), false);
	// Built with an explicit length, so a zero byte inside the body is kept and can be found by
	// the check below.
	const std::string text = body ? std::string (body, h.data_size ()) : std::string ();
	if (text.empty ()) {
		return;
	}
	if (text.size () > max_announcement_size) {
		std::cerr << "Announcement string is too long (probably behind a proxy)." << std::endl;
		return;
	}
	/* shown as text in the session dialog: it must be text */
	if (!g_utf8_validate (text.data (), text.size (), 0) || text.find ('\0') != std::string::npos) {
		return;
	}
	std::cerr << "Announcement is: " << text << std::endl;

	std::string why;
	Kiln::write_file_atomically (cache_path, text, why, Kiln::AtomicFile::fixed_temporary);
}

void
pingback (std::string const& version, std::string const& cache_path)
{
	if (SORREL_UI_UTILS::running_from_source_tree ()) {
		return;
	}
	AnnouncementFetchJob* job = new AnnouncementFetchJob { version, cache_path };
	pthread_t thread;
	// The new thread owns the job once it has started; if it could not be created, the job is
	// still ours to delete.
	if (pthread_create_and_store ("pingback", &thread, _pingback, job, 0) != 0) {
		delete job;
	}
}

} // namespace SORREL

/* The video server's names, folders, replies and requests, against a fake
 * server on the loopback. */
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "sorrel/rc_configuration.h"

#include "video/tests/fake_video_server.h"
#include "video/video_server_requests.h"
#include "video/video_utils.h"

using std::string;
using std::vector;
// Rows of fields, the shape that ParseCSV () fills.
typedef vector<vector<string>> Table;

namespace {

// Built on the plain gtest fixture and not on the GUI one, so these tests need no display.
class VideoUtilsTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		// libcurl's global setup has to come before the first request of the suite.
		curl_global_init (CURL_GLOBAL_DEFAULT);
		/* the picture wrappers, without a display */
		Gtk::Main::init_gtkmm_internals ();
	}
};

} // namespace

TEST_F (VideoUtilsTest, ServerAddressAndDocrootFollowTheAdvancedSetupOnly)
{
	SORREL::RCConfiguration cfg;
	// Both values are stored while the advanced setup is still off, so the first two checks must
	// see the defaults and not these.
	cfg.set_video_server_url ("http://other:9/");
	cfg.set_video_server_docroot ("");
	EXPECT_EQ ("http://127.0.0.1:1554", VideoUtils::video_get_server_url (&cfg));
	EXPECT_EQ ("/", VideoUtils::video_get_docroot (&cfg));
	cfg.set_video_advanced_setup (true);
	EXPECT_EQ ("http://other:9/", VideoUtils::video_get_server_url (&cfg));
	/* not normalised: an empty docroot stays empty */
	EXPECT_EQ ("", VideoUtils::video_get_docroot (&cfg));
}

TEST_F (VideoUtilsTest, MapPath)
{
	// The docroot is cut off the front and the rest percent-encoded: "/Users/me/Movies/a.mov"
	// under "/Users/me/" leaves "Movies/a.mov", sent as "Movies%2Fa.mov". A file outside the
	// docroot keeps its whole path, so its leading slash shows up as %2F.
	struct {
		char const* docroot;
		char const* file;
		char const* mapped;
	} const cases[] = {
		{ "/", "/Users/me/clip one.mov", "Users%2Fme%2Fclip%20one.mov" },
		{ "/Users/me/", "/Users/me/Movies/a.mov", "Movies%2Fa.mov" },
		{ "/Volumes/Video/", "/Users/me/a.mov", "%2FUsers%2Fme%2Fa.mov" },
		{ "", "/a/b.mov", "%2Fa%2Fb.mov" },
		/* a plain prefix test, no separator needed at the boundary */
		{ "/Users/m", "/Users/me/a.mov", "e%2Fa.mov" },
		/* what could end the query or start another key is escaped */
		{ "/", "/x&format=rgb?#\n", "x%26format%3Drgb%3F%23%0A" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.mapped, VideoUtils::video_map_path (c.docroot, c.file)) << c.file;
	}
}

TEST_F (VideoUtilsTest, FileExtensions)
{
	// The extension starts after the last dot, but a dot in a folder name does not count:
	// "dir.d/file" has none. "file." has an empty extension and still loses its dot, and ".hidden"
	// is all extension, which leaves an empty name.
	struct {
		char const* name;
		char const* ext;
		char const* stripped;
	} const cases[] = {
		{ "clip.MOV", "MOV", "clip" },      { "archive.tar.gz", "gz", "archive.tar" },
		{ "dir.d/file", "", "dir.d/file" }, { "file.", "", "file" },
		{ ".hidden", "hidden", "" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.ext, VideoUtils::get_file_extension (c.name)) << c.name;
		EXPECT_EQ (c.stripped, VideoUtils::strip_file_extension (c.name)) << c.name;
	}
	// The folder and the extension are both replaced. A missing slash after the folder is added,
	// and a name without an extension gets ".avi" too.
	EXPECT_EQ ("/s/video/clip.avi", VideoUtils::video_dest_file ("/s/video/", "/in/clip.mp4"));
	EXPECT_EQ ("/s/video/clip.avi", VideoUtils::video_dest_file ("/s/video", "/in/clip"));
}

TEST_F (VideoUtilsTest, DestDirIsTheSessionsUnlessTheServerCannotReadIt)
{
	// mkdtemp () writes the final name into this buffer, so it has to be an array and not a
	// pointer to a literal.
	char tmpl[] = "/tmp/mz-video-dest-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	string const root (tmpl);
	string const session_video = root + "/session/video";
	string const elsewhere = root + "/served/";

	// An empty docroot and "/" both leave the session's folder in place. Neither "session" nor
	// "video" exists yet, so the call has to make the parent as well.
	EXPECT_EQ (session_video + "/", VideoUtils::video_dest_dir (session_video, ""));
	EXPECT_EQ (session_video + "/", VideoUtils::video_dest_dir (session_video, "/"));
	EXPECT_TRUE (g_file_test (session_video.c_str (), G_FILE_TEST_IS_DIR));
	// The session's folder is not below this docroot, so the docroot itself becomes the
	// destination.
	EXPECT_EQ (elsewhere, VideoUtils::video_dest_dir (session_video, root + "/served"));
	EXPECT_TRUE (g_file_test (elsewhere.c_str (), G_FILE_TEST_IS_DIR));

	/* a folder that cannot be made is still the answer */
	string const blocked = root + "/file";
	// A plain file where the parent folder should be makes creating the folder fail, whatever
	// rights the test runs with.
	g_file_set_contents (blocked.c_str (), "x", 1, 0);
	EXPECT_EQ (blocked + "/v/", VideoUtils::video_dest_dir (blocked + "/v", ""));

	string const rm = "rm -rf '" + root + "'";
	EXPECT_EQ (0, system (rm.c_str ()));
}

TEST_F (VideoUtilsTest, ParseCSV)
{
	// A comma at the very end of the text opens no further field, but one before a newline does:
	// "a,b," has two fields and "a,b,\n" three. Blank lines after a row are dropped, while one at
	// the start gives a row with an empty field. A doubled quote inside quotes vanishes, so "a""b"
	// reads as ab, and an unclosed quote keeps its text.
	struct {
		char const* text;
		Table rows;
	} const cases[] = {
		{ "", {} },
		{ "a,b", { { "a", "b" } } },
		{ "a,b,", { { "a", "b" } } },
		{ "a,b,\n", { { "a", "b", "" } } },
		{ "a\r\nb\r\n", { { "a" }, { "b" } } },
		{ "a\n\n\nb", { { "a" }, { "b" } } },
		{ "\nb", { { "" }, { "b" } } },
		{ "\"x,y\",z", { { "x,y", "z" } } },
		{ "\"a\"\"b\"", { { "ab" } } },
		{ "\"a\nb\",c\n", { { "a\nb", "c" } } },
		{ "\"abc", { { "abc" } } },
		{ ",", { { "" } } },
	};
	for (auto const& c : cases) {
		// Filled beforehand, to show that old rows are replaced and not added to.
		Table t { { "stale" } };
		VideoUtils::ParseCSV (c.text, t);
		EXPECT_EQ (c.rows, t) << c.text;
	}
}

TEST_F (VideoUtilsTest, QueryInfo)
{
	FakeVideoServer server;
	// A reply needs exactly six fields and a leading 1. The fourth is the aspect ratio, the fifth
	// the frame rate and the sixth the duration in frames.
	struct {
		char const* reply;
		bool ok;
		bool written; /* the outputs were set */
	} const cases[] = {
		{ "1,a,b,1.777,29.97,300\n", true, true },
		{ "1,a,b,1.777,29.97,300,7\n", false, false },
		{ "1,a,b,1.777,29.97\n", false, false },
		{ "2,a,b,1.777,29.97,300\n", false, false },
		/* frame rate 0 fails but the values are set */
		{ "1,a,b,1.777,0,300\n", false, true },
		{ "1,a,b,nan,25,300\n", false, true },
		{ "", false, false },
	};
	for (auto const& c : cases) {
		server.set_info (c.reply);
		// -1 appears in none of the replies, so an output that still holds it was not written.
		double fps = -1, start = -1, aspect = -1;
		long long duration = -1;
		EXPECT_EQ (c.ok, VideoUtils::video_query_info (server.url () + "/", "a%2Fb.mov", fps, duration, start,
							       aspect))
			<< c.reply;
		// A false result does not mean untouched outputs: a zero frame rate or an aspect of nan is
		// turned down only after the values are stored.
		if (c.written) {
			EXPECT_EQ (0, start) << c.reply;
			EXPECT_EQ (300, duration) << c.reply;
		} else {
			EXPECT_EQ (-1, fps) << c.reply;
			EXPECT_EQ (-1, duration) << c.reply;
		}
		if (c.ok) {
			EXPECT_DOUBLE_EQ (29.97, fps);
			EXPECT_DOUBLE_EQ (1.777, aspect);
		}
	}
	/* one slash between the base and the request, with or without its own */
	server.clear_paths ();
	double fps, start, aspect;
	long long duration;
	VideoUtils::video_query_info (server.url (), "x.mov", fps, duration, start, aspect);
	VideoUtils::video_query_info (server.url () + "/", "x.mov", fps, duration, start, aspect);
	EXPECT_EQ ((vector<string> { "/info/?file=x.mov&format=csv", "/info/?file=x.mov&format=csv" }),
		   server.paths ());
	/* no server */
	EXPECT_FALSE (VideoUtils::video_query_info ("http://127.0.0.1:1", "x.mov", fps, duration, start, aspect));
}

TEST_F (VideoUtilsTest, RequestUrls)
{
	// Both spellings of the base must give the same address, with one slash before the request.
	for (string const base : { "http://h:1", "http://h:1/" }) {
		EXPECT_EQ ("http://h:1/status", VideoServer::status_url (base));
		EXPECT_EQ ("http://h:1/rc?format=csv", VideoServer::settings_url (base));
		EXPECT_EQ ("http://h:1/admin/flush_cache", VideoServer::flush_url (base));
		EXPECT_EQ ("http://h:1/index/", VideoServer::index_url (base));
		EXPECT_EQ ("http://h:1/?frame=12&w=80&h=60&file=a%2Fb&format=rgb",
			   VideoServer::preview_url (base, 12, 80, 60, "a%2Fb"));
	}
	/* the thumbnail's query goes straight after the base */
	EXPECT_EQ ("http://h:1?frame=-1&w=8&h=6&file=f&format=bgra",
		   VideoServer::thumbnail_url ("http://h:1", -1, 8, 6, "f"));
	// With a slash of its own the base keeps it; the thumbnail address neither adds nor removes
	// one.
	EXPECT_EQ ("http://h:1/?frame=7&w=8&h=6&file=f&format=bgra",
		   VideoServer::thumbnail_url ("http://h:1/", 7, 8, 6, "f"));
	// An empty base leaves just the path.
	EXPECT_EQ ("/status", VideoServer::status_url (""));
	EXPECT_EQ ("http://h/d/?format=csv", VideoServer::listing_url ("http://h/d/"));
	EXPECT_EQ (1023u, VideoServer::status_url (string (2000, 'x')).size ());

	// The text may stand anywhere in the reply, but it must be complete: "status: ok" alone is not
	// enough.
	EXPECT_TRUE (VideoServer::reply_says_online ("mirvox\nstatus: ok, online.\nuptime"));
	EXPECT_FALSE (VideoServer::reply_says_online ("status: ok"));
}

TEST_F (VideoUtilsTest, FrameFetchRetriesWhileBusyAndRefusesShortFrames)
{
	FakeVideoServer server;
	// Frame 3 at 4 x 2 pixels with four bytes each (bgra) makes 32 bytes, the size that
	// fetch_frame () is told to expect.
	string const url = VideoServer::thumbnail_url (server.url () + "/", 3, 4, 2, "f");
	string body;

	// Four busy answers and then the frame make the five requests counted below; the caller sees
	// only the final 200.
	server.set_busy (4);
	EXPECT_EQ (200, VideoServer::fetch_frame (url, 4 * 2 * 4, body));
	ASSERT_EQ (32u, body.size ());
	FakeVideoServer::Colour const c = FakeVideoServer::frame_colour (3);
	// The bytes come in the order blue, green, red.
	EXPECT_EQ (c.b, (uint8_t) body[0]);
	EXPECT_EQ (c.g, (uint8_t) body[1]);
	EXPECT_EQ (c.r, (uint8_t) body[2]);
	EXPECT_EQ (5u, server.count ("/?frame=3&"));

	server.set_short_frames (true);
	// The status stays 200 for a frame of the wrong length, and only the empty body tells the
	// caller that there is no picture.
	EXPECT_EQ (200, VideoServer::fetch_frame (url, 32, body));
	EXPECT_TRUE (body.empty ());
	server.set_short_frames (false);

	server.set_frame_status (404);
	EXPECT_EQ (404, VideoServer::fetch_frame (url, 32, body));
	EXPECT_TRUE (body.empty ());
}

TEST_F (VideoUtilsTest, DrawCross)
{
	// Three bytes a pixel without alpha. Rows may be padded, so the offset of a row comes from
	// get_rowstride () and not from width times three.
	Glib::RefPtr<Gdk::Pixbuf> p = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, false, 8, 4, 2);
	p->fill (0x000000ff);
	VideoUtils::video_draw_cross (p);
	vector<std::pair<int, int>> grey;
	for (int y = 0; y < 2; ++y) {
		for (int x = 0; x < 4; ++x) {
			guint8 const* px = p->get_pixels () + y * p->get_rowstride () + x * 3;
			if (px[0] == 192 && px[1] == 192 && px[2] == 192) {
				grey.push_back ({ x, y });
			}
		}
	}
	// At twice as wide as high, the two diagonals together cover all eight pixels.
	EXPECT_EQ ((vector<std::pair<int, int>> {
			   { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } }),
		   grey);

	Glib::RefPtr<Gdk::Pixbuf> a = Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, 5, 5);
	// Starts fully transparent, so the alpha of 255 in the last corner can only come from the
	// cross, which has to be opaque to be seen.
	a->fill (0);
	VideoUtils::video_draw_cross (a);
	guint8 const* corner = a->get_pixels () + 4 * a->get_rowstride () + 4 * 4;
	EXPECT_EQ (255, corner[3]);
}

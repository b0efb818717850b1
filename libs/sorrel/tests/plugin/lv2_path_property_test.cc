/* File settings of LV2 plug-ins, with the tests' sampler: it is sent the
 * file chosen at its next run, replies with the path it was given and
 * plays the file's length; what is not a regular readable file is refused
 * with a message; a session keeps the file and gives it back on load. */
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <kiln/error.h>
#include <kiln/receiver.h>

#include "sorrel/audio_track.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const char* const sampler_uri = "urn:martenzeta:test:probe-sampler";
const char* const sample_id = "urn:martenzeta:test:probe-sampler#sample";

// Collects what is sent to Kiln::error between construction and destruction, one message a line,
// so an instance made for a single case holds that case's messages alone.
class ErrorLog : public Receiver
{
public:
	ErrorLog () { listen_to (Kiln::error); }
	// Stops listening while text still exists, since members are destroyed only after this body
	// has run.
	~ErrorLog () override { hangup (); }
	std::string text;

protected:
	void receive (Transmitter::Channel, char const* msg) override { text += std::string (msg) + "\n"; }
};

/* the sampler's output of one block */
float
run_block (LV2Plugin& p)
{
	// Filled with -1, which is neither silence nor a file length, so an output the plug-in left
	// unwritten cannot pass for a result.
	std::vector<Sample> out (64, -1.f);
	// Port 2 is the audio output. The buffer lives only as long as this call, so the port is
	// connected anew before each run.
	p.connect_audio (2, out.data ());
	p.run (64);
	return out[63];
}

/* the files the plug-in reported, as the GUI takes them */
struct Reports {
	explicit Reports (PathProperties& pp)
	{
		// The handler keeps a pointer to this object, so a Reports must stay where it was built
		// and not be copied or moved.
		pp.PathPropertyChanged.connect_same_thread (c, [this] (uint32_t k, std::string p) {
			keys.push_back (k);
			paths.push_back (p);
		});
	}
	std::vector<uint32_t> keys;
	std::vector<std::string> paths;
	// Declared last and so destroyed first: the connection ends before the vectors its handler
	// writes to.
	Kiln::ScopedConnection c;
};

class LV2PathPropertyTest : public SessionTest
{
protected:
	// Makes a file of the given number of bytes and returns its path. The content is no real
	// audio; only the length matters, as the sampler plays it. The temporary stream closes at the
	// end of its statement, so the whole length is on disk before the path is used.
	std::string file (std::string const& name, size_t bytes)
	{
		std::string const f = tmp.file (name);
		std::ofstream (f, std::ios::binary) << std::string (bytes, 'x');
		return f;
	}
};

} // namespace

TEST_F (LV2PathPropertyTest, TheSamplerIsSentTheChosenFileAndRepliesWithIt)
{
	LV2Plugin p (sampler_uri, 48000);
	std::vector<PathProperties::Property> const props = p.path_properties ();
	ASSERT_EQ (1u, props.size ());
	EXPECT_EQ ("Sample", props[0].label);
	EXPECT_EQ ("The file the sampler plays", props[0].doc);
	EXPECT_EQ (sample_id, props[0].id);
	uint32_t const key = props[0].key;
	EXPECT_TRUE (LV2Plugin ("urn:martenzeta:test:probe-synth", 48000).path_properties ().empty ());

	p.activate ();
	EXPECT_EQ (0.f, run_block (p));
	std::string const five = file ("five.wav", 5), seven = file ("seven.wav", 7);
	Reports r (p);
	EXPECT_FALSE (p.set_path_property (key + 1, five)) << "a key the plug-in has not";
	ASSERT_TRUE (p.set_path_property (key, five));
	EXPECT_EQ (five, p.path_property (key));
	EXPECT_EQ (5.f, run_block (p)) << "the plug-in read the file in the next run";
	// Forgets anything reported up to here, so the count below is of what take_path_changes
	// brings.
	r.paths.clear ();
	p.take_path_changes ();
	ASSERT_EQ (1u, r.paths.size ()) << "its reply";
	EXPECT_EQ (key, r.keys[0]);
	EXPECT_EQ (five, r.paths[0]);
	p.take_path_changes ();
	EXPECT_EQ (1u, r.paths.size ()) << "a reply is taken once";

	/* sent once: a later block sends nothing and the plug-in replies nothing */
	EXPECT_EQ (5.f, run_block (p));
	p.take_path_changes ();
	EXPECT_EQ (1u, r.paths.size ());

	// Another length tells the files apart: 7 can only come from the new file, 5 would be the old
	// one still playing.
	ASSERT_TRUE (p.set_path_property (key, seven));
	EXPECT_EQ (7.f, run_block (p));
	p.deactivate ();
}

TEST_F (LV2PathPropertyTest, WhatIsNotARegularReadableFileIsRefusedWithAMessage)
{
	LV2Plugin p (sampler_uri, 48000);
	uint32_t const key = p.path_properties ().at (0).key;
	p.activate ();
	std::string const good = file ("good.wav", 3);
	// A file that was accepted comes first, so each refusal below has a setting to leave
	// untouched.
	ASSERT_TRUE (p.set_path_property (key, good));
	EXPECT_EQ (3.f, run_block (p));

	// The locked file has 9 bytes against the good one's 3, so the block's value would show if it
	// had been loaded.
	std::string const fifo = tmp.file ("fifo"), dir = tmp.file ("dir"), locked = file ("locked.wav", 9);
	ASSERT_EQ (0, mkfifo (fifo.c_str (), 0600));
	ASSERT_EQ (0, mkdir (dir.c_str (), 0700));
	ASSERT_EQ (0, chmod (locked.c_str (), 0));
	bool const root = geteuid () == 0;
	struct Case {
		std::string path;
		const char* why;
	};
	// A plain open of a FIFO for reading waits for a writer, so that case could hang the test
	// instead of failing it.
	for (Case const& c : { Case { fifo, "not a regular file" }, Case { dir, "not a regular file" },
			       Case { tmp.file ("missing.wav"), "No such file" }, Case { "", "no file" },
			       Case { locked, "Permission denied" } }) {
		// Root may read a file whatever its mode, so the permission case proves nothing there.
		if (c.path == locked && root) {
			continue;
		}
		SCOPED_TRACE (c.path);
		ErrorLog log;
		EXPECT_FALSE (p.set_path_property (key, c.path));
		EXPECT_NE (std::string::npos, log.text.find (c.why)) << log.text;
		EXPECT_NE (std::string::npos, log.text.find ("Probe Sampler")) << log.text;
		EXPECT_EQ (good, p.path_property (key));
		EXPECT_EQ (3.f, run_block (p)) << "nothing was sent";
	}
	p.deactivate ();
}

TEST_F (LV2PathPropertyTest, TheSessionKeepsTheFileAndGivesItBackOnLoad)
{
	std::shared_ptr<PluginInfo> info = lv2_plugin (sampler_uri);
	ASSERT_TRUE (info) << "the test plug-in is not installed";
	std::string const f = file ("kept.wav", 11);
	{
		auto s = make_session ("paths");
		boost::shared_ptr<AudioTrack> t = s->routes ().new_audio_track (1, 1, nullptr, 1, "T").front ();
		boost::shared_ptr<PluginInsert> pi (
			new PluginInsert (*s, "Sampler", PluginInsert::factory_for (*info, rate), 1));
		ASSERT_EQ (0, t->add_processor (pi));
		// A cast across to another base: it gives null when the plug-in has no file settings.
		PathProperties* pp = dynamic_cast<PathProperties*> (pi->plugin ().get ());
		ASSERT_TRUE (pp);
		ASSERT_TRUE (pp->set_path_property (pp->path_properties ().at (0).key, f));
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	auto s = load_session ("paths");
	ASSERT_TRUE (s);
	boost::shared_ptr<Route> t = s->routes ().route_by_name ("T");
	ASSERT_TRUE (t);
	/* the sampler among the strip's own inserts */
	boost::shared_ptr<LV2Plugin> p;
	for (auto const& x : t->processors ()) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (x);
		// An insert holding another kind of plug-in leaves p null and the search goes on; the
		// first LV2 plug-in found is kept.
		if (pi && !p) {
			p = boost::dynamic_pointer_cast<LV2Plugin> (pi->plugin ());
		}
	}
	ASSERT_TRUE (p);
	uint32_t const key = p->path_properties ().at (0).key;
	EXPECT_EQ (f, p->path_property (key));
	/* the engine runs the track: the plug-in's reply tells it was given the file again */
	Reports r (*p);
	// Waits at most 3000 times 10 ms, about 30 s, and ends at the first reply.
	for (int i = 0; i < 3000 && r.paths.empty (); ++i) {
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
		p->take_path_changes ();
	}
	ASSERT_EQ (1u, r.paths.size ());
	EXPECT_EQ (key, r.keys[0]);
	EXPECT_EQ (f, r.paths[0]);
}

/* Save and load of a session with 256 tracks of 100 regions each, on the
 * dummy back end (not started: only the state work is measured), and the
 * parts of a save and a load: the state tree, its text, and the parse;
 * with libxml2's own serialiser of the same file for comparison. The save
 * and the load end beside their targets.
 *
 * --tracks N and --regions N change the session; --make DIR only makes it
 * in DIR (named "big") and keeps it, for the Lua shell's bench. */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "run_keeper.h"
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/init.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/sorrel.h"

#include "state_text.h"

using namespace SORREL;

namespace {

int n_tracks = 256;
int n_regions = 100;
/* a folder of the caller's, kept */
std::string made_in;

struct Fixture {
	std::string dir;
	AudioEngine* engine = nullptr;

	Fixture ()
	{
		char tmpl[] = "/tmp/session-io-bench-XXXXXX";
		dir = made_in.empty () ? std::string (mkdtemp (tmpl)) : made_in;
		SORREL::init (false, true, "", false);
		engine = AudioEngine::create ();
		engine->set_backend ("None (Dummy)", "", "");
		engine->set_sample_rate (48000);

		BusProfile bp;
		std::unique_ptr<Session> s (new Session (*engine, dir + "/big", "big", &bp));
		std::vector<Sample> tone (48000);
		for (size_t i = 0; i < tone.size (); ++i) {
			tone[i] = 0.25f * sinf (2.f * (float) M_PI * 440.f * i / 48000.f);
		}
		auto src = AudioFileSource::create (*s, "tone", tone.data (), (samplecnt_t) tone.size ());
		s->media ().add_source (src);
		Region::SourceList sl (1, src);
		auto tracks = s->routes ().new_audio_track (1, 2, nullptr, n_tracks, "Track");
		for (auto& t : tracks) {
			for (int r = 0; r < n_regions; ++r) {
				auto reg = AudioRegion::create (*s, sl, "tone", 0, 24000);
				t->playlist ()->add_region (reg, (samplepos_t) r * 48000);
			}
		}
		s->state ().save_state ("");
	}

	~Fixture ()
	{
		AudioEngine::destroy ();
		if (made_in.empty ()) {
			std::string cmd = "rm -rf '" + dir + "'";
			(void) system (cmd.c_str ());
		}
	}
};

Fixture&
fixture ()
{
	static Fixture f;
	return f;
}

void
BM_SaveSession (benchmark::State& state)
{
	Fixture& f = fixture ();
	std::unique_ptr<Session> s (new Session (*f.engine, f.dir + "/big", "big"));
	for (auto _ : state) {
		if (s->state ().save_state ("")) {
			state.SkipWithError ("save failed");
			break;
		}
	}
}

void
BM_LoadSession (benchmark::State& state)
{
	Fixture& f = fixture ();
	for (auto _ : state) {
		std::unique_ptr<Session> s (new Session (*f.engine, f.dir + "/big", "big"));
		benchmark::DoNotOptimize (s->routes ().nroutes ());
		state.PauseTiming ();
		s.reset ();
		state.ResumeTiming ();
	}
}

/* the state tree alone, made and freed */
void
BM_StateTree (benchmark::State& state)
{
	Fixture& f = fixture ();
	std::unique_ptr<Session> s (new Session (*f.engine, f.dir + "/big", "big"));
	for (auto _ : state) {
		std::unique_ptr<XMLNode> root (&s->get_state ());
		benchmark::DoNotOptimize (root.get ());
	}
}

/* the tree to text, as a save writes it */
void
BM_StateText (benchmark::State& state)
{
	Fixture& f = fixture ();
	std::unique_ptr<Session> s (new Session (*f.engine, f.dir + "/big", "big"));
	std::unique_ptr<XMLNode> root (&s->get_state ());
	size_t bytes = 0;
	for (auto _ : state) {
		const std::string text = state_to_text (*root);
		bytes = text.size ();
		benchmark::DoNotOptimize (text.data ());
	}
	state.SetBytesProcessed ((int64_t) (bytes * state.iterations ()));
}

std::string
state_file (Fixture& f)
{
	std::string text, why;
	Kiln::read_regular_file (f.dir + "/big/big" + statefile_suffix, text, why);
	return text;
}

/* libxml2 serialising the same file, indented (what xmllint --format does) */
void
BM_LibxmlDump (benchmark::State& state)
{
	Fixture& f = fixture ();
	const std::string text = state_file (f);
	xmlDocPtr doc = xmlReadMemory (text.data (), (int) text.size (), nullptr, nullptr, XML_PARSE_NOBLANKS);
	if (!doc) {
		state.SkipWithError ("the state file did not parse");
		return;
	}
	for (auto _ : state) {
		xmlChar* out = nullptr;
		int n = 0;
		xmlDocDumpFormatMemory (doc, &out, &n, 1);
		benchmark::DoNotOptimize (out);
		xmlFree (out);
	}
	state.SetBytesProcessed ((int64_t) (text.size () * state.iterations ()));
	xmlFreeDoc (doc);
}

/* the file to a tree, as a load reads it */
void
BM_ParseState (benchmark::State& state)
{
	Fixture& f = fixture ();
	const std::string text = state_file (f);
	for (auto _ : state) {
		XMLTree t;
		benchmark::DoNotOptimize (t.read_buffer (text));
	}
	state.SetBytesProcessed ((int64_t) (text.size () * state.iterations ()));
}

} // namespace

BENCHMARK (BM_StateTree)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StateText)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LibxmlDump)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParseState)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveSession)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_LoadSession)->Unit (benchmark::kMillisecond)->MinTime (2.0);

int
main (int argc, char** argv)
{
	benchmark::Initialize (&argc, argv);
	for (int i = 1; i < argc; ++i) {
		const bool more = i + 1 < argc;
		if (more && !strcmp (argv[i], "--tracks")) {
			n_tracks = atoi (argv[++i]);
		} else if (more && !strcmp (argv[i], "--regions")) {
			n_regions = atoi (argv[++i]);
		} else if (more && !strcmp (argv[i], "--make")) {
			made_in = argv[++i];
		} else {
			fprintf (stderr, "usage: %s [benchmark options] [--tracks N] [--regions N] [--make DIR]\n",
				 argv[0]);
			return 2;
		}
	}
	if (n_tracks < 1 || n_regions < 0) {
		fprintf (stderr, "at least one track, and no fewer than no regions\n");
		return 2;
	}
	if (!made_in.empty ()) {
		/* made, saved and kept */
		fixture ();
		return 0;
	}
	RunKeeper keeper (isatty (1) ? benchmark::ConsoleReporter::OO_ColorTabular
				     : benchmark::ConsoleReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks (&keeper);
	const bool standard = n_tracks == 256 && n_regions == 100;
	printf ("\nfigure (%d tracks x %d regions)       now          target\n", n_tracks, n_regions);
	if (auto const* r = keeper.find ("BM_SaveSession")) {
		printf ("save, wall                             %7.0f ms   %s\n", r->GetAdjustedRealTime (),
			standard ? "< 300 ms" : "-");
	}
	if (auto const* r = keeper.find ("BM_LoadSession")) {
		printf ("load, wall                             %7.0f ms   %s\n", r->GetAdjustedRealTime (),
			standard ? "< 500 ms" : "-");
	}
	benchmark::Shutdown ();
	return 0;
}

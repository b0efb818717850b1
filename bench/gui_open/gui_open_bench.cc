/* Opening a big session in the GUI on the dummy back end: a session of
 * --tracks mono tracks (128) with --regions regions each (25), every
 * track over a file of its own with its peaks built, made by the engine
 * in a child process; then the GUI opens it with the editor shown. It
 * reports the time from the load until the GUI is idle (the first half
 * second in which the GUI thread used less than a tenth of a core; the
 * engine's threads run on meanwhile), the peak resident memory, the
 * waveform tiles drawn, and the CPU of the program and of the GUI thread
 * over --stopped seconds (5) of the stopped session, with each thread
 * that used more than 0.5 % of a core meanwhile; the figures end beside
 * their targets.
 * Needs a display (xvfb-run). */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/init.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/sorrel.h"
#include "sorrel/source_factory.h"

#include "guikit/action_manager.h"
#include "peakdraw/wave_view_cache.h"

#include "app/sorrel_ui.h"

using namespace SORREL;

namespace {

double
now (clockid_t c = CLOCK_MONOTONIC)
{
	timespec t;
	clock_gettime (c, &t);
	return (double) t.tv_sec + t.tv_nsec * 1e-9;
}

bool
start_engine (char const* name)
{
	AudioEngine* e = AudioEngine::create ();
	e->set_backend ("None (Dummy)", name, "");
	e->set_sample_rate (48000);
	return e->start () == 0;
}

/* the session, in the child: its files, peaks and state */
int
generate (std::string const& folder, int tracks, int regions)
{
	if (!SORREL::init (false, true, "", false) || !start_engine ("gui-open-gen")) {
		fprintf (stderr, "the engine does not start on the dummy back end\n");
		return 1;
	}
	AudioSource::_build_peakfiles = true;
	AudioSource::_build_missing_peakfiles = true;
	try {
		BusProfile bp;
		bp.master_out_channels = 2;
		Session s (*AudioEngine::instance (), folder, "Big", &bp);
		const samplecnt_t len = 48000, gap = 12000; // 1 s regions, 1.25 s apart
		std::vector<Sample> data ((size_t) (regions * len));
		auto list = s.routes ().new_audio_track (1, 2, nullptr, (uint32_t) tracks, "Track");
		int n = 0;
		for (auto& t : list) {
			const float f = 110.f * (float) (1 + n % 12);
			for (size_t i = 0; i < data.size (); ++i) {
				data[i] = 0.5f * sinf (2.f * (float) M_PI * f * (float) i / 48000.f);
			}
			auto src = AudioFileSource::create (s, "t" + std::to_string (n++), data.data (),
							    (samplecnt_t) data.size ());
			s.media ().add_source (src);
			if (SourceFactory::setup_peakfile (src, false)) {
				fprintf (stderr, "no peaks for %s\n", src->path ().c_str ());
				return 1;
			}
			Region::SourceList sl (1, src);
			for (int r = 0; r < regions; ++r) {
				auto reg = AudioRegion::create (s, sl, "r", (samplepos_t) r * len, len);
				t->playlist ()->add_region (reg, (samplepos_t) r * (len + gap));
			}
		}
		if (s.state ().save_state ("")) {
			fprintf (stderr, "the session was not saved\n");
			return 1;
		}
	} catch (std::exception const& x) {
		fprintf (stderr, "no session (is LADSPA_PATH set?): %s\n", x.what ());
		return 1;
	}
	AudioEngine::destroy ();
	return 0;
}

/* the main loop as the program runs it for s seconds: nothing but its
 * own sources wakes it */
void
run_for (double s)
{
	Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create ();
	Glib::signal_timeout ().connect_once ([loop] () { loop->quit (); }, (unsigned int) std::lrint (s * 1000));
	loop->run ();
}

double
process_cpu ()
{
	return now (CLOCK_PROCESS_CPUTIME_ID);
}

/* every thread of the program: its name and its CPU seconds so far */
std::map<std::string, double>
thread_cpu ()
{
	std::map<std::string, double> m;
	const double tick = (double) sysconf (_SC_CLK_TCK);
	std::error_code ec;
	for (auto const& t : std::filesystem::directory_iterator ("/proc/self/task", ec)) {
		std::ifstream f (t.path () / "stat");
		std::string stat ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
		/* "tid (name) state ..." with utime and stime the 14th and 15th fields */
		const size_t open = stat.find ('('), close = stat.rfind (')');
		if (open == std::string::npos || close == std::string::npos) {
			continue;
		}
		std::istringstream rest (stat.substr (close + 2));
		std::string field;
		double ut = 0, st = 0;
		for (int i = 3; i <= 15 && rest >> field; ++i) {
			if (i == 14) {
				ut = atof (field.c_str ());
			} else if (i == 15) {
				st = atof (field.c_str ());
			}
		}
		m[stat.substr (open + 1, close - open - 1) + " " + t.path ().filename ().string ()] = (ut + st) / tick;
	}
	return m;
}

double
load_average ()
{
	double l[1] = { 0 };
	return getloadavg (l, 1) == 1 ? l[0] : -1;
}

} // namespace

int
main (int argc, char* argv[])
{
	int tracks = 128, regions = 25;
	double stopped = 5.0;
	for (int i = 1; i + 1 < argc; i += 2) {
		if (!strcmp (argv[i], "--tracks")) {
			tracks = atoi (argv[i + 1]);
		} else if (!strcmp (argv[i], "--regions")) {
			regions = atoi (argv[i + 1]);
		} else if (!strcmp (argv[i], "--stopped")) {
			stopped = atof (argv[i + 1]);
		} else {
			fprintf (stderr, "usage: %s [--tracks N] [--regions N] [--stopped SECONDS]\n", argv[0]);
			return 2;
		}
	}
	if (tracks < 1 || regions < 1 || !(stopped > 0)) {
		fprintf (stderr, "tracks and regions must be at least 1, the stopped time above 0\n");
		return 2;
	}
	char const* res = getenv ("MZ_RESOURCES");
	if (!res) {
		fprintf (stderr, "set MZ_RESOURCES to the run tree's Resources folder\n");
		return 2;
	}
	char tmpl[] = "/tmp/gui-open-bench-XXXXXX";
	if (!mkdtemp (tmpl)) {
		perror ("mkdtemp");
		return 1;
	}
	const std::string home = tmpl, folder = home + "/Big";
	setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
	setenv ("SORREL_CONFIG_PATH", res, 1);
	setenv ("SORREL_DATA_PATH", res, 1);
	int rc = 1;

	/* made in a child so that its memory is not counted */
	const double g0 = now ();
	const pid_t child = fork ();
	if (child == 0) {
		_exit (generate (folder, tracks, regions));
	}
	int status = 0;
	if (child < 0 || waitpid (child, &status, 0) != child || !WIFEXITED (status) || WEXITSTATUS (status)) {
		fprintf (stderr, "the session could not be made\n");
	} else {
		printf ("session: %d tracks, %d regions, made in %.1f s\n", tracks, tracks * regions, now () - g0);
		fflush (stdout);

		static int uargc = 1;
		static char arg0[] = "MartenZeta";
		static char* uargv_[] = { arg0, 0 };
		static char** uargv = uargv_;
		SORREL_UI* ui = new SORREL_UI (&uargc, &uargv, "/nonexistent");
		if (!start_engine ("gui-open")) {
			fprintf (stderr, "the engine does not start on the dummy back end\n");
		} else {
			ui->attach_to_engine ();
			ui->main_window_ref ().resize (1280, 1000);
			const double t0 = now (), c0 = process_cpu (), g0 = now (CLOCK_THREAD_CPUTIME_ID);
			if (ui->load_session (folder, "Big") != 0 || !ui->session ()) {
				fprintf (stderr, "the GUI did not open the session\n");
			} else {
				ActionManager::get_action ("Common", "show-editor")->activate ();
				ui->main_window_ref ().present ();
				const double loaded = now () - t0;
				/* idle: the first half second under a tenth of a core */
				double idle_at = -1, w0 = now (), wc = now (CLOCK_THREAD_CPUTIME_ID);
				while (now () - t0 < 600) {
					run_for (0.1);
					const double t = now (), c = now (CLOCK_THREAD_CPUTIME_ID);
					if (t - w0 >= 0.5) {
						if ((c - wc) / (t - w0) < 0.1) {
							idle_at = w0 - t0;
							break;
						}
						w0 = t;
						wc = c;
					}
				}
				const double open_cpu = process_cpu () - c0;
				const double open_gui = now (CLOCK_THREAD_CPUTIME_ID) - g0;
				const std::map<std::string, double> threads0 = thread_cpu ();
				const double s0 = now (), sc = process_cpu (), sg = now (CLOCK_THREAD_CPUTIME_ID);
				run_for (stopped);
				const double span = now () - s0;
				const std::map<std::string, double> threads1 = thread_cpu ();
				const double all = (process_cpu () - sc) / span,
					     gui = (now (CLOCK_THREAD_CPUTIME_ID) - sg) / span;
				rusage ru;
				getrusage (RUSAGE_SELF, &ru);
				printf ("load_session returned after %.2f s\n", loaded);
				if (idle_at < 0) {
					printf ("open until idle: not idle within 600 s\n");
				} else {
					printf ("open until idle: %.2f s (%.1f s of CPU, %.1f s of them the GUI "
						"thread's)\n",
						idle_at, open_cpu, open_gui);
				}
				printf ("peak memory: %.0f MB\n", ru.ru_maxrss / 1024.0);
				printf ("waveform tiles drawn: %llu\n",
					(unsigned long long) SorrelWaveView::WaveViewCache::instance ().tiles_drawn ());
				printf ("stopped, over %.1f s: the program %.1f %% of a core, the GUI thread %.1f %%\n",
					span, 100 * all, 100 * gui);
				printf ("threads over 0.5 %% of a core while stopped:\n");
				for (auto const& t : threads1) {
					auto was = threads0.find (t.first);
					const double used = t.second - (was == threads0.end () ? 0.0 : was->second);
					if (used / span > 0.005) {
						printf ("  %-28s %5.1f %%\n", t.first.c_str (), 100 * used / span);
					}
				}
				const bool standard = regions == 25 && (tracks == 128 || tracks == 256);
				printf ("\nfigure (%d tracks, %d regions, load %.1f)       now        target\n", tracks,
					tracks * regions, load_average ());
				if (idle_at >= 0) {
					printf ("open until idle                         %6.2f s    %s\n", idle_at,
						standard ? (tracks == 128 ? "< 3 s" : "< 6 s") : "-");
				}
				printf ("stopped program                         %6.1f %%    < 10 %% of a core\n",
					100 * all);
				rc = idle_at < 0;
				ui->session ()->set_clean ();
				/* unloading drops every strip and lane: it should grow
				 * with them, no faster */
				const double u0 = now (), uc = now (CLOCK_THREAD_CPUTIME_ID);
				ui->unload_session (false);
				printf ("unload                                  %6.2f s    (%.2f s of GUI thread "
					"CPU)\n",
					now () - u0, now (CLOCK_THREAD_CPUTIME_ID) - uc);
			}
		}
		AudioEngine::destroy ();
	}
	std::error_code ec;
	std::filesystem::remove_all (home, ec);
	return rc;
}

/* mz_session_fixture: adds audio tracks to an existing session for the
 * tool checks and the export benchmark, one track per audio file, each
 * with a region of the whole file at the session start, optionally moves
 * the tracks' input trim and fader, and saves the session.
 *
 *   mz_session_fixture [--trim DB] [--gain DB] [--strip-on | --strip-active] [--no-fades] <session-dir> <snapshot>
 * FILE...
 *
 * --strip-on switches each track's EQ, filters and compressor in;
 * --strip-active also moves their controls so that every band boosts or
 * cuts and the compressor works on a loud track, and switches the master's
 * EQ and compressor in with settings of their own (the values
 * bench/export/run.sh gives ecasound);
 * --no-fades switches the regions' fades off (a render compared with a
 * peer that has none);
 * --save-template NAME then also saves the session as a user template;
 * --plugin TYPE:ID[:PORT=VALUE] puts a plug-in of the scan (TYPE ladspa
 * with its label, or lv2 with its URI) on each track, with a control set.
 *
 * Test-only: not installed. */

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>

#include "common.h"

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

using namespace SORREL;

/* A control the strip must have: a missing one would make the run
 * meaningless rather than merely different. */
static void
set (boost::shared_ptr<AutomationControl> const& c, double v)
{
	if (!c) {
		throw std::runtime_error ("a strip control is missing");
	}
	c->set_value (v);
}

/* TYPE:ID[:PORT=VALUE], as the scan found it */
static void
add_plugin (Session& s, Route& r, std::string const& spec)
{
	const size_t colon = spec.find (':');
	const std::string type = spec.substr (0, colon);
	std::string id = colon == std::string::npos ? std::string () : spec.substr (colon + 1), control;
	/* a URI has colons of its own: the setting is after the last, when it holds "=" */
	const size_t last = id.rfind (':');
	if (last != std::string::npos && id.find ('=', last) != std::string::npos) {
		control = id.substr (last + 1);
		id.resize (last);
	}
	PluginManager& pm = PluginManager::instance ();
	PluginInfoList const& list = type == "lv2" ? pm.lv2_plugin_info () : pm.ladspa_plugin_info ();
	for (auto const& info : list) {
		if ((type == "lv2" ? info->unique_id : info->label) != id) {
			continue;
		}
		boost::shared_ptr<PluginInsert> pi (new PluginInsert (
			s, info->name, PluginInsert::factory_for (*info, (double) s.sample_rate ()), r.n_buffers ()));
		if (!control.empty ()) {
			const size_t eq = control.find ('=');
			boost::shared_ptr<AutomationControl> c = pi->control_by_name (control.substr (0, eq));
			if (!c) {
				throw std::runtime_error ("the plug-in " + id + " has no control " +
							  control.substr (0, eq));
			}
			c->set_value (atof (control.c_str () + eq + 1));
		}
		if (r.add_processor (pi) != 0) {
			throw std::runtime_error ("the plug-in " + id + " does not go on " + r.name ());
		}
		return;
	}
	throw std::runtime_error ("no " + type + " plug-in " + id + " was found");
}

static double
db_to_gain (double db)
{
	return std::pow (10.0, db / 20.0);
}

int
main (int argc, char* argv[])
{
	double trim_db = 0, gain_db = 0;
	bool set_trim = false, set_gain = false, strip_on = false, strip_active = false, fades = true;
	std::string template_name, plugin;
	int i = 1;
	for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
		if (!strcmp (argv[i], "--strip-on") || !strcmp (argv[i], "--strip-active")) {
			strip_on = true;
			strip_active = !strcmp (argv[i], "--strip-active");
			--i;
		} else if (!strcmp (argv[i], "--no-fades")) {
			fades = false;
			--i;
		} else if (!strcmp (argv[i], "--plugin")) {
			plugin = argv[i + 1];
		} else if (!strcmp (argv[i], "--save-template")) {
			template_name = argv[i + 1];
		} else if (!strcmp (argv[i], "--trim")) {
			trim_db = atof (argv[i + 1]);
			set_trim = true;
		} else if (!strcmp (argv[i], "--gain")) {
			gain_db = atof (argv[i + 1]);
			set_gain = true;
		} else {
			fprintf (stderr, "unknown option %s\n", argv[i]);
			return 2;
		}
	}
	if (argc - i < (template_name.empty () ? 3 : 2)) {
		fprintf (stderr,
			 "usage: %s [--trim DB] [--gain DB] [--strip-on | --strip-active] [--no-fades] "
			 "[--save-template NAME] "
			 "[--plugin TYPE:ID[:PORT=VALUE]] "
			 "<session-dir> <snapshot> FILE...\n",
			 argv[0]);
		return 2;
	}
	std::string dir = argv[i], snapshot = argv[i + 1];

	SessionUtils::init (true);
	Session* s = SessionUtils::load_session (dir, snapshot);
	int status = 0;
	try {
		for (int f = i + 2; f < argc; ++f) {
			std::vector<boost::shared_ptr<AudioFileSource>> files = s->media ().import_audio_file (argv[f]);
			Region::SourceList sources (files.begin (), files.end ());
			std::string name = Glib::path_get_basename (argv[f]);

			std::list<boost::shared_ptr<AudioTrack>> tracks =
				s->routes ().new_audio_track ((int) sources.size (), 2, 0, 1, name);
			if (tracks.empty ()) {
				throw std::runtime_error ("no track made for " + name);
			}
			boost::shared_ptr<AudioTrack> t = tracks.front ();
			boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, sources, name);
			if (!fades) {
				r->set_fade_in_active (false);
				r->set_fade_out_active (false);
			}
			t->playlist ()->add_region (r, 0);
			if (!plugin.empty ()) {
				add_plugin (*s, *t, plugin);
			}
			if (set_trim) {
				t->trim_control ()->set_value (db_to_gain (trim_db));
			}
			if (set_gain) {
				t->gain_control ()->set_value (db_to_gain (gain_db));
			}
			if (strip_on) {
				for (auto c : { t->eq_enable_control (), t->filter_enable_control (true),
						t->filter_enable_control (false), t->comp_enable_control () }) {
					if (c) {
						c->set_value (1.0);
					}
				}
			}
			if (strip_active) {
				/* lo, lo-mid, hi-mid, hi: cut, boost, cut, boost; the low band as a bell */
				static const double gains[] = { 0.35, 0.65, 0.3, 0.75 };
				static const double freqs[] = { 0.5, 0.6, 0.4, 0.5 };
				for (uint32_t b = 0; b < 4; ++b) {
					set (t->eq_gain_control (b), gains[b]);
					set (t->eq_freq_control (b), freqs[b]);
				}
				set (t->eq_bell_control (0), 1.0);
				set (t->filter_freq_control (true), 0.3);
				set (t->filter_freq_control (false), 0.7);
				set (t->comp_threshold_control (), -30.0);
				set (t->comp_makeup_control (), 4.0);
			}
		}
		if (strip_active) {
			boost::shared_ptr<Route> m = s->routes ().master_out ();
			if (!m) {
				throw std::runtime_error ("the session has no master bus");
			}
			set (m->tape_drive_control (), -10.0);
			set (m->eq_enable_control (), 1.0);
			/* lo, mid, hi in dB */
			set (m->eq_gain_control (0), 1.5);
			set (m->eq_gain_control (1), -2.0);
			set (m->eq_gain_control (2), 2.0);
			set (m->comp_enable_control (), 1.0);
			set (m->comp_threshold_control (), -12.0);
			set (m->comp_mode_control (), 1.0);
			set (m->comp_makeup_control (), 2.0);
		}
		s->ranges ().update_session_range_from_playlists ();
		if (s->state ().save_state ("") != 0) {
			throw std::runtime_error ("cannot save the session");
		}
		if (!template_name.empty () && s->state ().save_template (template_name) != 0) {
			throw std::runtime_error ("cannot save the template " + template_name);
		}
	} catch (std::exception const& e) {
		fprintf (stderr, "mz_session_fixture: %s\n", e.what ());
		status = 1;
	}
	SessionUtils::unload_session (s);
	SessionUtils::cleanup ();
	return status;
}

/*
 * Stretches regions in time or shifts their pitch, and swaps each result into its playlist as part
 * of one undo step. Audio goes through time_fx, which runs the dialog, turns its settings into
 * option bits and has do_timefx render in a worker thread while the GUI loop keeps turning. The
 * worker only fills a result list; the playlists change after it has been joined. MIDI regions
 * need no worker: time_stretch writes their scaled events to new sources itself, after the audio,
 * so that both use the same ratio. The dialog stays in TimeFXState after a run because the final
 * ratio is read from it.
 */
#include <pthread.h>

#include <cmath>
#include <set>
#include <thread>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "kiln/error.h"
#include "sorrel/audio_region.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/session_media.h"
#include "sorrel/timefx.h"

#include "config/i18n.h"
#include "editing_dialogs/time_fx_dialog.h"
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/timefx.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"

using namespace SORREL;

namespace {

// The position of a name is its preset number, and time_fx uses that number to index its modes
// table, so the two must keep the same order. N_ only marks the text; TimeFXState's constructor
// translates it.
char const* const time_stretch_preset_names[] = {
	N_ ("Mushy"),
	N_ ("Smooth"),
	N_ ("Balanced multitimbral mixture"),
	N_ ("Unpitched percussion with stable notes"),
	N_ ("Crisp monophonic instrumental"),
	N_ ("Unpitched solo percussion"),
	N_ ("Resample without preserving pitch"),
};

/* the stretcher's option bits */
int const opt_stretch_precise = 0x10;
int const opt_transients_mixed = 0x100;
int const opt_transients_smooth = 0x200;
int const opt_phase_independent = 0x2000;
int const opt_window_short = 0x100000;
int const opt_window_long = 0x200000;
int const opt_formant_preserved = 0x1000000;
int const opt_pitch_high_quality = 0x2000000;

/* The region with every event of its source at ratio times its time,
 * in a new source (others may share the old one), as long as ratio times
 * the old; null when no file can be written for it. */
boost::shared_ptr<MidiRegion>
stretched_midi_region (Session& session, MidiRegion const& r, double ratio)
{
	boost::shared_ptr<MidiSource> old = r.midi_source ();
	// A source may have claimed a path before its file is on disk, so names are checked against
	// the session's MIDI sources as well as the file system.
	std::set<std::string> taken;
	for (auto const& s : session.media ().sources ()) {
		if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (s.second)) {
			taken.insert (m->path ());
		}
	}
	std::string path;
	// Counts up from 1 until a name is free: with "Bass-stretched-1.mid" taken, a region called
	// Bass gets "Bass-stretched-2.mid".
	for (int n = 1;; ++n) {
		path = Glib::build_filename (session.midi_path (),
					     r.name () + "-stretched-" + std::to_string (n) + ".mid");
		if (!taken.count (path) && !Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
			break;
		}
	}
	boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (session, path);
	if (!src) {
		return boost::shared_ptr<MidiRegion> ();
	}
	MidiModel::Events events;
	{
		// The events are copied under the old source's lock, which is released before the new
		// source's lock is taken, so the two are not held together here.
		Glib::Threads::Mutex::Lock lm (old->mutex ());
		events = old->model ().events ();
	}
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, old->model ().note_mode ());
		for (MidiModel::Event const& e : events) {
			src->append_event_beats (
				lm, MidiModel::Event (e.event_type (),
						      Horolog::Beats::from_double (e.time ().to_double () * ratio),
						      e.size (), e.buffer ()));
		}
		src->mark_streaming_write_completed (lm);
	}
	// The start offset within the source scales too, because every event has moved: at ratio 1.5 a
	// region starting 1000 samples in now starts 1500 in.
	samplecnt_t const start = (samplecnt_t) llround ((double) r.start () * ratio);
	// A strong shrink could round the length to 0, so it is held to at least one sample.
	samplecnt_t const length = std::max<samplecnt_t> (1, (samplecnt_t) llround ((double) r.length () * ratio));
	return MidiRegion::create (session, Region::SourceList (1, src), r.name (), start, length);
}

int time_fx (EditorContext&, std::list<boost::shared_ptr<Region>> const&, float val, bool pitching);
void do_timefx (Session&, TimeFXDialog&, std::vector<std::pair<boost::shared_ptr<Region>, boost::shared_ptr<Region>>>&);

} // namespace

TimeFXState::TimeFXState ()
{
	for (char const* n : time_stretch_preset_names) {
		preset_names.push_back (_ (n));
	}
}

TimeFXState::~TimeFXState () = default;

// Null until time_fx has made a dialog. The pointer stays owned by the state, and the next time_fx
// call destroys that dialog.
TimeFXDialog*
current_timefx (EditorContext& ed)
{
	return ed.dialogs ().timefx_state ().dialog.get ();
}

// Returns a negative status when the audio part is cancelled or fails, and then the MIDI is left
// alone too. Otherwise it returns 0, even if nothing was replaced. A selection with MIDI only
// shows no dialog and uses fraction as it is.
int
time_stretch (EditorContext& ed, RegionSelection& regions, float fraction)
{
	std::list<boost::shared_ptr<Region>> audio;
	std::vector<boost::shared_ptr<MidiRegion>> midi;
	for (RegionView* rv : regions) {
		if (boost::dynamic_pointer_cast<AudioRegion> (rv->region ())) {
			audio.push_back (rv->region ());
		} else if (boost::shared_ptr<MidiRegion> m = boost::dynamic_pointer_cast<MidiRegion> (rv->region ())) {
			// Without a source there are no events to scale, and without a playlist there is
			// nowhere to put the result.
			if (m->midi_source () && m->playlist ()) {
				midi.push_back (m);
			}
		}
	}
	ed.begin_reversible_command (_ ("stretch/shrink"));
	int status = 0;
	double ratio = fraction;
	if (!audio.empty ()) {
		status = time_fx (ed, audio, fraction, false);
		if (status < 0) {
			ed.abort_reversible_command ();
			return status;
		}
		/* the MIDI follows the ratio the dialog ended with */
		TimeFXDialog const* d = ed.dialogs ().timefx_state ().dialog.get ();
		ratio = d ? d->fx_request.time_fraction : fraction;
	}
	// A ratio of 1 changes nothing, and one of 0 or less would collapse or reverse the event
	// times.
	if (ed.session () && ratio > 0.0 && ratio != 1.0) {
		PlaylistUndoRecorder undo;
		for (boost::shared_ptr<MidiRegion> const& r : midi) {
			boost::shared_ptr<MidiRegion> nr = stretched_midi_region (*ed.session (), *r, ratio);
			boost::shared_ptr<Playlist> pl = r->playlist ();
			if (!nr || !pl) {
				continue;
			}
			// The playlist has to be recorded before the replacement so that its earlier state is
			// known.
			undo.record (pl);
			/* in the old one's place in the stack, not raised to the top */
			if (pl->replace_region (r, nr, r->position ()) == 0) {
				++status;
			}
		}
		undo.add_commands (*ed.session ());
	}
	// status counts replaced regions of both kinds: two audio and one MIDI give 3 and a commit. A
	// count of 0 drops the step, so no empty entry is left in the undo history.
	if (status > 0) {
		ed.commit_reversible_command ();
	} else {
		ed.abort_reversible_command ();
	}
	return 0;
}

void
pitch_shift_region (EditorContext& ed)
{
	RegionSelection audio;
	for (RegionView* rv : ed.get_regions_from_selection_and_entered ()) {
		if (boost::dynamic_pointer_cast<AudioRegion> (rv->region ())) {
			audio.push_back (rv);
		}
	}
	// Testing here avoids opening a dialog and an undo step for a selection without audio.
	if (!audio.empty ()) {
		pitch_shift (ed, audio, 1.2f);
	}
}

// Regions that are not audio may be in the list; do_timefx passes over them. The step is committed
// only when at least one region was replaced.
int
pitch_shift (EditorContext& ed, RegionSelection& regions, float fraction)
{
	std::list<boost::shared_ptr<Region>> list;
	for (RegionView* rv : regions) {
		list.push_back (rv->region ());
	}
	ed.begin_reversible_command (_ ("pitch shift"));
	int const status = time_fx (ed, list, fraction, true);
	if (status > 0) {
		ed.commit_reversible_command ();
	} else {
		ed.abort_reversible_command ();
	}
	return status < 0 ? -1 : 0;
}

namespace {

// Returns -1 when the dialog is dismissed, the run is cancelled, a filter fails or the thread
// cannot start; 0 when nothing changed; otherwise the number of regions replaced. The caller must
// have an undo step open and must commit or abort it according to this value.
int
time_fx (EditorContext& ed, std::list<boost::shared_ptr<Region>> const& regions, float val, bool pitching)
{
	TimeFXState& state = ed.dialogs ().timefx_state ();
	// Dropping the old dialog first means that an early return leaves none behind, so time_stretch
	// cannot pick up the ratio of a previous run.
	state.dialog.reset ();
	if (regions.empty () || !ed.session ()) {
		return 0;
	}
	boost::shared_ptr<Region> const first = regions.front ();
	samplecnt_t const old_length = first->length ();
	samplecnt_t const new_length = (samplecnt_t) ((float) old_length * val);
	state.dialog.reset (new TimeFXDialog (ed.session (), state.preset_names, state.preset, pitching, old_length,
					      new_length, first->position ()));
	TimeFXDialog& d = *state.dialog;
	d.fx_regions = regions;

	// Every exit after this point goes through here. It releases the regions but only hides the
	// dialog, whose fx_request is still read by time_stretch.
	auto end_use = [&d] (int status) {
		d.fx_regions.clear ();
		d.hide ();
		return status;
	};
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return end_use (-1);
	}
	d.run_status = 0;
	d.fx_request.time_fraction = d.get_time_fraction ();
	d.fx_request.pitch_fraction = d.get_pitch_fraction ();
	// Both factors at 1 would render an identical copy, so the run ends with nothing replaced.
	if (d.fx_request.time_fraction == 1.0f && d.fx_request.pitch_fraction == 1.0f) {
		return end_use (0);
	}

	bool precise = d.minimize_distortion ();
	bool formants = d.keep_formants ();
	std::string const chosen = d.contents ();
	// The dialog gives back the translated label, so it is matched against the translated names.
	// With no match the earlier preset stays.
	for (size_t i = 0; i < state.preset_names.size (); ++i) {
		if (state.preset_names[i] == chosen) {
			state.preset = (int) i;
			break;
		}
	}
	// Pitch shifting ignores the preset and uses row 4. The range test below keeps the index
	// within the seven rows.
	int mode = pitching ? 4 : state.preset;
	if (mode < 0 || mode > 6) {
		mode = 4;
	}
	/* transients (0 crisp, 1 mixed, 2 smooth), peak lock, window (-1 short, 1 long) */
	struct Mode {
		int transients;
		bool peak_lock;
		int window;
	} const modes[] = {
		{ 2, false, 1 }, { 2, false, 0 },  { 2, true, 0 },  { 1, true, 0 },
		{ 0, true, 0 },  { 0, false, -1 }, { 2, true, -1 },
	};
	Mode const& m = modes[mode];
	if (mode == 6) {
		/* resample: the pitch follows the speed */
		precise = true;
		formants = false;
		// At twice the length the pitch factor becomes 1 / 2 = 0.5, an octave down, as when a tape
		// runs at half speed.
		d.fx_request.pitch_fraction = 1.f / d.fx_request.time_fraction;
	}
	// A zero in the table sets no bit for transients or window, while a missing peak lock does set
	// one. Row 0 (smooth, no lock, long window) gives 0x200 | 0x2000 | 0x200000 = 0x202200 before
	// the dialog's own options are added.
	int opts = 0;
	opts |= precise ? opt_stretch_precise : 0;
	opts |= formants ? opt_formant_preserved : 0;
	opts |= m.peak_lock ? 0 : opt_phase_independent;
	opts |= m.window > 0 ? opt_window_long : (m.window < 0 ? opt_window_short : 0);
	opts |= pitching ? opt_pitch_high_quality : 0;
	opts |= m.transients == 2 ? opt_transients_smooth : (m.transients == 1 ? opt_transients_mixed : 0);
	d.fx_request.opts = opts;
	// Both flags must be clear before the worker starts, since a leftover one would end the wait
	// below at once.
	d.fx_request.done = false;
	d.fx_request.cancel = false;

	d.start_run ();
	std::vector<std::pair<boost::shared_ptr<Region>, boost::shared_ptr<Region>>> results;
	std::thread worker;
	try {
		// The worker borrows the session, the dialog and the results by reference, so this
		// function must not return before the join.
		worker = std::thread ([&session = *ed.session (), &d, &results] {
			pthread_setname_np (pthread_self (), "timefx");
			SessionEvent::create_per_thread_pool ("timefx events", 64);
			do_timefx (session, d, results);
		});
	} catch (std::system_error const&) {
		Kiln::error << _ ("timefx cannot be started - thread creation error") << endmsg;
		return end_use (-1);
	}
	d.start_updates ();
	// Handles GUI events while the worker renders. The worker itself raises cancel when a filter
	// fails, so either flag can end the loop.
	while (!d.fx_request.done.load () && !d.fx_request.cancel.load ()) {
		Gtk::Main::iteration (true);
	}
	// Even after a cancel the worker may still be inside a filter. Since results has no lock, it
	// may be read only once the thread has ended.
	worker.join ();

	// A cancel discards all results, including regions already rendered, so a run is applied as a
	// whole or not at all.
	if (d.fx_request.cancel.load ()) {
		d.run_status = -1;
	} else {
		/* the playlists change here, in the GUI thread, inside the
		 * caller's undo step */
		PlaylistUndoRecorder undo;
		for (auto& p : results) {
			boost::shared_ptr<Playlist> pl = p.first->playlist ();
			if (!pl) {
				continue;
			}
			// The session is given the new sources before a region that uses them enters a
			// playlist.
			for (boost::shared_ptr<Source> const& src : p.second->sources ()) {
				ed.session ()->media ().add_source (src);
			}
			undo.record (pl);
			/* keeps the old region's place in the stack */
			bool const replaced = pl->replace_region (p.first, p.second, p.first->position ()) == 0;
			/* one step per replacement, and none for a playlist left as it was */
			undo.add_command (*ed.session (), pl);
			if (replaced) {
				++d.run_status;
			}
		}
	}
	return end_use (d.run_status);
}

// Runs in the worker thread and changes no playlist: each finished region is paired with its
// replacement for time_fx to apply. A cancel is noticed between regions here.
void
do_timefx (Session& session, TimeFXDialog& d,
	   std::vector<std::pair<boost::shared_ptr<Region>, boost::shared_ptr<Region>>>& results)
{
	// Each region gets an equal part of the progress: with four regions, each one's own run fills
	// 0.25 of the whole.
	float const share = d.fx_regions.empty () ? 1.f : 1.f / (float) d.fx_regions.size ();
	for (boost::shared_ptr<Region> const& r : d.fx_regions) {
		if (d.fx_request.cancel.load ()) {
			break;
		}
		if (!boost::dynamic_pointer_cast<AudioRegion> (r) || !r->playlist ()) {
			continue;
		}
		std::unique_ptr<Filter> fx (d.pitching () ? (Filter*) new Pitch (session, d.fx_request)
							  : (Filter*) new RBStretch (session, d.fx_request));
		d.ascend (share);
		int const failed = fx->run (r, &d);
		d.descend ();
		if (failed) {
			d.fx_request.cancel = true;
			break;
		}
		if (!fx->new_regions.empty ()) {
			results.emplace_back (r, fx->new_regions.front ());
		}
	}
	// Set last, after a break as well, so that results is complete by the time the GUI thread sees
	// the flag.
	d.fx_request.done = true;
}

} // namespace

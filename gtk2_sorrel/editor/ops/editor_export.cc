/*
 * Exports and writes out the session's sound in two ways. The first sets up the session's export
 * handler with one time span, one format, and a channel set and file name for each target, then
 * shows a modal progress window until the export has ended. The second opens one file for each
 * channel in the session's sound folder, fills the files in step, block by block, from a region or
 * from playlist ranges, and finishes them together. The commands that open an export window check
 * the session, and where needed the selection, before they build it. MIDI regions take a path of
 * their own.
 */
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/chan_count.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_handler.h"
#include "sorrel/export_status.h"
#include "sorrel/export_timespan.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_utils.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "editor/editor_context.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_sources.h"
#include "editor/ops/export.h"
#include "export/export_dialog.h"
#include "export/midi_export_dialog.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/editor_commands.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"

/* writes the region where the dialog points, once any file there may be
 * replaced; true when written */
static bool process_midi_export_dialog (MidiExportDialog&, boost::shared_ptr<SORREL::MidiRegion>);

namespace {

// Picks the sample format of the export from the session's own file format: 16 and 24 bit files
// keep their width, and whatever else is configured becomes float.
SORREL::ExportFormatBase::SampleFormat
export_sample_format (SORREL::Session const& s)
{
	switch (s.config.get_native_file_data_format ()) {
	case SORREL::FormatInt16:
		return SORREL::ExportFormatBase::SF_16;
	case SORREL::FormatInt24:
		return SORREL::ExportFormatBase::SF_24;
	default:
		return SORREL::ExportFormatBase::SF_Float;
	}
}

// Collects the audio ports of the route's output in port order; a route without an output gives an
// empty list. The pointers are weak, so holding an ExportTarget does not keep a port alive.
std::vector<boost::weak_ptr<SORREL::AudioPort>>
audio_outputs (SORREL::Route const& r)
{
	std::vector<boost::weak_ptr<SORREL::AudioPort>> v;
	if (boost::shared_ptr<SORREL::IO> io = r.output ()) {
		for (uint32_t n = 0; n < io->n_ports ().n_audio (); ++n) {
			v.push_back (io->audio (n));
		}
	}
	return v;
}

} // namespace

// Exports from the current start to the current end of the session under the session's name. The
// result is that of export_span: empty when all went well, otherwise a text to show.
std::string
export_session_range (EditorContext& ed, std::vector<ExportTarget> const& targets)
{
	if (!ed.session ()) {
		return _ ("There is no session to export.");
	}
	const SORREL::samplepos_t start = ed.session ()->ranges ().current_start_sample ();
	const SORREL::samplepos_t end = ed.session ()->ranges ().current_end_sample ();
	if (end <= start) {
		return _ ("The session has no range to export: it is empty.");
	}
	return export_span (ed, targets, start, end, "session", ed.session ()->name ());
}

// Exports start to end once for each target and returns only when the export is over. An empty
// string means success; anything else is the reason, including "cancelled". The checks come first,
// so a refused call leaves the export handler untouched.
std::string
export_span (EditorContext& ed, std::vector<ExportTarget> const& targets, SORREL::samplepos_t start,
	     SORREL::samplepos_t end, std::string const& range_id, std::string const& span_name)
{
	if (!ed.session ()) {
		return _ ("There is no session to export.");
	}
	if (targets.empty ()) {
		return _ ("There is nothing to export.");
	}
	SORREL::AudioEngine* engine = SORREL::AudioEngine::instance ();
	if (!engine || !engine->running ()) {
		return _ ("The audio engine is not running.");
	}
	if (end <= start) {
		return _ ("The range to export is empty.");
	}

	SORREL::ExportHandlerPtr handler = SORREL::get_export_handler (*ed.session ());
	boost::shared_ptr<SORREL::ExportStatus> status = SORREL::get_export_status (*ed.session ());
	// Handler and status belong to the session, not to this call. The test must stay ahead of the
	// reset below, or a second call would clear the setup of an export still under way.
	if (status->running ()) {
		return _ ("An export is already running.");
	}
	handler->reset ();
	SORREL::ExportTimespanPtr span = handler->add_timespan ();
	span->set_range (start, end);
	span->set_range_id (range_id);
	span->set_name (span_name);
	SORREL::ExportFormatSpecPtr format = handler->add_format ();
	format->set_sample_format (export_sample_format (*ed.session ()));
	// Span and format are shared by all targets; channels and file name are made anew for each, so
	// one pass over the time line serves several files.
	for (ExportTarget const& t : targets) {
		SORREL::ExportChannelConfigPtr channels = handler->add_channel_config ();
		for (auto const& p : t.ports) {
			// Each port gets a channel of its own, so a target with two ports is exported with two
			// channels. The shared pointer made two lines down takes ownership of the object.
			SORREL::PortExportChannel* c = new SORREL::PortExportChannel ();
			c->add_port (p);
			channels->register_channel (SORREL::ExportChannelPtr (c));
		}
		SORREL::ExportFilenamePtr name = handler->add_filename ();
		std::string base = Glib::path_get_basename (t.path);
		// The label is the file name without its ending, in any letter case: "/tmp/mix.WAV" gives
		// the folder "/tmp" and the label "mix". The size must exceed 4, so a file called just
		// ".wav" keeps its name instead of getting an empty label.
		if (base.size () > 4 && !g_ascii_strcasecmp (base.c_str () + base.size () - 4, ".wav")) {
			base.resize (base.size () - 4);
		}
		name->set_folder (Glib::path_get_dirname (t.path));
		name->set_label (base);
		name->include_label = true;
		handler->add_export_config (span, channels, format, name, SORREL::BroadcastInfoPtr ());
	}
	if (handler->do_export () != 0) {
		// The text is taken before finish is called on the status, here as well as at the end of
		// the function.
		const std::string why = status->has_errors () ? status->errors () : _ ("The export did not start.");
		status->finish (SORREL::ExportStatus::TRS_UI);
		return why;
	}

	// Modal, so the rest of the editor takes no input while the export uses the session; its run
	// loop below still serves timers and redraws.
	Gtk::Dialog progress (_ ("Export"), true);
	if (Gtk::Window* top = ed.public_editor ().current_toplevel ()) {
		progress.set_transient_for (*top);
	}
	progress.set_position (Gtk::WIN_POS_CENTER_ON_PARENT);
	Gtk::Label what (targets.size () == 1 ? string_compose (_ ("Exporting to %1"), targets.front ().path)
					      : string_compose (_ ("Exporting %1 files"), targets.size ()));
	Gtk::ProgressBar bar;
	progress.get_vbox ()->set_spacing (6);
	progress.get_vbox ()->pack_start (what, false, false);
	progress.get_vbox ()->pack_start (bar, false, false);
	progress.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	progress.set_border_width (12);
	progress.show_all ();
	// Runs every 100 ms inside the loop of progress.run. It captures the locals by reference, so
	// it must be disconnected before this function returns.
	sigc::connection poll = Glib::signal_timeout ().connect (
		[&] () {
			if (!status->running ()) {
				// Ends progress.run with OK, a response no button gives; this is how an export
				// that ended by itself is told from a cancelled one. Returning false then removes
				// the timer.
				progress.response (Gtk::RESPONSE_OK);
				return false;
			}
			/* the handler ends an export whose engine went away; never outwait it */
			if (!engine->running () && !status->aborted ()) {
				// The aborted test above lets this happen once; otherwise the same error would be
				// added at each tick until the export has wound down.
				status->add_error (_ ("The audio engine stopped during the export."));
				status->abort (true);
			}
			const double total = (double) status->total_samples_current_timespan;
			if (status->active_job == SORREL::ExportStatus::Normalizing) {
				bar.set_text (_ ("Normalizing"));
			}
			// A total of 0 shows an empty bar and avoids the division. With 24000 of 48000 samples
			// processed the bar stands at 0.5, and a count beyond the total is held at 1.0.
			bar.set_fraction (total > 0 ? std::min (1.0, status->processed_samples_current_timespan / total)
						    : 0);
			return true;
		},
		100);
	const int response = progress.run ();
	poll.disconnect ();
	// Closing the window counts like the Cancel button. If the export ended just before the press,
	// it is no longer running, and its real result is reported instead of "cancelled".
	const bool cancelled = response != Gtk::RESPONSE_OK && status->running ();
	if (cancelled) {
		status->abort ();
	}
	// Waits in every case, also after an abort, so that the errors read below are the final ones.
	handler->wait ();
	std::string why;
	// Errors go before cancellation: an engine that stopped sets both, and the user should read
	// the cause rather than "cancelled".
	if (status->has_errors ()) {
		why = status->errors ();
	} else if (cancelled || status->aborted ()) {
		why = _ ("cancelled");
	}
	status->finish (SORREL::ExportStatus::TRS_UI);
	return why;
}

// Makes one target for each track, a .wav file in the folder fed by the track's outputs. Routes
// that are not tracks are left out, and without a session the list is empty.
std::vector<ExportTarget>
stem_targets (EditorContext& ed, std::string const& folder)
{
	std::vector<ExportTarget> v;
	if (!ed.session ()) {
		return v;
	}
	std::set<std::string> taken;
	for (auto const& r : *ed.session ()->routes ().get_routes ()) {
		if (!boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			continue;
		}
		/* two tracks may share a name once it is made fit for a file */
		const std::string base = SORREL::legalize_for_path (r->name ());
		std::string name = base;
		// insert fails on a name already taken, so the loop counts on until one is new. Three
		// tracks called "Bass" become "Bass", "Bass-2" and "Bass-3". The number is always put
		// after the base name, never after an earlier try.
		for (int n = 2; !taken.insert (name).second; ++n) {
			name = string_compose ("%1-%2", base, n);
		}
		v.push_back (ExportTarget { Glib::build_filename (folder, name + ".wav"), audio_outputs (*r) });
	}
	return v;
}

/* the export window's run: again after a refused or failed export */
static void
run_export_dialog (EditorContext& ed, ExportDialog& d)
{
	d.set_session (ed.session ());
	if (Gtk::Window* top = ed.public_editor ().current_toplevel ()) {
		d.set_transient_for (*top);
	}
	/* one run: the Export press ends it, whether the export worked or not */
	d.run ();
}

void
export_audio (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	ExportDialog d (ed.public_editor (), _ ("Export"), ExportDialog::SessionExport);
	run_export_dialog (ed, d);
}

void
stem_export (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	StemExportDialog d (ed.public_editor ());
	run_export_dialog (ed, d);
}

void
cleanup_regions (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	ed.side_panel ().region_list ()->remove_unused_regions ();
	/* the engine does not announce the whole-file regions it dropped */
	ed.side_panel ().source_list ()->redisplay ();
}

// Needs a time selection; selected regions alone do not open the window.
void
export_selection (EditorContext& ed)
{
	if (!ed.session () || ed.get_selection ().time.empty ()) {
		return;
	}
	ExportSelectionDialog d (ed.public_editor ());
	run_export_dialog (ed, d);
}

void
export_range (EditorContext& ed, SorrelMarker* m)
{
	if (!ed.session ()) {
		return;
	}
	// A missing marker is a mistake in the calling code, not something the user did, so it goes to
	// the log and no window opens.
	if (!m) {
		Kiln::error << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
		return;
	}
	bool is_start;
	SORREL::Location* l = ed.find_location_from_marker (m, is_start);
	/* a plain marker or an empty range has nothing to export */
	if (l && l->start () < l->end ()) {
		// The dialog gets the id of the location as text, not the pointer.
		ExportRangeDialog d (ed.public_editor (), l->id ().to_s ());
		run_export_dialog (ed, d);
	}
}

// Sends a MIDI region to a file dialog of its own and an audio region to the export window. An
// audio region must lie on a lane whose route is an audio track.
void
export_region (EditorContext& ed)
{
	if (!ed.session () || ed.get_selection ().regions.empty ()) {
		return;
	}
	/* only the first of the selection */
	RegionView* rv = ed.get_selection ().regions.front ();
	boost::shared_ptr<SORREL::Region> r = rv->region ();
	if (boost::shared_ptr<SORREL::MidiRegion> mr = boost::dynamic_pointer_cast<SORREL::MidiRegion> (r)) {
		MidiExportDialog d (ed.public_editor (), mr);
		d.set_session (ed.session ());
		if (Gtk::Window* top = ed.public_editor ().current_toplevel ()) {
			d.set_transient_for (*top);
		}
		/* a declined overwrite or a failed write asks again */
		while (d.run () == Gtk::RESPONSE_ACCEPT && !process_midi_export_dialog (d, mr)) {
		}
		return;
	}
	RouteTimeAxisView* lane = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	boost::shared_ptr<SORREL::AudioRegion> ar = boost::dynamic_pointer_cast<SORREL::AudioRegion> (r);
	boost::shared_ptr<SORREL::AudioTrack> track =
		lane ? boost::dynamic_pointer_cast<SORREL::AudioTrack> (lane->route ())
		     : boost::shared_ptr<SORREL::AudioTrack> ();
	// Both are passed on as references below, so neither may be null.
	if (!ar || !track) {
		return;
	}
	ExportRegionDialog d (ed.public_editor (), *ar, *track);
	run_export_dialog (ed, d);
}

// False sends the caller's loop back to the dialog: no path was given, the overwrite was declined
// or the write failed. Only a written file gives true.
static bool
process_midi_export_dialog (MidiExportDialog& dialog, boost::shared_ptr<SORREL::MidiRegion> region)
{
	const std::string path = dialog.get_path ();
	if (path.empty ()) {
		return false;
	}
	std::error_code ec;
	// Looks at the link itself and not at its target, so a symbolic link that points nowhere also
	// counts as a file in the way and is asked about.
	if (std::filesystem::exists (std::filesystem::symlink_status (path, ec))) {
		if (!SORREL_UI_UTILS::overwrite_file_dialog (
			    dialog, _ ("Confirm MIDI File Overwrite"),
			    _ ("A file with the same name already exists. Do you want to overwrite it?"))) {
			return false;
		}
		/* a folder in the way is not removed: writing then fails and says so */
		if (!std::filesystem::is_directory (path, ec)) {
			// Removes a link and not the file it points to, so the export creates a new file here
			// instead of writing through the link. The error code keeps a failed removal from
			// throwing.
			std::filesystem::remove (path, ec);
		}
	}
	std::string why;
	if (!region->do_export (path, &why)) {
		SorrelMessageDialog msg (dialog, _ ("The MIDI file was not written"), false, Gtk::MESSAGE_ERROR,
					 Gtk::BUTTONS_OK, true);
		msg.set_secondary_text (why);
		msg.run ();
		return false;
	}
	return true;
}

namespace {

typedef std::vector<std::unique_ptr<SORREL::AudioFileSource::Writer>> Writers;

/* The first free name of channel chan: "<dir>/<name>_<n>.wav", or
 * "<dir>/<name>_<n>-<chan>.wav" when there are several channels. */
bool
free_channel_name (std::string const& dir, std::string const& name, uint32_t nchans, uint32_t chan, std::string& path)
{
	char buf[1025];
	// Counts up from 0. If "Gtr_0.wav" is there, a single channel gets "Gtr_1.wav"; with two
	// channels the names start as "Gtr_0-0.wav" and "Gtr_0-1.wav". When the numbers run out, path
	// is left as it was and the result is false.
	for (unsigned n = 0; n < 999999; ++n) {
		if (nchans == 1) {
			snprintf (buf, sizeof (buf), "%s/%s_%u.wav", dir.c_str (), name.c_str (), n);
		} else {
			snprintf (buf, sizeof (buf), "%s/%s_%u-%d.wav", dir.c_str (), name.c_str (), n, (int) chan);
		}
		/* a file still being written by someone holds its name too */
		if (!Glib::file_test (buf, Glib::FILE_TEST_EXISTS) &&
		    !Glib::file_test (std::string (buf) + ".tmp", Glib::FILE_TEST_EXISTS)) {
			path = buf;
			return true;
		}
	}
	return false;
}

/* A new file for each channel in the session's sound folder; none (and
 * the files made so far gone) when a name or a file cannot be had. */
bool
open_channel_writers (SORREL::Session& s, std::string const& source_name, uint32_t nchans, Writers& w)
{
	/* the folder the writers write into */
	std::string const dir = s.audio_path ();
	std::string const name = SORREL::legalize_for_universal_path (source_name);
	for (uint32_t c = 0; c < nchans; ++c) {
		std::string path;
		if (!free_channel_name (dir, name, nchans, c, path)) {
			Kiln::error << endmsg;
			w.clear ();
			return false;
		}
		try {
			// The writer is given the bare file name, since it places the file in the sound folder
			// itself; dir serves only the search for a free name.
			w.emplace_back (new SORREL::AudioFileSource::Writer (s, Glib::path_get_basename (path)));
		} catch (SORREL::AudioFileSource::Failed const&) {
			w.clear ();
			return false;
		}
	}
	return true;
}

/* One time stamp for all; a writer that cannot finish takes every file of
 * the call with it. */
bool
finish_channel_writers (Writers& w)
{
	time_t const now = time (nullptr);
	std::vector<std::string> done;
	try {
		for (auto& f : w) {
			f->stamp (now);
			// The path is noted before finish is called, so a file whose own finish throws is
			// among those removed.
			done.push_back (f->path ());
			f->finish ();
		}
	} catch (SORREL::AudioFileSource::Failed const&) {
		for (std::string const& p : done) {
			::unlink (p.c_str ());
		}
		w.clear ();
		return false;
	}
	w.clear ();
	return true;
}

} // namespace

// A time selection wins over selected regions; with neither, nothing is written.
void
write_selection (EditorContext& ed)
{
	if (!ed.get_selection ().time.empty ()) {
		write_audio_selection (ed, ed.get_selection ().time);
	} else if (!ed.get_selection ().regions.empty ()) {
		write_region_selection (ed, ed.get_selection ().regions);
	}
}

// Stops with -1 at the first region that cannot be written; files finished for earlier regions
// stay. A MIDI region gives a warning but does not make the call fail.
int
write_region_selection (EditorContext& ed, RegionSelection& regions)
{
	for (RegionView* rv : regions) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			if (!write_region (ed, "", arv->audio_region ())) {
				return -1;
			}
		} else if (dynamic_cast<MidiRegionView*> (rv)) {
			Kiln::warning << "MIDI region export not implemented" << endmsg;
		}
	}
	return 0;
}

bool
write_region (EditorContext& ed, std::string path, boost::shared_ptr<SORREL::AudioRegion> region)
{
	if (!ed.session () || !region) {
		return false;
	}
	uint32_t const nchans = region->n_channels ();
	if (region->start () == 0 && region->length () == region->source_length (0)) {
		/* the region is its file already */
		return true;
	}
	if (!path.empty () || nchans == 0) {
		return true;
	}
	Writers w;
	if (!open_channel_writers (*ed.session (), region->name (), nchans, w)) {
		return false;
	}
	std::vector<SORREL::Sample> buf (4096);
	SORREL::samplepos_t pos = region->position ();
	SORREL::samplecnt_t left = region->length ();
	try {
		while (left > 0) {
			// Works in blocks no larger than the buffer: a region of 10000 samples is read as
			// 4096, 4096 and 1808.
			SORREL::samplecnt_t const n = std::min<SORREL::samplecnt_t> (left, 4096);
			for (uint32_t c = 0; c < w.size (); ++c) {
				std::fill (buf.begin (), buf.end (), 0.f);
				if (region->read_at (buf.data (), pos, n, c) != n) {
					break;
				}
				w[c]->write (buf.data (), n);
			}
			pos += n;
			left -= n;
		}
	} catch (SORREL::AudioFileSource::Failed const&) {
		Kiln::error << endmsg;
		return false;
	}
	return finish_channel_writers (w);
}

// Writes the ranges one after another into one set of files, a file for each audio channel in
// count, with silence for the gaps between them. No audio channels means nothing to do and counts
// as success.
bool
write_audio_range (EditorContext& ed, SORREL::Playlist& playlist, SORREL::ChanCount const& count,
		   std::list<SORREL::AudioRange>& ranges)
{
	if (!ed.session ()) {
		return false;
	}
	uint32_t const nchans = count.n_audio ();
	if (nchans == 0) {
		return true;
	}
	Writers w;
	if (!open_channel_writers (*ed.session (), playlist.name (), nchans, w)) {
		return false;
	}
	std::vector<SORREL::Sample> buf (4096);
	try {
		for (auto i = ranges.begin (); i != ranges.end (); ++i) {
			SORREL::samplepos_t pos = i->start;
			// The end of a range belongs to it, hence the 1: a range from 100 to 199 holds 100
			// samples.
			SORREL::samplecnt_t left = i->end - i->start + 1;
			while (left > 0) {
				SORREL::samplecnt_t const n = std::min<SORREL::samplecnt_t> (left, 4096);
				for (uint32_t c = 0; c < nchans; ++c) {
					if (!playlist.read (buf.data (), pos, n, c, true)) {
						break;
					}
					w[c]->write (buf.data (), n);
				}
				pos += n;
				left -= n;
			}
			auto next = std::next (i);
			// Silence goes only between two ranges, so the files end with the last sample of the
			// last range.
			if (next == ranges.end ()) {
				break;
			}
			/* ranges out of order or overlapping have no gap to fill */
			SORREL::samplecnt_t gap = std::max<SORREL::samplecnt_t> (0, next->start - i->end);
			// One clearing is enough, because nothing is read into the buffer until the whole gap
			// has been written.
			std::fill (buf.begin (), buf.end (), 0.f);
			while (gap > 0) {
				SORREL::samplecnt_t const n = std::min<SORREL::samplecnt_t> (gap, 4096);
				for (auto& f : w) {
					f->write (buf.data (), n);
				}
				gap -= n;
			}
		}
	} catch (SORREL::AudioFileSource::Failed const&) {
		return false;
	}
	return finish_channel_writers (w);
}

// Writes the same time ranges for each selected audio track, each into files named after its
// playlist. Other lanes are passed over; the first track that fails ends the call with -1, and
// files of earlier tracks stay.
int
write_audio_selection (EditorContext& ed, TimeSelection& selection)
{
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv);
		if (!atv || !atv->is_audio_track ()) {
			continue;
		}
		boost::shared_ptr<SORREL::Track> t = atv->track ();
		boost::shared_ptr<SORREL::Playlist> pl = t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
		if (!pl) {
			continue;
		}
		// The number of files follows the channels of the track; the count is built with audio
		// channels alone, which is what write_audio_range reads from it.
		if (!write_audio_range (ed, *pl, SORREL::ChanCount (SORREL::DataType::AUDIO, t->n_channels ()),
					selection)) {
			return -1;
		}
	}
	return 0;
}

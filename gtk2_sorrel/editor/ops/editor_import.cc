#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <thread>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/stateful_diff_command.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/import_status.h"
#include "sorrel/io.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tessera/smf.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sigc++/adaptors/track_obj.h>

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "controls/choice.h"
#include "editing_dialogs/interthread_progress_window.h"
#include "editing_dialogs/session_import_dialog.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_sources.h"
#include "editor/ops/import.h"
#include "editor/pointer_dispatch.h"
#include "lanes/editor_commands.h"
#include "lanes/playlist_undo.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "session_dialogs/instrument_selector.h"

/* For a file an import made sources from before: asks whether to import it
 * again (1) or skip it (2; with all_or_nothing off, cancel the whole
 * import). 1 without asking for a new file. */
static int check_whether_and_how_to_import (EditorContext&, std::string const& path, bool all_or_nothing);
/* One worker run of the engine's import over these files, the GUI turning
 * meanwhile in the progress window; its sources placed by the mode
 * (place_sources). Refused files are added to errors. 0, or -1 when
 * cancelled or nothing came. */
static int import_sndfiles (EditorContext&, std::vector<std::string> const& paths, Editing::ImportDisposition,
			    Editing::ImportMode, SORREL::SrcQuality, SORREL::samplepos_t& pos,
			    boost::shared_ptr<SORREL::Track>& target, int track_target,
			    std::vector<std::string>& errors, std::shared_ptr<SORREL::PluginInfo> const& instrument);
/* Regions of imported sources into tracks: one region of a file's
 * channels, or one per channel (ImportDistinctChannels), onto the target
 * track, a selected one (ImportToTrack) or a new one (a new MIDI track gets
 * the instrument), or each onto a tape track of its own (ImportAsTapeTrack:
 * audio only); serialized files one after another. pos -1: each region at
 * its file's timestamp, or at the edit point when it has none. The target
 * is kept for the next run only when track_target is 1. */
static void place_sources (EditorContext&, std::vector<boost::shared_ptr<SORREL::Source>> const&,
			   Editing::ImportDisposition, Editing::ImportMode, SORREL::samplepos_t& pos,
			   boost::shared_ptr<SORREL::Track>& target, int track_target, std::string const& name,
			   std::shared_ptr<SORREL::PluginInfo> const& instrument);
/* One step of an embed: a source of each file where it lies, placed as an
 * import's are. 0 done, -1 declined, -2 the whole embed given up, -3 a file
 * could not be read. */
static int embed_sndfiles (EditorContext&, std::vector<std::string> const& paths, bool several, bool& check_sample_rate,
			   Editing::ImportDisposition, Editing::ImportMode, SORREL::samplepos_t& pos, int track_target,
			   boost::shared_ptr<SORREL::Track>& target, std::shared_ptr<SORREL::PluginInfo> const&);
/* the broadcast time reference of each file onto its sources */
static void set_file_timestamps (EditorContext&, std::vector<std::string> const& paths,
				 std::vector<boost::shared_ptr<SORREL::Source>> const& sources);
/* The session's tempo map made anew from a MIDI file's tempo and meter
 * changes, its first at pos. */
static void import_smf_tempo_map (EditorContext&, Tessera::SMF::TempoMap const&, SORREL::samplepos_t pos);
/* onto the track lane at ypos (canvas), or as new tracks below the lanes */
static void drop_paths_part_two (EditorContext&, std::vector<std::string> paths, SORREL::samplepos_t, double ypos,
				 bool copy);

void
external_audio_dialog (EditorContext& ed)
{
	if (!ed.session ()) {
		SorrelMessageDialog msg (_ ("You can't import or embed an audiofile until you have a session loaded."),
					 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		return;
	}
	uint32_t audio = 0, midi = 0;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (r && r->is_audio_track ()) {
			++audio;
		} else if (r && r->is_midi_track ()) {
			++midi;
		}
	}
	/* made once and kept: every choice stays as it was left */
	if (!ed.dialogs ().import_dialog_slot ()) {
		ed.dialogs ().import_dialog_slot ().reset (new SoundFileOmega (
			_ ("Add Existing Media"), ed.session (), audio, midi, true, Editing::ImportAsTrack));
	} else {
		ed.dialogs ().import_dialog_slot ()->set_session (ed.session ());
		ed.dialogs ().import_dialog_slot ()->reset (audio, midi);
	}
	ed.dialogs ().import_dialog_slot ()->show_all ();
	ed.dialogs ().import_dialog_slot ()->present ();
}

void
do_import (EditorContext& ed, std::vector<std::string> paths, Editing::ImportDisposition disposition,
	   Editing::ImportMode mode, SORREL::SrcQuality quality, SORREL::MidiTrackNameSource track_names,
	   SORREL::MidiTempoMapDisposition tempo, SORREL::samplepos_t& pos,
	   boost::shared_ptr<SORREL::PluginInfo> instrument)
{
	if (!ed.session () || paths.empty ()) {
		return;
	}
	if (ed.dialogs ().import_status_slot () && !ed.dialogs ().import_status_slot ()->all_done) {
		/* one import at a time: the record is the running one's */
		Kiln::error << _ ("An import is running already: these files were not imported.") << endmsg;
		return;
	}
	std::vector<std::string> errors;
	if (tempo == SORREL::SMFTempoUse) {
		/* the first MIDI file with a tempo map gives the session its own */
		for (std::string const& path : paths) {
			/* a FIFO or a device would never end */
			if (!Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
				continue;
			}
			Tessera::SMF::TempoMap map;
			try {
				map = Tessera::SMF::read_tempo_map (path, SORREL::midi_import_limits ());
			} catch (Tessera::SMF::Failed const& e) {
				/* what is no MIDI file is passed over; a MIDI file whose
				 * map is refused is told, and the session keeps its own */
				if (SORREL::looks_like_smf (path)) {
					errors.push_back (
						string_compose (_ ("The tempo map was not imported: %1"), e.what ()));
				}
				continue;
			}
			if (!map.tempos.empty ()) {
				/* at their own timestamps MIDI files go to the edit
				 * point: so does their map */
				import_smf_tempo_map (ed, map, pos < 0 ? ed.get_preferred_edit_position () : pos);
				break;
			}
		}
	}
	/* the engine's tracks hold their plug-ins' descriptions by the
	 * standard pointer: this one keeps the caller's alive */
	std::shared_ptr<SORREL::PluginInfo> const synth =
		instrument
			? std::shared_ptr<SORREL::PluginInfo> (instrument.get (), [instrument] (SORREL::PluginInfo*) {})
			: std::shared_ptr<SORREL::PluginInfo> ();
	if (!ed.dialogs ().import_status_slot ()) {
		ed.dialogs ().import_status_slot ().reset (new SORREL::ImportStatus);
		ed.dialogs ().import_status_slot ()->all_done = true;
	}
	SORREL::ImportStatus& st = *ed.dialogs ().import_status_slot ();
	st.all_done = false;
	st.midi_track_name_source = track_names;
	st.current = 1;
	st.total = (uint32_t) paths.size ();
	bool const at_timestamp = pos == -1;
	boost::shared_ptr<SORREL::Track> target;
	bool ok = true;
	{
		ImportProgressWindow progress (&st, _ ("Import"), _ ("Cancel Import"));
		if (disposition == Editing::ImportMergeFiles) {
			bool cancelled = false;
			for (std::string const& path : paths) {
				if (check_whether_and_how_to_import (ed, path, false) == 2) {
					cancelled = true;
					break;
				}
			}
			if (cancelled) {
				st.all_done = true;
				return;
			}
			progress.show_all ();
			ok = import_sndfiles (ed, paths, disposition, mode, quality, pos, target, 1, errors, synth) ==
			     0;
		} else {
			size_t nth = 0;
			for (std::string const& path : paths) {
				if (check_whether_and_how_to_import (ed, path, true) == 2) {
					/* skipped: the next file still gets its own number */
					++st.current;
					continue;
				}
				progress.show_all ();
				if (at_timestamp) {
					pos = -1;
				}
				if (disposition == Editing::ImportDistinctFiles && mode == Editing::ImportToTrack) {
					/* the k-th file to the k-th selected track */
					target = get_nth_selected_audio_track (ed, (int) nth++);
				}
				int const track_target = disposition == Editing::ImportSerializeFiles ? 1 : -1;
				ok = import_sndfiles (ed, std::vector<std::string> (1, path), disposition, mode,
						      quality, pos, target, track_target, errors, synth) == 0;
				/* one run per file: the window counts them over the whole call */
				++st.current;
			}
		}
		st.all_done = true;
	}
	st.clear ();
	/* the whole-file regions it made: the engine announces none */
	ed.side_panel ().source_list ()->redisplay ();
	if (!errors.empty ()) {
		std::string text;
		for (std::string const& e : errors) {
			text += e + "\n";
		}
		Kiln::error << text << endmsg;
		SorrelMessageDialog msg (text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
	if (ok) {
		ed.session ()->state ().save_state ("");
	}
}

static void
import_smf_tempo_map (EditorContext& ed, Tessera::SMF::TempoMap const& smf, SORREL::samplepos_t pos)
{
	if (!ed.session () || smf.tempos.empty () || smf.ppqn == 0) {
		return;
	}
	SORREL::TempoMap map (ed.session ()->sample_rate ());
	SORREL::Meter last (4.0, 4.0);
	bool first = true;
	/* the changes after the first all at once: one solve of the map,
	 * however many the file has */
	std::vector<SORREL::TempoMap::MusicChange> later;
	/* the file's own clock for the diagnostics: 120 a minute until its
	 * first tempo */
	double seconds = 0;
	double prev_quarter = 0;
	double prev_us = 500000;
	for (Tessera::SMF::Tempo const& t : smf.tempos) {
		SORREL::Tempo const tempo (60000000.0 / t.microseconds_per_quarter_note, 32.0 / t.notes_per_note);
		SORREL::Meter const meter (t.numerator, t.denominator);
		double const quarter = (double) t.time_pulses / smf.ppqn;
		seconds += (quarter - prev_quarter) * prev_us / 1e6;
		prev_quarter = quarter;
		prev_us = t.microseconds_per_quarter_note;
		if (first) {
			/* the map's own first sections become the file's, where the
			 * import goes */
			map.replace_meter (*map.meters ().front (), meter, SORREL::BBT_Time (1, 1, 0), pos,
					   SORREL::AudioTime);
			map.replace_tempo (*map.tempos ().front (), tempo, 0.0, pos, SORREL::AudioTime);
			first = false;
		} else {
			bool const new_meter = meter.divisions_per_bar () != last.divisions_per_bar () ||
					       meter.note_divisor () != last.note_divisor ();
			later.push_back ({ quarter, tempo, new_meter, meter });
		}
		last = meter;
		std::cerr << "@ " << quarter << " (" << seconds << ") Add T " << tempo << " M " << meter << std::endl;
	}
	if (!map.append_music_changes (later)) {
		Kiln::error
			<< _ ("The tempo map of the MIDI file was not imported: its changes do not follow one another")
			<< endmsg;
		return;
	}
	std::cerr << "NEW MAP:" << std::endl;
	map.dump (std::cerr);
	ed.session ()->tempo_map () = map;
}

static int
check_whether_and_how_to_import (EditorContext& ed, std::string const& path, bool all_or_nothing)
{
	std::string const wave_name = Glib::path_get_basename (path);
	if (!ed.session () || ed.session ()->media ().count_sources_by_origin (path) == 0) {
		return 1;
	}
	std::string const prompt =
		all_or_nothing
			? string_compose (_ ("The session already contains a source file named %1.  Do you want to "
					     "import %1 as a new file, or skip it?"),
					  wave_name)
			: string_compose (_ ("The session already contains a source file named %1.  Do you want to "
					     "import %2 as a new source, or skip it?"),
					  wave_name, wave_name);
	SorrelMessageDialog dialog (prompt, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
	dialog.add_button ("Import", 1);
	dialog.add_button (all_or_nothing ? "Skip" : "Cancel", 2);
	int const answer = dialog.run ();
	dialog.hide ();
	return answer;
}

static int
import_sndfiles (EditorContext& ed, std::vector<std::string> const& paths, Editing::ImportDisposition disposition,
		 Editing::ImportMode mode, SORREL::SrcQuality quality, SORREL::samplepos_t& pos,
		 boost::shared_ptr<SORREL::Track>& target, int track_target, std::vector<std::string>& errors,
		 std::shared_ptr<SORREL::PluginInfo> const& instrument)
{
	SORREL::ImportStatus& st = *ed.dialogs ().import_status_slot ();
	st.clear ();
	st.paths = paths;
	st.quality = quality;
	st.done = false;
	st.cancel = false;
	st.freeze = false;
	st.progress = 0.f;
	st.split_midi_channels = disposition == Editing::ImportDistinctChannels;
	SORREL::Session* session = ed.session ();
	std::thread worker ([session, &st] {
		SORREL::SessionEvent::create_per_thread_pool ("import events", 64);
		session->media ().import_files (st);
	});
	/* the window polls and its Cancel works while this waits */
	while (!st.done.load ()) {
		if (gtk_events_pending ()) {
			gtk_main_iteration ();
		} else {
			g_usleep (2000);
		}
	}
	worker.join ();
	errors.insert (errors.end (), st.errors.begin (), st.errors.end ());
	if (st.cancel.load () || st.sources.empty ()) {
		return -1;
	}
	set_file_timestamps (ed, paths, st.sources);
	/* a file's name may hold any bytes; a track's must be text */
	std::string name = xml_valid_text (Glib::path_get_basename (paths.front ()));
	place_sources (ed, st.sources, disposition, mode, pos, target, track_target, name, instrument);
	return 0;
}

static void
set_file_timestamps (EditorContext& ed, std::vector<std::string> const& paths,
		     std::vector<boost::shared_ptr<SORREL::Source>> const& sources)
{
	/* the sources come in file and channel order: each file's time
	 * reference (in its own samples) goes to its channels' sources, at
	 * the session's rate */
	auto src = sources.begin ();
	for (std::string const& path : paths) {
		SF_INFO info;
		std::string why;
		SNDFILE* sf = SORREL::AudioFileSource::open_for_reading (path, info, why);
		if (!sf) {
			continue;
		}
		SF_BROADCAST_INFO bwf;
		memset (&bwf, 0, sizeof (bwf));
		SORREL::samplepos_t stamp = 0;
		if (sf_command (sf, SFC_GET_BROADCAST_INFO, &bwf, sizeof (bwf)) == SF_TRUE && info.samplerate > 0) {
			uint64_t const ref = ((uint64_t) bwf.time_reference_high << 32) | bwf.time_reference_low;
			long double const at = (long double) ref * ed.session ()->sample_rate () / info.samplerate;
			stamp = at < (long double) INT64_MAX / 2 ? (SORREL::samplepos_t) llroundl (at) : 0;
		}
		sf_close (sf);
		for (int c = 0; c < info.channels && src != sources.end (); ++src) {
			if (boost::dynamic_pointer_cast<SORREL::AudioSource> (*src)) {
				if (stamp != 0) {
					(*src)->set_natural_position (stamp);
				}
				++c;
			}
		}
	}
}

namespace {

/* the name with its number after the last separator raised by one, or
 * with a first number added */
std::string
bump_name_once (std::string const& name, char sep)
{
	std::string::size_type const at = name.rfind (sep);
	if (at != std::string::npos && at + 1 < name.size () &&
	    name.find_first_not_of ("0123456789", at + 1) == std::string::npos && name.size () - at - 1 < 18) {
		return name.substr (0, at + 1) + std::to_string (std::stoll (name.substr (at + 1)) + 1);
	}
	return name + sep + "1";
}

} // namespace

static void
place_sources (EditorContext& ed, std::vector<boost::shared_ptr<SORREL::Source>> const& sources,
	       Editing::ImportDisposition disposition, Editing::ImportMode mode, SORREL::samplepos_t& pos,
	       boost::shared_ptr<SORREL::Track>& target, int track_target, std::string const& name,
	       std::shared_ptr<SORREL::PluginInfo> const& instrument)
{
	if (mode == Editing::ImportAsRegion) {
		/* the whole-file regions in the source list are all */
		return;
	}
	/* -1: every region where its file's timestamp says */
	bool const at_timestamps = pos < 0;
	/* the regions to place: the audio channels together (or one by
	 * one), each MIDI source by itself */
	std::vector<SORREL::Region::SourceList> groups;
	SORREL::Region::SourceList audio;
	for (auto const& src : sources) {
		if (boost::dynamic_pointer_cast<SORREL::AudioSource> (src)) {
			if (disposition == Editing::ImportDistinctChannels) {
				groups.push_back (SORREL::Region::SourceList (1, src));
			} else {
				audio.push_back (src);
			}
		} else if (boost::dynamic_pointer_cast<SORREL::MidiSource> (src)) {
			groups.push_back (SORREL::Region::SourceList (1, src));
		}
	}
	if (!audio.empty ()) {
		groups.insert (groups.begin (), audio);
	}

	/* a track per channel is named by the file and the channel */
	size_t const n_audio = (size_t) std::count_if (sources.begin (), sources.end (), [] (auto const& s) {
		return (bool) boost::dynamic_pointer_cast<SORREL::AudioSource> (s);
	});
	bool const channel_names = disposition == Editing::ImportDistinctChannels && n_audio > 1;
	std::string const file_base = Kiln::basename_nosuffix (name);

	/* the outputs of a new audio track: those of the master bus when
	 * tracks are connected to it */
	boost::shared_ptr<SORREL::Route> const master = ed.session ()->routes ().master_out ();
	bool const to_master = (SORREL::Config->get_output_auto_connect () & SORREL::AutoConnectMaster) && master;
	auto outputs_for = [&] (uint32_t inputs) {
		return to_master ? master->input ()->n_ports ().n_audio () : inputs;
	};

	/* no two regions of one name */
	std::set<std::string> taken;
	std::set<boost::shared_ptr<SORREL::Source>> const ours (sources.begin (), sources.end ());
	for (auto const& r : ed.session ()->media ().whole_file_regions ()) {
		/* the engine's whole-file regions of these sources share their name */
		if (!ours.count (r->source (0))) {
			taken.insert (r->name ());
		}
	}
	for (auto const& pl : ed.session ()->playlists ().get_used ()) {
		for (auto const& r : pl->region_list ()) {
			taken.insert (r->name ());
		}
	}
	for (auto const& pl : ed.session ()->playlists ().get_unused ()) {
		for (auto const& r : pl->region_list ()) {
			taken.insert (r->name ());
		}
	}
	auto unique_name = [&taken] (std::string n) {
		while (taken.count (n)) {
			n = bump_name_once (n, '.');
		}
		taken.insert (n);
		return n;
	};

	ed.begin_reversible_command (SORREL::Operations::insert_file);
	std::set<boost::shared_ptr<SORREL::Track>> midi_targets;
	SORREL::samplecnt_t last_length = 0;
	size_t k = 0;
	size_t channel = 0;
	size_t midi_index = 0;
	for (SORREL::Region::SourceList const& sl : groups) {
		boost::shared_ptr<SORREL::Region> region;
		boost::shared_ptr<SORREL::MidiSource> midi =
			boost::dynamic_pointer_cast<SORREL::MidiSource> (sl.front ());
		std::string label = name;
		/* the track of each MIDI source is named by the source's file and
		 * its place in the step; the region by the source's file alone */
		std::string track_name;
		if (midi) {
			label = xml_valid_text (midi->path ().empty () ? midi->name ()
								       : Kiln::basename_nosuffix (midi->path ()));
			track_name = string_compose ("%1-t%2", label, ++midi_index);
		}
		if (!midi && channel_names) {
			label = file_base +
				(n_audio == 2 ? (channel == 0 ? "-L" : "-R") : string_compose ("-%1", channel + 1));
			++channel;
		}
		if (at_timestamps) {
			SORREL::samplepos_t const stamp = midi ? 0 : sl.front ()->natural_position ();
			if (stamp != 0) {
				pos = stamp;
			} else if (track_target == 1 && k > 0) {
				pos += last_length;
			} else {
				pos = ed.get_preferred_edit_position ();
			}
		}
		if (midi) {
			/* the file's beats as long as they last where the region goes:
			 * the map need not start at the session's start */
			SORREL::TempoMap const& map = ed.session ()->tempo_map ();
			SORREL::samplecnt_t const len =
				map.sample_at_quarter_note_rounded (map.quarter_note_at_sample (pos) +
								    midi->length_beats ().to_double ()) -
				pos;
			/* an empty file still gets a region to hold what is written in */
			region = SORREL::MidiRegion::create (
				*ed.session (), sl, unique_name (label), 0,
				len > 0 ? len : (SORREL::samplecnt_t) (ed.session ()->sample_rate () * 0.5));
		} else {
			region = SORREL::AudioRegion::create (*ed.session (), sl, unique_name (label), 0,
							      sl.front ()->length ());
		}
		++k;
		last_length = region->length ();
		/* a file at its own timestamp does not move the next one */
		bool const follows = !at_timestamps || midi;
		uint32_t const inputs = (uint32_t) sl.size ();
		if (mode == Editing::ImportAsTapeTrack) {
			/* a tape track of its own for each audio region, named by
			 * the engine; MIDI has no tape mode */
			if (midi) {
				continue;
			}
			std::list<boost::shared_ptr<SORREL::AudioTrack>> t = ed.session ()->routes ().new_audio_track (
				(int) inputs, (int) outputs_for (inputs), nullptr, 1, std::string (),
				SORREL::PresentationInfo::max_order, SORREL::Destructive);
			if (t.empty ()) {
				continue;
			}
			if (SORREL::Config->get_strict_io ()) {
				t.front ()->set_strict_io (true);
			}
			boost::shared_ptr<SORREL::Playlist> pl = t.front ()->playlist ();
			pl->clear_changes ();
			pl->add_region (region, pos);
			ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (pl));
			if (follows && (disposition == Editing::ImportSerializeFiles ||
					disposition == Editing::ImportMergeFiles)) {
				pos += region->length ();
			}
			continue;
		}
		if (!target && mode == Editing::ImportToTrack) {
			if (midi) {
				target = get_nth_selected_midi_track (ed, 0);
			} else {
				target = get_nth_selected_audio_track (ed, 0);
			}
		}
		bool const fits = target && (midi ? (bool) boost::dynamic_pointer_cast<SORREL::MidiTrack> (target)
						  : (bool) boost::dynamic_pointer_cast<SORREL::AudioTrack> (target));
		if (!fits && mode == Editing::ImportToTrack) {
			/* no selected track takes it: no track is made for it */
			target.reset ();
			continue;
		}
		if (!fits) {
			target.reset ();
			if (midi) {
				std::list<boost::shared_ptr<SORREL::MidiTrack>> t =
					ed.session ()->routes ().new_midi_track (
						SORREL::ChanCount (SORREL::DataType::MIDI, 1),
						SORREL::ChanCount (SORREL::DataType::MIDI, 1), true, instrument,
						nullptr, nullptr, 1, track_name);
				if (!t.empty ()) {
					target = t.front ();
				}
			} else {
				std::list<boost::shared_ptr<SORREL::AudioTrack>> t =
					ed.session ()->routes ().new_audio_track (
						(int) inputs, (int) outputs_for (inputs), nullptr, 1, label);
				if (!t.empty ()) {
					target = t.front ();
					if (SORREL::Config->get_strict_io ()) {
						target->set_strict_io (true);
					}
				}
			}
		}
		if (!target) {
			Kiln::error << string_compose (_ ("No track could be made for \"%1\""), label) << endmsg;
			continue;
		}
		boost::shared_ptr<SORREL::Playlist> pl = target->playlist ();
		pl->clear_changes ();
		pl->add_region (region, pos);
		if (midi) {
			midi_targets.insert (target);
		}
		if (mode == Editing::ImportToTrack && SORREL::Config->get_edit_mode () == SORREL::Ripple) {
			/* what lies after it moves on by its length */
			pl->ripple (pos, region->length (), SORREL::RegionList (1, region));
		}
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (pl));
		if (follows &&
		    (disposition == Editing::ImportSerializeFiles || disposition == Editing::ImportMergeFiles)) {
			pos += region->length ();
		}
		if (track_target != 1) {
			target.reset ();
		}
	}
	ed.commit_reversible_command ();
	/* an imported file opens fitted to its notes: the notes of the
	 * track's regions counted afresh, not added to a new lane's default */
	for (boost::shared_ptr<SORREL::Track> const& t : midi_targets) {
		MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed.rtav_from_route (t));
		if (MidiStreamView* sv = lane ? lane->midi_view () : nullptr) {
			sv->redisplay_track ();
			sv->set_note_range (MidiStreamView::ContentsNoteRange);
		}
	}
}

int
convert_drop_to_paths (EditorContext& ed, std::vector<std::string>& paths, Gtk::SelectionData const& data)
{
	if (!ed.session ()) {
		return -1;
	}
	std::vector<Glib::ustring> uris = data.get_uris ();
	if (uris.empty ()) {
		if (data.get_target () != "text/plain") {
			return -1;
		}
		std::string const text = data.get_data_as_string ();
		size_t at = 0;
		while (at < text.size ()) {
			size_t eol = text.find ('\n', at);
			std::string line = text.substr (at, eol == std::string::npos ? std::string::npos : eol - at);
			at = eol == std::string::npos ? text.size () : eol + 1;
			if (!line.empty () && line[0] == '#') {
				continue;
			}
			size_t const b = line.find_first_not_of (" \t\n\v\f\r");
			if (b == std::string::npos) {
				continue;
			}
			line = line.substr (b);
			line = line.substr (0, line.find_first_of (std::string ("\r\n\0", 3)));
			size_t const e = line.find_last_not_of (" \t\n\v\f\r");
			line = e == std::string::npos ? std::string () : line.substr (0, e + 1);
			if (line.size () >= 2) {
				uris.push_back (line);
			}
		}
		if (uris.empty ()) {
			return -1;
		}
	}
	for (Glib::ustring const& u : uris) {
		if (u.compare (0, 7, "file://") == 0) {
			try {
				paths.push_back (Glib::filename_from_uri (u));
			} catch (Glib::Error const&) {
				/* not a local file after all */
			}
		}
	}
	return 0;
}

void
drop_paths (EditorContext& ed, Glib::RefPtr<Gdk::DragContext> const& context, int x, int y,
	    Gtk::SelectionData const& data, guint time)
{
	std::vector<std::string> paths;
	if (convert_drop_to_paths (ed, paths, data) == 0 && !paths.empty ()) {
		GdkEvent ev;
		memset (&ev, 0, sizeof (ev));
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.x = x;
		ev.motion.y = y;
		ev.motion.state = GDK_BUTTON1_MASK;
		double px = 0, ypos = 0;
		SORREL::MusicSample where (ed.window_event_sample (&ev, &px, &ypos), 0);
		ed.snap_to (where);
		/* a drag that offers nothing but a copy asks for one */
		bool const copy = !context || (context->get_actions () & (Gdk::ACTION_COPY | Gdk::ACTION_MOVE |
									  Gdk::ACTION_LINK)) == Gdk::ACTION_COPY;
		/* the import runs after the drop is answered */
		/* tracked by the editor: no import once it has gone */
		Glib::signal_idle ().connect_once (
			sigc::track_obj ([&ed, paths, sample = where.sample, ypos,
					  copy] () { drop_paths_part_two (ed, paths, sample, ypos, copy); },
					 ed.lifetime ()));
	}
	if (context) {
		context->drag_finish (true, false, time);
	}
}

static void
drop_paths_part_two (EditorContext& ed, std::vector<std::string> paths, SORREL::samplepos_t sample, double ypos,
		     bool copy)
{
	std::vector<std::string> midi, audio;
	for (std::string const& p : paths) {
		std::string ext =
			p.substr (std::min (p.size (), p.rfind ('.') == std::string::npos ? p.size () : p.rfind ('.')));
		std::transform (ext.begin (), ext.end (), ext.begin (), ::tolower);
		(ext == ".mid" || ext == ".midi" || ext == ".smf" ? midi : audio).push_back (p);
	}
	TimeAxisView* tv = ed.trackview_by_y_position (ypos, false).first;
	Editing::ImportDisposition disposition = Editing::ImportDistinctFiles;
	Editing::ImportMode mode = Editing::ImportAsTrack;
	boost::shared_ptr<SORREL::PluginInfo> instrument;
	if (!tv) {
		sample = 0;
		/* new MIDI tracks get the instrument the selector would offer
		 * first, without asking */
		if (!midi.empty ()) {
			InstrumentSelector chooser;
			std::shared_ptr<SORREL::PluginInfo> const chosen = chooser.selected_instrument ();
			if (chosen) {
				instrument = boost::shared_ptr<SORREL::PluginInfo> (chosen.get (),
										    [chosen] (SORREL::PluginInfo*) {});
			}
		}
	} else {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!r || !r->track ()) {
			return;
		}
		ed.get_selection ().set (tv);
		disposition = Editing::ImportSerializeFiles;
		mode = Editing::ImportToTrack;
	}
	/* MIDI files are always copied; the audio files follow where the
	 * MIDI import left the position */
	if (!midi.empty ()) {
		do_import (ed, midi, disposition, mode, SORREL::SrcBest, SORREL::SMFTrackName, SORREL::SMFTempoIgnore,
			   sample, instrument);
	}
	if (audio.empty ()) {
		return;
	}
	if (copy || UIConfiguration::instance ().get_only_copy_imported_files ()) {
		do_import (ed, audio, disposition, mode, SORREL::SrcBest, SORREL::SMFTrackName, SORREL::SMFTempoIgnore,
			   sample, boost::shared_ptr<SORREL::PluginInfo> ());
	} else {
		do_embed (ed, audio, disposition, mode, sample, boost::shared_ptr<SORREL::PluginInfo> ());
	}
}

namespace {

/* a path cut to about n characters for a message, its end kept */
std::string
short_path (std::string const& path, size_t n)
{
	if (path.size () <= n) {
		return path;
	}
	return "..." + path.substr (path.size () - n);
}

} // namespace

void
do_embed (EditorContext& ed, std::vector<std::string> paths, Editing::ImportDisposition disposition,
	  Editing::ImportMode mode, SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument)
{
	if (!ed.session () || paths.empty ()) {
		return;
	}
	std::shared_ptr<SORREL::PluginInfo> const synth =
		instrument
			? std::shared_ptr<SORREL::PluginInfo> (instrument.get (), [instrument] (SORREL::PluginInfo*) {})
			: std::shared_ptr<SORREL::PluginInfo> ();
	bool check_sample_rate = true;
	bool const several = paths.size () > 1;
	bool const at_timestamp = pos == -1;
	boost::shared_ptr<SORREL::Track> target;
	size_t nth = 0;
	int rv = 0;
	auto one_by_one = [&] (int track_target) {
		for (std::string const& path : paths) {
			if (at_timestamp) {
				pos = -1;
			}
			if (disposition == Editing::ImportDistinctFiles && mode == Editing::ImportToTrack) {
				target = get_nth_selected_audio_track (ed, (int) nth++);
			}
			rv = embed_sndfiles (ed, std::vector<std::string> (1, path), several, check_sample_rate,
					     disposition, mode, pos, track_target, target, synth);
			if (rv < -1) {
				return;
			}
		}
	};
	switch (disposition) {
	case Editing::ImportDistinctFiles:
	case Editing::ImportDistinctChannels:
		one_by_one (-1);
		break;
	case Editing::ImportSerializeFiles:
		one_by_one (1);
		break;
	case Editing::ImportMergeFiles:
		rv = embed_sndfiles (ed, paths, several, check_sample_rate, disposition, mode, pos, 1, target, synth);
		break;
	}
	ed.side_panel ().source_list ()->redisplay ();
	if (rv >= -1) {
		ed.session ()->state ().save_state ("");
	}
}

namespace {

/* The lane n lanes of that kind into the selection (every lane moves the
 * walk on; past the end, the last lane), when it is of that kind. */
RouteTimeAxisView*
nth_selected_of_kind (TrackViewList const& lanes, int n, bool midi)
{
	if (lanes.empty ()) {
		return nullptr;
	}
	auto of_kind = [midi] (TimeAxisView* tv) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		return r && (midi ? r->is_midi_track () : r->is_audio_track ()) ? r : nullptr;
	};
	auto i = lanes.begin ();
	while (n > 0 && i != lanes.end ()) {
		if (of_kind (*i)) {
			--n;
		}
		++i;
	}
	if (i == lanes.end ()) {
		--i;
	}
	return of_kind (*i);
}

} // namespace

boost::shared_ptr<SORREL::AudioTrack>
get_nth_selected_audio_track (EditorContext& ed, int n)
{
	RouteTimeAxisView* r = nth_selected_of_kind (ed.get_selection ().tracks, n, false);
	return r ? boost::dynamic_pointer_cast<SORREL::AudioTrack> (r->track ())
		 : boost::shared_ptr<SORREL::AudioTrack> ();
}

boost::shared_ptr<SORREL::MidiTrack>
get_nth_selected_midi_track (EditorContext& ed, int n)
{
	RouteTimeAxisView* r = nth_selected_of_kind (ed.get_selection ().tracks, n, true);
	return r ? boost::dynamic_pointer_cast<SORREL::MidiTrack> (r->track ())
		 : boost::shared_ptr<SORREL::MidiTrack> ();
}

static int
embed_sndfiles (EditorContext& ed, std::vector<std::string> const& paths, bool several, bool& check_sample_rate,
		Editing::ImportDisposition disposition, Editing::ImportMode mode, SORREL::samplepos_t& pos,
		int track_target, boost::shared_ptr<SORREL::Track>& target,
		std::shared_ptr<SORREL::PluginInfo> const& instrument)
{
	std::vector<boost::shared_ptr<SORREL::Source>> sources;
	for (std::string const& path : paths) {
		SF_INFO info;
		std::string why;
		SNDFILE* sf = SORREL::AudioFileSource::open_for_reading (path, info, why);
		if (!sf) {
			Kiln::error << string_compose (_ ("Editor: cannot open file \"%1\", (%2)"), path, why)
				    << endmsg;
			return -3;
		}
		sf_close (sf);
		/* played where it lies: read at any place */
		if (!info.seekable) {
			SorrelMessageDialog msg (
				string_compose (_ ("%1\nThis audiofile cannot be embedded. It must be imported!"),
						short_path (path, 40)),
				false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
			msg.run ();
			return -2;
		}
		if (check_sample_rate && (float) info.samplerate != (float) ed.session ()->sample_rate ()) {
			if (several) {
				SorrelWidgets::Choice rate (
					_ ("Sample rate"),
					string_compose (_ ("%1\nThis audiofile's sample rate doesn't match the session "
							   "sample rate!"),
							short_path (path, 40)),
					{ _ ("Cancel entire import"), _ ("Don't embed it"),
					  _ ("Embed all without questions") },
					false);
				int const answer = rate.run ();
				if (answer == 2) {
					check_sample_rate = false;
				} else if (answer == 1) {
					return -1;
				} else {
					return -2;
				}
			} else {
				SorrelWidgets::Choice rate (
					_ ("Sample rate"),
					string_compose (_ ("%1\nThis audiofile's sample rate doesn't match the session "
							   "sample rate!"),
							path),
					{ _ ("Cancel"), _ ("Embed it anyway") }, false);
				int const answer = rate.run ();
				if (answer == 0) {
					return -1;
				} else if (answer != 1) {
					return -2;
				}
			}
		}
		/* a source per channel, each reading its channel of the file */
		SORREL::Region::SourceList made;
		SORREL::Region::SourceList all;
		for (int c = 0; c < info.channels; ++c) {
			boost::shared_ptr<SORREL::AudioFileSource> src =
				ed.session ()->media ().audio_source_by_path_and_channel (path, (uint16_t) c);
			if (!src) {
				try {
					src.reset (new SORREL::AudioFileSource (*ed.session (), path, (uint16_t) c));
				} catch (SORREL::AudioFileSource::Failed const&) {
					Kiln::error << string_compose (_ ("could not open %1"), path) << endmsg;
					return -3;
				}
				made.push_back (src);
			}
			all.push_back (src);
			sources.push_back (src);
			if (gtk_events_pending ()) {
				gtk_main_iteration ();
			}
		}
		for (auto const& src : made) {
			ed.session ()->media ().add_source (src);
		}
		/* in the source list, named as an imported file is */
		if (!made.empty () && all.front ()->length () > 0) {
			ed.session ()->media ().add_whole_file_region (SORREL::AudioRegion::create (
				*ed.session (), all, xml_valid_text (Kiln::basename_nosuffix (path)), 0,
				all.front ()->length ()));
		}
	}
	if (sources.empty ()) {
		return 0;
	}
	set_file_timestamps (ed, paths, sources);
	std::string const name = xml_valid_text (Glib::path_get_basename (paths.front ()));
	place_sources (ed, sources, disposition, mode, pos, target, track_target, name, instrument);
	return 0;
}

void
session_import_dialog (EditorContext& ed)
{
	SessionImportDialog dialog (ed.session ());
	dialog.run ();
}

void
embed_audio_from_video (EditorContext& ed, std::string path, SORREL::samplepos_t pos, bool lock_to_video)
{
	if (!ed.session () || (ed.dialogs ().import_status_slot () && !ed.dialogs ().import_status_slot ()->all_done)) {
		if (ed.session ()) {
			Kiln::error << _ ("An import is running already: the video's audio was not imported.")
				    << endmsg;
		}
		::g_unlink (path.c_str ());
		return;
	}
	if (!ed.dialogs ().import_status_slot ()) {
		ed.dialogs ().import_status_slot ().reset (new SORREL::ImportStatus);
	}
	SORREL::ImportStatus& st = *ed.dialogs ().import_status_slot ();
	st.current = 1;
	st.total = 1;
	st.all_done = false;
	std::vector<std::string> errors;
	boost::shared_ptr<SORREL::Track> track;
	int rv;
	{
		ImportProgressWindow progress (&st, _ ("Import"), _ ("Cancel Import"));
		progress.show_all ();
		rv = import_sndfiles (ed, std::vector<std::string> (1, path), Editing::ImportDistinctFiles,
				      Editing::ImportAsTrack, SORREL::SrcBest, pos, track, 1, errors,
				      std::shared_ptr<SORREL::PluginInfo> ());
	}
	if (rv == 0 && track) {
		/* the new track holds the one region the import placed at pos */
		if (lock_to_video && track->playlist ()) {
			if (boost::shared_ptr<SORREL::Region> region = track->playlist ()->top_region_at (pos)) {
				region->set_video_locked (true);
			}
		}
		ed.session ()->state ().save_state ("");
	}
	st.all_done = true;
	st.clear ();
	ed.side_panel ().source_list ()->redisplay ();
	for (std::string const& e : errors) {
		Kiln::error << e << endmsg;
	}
	/* the extracted file goes in any case */
	::g_unlink (path.c_str ());
}

int
import_audio_files_as_tracks (EditorContext& ed, std::vector<std::string> const& paths, SORREL::samplepos_t pos,
			      SORREL::samplepos_t* end_out)
{
	SORREL::samplepos_t end = pos;
	if (!ed.session ()) {
		return 0;
	}
	int imported = 0;
	std::string failures;
	for (std::string const& path : paths) {
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs;
		try {
			srcs = ed.session ()->media ().import_audio_file (path);
		} catch (SORREL::SessionException const& e) {
			/* the file is named in the message; the others still come */
			failures += std::string (e.what ()) + "\n";
			continue;
		}
		if (srcs.empty ()) {
			continue;
		}
		std::string const name = Glib::path_get_basename (path);
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks =
			ed.session ()->routes ().new_audio_track (srcs.size (), 2, nullptr, 1, name);
		if (tracks.empty ()) {
			failures += string_compose (_ ("No track could be made for \"%1\""), path) + "\n";
			continue;
		}
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r =
			SORREL::AudioRegion::create (*ed.session (), sl, name, 0, srcs.front ()->length ());
		ed.begin_reversible_command (_ ("import"));
		boost::shared_ptr<SORREL::Playlist> pl = tracks.front ()->playlist ();
		pl->clear_changes ();
		pl->add_region (r, pos);
		end = std::max (end, pos + (SORREL::samplepos_t) srcs.front ()->length ());
		ed.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (pl));
		ed.commit_reversible_command ();
		++imported;
	}
	if (!failures.empty ()) {
		Kiln::error << failures << endmsg;
		SorrelMessageDialog msg (failures, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
	if (imported) {
		ed.session ()->state ().save_state ("");
	}
	if (end_out) {
		*end_out = end;
	}
	return imported;
}

void
insert_source_list_selection (EditorContext& ed, float times)
{
	/* the selected lanes, else the clicked one, else the one under the
	 * pointer */
	std::vector<RouteTimeAxisView*> lanes;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			lanes.push_back (rtv);
		}
	}
	if (ed.get_selection ().tracks.empty ()) {
		if (RouteTimeAxisView* rtv =
			    ed.pointer ().clicked_routeview ()
				    ? ed.pointer ().clicked_routeview ()
				    : dynamic_cast<RouteTimeAxisView*> (ed.pointer ().entered_track ())) {
			lanes.push_back (rtv);
		}
	}
	boost::shared_ptr<SORREL::Region> region = ed.side_panel ().source_list ()->get_single_selection ();
	if (!ed.session () || !region || times <= 0) {
		return;
	}
	SORREL::samplepos_t const at = ed.get_preferred_edit_position ();
	bool opened = false;
	for (RouteTimeAxisView* rtv : lanes) {
		boost::shared_ptr<SORREL::Playlist> pl = rtv->is_track () ? rtv->playlist () : nullptr;
		if (!pl) {
			continue;
		}
		if (!opened) {
			ed.begin_reversible_command (_ ("insert region"));
			opened = true;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		if (SORREL::Config->get_edit_mode () == SORREL::Ripple) {
			/* before the insert: a ripple after it would carry the new copies
			 * away from the edit point too */
			pl->ripple (at, (SORREL::samplecnt_t) ((float) region->length () * times),
				    SORREL::RegionList ());
		}
		pl->duplicate (SORREL::RegionFactory::create (region, true), at, region->length (), times);
		undo.add_commands (*ed.session ());
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

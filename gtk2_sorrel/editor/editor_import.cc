/* Bringing existing audio files into the session: the files chosen are
 * copied into the session's audio folder, each onto a new track of its own
 * at the edit point. The full import window with its options is not built;
 * this chooser is its least form. GUI thread only. */
#include <algorithm>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editor/editor.h"

void
Editor::external_audio_dialog ()
{
	if (!_session) {
		SorrelMessageDialog msg (_ ("You can't import or embed an audiofile until you have a session loaded."),
					 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		return;
	}
	Gtk::FileChooserDialog chooser (_ ("Add Existing Media"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (_ ("Import"), Gtk::RESPONSE_ACCEPT);
	chooser.set_select_multiple (true);
	Gtk::FileFilter audio;
	audio.set_name (_ ("Audio files"));
	for (const char* p : { "*.wav", "*.WAV", "*.aif", "*.aiff", "*.AIF", "*.AIFF", "*.flac", "*.FLAC", "*.ogg",
			       "*.OGG", "*.caf", "*.CAF", "*.w64", "*.W64" }) {
		audio.add_pattern (p);
	}
	chooser.add_filter (audio);
	Gtk::FileFilter all;
	all.set_name (_ ("All files"));
	all.add_pattern ("*");
	chooser.add_filter (all);
	if (chooser.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	std::vector<std::string> const paths = chooser.get_filenames ();
	chooser.hide ();
	import_audio_files_as_tracks (paths, get_preferred_edit_position ());
}

void
Editor::do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, SORREL::SrcQuality,
		   SORREL::MidiTrackNameSource, SORREL::MidiTempoMapDisposition, SORREL::samplepos_t& pos,
		   boost::shared_ptr<SORREL::PluginInfo>)
{
	/* the least form: each file copied onto a track of its own */
	import_audio_files_as_tracks (paths, pos, &pos);
}

void
Editor::do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, SORREL::samplepos_t&,
		  boost::shared_ptr<SORREL::PluginInfo>)
{
	if (paths.empty ()) {
		return;
	}
	/* the engine plays only files in the session's own folders */
	SorrelMessageDialog msg (_ ("Files can only be imported (copied into the session), not embedded."), false,
				 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

void
Editor::session_import_dialog ()
{
	SorrelMessageDialog msg (_ ("Importing from another session is not available."), false, Gtk::MESSAGE_INFO,
				 Gtk::BUTTONS_OK, false);
	msg.run ();
}

void
Editor::embed_audio_from_video (std::string path, SORREL::samplepos_t pos, bool)
{
	/* no video timeline to lock to; the extracted file goes in any case */
	std::vector<std::string> paths (1, path);
	if (import_audio_files_as_tracks (paths, pos) > 0 && _session) {
		_session->save_state ("");
	}
	::g_unlink (path.c_str ());
}

int
Editor::import_audio_files_as_tracks (std::vector<std::string> const& paths, SORREL::samplepos_t pos,
				      SORREL::samplepos_t* end_out)
{
	SORREL::samplepos_t end = pos;
	if (!_session) {
		return 0;
	}
	int imported = 0;
	std::string failures;
	for (std::string const& path : paths) {
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs;
		try {
			srcs = _session->import_audio_file (path);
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
			_session->new_audio_track (srcs.size (), 2, nullptr, 1, name);
		if (tracks.empty ()) {
			failures += string_compose (_ ("No track could be made for \"%1\""), path) + "\n";
			continue;
		}
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r =
			SORREL::AudioRegion::create (*_session, sl, name, 0, srcs.front ()->length ());
		begin_reversible_command (_ ("import"));
		boost::shared_ptr<SORREL::Playlist> pl = tracks.front ()->playlist ();
		pl->clear_changes ();
		pl->add_region (r, pos);
		end = std::max (end, pos + (SORREL::samplepos_t) srcs.front ()->length ());
		_session->add_command (new Kiln::StatefulDiffCommand (pl));
		commit_reversible_command ();
		++imported;
	}
	if (!failures.empty ()) {
		Kiln::error << failures << endmsg;
		SorrelMessageDialog msg (failures, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
	if (imported) {
		_session->save_state ("");
	}
	if (end_out) {
		*end_out = end;
	}
	return imported;
}

#include "editing_dialogs/sound_file_browser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/stock.h>
#include <sndfile.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/import_status.h"
#include "sorrel/session.h"
#include "tessera/smf.h"

#include "config/i18n.h"
#include "lanes/public_editor.h"

namespace {

/* a regular file that starts as a MIDI file does; never waits on a FIFO */
bool
looks_like_smf (std::string const& path)
{
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	struct stat st;
	char head[4] = { 0, 0, 0, 0 };
	const bool yes = ::fstat (fd, &st) == 0 && S_ISREG (st.st_mode) && ::read (fd, head, 4) == 4 &&
			 !memcmp (head, "MThd", 4);
	::close (fd);
	return yes;
}

std::string
duration_text (double seconds)
{
	const long long whole = (long long) seconds;
	char buf[64];
	snprintf (buf, sizeof (buf), "%lld:%02d:%02d.%03d", whole / 3600, (int) ((whole / 60) % 60), (int) (whole % 60),
		  (int) ((seconds - (double) whole) * 1000.0));
	return buf;
}

/* a header's length: libsndfile's largest count stands for one it could
 * not find */
std::string
length_text (SF_INFO const& info)
{
	if (info.frames < 0 || info.frames == SF_COUNT_MAX || info.samplerate <= 0) {
		return _ ("unknown (the file may be damaged or cut short)");
	}
	return duration_text ((double) info.frames / info.samplerate);
}

} // namespace

SoundFileBox::SoundFileBox ()
	: _play (_ ("Play"))
	, _stop (_ ("Stop"))
	, _position (0, 0, 1, 1, 10, 0)
	, _seek_bar (_position)
{
	set_spacing (6);
	set_border_width (6);
	_name.set_alignment (0, 0.5);
	_summary.set_alignment (0, 0);
	_summary.set_line_wrap (true);
	/* wraps within the pane rather than widening it */
	_summary.set_size_request (240, -1);
	_seek_bar.set_draw_value (false);
	pack_start (_name, false, false);
	pack_start (_summary, false, false);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox (false, 6));
	buttons->pack_start (_play, false, false);
	buttons->pack_start (_stop, false, false);
	pack_start (*buttons, false, false);
	pack_start (_seek_bar, false, false);
	_play.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::audition));
	_stop.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::stop_audition));
	_position.signal_value_changed ().connect (sigc::mem_fun (*this, &SoundFileBox::seek));
	_play.set_sensitive (false);
	_stop.set_sensitive (false);
}

SoundFileBox::~SoundFileBox ()
{
	_poll.disconnect ();
}

void
SoundFileBox::set_session (SORREL::Session* s)
{
	stop_audition ();
	SessionHandlePtr::set_session (s);
	_play.set_sensitive (_session && !_path.empty () && !_is_midi);
}

bool
SoundFileBox::setup_labels (std::string const& path)
{
	_path.clear ();
	_is_midi = false;
	_name.set_text (Glib::path_get_basename (path));
	_play.set_sensitive (false);
	if (looks_like_smf (path)) {
		try {
			size_t const n = Tessera::SMF::read (path, SORREL::midi_import_limits ()).size ();
			_summary.set_text (string_compose (_ ("Standard MIDI File, %1 events"), n));
			_path = path;
			_is_midi = true;
			return true;
		} catch (Tessera::SMF::Failed const& e) {
			_summary.set_text (e.what ());
			return false;
		}
	}
	SF_INFO info;
	std::string why;
	SNDFILE* sf = SORREL::AudioFileSource::open_for_reading (path, info, why);
	if (!sf) {
		_summary.set_text (string_compose (_ ("Not an audio or MIDI file: %1"), why));
		return false;
	}
	SF_FORMAT_INFO fi;
	memset (&fi, 0, sizeof (fi));
	fi.format = info.format & SF_FORMAT_TYPEMASK;
	sf_command (sf, SFC_GET_FORMAT_INFO, &fi, sizeof (fi));
	sf_close (sf);
	std::string text = string_compose (_ ("Channels: %1\nSample rate: %2 Hz\nLength: %3\nFormat: %4"),
					   info.channels, info.samplerate, length_text (info), fi.name ? fi.name : "");
	if (_session && info.samplerate != (int) _session->sample_rate ()) {
		text += "\n" + string_compose (_ ("(converted to the session's %1 Hz)"), _session->sample_rate ());
	}
	_summary.set_text (text);
	_path = path;
	_play.set_sensitive (_session != nullptr);
	return true;
}

void
SoundFileBox::audition ()
{
	if (!_session || _path.empty () || _is_midi) {
		return;
	}
	try {
		_session->audition_file (_path);
	} catch (SORREL::SessionException const& e) {
		_summary.set_text (e.what ());
		return;
	}
	_updating = true;
	_position.set_upper ((double) std::max<SORREL::samplecnt_t> (1, _session->audition_length ()));
	_position.set_value (0);
	_updating = false;
	_stop.set_sensitive (true);
	_poll.disconnect ();
	_poll = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &SoundFileBox::poll), 100);
}

void
SoundFileBox::stop_audition ()
{
	_poll.disconnect ();
	if (_session && _session->is_auditioning ()) {
		_session->cancel_audition ();
	}
	_stop.set_sensitive (false);
}

bool
SoundFileBox::poll ()
{
	if (!_session) {
		return false;
	}
	_updating = true;
	_position.set_value ((double) _session->audition_position ());
	_updating = false;
	if (!_session->is_auditioning ()) {
		_stop.set_sensitive (false);
		return false;
	}
	return true;
}

void
SoundFileBox::seek ()
{
	if (!_updating && _session && _session->is_auditioning ()) {
		_session->seek_audition ((SORREL::samplecnt_t) _position.get_value ());
	}
}

SoundFileBrowser::SoundFileBrowser (std::string const& title, SORREL::Session* s)
	: SorrelDialog (title, false)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
{
	_chooser.set_select_multiple (true);
	/* a folder, not the recent list: a typed name is only taken in a folder */
	_chooser.set_current_folder (Glib::get_home_dir ());
	struct Filter {
		char const* name;
		bool audio;
		bool midi;
	} const filters[] = {
		{ _ ("Audio and MIDI files"), true, true },
		{ _ ("Audio files"), true, false },
		{ _ ("MIDI files"), false, true },
	};
	for (Filter const& f : filters) {
		Gtk::FileFilter filter;
		filter.set_name (f.name);
		if (f.audio) {
			for (char const* p : { "wav", "aif", "aiff", "aifc", "flac", "ogg", "oga", "caf", "w64", "rf64",
					       "au", "snd", "mp3", "opus" }) {
				filter.add_pattern (std::string ("*.") + p);
				filter.add_pattern (std::string ("*.") + Glib::ustring (p).uppercase ().raw ());
			}
		}
		if (f.midi) {
			for (char const* p : { "*.mid", "*.midi", "*.smf", "*.MID", "*.MIDI", "*.SMF" }) {
				filter.add_pattern (p);
			}
		}
		_chooser.add_filter (filter);
	}
	Gtk::FileFilter all;
	all.set_name (_ ("All files"));
	all.add_pattern ("*");
	_chooser.add_filter (all);

	_chooser_and_preview.set_spacing (6);
	_chooser_and_preview.pack_start (_chooser, true, true);
	_chooser_and_preview.pack_start (_preview, false, false);
	_preview.set_size_request (260, -1);
	get_vbox ()->pack_start (_chooser_and_preview, true, true);
	set_default_size (900, 600);

	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	_import_button = add_button (_ ("Import"), Gtk::RESPONSE_OK);
	_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &SoundFileBrowser::selection_changed));
	_chooser.signal_file_activated ().connect ([this] { response (Gtk::RESPONSE_OK); });
	set_session (s);
	selection_changed ();
}

void
SoundFileBrowser::set_session (SORREL::Session* s)
{
	SorrelDialog::set_session (s);
	_preview.set_session (s);
}

namespace {

/* the chooser's own location entry (the toolkit offers no call for its
 * text): the first shown entry inside it */
GtkWidget*
location_entry (GtkWidget* w)
{
	if (GTK_IS_ENTRY (w)) {
		return gtk_widget_get_mapped (w) ? w : nullptr;
	}
	if (!GTK_IS_CONTAINER (w)) {
		return nullptr;
	}
	GtkWidget* found = nullptr;
	auto look = [] (GtkWidget* c, gpointer data) {
		GtkWidget** f = static_cast<GtkWidget**> (data);
		if (!*f) {
			*f = location_entry (c);
		}
	};
	gtk_container_forall (GTK_CONTAINER (w), look, &found);
	return found;
}

bool
regular_file (std::string const& p)
{
	struct stat st;
	return stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

} // namespace

std::vector<std::string>
SoundFileBrowser::chosen_files () const
{
	Gtk::FileChooserWidget& fc = const_cast<Gtk::FileChooserWidget&> (_chooser);
	std::vector<std::string> const files = fc.get_filenames ();
	/* a folder row (or nothing) chosen: a typed file name wins */
	if (std::any_of (files.begin (), files.end (),
			 [] (std::string const& f) { return !Glib::file_test (f, Glib::FILE_TEST_IS_DIR); })) {
		return files;
	}
	GtkWidget* e = location_entry (GTK_WIDGET (fc.gobj ()));
	std::string typed = e ? gtk_entry_get_text (GTK_ENTRY (e)) : "";
	if (!typed.empty () && !Glib::path_is_absolute (typed)) {
		typed = Glib::build_filename (fc.get_current_folder (), typed);
	}
	if (!typed.empty () && regular_file (typed)) {
		return std::vector<std::string> { typed };
	}
	return files;
}

bool
SoundFileBrowser::on_key_release_event (GdkEventKey* ev)
{
	/* typing in the location entry tells no one: look again */
	bool const r = SorrelDialog::on_key_release_event (ev);
	selection_changed ();
	return r;
}

void
SoundFileBrowser::selection_changed ()
{
	std::vector<std::string> const files = chosen_files ();
	bool ok = !files.empty ();
	if (ok) {
		_preview.stop_audition ();
		ok = _preview.setup_labels (files.front ());
	}
	_import_button->set_sensitive (ok && _session);
}

void
SoundFileBrowser::on_response (int r)
{
	if (r == Gtk::RESPONSE_OK) {
		do_something ();
	} else {
		hide ();
	}
}

void
SoundFileBrowser::on_hide ()
{
	_preview.stop_audition ();
	SorrelDialog::on_hide ();
}

SoundFileChooser::SoundFileChooser (std::string const& title, SORREL::Session* s)
	: SoundFileBrowser (title, s)
{
	_chooser.set_select_multiple (false);
	/* choosing needs no session, importing does */
	_import_button->hide ();
	_import_button->set_no_show_all (true);
	_ok = add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

std::string
SoundFileChooser::get_filename ()
{
	std::vector<std::string> const files = chosen_files ();
	if (files.empty () || !Glib::file_test (files.front (), Glib::FILE_TEST_EXISTS)) {
		return std::string ();
	}
	return files.front ();
}

SoundFileOmega::SoundFileOmega (std::string const& title, SORREL::Session* s, uint32_t selected_audio_tracks,
				uint32_t selected_midi_tracks, bool, Editing::ImportMode mode_hint)
	: SoundFileBrowser (title, s)
	, _options (1, 1, false)
	, _copy_to_session (_ ("Copy files to session"))
	, _tempo_map_button (_ ("Use MIDI Tempo Map (if defined)"))
	, _selected_audio_tracks (selected_audio_tracks)
	, _selected_midi_tracks (selected_midi_tracks)
{
	_disposition_by_text[_ ("one track per file")] = Editing::ImportDistinctFiles;
	_disposition_by_text[_ ("one track per channel")] = Editing::ImportDistinctChannels;
	_disposition_by_text[_ ("merge files")] = Editing::ImportMergeFiles;
	_disposition_by_text[_ ("sequence files")] = Editing::ImportSerializeFiles;
	_disposition_by_text[_ ("one region per file")] = Editing::ImportDistinctFiles;
	_disposition_by_text[_ ("one region per channel")] = Editing::ImportDistinctChannels;
	_disposition_by_text[_ ("all files in one region")] = Editing::ImportMergeFiles;
	_disposition_by_text[_ ("all files in one track")] = Editing::ImportMergeFiles;

	for (char const* t : { _ ("file timestamp"), _ ("edit point"), _ ("playhead"), _ ("session start") }) {
		_where_combo.append_text (t);
	}
	_where_combo.set_active_text (_ ("playhead"));
	for (char const* t : { _ ("Best"), _ ("Good"), _ ("Quick"), _ ("Fast"), _ ("Fastest") }) {
		_src_combo.append_text (t);
	}
	_src_combo.set_active (0);
	for (char const* t : { _ ("by track number"), _ ("by track name"), _ ("by instrument name") }) {
		_track_name_combo.append_text (t);
	}
	_track_name_combo.set_active (0);
	/* the engine plays only files in the session's own folders */
	_copy_to_session.set_active (true);
	_copy_to_session.set_sensitive (false);

	int row = 0;
	auto add_row = [&] (char const* label, Gtk::Widget& w) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1, 0.5);
		_options.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 6, 2);
		_options.attach (w, 1, 2, row, row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 6, 2);
		++row;
	};
	add_row (_ ("Add files:"), _mode_combo);
	add_row (_ ("Insert at:"), _where_combo);
	add_row (_ ("Mapping:"), _mapping_combo);
	add_row (_ ("Conversion quality:"), _src_combo);
	add_row (_ ("MIDI Track Names:"), _track_name_combo);
	add_row (_ ("Instrument:"), _instrument_combo);
	_options.attach (_tempo_map_button, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL, 6, 2);
	++row;
	_options.attach (_copy_to_session, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL, 6, 2);
	get_vbox ()->pack_start (_options, false, false);

	_mode_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::mode_changed));
	/* only a MIDI file has a tempo map to offer */
	_tempo_map_button.set_no_show_all (true);
	_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::midi_chosen));
	midi_chosen ();
	reset (selected_audio_tracks, selected_midi_tracks);
	set_mode (mode_hint);
}

void
SoundFileOmega::midi_chosen ()
{
	bool midi = false;
	for (std::string const& p : chosen_files ()) {
		std::string const ext = Kiln::downcase (p.substr (std::min (p.size (), p.rfind ('.'))));
		midi = midi || ext == ".mid" || ext == ".midi" || ext == ".smf";
	}
	_tempo_map_button.set_visible (midi);
}

void
SoundFileOmega::reset (uint32_t selected_audio_tracks, uint32_t selected_midi_tracks)
{
	_selected_audio_tracks = selected_audio_tracks;
	_selected_midi_tracks = selected_midi_tracks;
	Editing::ImportMode const was = _mode_combo.get_active_text ().empty () ? Editing::ImportAsTrack : get_mode ();
	_mode_combo.clear_items ();
	_mode_combo.append_text (_ ("as new tracks"));
	if (_selected_audio_tracks + _selected_midi_tracks > 0) {
		_mode_combo.append_text (_ ("to selected tracks"));
	}
	_mode_combo.append_text (_ ("to source list"));
	set_mode (was == Editing::ImportToTrack && _selected_audio_tracks + _selected_midi_tracks == 0
			  ? Editing::ImportAsTrack
			  : was);
}

void
SoundFileOmega::set_mode (Editing::ImportMode m)
{
	switch (m) {
	case Editing::ImportAsRegion:
		_mode_combo.set_active_text (_ ("to source list"));
		break;
	case Editing::ImportToTrack:
		_mode_combo.set_active_text (_ ("to selected tracks"));
		break;
	default:
		_mode_combo.set_active_text (_ ("as new tracks"));
		break;
	}
	if (_mode_combo.get_active_row_number () < 0) {
		_mode_combo.set_active (0);
	}
}

Editing::ImportMode
SoundFileOmega::get_mode () const
{
	Glib::ustring const t = const_cast<Gtk::ComboBoxText&> (_mode_combo).get_active_text ();
	if (t == _ ("to source list")) {
		return Editing::ImportAsRegion;
	}
	if (t == _ ("to selected tracks")) {
		return Editing::ImportToTrack;
	}
	return Editing::ImportAsTrack;
}

void
SoundFileOmega::mode_changed ()
{
	Glib::ustring const was = _mapping_combo.get_active_text ();
	_mapping_combo.clear_items ();
	std::vector<char const*> texts;
	if (get_mode () == Editing::ImportAsRegion) {
		texts = { _ ("one region per file"), _ ("one region per channel"), _ ("all files in one region") };
	} else {
		texts = { _ ("one track per file"), _ ("one track per channel"), _ ("sequence files"),
			  _ ("all files in one track") };
	}
	for (char const* t : texts) {
		_mapping_combo.append_text (t);
	}
	_mapping_combo.set_active_text (was);
	if (_mapping_combo.get_active_row_number () < 0) {
		_mapping_combo.set_active (0);
	}
}

Editing::ImportPosition
SoundFileOmega::get_position () const
{
	Glib::ustring const t = const_cast<Gtk::ComboBoxText&> (_where_combo).get_active_text ();
	if (t == _ ("file timestamp")) {
		return Editing::ImportAtTimestamp;
	}
	if (t == _ ("edit point")) {
		return Editing::ImportAtEditPoint;
	}
	if (t == _ ("session start")) {
		return Editing::ImportAtStart;
	}
	return Editing::ImportAtPlayhead;
}

Editing::ImportDisposition
SoundFileOmega::get_channel_disposition () const
{
	auto i = _disposition_by_text.find (const_cast<Gtk::ComboBoxText&> (_mapping_combo).get_active_text ());
	return i == _disposition_by_text.end () ? Editing::ImportDistinctFiles : i->second;
}

SORREL::SrcQuality
SoundFileOmega::get_src_quality () const
{
	int const n = const_cast<Gtk::ComboBoxText&> (_src_combo).get_active_row_number ();
	return (SORREL::SrcQuality) std::max (0, std::min (n, 4));
}

SORREL::MidiTrackNameSource
SoundFileOmega::get_midi_track_name_source () const
{
	std::string const t = const_cast<Gtk::ComboBoxText&> (_track_name_combo).get_active_text ();
	if (t == _ ("by track number")) {
		return SORREL::SMFTrackNumber;
	}
	if (t == _ ("by track name")) {
		return SORREL::SMFTrackName;
	}
	if (t == _ ("by instrument name")) {
		return SORREL::SMFInstrumentName;
	}
	Kiln::warning << string_compose (_ ("programming error: unknown midi track name source string %1"), t)
		      << endmsg;
	return SORREL::SMFTrackNumber;
}

void
SoundFileOmega::do_something ()
{
	PublicEditor* ed = PublicEditor::instance ();
	std::vector<std::string> const paths = chosen_files ();
	if (!_session || !ed || paths.empty () || _import_in_progress) {
		return;
	}
	SORREL::samplepos_t pos = 0;
	switch (get_position ()) {
	case Editing::ImportAtTimestamp:
		pos = -1;
		break;
	case Editing::ImportAtEditPoint:
		pos = ed->get_preferred_edit_position ();
		break;
	case Editing::ImportAtPlayhead:
		pos = ed->playhead_cursor_sample ();
		break;
	case Editing::ImportAtStart:
		pos = _session->current_start_sample ();
		break;
	}
	_preview.stop_audition ();
	_import_in_progress = true;
	hide ();
	/* the editor's import takes the engine's other pointer kind */
	std::shared_ptr<SORREL::PluginInfo> const synth = _instrument_combo.selected_instrument ();
	boost::shared_ptr<SORREL::PluginInfo> const instrument =
		synth ? boost::shared_ptr<SORREL::PluginInfo> (synth.get (), [synth] (SORREL::PluginInfo*) {})
		      : boost::shared_ptr<SORREL::PluginInfo> ();
	ed->do_import (paths, get_channel_disposition (), get_mode (), get_src_quality (),
		       get_midi_track_name_source (),
		       get_use_smf_tempo_map () ? SORREL::SMFTempoUse : SORREL::SMFTempoIgnore, pos, instrument);
	_import_in_progress = false;
}

/*
 * Shows a sound or MIDI file's details in a pane that can also play it, and builds on that pane
 * windows for picking a file or importing several. The chooser page or the tag search page
 * supplies the paths; get_paths() is the common way to read them. A changed choice goes through
 * selection_changed() to the pane's setup_labels(), and in the import window on to
 * reset_options(), which rebuilds the combos from what the files hold. An answer is recorded by
 * do_something(), ends run(), and in the import window starts the import. Derived overrides call
 * the base version first.
 */
#include "editing_dialogs/sound_file_browser.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>

#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/alignment.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>
#include <sndfile.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "kiln/tokenizer.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_library.h"
#include "sorrel/auditioner.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "tessera/smf.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "guikit/gtk_ui.h"
#include "lanes/editor_commands.h"
#include "lanes/public_editor.h"
#include "strip/gain_meter.h"
#include "transport/main_clock.h"

namespace {

/* what the MIDI-file reader finds in a file: the header's format and
 * track count, the channels its messages use, where it ends (its tracks'
 * end, or its last event when that is later) and its tempo map; throws
 * Tessera::SMF::Failed */
struct MidiFileFacts {
	// The defaults double as the state for a file that was not read: setup_midi_labels() builds
	// one of these before it knows whether there is a session to read the file with.
	int format = 0;
	int tracks = 0;
	// Kept zero-based, as in the status byte. A set, because it is the number of different
	// channels that gets shown, not the number of messages.
	std::set<int> channels;
	double end_quarter_note = 0;
	std::vector<Tessera::SMF::Tempo> tempos;
};

// The event list and the tempo map come from two separate passes of the reader, and the header is
// then opened a third time for its two counts. A failure in these steps leaves by exception, so a
// caller never gets half-filled facts.
MidiFileFacts
read_midi_facts (std::string const& path)
{
	MidiFileFacts f;
	Horolog::Beats end;
	std::vector<Tessera::SMF::MidiEvent> const events =
		Tessera::SMF::read (path, SORREL::midi_import_limits (), &end);
	f.tempos = Tessera::SMF::read_tempo_map (path, SORREL::midi_import_limits ()).tempos;
	f.end_quarter_note = end.to_double ();
	for (auto const& e : events) {
		f.end_quarter_note = std::max (f.end_quarter_note, e.time ().to_double ());
		// Status bytes 0x80 to 0xef are the channel messages, with the channel in the low four
		// bits: 0x93 is a note-on for channel 3. Bytes from 0xf0 up are system messages and meta
		// events, which have no channel and must not be counted.
		if (e.size () > 0 && e.buffer ()[0] >= 0x80 && e.buffer ()[0] < 0xf0) {
			f.channels.insert (e.buffer ()[0] & 0x0f);
		}
	}
	/* the reader has checked the header; its two counts are read here */
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	// Twelve bytes reach just past the two fields wanted: four of chunk name, four of chunk
	// length, two of format and two of track count.
	unsigned char head[12];
	if (fd < 0 || ::read (fd, head, sizeof (head)) != (ssize_t) sizeof (head)) {
		// Two failures meet here, a failed open and a short read. The descriptor is closed only
		// for the second, and before the throw, which would otherwise leak it.
		if (fd >= 0) {
			::close (fd);
		}
		throw Tessera::SMF::Failed (string_compose (_ ("%1: the header cannot be read"), path));
	}
	::close (fd);
	// MIDI files store numbers with the high byte first, so the bytes are joined by hand and the
	// result does not depend on the machine's byte order. Bytes 0x01 0x02 give 258.
	f.format = (head[8] << 8) | head[9];
	f.tracks = (head[10] << 8) | head[11];
	return f;
}

/* a double as a stream writes it by default (six significant digits) */
std::string
default_double (double v)
{
	// The stream drops trailing zeros, so a rate of 44100 reads "44100" and a tempo of 109.0909
	// reads "109.091".
	std::ostringstream os;
	os << v;
	return os.str ();
}

/* a sample count at the file's rate in session samples, rounded */
SORREL::samplepos_t
to_session_samples (double count, double factor)
{
	// Adding a half before the cast, which cuts off the fraction, rounds to the nearest sample for
	// counts of zero and above: 10.6 becomes 11.1 and then 11, 10.4 becomes 10.9 and then 10.
	return (SORREL::samplepos_t) (count * factor + 0.5);
}

} // namespace

// Lays out the pane and connects its controls. It works without a session: the clocks and the
// audition signals get theirs later, through set_session().
SoundFileBox::SoundFileBox (bool /*persistent*/)
	: length_clock ("sfboxLengthClock", true, "", false, false, true, false, false)
	, timestamp_clock ("sfboxTimecodeClock", true, "", false, false, false, false, false)
	, autoplay_check (_ ("Auto-play"))
	, seek_bar (0, 1000, 1)
{
	set_name ("SoundFileBox");
	set_size_request (300, -1);

	title_label.set_markup (_ ("<b>Sound File Information</b>"));
	info_frame.set_label_widget (title_label);
	info_frame.add (main_box);
	pack_start (info_frame, true, true);
	set_border_width (6);
	main_box.set_border_width (6);
	main_box.set_spacing (6);

	length_caption.set_text (_ ("Length:"));
	timestamp_caption.set_text (_ ("Timestamp:"));
	format_caption.set_text (_ ("Format:"));
	channels_caption.set_text (_ ("Channels:"));
	rate_caption.set_text (_ ("Sample rate:"));
	tempo_caption.set_text (_ ("Tempo Map:"));
	for (Gtk::Label* l : { &length_caption, &timestamp_caption, &format_caption, &channels_caption, &rate_caption,
			       &tempo_caption }) {
		l->set_alignment (1.0, 0.5);
	}

	title_label.set_max_width_chars (50);
	title_label.set_ellipsize (Pango::ELLIPSIZE_END);
	format_value.set_max_width_chars (20);
	format_value.set_ellipsize (Pango::ELLIPSIZE_END);
	format_value.set_alignment (0.0, 1.0);

	info_table.resize (7, 2);
	info_table.set_homogeneous (false);
	info_table.set_col_spacings (6);
	info_table.set_row_spacings (6);
	// Each entry is one caption and its value, with the table rows they span. The format takes
	// rows 2 to 4, twice the height of the others, so a row added to the table means shifting the
	// numbers below it and the resize() above.
	struct Cell {
		Gtk::Widget* left;
		Gtk::Widget* right;
		guint top;
		guint bottom;
	} const cells[] = {
		{ &channels_caption, &channels_value, 0, 1 },   { &rate_caption, &rate_value, 1, 2 },
		{ &format_caption, &format_value, 2, 4 },       { &length_caption, &length_clock, 4, 5 },
		{ &timestamp_caption, &timestamp_clock, 5, 6 }, { &tempo_caption, &tempo_value, 6, 7 },
	};
	for (Cell const& c : cells) {
		info_table.attach (*c.left, 0, 1, c.top, c.bottom, Gtk::FILL, Gtk::FILL, 0, 0);
		info_table.attach (*c.right, 1, 2, c.top, c.bottom, Gtk::FILL, Gtk::FILL, 0, 0);
	}

	ApplicationHooks* app = ApplicationHooks::instance ();
	// The length follows the mode of the application's primary clock, read once here. Without an
	// application object or a primary clock it falls back to timecode, which the timestamp uses in
	// either case.
	length_clock.set_mode (
		app && app->primary_clock_ptr () ? app->primary_clock_ptr ()->mode () : AudioClock::Timecode, false);
	timestamp_clock.set_mode (AudioClock::Timecode, false);

	main_box.pack_start (info_table, false, false);
	Gtk::Label* tags_caption = Gtk::manage (new Gtk::Label (_ ("Tags:")));
	tags_caption->set_alignment (0.0, 0.5);
	main_box.pack_start (*tags_caption, false, false);
	main_box.pack_start (tags_view, true, true);
	main_box.pack_start (button_row, false, false);
	main_box.pack_start (seek_bar, false, false);

	tags_view.set_editable (true);
	tags_view.set_wrap_mode (Gtk::WRAP_WORD);
	// Connected to run after the text view's own focus handling. Leaving the view is one of two
	// moments when edited tags are saved; the other is the start of setup_labels(), for a new file
	// shown while the view still has the focus.
	tags_view.signal_focus_out_event ().connect (sigc::mem_fun (*this, &SoundFileBox::tags_entry_left), true);

	play_button_.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_PLAY, Gtk::ICON_SIZE_BUTTON)));
	stop_button_.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::MEDIA_STOP, Gtk::ICON_SIZE_BUTTON)));
	button_row.set_homogeneous (false);
	button_row.set_spacing (6);
	button_row.pack_start (play_button_, true, true);
	button_row.pack_start (stop_button_, true, true);
	button_row.pack_start (autoplay_check, false, false);

	seek_bar.set_draw_value (false);
	seek_bar.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	// Both seek handlers are connected ahead of the slider's own. The slider claims these button
	// events, and a handler placed after it would not be reached. They return false so that the
	// slider still moves.
	seek_bar.signal_button_press_event ().connect (sigc::mem_fun (*this, &SoundFileBox::seek_button_press), false);
	seek_bar.signal_button_release_event ().connect (sigc::mem_fun (*this, &SoundFileBox::seek_button_release),
							 false);

	play_button_.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::audition));
	stop_button_.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBox::stop_audition));

	// The switch takes the stored preference before its toggled signal is connected, so that
	// setting it up does not write the preference back.
	update_autoplay ();
	autoplay_check.signal_toggled ().connect (sigc::mem_fun (*this, &SoundFileBox::autoplay_toggled));
	/* another browser's switch, or the preferences, changed it */
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &SoundFileBox::ui_parameter_changed));

	stop_button_.set_sensitive (false);
	channels_value.set_alignment (0.0, 0.5);
	rate_value.set_alignment (0.0, 0.5);
}

SoundFileBox::~SoundFileBox () {}

void
SoundFileBox::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	length_clock.set_session (s);
	timestamp_clock.set_session (s);
	// Without a session nothing can be played, so both buttons go dead and the auditioner's
	// signals are cut. Play is enabled again by the setup of a file's labels, not by a new session
	// arriving.
	if (!_session) {
		play_button_.set_sensitive (false);
		stop_button_.set_sensitive (false);
		auditioner_connections.drop_connections ();
		return;
	}
	// Dropped before connecting, so that a second call with a session does not leave each audition
	// signal handled twice.
	auditioner_connections.drop_connections ();
	Guikit::UI* gui = Guikit::UI::instance ();
	_session->audition ().AuditionActive.connect (
		auditioner_connections, invalidator (*this), [this] (bool on) { audition_active (on); }, gui);
	_session->audition ().AuditionProgress.connect (
		auditioner_connections, invalidator (*this),
		[this] (SORREL::samplecnt_t pos, SORREL::samplecnt_t len) { audition_progress (pos, len); }, gui);
}

// Shows the file at path, or clears the pane and returns false when the path is empty or the
// file's header cannot be read. MIDI files branch off to setup_midi_labels(). The return value
// tells callers whether the file may be offered for import or played automatically.
bool
SoundFileBox::setup_labels (std::string const& path)
{
	// Must come before current_path changes: save_tags() files the text under current_path, and
	// tags typed for the old file would otherwise be stored for the new one.
	if (!current_path.empty ()) {
		tags_changed ();
	}
	current_path = path;
	midi_readable = false;
	if (SORREL::looks_like_smf (current_path)) {
		return setup_midi_labels ();
	}
	/* a sound file has no tempo map: none of a MIDI file shown before */
	tempo_value.set_text ("");

	std::string error;
	if (path.empty () || !SORREL::AudioFileSource::get_soundfile_info (path, file_info, error)) {
		title_label.set_markup (_ ("<b>Sound File Information</b>"));
		format_value.set_text ("");
		channels_value.set_text ("");
		rate_value.set_text ("");
		// With the text empty, a later tags_changed() returns before saving, so nothing is stored
		// under the path of a file that could not be read.
		tags_view.get_buffer ()->set_text ("");
		length_clock.set (0, false, 0);
		timestamp_clock.set (0, false, 0);
		tags_view.set_sensitive (false);
		play_button_.set_sensitive (false);
		return false;
	}

	title_label.set_markup (
		string_compose ("<b>%1</b>", Glib::Markup::escape_text (Glib::path_get_basename (path)).raw ()));
	std::string fmt = file_info.format_name;
	// The format name may start with "Format: ", eight characters that the caption beside it
	// already says.
	if (fmt.compare (0, 8, "Format: ") == 0) {
		fmt.erase (0, 8);
	}
	format_value.set_text (fmt);
	channels_value.set_text (string_compose ("%1", file_info.channels));

	const std::string rate = default_double ((double) file_info.samplerate);
	// A rate that differs from the session's stands out: bold text and another widget name, which
	// the theme can style. The other branch has to undo both, because the same labels serve the
	// next file.
	if (_session && (float) _session->nominal_sample_rate () != file_info.samplerate) {
		rate_caption.set_markup (string_compose ("<b>%1</b>", _ ("Sample rate:")));
		rate_value.set_markup (string_compose ("<b>%1 Hz</b>", rate));
		rate_value.set_name ("NewSessionSR1Label");
		rate_caption.set_name ("NewSessionSR1Label");
	} else {
		rate_caption.set_text (_ ("Sample rate:"));
		rate_value.set_text (string_compose ("%1 Hz", rate));
		rate_value.set_name ("NewSessionSR2Label");
		rate_caption.set_name ("NewSessionSR2Label");
	}

	// Turns counts at the file's rate into session samples. With a 48000 Hz session and a 44100 Hz
	// file the factor is about 1.0884, so 44100 samples, one second, become 48000. A rate of zero
	// gives the factor 0 and avoids a division by zero.
	const double factor = file_info.samplerate > 0 ? (double) (_session ? _session->sample_rate () : 25) /
								 (double) file_info.samplerate
						       : 0.0;
	/* a length the header cannot tell shows as none, and says so */
	if (file_info.length < 0) {
		length_clock.set (0, true, 0);
		length_clock.set_tooltip_text (_ ("unknown (the file may be damaged or cut short)"));
	} else {
		length_clock.set (to_session_samples ((double) file_info.length, factor), true, 0);
		length_clock.set_tooltip_text ("");
	}
	timestamp_clock.set (to_session_samples ((double) file_info.timestamp, factor), true, 0);

	std::vector<std::string> const tags = SORREL::Library->get_tags ("//" + path);
	std::string joined;
	for (std::string const& t : tags) {
		// Joined with commas because tags_changed() splits on commas and line ends, so that text
		// left unedited goes back as the same list of tags.
		joined += (joined.empty () ? "" : ", ") + t;
	}
	tags_view.get_buffer ()->set_text (joined);
	tags_view.set_sensitive (true);
	if (_session) {
		play_button_.set_sensitive (true);
	}
	return true;
}

// Fills the pane for a file that looks like MIDI. It returns true even when the file could not be
// read or there is no session; what says whether it was read is midi_readable and the state of the
// play button.
bool
SoundFileBox::setup_midi_labels ()
{
	bool have_source = false;
	MidiFileFacts facts;
	if (_session) {
		// The file is read only with a session, whose tempo map is needed to turn its beats into a
		// length. A read failure is logged and the pane then shows empty values.
		try {
			facts = read_midi_facts (current_path);
			have_source = true;
		} catch (std::exception const& e) {
			Kiln::error << string_compose (_ ("Could not read file: %1 (%2)."), current_path, e.what ())
				    << endmsg;
		}
	}
	title_label.set_markup (_ ("<b>Midi File Information</b>"));
	format_value.set_text ("MIDI");
	rate_value.set_text ("-");
	tags_view.get_buffer ()->set_text ("");
	timestamp_clock.set (0, false, 0);
	length_clock.set_tooltip_text ("");
	tags_view.set_sensitive (false);

	if (!have_source) {
		channels_value.set_text ("");
		length_clock.set (0, false, 0);
		tempo_value.set_text (_ ("No tempo data"));
	} else {
		// A format 0 file holds one track that may carry all the channels, so the number of
		// channels used says more than the track count. For other formats the tracks are counted,
		// and the word for tracks is added from two up.
		if (facts.format == 0) {
			channels_value.set_text (string_compose ("%1", facts.channels.size ()));
		} else if (facts.tracks < 2) {
			channels_value.set_text (string_compose ("%1", facts.tracks));
		} else {
			channels_value.set_text (string_compose ("%1%2", facts.tracks, _ ("(Tracks)")));
		}
		/* as long as it lasts from the map's start, wherever that is */
		SORREL::TempoMap const& map = _session->tempo_map ();
		// Quarter notes become samples through the session's map, as the difference of two
		// positions on it. At a steady 120 beats a minute and 48000 Hz, eight quarter notes last
		// four seconds and show as 192000 samples.
		length_clock.set (map.sample_at_quarter_note_rounded (facts.end_quarter_note) -
					  map.sample_at_quarter_note_rounded (0.0),
				  false, 0);
		if (facts.tempos.empty ()) {
			tempo_value.set_text (_ ("No tempo data"));
		} else if (facts.tempos.size () == 1) {
			Tessera::SMF::Tempo const& t = facts.tempos.front ();
			// The file stores the microseconds a quarter note lasts; 60000000 divided by that
			// gives beats per minute. 500000 becomes 120.
			tempo_value.set_text (string_compose (
				_ ("%1/%2 \u2669 = %3"), t.numerator, t.denominator,
				default_double (60000000.0 / (double) t.microseconds_per_quarter_note)));
		} else {
			tempo_value.set_text (string_compose (_ ("map with %1 sections"), facts.tempos.size ()));
		}
	}
	midi_readable = have_source;
	play_button_.set_sensitive (_session && have_source);
	return true;
}

// Plays the file the labels were last set up for. Sound files are handed to the session by path,
// while a MIDI file is first made into a source and a region placed on the timeline. Failures are
// logged and do not reach the caller.
void
SoundFileBox::audition ()
{
	if (!_session) {
		return;
	}
	// Done before the file is checked, so that whatever was playing stops even when the new file
	// turns out to be missing or unreadable.
	_session->audition ().cancel_audition ();
	if (!Glib::file_test (current_path, Glib::FILE_TEST_EXISTS)) {
		Kiln::warning << string_compose (_ ("Could not read file: %1 (%2)."), current_path, strerror (errno))
			      << endmsg;
		return;
	}
	if (!SORREL::looks_like_smf (current_path)) {
		/* the engine makes the file's sources where it lies (converted
		 * as they play when its rate is not the session's), once what its
		 * header claims holds, as an import checks it */
		try {
			_session->audition ().audition_file (current_path, resample_quality);
		} catch (std::exception const& e) {
			Kiln::error << _ ("Could not access soundfile: ") << current_path << endmsg;
		}
		return;
	}
	boost::shared_ptr<SORREL::MidiSource> src;
	try {
		src.reset (new SORREL::MidiSource (*_session, current_path, 0));
	} catch (std::exception const& e) {
		Kiln::error << string_compose (_ ("Could not read file: %1 (%2)."), current_path, e.what ()) << endmsg;
		return;
	}
	std::string name = Glib::path_get_basename (current_path);
	// Cuts at the last dot, so "loop.v2.mid" gives "loop.v2". A name without a dot stays whole,
	// since substr() takes the "not found" value as "to the end".
	name = name.substr (0, name.rfind ('.'));
	SORREL::TempoMap const& map = _session->tempo_map ();
	const SORREL::samplecnt_t length = map.sample_at_quarter_note_rounded (src->length_beats ().to_double ()) -
					   map.sample_at_quarter_note_rounded (0.0);
	boost::shared_ptr<SORREL::Region> region =
		SORREL::MidiRegion::create (*_session, SORREL::Region::SourceList (1, src), name, 0, length);
	// Zero remains for the choices not listed below, such as the file's timestamp, and when there
	// is no editor to ask for the edit point.
	SORREL::samplepos_t position = 0;
	switch (audition_position) {
	case Editing::ImportAtPlayhead:
		position = _session->transport ().transport_sample ();
		break;
	case Editing::ImportAtStart:
		position = _session->ranges ().current_start_sample ();
		break;
	case Editing::ImportAtEditPoint:
		if (PublicEditor* ed = PublicEditor::instance ()) {
			position = ed->get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, false);
		}
		break;
	default:
		break;
	}
	// The position is set before the region is handed over, so the auditioner gets it already in
	// place.
	region->set_position (position);
	_session->audition ().audition_region (region);
}

// The form of audition() that an idle callback needs: returning false removes the callback after
// one call, where true would start the file again and again.
bool
SoundFileBox::audition_oneshot ()
{
	audition ();
	return false;
}

void
SoundFileBox::stop_audition ()
{
	if (_session) {
		_session->audition ().cancel_audition ();
	}
}

bool
SoundFileBox::autoplay () const
{
	return autoplay_check.get_active ();
}

void
SoundFileBox::update_autoplay ()
{
	const bool on = UIConfiguration::instance ().get_autoplay_files ();
	// The comparison ends a loop. A click stores the preference, the preference reports its
	// change, and that leads back here, where the switch already agrees and is left alone.
	if (autoplay_check.get_active () != on) {
		autoplay_check.set_active (on);
	}
}

void
SoundFileBox::ui_parameter_changed (std::string key)
{
	if (key == "autoplay-files") {
		update_autoplay ();
	}
}

void
SoundFileBox::autoplay_toggled ()
{
	UIConfiguration::instance ().set_autoplay_files (autoplay_check.get_active ());
}

// The session's report that playing began or ended. At the end the bar returns to zero as well, so
// that the next audition starts from a clean display.
void
SoundFileBox::audition_active (bool active)
{
	stop_button_.set_sensitive (active);
	seek_bar.set_sensitive (active);
	if (!active) {
		seek_bar.set_value (0);
	}
}

// Moves the bar along its 0 to 1000 range: sample 24000 of 96000 gives 250. Nothing is done while
// the user holds the slider, which would be pulled away from the hand, or for a length of zero,
// which would be divided by.
void
SoundFileBox::audition_progress (SORREL::samplecnt_t pos, SORREL::samplecnt_t len)
{
	/* the butler may report a position it read just before a stop: once
	 * the audition is over, the bar stays at rest */
	if (seeking || len <= 0 || !_session || !_session->audition ().is_auditioning ()) {
		return;
	}
	seek_bar.set_value ((double) pos * 1000.0 / (double) len);
	seek_bar.set_sensitive (true);
}

// Marks the bar as held until seek_button_release(), so that audition_progress() leaves it alone
// meanwhile.
bool
SoundFileBox::seek_button_press (GdkEventButton*)
{
	seeking = true;
	return false;
}

bool
SoundFileBox::seek_button_release (GdkEventButton*)
{
	seeking = false;
	if (_session) {
		// The bar runs to 1000 and the seek wants a percentage, hence the factor: 250 on the bar
		// is 25 percent.
		_session->audition ().seek_audition_to_percent ((float) (seek_bar.get_value () * 0.1));
		// Disabled until the next audition_progress(), which enables it again once playback
		// reports a position.
		seek_bar.set_sensitive (false);
	}
	return false;
}

bool
SoundFileBox::tags_entry_left (GdkEventFocus*)
{
	tags_changed ();
	return false;
}

void
SoundFileBox::tags_changed ()
{
	Glib::RefPtr<Gtk::TextBuffer> b = tags_view.get_buffer ();
	const std::string text = b->get_text (b->begin (), b->end (), true);
	if (text.empty ()) {
		return;
	}
	std::vector<std::string> tags;
	// A text of nothing but separators yields no tags. That is logged, and the tags already stored
	// for the file stay as they were.
	if (Kiln::tokenize (text, std::string (",\n"), std::back_inserter (tags), true) == 0) {
		Kiln::warning << _ ("SoundFileBox: Could not tokenize string: ") << text << endmsg;
		return;
	}
	save_tags (tags);
}

void
SoundFileBox::save_tags (std::vector<std::string> const& tags)
{
	// Library keys are two slashes and the path, the same form setup_labels() looks up and
	// found_search_clicked() turns back into a path. "/home/a.wav" is stored as "///home/a.wav".
	// The three places have to change together.
	SORREL::Library->set_tags ("//" + current_path, tags);
	SORREL::Library->save_changes ();
}

// Builds the two pages, the preview pane and the button row that derived windows extend. Calls
// made from here to functions a derived class overrides reach this class's versions, since the
// derived part does not exist yet; derived constructors and on_show() do their own refresh.
SoundFileBrowser::SoundFileBrowser (std::string const& title, SORREL::Session* s, bool persistent)
	: SorrelWindow (title)
	, _found_list (Gtk::ListStore::create (_found_columns))
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, _preview (persistent)
	, _found_search_btn (_ ("Search"))
	, _found_list_view (_found_list)
{
	/* the sample libraries' usual homes, where this machine has them */
	for (char const* f : { "/Library/GarageBand/Apple Loops", "/Library/Audio/Apple Loops",
			       "/Library/Application Support/GarageBand/Instrument Library/Sampler/Sampler Files" }) {
		if (Glib::file_test (f, Glib::FILE_TEST_IS_DIR)) {
			// A folder that cannot be turned into a URI is left out of the shortcuts; it is no
			// reason to fail the whole window.
			try {
				_chooser.add_shortcut_folder_uri (Glib::filename_to_uri (f));
			} catch (Glib::Error const&) {
			}
		}
	}
	_chooser.set_border_width (12);
	_chooser.set_select_multiple (true);
	/* a folder, not the recent list: a typed name is only taken in a folder */
	_chooser.set_current_folder (persistent_folder.empty () ? Glib::get_home_dir () : persistent_folder);
	// The filter names are more than labels: SoundFileOmega::reset() picks a filter by its name,
	// and reset_options() compares the current one with "Audio files". A name changed here has to
	// change there too.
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
				// Added in lower and upper case because patterns can be case-sensitive. A mixed
				// name such as "Take.Wav" may then match neither, but still appears under "All
				// files".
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
	all.add_pattern ("*.*");
	_chooser.add_filter (all);

	_notebook.append_page (_chooser, _ ("Browse Files"));

	_found_row.pack_start (_found_entry, true, true);
	_found_row.pack_start (_found_search_btn, true, true);
	_found_page.pack_start (_found_row, false, false);
	_found_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_found_scroller.add (_found_list_view);
	_found_page.pack_start (_found_scroller, true, true);
	_found_list_view.append_column (_ ("Paths"), _found_columns.pathname);
	_found_list_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_found_list_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_selected));
	_found_list_view.signal_row_activated ().connect (
		sigc::mem_fun (*this, &SoundFileBrowser::found_list_view_activated));
	_found_search_btn.signal_clicked ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));
	_found_entry.signal_activate ().connect (sigc::mem_fun (*this, &SoundFileBrowser::found_search_clicked));
	_notebook.append_page (_found_page, _ ("Search Tags"));
	_notebook.set_size_request (500, -1);
	// Connected with gtkmm's default order, after the notebook's own handler, so the page has
	// already changed and get_paths() reads from the new one.
	_notebook.signal_switch_page ().connect ([this] (GtkNotebookPage*, guint) { reset_options (); });

	_chooser_and_preview.set_spacing (6);
	_chooser_and_preview.pack_start (_notebook, true, true);
	_chooser_and_preview.pack_start (_preview, false, false);
	_vpacker.pack_start (_chooser_and_preview, true, true);
	set_default_size (900, 600);

	_import_button = Gtk::manage (new Gtk::Button (_ ("Import")));
	_import_button->set_tooltip_text (_ ("Press to import selected files"));
	_import_button->signal_clicked ().connect ([this] { do_something (Gtk::RESPONSE_OK); });
	_button_box.set_layout (Gtk::BUTTONBOX_END);
	_button_box.set_spacing (6);
	_button_box.pack_start (*_import_button, false, false);
	/* the options of a derived window go between the panes and the
	 * buttons */
	_vpacker.pack_end (_button_box, false, false);
	_vpacker.set_spacing (6);
	_vpacker.set_border_width (6);
	add (_vpacker);
	set_wmclass ("import", "MartenZeta");
	/* closing the window answers as Escape does, ahead of any run's own
	 * handler, so that a caller sees one answer for leaving */
	signal_delete_event ().connect (
		[this] (GdkEventAny*) {
			do_something (Gtk::RESPONSE_CLOSE);
			// True keeps GTK from destroying the window after a close request. What becomes of it
			// is left to the code that handles the answer.
			return true;
		},
		false);
	_chooser.signal_selection_changed ().connect ([this] { selection_changed (); });
	_chooser.signal_update_preview ().connect (sigc::mem_fun (*this, &SoundFileBrowser::update_preview));
	_chooser.signal_file_activated ().connect ([this] { do_something (Gtk::RESPONSE_OK); });
	set_session (s);
	selection_changed ();
}

void
SoundFileBrowser::set_session (SORREL::Session* s)
{
	SorrelWindow::set_session (s);
	// The pane gets the session before the meter is built, and both follow each change of session.
	// A null session takes the meter down.
	_preview.set_session (s);
	if (_session) {
		add_gain_meter ();
	} else {
		remove_gain_meter ();
	}
}

void
SoundFileBrowser::session_going_away ()
{
	/* the meter holds the auditioner, which must not outlive its session */
	remove_gain_meter ();
	SorrelWindow::session_going_away ();
	/* a run would wait for an answer that can no longer be used */
	if (_run_destroyed) {
		// Named with its class so that just the answer is recorded. The derived version would also
		// hide the window, in the middle of the session's end.
		SoundFileBrowser::do_something (Gtk::RESPONSE_CLOSE);
	}
}

// Replaces the level meter and gain fader with ones bound to the current session's auditioner.
// Needs a session, which set_session() checks.
void
SoundFileBrowser::add_gain_meter ()
{
	_gain_meter.reset ();
	boost::shared_ptr<SORREL::Auditioner> a = _session->audition ().the_auditioner ();
	if (!a) {
		/* the engine said why it has none */
		remove_gain_meter ();
		return;
	}
	_gain_meter.reset (new GainMeter (_session, 250));
	_gain_meter->set_controls (a, a->peak_meter (), a->gain_control ());
	_gain_meter->set_fader_name ("GainFader");
	_meter_packer.set_border_width (12);
	_meter_packer.pack_start (*_gain_meter, false, true);
	// The packer stays in the window when only the meter inside it is replaced, so it is packed
	// again only if it has no parent.
	if (!_meter_packer.get_parent ()) {
		_chooser_and_preview.pack_end (_meter_packer, false, false);
	}
	_meter_packer.show_all ();
	start_metering ();
}

void
SoundFileBrowser::remove_gain_meter ()
{
	if (!_gain_meter) {
		return;
	}
	// The meter is taken out of its container before it is destroyed. The metering timer may go on
	// running, because meter() checks that there is a meter.
	_meter_packer.remove (*_gain_meter);
	if (_meter_packer.get_parent ()) {
		_chooser_and_preview.remove (_meter_packer);
	}
	_gain_meter.reset ();
}

void
SoundFileBrowser::start_metering ()
{
	// Both add_gain_meter() and on_show() come here. Dropping the earlier timer first keeps two
	// from running at once.
	_metering_connection.disconnect ();
	_metering_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &SoundFileBrowser::meter));
}

void
SoundFileBrowser::stop_metering ()
{
	_metering_connection.disconnect ();
}

void
SoundFileBrowser::meter ()
{
	// The timer can fire while the window is hidden, since this class's on_hide() leaves it
	// running, and also after the meter is gone. Such ticks do nothing.
	if (get_mapped () && _session && _gain_meter) {
		_gain_meter->update_meters ();
	}
}

namespace {

/* the chooser's own location entry (the toolkit offers no call for its
 * text): the first shown entry inside it */
GtkWidget*
location_entry (GtkWidget* w)
{
	if (GTK_IS_ENTRY (w)) {
		// An entry that is not on screen is passed over, so text left in a hidden one is not
		// mistaken for what the user is typing.
		return gtk_widget_get_mapped (w) ? w : nullptr;
	}
	if (!GTK_IS_CONTAINER (w)) {
		return nullptr;
	}
	GtkWidget* found = nullptr;
	// The walk over the children cannot be stopped early, so once an entry is found the remaining
	// calls do nothing, which is what makes the first one win. It visits internal children too,
	// where a composite widget keeps its parts.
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
	// stat() follows symbolic links, so a link to a file counts as a file, and a link to a folder
	// or a dangling link does not.
	struct stat st;
	return stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

} // namespace

// Gives the files the user has chosen, from the page in front. On the search page these are the
// selected rows as they stand. On the chooser page they are the selected regular files or, failing
// those, a name typed into the location entry. An empty result means that nothing usable is
// chosen.
std::vector<std::string>
SoundFileBrowser::get_paths () const
{
	// Page 1 is the tag search because it is appended second in the constructor. The const_casts
	// here are needed because the toolkit's getters are not const.
	if (const_cast<Gtk::Notebook&> (_notebook).get_current_page () == 1) {
		std::vector<std::string> found;
		for (Gtk::TreeModel::Path const& p : _found_list_view.get_selection ()->get_selected_rows ()) {
			found.push_back ((*_found_list->get_iter (p))[_found_columns.pathname]);
		}
		return found;
	}
	Gtk::FileChooserWidget& fc = const_cast<Gtk::FileChooserWidget&> (_chooser);
	/* only regular files: a folder row chosen among files is no file */
	std::vector<std::string> files;
	for (std::string const& f : fc.get_filenames ()) {
		if (regular_file (f)) {
			files.push_back (f);
		}
	}
	/* a folder row (or nothing) chosen: a typed file name wins */
	if (!files.empty ()) {
		return files;
	}
	GtkWidget* e = location_entry (GTK_WIDGET (fc.gobj ()));
	std::string typed = e ? gtk_entry_get_text (GTK_ENTRY (e)) : "";
	if (!typed.empty () && !Glib::path_is_absolute (typed)) {
		// A relative name is taken from the folder on show: "kick.wav" typed while /samples is
		// open means /samples/kick.wav, whatever the process's working directory is.
		typed = Glib::build_filename (fc.get_current_folder (), typed);
	}
	if (!typed.empty () && regular_file (typed)) {
		return std::vector<std::string> { typed };
	}
	return files;
}

std::string SoundFileBrowser::persistent_folder;

// Splits the entry's text at commas and lists the library members found for those tags. Text that
// yields no tag is logged and leaves the earlier results in place; a search that finds nothing
// empties the list.
void
SoundFileBrowser::found_search_clicked ()
{
	std::string const text = _found_entry.get_text ();
	std::vector<std::string> tags;
	if (!Kiln::tokenize (text, std::string (","), std::back_inserter (tags), true)) {
		Kiln::warning << _ ("SoundFileBrowser: Could not tokenize string: ") << text << endmsg;
		return;
	}
	std::vector<std::string> members;
	SORREL::Library->search_members_and (members, tags);
	_found_list->clear ();
	for (std::string const& m : members) {
		/* the keys are "//" and the path: "file:" makes them URIs */
		std::string path;
		try {
			path = Glib::filename_from_uri ("file:" + m);
		} catch (Glib::ConvertError const&) {
			/* a key that is no path of a file was not put there by us */
			continue;
		}
		(*_found_list->append ())[_found_columns.pathname] = path;
	}
}

void
SoundFileBrowser::found_list_view_selected ()
{
	if (!reset_options ()) {
		_import_button->set_sensitive (false);
		return;
	}
	std::string path;
	std::vector<Gtk::TreeModel::Path> const rows = _found_list_view.get_selection ()->get_selected_rows ();
	if (!rows.empty ()) {
		// With several rows selected the first is the one previewed, as in selection_changed(). An
		// empty selection leaves path empty, which clears the pane.
		path = (*_found_list->get_iter (rows.front ()))[_found_columns.pathname];
		_chooser.set_filename (path);
		_import_button->set_sensitive (true);
	} else {
		_import_button->set_sensitive (false);
	}
	_preview_ok = _preview.setup_labels (path);
	_preview_shown = true;
	// Recorded so that selection_changed(), which runs on each key release, sees this file as
	// already shown and does not load it again.
	_preview_path = path;
}

// Activating a search result plays it, while activating a file in the chooser answers OK.
void
SoundFileBrowser::found_list_view_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*)
{
	_preview.audition ();
}

SoundFileBrowser::~SoundFileBrowser ()
{
	// Tells a run() still waiting further up the stack that the window is gone and its members
	// must not be touched.
	if (_run_destroyed) {
		*_run_destroyed = true;
	}
	stop_metering ();
	std::string const folder = _chooser.get_current_folder ();
	if (!folder.empty ()) {
		// Shared by all windows of this class, so the next one opened starts in the folder this
		// one was left in. An empty answer keeps the earlier folder.
		persistent_folder = folder;
	}
}

// Takes Escape, space and Return for the window's own use and passes on what it does not use.
// Returning true stops the key there, so the focused widget does not see it as well.
bool
SoundFileBrowser::on_key_press_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_Escape) {
		do_something (Gtk::RESPONSE_CLOSE);
		return true;
	}
	/* space plays the shown file wherever the focus is, while there is
	 * something to import, but for the pane's tags, where it is typed */
	const bool typing = get_focus () == &_preview.tags ();
	if (ev->keyval == GDK_space && ev->type == GDK_KEY_PRESS && _import_button->is_sensitive () && !typing) {
		_preview.audition ();
		return true;
	}
	if ((ev->keyval == GDK_Return || ev->keyval == GDK_KP_Enter) && ev->type == GDK_KEY_PRESS &&
	    enter_typed_folder ()) {
		return true;
	}
	return SorrelWindow::on_key_press_event (ev);
}

/* A chooser outside a file dialog does nothing with a folder typed into
 * its location entry: Return goes there, as in a file dialog. */
bool
SoundFileBrowser::enter_typed_folder ()
{
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (get_focus ());
	if (!e || !e->is_ancestor (_chooser)) {
		return false;
	}
	std::string typed = e->get_text ();
	if (typed.empty ()) {
		return false;
	}
	if (typed[0] == '~') {
		typed = Glib::get_home_dir () + typed.substr (1);
	} else if (!Glib::path_is_absolute (typed)) {
		typed = Glib::build_filename (_chooser.get_current_folder (), typed);
	}
	// A typed name that is no folder, perhaps a file's, returns false, and Return then gets its
	// normal handling.
	if (!Glib::file_test (typed, Glib::FILE_TEST_IS_DIR)) {
		return false;
	}
	/* the chooser may make its location entry anew: e is not used after */
	_chooser.set_current_folder (typed);
	return true;
}

bool
SoundFileBrowser::on_key_release_event (GdkEventKey* ev)
{
	/* typing in the location entry tells no one: look again */
	bool const r = SorrelWindow::on_key_release_event (ev);
	selection_changed ();
	return r;
}

void
SoundFileBrowser::selection_changed ()
{
	std::vector<std::string> const files = get_paths ();
	std::string const shown = files.empty () ? std::string () : files.front ();
	/* a key release looks again: the same file is not shown (nor played)
	 * again */
	if (!_preview_shown || shown != _preview_path) {
		_preview_shown = true;
		_preview_path = shown;
		_preview.stop_audition ();
		_preview_ok = _preview.setup_labels (shown);
	}
	// Needs a chosen file, a pane that could show it and a session to import into. Derived classes
	// may narrow this afterwards.
	_import_button->set_sensitive (!files.empty () && _preview_ok && _session);
}

// The chooser's own request for a preview, and the path on which auto-play happens. Its memory,
// _previewed_path, is separate from the _preview_path of selection_changed(): showing a file there
// must not keep it from being played here.
void
SoundFileBrowser::update_preview ()
{
	std::string const path = _chooser.get_preview_filename ();
	/* the chooser tells again for the same file: it plays once */
	if (path == _previewed_path) {
		return;
	}
	_previewed_path = path;
	if (_preview.setup_labels (path) && _preview.autoplay ()) {
		// Put off to idle time so that the chooser finishes its signal before playback starts. The
		// priority, 200, is GLib's for idle work, behind input and redrawing.
		Glib::signal_idle ().connect (sigc::mem_fun (_preview, &SoundFileBox::audition_oneshot), 200);
	}
}

// Only records the answer. run() notices it when control returns to its loop, and derived classes
// add the action that goes with it.
void
SoundFileBrowser::do_something (int response)
{
	_done = true;
	_status = response;
}

// Shows the window and waits for an answer, running the main loop step by step meanwhile. A window
// hidden without an answer counts as closed.
int
SoundFileBrowser::run ()
{
	set_modal (true);
	show_all ();
	present ();
	// Cleared only once the window is up, so that an answer left from earlier use does not end the
	// wait at once.
	_done = false;
	// The flag lives on the stack because the window may be deleted while an event is handled. The
	// destructor sets it through _run_destroyed, and the loop can then return without reading a
	// member of an object that no longer exists.
	bool destroyed = false;
	bool* const outer = _run_destroyed;
	_run_destroyed = &destroyed;
	/* one event at a time, so that an answer given inside a nested loop
	 * (a message it shows) ends this one only when control comes back */
	while (!_done) {
		if (!get_visible ()) {
			_status = Gtk::RESPONSE_CLOSE;
			break;
		}
		// Blocks until there is something to handle, so waiting uses no processor time.
		gtk_main_iteration ();
		if (destroyed) {
			return Gtk::RESPONSE_CLOSE;
		}
	}
	_run_destroyed = outer;
	return _status;
}

void
SoundFileBrowser::on_show ()
{
	SorrelWindow::on_show ();
	reset_options ();
	start_metering ();
}

void
SoundFileBrowser::on_hide ()
{
	_preview.stop_audition ();
	SorrelWindow::on_hide ();
}

void
SoundFileChooser::on_hide ()
{
	SoundFileBrowser::on_hide ();
	// Unlike the base class, this window stops its timer when hidden; on_show() starts it again.
	stop_metering ();
	if (_session) {
		_session->audition ().cancel_audition ();
	}
}

SoundFileChooser::SoundFileChooser (std::string const& title, SORREL::Session* s)
	: SoundFileBrowser (title, s, false)
{
	_chooser.set_select_multiple (false);
	_found_list_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	/* choosing needs no session, importing does */
	_import_button->hide ();
	// run() calls show_all(), which would bring the hidden import button back without this.
	_import_button->set_no_show_all (true);
	_ok = Gtk::manage (new Gtk::Button (Gtk::Stock::OK));
	// OK stays enabled whatever is selected, because selection_changed() governs only the hidden
	// import button. Callers must therefore expect an empty name from get_filename() even after an
	// OK answer.
	_ok->signal_clicked ().connect ([this] { do_something (Gtk::RESPONSE_OK); });
	_button_box.pack_start (*_ok, false, false);
}

std::string
SoundFileChooser::get_filename ()
{
	std::vector<std::string> const files = get_paths ();
	if (files.empty () || !Glib::file_test (files.front (), Glib::FILE_TEST_EXISTS)) {
		return std::string ();
	}
	return files.front ();
}

// The translated text is also the key: get_mode() finds the mode by comparing the combo's text
// with these. The texts must differ from one another in every language, or two modes would be read
// as one.
std::string
importmode2string (Editing::ImportMode mode)
{
	switch (mode) {
	case Editing::ImportAsRegion:
		return _ ("to source list");
	case Editing::ImportToTrack:
		return _ ("to selected tracks");
	case Editing::ImportAsTrack:
		return _ ("as new tracks");
	case Editing::ImportAsTapeTrack:
		return _ ("as new tape tracks");
	}
	return _ ("as new tracks");
}

// The combos are filled with starting choices, the signals connected, and reset() then fits the
// chooser's filter to the selected tracks. What the combos offer for real files is decided later,
// in reset_options().
SoundFileOmega::SoundFileOmega (std::string const& title, SORREL::Session* s, uint32_t selected_audio_tracks,
				uint32_t selected_midi_tracks, bool persistent, Editing::ImportMode mode_hint)
	: SoundFileBrowser (title, s, persistent)
	, _options (1, 1, false)
	, _copy_to_session (_ ("Copy files to session"))
	, _tempo_map_button (_ ("Use MIDI Tempo Map (if defined)"))
	, _selected_audio_tracks (selected_audio_tracks)
	, _selected_midi_tracks (selected_midi_tracks)
{
	set_size_request (-1, 550);

	refill (_where_combo, { _ ("file timestamp"), _ ("edit point"), _ ("playhead"), _ ("session start") });
	// Replaces the first entry, which refill() selects by default. The signal is not connected
	// yet, so the pane is told of the position by the explicit call further down.
	_where_combo.set_active_text (_ ("session start"));
	instrument_combo_changed ();
	_instrument_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::instrument_combo_changed));

	auto bold = [] (char const* text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (string_compose ("<b>%1</b>", text));
		return l;
	};
	auto cell = [this] (Gtk::Widget& w, int col, int row) {
		_options.attach (w, col, col + 1, row, row + 1, Gtk::FILL, Gtk::SHRINK, 8, 0);
	};
	cell (*bold (_ ("Add files ...")), 0, 0);
	cell (_mode_combo, 0, 1);
	cell (*bold (_ ("Insert at")), 0, 3);
	cell (_where_combo, 0, 4);
	cell (*bold (_ ("Mapping")), 1, 0);
	cell (_mapping_combo, 1, 1);
	cell (*bold (_ ("Conversion quality")), 1, 3);
	cell (_src_combo, 1, 4);
	cell (*bold (_ ("MIDI Track Names")), 2, 0);
	cell (_track_name_combo, 2, 1);
	cell (_tempo_map_button, 2, 3);
	cell (*bold (_ ("Instrument")), 3, 0);
	cell (_instrument_combo, 3, 1);
	Gtk::Alignment* spacer = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 0, 0));
	spacer->set_size_request (2, 2);
	_options.attach (*spacer, 0, 3, 2, 3, Gtk::FILL, Gtk::SHRINK, 0, 8);
	spacer = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 0, 0));
	spacer->set_size_request (2, 2);
	_options.attach (*spacer, 2, 3, 0, 3, Gtk::EXPAND, Gtk::SHRINK, 0, 0);

	refill (_track_name_combo, { _ ("by track number"), _ ("by track name"), _ ("by instrument name") });
	_track_name_combo.set_active (0);
	refill (_mapping_combo, { _ ("one track per file") });
	_mapping_combo.set_active (0);
	_mapping_combo.set_sensitive (false);
	refill (_src_combo, { _ ("Best"), _ ("Good"), _ ("Quick"), _ ("Fast"), _ ("Fastest") });
	_src_combo.set_active (0);
	_src_combo.set_sensitive (false);

	_mode_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::reset_options_noret));
	_mapping_combo.signal_changed ().connect (sigc::mem_fun (*this, &SoundFileOmega::reset_options_noret));
	/* the pane auditions with the quality and at the position chosen */
	_src_combo.signal_changed ().connect ([this] { _preview.set_resample_quality (get_src_quality ()); });
	_where_combo.signal_changed ().connect ([this] { _preview.set_audition_position (get_position ()); });
	// The combos got their values before the signals were connected, so the pane is given the
	// first ones by hand.
	_preview.set_resample_quality (get_src_quality ());
	_preview.set_audition_position (get_position ());

	_copy_to_session.set_active (true);
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (_copy_to_session.get_child ())) {
		l->set_line_wrap (true);
		l->set_size_request (175, -1);
	}
	_copy_box.set_border_width (12);
	_copy_box.pack_start (_copy_to_session, false, false, 0);
	_options.attach (_copy_box, 3, 4, 4, 5, Gtk::FILL, Gtk::SHRINK, 8, 0);
	_vpacker.pack_start (_options, false, true);

	/* only a MIDI file has a tempo map to offer */
	_tempo_map_button.set_no_show_all (true);

	// Several wordings share one disposition, because the mapping combo speaks of tracks or
	// regions depending on the mode. The table must be filled before the mode combo below is,
	// since that combo's changed signal can run reset_options(). A wording added there needs an
	// entry here, or get_channel_disposition() logs an error and uses distinct files.
	_disposition_by_text[_ ("one track per file")] = Editing::ImportDistinctFiles;
	_disposition_by_text[_ ("one track per channel")] = Editing::ImportDistinctChannels;
	_disposition_by_text[_ ("merge files")] = Editing::ImportMergeFiles;
	_disposition_by_text[_ ("sequence files")] = Editing::ImportSerializeFiles;
	_disposition_by_text[_ ("one region per file")] = Editing::ImportDistinctFiles;
	_disposition_by_text[_ ("one region per channel")] = Editing::ImportDistinctChannels;
	_disposition_by_text[_ ("all files in one region")] = Editing::ImportMergeFiles;
	_disposition_by_text[_ ("all files in one track")] = Editing::ImportMergeFiles;

	refill (_mapping_combo, { _ ("one track per file"), _ ("one track per channel"), _ ("sequence files"),
				  _ ("all files in one region") });
	// Left without a choice, which reset_options() tests for before it asks for the disposition.
	// Its own refill() then picks the first mapping offered.
	_mapping_combo.set_active (-1);
	refill (_mode_combo,
		{ importmode2string (Editing::ImportAsTrack), importmode2string (Editing::ImportToTrack),
		  importmode2string (Editing::ImportAsRegion), importmode2string (Editing::ImportAsTapeTrack) });
	set_mode (mode_hint);
	reset (selected_audio_tracks, selected_midi_tracks);
}

// Replaces a combo's entries and keeps the old choice if it is still offered, otherwise takes the
// first. With "merge files" chosen, going from two files to one drops that entry and selects "one
// track per file". This emits the changed signal, which is why reset_options() sets _resetting
// around its calls.
void
SoundFileOmega::refill (Gtk::ComboBoxText& combo, std::vector<std::string> const& texts)
{
	Glib::ustring const was = combo.get_active_text ();
	combo.clear_items ();
	for (std::string const& t : texts) {
		combo.append_text (t);
	}
	if (!was.empty () && std::find (texts.begin (), texts.end (), was.raw ()) != texts.end ()) {
		combo.set_active_text (was);
	} else if (!texts.empty ()) {
		combo.set_active (0);
	}
}

void
SoundFileOmega::reset (uint32_t selected_audio_tracks, uint32_t selected_midi_tracks)
{
	_selected_audio_tracks = selected_audio_tracks;
	_selected_midi_tracks = selected_midi_tracks;
	/* what the editor's selection can take is what the chooser shows */
	Glib::ustring want = _ ("Audio and MIDI files");
	// Audio tracks alone show audio files, MIDI tracks alone MIDI files. With both kinds selected,
	// or neither, both are shown.
	if (selected_audio_tracks > 0 && selected_midi_tracks == 0) {
		want = _ ("Audio files");
	} else if (selected_midi_tracks > 0 && selected_audio_tracks == 0) {
		want = _ ("MIDI files");
	}
	/* by the toolkit's own calls: the filters' wrappers went with the
	 * browser's constructor */
	GtkFileChooser* fc = GTK_FILE_CHOOSER (_chooser.gobj ());
	GSList* filters = gtk_file_chooser_list_filters (fc);
	for (GSList* f = filters; f; f = f->next) {
		char const* name = gtk_file_filter_get_name (GTK_FILE_FILTER (f->data));
		// A filter already in use is not set again, so that the chooser has no change to report.
		if (name && want == name && gtk_file_chooser_get_filter (fc) != f->data) {
			gtk_file_chooser_set_filter (fc, GTK_FILE_FILTER (f->data));
		}
	}
	// Frees the list only; the filters belong to the chooser.
	g_slist_free (filters);
	// A hidden window needs no refresh here, as on_show() makes one.
	if (get_visible ()) {
		reset_options ();
	}
}

// Opens each file to learn what the import options depend on. True means that at least one file
// could not be used. The results add up over all the paths: one multichannel file, one foreign
// sample rate or one file without random access is enough to set its flag.
bool
SoundFileOmega::check_info (std::vector<std::string> const& paths, bool& same_length, bool& src_needed,
			    bool& multichannel, bool& must_copy)
{
	same_length = true;
	src_needed = false;
	multichannel = false;
	must_copy = false;
	bool err = false;
	SORREL::samplecnt_t first_length = 0;
	for (std::string const& path : paths) {
		SF_INFO info;
		std::string why;
		if (SNDFILE* sf = SORREL::AudioFileSource::open_for_reading (path, info, why)) {
			sf_close (sf);
			if (info.channels > 1) {
				multichannel = true;
			}
			/* a first file of no length is not compared */
			if (first_length == 0) {
				// The first length above zero becomes the measure. Lengths of 0, 48000 and 48000
				// count as the same, while 48000 and then 0 do not. MIDI files take no part in the
				// comparison.
				first_length = (SORREL::samplecnt_t) info.frames;
			} else if ((SORREL::samplecnt_t) info.frames != first_length) {
				same_length = false;
			}
			if (_session && (float) info.samplerate != (float) _session->sample_rate ()) {
				src_needed = true;
			}
			/* only a file read at any place can be played where it lies */
			if (!info.seekable) {
				must_copy = true;
			}
		} else if (SORREL::looks_like_smf (path)) {
			try {
				std::vector<Tessera::SMF::Track> const tracks =
					Tessera::SMF::read_tracks (path, SORREL::midi_import_limits ());
				// For MIDI, "multichannel" means that the file can be split: it has several
				// tracks, or one track whose messages use more than one channel.
				if (tracks.size () > 1) {
					multichannel = true;
				} else if (!tracks.empty ()) {
					std::set<int> channels;
					for (Tessera::SMF::MidiEvent const& ev : tracks.front ().events) {
						uint8_t const* b = ev.buffer ();
						if (b && ev.size () > 0 && b[0] >= 0x80 && b[0] < 0xf0) {
							channels.insert (b[0] & 0x0f);
						}
					}
					multichannel = multichannel || channels.size () > 1;
				}
			} catch (Tessera::SMF::Failed const&) {
				err = true;
			}
		} else {
			err = true;
		}
	}
	return err;
}

bool
SoundFileOmega::check_link_status (SORREL::Session const* session, std::vector<std::string> const& paths)
{
	if (!session) {
		return false;
	}
	std::string const folder =
		Glib::build_filename (SORREL::SessionDirectory (session->path ()).sound_path (), "linktest");
	if (::mkdir (folder.c_str (), 0744) != 0 && errno != EEXIST) {
		return false;
	}
	for (std::string const& path : paths) {
		char buf[1025];
		snprintf (buf, sizeof (buf), "%s/%s", folder.c_str (), Glib::path_get_basename (path).c_str ());
		if (Kiln::hard_link (path, buf)) {
			::unlink (buf);
		}
	}
	::rmdir (folder.c_str ());
	return true;
}

// Rebuilds the options to fit the chosen files, and returns false when there are none or one of
// them is unusable. The order matters: the old mapping helps decide the modes offered, and the
// mode then in force decides the new mappings.
bool
SoundFileOmega::reset_options ()
{
	// During an import the options must not change under it. The request is remembered, and
	// do_something() carries it out at the end.
	if (_import_in_progress) {
		_reset_after_import = true;
		return true;
	}
	std::vector<std::string> const paths = get_paths ();
	if (paths.empty ()) {
		_mapping_combo.set_sensitive (false);
		_mode_combo.set_sensitive (false);
		_where_combo.set_sensitive (false);
		_copy_to_session.set_active (true);
		_copy_to_session.set_sensitive (false);
		return false;
	}
	_mapping_combo.set_sensitive (true);
	_mode_combo.set_sensitive (true);
	_where_combo.set_sensitive (true);
	_copy_to_session.set_sensitive (false);

	bool const can_link = check_link_status (_session, paths);
	bool const selection_includes_midi = std::any_of (
		paths.begin (), paths.end (), [] (std::string const& p) { return SORREL::looks_like_smf (p); });

	bool same_length, src_needed, multichannel, must_copy;
	if (check_info (paths, same_length, src_needed, multichannel, must_copy)) {
		/* one message at a time, however often the choice changes meanwhile,
		 * and once for a choice: the chooser may report it again after the
		 * file is unselected */
		if (!_bad_file_told && paths != _bad_choice_told) {
			_bad_file_told = true;
			_bad_choice_told = paths;
			// Shown from idle time because this can run inside one of the chooser's signals, and
			// the message runs a main loop of its own.
			Glib::signal_idle ().connect (sigc::mem_fun (*this, &SoundFileOmega::bad_file_message),
						      Glib::PRIORITY_DEFAULT_IDLE);
		}
		return false;
	}
	_bad_choice_told.clear ();
	_tempo_map_button.set_visible (selection_includes_midi);

	std::vector<std::string> modes;
	GtkFileFilter* filter = gtk_file_chooser_get_filter (GTK_FILE_CHOOSER (_chooser.gobj ()));
	char const* filter_name = filter ? gtk_file_filter_get_name (filter) : nullptr;
	if (filter_name && std::string (filter_name) == _ ("Audio files")) {
		if (_selected_audio_tracks > 0 && !_mapping_combo.get_active_text ().empty ()) {
			switch (get_channel_disposition ()) {
			case Editing::ImportDistinctFiles:
				/* a file to each selected track */
				if (_selected_audio_tracks == paths.size ()) {
					modes.push_back (importmode2string (Editing::ImportToTrack));
				}
				break;
			case Editing::ImportDistinctChannels:
				break;
			default:
				modes.push_back (importmode2string (Editing::ImportToTrack));
				break;
			}
		}
	} else if (_selected_midi_tracks > 0) {
		modes.push_back (importmode2string (Editing::ImportToTrack));
	}
	modes.push_back (importmode2string (Editing::ImportAsTrack));
	modes.push_back (importmode2string (Editing::ImportAsRegion));
	// Refilling emits the combo's changed signal, which would come back through
	// reset_options_noret() and start this function again from within itself.
	_resetting = true;
	refill (_mode_combo, modes);
	_resetting = false;

	Editing::ImportMode const mode = get_mode ();
	// A region that goes only to the source list has no place on the timeline, so there is no
	// position to choose.
	_where_combo.set_sensitive (mode != Editing::ImportAsRegion);

	std::vector<std::string> mappings;
	if (mode == Editing::ImportAsRegion) {
		mappings.push_back (_ ("one region per file"));
		if (multichannel) {
			mappings.push_back (_ ("one region per channel"));
		}
		// Files can be combined side by side only when they last equally long, hence same_length
		// here and for tracks below. Placing them one after another needs just more than one file.
		if (paths.size () > 1 && same_length) {
			mappings.push_back (_ ("all files in one region"));
		}
	} else {
		mappings.push_back (_ ("one track per file"));
		if (multichannel) {
			mappings.push_back (_ ("one track per channel"));
		}
		if (paths.size () > 1) {
			if (mode != Editing::ImportAsTapeTrack) {
				mappings.push_back (_ ("sequence files"));
			}
			if (same_length) {
				mappings.push_back (_ ("all files in one track"));
				mappings.push_back (_ ("merge files"));
			}
		}
	}
	_resetting = true;
	refill (_mapping_combo, mappings);
	_resetting = false;

	_src_combo.set_sensitive (src_needed);

	// From here must_copy also covers the session's and the file type's demands. Where it holds,
	// the branches below both tick the copy box and lock it.
	if (must_copy || (_session && _session->state ().session_manager_controlled ()) || selection_includes_midi) {
		must_copy = true;
	}
	if (UIConfiguration::instance ().get_only_copy_imported_files ()) {
		if (can_link && !must_copy) {
			_copy_to_session.set_sensitive (true);
		} else {
			if (must_copy) {
				_copy_to_session.set_active (true);
			}
			_copy_to_session.set_sensitive (false);
		}
	} else {
		if (must_copy) {
			_copy_to_session.set_active (true);
		}
		_copy_to_session.set_sensitive (!must_copy);
	}
	return true;
}

void
SoundFileOmega::instrument_combo_changed ()
{
	if (_session) {
		_session->audition ().set_audition_instrument (_instrument_combo.selected_instrument ());
	}
}

void
SoundFileOmega::reset_options_noret ()
{
	if (!_resetting) {
		reset_options ();
	}
}

void
SoundFileOmega::selection_changed ()
{
	// The base decides on the preview and a first state of the button; the options checked below
	// may still turn the button off.
	SoundFileBrowser::selection_changed ();
	if (_resetting) {
		/* the unusable file was just unselected: nothing new is chosen */
		_import_button->set_sensitive (false);
		return;
	}
	// Before the window is shown there is no one to use the options, and on_show() sets them up.
	if (!get_visible ()) {
		return;
	}
	bool const ok = reset_options ();
	_import_button->set_sensitive (ok && _session && !get_paths ().empty ());
}

void
SoundFileOmega::on_show ()
{
	SoundFileBrowser::on_show ();
	// The base's on_show() has called reset_options() but dropped its result, which is needed here
	// for the button.
	bool const ok = reset_options ();
	_import_button->set_sensitive (ok && _session && !get_paths ().empty ());
}

// The idle callback set up by reset_options(). _bad_file_told stays set while the message is open,
// so that choices changed meanwhile do not queue another one. Returning false removes the
// callback.
bool
SoundFileOmega::bad_file_message ()
{
	Gtk::MessageDialog msg (
		*this, string_compose (_ ("One or more of the selected files\ncannot be used by %1"), PROGRAM_NAME),
		true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
	msg.hide ();
	/* the file the pane shows goes out of the choice; this is no new choice */
	std::vector<std::string> const files = get_paths ();
	// Unselecting makes the chooser report a change. With this set, selection_changed() only
	// disables the button and does not check the remaining files.
	_resetting = true;
	if (!files.empty ()) {
		_chooser.unselect_filename (files.front ());
	}
	/* nor is it taken again as a typed name */
	if (GtkWidget* e = location_entry (GTK_WIDGET (_chooser.gobj ()))) {
		gtk_entry_set_text (GTK_ENTRY (e), "");
	}
	_resetting = false;
	_bad_file_told = false;
	return false;
}

void
SoundFileOmega::set_mode (Editing::ImportMode m)
{
	_mode_combo.set_active_text (importmode2string (m));
}

// The reverse of set_mode(), going by the text because the entries and their order change with the
// selection. A text that matches no mode is logged and read as new tracks.
Editing::ImportMode
SoundFileOmega::get_mode () const
{
	Glib::ustring const t = const_cast<Gtk::ComboBoxText&> (_mode_combo).get_active_text ();
	for (Editing::ImportMode m :
	     { Editing::ImportAsRegion, Editing::ImportToTrack, Editing::ImportAsTrack, Editing::ImportAsTapeTrack }) {
		if (t == importmode2string (m)) {
			return m;
		}
	}
	Kiln::warning << string_compose (_ ("programming error: unknown import mode string %1"), t) << endmsg;
	return Editing::ImportAsTrack;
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
	if (t == _ ("playhead")) {
		return Editing::ImportAtPlayhead;
	}
	// Also the answer for a text not matched above, and the same choice the constructor starts
	// with.
	return Editing::ImportAtStart;
}

Editing::ImportDisposition
SoundFileOmega::get_channel_disposition () const
{
	Glib::ustring const t = const_cast<Gtk::ComboBoxText&> (_mapping_combo).get_active_text ();
	auto i = _disposition_by_text.find (t);
	if (i == _disposition_by_text.end ()) {
		Kiln::error << string_compose (_ ("programming error: %1 (%2)"),
					       "unknown string for import disposition", t)
			    << endmsg;
		return Editing::ImportDistinctFiles;
	}
	return i->second;
}

SORREL::SrcQuality
SoundFileOmega::get_src_quality () const
{
	Glib::ustring const t = const_cast<Gtk::ComboBoxText&> (_src_combo).get_active_text ();
	if (t == _ ("Best")) {
		return SORREL::SrcBest;
	}
	if (t == _ ("Good")) {
		return SORREL::SrcGood;
	}
	if (t == _ ("Quick")) {
		return SORREL::SrcQuick;
	}
	if (t == _ ("Fast")) {
		return SORREL::SrcFast;
	}
	return SORREL::SrcFastest;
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

// Records the answer, then acts on it: closing hides the window, and another answer imports or
// embeds the chosen files. The window stays open afterwards, so that more files can be imported.
void
SoundFileOmega::do_something (int response)
{
	SoundFileBrowser::do_something (response);
	if (response == Gtk::RESPONSE_CLOSE) {
		hide ();
		return;
	}
	EditorCommands* ed = EditorCommands::instance ();
	// The last test stops a second press from starting another import while the first is still in
	// its call.
	if (!_session || !ed || _import_in_progress) {
		return;
	}
	if (!SORREL_UI_UTILS::engine_is_running ()) {
		hide ();
		return;
	}
	std::vector<std::string> const paths = get_paths ();
	if (paths.empty ()) {
		return;
	}
	SORREL::samplepos_t pos = 0;
	switch (get_position ()) {
	case Editing::ImportAtTimestamp:
		// A negative position stands for "each file's own timestamp"; the other choices give one
		// position for the whole import.
		pos = -1;
		break;
	case Editing::ImportAtEditPoint:
		pos = ed->get_preferred_edit_position ();
		break;
	case Editing::ImportAtPlayhead:
		pos = _session->transport ().transport_sample ();
		break;
	case Editing::ImportAtStart:
		pos = _session->ranges ().current_start_sample ();
		break;
	}
	// Read into locals before the import starts, so that the values do not depend on the widgets
	// while it runs.
	Editing::ImportMode const mode = get_mode ();
	Editing::ImportDisposition const disposition = get_channel_disposition ();
	SORREL::SrcQuality const quality = get_src_quality ();
	_preview.stop_audition ();
	/* the editor's import takes the engine's other pointer kind */
	std::shared_ptr<SORREL::PluginInfo> const synth = _instrument_combo.selected_instrument ();
	// The deleter deletes nothing but holds a copy of synth. The object thus stays alive until the
	// last boost pointer goes, and is then released by the standard one, so it is not freed twice.
	boost::shared_ptr<SORREL::PluginInfo> const instrument =
		synth ? boost::shared_ptr<SORREL::PluginInfo> (synth.get (), [synth] (SORREL::PluginInfo*) {})
		      : boost::shared_ptr<SORREL::PluginInfo> ();
	_import_in_progress = true;
	if (_copy_to_session.get_active ()) {
		ed->do_import (paths, disposition, mode, quality, get_midi_track_name_source (),
			       get_use_smf_tempo_map () ? SORREL::SMFTempoUse : SORREL::SMFTempoIgnore, pos,
			       instrument);
	} else {
		// Embedding leaves the files where they are, so the conversion quality and the MIDI track
		// name and tempo choices are not passed on.
		ed->do_embed (paths, disposition, mode, pos, instrument);
	}
	_import_in_progress = false;
	if (_reset_after_import) {
		// Both flags are cleared before the call: with _import_in_progress still set,
		// reset_options() would only put itself off again.
		_reset_after_import = false;
		reset_options ();
	}
}

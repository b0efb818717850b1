/*
 * Shows a session's locations as editable rows: two fixed ones for the loop and punch ranges, and
 * one made for each other marker or range. An edit goes from a row's widget straight to its
 * Location, and the Location's signals refresh the row; the row's _update_depth keeps such a
 * refresh from being taken for another edit. LocationUI follows the session's list, rebuilding or
 * patching its rows, and wraps adding and removing in undoable commands. The rows' clocks share
 * one ClockGroup, which they have to leave before either side is destroyed.
 */
#include "editor/location_ui.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>

#include <glibmm/main.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/enumwriter.h"
#include "kiln/error.h"
#include "kiln/memento_command.h"
#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/editor_commands.h"
#include "transport/audio_clock.h"
#include "transport/clock_group.h"
#include "transport/main_clock.h"

using SORREL::Location;

namespace {

// Strictly less, as a sort needs: of two locations with the same start, neither counts as the
// earlier.
bool
by_start (Location const* a, Location const* b)
{
	return a->start () < b->start ();
}

/* local date and time */
std::string
date_text (time_t when)
{
	struct tm t;
	char buf[64];
	// strftime returns 0 when the text does not fit. Either failure gives an empty string, so the
	// row shows no date instead of a half-filled buffer.
	if (!localtime_r (&when, &t) || strftime (buf, sizeof buf, "%F %H:%M", &t) == 0) {
		return std::string ();
	}
	return buf;
}

} // namespace

// Builds and connects the widgets up front but attaches only the start box and the remove button;
// set_location attaches the rest to suit the kind of location. With a null location the row stays
// in that bare state until set_location gives it one.
LocationEditRow::LocationEditRow (SORREL::Session* s, Location* l)
	: _row_table (1, 6, false)
	, _start_box (false, 2)
	, _start_clock (new AudioClock ("locationstart", true, "", true, false, false, false, false))
	, _start_from_playhead_button (_ ("Use PH"))
	, _start_locate_button (_ ("Goto"))
	, _end_box (false, 2)
	, _end_clock (new AudioClock ("locationend", true, "", true, false, false, false, false))
	, _end_from_playhead_button (_ ("Use PH"))
	, _end_locate_button (_ ("Goto"))
	, _length_clock (new AudioClock ("locationlength", true, "", true, false, true, false, false))
	, _cd_button (_ ("CD"))
	, _hide_button (_ ("Hide"))
	, _lock_button (_ ("Lock"))
	, _glue_button (_ ("Glue"))
	, _remove_button (_ ("Remove"))
	, _cd_details_box (false, 4)
	, _isrc_label ("ISRC:")
	, _performer_label (_ ("Performer:"))
	, _composer_label (_ ("Composer:"))
	, _scms_label ("SCMS")
	, _preemph_label (_ ("Pre-Emphasis"))
{
	_name_label.set_alignment (0, 0.5);
	_name_label.set_name ("LocationEditNameLabel");
	_name_entry.set_name ("LocationEditNameEntry");
	_cd_button.set_name ("LocationEditCdButton");
	_hide_button.set_name ("LocationEditHideButton");
	_lock_button.set_name ("LocationEditLockButton");
	_glue_button.set_name ("LocationEditGlueButton");
	_date_label.set_name ("LocationDateLabel");
	/* the pointer's crossing is of no interest to the button */
	_remove_button.set_events (_remove_button.get_events () & ~(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));

	_start_box.pack_start (_start_locate_button, false, false);
	_start_box.pack_start (*_start_clock, false, false);
	_start_box.pack_start (_start_from_playhead_button, false, false);
	_end_box.pack_start (_end_locate_button, false, false);
	_end_box.pack_start (*_end_clock, false, false);
	_end_box.pack_start (_end_from_playhead_button, false, false);

	/* the CD track details line, shown for CD ranges only */
	_isrc_entry.set_size_request (112, -1);
	_isrc_entry.set_max_length (12);
	_isrc_entry.set_editable (true);
	_performer_entry.set_size_request (100, -1);
	_composer_entry.set_size_request (100, -1);
	for (Gtk::Label* n : { &_isrc_label, &_performer_label, &_composer_label }) {
		n->set_name ("LocationEditNumberLabel");
	}
	for (Gtk::Entry* e : { &_isrc_entry, &_performer_entry, &_composer_entry }) {
		e->set_name ("LocationEditNameEntry");
	}
	_scms_button.set_name ("LocationEditCdButton");
	_preemph_button.set_name ("LocationEditCdButton");
	Gtk::HBox* front = Gtk::manage (new Gtk::HBox);
	front->set_size_request (20, -1);
	Gtk::HBox* middle = Gtk::manage (new Gtk::HBox);
	middle->set_size_request (20, -1);
	_cd_details_box.pack_start (*front, false, false);
	_cd_details_box.pack_start (_isrc_label, false, false);
	_cd_details_box.pack_start (_isrc_entry, false, false);
	_cd_details_box.pack_start (_performer_label, false, false);
	_cd_details_box.pack_start (_performer_entry, true, true);
	_cd_details_box.pack_start (_composer_label, false, false);
	_cd_details_box.pack_start (_composer_entry, true, true);
	_cd_details_box.pack_start (*middle, false, false);
	_cd_details_box.pack_start (_scms_label, false, false);
	_cd_details_box.pack_start (_scms_button, false, false);
	_cd_details_box.pack_start (_preemph_label, false, false);
	_cd_details_box.pack_start (_preemph_button, false, false);

	_start_from_playhead_button.signal_clicked.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::to_playhead_button_pressed), StartPart));
	_start_locate_button.signal_clicked.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_button_pressed), StartPart));
	_start_clock->ValueEdited.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), StartPart));
	// The false connects ahead of the clock's own handler, so a middle click that locate_to_clock
	// takes never reaches the clock, while other clicks go on to it.
	_start_clock->signal_button_press_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_to_clock), _start_clock.get ()), false);
	_end_from_playhead_button.signal_clicked.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::to_playhead_button_pressed), EndPart));
	_end_locate_button.signal_clicked.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_button_pressed), EndPart));
	_end_clock->ValueEdited.connect (sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), EndPart));
	_end_clock->signal_button_press_event ().connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::locate_to_clock), _end_clock.get ()), false);
	_length_clock->ValueEdited.connect (
		sigc::bind (sigc::mem_fun (*this, &LocationEditRow::clock_changed), LengthPart));
	_cd_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::cd_toggled));
	_hide_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::hide_toggled));
	_lock_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::lock_toggled));
	_glue_button.signal_toggled ().connect (sigc::mem_fun (*this, &LocationEditRow::glue_toggled));
	// Only asks for the removal. The location is read at the click, not when connecting, as a row
	// can be given another one or none.
	_remove_button.signal_clicked ().connect ([this] () {
		if (_location) {
			removal_requested (_location);
		}
	});
	_isrc_entry.signal_changed ().connect ([this] () { cd_info_entry_changed (_isrc_entry, "isrc"); });
	_performer_entry.signal_changed ().connect (
		[this] () { cd_info_entry_changed (_performer_entry, "performer"); });
	_composer_entry.signal_changed ().connect ([this] () { cd_info_entry_changed (_composer_entry, "composer"); });
	_scms_button.signal_toggled ().connect ([this] () { cd_info_toggled (_scms_button, "scms"); });
	_preemph_button.signal_toggled ().connect ([this] () { cd_info_toggled (_preemph_button, "preemph"); });

	// Comes before set_location, which asks cd_allowed; without a session that answers no and the
	// CD button would stay greyed out.
	set_session (s);

	_row_table.attach (_start_box, 0, 1, 0, 1, Gtk::FILL, Gtk::AttachOptions (0), 4, 0);
	// The column lies beyond the six the table was made with; a GTK table grows to hold what is
	// attached.
	_row_table.attach (_remove_button, 8, 9, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 4, 1);
	/* shown once the row knows its location can go: a fixed row without
	 * one has nothing to remove */
	_remove_button.set_no_show_all (true);
	pack_start (_row_table, true, true);

	set_location (l);
	// set_location filled the CD button with the handlers held off, so the handler is run once by
	// hand to bring flag and details line in step. A location flagged CD that starts at or before
	// the session's start loses the flag here, with the error message.
	cd_toggled ();
}

// The connections go first, so no signal of the location reaches a row being taken apart. The
// clocks then leave the group, which may live on with the clocks of other rows.
LocationEditRow::~LocationEditRow ()
{
	_connections.drop_connections ();
	leave_clock_group ();
}

// A null session is kept by the base class but not handed on to the clocks.
void
LocationEditRow::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (s) {
		for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
			c->set_session (s);
		}
	}
}

// Leaving the old group first keeps the row's clocks in one group at a time. The row holds a bare
// pointer to the group, so the group has to stay alive until leave_clock_group or the row's
// destructor has run.
void
LocationEditRow::set_clock_group (ClockGroup& g)
{
	leave_clock_group ();
	_clock_group = &g;
	for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
		g.add (*c);
	}
}

// May be called more than once: the pointer is cleared, and a second call, such as the
// destructor's after an explicit one, does nothing.
void
LocationEditRow::leave_clock_group ()
{
	if (!_clock_group) {
		return;
	}
	for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
		_clock_group->remove (*c);
	}
	_clock_group = nullptr;
}

/* a CD marker cannot sit at (or before) the start of the session */
bool
LocationEditRow::cd_allowed () const
{
	return _location && _session && _location->start () != _session->ranges ().current_start_sample ();
}

// Switches the row to another location, and can be called again and again on the fixed rows. The
// old location's signals are dropped first, the widgets are filled with _update_depth raised, and
// the new signals are connected last. Null only detaches: the widgets keep what they showed, and
// the handlers that would write to a location return early.
void
LocationEditRow::set_location (Location* l)
{
	if (_location) {
		_connections.drop_connections ();
	}
	_location = l;
	if (!l) {
		return;
	}
	// Filling a widget fires the same signal as the user's click or typing. With the depth above 0
	// the handlers return at once; otherwise setting the lock button for a locked location would
	// run lock_toggled and unlock it.
	++_update_depth;

	// A widget can have only one parent, so it is attached the first time and merely refilled
	// afterwards. The other get_parent tests below serve the same end.
	if (!_hide_button.get_parent ()) {
		_row_table.attach (_hide_button, 5, 6, 0, 1, Gtk::FILL, Gtk::FILL, 4, 0);
		_row_table.attach (_lock_button, 6, 7, 0, 1, Gtk::FILL, Gtk::FILL, 4, 0);
		_row_table.attach (_glue_button, 7, 8, 0, 1, Gtk::FILL, Gtk::FILL, 4, 0);
		_row_table.attach (_date_label, 9, 10, 0, 1, Gtk::FILL, Gtk::FILL, 4, 0);
	}
	/* of the location shown: a fixed row is given the loop or punch range
	 * of each session */
	_date_label.set_text (date_text (l->timestamp ()));
	_hide_button.set_active (l->is_hidden ());
	_lock_button.set_active (l->locked ());
	_glue_button.set_active (l->position_lock_style () == SORREL::MusicTime);
	/* a row set after the list was shown shows what it attaches itself */
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &_hide_button, &_lock_button, &_glue_button, &_date_label }) {
		w->show ();
	}

	// The loop and punch ranges get a plain label for their name, and neither a CD button nor a
	// way to remove them.
	if (l->is_auto_loop () || l->is_auto_punch ()) {
		_name_label.set_text (l->name ());
		_name_label.set_size_request (80, -1);
		/* not even when the list shows all its widgets */
		_remove_button.hide ();
		if (!_name_label.get_parent ()) {
			_row_table.attach (_name_label, 2, 3, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 0);
		}
		_name_label.show ();
	} else {
		_name_entry.set_text (l->name ());
		_name_entry.set_size_request (100, -1);
		_name_entry.set_editable (true);
		// Without this, each further set_location would add one more handler, and a single
		// keystroke would set the name several times.
		_name_connection.disconnect ();
		_name_connection = _name_entry.signal_changed ().connect (
			sigc::mem_fun (*this, &LocationEditRow::name_entry_changed));
		if (!_name_entry.get_parent ()) {
			_row_table.attach (_name_entry, 2, 3, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 0);
		}
		_name_entry.show ();
		if (!_cd_button.get_parent ()) {
			_row_table.attach (_cd_button, 4, 5, 0, 1, Gtk::FILL, Gtk::AttachOptions (0), 4, 0);
		}
		// do_location_remove turns the session range down as well; greying the button out shows
		// that beforehand.
		if (l->is_session_range ()) {
			_remove_button.set_sensitive (false);
		}
		_remove_button.show ();
		_cd_button.set_active (l->is_cd_marker ());
		_cd_button.show ();
		_cd_button.set_sensitive (cd_allowed ());
	}

	_start_clock->set (l->start (), true);

	// A marker is a single position, so the end box, with the end and length clocks in it, is not
	// attached for it.
	if (l->is_mark ()) {
		_start_clock->set_tooltip_text (_ ("Position - middle click to locate here"));
		_start_from_playhead_button.set_tooltip_text (_ ("Set marker time from playhead location"));
		_remove_button.set_tooltip_text (_ ("Remove this marker"));
		_end_clock->hide ();
		_length_clock->hide ();
	} else {
		if (!_end_box.get_parent ()) {
			_row_table.attach (_end_box, 1, 2, 0, 1, Gtk::FILL, Gtk::AttachOptions (0), 4, 0);
		}
		if (!_length_clock->get_parent ()) {
			_end_box.pack_start (*_length_clock, false, false, 4);
		}
		_end_clock->set (l->end (), true);
		_length_clock->set (l->length (), true);
		_end_clock->show ();
		_length_clock->show ();
		_end_box.show_all ();
		if (l->is_cd_marker ()) {
			show_cd_track_details ();
		}
		_start_clock->set_tooltip_text (_ ("Start time - middle click to locate here"));
		_end_clock->set_tooltip_text (_ ("End time - middle click to locate here"));
		_length_clock->set_tooltip_text (_ ("Length"));
		_start_from_playhead_button.set_tooltip_text (_ ("Set range start from playhead location"));
		_end_from_playhead_button.set_tooltip_text (_ ("Set range end from playhead location"));
		_remove_button.set_tooltip_text (_ ("Remove this range"));
	}

	set_clock_editable_status ();
	--_update_depth;

	// Connected only now, with the widgets already showing the location. They all go into
	// _connections, so one drop_connections call cuts the row off from its location.
	Guikit::UI* gui = Guikit::UI::instance ();
	l->name_changed.connect (
		_connections, invalidator (*this), [this] () { name_changed (); }, gui);
	l->start_changed.connect (
		_connections, invalidator (*this), [this] () { start_changed (); }, gui);
	l->end_changed.connect (
		_connections, invalidator (*this), [this] () { end_changed (); }, gui);
	l->changed.connect (
		_connections, invalidator (*this), [this] () { location_changed (); }, gui);
	l->flags_changed.connect (
		_connections, invalidator (*this), [this] () { flags_changed (); }, gui);
	l->lock_changed.connect (
		_connections, invalidator (*this), [this] () { lock_changed (); }, gui);
	l->position_lock_style_changed.connect (
		_connections, invalidator (*this), [this] () { position_lock_style_changed (); }, gui);
}

// Without a location, or with a locked one, all three clocks are read-only. Has to run again
// whenever the lock or the location changes.
void
LocationEditRow::set_clock_editable_status ()
{
	bool const yn = _location && !_location->locked ();
	for (AudioClock* c : { _start_clock.get (), _end_clock.get (), _length_clock.get () }) {
		c->set_editable (yn);
	}
}

// Needs a location. Only keys found in cd_info are filled in; a widget whose key is missing keeps
// what it had. For the two check buttons the presence of the key is what counts, and its value is
// not read.
void
LocationEditRow::show_cd_track_details ()
{
	std::map<std::string, std::string> const& info = _location->cd_info;
	struct {
		char const* key;
		Gtk::Entry* entry;
	} const entries[] = { { "isrc", &_isrc_entry },
			      { "performer", &_performer_entry },
			      { "composer", &_composer_entry } };
	for (auto const& e : entries) {
		auto i = info.find (e.key);
		if (i != info.end ()) {
			e.entry->set_text (i->second);
		}
	}
	if (info.count ("scms")) {
		_scms_button.set_active (true);
	}
	if (info.count ("preemph")) {
		_preemph_button.set_active (true);
	}
	if (!_cd_details_box.get_parent ()) {
		_row_table.attach (_cd_details_box, 0, 7, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 0);
	}
	_cd_details_box.show_all ();
}

// An emptied entry erases its key instead of storing an empty text, so a key in cd_info means that
// something was entered. The map is written at each change of the text, with no undo command
// around it.
void
LocationEditRow::cd_info_entry_changed (Gtk::Entry& e, char const* key)
{
	if (_update_depth || !_location) {
		return;
	}
	if (e.get_text ().empty ()) {
		_location->cd_info.erase (key);
	} else {
		_location->cd_info[key] = e.get_text ();
	}
}

// The presence of the key is the state, matching show_cd_track_details: ticking stores "on",
// unticking takes the key out.
void
LocationEditRow::cd_info_toggled (Gtk::CheckButton& b, char const* key)
{
	if (_update_depth || !_location) {
		return;
	}
	if (b.get_active ()) {
		_location->cd_info[key] = "on";
	} else {
		_location->cd_info.erase (key);
	}
}

void
LocationEditRow::name_entry_changed ()
{
	if (_update_depth || !_location) {
		return;
	}
	_location->set_name (_name_entry.get_text ());
}

// Needs a location, which the callers check. Any part other than StartPart moves the end, so a
// length has to be turned into an end position before it gets here. Without an editor the grid
// divisions are 0.
void
LocationEditRow::set_part (LocationPart part, SORREL::samplepos_t where)
{
	PublicEditor* ed = PublicEditor::instance ();
	int32_t const divisions = ed ? ed->get_grid_music_divisions (0) : 0;
	if (part == StartPart) {
		_location->set_start (where, false, true, divisions);
		return;
	}
	_location->set_end (where, false, true, divisions);
	/* the user set the session's end: the engine no longer moves it */
	if (_location->is_session_range () && _session) {
		_session->ranges ().set_session_range_is_free (false);
	}
}

// Carries a time typed into one of the clocks over to the location. Refreshes made by the row
// itself are held off by the depth.
void
LocationEditRow::clock_changed (LocationPart part)
{
	if (_update_depth || !_location) {
		return;
	}
	switch (part) {
	case StartPart:
		set_part (StartPart, _start_clock->current_time ());
		break;
	case EndPart:
		set_part (EndPart, _end_clock->current_time ());
		break;
	case LengthPart:
		// A length moves the end and leaves the start alone: with the start at 48000 and a length
		// of 96000 typed in, the end is set to 144000.
		set_part (EndPart, _location->start () + _length_clock->current_duration (_location->start ()));
		break;
	}
	/* a refused edit shows the location as it stays */
	location_changed ();
}

// The playhead is a position and cannot stand for a length, hence the test for LengthPart. The
// clocks are not touched here; they follow through the location's signals.
void
LocationEditRow::to_playhead_button_pressed (LocationPart part)
{
	if (!_location || !_session || part == LengthPart) {
		return;
	}
	set_part (part, _session->transport ().transport_sample ());
}

// Goes to the time the clock shows and does not ask the location, so a session is all it needs.
void
LocationEditRow::locate_button_pressed (LocationPart part)
{
	if (!_session || part == LengthPart) {
		return;
	}
	AudioClock* c = part == StartPart ? _start_clock.get () : _end_clock.get ();
	_session->transport ().request_locate (c->current_time (), SORREL::RollIfAppropriate, SORREL::TRS_UI);
}

// True tells GTK that the click is used up; anything but a middle click gets false and is left to
// the clock.
bool
LocationEditRow::locate_to_clock (GdkEventButton* ev, AudioClock* clock)
{
	if (!_session || !Guikit::Keyboard::is_button2_event (ev)) {
		return false;
	}
	_session->transport ().request_locate (clock->current_time (), SORREL::RollIfAppropriate, SORREL::TRS_UI);
	return true;
}

// Carries the CD button over to the location and shows or removes the details line. When the user
// ticks it for a location at the session's start, the button is unticked again, which calls this
// method a second time from within; that inner call clears the flag and the outer one returns.
void
LocationEditRow::cd_toggled ()
{
	if (_update_depth || !_location) {
		return;
	}
	if (_cd_button.get_active () && _session &&
	    _location->start () <= _session->ranges ().current_start_sample ()) {
		Kiln::error << _ ("You cannot put a CD marker at the start of the session") << endmsg;
		/* toggles again, and that run clears the flag */
		_cd_button.set_active (false);
		return;
	}
	// From here on the location is asked and not the button, so the details line follows the flag
	// the location really holds.
	_location->set_cd (_cd_button.get_active (), this);
	if (_location->is_cd_marker ()) {
		show_cd_track_details ();
	} else if (_cd_details_box.get_parent ()) {
		// The box is a member of the row and is only taken out of the table, not destroyed, so
		// ticking CD again can attach it once more.
		_row_table.remove (_cd_details_box);
		relayout_requested ();
	}
}

void
LocationEditRow::hide_toggled ()
{
	if (!_update_depth && _location) {
		_location->set_hidden (_hide_button.get_active (), this);
	}
}

void
LocationEditRow::lock_toggled ()
{
	if (_update_depth || !_location) {
		return;
	}
	/* the location's state decides, whatever the button shows */
	_location->locked () ? _location->unlock () : _location->lock ();
}

// Flips the location's own style, not reading the button: AudioTime becomes MusicTime, and any
// other style becomes AudioTime.
void
LocationEditRow::glue_toggled ()
{
	if (_update_depth || !_location) {
		return;
	}
	_location->set_position_lock_style (_location->position_lock_style () != SORREL::AudioTime ? SORREL::AudioTime
												   : SORREL::MusicTime);
}

// Sets both the entry and the label, as which of them is on show depends on the kind of location.
// While the user types, the entry already holds the new name and is left alone.
void
LocationEditRow::name_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	if (_name_entry.get_text () != _location->name ()) {
		_name_entry.set_text (_location->name ());
	}
	_name_label.set_text (_location->name ());
	--_update_depth;
}

// Whether a CD marker is allowed depends on the start, so the CD button is greyed out or freed
// along with each move.
void
LocationEditRow::start_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_start_clock->set (_location->start ());
	_cd_button.set_sensitive (cd_allowed ());
	--_update_depth;
}

// The length is worked out from the end, so both clocks are set together.
void
LocationEditRow::end_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_end_clock->set (_location->end ());
	_length_clock->set (_location->length ());
	--_update_depth;
}

// Runs on the location's changed signal and also straight from clock_changed, where it overwrites
// the typed time with what the location made of it.
void
LocationEditRow::location_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_start_clock->set (_location->start ());
	_end_clock->set (_location->end ());
	_length_clock->set (_location->length ());
	set_clock_editable_status ();
	--_update_depth;
}

void
LocationEditRow::flags_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_cd_button.set_active (_location->is_cd_marker ());
	_hide_button.set_active (_location->is_hidden ());
	_glue_button.set_active (_location->position_lock_style () == SORREL::MusicTime);
	--_update_depth;
}

// Besides the button, the lock decides whether the clocks can be edited.
void
LocationEditRow::lock_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_lock_button.set_active (_location->locked ());
	set_clock_editable_status ();
	--_update_depth;
}

void
LocationEditRow::position_lock_style_changed ()
{
	if (!_location) {
		return;
	}
	++_update_depth;
	_glue_button.set_active (_location->position_lock_style () == SORREL::MusicTime);
	--_update_depth;
}

// The fixed rows join the clock group right away, the others as add_row makes them. The rows are
// not filled here: that waits for a session and for the widget to be mapped.
LocationUI::LocationUI (std::string const& state_node_name)
	: _add_marker_button (_ ("New Marker"))
	, _add_range_button (_ ("New Range"))
	, _clock_group (new ClockGroup)
	, _state_node_name (state_node_name)
{
	_loop_row.set_clock_group (*_clock_group);
	_punch_row.set_clock_group (*_clock_group);
	auto heading = [] (char const* markup) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (markup);
		l->set_alignment (0, 0.5);
		return l;
	};
	auto spaced_table = [] (int rows) {
		Gtk::Table* t = Gtk::manage (new Gtk::Table (rows, 2));
		t->set_row_spacings (2);
		t->set_col_spacings (2);
		t->set_col_spacing (0, 32);
		return t;
	};
	Gtk::AttachOptions const both = Gtk::EXPAND | Gtk::FILL;

	_fixed_rows_box.set_border_width (6);
	_fixed_rows_box.pack_start (_loop_row, false, false);
	_fixed_rows_box.pack_start (_punch_row, false, false);
	Gtk::Table* fixed = spaced_table (2);
	fixed->attach (*heading (_ ("<b>Loop/Punch Ranges</b>")), 0, 2, 0, 1, both, both);
	fixed->attach (_fixed_rows_box, 1, 2, 1, 2, both, both);

	/* markers above, ranges below, each section scrolled */
	struct Section {
		char const* title;
		Gtk::VBox* frame;
		Gtk::ScrolledWindow* scroller;
		char const* scroller_name;
		Gtk::VBox* rows;
		char const* rows_name;
	} const sections[] = {
		{ _ ("<b>Markers (Including CD Index)</b>"), &_marker_frame_box, &_marker_scroller,
		  "LocationLocRowsScroller", &_marker_rows, "LocationLocRows" },
		{ _ ("<b>Ranges (Including CD Track Ranges)</b>"), &_range_frame_box, &_range_scroller,
		  "LocationRangeRowsScroller", &_range_rows, "LocationRangeRows" },
	};
	for (Section const& sec : sections) {
		sec.rows->set_name (sec.rows_name);
		sec.scroller->set_name (sec.scroller_name);
		sec.scroller->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
		sec.scroller->set_size_request (-1, 130);
		sec.scroller->add (*sec.rows);
		sec.frame->set_spacing (5);
		sec.frame->set_border_width (5);
		sec.frame->set_name ("LocationFrameBox");
		sec.frame->pack_start (*sec.scroller, true, true);
		Gtk::Table* t = spaced_table (3);
		t->attach (*Gtk::manage (new Gtk::Label), 0, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
		t->attach (*heading (sec.title), 0, 2, 1, 2, both, Gtk::SHRINK);
		t->attach (*sec.frame, 0, 2, 2, 3, both, both);
		_pane.add (*t);
	}

	_add_marker_button.set_name ("LocationAddLocationButton");
	_add_range_button.set_name ("LocationAddRangeButton");
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox);
	buttons->pack_start (_add_marker_button, true, true);
	buttons->pack_start (_add_range_button, true, true);

	Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
	box->pack_start (*fixed, false, false);
	box->pack_start (_pane, true, true);
	box->pack_start (*buttons, false, false);
	pack_start (*box, true, true);
	_add_marker_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_location));
	_add_range_button.signal_clicked ().connect (sigc::mem_fun (*this, &LocationUI::add_new_range));
	show_all ();
	// refresh_location_list does nothing while the widget is unmapped, so what changed meanwhile
	// is caught up with here.
	signal_map ().connect (sigc::mem_fun (*this, &LocationUI::refresh_location_list));
}

LocationUI::~LocationUI ()
{
	/* every clock leaves the group before it goes */
	clear_rows ();
	// The fixed rows are members and are destroyed after this body, when the group is already
	// gone. Leaving now clears their pointer to it, so their own destructors do not touch it.
	_loop_row.leave_clock_group ();
	_punch_row.leave_clock_group ();
	_clock_group.reset ();
}

AudioClock::Mode
LocationUI::current_clock_mode () const
{
	return _clock_group->clock_mode ();
}

// The node is newly allocated and handed over by reference; nothing here keeps or deletes it, so
// that falls to the caller.
XMLNode&
LocationUI::get_state () const
{
	XMLNode* node = new XMLNode (_state_node_name);
	node->set_property ("clock-mode", Kiln::EnumWriter::instance ().write (_clock_group->clock_mode ()));
	return *node;
}

// Returns 0 once a mode is taken, and -1 for a node of another name, a missing property or a value
// that is no known mode; nothing is changed in those cases. A mode taken is remembered, and
// clock_mode_from_session_instant_xml then prefers it to all other sources.
int
LocationUI::set_state (XMLNode const& node)
{
	std::string mode;
	if (node.name () != _state_node_name || !node.get_property ("clock-mode", mode)) {
		return -1;
	}
	/* a damaged name leaves the mode as it is */
	int m;
	try {
		m = (int) Kiln::EnumWriter::instance ().read<AudioClock::Mode> (mode);
	} catch (Kiln::unknown_enumeration const&) {
		return -1;
	}
	// The test relies on Timecode being the first and Samples the last of the modes.
	if (m < AudioClock::Timecode || m > AudioClock::Samples) {
		return -1;
	}
	_clock_mode = (AudioClock::Mode) m;
	_clock_mode_known = true;
	_clock_group->set_clock_mode (_clock_mode);
	return 0;
}

// Tries in turn the mode already known, the one saved with the session, the main clock's and
// finally the group's own. Only a saved mode is remembered, by way of set_state; one from the main
// clock or the group is looked up afresh at the next call.
AudioClock::Mode
LocationUI::clock_mode_from_session_instant_xml ()
{
	if (_clock_mode_known) {
		return _clock_mode;
	}
	if (_session) {
		if (XMLNode* node = _session->state ().instant_xml (_state_node_name)) {
			if (set_state (*node) == 0) {
				return _clock_mode;
			}
		}
	}
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		if (MainClock* c = ui->primary_clock_ptr ()) {
			return c->mode ();
		}
	}
	return _clock_group->clock_mode ();
}

void
LocationUI::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	// Dropped even when a new session follows, so the list never listens to two sessions at once.
	_list_connections.drop_connections ();
	if (_session) {
		Guikit::UI* gui = Guikit::UI::instance ();
		SORREL::Locations* ls = _session->locations ();
		ls->added.connect (
			_list_connections, invalidator (*this), [this] (Location* l) { location_added (l); }, gui);
		ls->removed.connect (
			_list_connections, invalidator (*this), [this] (Location* l) { location_removed (l); }, gui);
		ls->changed.connect (
			_list_connections, invalidator (*this), [this] () { refresh_location_list (); }, gui);
		_clock_group->set_clock_mode (clock_mode_from_session_instant_xml ());
	} else {
		// Forgotten, so that the next session is asked for its own saved mode.
		_clock_mode_known = false;
	}
	// The fixed rows get the session before the refresh, which may hand them that session's loop
	// and punch ranges.
	_loop_row.set_session (s);
	_punch_row.set_session (s);
	refresh_location_list ();
}

// Lets go of everything that points into the session: the signals first, so no new row is made
// halfway, then the rows with their bare Location pointers, then the fixed rows' locations. The
// base class is told last.
void
LocationUI::session_going_away ()
{
	_list_connections.drop_connections ();
	clear_rows ();
	_loop_row.set_location (nullptr);
	_punch_row.set_location (nullptr);
	_loop_row.set_session (nullptr);
	_punch_row.set_session (nullptr);
	_pending_marker = nullptr;
	_clock_mode_known = false;
	SessionHandlePtr::session_going_away ();
}

// get_children gives a list of its own, so rows can be taken out while it is walked. The rows come
// from a plain new without Gtk::manage, so removing one does not free it and the delete is needed.
void
LocationUI::clear_rows ()
{
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			box->remove (*w);
			delete w;
		}
	}
}

// Looks through the marker and range boxes only; for the loop or punch range, kept in the fixed
// rows, it returns null.
LocationEditRow*
LocationUI::row_of (Location* l)
{
	for (Gtk::VBox* box : { &_marker_rows, &_range_rows }) {
		for (Gtk::Widget* w : box->get_children ()) {
			LocationEditRow* r = dynamic_cast<LocationEditRow*> (w);
			if (r && r->location () == l) {
				return r;
			}
		}
	}
	return nullptr;
}

// Makes a row and wires it to the list, but does not pack it: the caller has to put it into one of
// the two boxes, where clear_rows or location_removed will find and delete it.
LocationEditRow*
LocationUI::add_row (Location* l)
{
	LocationEditRow* r = new LocationEditRow (_session, l);
	r->set_clock_group (*_clock_group);
	r->removal_requested.connect (sigc::mem_fun (*this, &LocationUI::location_remove_requested));
	/* a CD details line gone from a row: the ranges' rows lay out again */
	r->relayout_requested.connect ([this] () {
		_range_rows.hide ();
		_range_rows.show ();
	});
	return r;
}

/* every row again, from the session's list, by start */
void
LocationUI::refresh_location_list ()
{
	if (!get_mapped ()) {
		return;
	}
	clear_rows ();
	if (!_session) {
		return;
	}
	// A copy, so that sorting it leaves the order of the session's own list as it is.
	SORREL::Locations::LocationList list = _session->locations ()->list ();
	list.sort (by_start);
	for (Location* l : list) {
		// Tested before the general case, or the punch and loop ranges would be given a second,
		// removable row among the others.
		if (l->is_auto_punch ()) {
			_punch_row.set_location (l);
		} else if (l->is_auto_loop ()) {
			_loop_row.set_location (l);
		} else {
			(l->is_mark () ? _marker_rows : _range_rows).pack_start (*add_row (l), true, false);
		}
	}
	_marker_rows.show_all ();
	_range_rows.show_all ();
}

// Adds a single row without rebuilding the list. A punch or loop range goes to its fixed row; a
// location that is neither a mark nor a range marker gets no row.
void
LocationUI::location_added (Location* l)
{
	if (l->is_auto_punch ()) {
		_punch_row.set_location (l);
		return;
	}
	if (l->is_auto_loop ()) {
		_loop_row.set_location (l);
		return;
	}
	if (!l->is_mark () && !l->is_range_marker ()) {
		return;
	}
	SORREL::Locations::LocationList list = _session->locations ()->list ();
	list.sort (by_start);
	// A location that is not in the session's list gets no row.
	if (std::find (list.begin (), list.end (), l) == list.end ()) {
		return;
	}
	/* among the rows of its own kind, in the order of their starts */
	Gtk::VBox& box = l->is_range_marker () ? _range_rows : _marker_rows;
	int at = 0;
	for (Location* other : list) {
		if (other == l) {
			break;
		}
		if (other->flags () == l->flags ()) {
			++at;
		}
	}
	LocationEditRow* r = add_row (l);
	box.pack_start (*r, true, false);
	box.reorder_child (*r, at);
	box.show_all ();
	// Set by add_new_location when new markers are to be named. It is cleared on first use, so the
	// name entry takes the focus just once.
	if (l == _pending_marker) {
		_pending_marker = nullptr;
		r->focus_name ();
	}
}

// The fixed rows are only emptied and stay in place; any other row is taken out of its box and
// deleted. A location without a row is passed over.
void
LocationUI::location_removed (Location* l)
{
	if (l->is_auto_punch ()) {
		_punch_row.set_location (nullptr);
	} else if (l->is_auto_loop ()) {
		_loop_row.set_location (nullptr);
	} else if (LocationEditRow* r = row_of (l)) {
		// The cast holds because row_of only finds rows that sit in one of the two boxes.
		static_cast<Gtk::Box*> (r->get_parent ())->remove (*r);
		delete r;
	}
	// A stale pointer could match a later location allocated at the same address and move the
	// focus to it.
	if (l == _pending_marker) {
		_pending_marker = nullptr;
	}
}

/* not inside the click of the row that asks: the row goes with it */
void
LocationUI::location_remove_requested (Location* l)
{
	Glib::signal_idle ().connect (sigc::bind (sigc::mem_fun (*this, &LocationUI::do_location_remove), l));
}

// Returns false on each path, so the idle call runs once. The row is not deleted here: the list's
// removed signal leads to location_removed, which does that.
bool
LocationUI::do_location_remove (Location* l)
{
	if (!_session || l->is_session_range ()) {
		return false;
	}
	SORREL::Locations::LocationList const list = _session->locations ()->list ();
	if (std::find (list.begin (), list.end (), l) == list.end ()) {
		return false;
	}
	locations_command (_ ("remove marker"), [this, l] () { _session->locations ()->remove (l); });
	return false;
}

/* one undoable command of the editor's */
void
LocationUI::locations_command (std::string const& name, std::function<void ()> change)
{
	// Takes the state of the whole list before and after the change, which is what undo and redo
	// go between. Needs a session, which the callers check.
	PublicEditor* ed = PublicEditor::instance ();
	SORREL::Locations* ls = _session->locations ();
	if (ed) {
		ed->begin_reversible_command (name);
	}
	XMLNode* before = &ls->get_state ();
	change ();
	XMLNode* after = &ls->get_state ();
	// With an editor the two states go into the undo command. Without one nothing takes them, so
	// they are deleted here; the change itself has been made either way.
	if (ed) {
		_session->undo ().add_command (new MementoCommand<SORREL::Locations> (*ls, before, after));
		ed->commit_reversible_command ();
	} else {
		delete before;
		delete after;
	}
}

void
LocationUI::add_new_location ()
{
	if (!_session) {
		return;
	}
	// The marker goes where the sound being heard is, with start and end the same.
	SORREL::samplepos_t const where = _session->transport ().audible_sample ();
	Location* l = new Location (*_session, where, where, _session->locations ()->next_available_name ("mark"),
				    Location::IsMark);
	// Has to be set before the command runs: adding the location sends the signal that
	// location_added answers, and that is where it is compared.
	if (UIConfiguration::instance ().get_name_new_markers ()) {
		_pending_marker = l;
	}
	locations_command (_ ("add marker"), [ls = _session->locations (), l] () { ls->add (l, true); });
}

void
LocationUI::add_new_range ()
{
	if (!_session) {
		return;
	}
	// The range begins with no length, both ends at the sample being heard; the end is then set in
	// its row. Unlike a new marker, it does not ask for the focus.
	SORREL::samplepos_t const where = _session->transport ().audible_sample ();
	Location* l = new Location (*_session, where, where, _session->locations ()->next_available_name ("unnamed"),
				    Location::IsRangeMarker);
	locations_command (_ ("add range marker"), [ls = _session->locations (), l] () { ls->add (l, true); });
}

LocationUIWindow::LocationUIWindow ()
	: SorrelWindow (Q_ ("Ranges|Locations"))
	, _locations ("LocationUI")
{
	set_wmclass ("sorrel_locations", "MartenZeta");
	set_name ("LocationWindow");
	add (_locations);
}

// The base class maps the window first; before that the list would find itself unmapped and skip
// the refresh.
void
LocationUIWindow::on_map ()
{
	SorrelWindow::on_map ();
	_locations.refresh_location_list ();
}

void
LocationUIWindow::set_session (SORREL::Session* s)
{
	SorrelWindow::set_session (s);
	_locations.set_session (s);
	// Shows what the new session brought in. The remove buttons are exempt from show_all, so those
	// of the fixed rows stay hidden.
	_locations.show_all ();
}

// The list drops its rows before the window's own base class lets the session go; the window is
// hidden last.
void
LocationUIWindow::session_going_away ()
{
	_locations.session_going_away ();
	SorrelWindow::session_going_away ();
	hide_all ();
}

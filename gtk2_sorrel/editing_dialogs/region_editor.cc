/*
 * Edits travel in a circle. A clock edited by the user calls its handler, which changes the region
 * inside region_command () as one undo step; the region's PropertyChanged then leads through
 * region_changed () to bounds_changed (), which sets the clocks from the region. The region is
 * thus the only place where the values are kept, and a change made elsewhere reaches the window
 * the same way. The name follows a similar circle, but without an undo step. The audition toggle
 * is tied to the session's audition state in both directions.
 */
#include "editing_dialogs/region_editor.h"

#include <gtkmm/box.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_undo.h"
#include "sorrel/source.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "lanes/public_editor.h"
#include "transport/clock_group.h"
#include "transport/main_clock.h"

using SORREL::samplepos_t;

namespace {

/* the sync point from the region's start, negative when it lies before */
SORREL::samplecnt_t
signed_sync_offset (SORREL::Region const& r)
{
	// The offset comes as a magnitude with its direction apart: 100 with dir -1 becomes -100.
	int dir;
	SORREL::samplecnt_t const off = r.sync_offset (dir);
	return dir == -1 ? -off : off;
}

} // namespace

// The region must not be null, as it is used throughout; a null session is allowed for, but then
// neither auditioning nor undoable edits work.
RegionEditor::RegionEditor (SORREL::Session* s, boost::shared_ptr<SORREL::Region> r)
	: SorrelDialog (_ ("Region"))
	, _table (9, 2, false)
	, _table_row (0)
	, _region (r)
	, _name_label (_ ("Name:"))
	, _audition_button (_ ("Audition"))
	, _clock_group (new ClockGroup)
	, _position_clock ("regionposition", true, "", true, false, false, false, false)
	, _end_clock ("regionend", true, "", true, false, false, false, false)
	, _length_clock ("regionlength", true, "", true, false, true, false, false)
	, _sync_offset_relative_clock ("regionsyncoffsetrelative", true, "", true, false, false, false, false)
	, _sync_offset_absolute_clock ("regionsyncoffsetabsolute", true, "", true, false, false, false, false)
	, _start_clock ("regionstart", true, "", false, false, false, false, false)
	, _sources (1, false, Gtk::SELECTION_SINGLE)
{
	set_session (s);
	// Without application hooks or a primary clock, the group keeps its own mode and follows
	// nothing.
	MainClock* primary = ApplicationHooks::instance () ? ApplicationHooks::instance ()->primary_clock_ptr () : 0;
	if (primary) {
		_clock_group->set_clock_mode (primary->mode ());
		primary->ModeSwitched.connect (sigc::mem_fun (*this, &RegionEditor::set_clock_mode_from_primary));
	}
	AudioClock* const clocks[] = { &_position_clock,
				       &_end_clock,
				       &_length_clock,
				       &_sync_offset_relative_clock,
				       &_sync_offset_absolute_clock,
				       &_start_clock };
	for (AudioClock* c : clocks) {
		_clock_group->add (*c);
	}
	for (AudioClock* c : clocks) {
		c->set_session (s);
	}
	/* the sync offset may lie before the region's start */
	_sync_offset_relative_clock.set_negative_allowed (true);

	_audition_button.set_tooltip_text (_ ("audition this region"));
	// Clicking the toggle then leaves the keyboard focus where it was, for instance in the name
	// entry.
	_audition_button.set_can_focus (false);
	_audition_button.set_events (_audition_button.get_events () &
				     ~(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));

	_name_entry.set_name ("RegionEditorEntry");
	Gtk::Label* const labels[] = { &_name_label,          &_position_label,      &_end_label,   &_length_label,
				       &_sync_relative_label, &_sync_absolute_label, &_start_label, &_sources_label };
	for (Gtk::Label* l : labels) {
		l->set_name ("RegionEditorLabel");
		l->set_alignment (1.0, 0.5);
	}
	_position_label.set_text (_ ("Position:"));
	_end_label.set_text (_ ("End:"));
	_length_label.set_text (_ ("Length:"));
	_sync_relative_label.set_text (_ ("Sync point (relative to region):"));
	_sync_absolute_label.set_text (_ ("Sync point (absolute):"));
	_start_label.set_text (_ ("File start:"));
	_sources_label.set_text (_region->n_channels () > 1 ? _ ("Sources:") : _ ("Source:"));

	_table.set_col_spacings (12);
	_table.set_row_spacings (6);
	_table.set_border_width (12);

	Gtk::HBox* name_box = Gtk::manage (new Gtk::HBox (false, 6));
	name_box->pack_start (_name_entry, true, true);
	name_box->pack_start (_audition_button, false, false);

	// Holds references only, so the widgets are the members themselves. The order of the array is
	// the order on the screen, as _table_row counts up with each entry.
	struct Row {
		Gtk::Label& label;
		Gtk::Widget& value;
	} const rows[] = {
		{ _name_label, *name_box },
		{ _position_label, _position_clock },
		{ _end_label, _end_clock },
		{ _length_label, _length_clock },
		{ _sync_relative_label, _sync_offset_relative_clock },
		{ _sync_absolute_label, _sync_offset_absolute_clock },
		{ _start_label, _start_clock },
		{ _sources_label, _sources },
	};
	for (Row const& row : rows) {
		_table.attach (row.label, 0, 1, _table_row, _table_row + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (row.value, 1, 2, _table_row, _table_row + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
		++_table_row;
	}

	get_vbox ()->pack_start (_table, true, true);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_ACCEPT);
	set_name ("RegionEditorWindow");
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	signal_response ().connect (sigc::mem_fun (*this, &RegionEditor::handle_response));

	set_title (string_compose (_ ("Region '%1'"), _region->name ()));

	for (uint32_t n = 0; n < _region->n_channels (); ++n) {
		// A region may have more channels than sources; the surplus channels then show source 0,
		// so two channels on one source list its name twice.
		boost::shared_ptr<SORREL::Source> src = _region->source (n < _region->sources ().size () ? n : 0);
		if (src) {
			_sources.append_text (src->name ());
		}
	}
	_sources.set_headers_visible (false);
	// The renderer is reached through its base type, so the cast guards the text property. Long
	// source names are cut at the end.
	if (Gtk::CellRendererText* cr = dynamic_cast<Gtk::CellRendererText*> (_sources.get_column_cell_renderer (0))) {
		cr->property_ellipsize () = Pango::ELLIPSIZE_END;
	}

	show_all ();
	name_changed ();
	// Passing the full set makes every clock take its first value, as if all the bounds had just
	// changed.
	bounds_changed (all_bounds ());

	_region->PropertyChanged.connect (
		_state_connection, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { region_changed (what); }, Guikit::UI::instance ());

	// Connected after the first fill, so that setting the name entry does not run
	// name_entry_changed ().
	connect_editor_events ();
}

// Deleted in the destructor's body, while the clocks added to the group still exist; members are
// destroyed after it.
RegionEditor::~RegionEditor ()
{
	delete _clock_group;
}

// Serves both as the filter in region_changed () and as the request to refresh all clocks.
Kiln::PropertyChange
RegionEditor::all_bounds () const
{
	Kiln::PropertyChange c;
	c.add (SORREL::Properties::start.property_id);
	c.add (SORREL::Properties::length.property_id);
	c.add (SORREL::Properties::position.property_id);
	c.add (SORREL::Properties::sync_position.property_id);
	return c;
}

void
RegionEditor::connect_editor_events ()
{
	// _start_clock is left out, because the file start is shown here but not edited.
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &RegionEditor::name_entry_changed));
	_position_clock.ValueEdited.connect (sigc::mem_fun (*this, &RegionEditor::position_clock_changed));
	_end_clock.ValueEdited.connect (sigc::mem_fun (*this, &RegionEditor::end_clock_changed));
	_length_clock.ValueEdited.connect (sigc::mem_fun (*this, &RegionEditor::length_clock_changed));
	_sync_offset_absolute_clock.ValueEdited.connect (
		sigc::mem_fun (*this, &RegionEditor::sync_offset_absolute_clock_changed));
	_sync_offset_relative_clock.ValueEdited.connect (
		sigc::mem_fun (*this, &RegionEditor::sync_offset_relative_clock_changed));
	_audition_button.signal_toggled ().connect (sigc::mem_fun (*this, &RegionEditor::audition_button_toggled));
	if (_session) {
		_session->audition ().AuditionActive.connect (
			_audition_connection, invalidator (*this), [this] (bool on) { audition_state_changed (on); },
			Guikit::UI::instance ());
	}
}

// Runs for a click and also when audition_state_changed () releases the button.
void
RegionEditor::audition_button_toggled ()
{
	if (!_session) {
		return;
	}
	if (_audition_button.get_active ()) {
		_session->audition ().audition_region (_region);
	} else {
		// If this leads to another "off" notice, the button is already up, and set_active (false)
		// on it emits nothing, so the two handlers do not call each other endlessly.
		_session->audition ().cancel_audition ();
	}
}

void
RegionEditor::audition_state_changed (bool on)
{
	/* any audition that stops releases the toggle; its handler then cancels */
	if (!on) {
		_audition_button.set_active (false);
	}
}

void
RegionEditor::region_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (SORREL::Properties::name)) {
		name_changed ();
	}
	if (what.contains (all_bounds ())) {
		// The original set is handed on, so that only the clocks affected by this change are set.
		bounds_changed (what);
	}
}

// Two clocks show derived values and so depend on two properties each: the end on position and
// length, the absolute sync point on sync and position.
void
RegionEditor::bounds_changed (Kiln::PropertyChange const& what)
{
	SORREL::Region const& r = *_region;
	bool const pos = what.contains (SORREL::Properties::position);
	bool const len = what.contains (SORREL::Properties::length);
	if (pos || len) {
		if (pos) {
			_position_clock.set (r.position (), true);
		}
		// The end is the last sample inside the region: position 1000 and length 500 give 1499.
		// end_clock_changed () and length_clock_changed () count the same way.
		_end_clock.set (r.position () + r.length () - 1, true);
		if (len) {
			_length_clock.set (r.length (), true);
		}
	}
	bool const sync = what.contains (SORREL::Properties::sync_position);
	// Moving the region changes only the absolute value: with an offset of 200, going from
	// position 1000 to 3000 takes it from 1200 to 3200, while the relative clock stays at 200.
	if (sync || pos) {
		SORREL::samplecnt_t const off = signed_sync_offset (r);
		if (sync) {
			_sync_offset_relative_clock.set (off, true);
		}
		_sync_offset_absolute_clock.set (off + r.position (), true);
	}
	if (what.contains (SORREL::Properties::start)) {
		_start_clock.set (r.start (), true);
	}
}

void
RegionEditor::name_changed ()
{
	// Setting equal text again would disturb the cursor while the user types. The test also stops
	// the circle with name_entry_changed (), as set_text () emits the changed signal.
	if (_name_entry.get_text () != _region->name ()) {
		_name_entry.set_text (_region->name ());
	}
}

void
RegionEditor::name_entry_changed ()
{
	// Runs at each change of the text, so the region is renamed while the user types. Text that
	// name_changed () has just put in is equal and goes no further.
	if (_name_entry.get_text () != _region->name ()) {
		_region->set_name (_name_entry.get_text ());
	}
}

// Wraps one edit as an undo step. change is called before this returns, so the callers' lambdas
// may capture locals by reference. Without an editor or a session the edit is not made at all,
// rather than made without undo.
template <class F>
void
RegionEditor::region_command (char const* name, F const& change)
{
	PublicEditor* ed = PublicEditor::instance ();
	if (!ed || !_session) {
		return;
	}
	ed->begin_reversible_command (name);
	// Forgets earlier changes, so that the diff taken below holds only what change () does.
	_region->clear_changes ();
	change ();
	// Must follow change (): the command records the difference the region has gathered since
	// clear_changes ().
	_session->undo ().add_command (new Kiln::StatefulDiffCommand (_region));
	ed->commit_reversible_command ();
}

void
RegionEditor::position_clock_changed ()
{
	if (!_region->playlist ()) {
		return;
	}
	// Copied before the command, because the region's change notice sets this same clock.
	samplepos_t const v = _position_clock.current_time ();
	region_command (_ ("change region start position"), [&] { _region->set_position (v); });
}

void
RegionEditor::end_clock_changed ()
{
	if (_region->playlist ()) {
		// Taken as the last sample to keep, in line with the end shown by bounds_changed ().
		samplepos_t const v = _end_clock.current_time ();
		region_command (_ ("change region end position"), [&] { _region->trim_end (v); });
	}
	/* what the engine made of it */
	_end_clock.set (_region->position () + _region->length () - 1, true);
}

void
RegionEditor::length_clock_changed ()
{
	if (_region->playlist ()) {
		// The start stays where it is and the length becomes an end: position 1000 and a length of
		// 500 trim the end to 1499.
		samplepos_t const end = _region->position () + _length_clock.current_time () - 1;
		region_command (_ ("change region length"), [&] { _region->trim_end (end); });
	}
	// Shows the region's actual length again, also when it has no playlist and nothing was
	// trimmed.
	_length_clock.set (_region->length ());
}

void
RegionEditor::sync_offset_relative_clock_changed ()
{
	// The region takes an absolute sync position, so the offset is added to its start: -50 at
	// position 1000 gives 950.
	samplepos_t const at = _sync_offset_relative_clock.current_time () + _region->position ();
	region_command (_ ("change region sync point"), [&] { _region->set_sync_position (at); });
}

void
RegionEditor::sync_offset_absolute_clock_changed ()
{
	// Already a timeline position, so it goes to the region as it stands. Unlike the position and
	// length edits, neither sync edit asks for a playlist.
	samplepos_t const at = _sync_offset_absolute_clock.current_time ();
	region_command (_ ("change region sync point"), [&] { _region->set_sync_position (at); });
}

void
RegionEditor::set_clock_mode_from_primary ()
{
	// The hooks and the clock are looked up afresh at each switch, and a missing one leaves the
	// mode as it is.
	if (ApplicationHooks::instance () && ApplicationHooks::instance ()->primary_clock_ptr ()) {
		_clock_group->set_clock_mode (ApplicationHooks::instance ()->primary_clock_ptr ()->mode ());
	}
}

// Any response only hides the window; the editor itself is not deleted here.
void
RegionEditor::handle_response (int)
{
	hide ();
}

bool
RegionEditor::on_delete_event (GdkEventAny*)
{
	// Puts the region's values back into the clocks, so that an unfinished entry is not left
	// standing. Returning true keeps the toolkit from destroying the window.
	bounds_changed (all_bounds ());
	return true;
}

/*
 * Builds the step entry window and turns its buttons, spinners, piano and keys into calls on the
 * one attached StepEditor. Length, velocity and dots each live in an adjustment: a radio button's
 * release sets the action's value, the change handler copies that into the adjustment, and the
 * adjustment's own handler activates the matching action and marks the buttons. The triplet state
 * is the exception and is read from its action. Entries read these settings at the moment they are
 * made, and with no editor attached they do nothing. The actions and key bindings have to exist
 * before the window is built, because the constructor looks them up and binds to them.
 */
#include "midi/step_entry.h"

#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/compose.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "midi/step_editor.h"

using Horolog::Beats;

// Set by the constructor itself, not by instance().
StepEntry* StepEntry::_instance = nullptr;
// May be null, in which case no key counts as bound in on_key_press_event.
Guikit::Bindings* StepEntry::bindings = nullptr;

namespace {

// One row per button. The value is the number the matching adjustment holds when that button is
// the right one. The tip is only marked for translation here and is translated where it is used.
struct Bound {
	char const* icon;
	char const* action;
	int value;
	char const* tip;
};

// The value is the divisor of a whole note, so 4 gives 4 / 4 = 1 beat and 8 gives half a beat. Row
// order is the button order that length_button() exposes.
Bound const lengths[7] = {
	{ "wholenote", "note-length-whole", 1, N_ ("Set note length to a whole note") },
	{ "halfnote", "note-length-half", 2, N_ ("Set note length to a half note") },
	{ "quarternote", "note-length-quarter", 4, N_ ("Set note length to a quarter note") },
	{ "eighthnote", "note-length-eighth", 8, N_ ("Set note length to a eighth note") },
	{ "sixteenthnote", "note-length-sixteenth", 16, N_ ("Set note length to a sixteenth note") },
	{ "thirtysecondnote", "note-length-thirtysecond", 32, N_ ("Set note length to a thirty-second note") },
	{ "sixtyfourthnote", "note-length-sixtyfourth", 64, N_ ("Set note length to a sixty-fourth note") },
};

// The value is the MIDI velocity entered. These are single points, not ranges: 80 is mezzo-forte,
// 81 matches no row.
Bound const dynamics[8] = {
	{ "pianississimo", "note-velocity-ppp", 1, N_ ("Set volume (velocity) to pianississimo") },
	{ "pianissimo", "note-velocity-pp", 16, N_ ("Set volume (velocity) to pianissimo") },
	{ "piano", "note-velocity-p", 32, N_ ("Set volume (velocity) to piano") },
	{ "mezzopiano", "note-velocity-mp", 64, N_ ("Set volume (velocity) to mezzo-piano") },
	{ "mezzoforte", "note-velocity-mf", 80, N_ ("Set volume (velocity) to mezzo-forte") },
	{ "forte", "note-velocity-f", 96, N_ ("Set volume (velocity) to forte") },
	{ "fortissimo", "note-velocity-ff", 112, N_ ("Set volume (velocity) to fortissimo") },
	{ "fortississimo", "note-velocity-fff", 127, N_ ("Set volume (velocity) to fortississimo") },
};

// Here the icon field holds label markup, not an icon name, and the value is the number of dots.
Bound const dots[4] = {
	{ "<b><big>-</big></b>", "no-dotted", 0, N_ ("Use undotted note lengths") },
	{ "<b><big>.</big></b>", "toggle-dotted", 1, N_ ("Use dotted (* 1.5) note lengths") },
	{ "<b><big>..</big></b>", "toggle-double-dotted", 2, N_ ("Use double-dotted (* 1.75) note lengths") },
	{ "<b><big>...</big></b>", "toggle-triple-dotted", 3, N_ ("Use triple-dotted (* 1.875) note lengths") },
};

Glib::RefPtr<Gtk::Action>
step_action (char const* name)
{
	// Looked up by name at each call. bind_to and activate_matching use the result unchecked, so a
	// name in the tables must be a registered action.
	return ActionManager::get_action ("StepEditing", name);
}

/* the control shows the action's state, never its label or icon */
void
bind_to (Gtk::Widget& w, char const* action)
{
	GtkActivatable* a = GTK_ACTIVATABLE (w.gobj ());
	// Turned off before the action is attached, since attaching syncs the control at once and
	// would otherwise replace the image or label it was given.
	gtk_activatable_set_use_action_appearance (a, FALSE);
	gtk_activatable_set_related_action (a, step_action (action)->gobj ());
}

/* the first action of the list whose value is v, made active; false when none has it */
template <size_t N>
bool
activate_matching (Bound const (&list)[N], double v)
{
	// The comparison is exact, so 4.0 finds the row with 4 while 6 finds none and leaves the
	// active action as it was. Setting an action that is already active has no effect, which is
	// what ends the round trip between action and adjustment.
	for (Bound const& b : list) {
		if (b.value == v) {
			Glib::RefPtr<Gtk::Action> a = step_action (b.action);
			if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) {
				t->set_active (true);
			}
			return true;
		}
	}
	return false;
}

} // namespace

StepEntry&
StepEntry::instance ()
{
	if (!_instance) {
		// The pointer is not lost: the constructor stores it in _instance.
		new StepEntry;
	}
	return *_instance;
}

/* The adjustments start where the construction's two activations leave
 * them, so that the result does not hang on which radio member happened
 * to be active before the window existed. */
StepEntry::StepEntry ()
	: SorrelWindow (std::string ())
	, _channel_adj (1, 1, 16, 1, 4, 0)
	, _octave_adj (4, 0, 10, 1, 4, 0)
	, _divisor_adj (4, 1, 128, 1, 4, 0)
	, _velocity_adj (80, 0, 127, 1, 4, 0)
	, _bank_adj (0, 0, 127, 1, 4, 0)
	, _program_adj (0, 0, 127, 1, 4, 0)
	, _dot_count_adj (0, 0, 3, 1, 1, 0)
	, _channel_spin (_channel_adj, 0, 0)
	, _octave_spin (_octave_adj, 0, 0)
	, _divisor_spin (_divisor_adj, 0, 0)
	, _velocity_spin (_velocity_adj, 0, 0)
	, _bank_spin (_bank_adj, 0, 0)
	, _program_spin (_program_adj, 0, 0)
	, _triplet_toggle ("3")
	, _note_rest_button (_ ("rest"))
	, _snap_rest_button (_ ("g-rest"))
	, _step_back_button (_ ("back"))
	, _next_beat_button (_ (">beat"))
	, _next_bar_button (_ (">bar"))
	, _edit_point_button (_ (">EP"))
	, _sustain_notes_button (_ ("sustain"))
	, _bank_insert_button (_ ("+"))
	, _program_insert_button (_ ("+"))
	, _main_column (false, 6)
	, _control_row (false, 6)
	, _dot_column_a (false, 0)
	, _dot_column_b (false, 0)
{
	// The pointer is taken as it stands now, so the bindings must be loaded before the window is
	// first built.
	set_data ("sorrel-bindings", bindings);

	// Each radio button starts in a group of its own. The later ones join the first one's group,
	// one group for lengths and another for dynamics, so that one choice in a row replaces the
	// other.
	Gtk::RadioButton::Group length_group = _length_buttons[0].get_group ();
	Gtk::RadioButton::Group dynamic_group = _dynamic_buttons[0].get_group ();
	for (int i = 0; i < 7; ++i) {
		Gtk::RadioButton& b = _length_buttons[i];
		if (i > 0) {
			b.set_group (length_group);
		}
		// Draws it as an ordinary push button around the icon, without the round radio mark.
		b.set_mode (false);
		b.add (*Gtk::manage (new Gtk::Image (SORREL_UI_UTILS::get_icon (lengths[i].icon))));
		bind_to (b, lengths[i].action);
		// The false connects the handler ahead of the button's own, so that returning true keeps
		// the toolkit's click handling from running.
		b.signal_button_press_event ().connect (sigc::mem_fun (*this, &StepEntry::radio_button_press), false);
		b.signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &StepEntry::radio_button_release), &b, lengths[i].value),
			false);
		b.set_tooltip_text (_ (lengths[i].tip));
		_length_row.pack_start (b, false, false);
	}
	for (int i = 0; i < 8; ++i) {
		Gtk::RadioButton& b = _dynamic_buttons[i];
		if (i > 0) {
			b.set_group (dynamic_group);
		}
		b.set_mode (false);
		b.add (*Gtk::manage (new Gtk::Image (SORREL_UI_UTILS::get_icon (dynamics[i].icon))));
		bind_to (b, dynamics[i].action);
		b.signal_button_press_event ().connect (sigc::mem_fun (*this, &StepEntry::radio_button_press), false);
		b.signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &StepEntry::radio_button_release), &b, dynamics[i].value),
			false);
		b.set_tooltip_text (_ (dynamics[i].tip));
		_dynamic_row.pack_start (b, false, false);
	}

	_chord_toggle.add (*Gtk::manage (new Gtk::Image (SORREL_UI_UTILS::get_icon ("chord"))));
	bind_to (_chord_toggle, "toggle-chord");
	_chord_toggle.set_tooltip_text (_ ("Stack inserted notes to form a chord"));
	bind_to (_triplet_toggle, "toggle-triplet");

	for (int i = 0; i < 4; ++i) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (dots[i].icon);
		_dot_buttons[i].add (*l);
		bind_to (_dot_buttons[i], dots[i].action);
		_dot_buttons[i].set_tooltip_text (_ (dots[i].tip));
		(i < 2 ? _dot_column_a : _dot_column_b).pack_start (_dot_buttons[i], true, false);
	}

	// These buttons work through their actions and need no clicked handler. The beat, bar, bank
	// and program buttons are not bound to one and are connected to their clicks further down.
	struct {
		Gtk::Button& b;
		char const* action;
		char const* tip;
	} const plain[] = {
		{ _sustain_notes_button, "sustain", N_ ("Extend selected notes by note length") },
		{ _note_rest_button, "insert-rest", N_ ("Insert a note-length's rest") },
		{ _snap_rest_button, "insert-snap-rest", N_ ("Insert a grid-unit's rest") },
		{ _step_back_button, "back", N_ ("Move Insert Position Back by Note Length") },
		{ _edit_point_button, "sync-to-edit-point", N_ ("Move Insert Position to Edit Point") },
	};
	for (auto const& p : plain) {
		bind_to (p.b, p.action);
		p.b.set_tooltip_text (_ (p.tip));
	}
	_next_beat_button.set_tooltip_text (_ ("Insert a rest until the next beat"));
	_next_bar_button.set_tooltip_text (_ ("Insert a rest until the next bar"));
	_bank_insert_button.set_tooltip_text (_ ("Insert a bank change message"));
	_program_insert_button.set_tooltip_text (_ ("Insert a program change message"));

	for (Gtk::Button* b : { &_note_rest_button, &_snap_rest_button, &_step_back_button }) {
		_rest_column.pack_start (*b, true, false);
	}
	for (Gtk::Button* b : { &_next_beat_button, &_next_bar_button, &_edit_point_button }) {
		_sync_column.pack_start (*b, true, false);
	}

	_control_row.pack_start (_chord_toggle, false, false);
	_control_row.pack_start (_length_row, false, false, 12);
	_control_row.pack_start (_triplet_toggle, false, false);
	_control_row.pack_start (_dot_column_a, false, false);
	_control_row.pack_start (_dot_column_b, false, false);
	_control_row.pack_start (_sustain_notes_button, false, false);
	_control_row.pack_start (_rest_column, false, false);
	_control_row.pack_start (_sync_column, false, false);
	_control_row.pack_start (_dynamic_row, false, false, 12);

	struct {
		char const* label;
		Gtk::SpinButton& spin;
		Gtk::Button* insert;
	} const columns[] = {
		{ N_ ("Channel"), _channel_spin, nullptr },
		{ N_ ("1/Note"), _divisor_spin, nullptr },
		{ N_ ("Velocity"), _velocity_spin, nullptr },
		{ N_ ("Octave"), _octave_spin, nullptr },
		{ N_ ("Bank"), _bank_spin, &_bank_insert_button },
		{ N_ ("Program"), _program_spin, &_program_insert_button },
	};
	for (auto const& c : columns) {
		Gtk::VBox* v = Gtk::manage (new Gtk::VBox (false, 6));
		v->pack_start (*Gtk::manage (new Gtk::Label (_ (c.label))), false, false);
		v->pack_start (c.spin, false, false);
		if (c.insert) {
			v->pack_start (*c.insert, false, false);
		}
		_control_row.pack_start (*v, false, false);
	}

	_main_column.pack_start (_control_row, false, false);
	_main_column.pack_start (_piano, false, false);

	// From here on a change of value, whether typed, spun or set by an action, reaches the buttons
	// and the editor's cursor. Channel, octave, bank and program need no handler, as they are read
	// only when used.
	_velocity_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::velocity_value_change));
	_divisor_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::length_value_change));
	_divisor_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::length_changed));
	_dot_count_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &StepEntry::dot_value_change));

	_piano.set_can_focus (true);
	_piano.NoteOff.connect (sigc::mem_fun (*this, &StepEntry::note_off_event_handler));
	_piano.Rest.connect (sigc::mem_fun (*this, &StepEntry::rest_event_handler));

	_bank_insert_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::bank_click));
	_program_insert_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::program_click));
	_next_beat_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::beat_resync_click));
	_next_bar_button.signal_clicked ().connect (sigc::mem_fun (*this, &StepEntry::bar_resync_click));

	// Shows the contents but not the window, which stays hidden until it is shown itself.
	_main_column.show_all ();
	add (_main_column);

	// Set before the activations below, so that an action handler asking for instance() gets this
	// window and does not begin to build a second one.
	_instance = this;
	step_action ("note-length-quarter")->activate ();
	step_action ("note-velocity-mf")->activate ();
}

StepEntry::~StepEntry () {}

void
StepEntry::on_show ()
{
	Gtk::Window::on_show ();
}

bool
StepEntry::on_key_press_event (GdkEventKey* ev)
{
	// Only looks the key up; whether the binding runs is decided by the order of the steps below.
	const bool bound = bindings && !bindings->action_for (Guikit::KeyboardKey (ev->state, ev->keyval)).empty ();
	/* every toolkit widget the key passes keeps Ctrl+F1 for its help, so
	 * a binding of it is the program's first */
	if (bound && ev->keyval == GDK_F1 && (ev->state & GDK_CONTROL_MASK)) {
		return SORREL_UI_UTILS::relay_key_press (ev, this);
	}
	/* the focus widget first: the piano plays its keys, a spinner types */
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	// Reached only when the focus widget left the key alone, so a bound key that a focused spinner
	// can type is typed and does not run its action.
	if (bound) {
		return SORREL_UI_UTILS::relay_key_press (ev, this);
	}
	/* any other key meets the toolkit's window keys before the program's,
	 * so that the piano's rest key, which it takes only on release, does
	 * not also roll the transport */
	if (gtk_window_activate_key (gobj (), ev) || gtk_bindings_activate_event (GTK_OBJECT (gobj ()), ev)) {
		return true;
	}
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
StepEntry::on_key_release_event (GdkEventKey* ev)
{
	// This passes the release on to the focus widget, which the piano needs since it enters notes
	// on release. The result is dropped and the key counts as handled either way.
	Gtk::Window::on_key_release_event (ev);
	return true;
}

void
StepEntry::set_step_editor (StepEditor* editor)
{
	// The old editor is told while it is still the attached one, and also when the new one is
	// null. Attaching the same editor again tells it nothing and only renews the title. Showing
	// the window is left to the caller.
	if (_attached_editor && _attached_editor != editor) {
		_attached_editor->step_entry_done ();
	}
	_attached_editor = editor;
	if (editor) {
		set_title (string_compose (_ ("Step Entry: %1"), editor->name ()));
	} else {
		hide ();
	}
}

Beats
StepEntry::note_length () const
{
	// In beats of a quarter note. The adjustment's lower limit of 1 rules out a division by zero.
	double length = 4.0 / _divisor_adj.get_value ();
	Glib::RefPtr<Gtk::ToggleAction> triplet = ActionManager::get_toggle_action ("StepEditing", "toggle-triplet");
	if (triplet->get_active ()) {
		length *= 2.0 / 3.0;
	}
	const int d = (int) _dot_count_adj.get_value ();
	if (d > 0) {
		// Each dot adds half of what the one before added. Two dots give p = 4 and a factor of 1 +
		// 3/4 = 1.75, so a quarter note becomes 1.75 beats, and a triplet quarter 2/3 * 1.75,
		// about 1.167.
		const double p = std::pow (2.0, d);
		length *= 1.0 + (p - 1.0) / p;
	}
	// Splits the length into whole beats and ticks: 1.75 becomes 1 beat and three quarters of
	// PPQN. A fraction of a tick is cut off, not rounded.
	const double whole = std::trunc (length);
	return Beats ((int32_t) whole, (int32_t) ((length - whole) * Beats::PPQN));
}

uint8_t
StepEntry::note_channel () const
{
	// The spinner shows 1 to 16, the editor gets 0 to 15.
	return (uint8_t) (int) (_channel_adj.get_value () - 1);
}

uint8_t
StepEntry::note_velocity () const
{
	return (uint8_t) (int) _velocity_adj.get_value ();
}

void
StepEntry::cursor_width_from_length ()
{
	// Called wherever a part of note_length() changes (divisor, dots or triplet), so that the step
	// cursor stays as wide as the next note.
	if (_attached_editor) {
		_attached_editor->set_step_edit_cursor_width (note_length ());
	}
}

void
StepEntry::length_value_change ()
{
	// With a divisor such as 6 no button fits, and all seven are drawn as undecided. When one
	// fits, its action writes the same value back, which the adjustment does not report as a
	// change, so the loop stops here.
	const bool found = activate_matching (lengths, _divisor_adj.get_value ());
	for (Gtk::RadioButton& b : _length_buttons) {
		b.set_inconsistent (!found);
	}
	cursor_width_from_length ();
}

void
StepEntry::length_changed ()
{
	for (Gtk::RadioButton& b : _length_buttons) {
		b.queue_draw ();
	}
}

void
StepEntry::velocity_value_change ()
{
	// Works as for the lengths, but the cursor is left alone because velocity does not alter its
	// width.
	const bool found = activate_matching (dynamics, _velocity_adj.get_value ());
	for (Gtk::RadioButton& b : _dynamic_buttons) {
		b.set_inconsistent (!found);
	}
}

void
StepEntry::dot_value_change ()
{
	const bool found = activate_matching (dots, _dot_count_adj.get_value ());
	// The undotted button is left out. Every whole count from 0 to 3 has a row, so the mark
	// appears only for a value between two counts.
	for (int i = 1; i < 4; ++i) {
		_dot_buttons[i].set_inconsistent (!found);
	}
	cursor_width_from_length ();
}

bool
StepEntry::radio_button_press (GdkEventButton* ev)
{
	/* the release picks the action; the button must not toggle itself */
	return ev->button == 1;
}

bool
StepEntry::radio_button_release (GdkEventButton* ev, Gtk::RadioButton* b, int value)
{
	// Other mouse buttons go on to the toolkit, as they do on press.
	if (ev->button != 1) {
		return false;
	}
	GtkAction* a = gtk_activatable_get_related_action (GTK_ACTIVATABLE (b->gobj ()));
	if (a && GTK_IS_RADIO_ACTION (a)) {
		// Setting the value on any member switches the whole radio group, so the member with this
		// value becomes active and the previous one goes off.
		gtk_radio_action_set_current_value (GTK_RADIO_ACTION (a), value);
	}
	return true;
}

namespace {

void
set_from_active (GtkAction* act, Gtk::Adjustment& adj)
{
	// A switch toggles two members, the one going off and the one coming on. Only the active one
	// may write, so a handler called for both sets the adjustment once.
	if (GTK_IS_RADIO_ACTION (act) && gtk_toggle_action_get_active (GTK_TOGGLE_ACTION (act))) {
		adj.set_value (gtk_radio_action_get_current_value (GTK_RADIO_ACTION (act)));
	}
}

} // namespace

void
StepEntry::note_length_change (GtkAction* act)
{
	set_from_active (act, _divisor_adj);
}

void
StepEntry::note_velocity_change (GtkAction* act)
{
	set_from_active (act, _velocity_adj);
}

void
StepEntry::dot_change (GtkAction* act)
{
	set_from_active (act, _dot_count_adj);
}

void
StepEntry::insert_note (uint8_t note)
{
	// MIDI notes end at 127, and a caller may pass any byte.
	if (note > 127 || !_attached_editor) {
		return;
	}
	// The settings are read now. For a piano key that is at its release, so a length changed while
	// the key is held applies to that note.
	_attached_editor->step_add_note (note_channel (), note, note_velocity (), note_length ());
}

void
StepEntry::note_off_event_handler (int note)
{
	// Checked before the cast, which would otherwise wrap: 256 would turn into note 0 and pass the
	// test in insert_note.
	if (note >= 0 && note <= 127) {
		insert_note ((uint8_t) note);
	}
}

void
StepEntry::insert_rest ()
{
	if (_attached_editor) {
		_attached_editor->step_edit_rest (note_length ());
	}
}

void
StepEntry::insert_grid_rest ()
{
	if (_attached_editor) {
		// A zero length asks the editor for one grid unit, whatever length the window shows.
		_attached_editor->step_edit_rest (Beats ());
	}
}

void
StepEntry::rest_event_handler ()
{
	// The piano's rest key thus follows the grid, unlike the rest button, which uses the note
	// length.
	insert_grid_rest ();
}

void
StepEntry::do_sustain ()
{
	if (_attached_editor) {
		_attached_editor->step_edit_sustain (note_length ());
	}
}

void
StepEntry::back ()
{
	if (_attached_editor) {
		// Goes back by the length set now, not by that of the last note: after a quarter note,
		// with an eighth now chosen, it moves back half a beat.
		_attached_editor->move_step_edit_beat_pos (-note_length ());
	}
}

void
StepEntry::toggle_chord ()
{
	if (_attached_editor) {
		_attached_editor->step_edit_toggle_chord ();
	}
}

void
StepEntry::toggle_triplet ()
{
	// Nothing is stored here: note_length() reads the action's state, so the action must already
	// have changed when this is called. Only the cursor width has to follow.
	cursor_width_from_length ();
}

void
StepEntry::sync_to_edit_point ()
{
	if (_attached_editor) {
		_attached_editor->resync_step_edit_to_edit_point ();
	}
}

void
StepEntry::beat_resync_click ()
{
	if (_attached_editor) {
		_attached_editor->step_edit_beat_sync ();
	}
}

void
StepEntry::bar_resync_click ()
{
	if (_attached_editor) {
		_attached_editor->step_edit_bar_sync ();
	}
}

void
StepEntry::bank_click ()
{
	if (_attached_editor) {
		// The bank goes over as shown, 0 to 127, while the channel is lowered by one.
		_attached_editor->step_add_bank_change (note_channel (), (uint8_t) std::floor (_bank_adj.get_value ()));
	}
}

void
StepEntry::program_click ()
{
	if (_attached_editor) {
		_attached_editor->step_add_program_change (note_channel (),
							   (uint8_t) std::floor (_program_adj.get_value ()));
	}
}

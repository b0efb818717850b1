/* The step entry window's actions, the group "StepEditing" owned by the
 * "Step Editing" key bindings, and the operations only they reach: notes
 * by name in the current octave, and stepping the octave, the note length
 * and the velocity. The handlers act on the window once it exists and
 * never build it. */
#include <cmath>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"

#include "config/i18n.h"
#include "midi/step_entry.h"

namespace {

// Turns a StepEntry method, given as a template argument, into a plain function without arguments,
// so that its address fits the handler field of the tables below. With no window yet, the action
// does nothing.
template <void (StepEntry::*op) ()>
void
on_window ()
{
	if (StepEntry* w = StepEntry::existing ()) {
		(w->*op) ();
	}
}

// offset counts semitones up from C, 0 for C to 11 for B. The octave is not fixed here:
// insert_note_name reads it when the action fires.
template <int offset>
void
insert_name ()
{
	if (StepEntry* w = StepEntry::existing ()) {
		w->insert_note_name (offset);
	}
}

template <int n>
void
octave ()
{
	if (StepEntry* w = StepEntry::existing ()) {
		w->octave_n (n);
	}
}

// The int that comes with the action is dropped; op gets the action itself as a raw C pointer.
// gobj () adds no reference, so op must take one of its own if it keeps the pointer past the call.
template <void (StepEntry::*op) (GtkAction*)>
void
on_radio (Glib::RefPtr<Gtk::Action> const& a, int)
{
	if (StepEntry* w = StepEntry::existing ()) {
		(w->*op) (a->gobj ());
	}
}

} // namespace

void
StepEntry::setup_actions_and_bindings ()
{
	// The group's presence is the mark that setup has run, so a repeated call neither reloads the
	// bindings nor registers the actions twice. The name must stay the same as the one
	// register_actions creates the group under.
	if (ActionManager::get_action_group ("StepEditing")) {
		return;
	}
	// The bindings come first because register_actions hands them to create_action_group.
	load_bindings ();
	register_actions ();
}

void
StepEntry::load_bindings ()
{
	bindings = Guikit::Bindings::get_bindings ("Step Editing");
}

void
StepEntry::register_actions ()
{
	using ActionManager::register_action;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (bindings, "StepEditing");

	// The handler is a bare function pointer, so instances of on_window, insert_name and octave
	// share one type and can sit in one table.
	struct Plain {
		// The action's name within the group; key bindings and menus refer to it, so it is not
		// translated.
		char const* name;
		// Marked with N_ for the message catalogue and translated by _ () at registration.
		char const* label;
		void (*handler) ();
	};
	// The insert actions run from A to G-sharp, but an octave starts at C, which is why A has
	// offset 9 and C has 0. The octave actions count from 0 in name and argument and from 1 in the
	// label: "octave-4" is the 5th octave and passes 4.
	Plain const before_toggles[] = {
		{ "insert-a", N_ ("Insert Note A"), &insert_name<9> },
		{ "insert-asharp", N_ ("Insert Note A-sharp"), &insert_name<10> },
		{ "insert-b", N_ ("Insert Note B"), &insert_name<11> },
		{ "insert-c", N_ ("Insert Note C"), &insert_name<0> },
		{ "insert-csharp", N_ ("Insert Note C-sharp"), &insert_name<1> },
		{ "insert-d", N_ ("Insert Note D"), &insert_name<2> },
		{ "insert-dsharp", N_ ("Insert Note D-sharp"), &insert_name<3> },
		{ "insert-e", N_ ("Insert Note E"), &insert_name<4> },
		{ "insert-f", N_ ("Insert Note F"), &insert_name<5> },
		{ "insert-fsharp", N_ ("Insert Note F-sharp"), &insert_name<6> },
		{ "insert-g", N_ ("Insert Note G"), &insert_name<7> },
		{ "insert-gsharp", N_ ("Insert Note G-sharp"), &insert_name<8> },
		{ "insert-rest", N_ ("Insert a Note-length Rest"), &on_window<&StepEntry::insert_rest> },
		{ "insert-snap-rest", N_ ("Insert a Snap-length Rest"), &on_window<&StepEntry::insert_grid_rest> },
		{ "next-octave", N_ ("Move to next octave"), &on_window<&StepEntry::next_octave> },
		{ "prev-octave", N_ ("Move to previous octave"), &on_window<&StepEntry::prev_octave> },
		{ "next-note-length", N_ ("Move to Next Note Length"), &on_window<&StepEntry::next_note_length> },
		{ "prev-note-length", N_ ("Move to Previous Note Length"), &on_window<&StepEntry::prev_note_length> },
		{ "inc-note-length", N_ ("Increase Note Length"), &on_window<&StepEntry::inc_note_length> },
		{ "dec-note-length", N_ ("Decrease Note Length"), &on_window<&StepEntry::dec_note_length> },
		{ "next-note-velocity", N_ ("Move to Next Note Velocity"), &on_window<&StepEntry::next_note_velocity> },
		{ "prev-note-velocity", N_ ("Move to Previous Note Velocity"),
		  &on_window<&StepEntry::prev_note_velocity> },
		{ "inc-note-velocity", N_ ("Increase Note Velocity"), &on_window<&StepEntry::inc_note_velocity> },
		{ "dec-note-velocity", N_ ("Decrease Note Velocity"), &on_window<&StepEntry::dec_note_velocity> },
		{ "octave-0", N_ ("Switch to the 1st octave"), &octave<0> },
		{ "octave-1", N_ ("Switch to the 2nd octave"), &octave<1> },
		{ "octave-2", N_ ("Switch to the 3rd octave"), &octave<2> },
		{ "octave-3", N_ ("Switch to the 4th octave"), &octave<3> },
		{ "octave-4", N_ ("Switch to the 5th octave"), &octave<4> },
		{ "octave-5", N_ ("Switch to the 6th octave"), &octave<5> },
		{ "octave-6", N_ ("Switch to the 7th octave"), &octave<6> },
		{ "octave-7", N_ ("Switch to the 8th octave"), &octave<7> },
		{ "octave-8", N_ ("Switch to the 9th octave"), &octave<8> },
		{ "octave-9", N_ ("Switch to the 10th octave"), &octave<9> },
		{ "octave-10", N_ ("Switch to the 11th octave"), &octave<10> },
	};
	for (Plain const& p : before_toggles) {
		register_action (g, p.name, _ (p.label), sigc::ptr_fun (p.handler));
	}

	ActionManager::register_toggle_action (g, "toggle-triplet", _ ("Toggle Triple Notes"),
					       sigc::ptr_fun (&on_window<&StepEntry::toggle_triplet>));
	ActionManager::register_toggle_action (g, "toggle-chord", _ ("Toggle Chord Entry"),
					       sigc::ptr_fun (&on_window<&StepEntry::toggle_chord>));

	Plain const after_toggles[] = {
		{ "sustain", N_ ("Sustain Selected Notes by Note Length"), &on_window<&StepEntry::do_sustain> },
		{ "sync-to-edit-point", N_ ("Move Insert Position to Edit Point"),
		  &on_window<&StepEntry::sync_to_edit_point> },
		{ "back", N_ ("Move Insert Position Back by Note Length"), &on_window<&StepEntry::back> },
	};
	for (Plain const& p : after_toggles) {
		register_action (g, p.name, _ (p.label), sigc::ptr_fun (p.handler));
	}

	struct Radio {
		char const* name;
		char const* label;
		// Handed to register_radio_action as the value of this choice. on_radio does not pass it
		// on, so a handler that needs it has to get it by way of the action.
		int value;
	};
	// The value is the denominator of the length in the label, 8 for 1/8, so a larger value means
	// a shorter note.
	Radio const lengths[] = {
		{ "note-length-whole", N_ ("Set Note Length to Whole"), 1 },
		{ "note-length-half", N_ ("Set Note Length to 1/2"), 2 },
		{ "note-length-third", N_ ("Set Note Length to 1/3"), 3 },
		{ "note-length-quarter", N_ ("Set Note Length to 1/4"), 4 },
		{ "note-length-eighth", N_ ("Set Note Length to 1/8"), 8 },
		{ "note-length-sixteenth", N_ ("Set Note Length to 1/16"), 16 },
		{ "note-length-thirtysecond", N_ ("Set Note Length to 1/32"), 32 },
		{ "note-length-sixtyfourth", N_ ("Set Note Length to 1/64"), 64 },
	};
	// The stops of next_note_velocity and prev_note_velocity, except that 48 is a stop there and
	// has no action here.
	Radio const velocities[] = {
		{ "note-velocity-ppp", N_ ("Set Note Velocity to Pianississimo"), 1 },
		{ "note-velocity-pp", N_ ("Set Note Velocity to Pianissimo"), 16 },
		{ "note-velocity-p", N_ ("Set Note Velocity to Piano"), 32 },
		{ "note-velocity-mp", N_ ("Set Note Velocity to Mezzo-Piano"), 64 },
		{ "note-velocity-mf", N_ ("Set Note Velocity to Mezzo-Forte"), 80 },
		{ "note-velocity-f", N_ ("Set Note Velocity to Forte"), 96 },
		{ "note-velocity-ff", N_ ("Set Note Velocity to Fortissimo"), 112 },
		{ "note-velocity-fff", N_ ("Set Note Velocity to Fortississimo"), 127 },
	};
	// The value is the number of dots, 0 to 3.
	Radio const dots[] = {
		{ "no-dotted", N_ ("No Dotted Notes"), 0 },
		{ "toggle-dotted", N_ ("Toggled Dotted Notes"), 1 },
		{ "toggle-double-dotted", N_ ("Toggled Double-Dotted Notes"), 2 },
		{ "toggle-triple-dotted", N_ ("Toggled Triple-Dotted Notes"), 3 },
	};
	// One group for each set keeps the three choices independent: picking a length leaves the
	// chosen velocity and dots alone. Sharing a group would make them exclude one another.
	Gtk::RadioAction::Group length_group, velocity_group, dot_group;
	for (Radio const& r : lengths) {
		ActionManager::register_radio_action (g, length_group, r.name, _ (r.label),
						      sigc::ptr_fun (&on_radio<&StepEntry::note_length_change>),
						      r.value);
	}
	for (Radio const& r : velocities) {
		ActionManager::register_radio_action (g, velocity_group, r.name, _ (r.label),
						      sigc::ptr_fun (&on_radio<&StepEntry::note_velocity_change>),
						      r.value);
	}
	for (Radio const& r : dots) {
		ActionManager::register_radio_action (g, dot_group, r.name, _ (r.label),
						      sigc::ptr_fun (&on_radio<&StepEntry::dot_change>), r.value);
	}
}

void
StepEntry::insert_note_name (int offset)
{
	// The octave is floored before the multiplication, so a fractional value cannot shift the
	// pitch: 4.7 gives 48 + offset, not 56 + offset. Octave 5 with offset 9 is 69. In octave 10, G
	// is 127 and is inserted, while G-sharp would be 128 and is dropped without notice.
	const int note = (int) std::floor (_octave_adj.get_value ()) * 12 + offset;
	/* octave 10 ends at G */
	if (note <= 127) {
		insert_note ((uint8_t) note);
	}
}

void
StepEntry::octave_n (int n)
{
	// n is not checked here; any limit is left to the adjustment, as in the stepping methods
	// below.
	_octave_adj.set_value (n);
}

void
StepEntry::next_octave ()
{
	_octave_adj.set_value (_octave_adj.get_value () + 1);
}

void
StepEntry::prev_octave ()
{
	_octave_adj.set_value (_octave_adj.get_value () - 1);
}

void
StepEntry::inc_note_length ()
{
	// The adjustment holds the divisor of a whole note, so a longer note needs a smaller number:
	// from 4, a quarter, to 3, a third.
	_divisor_adj.set_value (_divisor_adj.get_value () - 1);
}

void
StepEntry::dec_note_length ()
{
	_divisor_adj.set_value (_divisor_adj.get_value () + 1);
}

void
StepEntry::next_note_length ()
{
	// Halving the divisor doubles the length: 8 goes to 4. Rounding first keeps a value such as
	// 3.999 from being cut to 3. An odd divisor loses its remainder, so 5 goes to 2.
	const int h = (int) std::lround (_divisor_adj.get_value ()) / 2;
	// From a divisor of 1 the half is 0, which is no length, so the whole note stays.
	if (h >= 1) {
		_divisor_adj.set_value (h);
	}
}

void
StepEntry::prev_note_length ()
{
	const int h = (int) std::lround (_divisor_adj.get_value ()) / 2;
	// Doubles an even divisor, 4 to 8. An odd one is first taken down to the even number below, so
	// 3 goes to 4 and 5 to 8. Divisor 1 halves to 0 and needs its own case, or the result would be
	// 0 instead of 2.
	_divisor_adj.set_value (h == 0 ? 2 : 4 * h);
}

void
StepEntry::inc_note_velocity ()
{
	_velocity_adj.set_value (_velocity_adj.get_value () + 1);
}

void
StepEntry::dec_note_velocity ()
{
	_velocity_adj.set_value (_velocity_adj.get_value () - 1);
}

void
StepEntry::next_note_velocity ()
{
	const double v = _velocity_adj.get_value ();
	// The first stop above the value wins, so the list must ascend. The comparison is strict, so a
	// value already on a stop moves on: 64 goes to 80, as does 70.
	for (int step : { 16, 32, 48, 64, 80, 96, 112 }) {
		if (v < step) {
			_velocity_adj.set_value (step);
			return;
		}
	}
	// Reached from 112 upwards; 127 is the highest MIDI velocity.
	_velocity_adj.set_value (127);
}

void
StepEntry::prev_note_velocity ()
{
	const double v = _velocity_adj.get_value ();
	// The mirror of next_note_velocity, so this list must descend: 70 goes to 64, and 64 itself to
	// 48.
	for (int step : { 112, 96, 80, 64, 48, 32, 16 }) {
		if (v > step) {
			_velocity_adj.set_value (step);
			return;
		}
	}
	// Reached from 16 downwards. It ends at 1 and not 0, since MIDI reads a note-on with velocity
	// 0 as a note-off.
	_velocity_adj.set_value (1);
}

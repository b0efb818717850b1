/*
 * Shows a region's notes as table rows and turns typing, wheel turns and keys into note diff
 * commands on the region's model. Data runs one way: redisplay_model copies the model's notes into
 * the list store, and the editing methods read the note behind a row, build one command and apply
 * it, leaving the rows to be refilled when ContentsChanged fires. The open cell is held in
 * edit_path, edit_column and two pointers, set by editing_started and reset by
 * clear_editing_state; key_press needs them to move between cells.
 */
#include "midi/midi_list_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/entry.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "midi/note_player.h"

using Horolog::Beats;
typedef SORREL::MidiModel::NoteDiffCommand Cmd;

std::map<int, std::string> MidiListEditor::note_length_map;

namespace {

const double T = SORREL::BBT_Time::ticks_per_beat;
const double longest_beats = 1 << 30;

/* a real number of beats as beats and truncated ticks, toward zero; a
 * sum of tick counts that comes back a hair off its whole tick is that
 * tick (truncating it lost one on about half the steps) */
Beats
beats_of (double b)
{
	// A product of 479.9999999 lies within 1e-6 of 480 and gives 480 ticks, while 479.6 is cut to
	// 479 and -0.4 to 0.
	const double t = b * T;
	const double whole = std::round (t);
	return Beats::ticks ((int64_t) (std::fabs (t - whole) < 1e-6 ? whole : std::trunc (t)));
}

// Limits v to 0..top before narrowing it, since a cast alone would wrap: with top 127, 130 gives
// 127 and -3 gives 0 instead of 253.
uint8_t
clamped (int v, int top)
{
	return (uint8_t) std::max (0, std::min (top, v));
}

} // namespace

MidiListEditor::MidiListEditor (SORREL::Session* s, boost::shared_ptr<SORREL::MidiRegion> r,
				boost::shared_ptr<SORREL::MidiTrack> tr)
	: SorrelWindow (r->name ())
	, edit_column (-1)
	, editing_renderer (nullptr)
	, editing_editable (nullptr)
	, button_table (1, 1, false)
	, content_box (false, 0)
	, listed_region (r)
	, region_track (tr)
{
	// The map is static and shared by the editors, so it is filled only while still empty; it has
	// to be full before length_model is copied from it below.
	if (note_length_map.empty ()) {
		fill_note_length_map ();
	}
	set_session (s);

	list_model = Gtk::ListStore::create (list_columns);
	list_view.set_model (list_model);
	length_model = Gtk::ListStore::create (length_columns);
	for (auto const& l : note_length_map) {
		Gtk::TreeModel::Row row = *(length_model->append ());
		row[length_columns.ticks] = l.first;
		row[length_columns.name] = l.second;
	}

	// Connected with false, these run before the view's own handlers and can keep a key or wheel
	// turn from it by returning true.
	list_view.signal_key_press_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_press), false);
	list_view.signal_key_release_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_release), false);
	list_view.signal_scroll_event ().connect (sigc::mem_fun (*this, &MidiListEditor::scroll_event), false);

	struct Col {
		char const* title;
		Gtk::TreeModelColumnBase const& shows;
	};
	const Col cols[] = {
		{ _ ("Start"), list_columns.start },  { _ ("Channel"), list_columns.channel },
		{ _ ("Num"), list_columns.note },     { _ ("Name"), list_columns.note_name },
		{ _ ("Vel"), list_columns.velocity }, { _ ("Length"), list_columns.length },
	};
	// The index i becomes the column number that edited, key_press and scroll_event go by, so a
	// change of order in cols must be carried into them.
	for (int i = 0; i < 6; ++i) {
		Gtk::CellRendererText* renderer;
		if (i == 5) {
			Gtk::CellRendererCombo* combo = Gtk::manage (new Gtk::CellRendererCombo);
			combo->property_model () = length_model;
			// Column 1 of length_model is the name, as NoteLengthColumns adds ticks first.
			combo->property_text_column () = 1;
			combo->property_has_entry () = false;
			renderer = combo;
		} else {
			renderer = Gtk::manage (new Gtk::CellRendererText);
		}
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (cols[i].title));
		c->pack_start (*renderer, true);
		c->add_attribute (renderer->property_text (), cols[i].shows);
		// scroll_event reads this back, as it finds a column object under the pointer and not its
		// number.
		c->set_data ("colnum", GINT_TO_POINTER (i));
		list_view.append_column (*c);
		renderer->property_editable () = true;
		renderer->signal_editing_started ().connect (
			sigc::bind (sigc::mem_fun (*this, &MidiListEditor::editing_started), i));
		renderer->signal_editing_canceled ().connect (sigc::mem_fun (*this, &MidiListEditor::editing_canceled));
		renderer->signal_edited ().connect (
			[this] (Glib::ustring const& p, Glib::ustring const& t) { edited (p, t); });
	}
	list_view.set_headers_visible (true);
	list_view.set_rules_hint (true);
	list_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	list_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &MidiListEditor::selection_changed));

	scroller.add (list_view);
	scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

	redisplay_model ();
	model ().ContentsChanged.connect (
		model_connection, invalidator (*this), [this] () { redisplay_model (); }, Guikit::UI::instance ());

	button_table.attach (sound_notes_button, 0, 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", "sound-midi-notes", false)) {
		gtk_activatable_set_related_action (GTK_ACTIVATABLE (sound_notes_button.gobj ()), a->gobj ());
	}

	list_view.show ();
	scroller.show ();
	button_table.show ();
	content_box.show ();
	sound_notes_button.show ();
	content_box.set_spacing (6);
	content_box.set_border_width (6);
	content_box.pack_start (button_table, false, false);
	content_box.pack_start (scroller, true, true);
	add (content_box);
	set_size_request (-1, 400);
}

MidiListEditor::~MidiListEditor () {}

// Each factor is a part of one beat, so "Whole" is filed under T ticks and "Quarter" under a
// quarter of T. The cast drops any fraction of a tick, and a row gets a name only when its tick
// count equals a key exactly.
void
MidiListEditor::fill_note_length_map ()
{
	const std::pair<char const*, double> lengths[] = {
		{ _ ("Whole"), 1.0 },
		{ _ ("Half"), 0.5 },
		{ _ ("Triplet"), 1.0 / 3.0 },
		{ _ ("Quarter"), 0.25 },
		{ _ ("Eighth"), 0.125 },
		{ _ ("Sixteenth"), 0.0625 },
		{ _ ("Thirty-second"), 0.03125 },
		{ _ ("Sixty-fourth"), 0.015625 },
	};
	for (auto const& l : lengths) {
		note_length_map.insert (std::make_pair ((int) (T * l.second), std::string (l.first)));
	}
}

// The first source is used unchecked, so the window must be given a region that has one.
SORREL::MidiModel&
MidiListEditor::model () const
{
	return listed_region->midi_source (0)->model ();
}

// Gives an empty pointer for a path without a row, such as one past the end; callers test for it.
MidiListEditor::NotePtr
MidiListEditor::note_at (Gtk::TreeModel::Path const& path) const
{
	Gtk::TreeModel::iterator i = list_model->get_iter (path);
	return i ? NotePtr ((*i)[list_columns._note]) : NotePtr ();
}

void
MidiListEditor::redisplay_model ()
{
	// The view is detached while the store is refilled, so that it need not follow each row; this
	// also drops the selection and the cursor.
	list_view.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	list_model->clear ();

	if (_session) {
		SORREL::TempoMap const& map = _session->tempo_map ();
		/* note times count from where the source starts on the timeline */
		const double origin = map.quarter_note_at_sample (listed_region->position () - listed_region->start ());
		SORREL::MidiModel::Notes notes;
		{
			// The notes are copied under the lock and the rows built after it is released, so that
			// a writer waits only for the copy.
			SORREL::MidiModel::ReadLock lm (model ().read_lock ());
			notes = model ().notes ();
		}
		std::ostringstream ss;
		for (NotePtr const& n : notes) {
			Gtk::TreeModel::Row row = *(list_model->append ());
			// Shown counting from 1 while the model counts from 0; edited takes the one off again.
			row[list_columns.channel] = n->channel () + 1;
			row[list_columns.note_name] = SORREL::ParameterDescriptor::midi_note_name (n->note (), true);
			row[list_columns.note] = n->note ();
			row[list_columns.velocity] = n->velocity ();

			// The start goes from quarter notes through a whole sample to bars, beats and ticks,
			// so what is shown is the position of the nearest sample.
			const SORREL::samplepos_t at = (SORREL::samplepos_t) std::llround (
				map.sample_at_quarter_note (origin + n->time ().to_double ()));
			const SORREL::BBT_Time bbt = map.bbt_at_sample (at);
			ss.str ("");
			ss << bbt.bars << '|' << bbt.beats << '|' << bbt.ticks;
			row[list_columns.start] = ss.str ();

			const int ticks = (int) n->length ().to_ticks ();
			auto named = note_length_map.find (ticks);
			if (named != note_length_map.end ()) {
				row[list_columns.length] = named->second;
			} else {
				ss.str ("");
				ss << ticks;
				row[list_columns.length] = ss.str ();
			}
			row[list_columns._note] = n;
		}
	}

	list_view.set_model (list_model);
}

void
MidiListEditor::editing_started (Gtk::CellEditable* ed, Glib::ustring const& path, int column)
{
	edit_path = Gtk::TreePath (path);
	edit_column = column;
	editing_renderer = dynamic_cast<Gtk::CellRendererText*> (list_view.get_column_cell_renderer (column));
	editing_editable = ed;
	// An open entry takes the keys away from the list view, so it needs the same handlers for Tab,
	// the arrows and Escape to work while typing.
	if (Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ed)) {
		e->signal_key_press_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_press), false);
		e->signal_key_release_event ().connect (sigc::mem_fun (*this, &MidiListEditor::key_release), false);
	}
}

void
MidiListEditor::editing_canceled ()
{
	clear_editing_state ();
}

// An edit_column of -1 means no cell is open; key_release then lets Delete remove notes.
void
MidiListEditor::clear_editing_state ()
{
	edit_path.clear ();
	edit_column = -1;
	editing_renderer = nullptr;
	editing_editable = nullptr;
}

void
MidiListEditor::edited (std::string const& path, std::string const& text)
{
	const Gtk::TreeModel::Path p (path);
	const NotePtr n = list_model->get_iter (p) ? note_at (p) : NotePtr ();
	// Both are saved and the state cleared before the checks, so that each early return also
	// leaves no cell marked as open.
	const int column = edit_column;
	const Gtk::TreePath at = edit_path;
	clear_editing_state ();
	if (!n || text.empty ()) {
		return;
	}

	Cmd::Property prop = Cmd::NoteNumber;
	std::string name;
	int idelta = 0;
	double fdelta = 0;
	int ival;
	double fval;

	// Each case turns the typed text into a difference from the edited note, which is later added
	// to the selected notes. A typed velocity of 70 on a note at 60 gives +10, and a selected note
	// at 120 then ends at 127 through clamped.
	switch (column) {
	case 1:
		if (sscanf (text.c_str (), "%d", &ival) != 1 || ival - 1 == n->channel ()) {
			return;
		}
		idelta = ival - 1 - n->channel ();
		prop = Cmd::Channel;
		name = _ ("change note channel");
		break;
	case 2:
		if (sscanf (text.c_str (), "%d", &ival) != 1 || ival == n->note ()) {
			return;
		}
		idelta = ival - n->note ();
		name = _ ("change note number");
		break;
	case 3: {
		const uint8_t v = SORREL::ParameterDescriptor::midi_note_num (text);
		if (v > 127) {
			return;
		}
		idelta = v - n->note ();
		name = _ ("change note number");
		break;
	}
	case 4:
		if (sscanf (text.c_str (), "%d", &ival) != 1 || ival == n->velocity ()) {
			return;
		}
		idelta = ival - n->velocity ();
		prop = Cmd::Velocity;
		name = _ ("change note velocity");
		break;
	case 5: {
		double len = 0;
		/* a comma parts the fraction as a point does, in any locale */
		std::string number = text;
		std::replace (number.begin (), number.end (), ',', '.');
		char* end = nullptr;
		fval = g_ascii_strtod (number.c_str (), &end);
		// end moves off the start only if a number was read: "1.5" is one and a half beats, "120"
		// is 120 ticks, and "Half" is looked up as a name.
		if (end != number.c_str ()) {
			/* without a separator it counts ticks */
			const bool beats = text.find_first_of (".,") != std::string::npos;
			len = beats ? fval : fval / T;
		} else {
			auto own = note_length_map.find ((int) n->length ().to_ticks ());
			// Choosing the name the note already has changes nothing and makes no undo step.
			if (own != note_length_map.end () && own->second == text) {
				return;
			}
			auto named = std::find_if (note_length_map.begin (), note_length_map.end (),
						   [&] (auto const& e) { return e.second == text; });
			if (named == note_length_map.end ()) {
				return;
			}
			len = named->first / T;
		}
		/* beyond what a beat count holds is no length either */
		if (!(len > 0) || !(len < longest_beats)) {
			// The negated tests also catch a NaN, which fails both comparisons.
			return;
		}
		fdelta = len - n->length ().to_double ();
		prop = Cmd::Length;
		name = _ ("change note length");
		break;
	}
	default:
		/* typed start times are not taken */
		return;
	}

	Cmd* cmd = model ().new_note_diff_command (name);
	const std::vector<Gtk::TreeModel::Path> selected = list_view.get_selection ()->get_selected_rows ();
	for (Gtk::TreeModel::Path const& sp : selected) {
		const NotePtr m = note_at (sp);
		if (!m) {
			continue;
		}
		switch (prop) {
		case Cmd::Channel:
			cmd->change (m, prop, clamped (m->channel () + idelta, 15));
			break;
		case Cmd::NoteNumber:
			cmd->change (m, prop, clamped (m->note () + idelta, 127));
			break;
		case Cmd::Velocity:
			cmd->change (m, prop, clamped (m->velocity () + idelta, 127));
			break;
		default: {
			/* a note never ends before it starts */
			const Beats l = beats_of (m->length ().to_double () + fdelta);
			// Beats () is zero: a sum below it becomes one tick, while a sum of exactly zero
			// stays.
			cmd->change (m, prop, l < Beats () ? Beats::ticks (1) : l);
			break;
		}
		}
	}
	model ().apply_command (*_session, cmd);

	if (Gtk::TreeViewColumn* c = list_view.get_column (column)) {
		list_view.set_cursor (at, *c, false);
	}
}

// A path past the last row or a column that is not there ends the move quietly; otherwise
// set_cursor opens the cell, which leads to editing_started.
void
MidiListEditor::move_edit (Gtk::TreePath path, int column)
{
	Gtk::TreeViewColumn* c = list_view.get_column (column);
	if (c && list_model->get_iter (path)) {
		list_view.set_cursor (path, *c, true);
	}
}

bool
MidiListEditor::key_press (GdkEventKey* ev)
{
	// Column 0 is left out, so in a start cell these keys go on to GTK.
	const bool moving = edit_column > 0 && edit_column < 6;
	switch (ev->keyval) {
	case GDK_Up:
	case GDK_uparrow:
	case GDK_Down:
	case GDK_downarrow:
	case GDK_Tab: {
		if (!moving) {
			return false;
		}
		// Copied first, since editing_done leads to edited, which clears both.
		Gtk::TreePath path = edit_path;
		int column = edit_column;
		if (editing_editable) {
			/* ends the edit through edited */
			editing_editable->editing_done ();
		}
		if (ev->keyval == GDK_Up || ev->keyval == GDK_uparrow) {
			// On the first row prev leaves the path as it is, so the same cell opens again.
			path.prev ();
		} else if (ev->keyval == GDK_Tab) {
			// Tab from Length, column 5, goes to Start, column 0, of the next row.
			if (++column > 5) {
				column = 0;
				path.next ();
			}
		} else {
			path.next ();
		}
		move_edit (path, column);
		return true;
	}
	case GDK_Escape:
		if (editing_renderer) {
			editing_renderer->stop_editing (true);
		}
		return false;
	default:
		return false;
	}
}

bool
MidiListEditor::key_release (GdkEventKey* ev)
{
	switch (ev->keyval) {
	case GDK_r:
	case GDK_z:
		if (_session &&
		    Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::PrimaryModifier)) {
			if (ev->keyval == GDK_r) {
				_session->undo ().redo (1);
			} else {
				_session->undo ().undo (1);
			}
			return true;
		}
		return false;
	case GDK_BackSpace:
	case GDK_Delete:
		/* while a cell is edited the key belongs to its text */
		if (edit_column < 0) {
			delete_selected_note ();
		}
		return true;
	case GDK_Insert: {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col;
		list_view.get_cursor (path, col);
		const NotePtr n = path.empty () ? NotePtr () : note_at (path);
		if (!n || !_session) {
			return false;
		}
		Cmd* cmd = model ().new_note_diff_command (_ ("insert new note"));
		// The new note is a copy of the one under the cursor, start time included; the number cell
		// of the next row is then opened, if there is such a row.
		cmd->add (NotePtr (new SORREL::MidiModel::NoteType (*n)));
		model ().apply_command (*_session, cmd);
		path.next ();
		move_edit (path, 2);
		return false;
	}
	default:
		return false;
	}
}

bool
MidiListEditor::scroll_event (GdkEventScroll* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col = nullptr;
	int cx, cy;
	if (!list_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, col, cx, cy) || !col || !_session) {
		return false;
	}
	Glib::RefPtr<Gtk::TreeSelection> sel = list_view.get_selection ();
	// A turn over a selected row changes the whole selection, and one over any other row changes
	// that row alone.
	const bool in_selection = sel->count_selected_rows () > 0 && sel->is_selected (path);
	const int column = GPOINTER_TO_INT (col->get_data ("colnum"));
	if (column < 0 || column > 5) {
		return true;
	}
	const bool up = ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_RIGHT;
	// The fine step needs exactly this modifier held; a quarter beat is the normal step, a
	// sixty-fourth the fine one.
	const double fine = Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::SecondaryModifier)
				    ? 1.0 / 64
				    : 0.25;
	const double fstep = up ? fine : -fine;
	const int istep = up ? 1 : -1;

	Cmd::Property prop;
	std::string name;
	switch (column) {
	case 0:
		prop = Cmd::StartTime;
		name = _ ("edit note start");
		break;
	case 1:
		prop = Cmd::Channel;
		name = _ ("edit note channel");
		break;
	case 2:
	case 3:
		prop = Cmd::NoteNumber;
		name = _ ("edit note number");
		break;
	case 4:
		prop = Cmd::Velocity;
		name = _ ("edit note velocity");
		break;
	default:
		prop = Cmd::Length;
		name = _ ("edit note length");
		break;
	}
	Cmd* cmd = model ().new_note_diff_command (name);

	std::vector<Gtk::TreeModel::Path> paths;
	if (in_selection) {
		paths = sel->get_selected_rows ();
	} else {
		paths.push_back (path);
	}
	for (Gtk::TreeModel::Path const& p : paths) {
		const NotePtr m = note_at (p);
		if (!m) {
			continue;
		}
		switch (prop) {
		case Cmd::StartTime: {
			const Beats b = beats_of (m->time ().to_double () + fstep);
			// A start of 0.1 beats turned down by 0.25 would be -0.15 and goes to zero.
			cmd->change (m, prop, b.to_double () < -1.0 / T ? Beats () : b);
			break;
		}
		case Cmd::Length: {
			const Beats b = beats_of (m->length ().to_double () + fstep);
			cmd->change (m, prop, b < Beats () ? Beats::ticks (1) : b);
			break;
		}
		case Cmd::Channel:
			cmd->change (m, prop, clamped (m->channel () + istep, 15));
			break;
		case Cmd::NoteNumber:
			cmd->change (m, prop, clamped (m->note () + istep, 127));
			break;
		default:
			cmd->change (m, prop, clamped (m->velocity () + istep, 127));
			break;
		}
	}
	model ().apply_command (*_session, cmd);

	for (Gtk::TreeModel::Path const& p : paths) {
		sel->select (p);
	}
	return true;
}

void
MidiListEditor::delete_selected_note ()
{
	Glib::RefPtr<Gtk::TreeSelection> sel = list_view.get_selection ();
	if (sel->count_selected_rows () == 0 || !_session) {
		return;
	}
	// Notes are gathered first because the pointers stay good when the rows are rebuilt, while
	// paths do not.
	std::vector<NotePtr> notes;
	const std::vector<Gtk::TreeModel::Path> selected = sel->get_selected_rows ();
	for (Gtk::TreeModel::Path const& p : selected) {
		if (NotePtr m = note_at (p)) {
			notes.push_back (m);
		}
	}
	Cmd* cmd = model ().new_note_diff_command (_ ("delete notes (from list)"));
	for (NotePtr const& m : notes) {
		cmd->remove (m);
	}
	model ().apply_command (*_session, cmd);
}

void
MidiListEditor::selection_changed ()
{
	if (!UIConfiguration::instance ().get_sound_midi_notes () || !region_track) {
		return;
	}
	NotePlayer* player = new NotePlayer (region_track);
	for (Gtk::TreeModel::Path const& p : list_view.get_selection ()->get_selected_rows ()) {
		if (list_model->get_iter (p)) {
			if (NotePtr n = note_at (p)) {
				player->add (n);
			}
		}
	}
	/* it ends its notes and goes by itself */
	player->play ();
}

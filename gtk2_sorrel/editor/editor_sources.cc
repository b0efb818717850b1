/*
 * Fills the list of whole-file regions and lets the user tag them or remove them with the regions
 * that use them. A new session fills the list from scratch through redisplay; later notices go
 * through follow_whole_file_regions, which changes only the rows that differ. Both add rows by way
 * of add_source, which turns away what is not a file, and populate_row writes the cells.
 * populate_row reads the session's folders, so the list is emptied whenever the session goes.
 * Removal works through the editor's selection: it first selects the regions concerned on the
 * canvas, then removes what is selected.
 */
#include "editor/editor_sources.h"

#include <set>

#include <gtkmm/window.h>

#include "controls/choice.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/file_utils.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/source.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/ops/clipboard.h"
#include "lanes/selection.h"

using namespace SORREL;
using boost::shared_ptr;

// _tags_edit_cell is shared by address: the in-place editing of the tags column and _focus both
// refer to it. _list and _focus are built from earlier members, so the order of declaration in the
// class matters.
EditorSources::EditorSources (Editor* e)
	: EditorComponent (e)
	, _list (e, _columns, _columns.region, _columns.name, "SourcesList", "EditorSources",
		 { nullptr, [this] () { clock_format_changed (); }, nullptr })
	, _tags_edit_cell (0)
	, _focus (_list.widget (), _list.view (), { &_tags_edit_cell }, 1,
		  [this] (GdkEventKey* ev) { return key_press (ev); })
{
	// Sample texts measured in the list give the column widths.
	int const b = _list.text_width ("000|000|000");
	int const d = _list.text_width ("2018-10-14 12:12:30");

	SideRegionList::TextColumn const name = _list.add_text_column (
		_ ("Source"), _ ("Source name, with number of channels in []'s"), _columns.name, 2 * b, 0.0f, false);
	name.column->add_attribute (name.cell->property_foreground_gdk (), _columns.name_color);
	name.column->set_sort_column (_columns.name);
	SideRegionList::TextColumn const tags =
		_list.add_text_column (_ ("Tags"), _ ("Tags"), _columns.tags, 2 * b, 0.0f, false);
	_list.edit_in_place (
		tags.cell, &_tags_edit_cell, "SourceTagEditorEntry", [] (Region const& r) { return r.tags (); },
		[this] (std::string const& p, std::string const& t) { tag_edit (p, t); });
	_list.add_text_column (_ ("Take ID"), _ ("Take ID"), _columns.take_id, d, 0.0f, false)
		.column->set_sort_column (_columns.take_id);
	// Sorts on the number behind the text; sorted as text, 10 would come before 9.
	_list.add_text_column (_ ("Orig Pos"), _ ("Original Position of the file on timeline, when it was recorded"),
			       _columns.position_text, b, 1.0f, false)
		.column->set_sort_column (_columns.position_samples);
	_list.add_text_column (_ ("Path"), _ ("Path (folder) of the file location"), _columns.path, b, 0.0f, true)
		.column->set_sort_column (_columns.path);

	_list.view ().signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorSources::button_press), false);
}

EditorSources::~EditorSources () {}

void
EditorSources::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// The connection to the former session goes first, so its notices cannot change the rows of
	// the new one.
	_whole_file_connection.disconnect ();
	if (!_session) {
		clear ();
		return;
	}
	/* takes recorded, files imported (here or from another session) or
	 * cleaned up */
	_session->media ().WholeFileRegionsChanged.connect (
		_whole_file_connection, invalidator (*this), [this] () { follow_whole_file_regions (); },
		Guikit::UI::instance ());
	redisplay ();
}

void
EditorSources::session_going_away ()
{
	// The notices stop before the session is let go and the rows are dropped.
	_whole_file_connection.disconnect ();
	SessionHandlePtr::session_going_away ();
	clear ();
}

void
EditorSources::clear ()
{
	_list.clear ();
}

void
EditorSources::redisplay ()
{
	if (!_session) {
		return;
	}
	_list.refill (
		[this] () {
			for (shared_ptr<Region> const& r : _session->media ().whole_file_regions ()) {
				add_source (r);
			}
		},
		false);
}

// Compares the rows with the session's regions by address. With rows A and B and regions B and C,
// A is erased, C is added, and B keeps its row and its selection.
void
EditorSources::follow_whole_file_regions ()
{
	if (!_session) {
		return;
	}
	// This list keeps the regions alive, so the plain pointers in the set stay valid to the end.
	RegionList const whole = _session->media ().whole_file_regions ();
	std::set<Region const*> now;
	for (shared_ptr<Region> const& r : whole) {
		now.insert (r.get ());
	}
	std::set<Region const*> shown;
	for (Gtk::TreeModel::iterator i = _list.store ()->children ().begin ();
	     i != _list.store ()->children ().end ();) {
		shared_ptr<Region> r = (*i)[_columns.region];
		if (!r || !now.count (r.get ())) {
			// Erasing hands back the next row, so the iterator advances by itself only when a row
			// is kept.
			i = _list.store ()->erase (i);
		} else {
			shown.insert (r.get ());
			++i;
		}
	}
	for (shared_ptr<Region> const& r : whole) {
		if (!shown.count (r.get ())) {
			add_source (r);
		}
	}
}

void
EditorSources::add_source (shared_ptr<Region> r)
{
	// A region without channels has no source 0 to ask for.
	if (!r || !_session || r->n_channels () == 0) {
		return;
	}
	shared_ptr<Source> s = r->source (0);
	/* files only: a placeholder for a missing file counts as one */
	if (!boost::dynamic_pointer_cast<AudioFileSource> (s) && !boost::dynamic_pointer_cast<SilentFileSource> (s) &&
	    !boost::dynamic_pointer_cast<MidiSource> (s)) {
		return;
	}
	Gtk::TreeModel::Row row = *_list.store ()->append ();
	populate_row (row, r);
}

// Expects a region that add_source has accepted, since source 0 is used unchecked. Called again
// for a row that exists, it writes all the cells anew.
void
EditorSources::populate_row (Gtk::TreeModel::Row const& row, shared_ptr<Region> r)
{
	if (!r) {
		return;
	}
	shared_ptr<Source> s = r->source (0);
	bool const missing = (bool) boost::dynamic_pointer_cast<SilentFileSource> (s);
	Gdk::Color c;
	SORREL_UI_UTILS::set_color_from_rgba (
		c,
		UIConfiguration::instance ().color (missing ? "region list missing source" : "region list whole file"));
	row[_columns.name_color] = c;
	std::string name = r->name ();
	if (r->n_channels () > 1) {
		name += string_compose ("[%1]", r->n_channels ());
	}
	row[_columns.name] = name;
	row[_columns.tags] = r->tags ();
	row[_columns.region] = r;
	/* the engine keeps no take ids nor where a file began on the timeline */
	row[_columns.take_id] = std::string ();
	row[_columns.position_samples] = 0;
	row[_columns.position_text] = "--";

	shared_ptr<AudioFileSource> afs = boost::dynamic_pointer_cast<AudioFileSource> (s);
	shared_ptr<MidiSource> ms = boost::dynamic_pointer_cast<MidiSource> (s);
	// Tested before the file types, so a placeholder shows its name with the mark and not a path.
	if (missing) {
		row[_columns.path] = std::string (_ ("(MISSING) ")) + Guikit::markup_escape_text (s->name ());
	} else if (afs && !Kiln::path_is_within (_session->audio_path (), afs->path ())) {
		row[_columns.path] = Guikit::markup_escape_text (afs->path ());
	} else if (ms && !Kiln::path_is_within (_session->midi_path (), ms->path ())) {
		row[_columns.path] = Guikit::markup_escape_text (ms->path ());
	} else {
		row[_columns.path] = s->name ();
	}
}

void
EditorSources::format_position (samplepos_t pos, char* buf, size_t bufsize, bool plain) const
{
	_list.format_position (_session, pos, buf, bufsize, plain);
}

void
EditorSources::clock_format_changed ()
{
	for (Gtk::TreeModel::Row const& row : _list.store ()->children ()) {
		populate_row (row, row[_columns.region]);
	}
}

shared_ptr<Region>
EditorSources::get_single_selection () const
{
	return _list.get_single_selection ();
}

void
EditorSources::tag_edit (std::string const& path, std::string const& text)
{
	// The edit is over, so the pointer to the entry is cleared before anything can use it again.
	_tags_edit_cell = 0;
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.tags] = text;
	// The region holds the lasting copy of the tags; populate_row then reads them back from there.
	shared_ptr<Region> r = (*i)[_columns.region];
	if (r && _session) {
		r->set_tags (text);
		/* a whole-file region lies in no playlist whose change would say so */
		_session->set_dirty ();
		populate_row (*i, r);
	}
}

// Replaces the canvas selection with the regions that play the selected rows' sources, and returns
// those sources. Needs a session, which the caller has checked. The pointers are weak, so the list
// keeps no source alive while its regions are removed.
std::vector<boost::weak_ptr<Source>>
EditorSources::select_regions_of_selected_sources ()
{
	std::vector<boost::weak_ptr<Source>> srcs;
	_editor->get_selection ().clear_regions (true);
	for (shared_ptr<Region> const& r : _list.selected_regions ()) {
		if (r->n_channels () == 0) {
			continue;
		}
		shared_ptr<Source> src = r->source (0);
		srcs.push_back (src);
		/* every region on the tracks' playlists that plays this source */
		for (shared_ptr<Playlist> const& pl : _session->playlists ().get_used ()) {
			for (shared_ptr<Region> const& u : pl->region_list ()) {
				bool uses = false;
				// One matching channel is enough.
				for (uint32_t n = 0; n < u->n_channels (); ++n) {
					uses = uses || u->source (n) == src;
				}
				if (uses) {
					_list.select_on_canvas (u);
				}
			}
		}
	}
	return srcs;
}

void
EditorSources::remove_selected_sources ()
{
	if (!_session) {
		return;
	}
	std::vector<std::string> choices;
	choices.push_back (_ ("No, do nothing."));
	choices.push_back (_ ("Only remove the Regions that use these Sources."));
	choices.push_back (_ ("Yes, remove the Regions and Sources (cannot be undone!)"));
	SorrelWidgets::Choice prompter (_ ("Remove selected Sources"),
					_ ("Do you want to remove the selected Sources?\nThis operation cannot be "
					   "undone.\nThe source files will "
					   "not actually be deleted until you execute Session->Cleanup."),
					choices, true);
	int const answer = prompter.run ();
	// The answer is an index into choices, so their order matters. Selected rows are counted after
	// the dialog, and with none selected the canvas selection is left as it was.
	if ((answer != 1 && answer != 2) || _list.view ().get_selection ()->count_selected_rows () == 0) {
		return;
	}
	// Must come before the removal: it makes the selection that remove_selected_regions works on,
	// and notes the sources while the rows are still there.
	std::vector<boost::weak_ptr<Source>> const srcs = select_regions_of_selected_sources ();
	remove_selected_regions (*_editor);
	if (answer == 2) {
		for (boost::weak_ptr<Source> const& w : srcs) {
			_session->media ().remove_source (w);
		}
		/* the rows go now, not when the session's notice comes round */
		follow_whole_file_regions ();
	}
}

bool
EditorSources::button_press (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		show_context_menu (ev->button, ev->time);
	}
	// The press goes on to the list's own handling even when the menu was opened.
	return false;
}

void
EditorSources::show_context_menu (int, int time)
{
	using namespace Gtk::Menu_Helpers;
	// A new menu each time replaces the last one. It is a member because popup returns while the
	// menu is still open.
	_context_menu.reset (new Gtk::Menu);
	_context_menu->items ().push_back (MenuElem (_ ("Remove the selected Sources"),
						     sigc::mem_fun (*this, &EditorSources::remove_selected_sources)));
	_context_menu->popup (1, time);
}

// Called through _focus. True means that the key is used up.
bool
EditorSources::key_press (GdkEventKey* ev)
{
	if (ev->keyval == GDK_KEY_BackSpace) {
		remove_selected_sources ();
		return true;
	}
	return false;
}

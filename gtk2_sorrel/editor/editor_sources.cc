#include "editor/editor_sources.h"

#include <set>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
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
#include "sorrel/session_playlists.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/source.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/editor.h"
#include "editor/editor_regions.h"
#include "editor/list_model_freeze.h"
#include "editor/ops/clipboard.h"
#include "editor/selection_rules.h"
#include "lanes/selection.h"
#include "transport/audio_clock.h"

using namespace SORREL;
using boost::shared_ptr;

EditorSources::EditorSources (Editor* e)
	: EditorComponent (e)
	, _store (Gtk::TreeStore::create (_columns))
	, _tags_edit_cell (0)
	, _focus (_scrolled_window, _view, { &_tags_edit_cell }, 1, [this] (GdkEventKey* ev) { return key_press (ev); })
{
	_view.set_size_request (100, -1);
	_view.set_rules_hint (true);
	_view.set_name ("SourcesList");
	_view.set_enable_search (false);
	_store->set_sort_column (_columns.name, Gtk::SORT_ASCENDING);

	Glib::RefPtr<Pango::Layout> l = _view.create_pango_layout ("000|000|000");
	int b, h;
	l->get_pixel_size (b, h);
	l = _view.create_pango_layout ("2018-10-14 12:12:30");
	int d;
	l->get_pixel_size (d, h);

	struct Col {
		char const* header;
		char const* tip;
		Gtk::TreeModelColumn<std::string>* col;
		int width;
	};
	Col const cols[] = {
		{ _ ("Source"), _ ("Source name, with number of channels in []'s"), &_columns.name, 2 * b },
		{ _ ("Tags"), _ ("Tags"), &_columns.tags, 2 * b },
		{ _ ("Take ID"), _ ("Take ID"), &_columns.take_id, d },
		{ _ ("Orig Pos"), _ ("Original Position of the file on timeline, when it was recorded"),
		  &_columns.position_text, b },
		{ _ ("Path"), _ ("Path (folder) of the file location"), &_columns.path, b },
	};
	for (Col const& c : cols) {
		Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
		Gtk::TreeViewColumn* vc = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		vc->add_attribute (cell->property_text (), *c.col);
		vc->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		vc->set_fixed_width (std::max (c.width, 10));
		Gtk::Label* hl = Gtk::manage (new Gtk::Label (c.header));
		hl->set_tooltip_text (c.tip);
		hl->show ();
		vc->set_widget (*hl);
		_view.append_column (*vc);
		if (c.col == &_columns.name) {
			vc->add_attribute (cell->property_foreground_gdk (), _columns.name_color);
			vc->set_sort_column (_columns.name);
		} else if (c.col == &_columns.tags) {
			cell->property_editable () = true;
			cell->signal_edited ().connect (
				[this] (Glib::ustring const& p, Glib::ustring const& t) { tag_edit (p, t); });
			cell->signal_editing_started ().connect (
				sigc::mem_fun (*this, &EditorSources::tag_editing_started));
		} else if (c.col == &_columns.take_id) {
			vc->set_sort_column (_columns.take_id);
		} else if (c.col == &_columns.position_text) {
			vc->set_alignment (1.0);
			cell->property_xalign () = 1.0;
			vc->set_sort_column (_columns.position_samples);
		} else {
			vc->set_sort_column (_columns.path);
			vc->set_expand (true);
		}
	}
	_view.set_fixed_height_mode (true);
	_view.set_model (_store);
	_view.set_headers_visible (true);
	_view.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);
	_view.add_object_drag (_columns.region.index (), "regions");

	_scrolled_window.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	_scrolled_window.add (_view);

	_selection_changed_connection = _view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &EditorSources::selection_changed));
	_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorSources::button_press), false);
	_clock_mode_connection =
		AudioClock::ModeChanged.connect (sigc::mem_fun (*this, &EditorSources::clock_format_changed));
	if (_editor) {
		Guikit::UI* gui = Guikit::UI::instance ();
		_editor->RegionBulkEditStart.connect (
			_bulk_edit_start_connection, invalidator (*this), [this] () { freeze_tree_model (); }, gui);
		_editor->RegionBulkEditEnd.connect (
			_bulk_edit_end_connection, invalidator (*this), [this] () { thaw_tree_model (); }, gui);
	}
}

EditorSources::~EditorSources ()
{
	_clock_mode_connection.disconnect ();
}

void
EditorSources::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	_whole_file_connection.disconnect ();
	if (!_session) {
		clear ();
		return;
	}
	/* takes recorded, files imported (here or from another session) or
	 * cleaned up */
	_session->WholeFileRegionsChanged.connect (
		_whole_file_connection, invalidator (*this), [this] () { follow_whole_file_regions (); },
		Guikit::UI::instance ());
	redisplay ();
}

void
EditorSources::session_going_away ()
{
	_whole_file_connection.disconnect ();
	SessionHandlePtr::session_going_away ();
	clear ();
}

void
EditorSources::clear ()
{
	_view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	_store->clear ();
	_view.set_model (_store);
}

void
EditorSources::redisplay ()
{
	if (!_session) {
		return;
	}
	_view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	_store->clear ();
	_store->set_sort_column (-2, Gtk::SORT_ASCENDING);
	for (shared_ptr<Region> const& r : _session->whole_file_regions ()) {
		add_source (r);
	}
	_store->set_sort_column (_columns.name, Gtk::SORT_ASCENDING);
	_view.set_model (_store);
}

void
EditorSources::freeze_tree_model ()
{
	detach_list_model (_view, _store, _selection_changed_connection);
}

void
EditorSources::thaw_tree_model ()
{
	attach_list_model (_view, _store, _columns.name, _selection_changed_connection);
}

void
EditorSources::follow_whole_file_regions ()
{
	if (!_session) {
		return;
	}
	RegionList const whole = _session->whole_file_regions ();
	std::set<Region const*> now;
	for (shared_ptr<Region> const& r : whole) {
		now.insert (r.get ());
	}
	std::set<Region const*> shown;
	for (Gtk::TreeModel::iterator i = _store->children ().begin (); i != _store->children ().end ();) {
		shared_ptr<Region> r = (*i)[_columns.region];
		if (!r || !now.count (r.get ())) {
			i = _store->erase (i);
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
	if (!r || !_session || r->n_channels () == 0) {
		return;
	}
	shared_ptr<Source> s = r->source (0);
	/* files only: a placeholder for a missing file counts as one */
	if (!boost::dynamic_pointer_cast<AudioFileSource> (s) && !boost::dynamic_pointer_cast<SilentFileSource> (s) &&
	    !boost::dynamic_pointer_cast<MidiSource> (s)) {
		return;
	}
	Gtk::TreeModel::Row row = *_store->append ();
	populate_row (row, r);
}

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
	if (!_session) {
		snprintf (buf, bufsize, "%s", "");
		return;
	}
	format_list_position (*_session, primary_clock_mode (), pos, buf, bufsize, plain, "EditorSources");
}

void
EditorSources::clock_format_changed ()
{
	for (Gtk::TreeModel::Row const& row : _store->children ()) {
		populate_row (row, row[_columns.region]);
	}
}

shared_ptr<Region>
EditorSources::get_single_selection () const
{
	Glib::RefPtr<Gtk::TreeSelection const> sel = _view.get_selection ();
	std::vector<Gtk::TreeModel::Path> rows = sel->get_selected_rows ();
	if (rows.size () != 1) {
		return shared_ptr<Region> ();
	}
	Gtk::TreeModel::iterator i = _store->get_iter (rows.front ());
	return i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
}

void
EditorSources::selection_changed ()
{
	_editor->get_selection ().clear_regions (true);
	for (Gtk::TreeModel::Path const& p : _view.get_selection ()->get_selected_rows ()) {
		Gtk::TreeModel::iterator i = _store->get_iter (p);
		shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
		if (!r) {
			continue;
		}
		_selection_changed_connection.block (true);
		_editor->selection_rules ().set_selected_regionview_from_region_list (r, Selection::Add);
		_selection_changed_connection.block (false);
	}
}

void
EditorSources::tag_editing_started (Gtk::CellEditable* ce, Glib::ustring const& path)
{
	_tags_edit_cell = ce;
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce);
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (e && i) {
		e->set_name ("SourceTagEditorEntry");
		if (shared_ptr<Region> r = (*i)[_columns.region]) {
			e->set_text (r->tags ());
		}
	}
}

void
EditorSources::tag_edit (std::string const& path, std::string const& text)
{
	_tags_edit_cell = 0;
	Gtk::TreeModel::iterator i = _store->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.tags] = text;
	shared_ptr<Region> r = (*i)[_columns.region];
	if (r && _session) {
		r->set_tags (text);
		/* a whole-file region lies in no playlist whose change would say so */
		_session->set_dirty ();
		populate_row (*i, r);
	}
}

std::vector<boost::weak_ptr<Source>>
EditorSources::select_regions_of_selected_sources ()
{
	std::vector<boost::weak_ptr<Source>> srcs;
	_editor->get_selection ().clear_regions (true);
	for (Gtk::TreeModel::Path const& p : _view.get_selection ()->get_selected_rows ()) {
		Gtk::TreeModel::iterator i = _store->get_iter (p);
		shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
		if (!r || r->n_channels () == 0) {
			continue;
		}
		shared_ptr<Source> src = r->source (0);
		srcs.push_back (src);
		/* every region on the tracks' playlists that plays this source */
		for (shared_ptr<Playlist> const& pl : _session->playlists ().get_used ()) {
			for (shared_ptr<Region> const& u : pl->region_list ()) {
				bool uses = false;
				for (uint32_t n = 0; n < u->n_channels (); ++n) {
					uses = uses || u->source (n) == src;
				}
				if (uses) {
					_selection_changed_connection.block (true);
					_editor->selection_rules ().set_selected_regionview_from_region_list (
						u, Selection::Add);
					_selection_changed_connection.block (false);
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
	if ((answer != 1 && answer != 2) || _view.get_selection ()->count_selected_rows () == 0) {
		return;
	}
	std::vector<boost::weak_ptr<Source>> const srcs = select_regions_of_selected_sources ();
	remove_selected_regions (*_editor);
	if (answer == 2) {
		for (boost::weak_ptr<Source> const& w : srcs) {
			_session->remove_source (w);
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
	return false;
}

void
EditorSources::show_context_menu (int, int time)
{
	using namespace Gtk::Menu_Helpers;
	_context_menu.reset (new Gtk::Menu);
	_context_menu->items ().push_back (MenuElem (_ ("Remove the selected Sources"),
						     sigc::mem_fun (*this, &EditorSources::remove_selected_sources)));
	_context_menu->popup (1, time);
}

bool
EditorSources::key_press (GdkEventKey* ev)
{
	if (ev->keyval == GDK_KEY_BackSpace) {
		remove_selected_sources ();
		return true;
	}
	return false;
}

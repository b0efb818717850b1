/*
 * Keeps a side list of the session's regions, one row each, in step with the playlists the tracks
 * use and with the regions the session keeps on no playlist. A full rebuild runs from redisplay ()
 * through fill () to add_region (); between rebuilds, signals add, refresh or erase single rows,
 * found through _rows_by_region. Edits go the other way: a cell's handler changes the region, and
 * the row is then written again from the region. The map holds iterators into the tree store, so
 * the two must change together.
 */
#include "editor/editor_regions.h"

#include <cstdio>
#include <list>
#include <unordered_set>
#include <vector>

#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include "controls/choice.h"
#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/midi_region.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/source.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/ops/import.h"
#include "editor/region_actions.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "transport/audio_clock.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

bool
missing_source (shared_ptr<Region> const& r)
{
	// A region counts as missing when its first channel's source is a SilentFileSource; the other
	// channels are not looked at. The channel count is tested first because without channels there
	// is no source 0 to ask for.
	return r->n_channels () > 0 && boost::dynamic_pointer_cast<SilentFileSource> (r->source (0));
}

} // namespace

// _focus is given the addresses of the two edit cell pointers, not their values: both are null
// here and change each time an edit starts or ends.
EditorRegions::EditorRegions (Editor* e)
	: EditorComponent (e)
	, _list (e, _columns, _columns.region, _columns.name, "RegionList", "EditorRegions",
		 { [this] () { selection_changed (); }, [this] () { clock_format_changed (); },
		   /* the rows of what the canvas holds selected, lost with the model */
		   [this] () {
			   if (_editor) {
				   set_selected (_editor->get_selection ().regions);
			   }
		   } })
	, _rebuild_suspended (false)
	, _name_edit_cell (0)
	, _tags_edit_cell (0)
	, _focus (_list.widget (), _list.view (), { &_name_edit_cell, &_tags_edit_cell }, 0)
{
	SideRegionList::View& view = _list.view ();
	view.set_reorderable (false);

	// The column widths are measured from sample texts in place of fixed pixel counts; the bars
	// stand for the separators of a bars, beats and ticks text.
	int const time_width = _list.text_width ("000|000|000");
	int const tag_width = _list.text_width ("2099-10-10 10:10:30");

	SideRegionList::TextColumn const name = _list.add_text_column (
		_ ("Region"), _ ("Region name, with number of channels in []'s"), _columns.name, 120, 0.0f, true, true);
	// The text colour comes from the row, where populate_row () sets it, so a region with a
	// missing source stands out without a cell function.
	name.column->add_attribute (name.cell->property_foreground_gdk (), _columns.name_color);
	name.column->set_sort_column (_columns.name);
	// Editing starts from the region's own name and not from the cell's text, which is escaped for
	// markup and may end in a channel count.
	_list.edit_in_place (
		name.cell, &_name_edit_cell, "RegionNameEditorEntry", [] (Region const& r) { return r.name (); },
		[this] (std::string const& p, std::string const& text) { name_edit (p, text); });
	SideRegionList::TextColumn const tags =
		_list.add_text_column (_ ("Tags"), _ ("Tags"), _columns.tags, tag_width, 0.0f, false);
	tags.column->set_sort_column (_columns.tags);
	_list.edit_in_place (
		tags.cell, &_tags_edit_cell, "RegionTagEditorEntry", [] (Region const& r) { return r.tags (); },
		[this] (std::string const& p, std::string const& text) { tag_edit (p, text); });
	// The column shows start_text but sorts by the sample position: as text, 10 would come before
	// 9.
	_list.add_text_column (_ ("Start"), _ ("Position of start of region"), _columns.start_text, time_width, 1.0f,
			       false)
		.column->set_sort_column (_columns.position_samples);
	_list.add_text_column (_ ("Length"), _ ("Length of the region"), _columns.length_text, time_width, 1.0f, false)
		.column->set_sort_column (_columns.length_text);
	/* seconds and samples are not padded, so their texts do not sort as
	 * numbers: compare the lengths themselves; bars and beats are padded
	 * and, with tempo changes, differ from the samples' order */
	_list.store ()->set_sort_func (
		_columns.length_text, [this] (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) {
			shared_ptr<Region> ra = (*a)[_columns.region];
			shared_ptr<Region> rb = (*b)[_columns.region];
			if (!ra || !rb) {
				// Rows without a region come first in ascending order and are equal among
				// themselves: with a region only in b the result is 0 - 1 = -1.
				return (ra ? 1 : 0) - (rb ? 1 : 0);
			}
			if (primary_clock_mode () == AudioClock::BBT) {
				std::string const ta = (*a)[_columns.length_text];
				std::string const tb = (*b)[_columns.length_text];
				return ta.compare (tb) < 0 ? -1 : (ta == tb ? 0 : 1);
			}
			// Compared and not subtracted, since the difference of two sample counts need not fit
			// the int that GTK expects.
			return ra->length () < rb->length () ? -1 : (ra->length () > rb->length () ? 1 : 0);
		});

	// Describes one tick box column: its header and tip, the row's field that gives the tick, and
	// the handler that a click calls with the row's path.
	struct FlagCol {
		char const* header;
		char const* tip;
		Gtk::TreeModelColumn<bool>* col;
		void (EditorRegions::*toggled) (std::string const&);
	};
	FlagCol const flags[] = {
		{ Q_ ("Lock|L"), _ ("Region position locked?"), &_columns.locked, &EditorRegions::locked_changed },
		{ Q_ ("Glued|G"), _ ("Region position glued to Bars|Beats time?"), &_columns.glued,
		  &EditorRegions::glued_changed },
		{ Q_ ("Mute|M"), _ ("Region muted?"), &_columns.muted, &EditorRegions::muted_changed },
		{ Q_ ("Opaque|O"), _ ("Region opaque (blocks regions below it from being heard)?"), &_columns.opaque,
		  &EditorRegions::opaque_changed },
	};
	for (FlagCol const& f : flags) {
		// Gtk::manage leaves the cell to its column and the column to the view, so nothing here
		// has to delete them.
		Gtk::CellRendererToggle* cell = Gtk::manage (new Gtk::CellRendererToggle);
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn ("", *cell));
		c->add_attribute (cell->property_active (), *f.col);
		cell->property_activatable () = true;
		cell->property_xalign () = 0.5;
		c->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		c->set_fixed_width (20);
		c->set_expand (false);
		SideRegionList::set_header (c, f.header, f.tip, 0.5);
		view.append_column (*c);
		// The handler is copied out of the table because flags is gone when the constructor
		// returns, while the lambda lives on with the cell and must not refer to f.
		void (EditorRegions::*h) (std::string const&) = f.toggled;
		cell->signal_toggled ().connect ([this, h] (Glib::ustring const& p) { (this->*h) (p); });
	}

	if (UIConfiguration::instance ().get_use_tooltips ()) {
		view.set_tooltip_column (_columns.source_tooltip.index ());
	}
	view.get_selection ()->set_select_function (sigc::mem_fun (*this, &EditorRegions::selection_filter));

	std::list<Gtk::TargetEntry> drops;
	drops.push_back (Gtk::TargetEntry ("text/uri-list"));
	drops.push_back (Gtk::TargetEntry ("text/plain"));
	drops.push_back (Gtk::TargetEntry ("application/x-rootwin-drop"));
	view.add_drop_targets (drops);
	view.signal_drag_data_received ().connect (sigc::mem_fun (*this, &EditorRegions::drag_data_received));

	// The false connects the handler ahead of the view's own, so that button_press () can return
	// true and keep a click from changing the selection.
	view.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditorRegions::button_press), false);
}

EditorRegions::~EditorRegions () {}

// Accepts null, which only drops the playlist connections and empties the list. The base class
// goes first because the rest reads the new _session.
void
EditorRegions::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	_playlist_connections.drop_connections ();
	if (!_session) {
		clear ();
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	/* a new track, a track gone or a track's other playlist: the rows again */
	_session->routes ().RouteAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::RouteList&) { redisplay (); }, gui);
	_session->routes ().RouteRemoved.connect (
		_session_connections, invalidator (*this), [this] () { redisplay (); }, gui);
	/* what comes on no playlist: only the regions the session keeps */
	SORREL::RegionFactory::CheckNewRegion.connect (
		_new_region_connection, invalidator (*this), [this] (shared_ptr<Region> r) { add_region (r); }, gui);
	// This first fill also connects the tracks' and playlists' signals, through connect_playlists
	// ().
	redisplay ();
}

void
EditorRegions::session_going_away ()
{
	// CheckNewRegion belongs to the factory and not to a session, so it has its own connection to
	// cut. The signals go before the base class lets go of the session, so that none adds or
	// changes a row on the way down.
	_new_region_connection.disconnect ();
	_playlist_connections.drop_connections ();
	_region_connections.drop_connections ();
	SessionHandlePtr::session_going_away ();
	clear ();
}

void
EditorRegions::connect_playlists ()
{
	// fill () comes here on every rebuild; without dropping the old connections first, each signal
	// would be handled once more after each one.
	_playlist_connections.drop_connections ();
	if (!_session) {
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	for (shared_ptr<Route> const& r : *_session->routes ().get_routes ()) {
		shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
		// Only tracks have a playlist to follow; other routes, such as busses, are passed over.
		if (!t) {
			continue;
		}
		// Connected before the playlist is tested, so that a track without one still brings a
		// rebuild when it gets one.
		t->PlaylistChanged.connect (
			_playlist_connections, invalidator (*this), [this] () { redisplay (); }, gui);
		shared_ptr<Playlist> pl = t->playlist ();
		if (!pl) {
			continue;
		}
		pl->RegionAdded.connect (
			_playlist_connections, invalidator (*this),
			[this] (boost::weak_ptr<Region> w) {
				// The signal is handed to the GUI's event loop and carries a weak pointer, so the
				// region may be gone when this runs; then there is nothing to add.
				if (shared_ptr<Region> r = w.lock ()) {
					add_region (r);
				}
			},
			gui);
		pl->RegionRemoved.connect (
			_playlist_connections, invalidator (*this),
			[this] (boost::weak_ptr<Region> w) {
				if (shared_ptr<Region> r = w.lock ()) {
					destroy_region (r);
				}
			},
			gui);
	}
}

// A call while rebuilds are suspended is dropped and not remembered, so whoever clears
// _rebuild_suspended must call this again, as release_rebuild () and remove_unused_regions () do.
void
EditorRegions::redisplay ()
{
	if (_rebuild_suspended || !_session) {
		return;
	}
	_list.refill ([this] () { fill (); }, true);
}

void
EditorRegions::fill ()
{
	// The map has to be empty before the rows are put in: add_region () skips a region it finds
	// there, so an old entry would leave that region without a row.
	_rows_by_region.clear ();
	_region_connections.drop_connections ();

	connect_playlists ();
	/* the regions of the playlists the tracks use; the others are not
	 * heard. Each one once, where it first comes; put in from the last,
	 * each at the start: a tree store walks its rows to append one. */
	std::vector<shared_ptr<Region>> in_order;
	// Plain pointers are enough for the test, as in_order holds a shared pointer to each region
	// met. Playlists with A, B and then B, C give A, B, C.
	std::unordered_set<Region const*> met;
	for (shared_ptr<Playlist> const& pl : _session->playlists ().get_used ()) {
		for (shared_ptr<Region> const& r : pl->region_list ()) {
			if (r && met.insert (r.get ()).second) {
				in_order.push_back (r);
			}
		}
	}
	for (shared_ptr<Region> const& r : _session->media ().unplaced_regions ()) {
		if (r && met.insert (r.get ()).second) {
			in_order.push_back (r);
		}
	}
	// Going backwards restores the order: C, B, A, each put at the start, leave the rows as A, B,
	// C.
	for (auto r = in_order.rbegin (); r != in_order.rend (); ++r) {
		add_region (*r, true);
	}
}

void
EditorRegions::release_rebuild ()
{
	// The flag must be cleared first, or redisplay () would return at once.
	_rebuild_suspended = false;
	redisplay ();
}

void
EditorRegions::clear ()
{
	_list.clear ();
	_rows_by_region.clear ();
	_region_connections.drop_connections ();
}

/* the list keeps how it is sorted */
XMLNode&
EditorRegions::get_state () const
{
	// The node is made with new and no pointer to it is kept, so it passes to the caller. An
	// unsorted list gives a node without properties, which set_state () accepts.
	XMLNode* node = new XMLNode ("RegionList");
	int col;
	Gtk::SortType order;
	if (_list.store ()->get_sort_column_id (col, order) && col >= 0) {
		// The number is the column's index in the model, so changing the order of the model's
		// columns changes what a stored state means.
		node->set_property ("sort-column", col);
		node->set_property ("sort-order", order == Gtk::SORT_DESCENDING ? "descending" : "ascending");
	}
	return *node;
}

// Returns 1 only for a node of another name. A missing or unsuitable column gives 0 and leaves the
// present sorting alone.
int
EditorRegions::set_state (XMLNode const& node)
{
	if (node.name () != "RegionList") {
		return 1;
	}
	int col;
	if (!node.get_property ("sort-column", col)) {
		return 0;
	}
	/* only a column the list's headers sort by: a stored number may be
	 * damaged */
	if (col != _columns.name.index () && col != _columns.tags.index () &&
	    col != _columns.position_samples.index () && col != _columns.length_text.index ()) {
		return 0;
	}
	std::string order;
	node.get_property ("sort-order", order);
	// Anything but "descending", a missing order included, sorts ascending.
	_list.store ()->set_sort_column (col, order == "descending" ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING);
	return 0;
}

// For a region without a row, or a null one, this gives an empty Row, which tests false; callers
// must test it before use.
Gtk::TreeModel::Row
EditorRegions::row_of (shared_ptr<Region> r) const
{
	auto i = _rows_by_region.find (r.get ());
	if (i == _rows_by_region.end ()) {
		return Gtk::TreeModel::Row ();
	}
	return *i->second;
}

// Decides whether a region belongs in the list. One on a playlist does if that playlist is in use
// and the session still finds the same object under its id; one on no playlist does if the session
// keeps it as unplaced.
bool
EditorRegions::listed (shared_ptr<Region> const& r) const
{
	if (!r || !_session) {
		return false;
	}
	shared_ptr<Playlist> pl = r->playlist ();
	if (pl) {
		return pl->used () && _session->playlists ().by_id (pl->id ()) == pl;
	}
	return _session->media ().is_unplaced_region (r);
}

void
EditorRegions::add_region (shared_ptr<Region> r, bool at_start)
{
	// The same region can be announced by both CheckNewRegion and RegionAdded, or already be there
	// from fill (); the look in the map keeps it to one row.
	if (!r || !_session || _rows_by_region.count (r.get ()) || !listed (r)) {
		return;
	}
	Gtk::TreeModel::iterator i = at_start ? _list.store ()->prepend () : _list.store ()->append ();
	Gtk::TreeModel::Row row = *i;
	// The row's shared pointer keeps the region alive, so the plain pointer used as the map's key
	// stays valid as long as the row exists.
	row[_columns.region] = r;
	// The iterator can be kept because those of a GTK tree store stay valid while other rows come,
	// go or are sorted.
	_rows_by_region[r.get ()] = i;
	populate_row (r, row, Kiln::PropertyChange ());

	// The lambda is held by the region's own signal: a shared pointer in it would keep the region
	// alive through itself.
	boost::weak_ptr<Region> w (r);
	/* one record for all the rows: one each would stay until the list goes */
	if (!_region_ir) {
		_region_ir = invalidator (*this);
	}
	r->PropertyChanged.connect (
		_region_connections, _region_ir,
		[this, w] (Kiln::PropertyChange const& what) {
			if (shared_ptr<Region> rr = w.lock ()) {
				region_changed (rr, what);
			}
		},
		Guikit::UI::instance ());
}

void
EditorRegions::region_changed (shared_ptr<Region> r, Kiln::PropertyChange const& what)
{
	Gtk::TreeModel::Row row = row_of (r);
	if (!row) {
		return;
	}
	// A change can also mean that the region has left the playlists in use; its row then goes
	// instead of being refreshed.
	if (listed (r)) {
		populate_row (r, row, what);
	} else {
		destroy_region (r);
	}
}

// Does nothing for a region without a row, so a repeated removal is harmless. r is taken by value
// and keeps the region alive while the row gives up its own reference.
void
EditorRegions::destroy_region (shared_ptr<Region> r)
{
	Gtk::TreeModel::Row row = row_of (r);
	if (!row) {
		return;
	}
	_rows_by_region.erase (r.get ());
	_list.store ()->erase (row);
}

void
EditorRegions::update_row (shared_ptr<Region> r)
{
	// In bars and beats, populate_row_length () reads the session's tempo map, so no row may be
	// written without a session.
	if (!_session) {
		return;
	}
	if (Gtk::TreeModel::Row row = row_of (r)) {
		populate_row (r, row, Kiln::PropertyChange ());
	}
}

void
EditorRegions::populate_row (shared_ptr<Region> r, Gtk::TreeModel::Row const& row, Kiln::PropertyChange const& what)
{
	// An empty change stands for everything. Otherwise only the fields named are written: a change
	// holding just muted sets the colour, which is done each time, and the muted tick.
	bool const all = what.empty ();
	Gdk::Color c;
	SORREL_UI_UTILS::set_color_from_rgba (
		c, UIConfiguration::instance ().color (missing_source (r) ? "region list missing source"
									  : "region list whole file"));
	row[_columns.name_color] = c;

	if (all || what.contains (Properties::position)) {
		populate_row_position (r, row);
	}
	if (all || what.contains (Properties::locked)) {
		row[_columns.locked] = r->locked ();
	}
	if (all || what.contains (Properties::position_lock_style)) {
		row[_columns.glued] = r->position_lock_style () == MusicTime;
	}
	if (all || what.contains (Properties::muted)) {
		row[_columns.muted] = r->muted ();
	}
	if (all || what.contains (Properties::opaque)) {
		row[_columns.opaque] = r->opaque ();
	}
	if (all || what.contains (Properties::length)) {
		populate_row_length (r, row);
	}
	// No property tested here stands for the source, so the tooltip is written only on a full
	// pass.
	if (all) {
		populate_row_source (r, row);
	}
	if (all || what.contains (Properties::name) || what.contains (Properties::tags)) {
		populate_row_name (r, row);
	}
}

void
EditorRegions::populate_row_position (shared_ptr<Region> r, Gtk::TreeModel::Row const& row)
{
	char buf[16];
	// The sample position is what the Start column sorts by and the text is what it shows, so both
	// are set together.
	row[_columns.position_samples] = r->position ();
	format_position (r->position (), buf, sizeof (buf));
	row[_columns.start_text] = buf;
}

void
EditorRegions::populate_row_length (shared_ptr<Region> r, Gtk::TreeModel::Row const& row)
{
	char buf[16];
	if (primary_clock_mode () == AudioClock::BBT) {
		TempoMap const& tm = _session->tempo_map ();
		// The length in beats is the difference between the beats at the region's two ends, so
		// equal sample counts can read differently where the tempo differs.
		double const beats = tm.beat_at_sample (r->last_sample ()) - tm.beat_at_sample (r->position ());
		BBT_Time const bbt = tm.bbt_at_beat (beats);
		// The padding makes texts of equal width that sort as numbers, such as 002|03|0480. That
		// takes 11 characters and the closing null, within the 16 of buf.
		snprintf (buf, sizeof (buf), "%03d|%02d|%04d", (int) bbt.bars, (int) bbt.beats, (int) bbt.ticks);
	} else {
		format_position (r->length (), buf, sizeof (buf));
	}
	row[_columns.length_text] = buf;
}

void
EditorRegions::populate_row_name (shared_ptr<Region> r, Gtk::TreeModel::Row const& row)
{
	std::string const name = Guikit::markup_escape_text (r->name ());
	// The name is escaped because the cell shows markup: a two-channel region called a&b becomes
	// "a&amp;b  [2]", a mono one just "a&amp;b".
	row[_columns.name] = r->n_channels () > 1 ? string_compose ("%1  [%2]", name, r->n_channels ()) : name;
	row[_columns.tags] = r->tags ();
}

void
EditorRegions::populate_row_source (shared_ptr<Region> r, Gtk::TreeModel::Row const& row)
{
	if (r->n_channels () == 0) {
		row[_columns.source_tooltip] = std::string ();
		return;
	}
	// Escaped as well, since GTK reads the text of a tooltip column as markup.
	std::string const name = Guikit::markup_escape_text (r->source (0)->name ());
	row[_columns.source_tooltip] = missing_source (r) ? std::string (_ ("MISSING ")) + name : name;
}

void
EditorRegions::format_position (samplepos_t pos, char* buf, size_t bufsize, bool plain) const
{
	_list.format_position (_session, pos, buf, bufsize, plain);
}

void
EditorRegions::clock_format_changed ()
{
	if (!_session) {
		return;
	}
	Kiln::PropertyChange c;
	c.add (Properties::start);
	c.add (Properties::length);
	c.add (Properties::position);
	c.add (Properties::sync_position);
	// Walks the map and not the store: with the list sorted by length, writing a new text can move
	// rows in the middle of the walk.
	for (auto const& i : _rows_by_region) {
		Gtk::TreeModel::Row row = *i.second;
		shared_ptr<Region> r = row[_columns.region];
		populate_row (r, row, c);
	}
}

/* ---- interaction ---- */

void
EditorRegions::set_selected (RegionSelection const& rs)
{
	if (!_list.view ().get_model ()) {
		/* held off the view by a bulk edit: no rows to select */
		return;
	}
	for (RegionView* rv : rs) {
		shared_ptr<Region> r = rv ? rv->region () : shared_ptr<Region> ();
		// Views whose region has no row are passed over. Rows are only added to the selection;
		// those already selected stay so.
		if (Gtk::TreeModel::Row row = r ? row_of (r) : Gtk::TreeModel::Row ()) {
			_list.view ().get_selection ()->select (row);
		}
	}
}

void
EditorRegions::selection_changed ()
{
	/* the canvas does not push back what it takes from here */
	_editor->region_actions ().set_region_list_follows_selection (false);
	// Nothing may return between the two calls around this one, or the list would stop following
	// the canvas.
	_list.select_rows_on_canvas ();
	_editor->region_actions ().set_region_list_follows_selection (true);
}

bool
EditorRegions::selection_filter (Glib::RefPtr<Gtk::TreeModel> const& m, Gtk::TreeModel::Path const& p, bool selected)
{
	// GTK passes the row's present state, so true means it is about to be unselected, which is
	// always allowed. Only a row with a region can become selected.
	if (selected) {
		return true;
	}
	Gtk::TreeModel::iterator i = m->get_iter (p);
	if (!i) {
		return true;
	}
	return (bool) shared_ptr<Region> ((*i)[_columns.region]);
}

void
EditorRegions::name_edit (std::string const& path, std::string const& text)
{
	// The edit is over, so the pointer is cleared before anything can return early; _focus looks
	// at it to learn whether an entry is open.
	_name_edit_cell = 0;
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.name] = text;
	shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		/* a name the engine refuses leaves the old one, shown again */
		r->rename (text);
		// This also puts back the escaping and the channel count, which the plain text written
		// above lacks.
		populate_row_name (r, *i);
	}
}

void
EditorRegions::tag_edit (std::string const& path, std::string const& text)
{
	_tags_edit_cell = 0;
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.tags] = text;
	shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		r->set_tags (text);
		// populate_row_name () writes the tags too, so the cell ends up showing what the region
		// holds.
		populate_row_name (r, *i);
	}
}

void
EditorRegions::locked_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
	if (r) {
		// The row still has the state from before the click, so the region is asked for its
		// opposite. The tick is not touched here: it follows when PropertyChanged reaches
		// region_changed (). The mute and opaque handlers work the same way.
		r->set_locked (!(*i)[_columns.locked]);
	}
}

void
EditorRegions::glued_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
	/* only MIDI regions can follow music time; they announce no change */
	shared_ptr<MidiRegion> mr = boost::dynamic_pointer_cast<MidiRegion> (r);
	if (mr) {
		// A ticked row goes back to AudioTime, an unticked one to MusicTime. For other regions the
		// click changes nothing and the tick stays as it was.
		mr->set_position_lock_style ((*i)[_columns.glued] ? AudioTime : MusicTime);
		Kiln::PropertyChange c (Properties::position_lock_style);
		populate_row (r, *i, c);
	}
}

void
EditorRegions::muted_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
	if (r) {
		r->set_muted (!(*i)[_columns.muted]);
	}
}

void
EditorRegions::opaque_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _list.store ()->get_iter (path);
	shared_ptr<Region> r = i ? shared_ptr<Region> ((*i)[_columns.region]) : shared_ptr<Region> ();
	if (r) {
		r->set_opaque (!(*i)[_columns.opaque]);
	}
}

bool
EditorRegions::button_press (GdkEventButton* ev)
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column;
	int cx, cy;
	shared_ptr<Region> r;
	if (_list.view ().get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
		// r stays null for a click below the last row; the menu still opens there, but there is
		// nothing to audition.
		r = _list.region_at (path);
	}
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (ActionManager::get_widget ("/PopupRegionMenu"))) {
			m->popup (ev->button, ev->time);
		}
		// Taken even if the menu was not found, so that a context click never reaches the view and
		// alters the selection.
		return true;
	}
	if (r && Guikit::Keyboard::is_button2_event (ev)) {
		// With the primary modifier held, the middle click is swallowed without auditioning.
		if (!Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
			_editor->consider_auditioning (r);
		}
		return true;
	}
	return false;
}

void
EditorRegions::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int, int,
				   Gtk::SelectionData const& data, guint, guint time)
{
	if (data.get_target () == "GTK_TREE_MODEL_ROW") {
		/* a row dragged within the list: no canvas drag may go on with it */
		if (DragManager* d = _editor->drags ()) {
			d->abort ();
		}
		return;
	}
	std::vector<std::string> paths;
	if (convert_drop_to_paths (*_editor, paths, data) != 0) {
		return;
	}
	SORREL::samplepos_t pos = 0;
	// Files are copied in if the preference says so, or if the drag allows copy and neither move
	// nor link. Copy alone imports; copy with move differs from ACTION_COPY after the mask and
	// embeds. Without a context only the preference counts.
	bool const copy = UIConfiguration::instance ().get_only_copy_imported_files () ||
			  (context && (context->get_actions () &
				       (Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK)) == Gdk::ACTION_COPY);
	if (copy) {
		_editor->do_import (paths, Editing::ImportDistinctFiles, Editing::ImportAsRegion, SORREL::SrcBest,
				    SORREL::SMFTrackName, SORREL::SMFTempoIgnore, pos,
				    boost::shared_ptr<SORREL::PluginInfo> ());
	} else {
		_editor->do_embed (paths, Editing::ImportDistinctFiles, Editing::ImportAsRegion, pos,
				   boost::shared_ptr<SORREL::PluginInfo> ());
	}
	if (context) {
		// Reports success, with false for the delete flag: the source is not to remove its data,
		// even after a move.
		context->drag_finish (true, false, time);
	}
}

void
EditorRegions::remove_unused_regions ()
{
	if (!_session) {
		return;
	}
	std::vector<std::string> choices;
	choices.push_back (_ ("No, do nothing."));
	choices.push_back (_ ("Yes, remove."));
	SorrelWidgets::Choice prompter (
		_ ("Remove unused regions"),
		_ ("Do you really want to remove unused regions?\n(This is destructive and cannot be undone)"), choices,
		true);
	// 1 is the index of "Yes, remove." in choices; any other answer leaves the session untouched.
	if (prompter.run () != 1) {
		return;
	}
	// The cleanup can take away many regions, and a rebuild asked for meanwhile would be wasted
	// work; one is done at the end.
	_rebuild_suspended = true;
	_session->media ().cleanup_regions ();
	_rebuild_suspended = false;
	redisplay ();
}

// Finds the region through the drag data that all DnD tree views share, so the source may be
// another list. Its data column must hold a shared_ptr<Region>. With several rows selected only
// the first counts; no drag or no row gives null.
shared_ptr<Region>
EditorRegions::get_dragged_region ()
{
	Guikit::DnDTreeViewBase::DragData const& d = Guikit::DnDTreeViewBase::drag_data;
	if (!d.source || d.data_column < 0) {
		return shared_ptr<Region> ();
	}
	Glib::RefPtr<Gtk::TreeModel> m = d.source->get_model ();
	std::vector<Gtk::TreeModel::Path> rows = d.source->get_selection ()->get_selected_rows ();
	if (!m || rows.empty ()) {
		return shared_ptr<Region> ();
	}
	Gtk::TreeModel::iterator i = m->get_iter (rows.front ());
	if (!i) {
		return shared_ptr<Region> ();
	}
	shared_ptr<Region> r;
	i->get_value (d.data_column, r);
	return r;
}

shared_ptr<Region>
EditorRegions::get_single_selection () const
{
	return _list.get_single_selection ();
}

// Calls sl once for each selected region, and not at all without a session.
void
EditorRegions::selection_mapover (sigc::slot<void, shared_ptr<Region>> sl)
{
	if (!_session) {
		return;
	}
	for (shared_ptr<Region> const& r : _list.selected_regions ()) {
		sl (r);
	}
}

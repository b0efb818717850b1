/* EditorRegions: the side panel's page "Regions": one row per region on a
 * playlist the session's tracks use and per region the session keeps on
 * no playlist (made from the time selection), with its name (and channel count),
 * tags, start and length in the primary clock's mode and its lock, glue,
 * mute and opaque flags. Names, tags and flags are edited in place and go
 * to the engine; the rows follow the engine's regions, playlists and the
 * clock's mode. Rows are dragged onto the canvas as "regions".
 *
 * GUI thread only; engine notices arrive there through the GUI event loop.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <boost/shared_ptr.hpp>

#include <gtkmm/treestore.h>

#include "kiln/event_loop.h"
#include "kiln/property_basics.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"
#include "editor/side_list_focus.h"
#include "editor/side_region_list.h"

namespace SORREL {
class Region;
class Session;
} // namespace SORREL

class XMLNode;

class RegionSelection;

class EditorRegions : public EditorComponent, public SORREL::SessionHandlePtr, public sigc::trackable
{
public:
	explicit EditorRegions (Editor*);
	~EditorRegions ();

	Gtk::Widget& widget () { return _list.widget (); }

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void redisplay ();
	void hold_rebuild () { _rebuild_suspended = true; }
	void release_rebuild ();
	void clear ();

	XMLNode& get_state () const;
	int set_state (XMLNode const&);

	void update_row (boost::shared_ptr<SORREL::Region>);
	void destroy_region (boost::shared_ptr<SORREL::Region>);

	/* the region being dragged out of a side list, if any */
	static boost::shared_ptr<SORREL::Region> get_dragged_region ();
	boost::shared_ptr<SORREL::Region> get_single_selection () const;
	/* the canvas's selection: adds the rows of the views' regions
	 * (unselects nothing; regions without a row are skipped) */
	void set_selected (RegionSelection const&);
	void unselect_all () { _list.view ().get_selection ()->unselect_all (); }
	/* the editor pushes its selection while the list does not answer it */
	void block_selection_handler (bool yn) { _list.block_selection_handler (yn); }
	void selection_mapover (sigc::slot<void, boost::shared_ptr<SORREL::Region>>);

	void format_position (SORREL::samplepos_t, char* buf, size_t bufsize, bool plain = true) const;

	/* asks first; drops the whole-file regions no playlist plays */
	void remove_unused_regions ();
	/* files dropped on the list come in as regions of the source list */
	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&,
				 guint info, guint time);

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (name);
			add (tags);
			add (start_text);
			add (length_text);
			add (locked);
			add (glued);
			add (muted);
			add (opaque);
			add (source_tooltip);
			add (region);
			add (name_color);
			add (position_samples);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> tags;
		Gtk::TreeModelColumn<std::string> start_text;
		Gtk::TreeModelColumn<std::string> length_text;
		Gtk::TreeModelColumn<bool> locked;
		Gtk::TreeModelColumn<bool> glued;
		Gtk::TreeModelColumn<bool> muted;
		Gtk::TreeModelColumn<bool> opaque;
		Gtk::TreeModelColumn<std::string> source_tooltip;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Region>> region;
		Gtk::TreeModelColumn<Gdk::Color> name_color;
		Gtk::TreeModelColumn<int64_t> position_samples;
	};

	/* for tests and the editor */
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::TreeStore> model () const { return _list.store (); }
	Gtk::TreeView& display () { return _list.view (); }
	Gtk::TreeModel::Row row_of (boost::shared_ptr<SORREL::Region>) const;

	/* the cells' handlers (row path) */
	void name_edit (std::string const& path, std::string const& text);
	void tag_edit (std::string const& path, std::string const& text);
	void locked_changed (std::string const& path);
	void glued_changed (std::string const& path);
	void muted_changed (std::string const& path);
	void opaque_changed (std::string const& path);

private:
	/* at_start: the row goes first rather than last */
	void add_region (boost::shared_ptr<SORREL::Region>, bool at_start = false);
	void region_changed (boost::shared_ptr<SORREL::Region>, Kiln::PropertyChange const&);
	void populate_row (boost::shared_ptr<SORREL::Region>, Gtk::TreeModel::Row const&, Kiln::PropertyChange const&);
	void populate_row_position (boost::shared_ptr<SORREL::Region>, Gtk::TreeModel::Row const&);
	void populate_row_length (boost::shared_ptr<SORREL::Region>, Gtk::TreeModel::Row const&);
	void populate_row_name (boost::shared_ptr<SORREL::Region>, Gtk::TreeModel::Row const&);
	void populate_row_source (boost::shared_ptr<SORREL::Region>, Gtk::TreeModel::Row const&);
	void clock_format_changed ();
	void connect_playlists ();
	/* the rows of the regions listed, each once */
	void fill ();
	/* on a playlist a track uses, or kept by the session on none */
	bool listed (boost::shared_ptr<SORREL::Region> const&) const;
	void selection_changed ();
	bool selection_filter (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::Path const&, bool);
	bool button_press (GdkEventButton*);

	Columns _columns;
	SideRegionList _list;

	/* a tree store's rows keep their iterators until they go (sorting
	 * included); a row reference would be told of every row added */
	std::unordered_map<SORREL::Region const*, Gtk::TreeModel::iterator> _rows_by_region;
	bool _rebuild_suspended;

	Gtk::CellEditable* _name_edit_cell;
	Gtk::CellEditable* _tags_edit_cell;
	SideListFocus _focus;

	Kiln::ScopedConnection _new_region_connection;
	Kiln::ScopedConnectionList _playlist_connections;
	Kiln::ScopedConnectionList _region_connections;
	Kiln::EventLoop::InvalidationRecord* _region_ir = nullptr;
};

/* EditorSources: the side panel's page "Sources": one row per whole-file
 * region of the session (a recorded take or an imported file over all its
 * channels, audio or MIDI) whose first source is a file, with its name and
 * channel count, its tags (edited in place) and where its file lies. The
 * rows follow the session's whole-file regions as takes are recorded and
 * files imported or cleaned up. Rows are dragged onto the canvas as
 * "regions"; the editor inserts the selected one at the edit point.
 *
 * GUI thread only.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <gtkmm/menu.h>
#include <gtkmm/treestore.h>

#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"
#include "editor/side_list_focus.h"
#include "editor/side_region_list.h"

namespace SORREL {
class Region;
class Source;
} // namespace SORREL

class EditorSources : public EditorComponent, public SORREL::SessionHandlePtr, public sigc::trackable
{
public:
	explicit EditorSources (Editor*);
	~EditorSources ();

	Gtk::Widget& widget () { return _list.widget (); }

	void set_session (SORREL::Session*) override;
	void session_going_away () override;
	void redisplay ();
	void clear ();

	boost::shared_ptr<SORREL::Region> get_single_selection () const;
	void format_position (SORREL::samplepos_t, char* buf, size_t bufsize, bool plain = true) const;

	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (name);
			add (tags);
			add (take_id);
			add (position_text);
			add (path);
			add (name_color);
			add (region);
			add (position_samples);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> tags;
		Gtk::TreeModelColumn<std::string> take_id;
		Gtk::TreeModelColumn<std::string> position_text;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<Gdk::Color> name_color;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Region>> region;
		Gtk::TreeModelColumn<int64_t> position_samples;
	};

	/* for tests */
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::TreeStore> model () const { return _list.store (); }
	Gtk::TreeView& display () { return _list.view (); }

	void tag_edit (std::string const& path, std::string const& text);
	/* asks, then removes the regions that use the selected rows' sources
	 * and, on request, the sources too */
	void remove_selected_sources ();
	Gtk::Menu* context_menu () const { return _context_menu.get (); }

private:
	void add_source (boost::shared_ptr<SORREL::Region>);
	void populate_row (Gtk::TreeModel::Row const&, boost::shared_ptr<SORREL::Region>);
	void clock_format_changed ();
	/* the list's own keys before Tab (Backspace removes) */
	bool key_press (GdkEventKey*);
	bool button_press (GdkEventButton*);
	/* the rows again from the session's whole-file regions: new ones
	 * added, gone ones removed, the others and the selection left alone */
	void follow_whole_file_regions ();
	void show_context_menu (int button, int time);
	/* selects on the canvas every region that uses the selected rows' sources */
	std::vector<boost::weak_ptr<SORREL::Source>> select_regions_of_selected_sources ();

	Columns _columns;
	SideRegionList _list;
	Gtk::CellEditable* _tags_edit_cell;
	SideListFocus _focus;
	std::unique_ptr<Gtk::Menu> _context_menu;
	Kiln::ScopedConnection _whole_file_connection;
};

/* SideRegionList: what the editor's region and source lists share, held
 * by each of them: the tree view of regions in its scroller, its
 * fixed-width text columns with header tips and their cells edited in
 * place, rows dragged onto the canvas as "regions", the selected rows'
 * regions selected on the canvas, the rows taken off the view during a
 * bulk edit of regions, and positions shown in the primary clock's mode.
 * The owning list keeps its column record (which holds the region and
 * name columns given here) and says what differs through the hooks.
 *
 * GUI thread only.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>

#include "guikit/dndtreeview.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

namespace SORREL {
class Region;
class Session;
} // namespace SORREL

class Editor;

/* A position or length as the side lists show it, in the primary clock's
 * mode; "invalid" (and an error naming `who`) for a negative one. The
 * text is cut to fit the buffer. */
void format_list_position (SORREL::Session const&, int clock_mode, SORREL::samplepos_t, char* buf, size_t bufsize,
			   bool plain, char const* who);
/* the primary clock's mode, timecode without a clock */
int primary_clock_mode ();

class SideRegionList : public sigc::trackable
{
public:
	using RegionColumn = Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Region>>;
	using View = Guikit::DnDTreeView<boost::shared_ptr<SORREL::Region>>;

	struct Hooks {
		/* the user changed the selected rows; none: the canvas selects
		 * their regions (select_rows_on_canvas) */
		std::function<void ()> selection_changed;
		/* the primary clock's mode changed */
		std::function<void ()> clock_mode_changed;
		/* a bulk edit ended: the rows are back on the view, the
		 * selection handler still blocked */
		std::function<void ()> thawed;
	};

	/* `who` names the list in the position errors */
	SideRegionList (Editor*, Gtk::TreeModel::ColumnRecord const&, RegionColumn const& region,
			Gtk::TreeModelColumn<std::string> const& name, char const* view_name, char const* who, Hooks);
	~SideRegionList ();

	Gtk::ScrolledWindow& widget () { return _scrolled_window; }
	View& view () { return _view; }
	View const& view () const { return _view; }
	Glib::RefPtr<Gtk::TreeStore> const& store () const { return _store; }

	struct TextColumn {
		Gtk::TreeViewColumn* column;
		Gtk::CellRendererText* cell;
	};
	/* the column's header: a label with a tooltip */
	static void set_header (Gtk::TreeViewColumn*, char const* header, char const* tip, float xalign);
	/* appended; at least 10 pixels wide; markup: the text is markup */
	TextColumn add_text_column (char const* header, char const* tip, Gtk::TreeModelColumn<std::string> const&,
				    int width, float xalign, bool expand, bool markup = false);
	/* `edited` takes the row's path and the new text; while an edit is in
	 * progress *editing holds its editor: an entry named entry_name that
	 * opens on `current` of the row's region */
	void edit_in_place (Gtk::CellRendererText*, Gtk::CellEditable** editing, char const* entry_name,
			    std::function<std::string (SORREL::Region const&)> current,
			    std::function<void (std::string const& path, std::string const& text)> edited);
	/* the width of `text` in the view's font */
	int text_width (char const* text);

	boost::shared_ptr<SORREL::Region> region_at (Gtk::TreeModel::Path const&) const;
	/* the region of the one selected row; none with more or fewer */
	boost::shared_ptr<SORREL::Region> get_single_selection () const;
	/* of the selected rows, in their order; rows without one skipped */
	std::vector<boost::shared_ptr<SORREL::Region>> selected_regions () const;
	/* the canvas selects the selected rows' regions and no others */
	void select_rows_on_canvas ();
	/* the canvas adds the region's views to its selection, without the
	 * list answering */
	void select_on_canvas (boost::shared_ptr<SORREL::Region> const&);
	void block_selection_handler (bool yn) { _selection_changed_connection.block (yn); }

	void clear ();
	/* all the rows again through `fill`, off the view and unsorted; then
	 * sorted as before (keep_sort, when sorted) or by name */
	void refill (std::function<void ()> const& fill, bool keep_sort);

	void format_position (SORREL::Session const*, SORREL::samplepos_t, char* buf, size_t bufsize, bool plain) const;

private:
	void selection_changed ();
	/* the rows off the view during a bulk edit, so they are filled off the
	 * screen and unsorted; the view lets go of its selection with the
	 * model, which is no choice of the user's, so the handler is blocked */
	void freeze ();
	void thaw ();

	Editor* _editor;
	RegionColumn const& _region;
	Gtk::TreeModelColumn<std::string> const& _name;
	char const* _who;
	Hooks _hooks;

	Glib::RefPtr<Gtk::TreeStore> _store;
	View _view;
	Gtk::ScrolledWindow _scrolled_window;

	sigc::connection _selection_changed_connection;
	sigc::connection _clock_mode_connection;
	Kiln::ScopedConnection _bulk_edit_start_connection;
	Kiln::ScopedConnection _bulk_edit_end_connection;
};

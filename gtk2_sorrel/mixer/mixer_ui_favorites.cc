/* The mixer's favourite plug-ins: the plug-ins the plug-in manager marks
 * as favourites, in the order the user drags them into, each with its
 * user presets as child rows; a tag drop-down filters them. A double
 * click or the context menu puts a plug-in into every route selected in
 * the mixer. The order and the rows' expansion are kept in the plug-in
 * manager's plug-in order file. */
#include <algorithm>
#include <cstring>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/gtk_ui.h"
#include "kiln/error.h"
#include "kiln/tsan_lock.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

Glib::RefPtr<PluginTreeStore>
PluginTreeStore::create (Gtk::TreeModelColumnRecord const& columns)
{
	return Glib::RefPtr<PluginTreeStore> (new PluginTreeStore (columns));
}

// Any row may start a drag, preset rows too, since the same drag can also leave the tree as a
// PluginFavoritePtr; what may land here is decided in row_drop_possible_vfunc alone.
bool
PluginTreeStore::row_draggable_vfunc (Gtk::TreeModel::Path const&) const
{
	return true;
}

bool
PluginTreeStore::row_drop_possible_vfunc (Gtk::TreeModel::Path const& dest, Gtk::SelectionData const& data) const
{
	if (data.get_target () != "GTK_TREE_MODEL_ROW") {
		return false;
	}
	/* favourites move among themselves: no row becomes a child, no
	 * preset row moves */
	Glib::RefPtr<Gtk::TreeModel> model;
	Gtk::TreeModel::Path src;
	// Depth tells a favourite from a preset: path "3" has size 1 and may move, "3:0" has size 2
	// and is refused. Data that yields no path falls through to the test of the destination.
	if (Gtk::TreeModel::Path::get_from_selection_data (data, model, src) && src.size () > 1) {
		return false;
	}
	// A drop between top-level rows names a path of size 1; a drop onto a row would name a child
	// path of size 2.
	return dest.size () <= 1;
}

namespace {

/* the user's order first, the rest after it by name ignoring case */
struct PluginCustomSorter {
	explicit PluginCustomSorter (PluginInfoList const& order)
		: _order (order)
	{
	}
	bool operator() (std::shared_ptr<PluginInfo> const& a, std::shared_ptr<PluginInfo> const& b) const
	{
		int const ia = place (a), ib = place (b);
		if (ia >= 0 && ib >= 0) {
			return ia < ib;
		}
		// Just one of the two is in the order, and that one goes first. With the order X, Y and a
		// new plug-in Z, Y before Z gives true and Z before Y gives false, as a strict ordering
		// needs.
		if (ia >= 0 || ib >= 0) {
			return ia >= 0;
		}
		return cmp_nocase (a->name, b->name) == -1;
	}
	// Gives the index in the order, or -1 for a plug-in that is not in it. The match is on
	// unique_id and not on the pointer, so another info object for the same plug-in still finds
	// its place.
	int place (std::shared_ptr<PluginInfo> const& p) const
	{
		for (size_t i = 0; i < _order.size (); ++i) {
			if (_order[i]->unique_id == p->unique_id) {
				return (int) i;
			}
		}
		return -1;
	}
	// Only a reference: the list must outlive the sorter and stay unchanged during the sort.
	// refill_favorite_plugins therefore sorts a separate list and assigns favorite_order
	// afterwards.
	PluginInfoList const& _order;
};

} // namespace

void
Mixer_UI::setup_favorite_plugins ()
{
	favorite_plugin_model = PluginTreeStore::create (favorite_plugins_columns);
	favorite_plugins_display.set_model (favorite_plugin_model);
	favorite_plugins_display.append_column (_ ("Favorite Plugins"), favorite_plugins_columns.name);
	favorite_plugins_display.set_name ("EditGroupList");
	favorite_plugins_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	favorite_plugins_display.set_reorderable (false);
	favorite_plugins_display.set_headers_visible (true);
	favorite_plugins_display.set_rules_hint (true);
	favorite_plugins_display.set_can_focus (false);
	favorite_plugins_display.add_object_drag (favorite_plugins_columns.plugin.index (), "PluginFavoritePtr");
	std::list<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("PluginPresetPtr", Gtk::TargetFlags (0), 0));
	/* the rows' own moves, judged by the store */
	targets.push_back (Gtk::TargetEntry ("GTK_TREE_MODEL_ROW", Gtk::TARGET_SAME_WIDGET));
	favorite_plugins_display.add_drop_targets (targets);
	if (UIConfiguration::instance ().get_use_tooltips ()) {
		favorite_plugins_display.set_tooltip_column (favorite_plugins_columns.name.index ());
	}

	favorite_plugins_display.signal_row_activated ().connect (
		sigc::mem_fun (*this, &Mixer_UI::plugin_row_activated));
	// The false connects the handler ahead of the tree's own one, so the row under the pointer is
	// selected before the menu is built.
	favorite_plugins_display.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::plugin_row_button_press), false);
	favorite_plugins_display.signal_drop.connect (sigc::mem_fun (*this, &Mixer_UI::plugin_drop));
	favorite_plugins_display.signal_row_expanded ().connect (
		sigc::mem_fun (*this, &Mixer_UI::save_favorite_ui_state));
	favorite_plugins_display.signal_row_collapsed ().connect (
		sigc::mem_fun (*this, &Mixer_UI::save_favorite_ui_state));
	// The connection belongs to this one store. Refills clear and fill it again and do not replace
	// it, so the handler and the view's model stay valid.
	favorite_plugin_model->signal_row_has_child_toggled ().connect (
		sigc::mem_fun (*this, &Mixer_UI::sync_treeview_favorite_ui_state));
	favorite_plugins_tag_combo.signal_changed ().connect (sigc::mem_fun (*this, &Mixer_UI::tag_combo_changed));

	Guikit::UI* gui = Guikit::UI::instance ();
	PluginManager& pm = PluginManager::instance ();
	pm.PluginListChanged.connect (
		*this, invalidator (*this), [this] () { plugin_list_changed (); }, gui);
	pm.PluginStatusChanged.connect (
		*this, invalidator (*this),
		[this] (PluginInfo::Type, std::string, PluginManager::PluginStatusType) { plugin_list_changed (); },
		gui);
	Plugin::PresetsChanged.connect (
		*this, invalidator (*this), [this] (std::string, Plugin*) { refill_favorite_plugins (); }, gui);
}

// Appends to result without clearing it, so that refill_favorite_plugins can gather the plug-ins
// of several formats in one list by calling this once for each.
void
Mixer_UI::refiller (PluginInfoList& result, PluginInfoList const& infos)
{
	PluginManager& pm = PluginManager::instance ();
	std::string const tag = favorite_plugins_tag_combo.get_active_text ();
	// An empty text counts as no filter; that is what the drop-down gives while no entry is
	// active, for instance while refill_tag_combo has it cleared.
	bool const all = tag.empty () || tag == _ ("Show All");
	for (std::shared_ptr<PluginInfo> const& pi : infos) {
		if (pm.get_status (pi) != PluginManager::Favorite) {
			continue;
		}
		if (!all) {
			std::vector<std::string> const tags = pm.get_tags (pi);
			if (std::find (tags.begin (), tags.end (), tag) == tags.end ()) {
				continue;
			}
		}
		result.push_back (pi);
	}
}

void
Mixer_UI::refill_favorite_plugins ()
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoList plugs;
	refiller (plugs, pm.lv2_plugin_info ());
	refiller (plugs, pm.mac_vst_plugin_info ());
	refiller (plugs, pm.au_plugin_info ());
	refiller (plugs, pm.ladspa_plugin_info ());
	refiller (plugs, pm.lua_plugin_info ());

	// Must come before the sort: the rows hold the latest order, including a drag that nothing
	// else has recorded, and the sorter ranks by favorite_order. It also notes which rows are open
	// before they are all thrown away.
	store_current_favorite_order ();
	// New favourites have no place yet and so end up behind the known ones. The sort is stable:
	// two new plug-ins of the same name keep the order in which they were gathered, for example
	// LV2 before LADSPA.
	std::stable_sort (plugs.begin (), plugs.end (), PluginCustomSorter (favorite_order));
	favorite_order = plugs;
	sync_treeview_from_favorite_order ();
}

void
Mixer_UI::refill_tag_combo ()
{
	std::vector<std::string> const tags = PluginManager::instance ().get_all_tags (PluginManager::OnlyFavorites);
	favorite_plugins_tag_combo.clear_items ();
	favorite_plugins_tag_combo.append_text (_ ("Show All"));
	for (std::string const& t : tags) {
		favorite_plugins_tag_combo.append_text (t);
	}
	/* its change refills the list, unfiltered */
	favorite_plugins_tag_combo.set_active_text (_ ("Show All"));
}

void
Mixer_UI::plugin_list_changed ()
{
	refill_favorite_plugins ();
	refill_tag_combo ();
}

void
Mixer_UI::tag_combo_changed ()
{
	refill_favorite_plugins ();
}

// Rebuilds favorite_order from the top-level rows, so the tree is the source and the list its
// copy. States of plug-ins that have no row stay in favorite_ui_state, and a plug-in that comes
// back later can open as it was.
void
Mixer_UI::store_current_favorite_order ()
{
	favorite_order.clear ();
	for (Gtk::TreeModel::Row const& row : favorite_plugin_model->children ()) {
		std::shared_ptr<PluginPreset> ppp = row[favorite_plugins_columns.plugin];
		if (!ppp || !ppp->_pip) {
			continue;
		}
		favorite_order.push_back (ppp->_pip);
		favorite_ui_state[ppp->_pip->unique_id] =
			favorite_plugins_display.row_expanded (favorite_plugin_model->get_path (row));
	}
}

// The reverse of store_current_favorite_order: throws all rows away and makes them again from the
// list. Whoever calls it must have saved the order and expansion first, as the old rows are gone
// after the clear.
void
Mixer_UI::sync_treeview_from_favorite_order ()
{
	favorite_plugin_model->clear ();
	for (std::shared_ptr<PluginInfo> const& pip : favorite_order) {
		Gtk::TreeModel::Row row = *favorite_plugin_model->append ();
		row[favorite_plugins_columns.name] = pip->name;
		// Set before the preset rows are appended: the first child fires the has-child signal, and
		// sync_treeview_favorite_ui_state then reads this column of the parent.
		row[favorite_plugins_columns.plugin] = std::make_shared<PluginPreset> (pip);
		// Without a session the favourites are listed with no preset rows.
		if (_session) {
			for (Plugin::PresetRecord const& r : pip->get_presets (true)) {
				if (!r.user) {
					continue;
				}
				Gtk::TreeModel::Row child = *favorite_plugin_model->append (row.children ());
				child[favorite_plugins_columns.name] = r.label;
				child[favorite_plugins_columns.plugin] = std::make_shared<PluginPreset> (pip, &r);
			}
		}
		// Comes after the children, since a row without children cannot be expanded.
		auto i = favorite_ui_state.find (pip->unique_id);
		if (i != favorite_ui_state.end () && i->second) {
			favorite_plugins_display.expand_row (favorite_plugin_model->get_path (row), true);
		}
	}
}

// Serves both the expanded and the collapsed signal, so it asks the view for the state the row has
// now and needs no flag for which of the two it was.
void
Mixer_UI::save_favorite_ui_state (Gtk::TreeModel::iterator const& iter, Gtk::TreeModel::Path const& path)
{
	std::shared_ptr<PluginPreset> ppp = (*iter)[favorite_plugins_columns.plugin];
	if (ppp && ppp->_pip) {
		favorite_ui_state[ppp->_pip->unique_id] = favorite_plugins_display.row_expanded (path);
	}
}

// Runs when a row gains its first child or loses its last. A row starts out collapsed, so one that
// has just got children is opened again here if its plug-in was last seen open.
void
Mixer_UI::sync_treeview_favorite_ui_state (Gtk::TreeModel::Path const& path, Gtk::TreeModel::iterator const& iter)
{
	std::shared_ptr<PluginPreset> ppp = (*iter)[favorite_plugins_columns.plugin];
	if (!ppp || !ppp->_pip) {
		return;
	}
	auto i = favorite_ui_state.find (ppp->_pip->unique_id);
	if (i != favorite_ui_state.end () && i->second) {
		favorite_plugins_display.expand_row (path, true);
	}
}

// Writes one node per favourite in row order, numbered from 0: two favourites give sort 0 and sort
// 1. apply_plugin_order reads back the order of the nodes and not the numbers, so the nodes must
// be added in sequence.
void
Mixer_UI::save_plugin_order_file ()
{
	store_current_favorite_order ();
	XMLNode root ("PluginOrder");
	int sort = 0;
	for (std::shared_ptr<PluginInfo> const& pip : favorite_order) {
		XMLNode* n = root.add_child ("PluginInfo");
		n->set_property ("sort", sort++);
		n->set_property ("unique-id", pip->unique_id);
		auto i = favorite_ui_state.find (pip->unique_id);
		if (i != favorite_ui_state.end ()) {
			n->set_property ("expanded", i->second);
		}
	}
	PluginManager::instance ().save_plugin_order_file (root);
}

void
Mixer_UI::apply_plugin_order (XMLNode const& mixer_node)
{
	/* the order file of the plug-in manager, else what an older state
	 * kept in the mixer's own node */
	XMLNode po ("PO");
	XMLNode const* order_node = &po;
	if (!PluginManager::instance ().load_plugin_order_file (po)) {
		order_node = mixer_node.child ("PluginOrder");
		if (!order_node) {
			return;
		}
	}
	// Before the file is read, for two reasons: it fills the list that gets sorted below, and it
	// writes the rows' present expansion into favorite_ui_state, which would overwrite the states
	// loaded from the file if it came later.
	store_current_favorite_order ();
	std::vector<std::string> ids;
	for (XMLNode* n : order_node->children ("PluginInfo")) {
		std::string id;
		if (!n->get_property ("unique-id", id)) {
			continue;
		}
		// Ids that match no current favourite stay in the list; they only leave gaps between
		// places and do no harm to the order.
		ids.push_back (id);
		bool expanded;
		// A node without the property leaves the known state alone. The state is stored even for a
		// plug-in that has no row at present.
		if (n->get_property ("expanded", expanded)) {
			favorite_ui_state[id] = expanded;
		}
	}
	// An id that is not listed gets ids.size (), one past every real place. With the ids x, y, z,
	// y gives 1 and an unknown plug-in 3, so comparing places alone puts listed ones first. Should
	// an id appear twice, its first place counts.
	auto place = [&ids] (std::shared_ptr<PluginInfo> const& p) {
		return (size_t) (std::find (ids.begin (), ids.end (), p->unique_id) - ids.begin ());
	};
	/* the listed ones first, in the list's order; the others by name */
	std::stable_sort (favorite_order.begin (), favorite_order.end (),
			  [&] (std::shared_ptr<PluginInfo> const& a, std::shared_ptr<PluginInfo> const& b) {
				  size_t const pa = place (a), pb = place (b);
				  if (pa < ids.size () || pb < ids.size ()) {
					  return pa < pb;
				  }
				  return cmp_nocase (a->name, b->name) == -1;
			  });
	sync_treeview_from_favorite_order ();
}

// Gives an empty handle when nothing is selected, so callers test the result before use. For a
// preset row the handle carries that preset along with its plug-in.
std::shared_ptr<PluginPreset>
Mixer_UI::selected_plugin ()
{
	Gtk::TreeModel::iterator iter = favorite_plugins_display.get_selection ()->get_selected ();
	if (!iter) {
		return std::shared_ptr<PluginPreset> ();
	}
	return (*iter)[favorite_plugins_columns.plugin];
}

// A double click on a preset row adds the plug-in with that preset, as both kinds of row carry a
// handle of the same type.
void
Mixer_UI::plugin_row_activated (Gtk::TreeModel::Path const& path, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator iter = favorite_plugin_model->get_iter (path);
	if (iter) {
		add_favorite_processor ((*iter)[favorite_plugins_columns.plugin], PreFader);
	}
}

bool
Mixer_UI::plugin_row_button_press (GdkEventButton* ev)
{
	// The first press only; the extra double-click event has another type and would otherwise open
	// the menu again.
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 3) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* column;
		int cx, cy;
		if (favorite_plugins_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
			// The menu's entries act on the selection and not on the click position, so the row
			// under the pointer must be the selected one before the menu opens.
			favorite_plugins_display.get_selection ()->unselect_all ();
			favorite_plugins_display.get_selection ()->select (path);
		}
		if (selected_plugin ()) {
			popup_note_context_menu (ev);
		}
	}
	// False lets the tree go on with its own handling, which selection, expansion and row
	// activation depend on.
	return false;
}

void
Mixer_UI::popup_note_context_menu (GdkEventButton* ev)
{
	Gtk::Menu* m = ApplicationHooks::instance () ? ApplicationHooks::instance ()->shared_popup_menu () : 0;
	if (!m) {
		return;
	}
	m->set_name ("SorrelContextMenu");
	auto item = [m] (std::string const& label, std::function<void ()> const& op) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
		// An empty function makes a plain line of text in the menu, as for the notice that no
		// track is selected; connecting it would call an empty function on a click.
		if (op) {
			mi->signal_activate ().connect (op);
		}
		m->append (*mi);
	};
	if (!mixer_selection.views ().empty ()) {
		item (_ ("Add at the top"), [this] () { add_selected_processor (AddTop); });
		item (_ ("Add Pre-Fader"), [this] () { add_selected_processor (PreFader); });
		item (_ ("Add Post-Fader"), [this] () { add_selected_processor (PostFader); });
		item (_ ("Add at the end"), [this] () { add_selected_processor (AddBottom); });
	} else {
		item (_ ("No Track/Bus is selected."), std::function<void ()> ());
	}
	m->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	item (_ ("Remove from favorites"), [this] () { remove_selected_from_favorites (); });
	std::shared_ptr<PluginPreset> ppp = selected_plugin ();
	/* only a user's own preset can go */
	if (ppp && ppp->_preset.valid && ppp->_preset.user) {
		item (_ ("Delete Preset"), [this] () { delete_selected_preset (); });
	}
	m->show_all ();
	m->popup (ev->button, ev->time);
}

// Looks the plug-in up when the entry is chosen and not when the menu was built, so an entry does
// nothing if the selection has gone by then.
void
Mixer_UI::add_selected_processor (ProcessorPosition pos)
{
	if (std::shared_ptr<PluginPreset> ppp = selected_plugin ()) {
		add_favorite_processor (ppp, pos);
	}
}

void
Mixer_UI::add_favorite_processor (std::shared_ptr<PluginPreset> ppp, ProcessorPosition pos)
{
	if (!_session || mixer_selection.views ().empty () || !ppp || !ppp->_pip) {
		return;
	}
	for (AxisView* v : mixer_selection.views ()) {
		// The selection may hold strips whose stripable is not a Route; the cast gives null for
		// them and they are passed over.
		boost::shared_ptr<Route> rt = boost::dynamic_pointer_cast<Route> (v->stripable ());
		if (!rt) {
			continue;
		}
		/* each route its own instance; one that cannot be made is skipped */
		boost::shared_ptr<PluginInsert> pi;
		try {
			/* as the engine makes an instrument: the instance is made
			 * while no block runs */
			Kiln::TsanLock pl (_session->engine ().process_lock ());
			// Built with the route's own channel count and the session's sample rate. The lock
			// ends with the try block, so the error report, the preset and the insertion into the
			// route run without it.
			pi.reset (new PluginInsert (
				*_session, ppp->_pip->name,
				PluginInsert::factory_for (*ppp->_pip, (double) _session->sample_rate ()),
				rt->n_channels ()));
		} catch (std::exception const& e) {
			Kiln::error << "Cannot add \"" << ppp->_pip->name << "\" to \"" << rt->name ()
				    << "\": " << e.what () << endmsg;
			continue;
		}
		// A preset that fails to load does not stop the insertion: the plug-in is added in the
		// state it was made with. The controls are taken over only after a successful load.
		if (ppp->_preset.valid && pi->plugin ()->load_preset (ppp->_preset)) {
			pi->take_plugin_controls ();
		}
		pi->set_strict_io (rt->strict_io ());
		pi->set_active (Config->get_new_plugins_active ());

		switch (pos) {
		case AddTop:
			rt->add_processor (pi, 0);
			break;
		case PreFader:
			rt->add_processor (pi, fader_index (*rt));
			break;
		case PostFader:
			rt->add_processor (pi, fader_index (*rt) + 1);
			break;
		case AddBottom:
			rt->add_processor (pi, -1);
			break;
		}
	}
}

// Counts the processors ahead of the fader. With A, B, fader, C it returns 2, so a pre-fader
// plug-in goes in at 2 and a post-fader one at 3. Without a fader it returns the number of
// processors.
int
Mixer_UI::fader_index (Route const& rt)
{
	/* the strip's gain stage is the fader; none: after everything */
	ProcessorList const pl = rt.processors ();
	boost::shared_ptr<PluginInsert> const fader = rt.strip_processor ("plugin_pan_amp_sum");
	int n = 0;
	for (boost::shared_ptr<Processor> const& p : pl) {
		if (fader && p == fader) {
			return n;
		}
		++n;
	}
	return n;
}

void
Mixer_UI::plugin_drop (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const& data)
{
	// The tree also accepts its own row moves as GTK_TREE_MODEL_ROW; those are the store's
	// business and end here.
	if (data.get_target () != "PluginPresetPtr") {
		return;
	}
	/* a processor box's row sends its plug-in as one shared handle, as it
	 * lies in memory: meaningful only inside this program, while the row
	 * that sent it lives */
	typedef std::shared_ptr<PluginPreset> Handle;
	if (data.get_length () != (int) sizeof (Handle)) {
		return;
	}
	alignas (Handle) unsigned char bytes[sizeof (Handle)];
	std::memcpy (bytes, data.get_data (), sizeof (Handle));
	/* a counted copy of the sender's handle; the bytes are never destroyed */
	Handle const ppp = *reinterpret_cast<Handle const*> (bytes);
	if (!ppp || !ppp->_pip) {
		return;
	}
	PluginManager& pm = PluginManager::instance ();
	pm.set_status (ppp->_pip->type, ppp->_pip->unique_id, PluginManager::Favorite);
	pm.save_statuses ();
}

// Changes the status only and leaves the rows alone; the handler on PluginStatusChanged set up in
// setup_favorite_plugins refills the list. For a preset row it is the whole plug-in that loses its
// mark.
void
Mixer_UI::remove_selected_from_favorites ()
{
	std::shared_ptr<PluginPreset> ppp = selected_plugin ();
	if (!ppp || !ppp->_pip) {
		return;
	}
	PluginManager& pm = PluginManager::instance ();
	pm.set_status (ppp->_pip->type, ppp->_pip->unique_id, PluginManager::Normal);
	pm.save_statuses ();
}

void
Mixer_UI::delete_selected_preset ()
{
	if (!_session) {
		return;
	}
	// The local handle keeps the preset and its label alive to the end of the method, even when a
	// refill drops the row it came from.
	std::shared_ptr<PluginPreset> ppp = selected_plugin ();
	if (!ppp || !ppp->_pip || !ppp->_preset.valid || !ppp->_preset.user) {
		return;
	}
	boost::shared_ptr<Plugin> plugin;
	try {
		plugin = PluginInsert::factory_for (*ppp->_pip, (double) _session->sample_rate ()) ();
	} catch (std::exception const&) {
		/* a format no route runs: its presets are the manager's all the same */
	}
	// Either a live instance removes the preset or the manager does, never both; the manager is
	// asked only when no instance could be made.
	if (plugin) {
		plugin->get_presets ();
		plugin->remove_preset (ppp->_preset.label);
		return;
	}
	PluginManager& pm = PluginManager::instance ();
	if (pm.remove_user_preset (ppp->_pip->type, ppp->_pip->unique_id, ppp->_preset.label)) {
		pm.save_presets ();
		// On this path there is no plug-in instance to tell of the change, hence the null pointer.
		// The handler connected in setup_favorite_plugins ignores both arguments and refills the
		// list.
		Plugin::PresetsChanged (ppp->_preset.label, 0); /* EMIT SIGNAL */
	}
}

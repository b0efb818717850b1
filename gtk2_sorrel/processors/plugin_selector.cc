/*
 * Runs the dialog in which plug-ins are searched, filtered, marked, tagged and picked, and builds
 * the quick menu from the same manager's lists. refill() rebuilds the rows by putting the
 * manager's plug-ins through show_this_plugin(), which reads the search and filter state straight
 * from the widgets. Marks and tags are written to the manager, whose signals then bring the change
 * back to the rows and the menu. Picked plug-ins wait in a second list until run() has tried each
 * one and handed the loadable ones to the interested object, which is forgotten afterwards. A few
 * flags keep the program's own changes from being taken for the user's, and put off a menu rebuild
 * while the dialog is visible.
 */
#include "processors/plugin_selector.h"

#include <algorithm>
#include <cstdio>

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"

using namespace SORREL;

namespace {

// The index is the Filter enum's value, so both must keep the same order. N_ only marks the texts
// for translation; the constructor translates them with _ when it makes the buttons.
char const* const filter_labels[] = { N_ ("Show Effects Only"),   N_ ("Show Instruments Only"),
				      N_ ("Show Utilities Only"), N_ ("Show Favorites Only"),
				      N_ ("Show Hidden Only"),    N_ ("Show All") };

// Upper-cases in place. Search text, names and tags all go through here, which is what makes the
// search ignore case. The cast to unsigned char is needed because toupper is undefined for
// negative values other than EOF.
void
setup_search_string (std::string& s)
{
	for (char& c : s) {
		c = (char) toupper ((unsigned char) c);
	}
}

// The dots come on top of n, so a cut text is n + 3 long: with n = 24 a text of 30 becomes 27,
// while one of exactly 24 stays whole.
std::string
cut (std::string const& s, size_t n)
{
	return s.size () > n ? s.substr (0, n) + "..." : s;
}

// Tests for what is not hidden, so any status besides Normal and Favorite counts as hidden, not
// just Hidden itself.
bool
is_hidden (PluginManager::PluginStatusType s)
{
	return s != PluginManager::Normal && s != PluginManager::Favorite;
}

// The type breaks ties, so the same plug-in in two formats keeps a fixed order in the menus. Equal
// names and types must give false both ways, as sorting needs a strict order.
bool
by_name (std::shared_ptr<PluginInfo> const& a, std::shared_ptr<PluginInfo> const& b)
{
	int const c = cmp_nocase (a->name, b->name);
	return c < 0 || (c == 0 && a->type < b->type);
}

// Groups plug-ins by creator and orders them by name inside each group; create_by_creator_menu()
// relies on this for the order of its submenus and of their items.
bool
by_creator (std::shared_ptr<PluginInfo> const& a, std::shared_ptr<PluginInfo> const& b)
{
	int const c = cmp_nocase (a->creator, b->creator);
	return c < 0 || (c == 0 && cmp_nocase (a->name, b->name) < 0);
}

} // namespace

// The leading space lets the result be put straight after a name: "Comp" becomes "Comp (LV2)".
// Types without a case here add nothing.
std::string
GetPluginTypeStr (std::shared_ptr<PluginInfo> const& p)
{
	switch (p->type) {
	case PluginInfo::LADSPA:
		return " (LADSPA)";
	case PluginInfo::LV2:
		return " (LV2)";
	default:
		return std::string ();
	}
}

// Wires the signals, then the two lists, the search, filter and tag areas and the layout. The
// first menu build comes last, because it also fills the creator drop-down set up on the way.
PluginSelector::PluginSelector (PluginManager& mgr)
	: SorrelDialog (_ ("Plugin Manager"), true, false)
	, _manager (mgr)
	, _interested_object (0)
	, _plugin_menu (0)
	, _table (3, 3)
	, _search_table (2, 2)
	, _tag_table (1, 2)
	, _search_name (_ ("Name"))
	, _search_tags (_ ("Tags"))
	, _search_ignore_filters (_ ("Ignore Filters when searching"))
	, _tag_reset (_ ("Reset"))
	, _btn_add (Gtk::Stock::ADD)
	, _btn_remove (Gtk::Stock::REMOVE)
	, _updating_rows (false)
	, _tags_edited (false)
	, _statuses_edited (false)
	, _menu_rebuild_pending (false)
	, _refill_suppressed (false)
{
	set_name ("PluginSelectorWindow");
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);

	_manager.PluginListChanged.connect (
		_manager_connections, invalidator (*this), [this] () { build_plugin_menu (); },
		Guikit::UI::instance ());
	// The menu comes first and the row second; while the dialog is visible the menu part only
	// notes that a rebuild is due, so the row is what changes at once.
	_manager.PluginStatusChanged.connect (
		_manager_connections, invalidator (*this),
		[this] (PluginInfo::Type t, std::string id, PluginManager::PluginStatusType s) {
			build_plugin_menu ();
			plugin_status_changed (t, id, s);
		},
		Guikit::UI::instance ());
	_manager.PluginTagChanged.connect (
		_manager_connections, invalidator (*this),
		[this] (PluginInfo::Type t, std::string id, std::string tags) {
			build_plugin_menu ();
			tags_changed (t, id, tags);
		},
		Guikit::UI::instance ());

	/* the plug-in list */
	_plugin_model = Gtk::ListStore::create (plugin_columns);
	// The starting order only; a click on a header changes it, and refill() carries the user's
	// choice over.
	_plugin_model->set_sort_column (plugin_columns.name, Gtk::SORT_ASCENDING);
	_plugin_display.set_model (_plugin_model);
	// The view columns are appended in the same order as PluginColumns adds the model's, so that
	// view column i shows model column i. The loops below count on it.
	_plugin_display.append_column_editable (_ ("Fav"), plugin_columns.favorite);
	_plugin_display.append_column_editable (_ ("Hide"), plugin_columns.hidden);
	_plugin_display.append_column (_ ("Name"), plugin_columns.name);
	_plugin_display.append_column (_ ("Tags"), plugin_columns.tags);
	_plugin_display.append_column (_ ("Creator"), plugin_columns.creator);
	_plugin_display.append_column (_ ("Type"), plugin_columns.type_name);
	_plugin_display.append_column (_ ("Audio I/O"), plugin_columns.audio_io);
	_plugin_display.append_column (_ ("MIDI I/O"), plugin_columns.midi_io);
	for (int i = 0; i < 2; ++i) {
		Gtk::CellRendererToggle* t =
			dynamic_cast<Gtk::CellRendererToggle*> (_plugin_display.get_column_cell_renderer (i));
		t->property_activatable () = true;
		t->property_radio () = true;
		// append_column_editable() has already connected a handler of its own that writes the
		// flipped value into the cell, so these handlers find the new value there, not the old
		// one.
		t->signal_toggled ().connect (sigc::mem_fun (*this, i == 0 ? &PluginSelector::favorite_changed
									   : &PluginSelector::hidden_changed));
	}
	// Columns 0 and 1 are the toggles and get no sorting; 2 to 7 are the texts. One number serves
	// as view column and sort column, so a column added in only one place would make headers sort
	// by the wrong data.
	for (int i = 2; i < 8; ++i) {
		_plugin_display.get_column (i)->set_sort_column (i);
	}
	_plugin_display.set_headers_visible (true);
	_plugin_display.set_headers_clickable (true);
	_plugin_display.set_reorderable (false);
	_plugin_display.set_rules_hint (true);
	_plugin_display.set_name ("PluginSelectorDisplay");
	_plugin_display.signal_row_activated ().connect (sigc::mem_fun (*this, &PluginSelector::row_activated));
	_plugin_display.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PluginSelector::display_selection_changed));
	/* the processor boxes take these */
	_plugin_display.add_object_drag (plugin_columns.plugin.index (), "PluginInfoPtr");

	/* the plug-ins to insert */
	_added_model = Gtk::ListStore::create (added_columns);
	_added_list.set_model (_added_model);
	_added_list.append_column (_ ("Plugins to be connected"), added_columns.text);
	_added_list.set_headers_visible (true);
	_added_list.set_reorderable (false);
	_added_list.set_name ("PluginSelectorList");
	_added_list.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PluginSelector::added_list_selection_changed));
	// The false connects this ahead of the view's own handler, which might otherwise handle the
	// press and keep it from arriving here.
	_added_list.signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginSelector::added_row_clicked),
							  false);

	for (Gtk::ScrolledWindow* s : { &_plugin_scroller, &_added_scroller }) {
		s->set_border_width (10);
		s->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	}
	_plugin_scroller.add (_plugin_display);
	_added_scroller.add (_added_list);

	_btn_add.set_tooltip_text (_ ("Add a plugin to the effect list"));
	_btn_remove.set_tooltip_text (_ ("Remove a plugin from the effect list"));
	_btn_add.set_name ("PluginSelectorButton");
	_btn_remove.set_name ("PluginSelectorButton");
	// Both buttons start off because nothing is selected yet; the selection handlers switch them
	// from then on.
	_btn_add.set_sensitive (false);
	_btn_remove.set_sensitive (false);
	_btn_add.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::btn_add_clicked));
	_btn_remove.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::btn_remove_clicked));

	/* search */
	_search_clear.set_use_stock (true);
	_search_clear.set_label (Gtk::Stock::CLEAR.id);
	for (SorrelWidgets::SorrelButton* b : { &_search_name, &_search_tags, &_search_ignore_filters }) {
		b->set_elements (SorrelWidgets::SorrelButton::led_default_elements);
		b->set_name ("pluginlist filter button");
		b->set_active (true);
	}
	_search_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginSelector::search_entry_changed));
	// Clearing the text emits the entry's changed signal, so search_entry_changed() does the
	// refill and frees the filters; nothing more is needed here.
	_search_clear.signal_clicked ().connect ([this] () { _search_entry.set_text (""); });
	/* a click flips the option; the list reads it */
	auto toggles = [] (SorrelWidgets::SorrelButton& b, sigc::slot<void> then) {
		b.signal_clicked.connect ([&b, then] () {
			b.set_active (!b.get_active ());
			then ();
		});
	};
	toggles (_search_name, sigc::mem_fun (*this, &PluginSelector::refill));
	toggles (_search_tags, sigc::mem_fun (*this, &PluginSelector::refill));
	toggles (_search_ignore_filters, sigc::mem_fun (*this, &PluginSelector::set_sensitive_widgets));
	_search_table.set_border_width (4);
	_search_table.set_row_spacings (4);
	_search_table.set_col_spacings (4);
	Gtk::AttachOptions const fill = Gtk::FILL;
	// These cells lie outside the 2 by 2 size given to the constructor; a Gtk::Table grows when a
	// child is attached beyond its edge.
	_search_table.attach (_search_entry, 0, 3, 0, 1, Gtk::FILL | Gtk::EXPAND, fill);
	_search_table.attach (_search_clear, 3, 4, 0, 1, fill, fill);
	_search_table.attach (_search_name, 0, 1, 1, 2, fill, fill);
	_search_table.attach (_search_tags, 1, 2, 1, 2, fill, fill);
	_search_table.attach (_search_ignore_filters, 2, 3, 1, 2, fill, fill);
	std::vector<Gtk::Label*> hints;
	hints.push_back (Gtk::manage (new Gtk::Label (_ ("All search terms must be matched."))));
	hints.push_back (Gtk::manage (
		new Gtk::Label (_ ("Ex: \"ess dyn\" will find \"dynamic de-esser\" but not \"de-esser\"."))));
	_search_table.attach (*hints[0], 0, 3, 2, 3, fill, fill);
	_search_table.attach (*hints[1], 0, 3, 3, 4, fill, fill);

	/* filters */
	Gtk::RadioButton::Group group;
	// The first button made in a radio group starts active, so the list opens with the effects
	// filter in force. The signals are connected after each button is made.
	for (int i = 0; i < 6; ++i) {
		_filters[i] = Gtk::manage (new Gtk::RadioButton (group, _ (filter_labels[i])));
		_filters[i]->signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::refill));
	}
	/* formats this engine has no list of simply show nothing */
	std::vector<std::string> const formats = { _ ("Show All Formats"), "VST", "AudioUnit", "LV2", "Lua", "LADSPA" };
	for (std::string const& f : formats) {
		// The text shown in the drop-down is the filter's only state: show_this_plugin() reads it
		// back. So it has to be set before refill(). f is captured by value because the list of
		// formats ends with the constructor.
		_format_dropdown.add_menu_elem (f, [this, f] () {
			_format_dropdown.set_text (f);
			refill ();
		});
	}
	_format_dropdown.set_sizing_texts (formats);
	_format_dropdown.set_text (formats.front ());
	_creator_dropdown.set_text_ellipsize (Pango::ELLIPSIZE_END);
	// The width is in Pango units, not pixels: at a scale of 1 it is 160 * 1024 = 163840.
	_creator_dropdown.set_layout_ellipsize_width (
		(int) (160.f * PANGO_SCALE * UIConfiguration::instance ().get_ui_scale ()));
	add_creator_choice (_ ("Show All Creators"));
	_creator_dropdown.set_text (_ ("Show All Creators"));
	_filter_box.set_border_width (4);
	_filter_box.set_spacing (4);
	for (Gtk::RadioButton* b : _filters) {
		_filter_box.pack_start (*b, false, false);
	}
	_filter_box.pack_start (_format_dropdown, false, false);
	_filter_box.pack_start (_creator_dropdown, false, false);

	/* tags */
	_tag_entry_connection =
		_tag_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginSelector::tag_entry_changed));
	_tag_reset.signal_clicked ().connect (sigc::mem_fun (*this, &PluginSelector::tag_reset_button_clicked));
	_tag_table.set_border_width (4);
	_tag_table.set_row_spacings (4);
	_tag_table.set_col_spacings (4);
	_tag_table.attach (_tag_entry, 0, 1, 0, 1, Gtk::FILL | Gtk::EXPAND, fill);
	_tag_table.attach (_tag_reset, 1, 2, 0, 1, fill, fill);
	char const* const tag_hints[] = { N_ ("Enter space-separated, one-word Tags for the selected plugin."),
					  N_ ("You can include dashes, colons or underscores in a Tag."),
					  N_ ("Ex: \"dynamic de-esser vocal\" applies 3 Tags.") };
	for (int i = 0; i < 3; ++i) {
		hints.push_back (Gtk::manage (new Gtk::Label (_ (tag_hints[i]))));
		_tag_table.attach (*hints.back (), 0, 2, i + 1, i + 2, fill, fill);
	}
	for (Gtk::Label* l : hints) {
		l->set_alignment (0, 1);
	}

	_search_frame.set_label (_ ("Search"));
	_filter_frame.set_label (_ ("Filter"));
	_tag_frame.set_label (_ ("Tags for Selected Plugin"));
	for (Gtk::Frame* f : { &_search_frame, &_filter_frame, &_tag_frame }) {
		f->set_name ("BaseFrame");
	}
	_search_frame.add (_search_table);
	_filter_frame.add (_filter_box);
	_tag_frame.add (_tag_table);

	_added_buttons.pack_start (_btn_add, true, true);
	_added_buttons.pack_start (_btn_remove, true, true);
	_added_box.pack_start (_added_scroller, true, true);
	_added_box.pack_start (_added_buttons, false, false);
	_added_box.set_size_request (200, -1);

	_table.set_name ("PluginSelectorTable");
	_table.attach (_plugin_scroller, 0, 3, 0, 5);
	_table.attach (_search_frame, 0, 1, 6, 7, fill, fill, 5, 5);
	_table.attach (_tag_frame, 0, 1, 7, 8, fill, fill, 5, 5);
	_table.attach (_filter_frame, 1, 2, 6, 8, fill, fill, 5, 5);
	_table.attach (_added_box, 2, 3, 6, 8, Gtk::FILL | Gtk::EXPAND, fill, 5, 5);
	_table.set_size_request (-1, 600);
	get_vbox ()->pack_start (_table, true, true);

	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	add_button (_ ("Insert Plugin(s)"), Gtk::RESPONSE_APPLY);
	set_default_response (Gtk::RESPONSE_APPLY);
	// Nothing is waiting to be inserted yet; update_apply_sensitivity() turns this on with the
	// first added row.
	set_response_sensitive (Gtk::RESPONSE_APPLY, false);

	_plugin_display.grab_focus ();
	build_plugin_menu ();
	// No selection signal has come yet, so this is called by hand to bring the tag entry and the
	// buttons into their state for no selection.
	display_selection_changed ();
}

PluginSelector::~PluginSelector ()
{
	// The connected handlers hold this and rebuild the menu, so they have to be gone before the
	// menu is deleted.
	_manager_connections.drop_connections ();
	delete _plugin_menu;
}

// Splits search at spaces and looks for each word anywhere in text, in any order. "ESS DYN" is
// found in "DYNAMIC DE-ESSER" but not in "DE-ESSER", where DYN is missing. An empty search, or one
// of spaces only, matches everything. Case counts here, so callers upper-case both sides first.
bool
PluginSelector::match_search_strings (std::string const& text, std::string const& search)
{
	std::string word;
	// The space put at the end makes the last word go through the same test as the others; without
	// it that word would be collected and never looked for.
	for (char c : search + " ") {
		if (c != ' ') {
			word += c;
			continue;
		}
		if (!word.empty () && text.find (word) == std::string::npos) {
			return false;
		}
		word.clear ();
	}
	return true;
}

// For LADSPA only the leading run of ASCII letters, digits and white space is kept: "Acme Audio
// (v2)" stops at the bracket and gives "Acme Audio " with its space. If two characters or fewer
// are left, as with "AB" or a text that starts with a bracket, the result is "Unknown". Longer
// texts are cut at 24.
std::string
PluginSelector::creator_text (PluginInfo const& p)
{
	std::string kept = p.creator;
	if (p.type == PluginInfo::LADSPA) {
		/* makers' texts often end in an address */
		size_t n = 0;
		// The test for values below 128 comes before isalnum, so that the locale has no say over
		// bytes outside ASCII; they end the run.
		while (n < kept.size () && (unsigned char) kept[n] < 128 &&
		       (isalnum ((unsigned char) kept[n]) || isspace ((unsigned char) kept[n]))) {
			++n;
		}
		kept.resize (n);
	}
	return p.creator.size () > 1 && kept.size () > 2 ? cut (kept, 24) : std::string (_ ("Unknown"));
}

// The first check that fails settles it: excluded plug-ins never show, then the search decides,
// then the kind, status, format and creator filters. search must already be upper-cased, as only
// the name and tags are converted here.
bool
PluginSelector::show_this_plugin (std::shared_ptr<PluginInfo> const& info, std::string const& search)
{
	PluginManager::PluginStatusType const status = _manager.get_status (info);
	if (info->is_excluded ()) {
		return false;
	}
	// One match, in the name or in the tags, is enough, but all the words must be in the same one
	// of them. With both search buttons off nothing can match, so any search text then empties the
	// list.
	if (!search.empty ()) {
		bool matched = false;
		if (_search_name.get_active ()) {
			std::string n = info->name;
			setup_search_string (n);
			matched = match_search_strings (n, search);
		}
		if (_search_tags.get_active ()) {
			std::string t = _manager.get_tags_as_string (info);
			setup_search_string (t);
			matched = matched || match_search_strings (t, search);
		}
		if (!matched) {
			return false;
		}
		// Leaving here skips all the filters below, yet hidden plug-ins stay out. It is reached
		// only with a search text, so the option does nothing while the entry is empty.
		if (_search_ignore_filters.get_active ()) {
			return !is_hidden (status);
		}
	}
	if (_filters[Effects]->get_active () && !info->is_effect ()) {
		return false;
	}
	if (_filters[Instruments]->get_active () && !info->is_instrument ()) {
		return false;
	}
	// Analyzers count as utilities, so a plug-in fails here only if it is neither.
	if (_filters[Utilities]->get_active () && !info->is_utility () && !info->is_analyzer ()) {
		return false;
	}
	if (_filters[Favorites]->get_active () && status != PluginManager::Favorite) {
		return false;
	}
	if (_filters[Hidden]->get_active ()) {
		if (!is_hidden (status)) {
			return false;
		}
	} else if (is_hidden (status)) {
		return false;
	}
	std::string const format = _format_dropdown.get_text ();
	if ((format == "LADSPA" && info->type != PluginInfo::LADSPA) ||
	    (format == "LV2" && info->type != PluginInfo::LV2) || format == "VST" || format == "AudioUnit" ||
	    format == "Lua") {
		return false;
	}
	// Compares with the plug-in's full creator text, not with the shortened one from
	// creator_text() that the row shows.
	std::string const creator = _creator_dropdown.get_text ();
	return creator.empty () || creator == _ ("Show All Creators") || creator == info->creator;
}

// Appends the plug-ins of one list that pass the filters. type_name is the text for the type
// column, the same for every row of the list. It only adds, so refill() clears the model first.
void
PluginSelector::refiller (PluginInfoList const& list, std::string const& search, char const* type_name)
{
	for (std::shared_ptr<PluginInfo> const& i : list) {
		if (!show_this_plugin (i, search)) {
			continue;
		}
		Gtk::TreeModel::Row row = *_plugin_model->append ();
		PluginManager::PluginStatusType const status = _manager.get_status (i);
		row[plugin_columns.favorite] = status == PluginManager::Favorite;
		row[plugin_columns.hidden] = is_hidden (status);
		row[plugin_columns.name] = cut (i->name, 48);
		row[plugin_columns.tags] = cut (_manager.get_tags_as_string (i), 32);
		row[plugin_columns.creator] = creator_text (*i);
		row[plugin_columns.type_name] = type_name;
		char buf[16];
		// Such a plug-in has no fixed channel counts, so stars stand in for them.
		if (i->reconfigurable_io) {
			row[plugin_columns.audio_io] = "* / *";
			row[plugin_columns.midi_io] = "* / *";
		} else {
			// Gives texts such as "2 / 2". The buffer holds 15 characters and the end mark;
			// snprintf cuts anything longer instead of writing past it.
			snprintf (buf, sizeof (buf), "%u / %u", i->n_audio_inputs, i->n_audio_outputs);
			row[plugin_columns.audio_io] = buf;
			snprintf (buf, sizeof (buf), "%u / %u", i->n_midi_inputs, i->n_midi_outputs);
			row[plugin_columns.midi_io] = buf;
		}
		// The row keeps the shared pointer itself; the handlers get the plug-in from here, since
		// the name in the row may be cut.
		row[plugin_columns.plugin] = i;
	}
}

// Rebuilds all rows from the manager's lists and the present state of the widgets. The selection
// does not survive this, as the old rows are removed.
void
PluginSelector::refill ()
{
	if (_refill_suppressed) {
		return;
	}
	_updating_rows = true;
	int sort_column = 0;
	Gtk::SortType order = Gtk::SORT_ASCENDING;
	// The user's sort order has to be read before it is switched off below; the result is false if
	// the model had none.
	bool const sorted = _plugin_model->get_sort_column_id (sort_column, order);
	// The view is detached and sorting is off while rows come in, so the view does not follow each
	// row and the sort runs once at the end instead of at each insertion.
	_plugin_display.unset_model ();
	_plugin_model->set_sort_column (GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, Gtk::SORT_ASCENDING);
	_plugin_model->clear ();
	std::string search = _search_entry.get_text ();
	setup_search_string (search);
	refiller (_manager.ladspa_plugin_info (), search, "LADSPA");
	refiller (_manager.lv2_plugin_info (), search, "LV2");
	refiller (_manager.mac_vst_plugin_info (), search, "MacVST");
	refiller (_manager.au_plugin_info (), search, "AU");
	refiller (_manager.lua_plugin_info (), search, "Lua");
	_updating_rows = false;
	_plugin_display.set_model (_plugin_model);
	if (sorted) {
		_plugin_model->set_sort_column (sort_column, order);
	}
}

std::vector<std::shared_ptr<PluginInfo>>
PluginSelector::shown_plugins () const
{
	std::vector<std::shared_ptr<PluginInfo>> v;
	for (Gtk::TreeModel::Row const& r : _plugin_model->children ()) {
		v.push_back (r[plugin_columns.plugin]);
	}
	return v;
}

// With text in the entry set_sensitive_widgets() refills by itself; with an empty entry it does
// not, so the refill is done here. Either way a change of the text refills once.
void
PluginSelector::search_entry_changed ()
{
	set_sensitive_widgets ();
	if (_search_entry.get_text ().empty ()) {
		refill ();
	}
}

// creator is captured by value because the item outlives the call. As with the formats, the text
// is set first, since the refill reads the filter from it.
void
PluginSelector::add_creator_choice (std::string const& creator)
{
	_creator_dropdown.add_menu_elem (creator, [this, creator] () {
		_creator_dropdown.set_text (creator);
		refill ();
	});
}

// Greys the kind, format and creator filters while they have no effect, which is when the ignore
// option is on and there is search text. With "comp" typed and the option on, free is false;
// clearing the entry or switching the option off makes it true again.
void
PluginSelector::set_sensitive_widgets ()
{
	bool const free = !(_search_ignore_filters.get_active () && !_search_entry.get_text ().empty ());
	for (Gtk::RadioButton* b : _filters) {
		b->set_sensitive (free);
	}
	/* the program's own change of the drop-downs refills nothing */
	_refill_suppressed = true;
	/* the widget set greys only what it is told to look so */
	for (SorrelWidgets::SorrelDropdown* d : { &_format_dropdown, &_creator_dropdown }) {
		d->set_sensitive (free);
		d->set_visual_insensitive (!free);
	}
	_refill_suppressed = false;
	// Toggling the ignore option changes the list only when there is search text, so an empty
	// entry needs no refill here.
	if (!_search_entry.get_text ().empty ()) {
		refill ();
	}
}

// Puts the cell back and asks the manager for the change. On a row that is not a favourite the
// cell reads true after the click, so was is false: the cell returns to false and the status is
// set to Favorite. plugin_status_changed() then writes true.
void
PluginSelector::favorite_changed (std::string const& path)
{
	if (_updating_rows) {
		return;
	}
	_updating_rows = true;
	Gtk::TreeModel::iterator i = _plugin_model->get_iter (path);
	if (i) {
		std::shared_ptr<PluginInfo> pi = (*i)[plugin_columns.plugin];
		/* the toggle has flipped the cell already: the manager's signal sets it */
		bool const was = !(*i)[plugin_columns.favorite];
		(*i)[plugin_columns.favorite] = was;
		// A plug-in has one status, so Favorite replaces a hidden mark, and taking the mark off
		// gives Normal. The iterator is not used after this call, as the status handler may erase
		// the row.
		_manager.set_status (pi->type, pi->unique_id, was ? PluginManager::Normal : PluginManager::Favorite);
		_statuses_edited = true;
	}
	_updating_rows = false;
}

// Works as favorite_changed() does, for the other mark. Hiding a favourite drops its favourite
// mark, and showing it again gives Normal, not Favorite.
void
PluginSelector::hidden_changed (std::string const& path)
{
	if (_updating_rows) {
		return;
	}
	_updating_rows = true;
	Gtk::TreeModel::iterator i = _plugin_model->get_iter (path);
	if (i) {
		std::shared_ptr<PluginInfo> pi = (*i)[plugin_columns.plugin];
		bool const was = !(*i)[plugin_columns.hidden];
		(*i)[plugin_columns.hidden] = was;
		_manager.set_status (pi->type, pi->unique_id, was ? PluginManager::Normal : PluginManager::Hidden);
		_statuses_edited = true;
	}
	_updating_rows = false;
}

// Finds the row by type and id together and sets both marks. It only updates or drops a row; a
// plug-in that begins to pass the filters comes in with the next refill().
void
PluginSelector::plugin_status_changed (PluginInfo::Type t, std::string id, PluginManager::PluginStatusType s)
{
	for (Gtk::TreeModel::iterator i = _plugin_model->children ().begin (); i != _plugin_model->children ().end ();
	     ++i) {
		std::shared_ptr<PluginInfo> pi = (*i)[plugin_columns.plugin];
		if (pi->type != t || pi->unique_id != id) {
			continue;
		}
		// The old value is put back rather than false, because this can run inside
		// favorite_changed() or hidden_changed(), which hold the flag themselves.
		bool const old = _updating_rows;
		_updating_rows = true;
		(*i)[plugin_columns.favorite] = s == PluginManager::Favorite;
		(*i)[plugin_columns.hidden] = is_hidden (s);
		_updating_rows = old;
		bool const hidden_shown = _filters[Hidden]->get_active () || _filters[All]->get_active ();
		// Drops a row that its new status takes out of the filter in force: under the favourites
		// filter, a change to Normal erases it at once.
		if ((is_hidden (s) && !hidden_shown) || (!is_hidden (s) && _filters[Hidden]->get_active ()) ||
		    (s != PluginManager::Favorite && _filters[Favorites]->get_active ())) {
			// The iterator is no longer valid for the loop after this; the return that follows
			// keeps it from being advanced.
			_plugin_model->erase (i);
		}
		return;
	}
}

// Shows the selected plug-in's tags and enables what needs a selection. The entry's signal is
// blocked meanwhile, or merely selecting a row would run tag_entry_changed(), write the tags back
// to the manager and mark them as edited.
void
PluginSelector::display_selection_changed ()
{
	_tag_entry_connection.block ();
	Gtk::TreeModel::iterator i = _plugin_display.get_selection ()->get_selected ();
	if (i) {
		_tag_entry.set_text (_manager.get_tags_as_string ((*i)[plugin_columns.plugin]));
	} else {
		_tag_entry.set_text ("");
	}
	_tag_entry.set_sensitive (i);
	_tag_reset.set_sensitive (i);
	_btn_add.set_sensitive (i);
	_tag_entry_connection.unblock ();
}

// Runs on each change of the text, so the manager has the tags as they are typed; run() saves them
// once, when the dialog ends.
void
PluginSelector::tag_entry_changed ()
{
	Gtk::TreeModel::iterator i = _plugin_display.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	std::shared_ptr<PluginInfo> pi = (*i)[plugin_columns.plugin];
	/* the manager tells the row and the quick menu */
	_manager.set_tags (pi->type, pi->unique_id, _tag_entry.get_text ());
	_tags_edited = true;
}

void
PluginSelector::tags_changed (PluginInfo::Type, std::string, std::string tags)
{
	/* only the selected plug-in's tags are edited here */
	Gtk::TreeModel::iterator i = _plugin_display.get_selection ()->get_selected ();
	if (i) {
		(*i)[plugin_columns.tags] = cut (tags, 32);
	}
}

// Lets the manager restore the tags, then reads them back into the entry through
// display_selection_changed(), which does so without counting as typing.
void
PluginSelector::tag_reset_button_clicked ()
{
	Gtk::TreeModel::iterator i = _plugin_display.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	std::shared_ptr<PluginInfo> pi = (*i)[plugin_columns.plugin];
	_manager.reset_tags (pi);
	display_selection_changed ();
	_tags_edited = true;
}

// Copies the selected row to the list of plug-ins to insert. Nothing looks for duplicates, so
// adding the same plug-in twice asks for two of it.
void
PluginSelector::btn_add_clicked ()
{
	Gtk::TreeModel::iterator i = _plugin_display.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	Gtk::TreeModel::Row row = *_added_model->append ();
	row[added_columns.text] = (std::string) (*i)[plugin_columns.name];
	row[added_columns.plugin] = (std::shared_ptr<PluginInfo>) (*i)[plugin_columns.plugin];
	update_apply_sensitivity ();
}

void
PluginSelector::row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*)
{
	btn_add_clicked ();
}

// Also called for a double click, and with nothing selected it removes nothing.
void
PluginSelector::btn_remove_clicked ()
{
	Gtk::TreeModel::iterator i = _added_list.get_selection ()->get_selected ();
	if (i) {
		_added_model->erase (i);
	}
	update_apply_sensitivity ();
}

void
PluginSelector::update_apply_sensitivity ()
{
	set_response_sensitive (Gtk::RESPONSE_APPLY, !_added_model->children ().empty ());
}

void
PluginSelector::added_list_selection_changed ()
{
	_btn_remove.set_sensitive (_added_list.get_selection ()->get_selected ());
}

// The first press of a double click has selected the row by the time the second arrives, so the
// selected row is the one removed. Returning false lets the view go on with its own handling.
bool
PluginSelector::added_row_clicked (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS) {
		btn_remove_clicked ();
	}
	return false;
}

// Makes an insert at the session's sample rate and drops it at once; only whether that worked is
// returned. An exception is logged and gives false, and so, without a message, does a missing
// session or plug-in.
bool
PluginSelector::load_plugin (std::shared_ptr<PluginInfo> const& info)
{
	if (!_session || !info) {
		return false;
	}
	try {
		/* made once to see that it can be; the box makes its own */
		return (bool) PluginInsert::factory_for (*info, (double) _session->sample_rate ()) ();
	} catch (std::exception const& e) {
		Kiln::error << string_compose ("Cannot load the plug-in \"%1\": %2", info->name, e.what ()) << endmsg;
	}
	return false;
}

// Refills on each showing, so changes made while the dialog was hidden appear. The edit flags are
// cleared here, so run() saves only what was edited since.
void
PluginSelector::on_show ()
{
	SorrelDialog::on_show ();
	_search_entry.grab_focus ();
	refill ();
	_tags_edited = false;
	_statuses_edited = false;
}

// A pass ends with a response. Anything but Apply leaves the loop; Apply leaves it only when
// use_plugins() returns false. If none could be loaded, no object is set, or the object returns
// true, the dialog runs again with its added rows still there.
int
PluginSelector::run ()
{
	int r;
	for (;;) {
		// Made anew for each pass, so that plug-ins handed over in one pass are not handed over
		// again from this list in the next.
		std::vector<std::shared_ptr<PluginInfo>> plugins;
		r = Gtk::Dialog::run ();
		if (r != Gtk::RESPONSE_APPLY) {
			break;
		}
		for (Gtk::TreeModel::Row const& row : _added_model->children ()) {
			std::shared_ptr<PluginInfo> pi = row[added_columns.plugin];
			if (load_plugin (pi)) {
				plugins.push_back (pi);
			} else {
				// A plug-in that fails is reported and left out, and the others go on: of three
				// added with one failing, two reach use_plugins().
				SorrelMessageDialog msg (string_compose (
					_ ("The plugin \"%1\" could not be loaded\n\nSee the Log window "
					   "for more details (maybe)"),
					pi->name));
				msg.run ();
			}
		}
		if (_interested_object && !plugins.empty () && !_interested_object->use_plugins (plugins)) {
			break;
		}
	}
	// This must come before the rebuild at the end, since build_plugin_menu() only marks itself as
	// pending while the dialog is visible.
	hide ();
	_added_model->clear ();
	update_apply_sensitivity ();
	// The object serves one run only; set_interested_object() has to be called again before the
	// next, and no pointer to it is kept in between.
	_interested_object = 0;
	if (_tags_edited) {
		_manager.save_tags ();
	}
	if (_statuses_edited) {
		_manager.save_statuses ();
	}
	if (_menu_rebuild_pending) {
		build_plugin_menu ();
	}
	return r;
}

int
PluginSelector::show_manager ()
{
	show_all ();
	return run ();
}

// Makes a new item on each call, because a widget can have only one parent and a plug-in may stand
// in several submenus. The bound shared pointer keeps the plug-in's description alive as long as
// the item.
Gtk::MenuItem*
PluginSelector::plugin_item (std::shared_ptr<PluginInfo> const& pi)
{
	// The false turns mnemonics off, so an underscore in a plug-in's name is shown as it is.
	Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (pi->name + GetPluginTypeStr (pi), false));
	item->signal_activate ().connect (
		sigc::bind (sigc::mem_fun (*this, &PluginSelector::plugin_chosen_from_menu), pi));
	return item;
}

// Makes the whole quick menu anew. This also refills the creator drop-down and sets it back to all
// creators, so while the dialog is visible the rebuild is only noted and run() does it after
// hiding.
void
PluginSelector::build_plugin_menu ()
{
	if (is_visible ()) {
		_menu_rebuild_pending = true;
		return;
	}
	_menu_rebuild_pending = false;
	// One list serves all three submenus, and each of them sorts it in place for its own needs;
	// none may count on the order the one before left.
	std::list<std::shared_ptr<PluginInfo>> all;
	for (PluginInfoList const* l :
	     { &_manager.ladspa_plugin_info (), &_manager.lua_plugin_info (), &_manager.mac_vst_plugin_info (),
	       &_manager.au_plugin_info (), &_manager.lv2_plugin_info () }) {
		all.insert (all.end (), l->begin (), l->end ());
	}

	delete _plugin_menu;
	_plugin_menu = new Gtk::Menu;
	_plugin_menu->set_name ("SorrelContextMenu");
	Gtk::MenuShell::MenuList& items = _plugin_menu->items ();
	// The create functions return menus that nobody owns yet; manage() here hands them to the item
	// that holds them, so they go when the quick menu is deleted.
	items.push_back (Gtk::Menu_Helpers::MenuElem (_ ("Favorites"), *Gtk::manage (create_favs_menu (all))));
	items.push_back (Gtk::Menu_Helpers::MenuElem (_ ("Plugin Manager..."), [this] () { show_manager (); }));
	items.push_back (Gtk::Menu_Helpers::SeparatorElem ());
	items.push_back (Gtk::Menu_Helpers::MenuElem (_ ("By Creator"), *Gtk::manage (create_by_creator_menu (all))));
	items.push_back (Gtk::Menu_Helpers::MenuElem (_ ("By Tags"), *Gtk::manage (create_by_tags_menu (all))));
	/* the items, not the menu: that one is shown where it is popped up */
	_plugin_menu->show_all_children ();
}

Gtk::Menu*
PluginSelector::create_favs_menu (std::list<std::shared_ptr<PluginInfo>>& all)
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	all.sort (by_name);
	for (auto const& pi : all) {
		if (_manager.get_status (pi) == PluginManager::Favorite) {
			m->append (*plugin_item (pi));
		}
	}
	return m;
}

// Does two jobs in one walk: it makes a submenu for each creator and gives the drop-down of the
// dialog the same creators in the same order.
Gtk::Menu*
PluginSelector::create_by_creator_menu (std::list<std::shared_ptr<PluginInfo>>& all)
{
	// Resetting the drop-down is the program's change, not a choice of the user, so it must not
	// refill the list.
	_refill_suppressed = true;
	_creator_dropdown.clear_items ();
	add_creator_choice (_ ("Show All Creators"));
	_creator_dropdown.set_text (_ ("Show All Creators"));
	_refill_suppressed = false;

	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	std::map<std::string, Gtk::Menu*> creators;
	all.sort (by_creator);
	for (auto const& pi : all) {
		if (is_hidden (_manager.get_status (pi)) || pi->is_excluded ()) {
			continue;
		}
		// Creators with fewer than two characters share one "Unknown" submenu.
		std::string const creator = pi->creator.size () < 2 ? std::string (_ ("Unknown")) : pi->creator;
		// A creator not met before gives a null pointer here. As sub refers to the map's own
		// entry, setting it below records the new submenu for the next plug-in of that creator.
		Gtk::Menu*& sub = creators[creator];
		if (!sub) {
			add_creator_choice (creator);
			sub = Gtk::manage (new Gtk::Menu);
			sub->set_name ("SorrelContextMenu");
			Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (creator, false));
			item->set_submenu (*sub);
			m->append (*item);
		}
		sub->append (*plugin_item (pi));
	}
	return m;
}

// Makes the submenus first, in the order the manager gives the tags, and then puts each plug-in
// under every one of its tags: one tagged "dynamic vocal" gets an item in both.
Gtk::Menu*
PluginSelector::create_by_tags_menu (std::list<std::shared_ptr<PluginInfo>>& all)
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	std::map<std::string, Gtk::Menu*> tags;
	for (std::string const& t : _manager.get_all_tags (PluginManager::NoHidden)) {
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		sub->set_name ("SorrelContextMenu");
		Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (t, false));
		item->set_submenu (*sub);
		m->append (*item);
		tags[t] = sub;
	}
	all.sort (by_name);
	for (auto const& pi : all) {
		if (is_hidden (_manager.get_status (pi)) || pi->is_excluded ()) {
			continue;
		}
		for (std::string const& t : _manager.get_tags (pi)) {
			auto const i = tags.find (t);
			// A tag that the manager did not list above has no submenu and is passed over; using
			// [] instead of find() would put a null menu in the map.
			if (i != tags.end ()) {
				i->second->append (*plugin_item (pi));
			}
		}
	}
	return m;
}

// Inserts one plug-in without the dialog. As after run(), the object is forgotten whether or not
// the plug-in could be loaded, so it has to be set before the menu is used again.
void
PluginSelector::plugin_chosen_from_menu (std::shared_ptr<PluginInfo> const& pi)
{
	if (load_plugin (pi) && _interested_object) {
		_interested_object->use_plugins (std::vector<std::shared_ptr<PluginInfo>> (1, pi));
	}
	_interested_object = 0;
}

/*
 * Fills the bank, category and preset lists of one insert's plug-in and keeps them in step with
 * the engine. update_preset_list reads the records into _pps, rebuilds both tag lists and ends in
 * filter_presets, which copies the matching entries into the preset model and ends in
 * preset_selected for the description and the Load button. Selection changes and the engine's
 * signals enter the same chain at one of these steps. Each rebuild clears a model and with it the
 * selection, so the chosen row is remembered first and looked up again afterwards.
 */
#include "processors/plugin_presets_ui.h"

#include <algorithm>
#include <map>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/automation_control.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"

#include "config/i18n.h"

using boost::shared_ptr;
using namespace SORREL;

namespace {

const std::string all_tag = "-All-";
const std::string user_tag = "-User-";
const std::string separator = " - ";

} // namespace

// The selection handlers are connected before the first fill, so the closing update_preset_list
// already runs through them. It has to stay last: it touches the models, the note, the entry and
// the Save button.
PluginPresetsUI::PluginPresetsUI (shared_ptr<PluginInsert> insert)
	: Gtk::Table (1, 1, false)
	, _insert (insert)
	, _load_button (_ ("Load"))
	, _desc_frame (_ ("Description"))
	, _save_button (_ ("Save"))
{
	_bank_model = Gtk::TreeStore::create (_tag_columns);
	_category_model = Gtk::TreeStore::create (_tag_columns);
	_preset_model = Gtk::TreeStore::create (_preset_columns);

	_bank_display.set_model (_bank_model);
	_bank_display.append_column (_ ("Bank/Vendor"), _tag_columns.name);
	_category_display.set_model (_category_model);
	_category_display.append_column (_ ("Type/Category"), _tag_columns.name);
	_preset_display.set_model (_preset_model);
	{
		// This column renders its text as markup, which lets the loaded preset be highlighted;
		// whatever goes into the name column must therefore be escaped. The two tag lists use
		// plain text columns.
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (_ ("Preset"), *r));
		c->add_attribute (r->property_markup (), _preset_columns.name);
		_preset_display.append_column (*c);
	}
	for (Gtk::TreeView* v : { &_bank_display, &_category_display, &_preset_display }) {
		v->get_selection ()->set_mode (Gtk::SELECTION_BROWSE);
	}
	_bank_display.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PluginPresetsUI::filter_presets));
	_category_display.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PluginPresetsUI::filter_presets));
	_preset_display.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PluginPresetsUI::preset_selected));
	_preset_display.signal_row_activated ().connect (sigc::mem_fun (*this, &PluginPresetsUI::preset_row_activated));

	_bank_scroller.add (_bank_display);
	_category_scroller.add (_category_display);
	_preset_scroller.add (_preset_display);
	for (Gtk::ScrolledWindow* s : { &_bank_scroller, &_category_scroller, &_preset_scroller }) {
		// Without a horizontal bar each list asks for the full width of its longest row.
		s->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	}
	/* shown only while their list is filled */
	_bank_scroller.set_no_show_all (true);
	_category_scroller.set_no_show_all (true);

	_preset_desc.set_editable (false);
	_preset_desc.set_can_focus (false);
	_preset_desc.set_wrap_mode (Gtk::WRAP_WORD);
	_preset_desc.set_size_request (300, 200);
	_preset_desc.set_name ("TextOnBackground");
	_preset_desc.set_border_width (15);
	_desc_frame.add (_preset_desc);

	_load_button.set_name ("generic button");
	_load_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginPresetsUI::load_preset));
	_load_button.set_sensitive (false);

	_save_button.set_name ("generic button");
	_save_button.signal_clicked.connect (sigc::hide_return (sigc::mem_fun (*this, &PluginPresetsUI::save_preset)));
	_save_button.set_sensitive (false);
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &PluginPresetsUI::name_changed));
	// Enter in the entry saves as well. It does not pass through the button, so save_preset tests
	// the button's state itself. hide_return drops the bool, which the signal has no use for.
	_name_entry.signal_activate ().connect (
		sigc::hide_return (sigc::mem_fun (*this, &PluginPresetsUI::save_preset)));
	_save_box.set_spacing (4);
	_save_box.pack_start (*Gtk::manage (new Gtk::Label (_ ("New preset:"))), false, false);
	_save_box.pack_start (_name_entry, true, true);
	_save_box.pack_start (_save_button, false, false);
	_note.set_line_wrap (true);
	_note.set_alignment (0.0, 0.5);

	_filter_box.pack_start (_bank_scroller, true, true);
	_filter_box.pack_start (_category_scroller, true, true);

	// The table starts as 1 by 1 and grows to 3 columns and 4 rows as children are attached:
	// filters and presets span rows 0 and 1 beside the description and Load, while the save box
	// and the note take the full width below.
	attach (_filter_box, 0, 1, 0, 2, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 0);
	attach (_preset_scroller, 1, 2, 0, 2, Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 0);
	attach (_desc_frame, 2, 3, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 2, 4);
	attach (_load_button, 2, 3, 1, 2, Gtk::FILL, Gtk::SHRINK, 2, 0);
	attach (_save_box, 0, 3, 2, 3, Gtk::FILL, Gtk::SHRINK, 2, 4);
	attach (_note, 0, 3, 3, 4, Gtk::FILL, Gtk::SHRINK, 2, 2);

	Guikit::UI* gui = Guikit::UI::instance ();
	/* a preset of some plug-in came or went: the lists are cheap to rebuild */
	Plugin::PresetsChanged.connect (
		_preset_connections, invalidator (*this), [this] (std::string, Plugin*) { update_preset_list (); },
		gui);
	_insert->PresetLoaded.connect (
		_preset_connections, invalidator (*this), [this] () { filter_presets (); }, gui);
	/* a control moved: the loaded preset's mark may go */
	for (shared_ptr<AutomationControl> const& c : _insert->controls ()) {
		c->Changed.connect (
			_preset_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { filter_presets (); }, gui);
	}
	update_preset_list ();
}

// An empty string means that no row is chosen, which filter_presets takes as no restriction. A
// hidden tag list has been emptied and so gives the same answer.
std::string
PluginPresetsUI::selected_name (Gtk::TreeView& v, TagFilterModelColumns const& cols)
{
	if (v.get_selection ()->count_selected_rows () != 1) {
		return std::string ();
	}
	return (*v.get_selection ()->get_selected ())[cols.name];
}

// Rebuilds one tag list and puts the former choice back. Clearing and selecting both fire the
// selection signal, so filter_presets may run in the midst of this.
void
PluginPresetsUI::fill_filter (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore>& model, Gtk::ScrolledWindow& scroller,
			      std::map<std::string, unsigned long> const& names)
{
	// -All- with at most one other tag is not offered as a choice. {-All-, Keys} has size 2 and
	// hides the list; adding -User- makes 3 and shows it.
	if (names.size () <= 2) {
		model->clear ();
		scroller.hide ();
		return;
	}
	// Must be read before the clear below, which drops the selection.
	std::string keep = selected_name (view, _tag_columns);
	if (keep.empty ()) {
		keep = all_tag;
	}
	model->clear ();
	// The map's order puts -All- before -User-, and both before names that begin with a letter or
	// digit.
	for (auto const& n : names) {
		Gtk::TreeModel::Row row = *model->append ();
		row[_tag_columns.name] = n.first;
		row[_tag_columns.count] = n.second;
	}
	// A tag that has vanished matches no row. Nothing is selected then, and the filter counts as
	// open.
	for (Gtk::TreeModel::iterator i = model->children ().begin (); i != model->children ().end (); ++i) {
		if (std::string ((*i)[_tag_columns.name]) == keep) {
			view.get_selection ()->select (i);
			break;
		}
	}
	view.show ();
	scroller.show ();
}

// Reads everything anew from the plug-in; an insert without a plug-in gives empty lists. The tag
// lists are filled before _pps is sorted, so filter runs set off by their signals may see it
// unsorted. The filter_presets call at the end settles the final order.
void
PluginPresetsUI::update_preset_list ()
{
	shared_ptr<Plugin> const plugin = _insert->plugin ();
	std::vector<Plugin::PresetRecord> const presets =
		plugin ? plugin->get_presets () : std::vector<Plugin::PresetRecord> ();
	_pps.clear ();
	std::map<std::string, unsigned long> banks, categories;
	for (Plugin::PresetRecord const& r : presets) {
		++banks[all_tag];
		++categories[all_tag];
		// A user preset's label is not split, even if it contains the separator. Its category
		// stays empty, so choosing any category other than -All- hides it.
		if (r.user) {
			++banks[user_tag];
			_pps.push_back (PluginPreset (r, user_tag, std::string ()));
			continue;
		}
		std::string bank, category;
		// "Keys - Bass - Deep" gives first = 4, bank "Keys", rest "Bass - Deep", second = 4 and
		// category "Bass". "Keys - Deep" has a bank only, and "Deep" has neither. The list still
		// shows the whole label.
		std::string::size_type const first = r.label.find (separator);
		if (first != std::string::npos) {
			bank = r.label.substr (0, first);
			++banks[bank];
			std::string const rest = r.label.substr (first + separator.size ());
			std::string::size_type const second = rest.find (separator);
			if (second != std::string::npos) {
				category = rest.substr (0, second);
				++categories[category];
			}
		}
		_pps.push_back (PluginPreset (r, bank, category));
	}
	fill_filter (_category_display, _category_model, _category_scroller, categories);
	fill_filter (_bank_display, _bank_model, _bank_scroller, banks);
	// Compares bytes, so capitals come before small letters: "Zed" precedes "alpha". User presets
	// are sorted in among the others.
	std::sort (_pps.begin (), _pps.end (),
		   [] (PluginPreset const& a, PluginPreset const& b) { return a.preset.label < b.preset.label; });

	if (PluginManager::instance ().presets_file_unreadable ()) {
		_note.set_text (string_compose (_ ("Your presets file %1 cannot be read: it is left as it is, its "
						   "presets are not listed and no preset can be saved until it is "
						   "mended or moved away."),
						PluginManager::presets_file ()));
		_note.show ();
	} else {
		_note.set_text (std::string ());
	}
	// Whether the presets file can be read may have changed, and the Save button depends on it as
	// well as on the entry.
	name_changed ();
	filter_presets ();
}

// Rebuilds the preset rows from _pps without asking the plug-in for its presets again, then
// restores the selection by uri. It also serves to redraw the loaded preset's mark after a load or
// a control change.
void
PluginPresetsUI::filter_presets ()
{
	std::string bank = selected_name (_bank_display, _tag_columns);
	std::string category = selected_name (_category_display, _tag_columns);
	bool user_only = false;
	// Both special tags are turned into an empty bank, which matches every entry; -User- adds the
	// test of the record's user flag.
	if (bank == all_tag) {
		bank.clear ();
	} else if (bank == user_tag) {
		bank.clear ();
		user_only = true;
	}
	if (category == all_tag) {
		category.clear ();
	}

	Plugin::PresetRecord const& loaded = _insert->last_preset ();
	bool const modified = _insert->parameter_changed_since_last_preset ();
	// The user's present choice goes before the loaded preset, so that a moving control does not
	// pull the selection away. It has to be taken before the model is cleared.
	std::string select_uri;
	if (_preset_display.get_selection ()->count_selected_rows () == 1) {
		Plugin::PresetRecord const r =
			(*_preset_display.get_selection ()->get_selected ())[_preset_columns.preset];
		select_uri = r.uri;
	} else if (loaded.valid) {
		select_uri = loaded.uri;
	}

	_preset_model->clear ();
	for (PluginPreset const& pp : _pps) {
		if ((!category.empty () && category != pp.category) || (!bank.empty () && bank != pp.bank) ||
		    (user_only && !pp.preset.user)) {
			continue;
		}
		Gtk::TreeModel::Row row = *_preset_model->append ();
		// A label such as "Drum & Bass" would otherwise be malformed markup.
		std::string const escaped = Guikit::markup_escape_text (pp.preset.label);
		if (loaded.valid && pp.preset.uri == loaded.uri && !modified) {
			row[_preset_columns.name] =
				string_compose ("<span weight=\"bold\"  background=\"green\">%1</span>", escaped);
		} else {
			row[_preset_columns.name] = escaped;
		}
		row[_preset_columns.description] = pp.preset.description;
		row[_preset_columns.preset] = pp.preset;
	}

	// The rows are flat, so the running number n is also the row's tree path.
	int n = 0;
	for (Gtk::TreeModel::iterator i = _preset_model->children ().begin (); i != _preset_model->children ().end ();
	     ++i, ++n) {
		Plugin::PresetRecord const r = (*i)[_preset_columns.preset];
		if (!select_uri.empty () && r.uri == select_uri) {
			_preset_display.get_selection ()->select (i);
			_preset_display.scroll_to_row (Gtk::TreePath (string_compose ("%1", n)));
			break;
		}
	}
	// Needed even if a row was selected again: when the wanted preset is filtered out no select
	// call is made, and the Load button also depends on what is loaded now.
	preset_selected ();
}

void
PluginPresetsUI::preset_selected ()
{
	if (_preset_display.get_selection ()->count_selected_rows () != 1) {
		_preset_desc.get_buffer ()->set_text (std::string ());
		_load_button.set_sensitive (false);
		return;
	}
	Gtk::TreeModel::Row row = *_preset_display.get_selection ()->get_selected ();
	Plugin::PresetRecord const p = row[_preset_columns.preset];
	if (!p.valid) {
		_preset_desc.get_buffer ()->set_text ("-");
	} else if (p.user) {
		_preset_desc.get_buffer ()->set_text (_ ("(user preset)"));
	} else {
		std::string const d = row[_preset_columns.description];
		_preset_desc.get_buffer ()->set_text (d);
	}
	Plugin::PresetRecord const& loaded = _insert->last_preset ();
	/* the loaded one is not loaded again, changed or not */
	_load_button.set_sensitive (p.valid && (!loaded.valid || loaded.uri != p.uri));
}

// Only a failure is reported here. After a success the marks and the button are brought up to date
// by the PresetLoaded connection, through filter_presets.
void
PluginPresetsUI::load_preset ()
{
	if (_preset_display.get_selection ()->count_selected_rows () != 1) {
		return;
	}
	Plugin::PresetRecord const p = (*_preset_display.get_selection ()->get_selected ())[_preset_columns.preset];
	if (p.valid && !_insert->load_preset (p)) {
		_note.set_text (string_compose (_ ("The preset \"%1\" cannot be loaded."), p.label));
	}
}

void
PluginPresetsUI::preset_row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*)
{
	// A double click obeys the button's state, so activating the loaded preset's row does nothing.
	if (_load_button.get_sensitive ()) {
		load_preset ();
	}
}

void
PluginPresetsUI::name_changed ()
{
	_save_button.set_sensitive (!_name_entry.get_text ().empty () &&
				    !PluginManager::instance ().presets_file_unreadable ());
}

bool
PluginPresetsUI::save_preset ()
{
	std::string const label = _name_entry.get_text ();
	// name_changed keeps the button off while the presets file is unreadable; testing it here
	// holds Enter to the same rule.
	if (label.empty () || !_save_button.get_sensitive ()) {
		return false;
	}
	Plugin::PresetRecord const r = _insert->save_preset (label);
	// The entry keeps its text on failure, so the name can be tried again.
	if (!r.valid) {
		_note.set_text (string_compose (_ ("The preset \"%1\" was not saved."), label));
		return false;
	}
	// Emptying the entry fires name_changed, which turns Save off.
	_name_entry.set_text (std::string ());
	/* the list follows through the engine's signal; select the new one then */
	update_preset_list ();
	// May find nothing if the current filter hides user presets; the save still counts as done.
	select_preset (label);
	return true;
}

// Read from the model, so filter and order apply; the labels come from the records and carry no
// markup.
std::vector<std::string>
PluginPresetsUI::listed_labels () const
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::const_iterator i = _preset_model->children ().begin ();
	     i != _preset_model->children ().end (); ++i) {
		Plugin::PresetRecord const r = (*i)[_preset_columns.preset];
		v.push_back (r.label);
	}
	return v;
}

// Searches the filtered rows only and takes the first of equal labels. Selecting runs
// preset_selected through the signal.
bool
PluginPresetsUI::select_preset (std::string const& label)
{
	for (Gtk::TreeModel::iterator i = _preset_model->children ().begin (); i != _preset_model->children ().end ();
	     ++i) {
		Plugin::PresetRecord const r = (*i)[_preset_columns.preset];
		if (r.label == label) {
			_preset_display.get_selection ()->select (i);
			return true;
		}
	}
	return false;
}

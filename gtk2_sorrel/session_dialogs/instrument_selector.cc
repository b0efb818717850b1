/*
 * Gathers the plug-in manager's instruments into a fresh list model and shows it as a drop-down.
 * The constructor fills it once and then has every change of the plug-in list run refill again.
 * Each refill remembers the chosen row's text, builds new rows and sets the choice again; the
 * preferred synths matter only when no row was active. Row numbers noted during the build serve as
 * the positions to activate.
 */
#include "session_dialogs/instrument_selector.h"

#include <algorithm>

#include <kiln/compose.h>
#include <kiln/file_utils.h>

#include "guikit/gtk_ui.h"
#include "sorrel/plugin_manager.h"

#include "config/i18n.h"

using SORREL::PluginInfo;
using SORREL::PluginManager;

/* No general-MIDI synth comes with the program: the id is kept so that
 * one installed under it is preferred. The fallback is a small synth
 * commonly installed beside the program. */
const char* const InstrumentSelector::gmsynth_uri = "urn:martenzeta:plugins:gmsynth";
const char* const InstrumentSelector::fallback_synth_uri = "http://drobilla.net/plugins/mda/JX10";

namespace {

bool
invalid_instrument (std::shared_ptr<PluginInfo> const& p)
{
	return PluginManager::instance ().get_status (p) == PluginManager::Hidden || !p->is_instrument ();
}

// Compares names without regard to case. Under the stable sort, equal names keep the order in
// which the formats were gathered.
bool
pluginsort (std::shared_ptr<PluginInfo> const& a, std::shared_ptr<PluginInfo> const& b)
{
	return Kiln::downcase (a->name) < Kiln::downcase (b->name);
}

} // namespace

// The starting values are the fallbacks: -1 means the first-choice synth was not found, while 0 is
// the row "-none-", chosen when neither preferred synth is listed.
InstrumentSelector::InstrumentSelector ()
	: _reasonable_synth_id (0)
	, _gmsynth_id (-1)
{
	refill ();
	PluginManager::instance ().PluginListChanged.connect (
		_update_connection, invalidator (*this), [this] () { refill (); }, Guikit::UI::theGtkUI);
}

InstrumentSelector::~InstrumentSelector () {}

void
InstrumentSelector::refill ()
{
	Glib::ustring was;
	// Must be read before the model is unset, which leaves no active row.
	if (Gtk::TreeModel::iterator i = get_active ()) {
		was = (*i)[_instrument_list_columns.name];
	}
	unset_model ();
	// Drops the old cell renderer; without this the pack_start below would add one more name
	// column on every refill.
	clear ();
	build_instrument_list ();
	set_model (_instrument_list);
	pack_start (_instrument_list_columns.name, true);
	// The match is on the whole displayed text, suffix included. "-none-" is a text like the
	// others, so a user who chose it keeps it and is not moved to a preferred synth.
	if (!was.empty ()) {
		for (auto row : _instrument_list->children ()) {
			if (Glib::ustring (row[_instrument_list_columns.name]) == was) {
				set_active (row);
				break;
			}
		}
	} else if (_gmsynth_id != -1) {
		set_active (_gmsynth_id);
	} else {
		set_active (_reasonable_synth_id);
	}
	set_button_sensitivity (Gtk::SENSITIVITY_AUTO);
}

void
InstrumentSelector::build_instrument_list ()
{
	PluginManager& manager = PluginManager::instance ();
	SORREL::PluginInfoList all;
	for (SORREL::PluginInfoList const* l :
	     { &manager.ladspa_plugin_info (), &manager.lua_plugin_info (), &manager.mac_vst_plugin_info (),
	       &manager.au_plugin_info (), &manager.lv2_plugin_info () }) {
		all.insert (all.end (), l->begin (), l->end ());
	}
	all.erase (std::remove_if (all.begin (), all.end (), invalid_instrument), all.end ());
	std::stable_sort (all.begin (), all.end (), pluginsort);

	_instrument_list = Gtk::ListStore::create (_instrument_list_columns);
	Gtk::TreeModel::Row none = *(_instrument_list->append ());
	none[_instrument_list_columns.info_ptr] = std::shared_ptr<PluginInfo> ();
	none[_instrument_list_columns.name] = _ ("-none-");

	// Row 0 is "-none-", so plug-ins count from 1 and n is always the number of the row being
	// added.
	int n = 1;
	for (auto const& p : all) {
		std::string suffix;
		const uint32_t outs = p->max_outputs ();
		// The suffix tells apart rows that would look alike. A reconfigurable plug-in of at most
		// 16 outputs, present in several formats and with the type name LV2, reads "Name (≤ 16
		// outs, LV2)"; one with two outputs and a single format shows its bare name.
		if (outs > 2) {
			suffix = p->reconfigurable_io ? string_compose (_ ("\u2264 %1 outs"), outs)
						      : string_compose (_ ("%1 outs"), outs);
		}
		if (p->multiple_formats) {
			suffix += (suffix.empty () ? "" : ", ") + p->type_name ();
		}
		Gtk::TreeModel::Row row = *(_instrument_list->append ());
		row[_instrument_list_columns.name] = suffix.empty () ? p->name : p->name + " (" + suffix + ")";
		row[_instrument_list_columns.info_ptr] = p;
		if (p->unique_id == gmsynth_uri) {
			_gmsynth_id = n;
		}
		if (p->unique_id == fallback_synth_uri) {
			_reasonable_synth_id = n;
		}
		++n;
	}
}

// The "-none-" row holds an empty pointer, so callers get the same answer for it as for no active
// row.
std::shared_ptr<PluginInfo>
InstrumentSelector::selected_instrument ()
{
	Gtk::TreeModel::iterator i = get_active ();
	if (!i) {
		return std::shared_ptr<PluginInfo> ();
	}
	return (*i)[_instrument_list_columns.info_ptr];
}

/* The export window's presets: the file page's format and name and the
 * chosen spans and channels, kept in the export profile store under an id
 * of their own; the name is the user's and never a path. */

#include <gtkmm/treemodel.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"

#include "config/i18n.h"
#include "export/export_dialog.h"
#include "export/region_export_channel_selector.h"

using SORREL::ExportFilename;

std::string
ExportDialog::preset_store () const
{
	return _preset_folder;
}

XMLNode*
ExportDialog::preset_state (std::string const& id, std::string const& name) const
{
	XMLNode* n = new XMLNode ("ExportPreset");
	n->set_property ("id", id);
	n->set_property ("name", name);
	XMLNode* f = n->add_child ("Format");
	f->set_property ("type", const_cast<Gtk::ComboBoxText&> (_type_combo).get_active_row_number ());
	f->set_property ("depth", const_cast<Gtk::ComboBoxText&> (_depth_combo).get_active_row_number ());
	f->set_property ("rate", const_cast<Gtk::ComboBoxText&> (_rate_combo).get_active_row_number ());
	f->set_property ("dither", const_cast<Gtk::ComboBoxText&> (_dither_combo).get_active_row_number ());
	f->set_property ("normalize", _normalize_button.get_active ());
	f->set_property ("analyse", _analyse_button.get_active ());
	f->set_property ("tag", _tag_button.get_active ());
	f->set_property ("normalize-loudness", _normalize_mode.get_active_row_number () == 1);
	f->set_property ("normalize-target", _normalize_spin.get_value ());
	f->set_property ("true-peak", _true_peak_spin.get_value ());
	f->set_property ("command", _command_entry.get_text ());
	XMLNode* fn = n->add_child ("Filename");
	fn->set_property ("folder", _filename->get_folder ());
	fn->set_property ("label", _filename->include_label ? _filename->get_label () : std::string ());
	/* the user's own choice, also while the span's name is forced */
	fn->set_property ("span-name",
			  const_cast<ExportFilenameSelector&> (_filename_selector).timespan_button ().get_active ());
	fn->set_property ("session-name", _filename->with_session_name);
	fn->set_property ("snapshot-name", _filename->with_snapshot_name);
	fn->set_property ("with-revision", _filename->with_revision);
	fn->set_property ("revision", _filename->revision);
	fn->set_property ("date-format", (int) _filename->date_format);
	fn->set_property ("time-format", (int) _filename->time_format);
	for (Gtk::TreeModel::Row const& r : _spans->children ()) {
		if (r[_span_cols.use]) {
			n->add_child ("Span")->set_property ("id", std::string (r[_span_cols.id]));
		}
	}
	for (Gtk::TreeModel::Row const& r : _channels->children ()) {
		if (r[_channel_cols.use]) {
			n->add_child ("Channel")->set_property ("name", std::string (r[_channel_cols.name]));
		}
	}
	if (_region_selector && !_region_configs.empty ()) {
		n->add_child ("RegionSource")
			->set_property ("type", _region_configs.front ()->region_processing_type ());
	}
	return n;
}

void
ExportDialog::apply_preset (XMLNode const& n)
{
	auto pick = [] (Gtk::ComboBoxText& c, XMLNode const* f, char const* key) {
		int v = -1;
		if (f && f->get_property (key, v) && v >= 0 && v < (int) c.get_model ()->children ().size ()) {
			c.set_active (v);
		}
	};
	if (XMLNode const* f = n.child ("Format")) {
		pick (_type_combo, f, "type");
		pick (_depth_combo, f, "depth");
		pick (_rate_combo, f, "rate");
		pick (_dither_combo, f, "dither");
		bool yn = false;
		double db = 0;
		std::string cmd;
		if (f->get_property ("normalize", yn)) {
			_normalize_button.set_active (yn);
		}
		_analyse_button.set_active (f->get_property ("analyse", yn) && yn);
		/* presets from before tags tag */
		_tag_button.set_active (!f->get_property ("tag", yn) || yn);
		if (f->get_property ("normalize-loudness", yn)) {
			_normalize_mode.set_active (yn ? 1 : 0);
		}
		if (f->get_property ("normalize-target", db)) {
			_normalize_spin.set_value (db);
		}
		if (f->get_property ("true-peak", db)) {
			_true_peak_spin.set_value (db);
		}
		if (f->get_property ("command", cmd)) {
			_command_entry.set_text (cmd);
		}
	}
	if (XMLNode const* rs = n.child ("RegionSource")) {
		int t = 0;
		if (_region_selector && !_region_configs.empty () && rs->get_property ("type", t)) {
			_region_configs.front ()->set_region_processing_type (t);
			_region_selector->sync_with_manager ();
		}
	}
	if (XMLNode const* fn = n.child ("Filename")) {
		std::string str;
		bool yn = false;
		int v = 0;
		uint32_t rev = 0;
		if (fn->get_property ("folder", str)) {
			_filename->set_folder (str);
		}
		if (fn->get_property ("label", str)) {
			_filename->set_label (str);
			_filename->include_label = !str.empty ();
		}
		if (fn->get_property ("span-name", yn)) {
			_filename->with_timespan_name = yn;
		}
		if (fn->get_property ("session-name", yn)) {
			_filename->with_session_name = yn;
		}
		if (fn->get_property ("snapshot-name", yn)) {
			_filename->with_snapshot_name = yn;
		}
		if (fn->get_property ("with-revision", yn)) {
			_filename->with_revision = yn;
		}
		if (fn->get_property ("revision", rev)) {
			_filename->revision = rev;
		}
		if (fn->get_property ("date-format", v) && v >= ExportFilename::D_None &&
		    v <= ExportFilename::D_BEShortY) {
			_filename->set_date_format ((ExportFilename::DateFormat) v);
		}
		if (fn->get_property ("time-format", v) && v >= ExportFilename::T_None &&
		    v <= ExportFilename::T_Delim) {
			_filename->set_time_format ((ExportFilename::TimeFormat) v);
		}
		_filename_selector.set_state (_filename, _session);
	}
	/* the spans and channels of this session the preset names; when it
	 * names none of them the choice stays */
	auto choose = [&n] (Glib::RefPtr<Gtk::ListStore> m, Gtk::TreeModelColumn<bool>& use,
			    Gtk::TreeModelColumn<std::string>& key_col, char const* child, char const* key) {
		std::set<std::string> wanted;
		for (XMLNode const* c : n.children ()) {
			std::string v;
			if (c->name () == child && c->get_property (key, v)) {
				wanted.insert (v);
			}
		}
		bool any = false;
		for (Gtk::TreeModel::Row const& r : m->children ()) {
			any = any || wanted.count (std::string (r[key_col]));
		}
		if (any) {
			for (Gtk::TreeModel::Row r : m->children ()) {
				r[use] = wanted.count (std::string (r[key_col])) > 0;
			}
		}
	};
	choose (_spans, _span_cols.use, _span_cols.id, "Span", "id");
	choose (_channels, _channel_cols.use, _channel_cols.name, "Channel", "name");
	check ();
}

/* The export window's presets: the file page's format and name and the
 * chosen spans and channels, kept in the export profile store under an id
 * of their own; the name is the user's and never a path. */

#include <gtkmm/treemodel.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"

#include "config/i18n.h"
#include "export/export_dialog.h"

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
	fn->set_property ("folder", _folder_entry.get_text ());
	fn->set_property ("label", _label_entry.get_text ());
	fn->set_property ("span-name", _span_name_button.get_active ());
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
	if (XMLNode const* fn = n.child ("Filename")) {
		std::string s;
		bool yn = false;
		if (fn->get_property ("folder", s)) {
			_folder_entry.set_text (s);
		}
		if (fn->get_property ("label", s)) {
			_label_entry.set_text (s);
		}
		if (fn->get_property ("span-name", yn)) {
			_span_name_button.set_active (yn);
		}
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
